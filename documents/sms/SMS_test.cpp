// SMS models and sent SMS: file records and change-order payloads, deletion
// refusal and cascade, keyword replacement, the 160-character count, and the
// preparation and recording of a pupil's messages.
#include "documents/sms/SMS.h"

#include <gtest/gtest.h>

#include "documents/NumerosDocuments.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMSType.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/Motifs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/Absences.h"
#include "ui/VclDialogue.h"

namespace SMS_test_detail {
// Shared ground for the tests: empty tables, zeroed record counters and a message hook that keeps
// what the user would have been told. SetUp saves the previous hook and TearDown puts it back, so
// nothing leaks into tests of other suites.
class SMSTables : public ::testing::Test {
 protected:
  // The list is a function-local static because Capturer is a plain function pointer and has no
  // fixture object to write to. It outlives each test, hence the clearing in SetUp.
  static std::vector<std::pair<std::string, uint8_t>>& Messages() {
    static std::vector<std::pair<std::string, uint8_t>> m;
    return m;
  }
  // Takes the place of the message box: keeps the text and the fourth argument, then answers mrOk
  // at once so that no test waits for a click.
  static int Capturer(bool, const std::string& t, const std::string&, uint8_t g, uint8_t, TControl*, int, int, int,
                      bool) {
    Messages().push_back({t, g});
    return mrOk;
  }
  void SetUp() override {
    FCrochet = CrochetMessageKal;
    CrochetMessageKal = &Capturer;
    Messages().clear();
    OublierIdentifiantsSMS();
    // The casts give the braced list one element type, without which the loop would not compile.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteSMSType), static_cast<TUniteTable*>(&UniteSMS),
                           static_cast<TUniteTable*>(&UniteEleve), &UniteResponsable, &UniteTelephoneEleve,
                           &UniteMotifAbsence, &UniteMotifRetard})
      u->CreerTable();
    // Creation numbers come from these counters, so the zeroing is what lets the tests expect
    // number 1 for the first record made.
    CompteursArticles[0].fill(0);
  }
  void TearDown() override {
    CrochetMessageKal = FCrochet;
    // Tests put their own lambdas in the usage functions; left there, they would decide deletions
    // in later tests. The loop below covers the registered tables, so also one that a test created
    // itself, such as the absences.
    ReinitialiserUtilisationsSMSType();
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    CompteursArticles[0].fill(0);
  }
  // Puts a model straight into the table, without a change order, and returns the number by which
  // tests select it. The record is zeroed first, so its kind is 0 (pupils).
  static uint32_t Modele(uint32_t aIdent, const std::string& aNom) {
    std::vector<uint8_t> e(DispositionSMSType::Taille, 0);
    EcrireTexte(e, DispositionSMSType::Nom, aNom);
    EcrireTexte(e, DispositionSMSType::Texte, "Bonjour");
    return InsererEnregistrement(UniteSMSType, aIdent, e);
  }
  // A pupil with its guardian record (persons' mobiles and SMS consents).
  static uint32_t Eleve(uint32_t aIdent, const std::string& aPrenom, const std::string& aPortable1, uint8_t aSMS1,
                        const std::string& aPortable2, uint8_t aSMS2) {
    namespace PR = DispositionPersonneResponsable;
    std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Nom), "DURAND");
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Portable), aPortable1);
    r[DispositionResponsable::Champ(1, PR::AutorisationSMS)] = aSMS1;
    EcrireTexte(r, DispositionResponsable::Champ(2, PR::Nom), "MARTIN");
    EcrireTexte(r, DispositionResponsable::Champ(2, PR::Portable), aPortable2);
    r[DispositionResponsable::Champ(2, PR::AutorisationSMS)] = aSMS2;
    // The guardian goes in first because the pupil's link needs the returned number. Pupil 9, for
    // example, asks for guardian 109.
    const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, aIdent + 100, r);
    std::vector<uint8_t> e(DispositionEleve::Taille, 0);
    EcrireTexte(e, DispositionEleve::Nom, "DURAND");
    EcrireTexte(e, DispositionEleve::Prenom, aPrenom);
    EcrireU32(e, DispositionEleve::Responsable, lResponsable);
    return InsererEnregistrement(UniteEleve, aIdent, e);
  }
  TProcMessageKal FCrochet = nullptr;
};
}  // namespace SMS_test_detail
using SMS_test_detail::SMSTables;

// Runs the same operations twice: first unconnected, where the record itself is checked, then
// connected, where only the orders sent are checked.
TEST_F(SMSTables, ModeleEnregistrementEtOrdres) {
  TCaptureLien lien(false);
  ASSERT_TRUE(CreerSMSType("Absence du jour", 0, "Votre enfant \xAB" + MotCleSMSPrenom() + "\xBB est absent."));
  EXPECT_EQ(CompteursArticles[0][56], 1);
  // The file image is the 192-byte record less its first 4 bytes, so each field sits 4 lower: name
  // at 8 - 4 = 4, text at 29 - 4 = 25, kind at 190 - 4 = 186. The kind is 0 here and needs no call
  // of its own.
  std::vector<uint8_t> lAttendu = TImageEssai(188)
                                      .U32(0, 1)
                                      .Texte(4, "Absence du jour")
                                      .Texte(25, "Votre enfant \xAB" + MotCleSMSPrenom() + "\xBB est absent.")
                                      .Octets;
  EXPECT_EQ(ImageCourante(UniteSMSType), lAttendu);
  EXPECT_EQ(SectionTable(UniteSMSType).size(), 188u);
  EXPECT_EQ(LibelleGenreSMSType(), TraduireCle("ZelSMSTypeEleves"));
  // Index 3 refuses a second model of the same name.
  EXPECT_FALSE(CreerSMSType("Absence du jour", 0, ""));
  // The refused creation must not use up a number, so the counter stays at 1.
  EXPECT_EQ(CompteursArticles[0][56], 1);

  lien.Connecte = true;
  // The reply is a 32-bit 1, low byte first.
  lien.OctetsReponse = {1, 0, 0, 0};
  const std::string lNomLong(25, 'N');
  // Both strings are too long on purpose: 25 and 200 characters must reach the server as 20 and
  // 160.
  EXPECT_TRUE(CreerSMSType(lNomLong, 2, std::string(200, 't')));
  EXPECT_TRUE(ModifierLibelleSMSType("Retard"));
  EXPECT_TRUE(ModifierTexteSMSType("Texte"));
  EXPECT_TRUE(ModifierGenreSMSType(1));
  SupprimerSMSType();
  ASSERT_EQ(lien.Requetes.size(), 5u);
  const auto& c = lien.Requetes[0];
  // The low half of the code tells the operation: 0100 creates, 0201, 0202 and 0203 change name,
  // text and kind, 0300 deletes. Creation carries the value 0, the name change the number of the
  // current model, 1.
  EXPECT_EQ(c.Code, 0x806d0100u);
  EXPECT_EQ(c.Valeur, 0u);
  // The order is packed differently from the record: name in 21 bytes, then the kind at 21, then
  // the text at 22 in 161 bytes, which makes 183. The kind comes before the text here, after it in
  // the record.
  EXPECT_EQ(c.Donnees,
            TImageEssai(183).Texte(0, std::string(20, 'N')).U8(21, 2).Texte(22, std::string(160, 't')).Octets);
  EXPECT_EQ(lien.Requetes[1].Code, 0x806d0201u);
  EXPECT_EQ(lien.Requetes[1].Valeur, 1u);
  // A change sends the whole fixed field, however short the new value: 21 bytes for a name, 161
  // for a text.
  EXPECT_EQ(lien.Requetes[1].Donnees, TImageEssai(21).Texte(0, "Retard").Octets);
  EXPECT_EQ(lien.Requetes[2].Code, 0x806d0202u);
  EXPECT_EQ(lien.Requetes[2].Donnees, TImageEssai(161).Texte(0, "Texte").Octets);
  EXPECT_EQ(lien.Requetes[3].Code, 0x806d0203u);
  EXPECT_EQ(lien.Requetes[3].Donnees, std::vector<uint8_t>{1});
  EXPECT_EQ(lien.Requetes[4].Code, 0x806d0300u);
  EXPECT_TRUE(lien.Requetes[4].Donnees.empty());
  EXPECT_FALSE(lien.Requetes[4].Attente);
  EXPECT_EQ(UniteSMSType.Nombre(), 1u);  // nothing changes here until the server says so
}

// Checks that a model in use survives the deletion call and that the user gets one message with
// one reason.
TEST_F(SMSTables, SuppressionRefuseeParLesAbsencesRetardsEtSuivis) {
  TCaptureLien lien(false);
  const uint32_t m = Modele(4, "M");
  // The absences table, found through the registry: its link field to the models counts.
  UniteAbsence.CreerTable();
  std::vector<uint8_t> a(DispositionAbsence::Taille, 0);
  EcrireU32(a, DispositionAbsence::SMSType, m);
  InsererEnregistrement(UniteAbsence, 1, a);
  // SupprimerSMSType takes no argument and works on the current model, so the model must be
  // selected before each call.
  ASSERT_TRUE(UniteSMSType.AllerA(m));
  SupprimerSMSType();
  EXPECT_EQ(UniteSMSType.Nombre(), 1u);
  ASSERT_EQ(Messages().size(), 1u);
  // The message has two lines joined by CR LF: the general refusal, then the reason.
  EXPECT_EQ(Messages()[0].first, TraduireCle("ZelSMSTypeSuppressionImpossible") + "\r\n" +
                                     TraduireCle("ZelSMSTypeSMSTypeUtiliseeDansAbsence"));
  EXPECT_EQ(Messages()[0].second, 3);
  // Used by an absence and a follow-up: only the follow-up reason is given.
  UtilisationsSMSType().DansSuivis = [](uint32_t) { return true; };
  // The absence inserted above still counts, so all three usages now hold at once and the
  // follow-up reason must win over the other two.
  UtilisationsSMSType().DansRetard = [](uint32_t) { return true; };
  Messages().clear();
  ASSERT_TRUE(UniteSMSType.AllerA(m));
  SupprimerSMSType();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].first, TraduireCle("ZelSMSTypeSuppressionImpossible") + "\r\n" +
                                     TraduireCle("ZelSMSTypeSMSTypeUtiliseeDansCourrierEnvoye"));
  EXPECT_TRUE(lien.Requetes.empty());
  UniteAbsence.LibererTable();
}

// Checks the links that do not block a deletion: an absence reason, a lateness reason and a stored
// SMS all point to the model, and each must lose that link while its own record stays.
TEST_F(SMSTables, SuppressionEnCascade) {
  TCaptureLien lien(false);
  const uint32_t m = Modele(4, "M");
  std::vector<uint8_t> r(DispositionMotifAbsence::Taille, 0);
  EcrireU32(r, DispositionMotifAbsence::SMSType, m);
  const uint32_t lMotif = InsererEnregistrement(UniteMotifAbsence, 1, r);
  std::vector<uint8_t> t(DispositionMotifRetard::Taille, 0);
  EcrireU32(t, DispositionMotifRetard::SMSType, m);
  const uint32_t lMotifRetard = InsererEnregistrement(UniteMotifRetard, 1, t);
  ASSERT_TRUE(CreerSMS("260312143005001", 0, 0, 1.5, m, "x", "y", "0612345678"));
  // CreerSMS leaves the new record current, so its number is read now, before the cascade can move
  // the position in that table.
  const uint32_t lSMS = XiNumeroCourant(UniteSMS.Handle());
  ASSERT_TRUE(UniteSMSType.AllerA(m));
  // Both usages are reported as true, yet the deletion below goes through without a message,
  // unlike one blocked by an absence.
  EXPECT_TRUE(SMSTypeUtiliseDansMotifAbsence());
  EXPECT_TRUE(SMSTypeUtiliseDansMotifRetard());
  SupprimerSMSType();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(UniteSMSType.Nombre(), 0u);
  ASSERT_TRUE(UniteMotifAbsence.AllerA(lMotif));
  // 0 stands for no model; a number left here would point to a record that no longer exists.
  EXPECT_EQ(UniteMotifAbsence.Valeur32(DispositionMotifAbsence::SMSType), 0u);
  ASSERT_TRUE(UniteMotifRetard.AllerA(lMotifRetard));
  EXPECT_EQ(UniteMotifRetard.Valeur32(DispositionMotifRetard::SMSType), 0u);
  ASSERT_TRUE(UniteSMS.AllerA(lSMS));
  EXPECT_EQ(UniteSMS.Valeur32(DispositionSMS::Modele), 0u);
}

TEST_F(SMSTables, VariablesEtLongueur) {
  // Several first names in capitals show what the usual one is: the first of them, recased on both
  // sides of its hyphen, so Anne-Lise.
  const uint32_t e = Eleve(9, "ANNE-LISE MARIE", "", 0, "", 0);
  const std::string k = MotCleSMSPrenom();
  // The keyword is given once as it is and once in lower case; the third quoted text is no keyword
  // and must stay. The literal is split after \xAB because the A of Autre is a hexadecimal digit
  // and would be read as part of the escape.
  EXPECT_EQ(RemplacerVariablesSMS("Bonjour \xAB" + k + "\xBB et \xAB" + MinusculesCp1252(k) +
                                      "\xBB, \xAB"
                                      "Autre\xBB.",
                                  e),
            "Bonjour Anne-Lise et Anne-Lise, \xAB"
            "Autre\xBB.");
  EXPECT_EQ(LongueurTexteSMS(std::string(160, 'a')), 160u);
  // The break counts for two: 80 + 2 + 80 = 162.
  EXPECT_EQ(LongueurTexteSMS(std::string(80, 'a') + "\r\n" + std::string(80, 'a')), 162u);
  // A lone LF also counts as CR LF, so this string of 160 bytes gives 80 + 2 + 79 = 161, over the
  // limit.
  EXPECT_EQ(LongueurTexteSMS(std::string(80, 'a') + "\n" + std::string(79, 'a')), 161u);
}

TEST_F(SMSTables, SMSEnregistrementEtOrdres) {
  TCaptureLien lien(true);
  const uint32_t m = Modele(4, "M");
  const uint32_t e = Eleve(9, "Anne", "", 0, "", 0);
  lien.OctetsReponse = {3, 0, 0, 0};
  ASSERT_TRUE(CreerSMS("260312143005001", 0, e, 2.25, m, std::string(170, 'm'), "M. DURAND", "0612345678"));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x806c0100u);
  // The order leaves out the record number and the gap before the date. The identifier moves from
  // 4 to 0, the date from 24 to 16 and the later fields by 8 as well, so 384 bytes become 376. The
  // 170-character text is cut to 160.
  const std::vector<uint8_t> lAttendu = TImageEssai(376)
                                            .Texte(0, "260312143005001")
                                            .Double(16, 2.25)
                                            .U32(28, 9)
                                            .U32(32, 4)
                                            .Texte(36, std::string(160, 'm'))
                                            .Texte(197, "M. DURAND")
                                            .Texte(239, "0612345678")
                                            .U32(260, 0xFFFFFFFF)
                                            .Octets;
  EXPECT_EQ(lien.Requetes[0].Donnees, lAttendu);

  // The local road, then the file record and the status and model orders.
  lien.Connecte = false;
  ASSERT_TRUE(CreerSMS("260312143005001", 0, e, 2.25, m, "Bonjour", "M. DURAND", "0612345678"));
  // The record gets number 1, which shows that the creation sent to the server above added nothing
  // here.
  const std::vector<uint8_t> lImage = TImageEssai(384)
                                          .U32(0, 1)
                                          .Texte(4, "260312143005001")
                                          .Double(24, 2.25)
                                          .U32(36, 9)
                                          .U32(40, 4)
                                          .Texte(44, "Bonjour")
                                          .Texte(205, "M. DURAND")
                                          .Texte(247, "0612345678")
                                          .U32(268, 0xFFFFFFFF)
                                          .Octets;
  EXPECT_EQ(ImageCourante(UniteSMS), lImage);
  lien.Connecte = true;
  EXPECT_TRUE(ModifierEtatSMS(100, "Message vide", 3.5));
  EXPECT_TRUE(ModifierSMSTypeSMS(0));
  SupprimerSMS();
  // One creation from the connected part, then state, model and deletion; the unconnected creation
  // sent nothing.
  ASSERT_EQ(lien.Requetes.size(), 4u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x806c0203u);
  EXPECT_EQ(lien.Requetes[1].Valeur, 1u);
  // State in 4 bytes, text in 101, which ends at 105, then the date at the next multiple of 8,
  // 112, for 120 bytes in all.
  EXPECT_EQ(lien.Requetes[1].Donnees, TImageEssai(120).U32(0, 100).Texte(4, "Message vide").Double(112, 3.5).Octets);
  EXPECT_EQ(lien.Requetes[2].Code, 0x806c0204u);
  EXPECT_EQ(lien.Requetes[2].Donnees, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(lien.Requetes[3].Code, 0x806c0300u);
  EXPECT_TRUE(lien.Requetes[3].Donnees.empty());
}

TEST_F(SMSTables, PreparationEnregistrementEtSuppression) {
  TCaptureLien lien(false);
  // Both persons accept SMS and share one valid mobile: one message, to person 1.
  const uint32_t e1 = Eleve(1, "Anne", "0612345678", 1, "0612345678", 1);
  // Person 1's mobile has 8 digits: nothing; person 2 refuses SMS.
  const uint32_t e2 = Eleve(2, "Paul", "06123456", 1, "0698765432", 0);
  // A further contact of the second pupil: a two-digit personal number and no work number, both
  // with SMS allowed.
  std::vector<uint8_t> c(DispositionTelephoneEleve::Taille, 0);
  EcrireU32(c, DispositionTelephoneEleve::Eleve, e2);
  EcrireTexte(c, DispositionTelephoneEleve::Nom, "Tante");
  EcrireTexte(c, DispositionTelephoneEleve::TelPersonnel, "12");
  c[DispositionTelephoneEleve::SMSPersonnel] = 1;
  c[DispositionTelephoneEleve::SMSTravail] = 1;
  InsererEnregistrement(UniteTelephoneEleve, 1, c);

  auto l = std::make_unique<TypeListeSMS>();
  uint32_t n = 0;
  EXPECT_TRUE(PreparerSMSEleve(e1, 0, "Bonjour", n, *l));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ((*l)[1].Telephone, "0612345678");
  EXPECT_EQ((*l)[1].Identifiant.size(), 15u);
  EXPECT_EQ((*l)[1].Identifiant.substr(12), "001");
  // The count goes in and out, so this pupil's messages follow the first one as entries 2 and 3;
  // entries start at 1. A contact's bad number is kept, whereas a guardian's bad mobile gives no
  // entry.
  EXPECT_TRUE(PreparerSMSEleve(e2, 0, "Bonjour", n, *l));
  EXPECT_EQ(n, 3u);  // the contact's two numbers, malformed or empty
  EXPECT_EQ((*l)[2].Telephone, "12");
  EXPECT_EQ((*l)[3].Telephone, "");
  // Preparing also stores: each entry of the list already has its SMS record.
  EXPECT_EQ(UniteSMS.Nombre(), 3u);

  std::array<std::string, MaxDestinatairesSMS> lNoms;
  int32_t lNombre = -1;
  ASSERT_TRUE(UniteEleve.AllerA(e2));
  NomsDestinatairesSMSEleve(lNoms, lNombre);
  EXPECT_EQ(lNombre, 3);
  EXPECT_EQ(lNoms[1], "Tante");

  // Statuses stored; an identifier without record gets one made.
  (*l)[2].Etat = 100;
  (*l)[2].TexteEtat = "Message vide";
  (*l)[4] = {"260312143005999", "0611111111", "Autre", EtatSMSEnvoye, "", 0};
  // Entry 2, now in state 100, is the one of the four that does not count as sent.
  EXPECT_EQ(NombreSMSEnvoyes(4, *l), 3u);
  EnregistrerEtatsSMS(4, *l);
  EXPECT_EQ(UniteSMS.Nombre(), 4u);
  ASSERT_TRUE(TrouverSMSParIdentifiant((*l)[2].Identifiant));
  EXPECT_EQ(static_cast<int32_t>(UniteSMS.Valeur32(DispositionSMS::Etat)), 100);
  EXPECT_EQ(UniteSMS.Texte(DispositionSMS::TexteEtat, 100), "Message vide");
  ASSERT_TRUE(TrouverSMSParIdentifiant("260312143005999"));
  // The record made for entry 4 has no pupil, and its creation date is worked out from the
  // identifier, as the entry's own date is 0.
  EXPECT_EQ(UniteSMS.Valeur32(DispositionSMS::Destinataire), 0u);
  double d;
  // The record is a plain byte buffer, so the double is copied out rather than read through a cast
  // pointer, which alignment and aliasing rules forbid.
  std::memcpy(&d, UniteSMS.Enregistrement() + DispositionSMS::DateCreation, 8);
  EXPECT_DOUBLE_EQ(d, DateIdentifiantSMS("260312143005999"));

  SupprimerSMSListe(4, *l);
  EXPECT_EQ(UniteSMS.Nombre(), 0u);

  // The list stops at its capacity.
  n = CapaciteListeSMS - 1;
  // This pupil needs two entries and one place is left: the call still succeeds, and the count
  // stops at the capacity.
  EXPECT_TRUE(PreparerSMSEleve(e2, 0, "x", n, *l));
  EXPECT_EQ(n, CapaciteListeSMS);
}

TEST_F(SMSTables, NumeroDeTelephone) {
  // Ten characters are needed, and a space or a minus sign may stand in for the leading 0.
  for (const char* t : {"0612345678", " 612345678", "-612345678"}) EXPECT_TRUE(NumeroTelephoneValide(t)) << t;
  // Refused in turn: nine digits, all zeros, a space further in, and a first digit other than 0.
  for (const char* t : {"061234567", "0000000000", "06 1234567", "9912345678"})
    EXPECT_FALSE(NumeroTelephoneValide(t)) << t;
}
