// Letter types and lateness reasons: file records and change orders, the
// letters' pushed orders through the relay's dispatcher, the model check, and
// the parameter orders that find letter and SMS types through the registry.
#include "documents/courriers/LettresTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "base/RegistreTables.h"
#include "documents/courriers/Courrier.h"
#include "documents/sms/SMSType.h"
#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Retards.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace LettresTypes_test_detail {
// Fixture giving each test empty letter-type, lateness-reason and SMS-type tables, with helpers to
// insert a letter type and to serve stored models from memory.
class LettresTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    UniteLettreType.CreerTable();
    UniteMotifRetard.CreerTable();
    UniteSMSType.CreerTable();
    // The once-a-run flag outlives a test; without this reset, a check made by an earlier test
    // would turn the next one into a no-op.
    ReinitialiserVerificationLettresTypes();
  }
  void TearDown() override {
    // Tests replace the letters' read request with Lire, and that setting is shared by the
    // process, so it is put back before the tables are freed.
    ReinitialiserRequetesCourrier();
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Builds a memory record and returns its record number, which is not the ident passed in. The
  // following type 77 and the delay 15 are fixed so that the image test can find them;
  // FichierPresent stays 0, so a 1 seen later was written by the code under test.
  static uint32_t LettreType(uint32_t aIdent, const std::string& aNom, uint8_t aCategorie, const std::string& aFichier,
                             double aDate, uint8_t aModifiable) {
    namespace D = DispositionLettreType;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireTexte(e, D::Nom, aNom);
    e[D::Categorie] = aCategorie;
    EcrireU32(e, D::LettreTypeSuivante, 77);
    EcrireU32(e, D::Delai, 15);
    EcrireTexte(e, D::NomFichier, aFichier);
    EcrireDouble(e, D::DateModele, aDate);
    e[D::Modifiable] = aModifiable;
    return InsererEnregistrement(UniteLettreType, aIdent, e);
  }
  // Stored models served by name.
  static std::map<std::string, std::vector<uint8_t>>& Modeles() {
    // Static because Lire is a plain callback with no access to a fixture object. The map survives
    // from test to test, hence the clear() at the start of the tests that fill it.
    static std::map<std::string, std::vector<uint8_t>> m;
    return m;
  }
  // The request data starts with the model's name as a length byte followed by its characters. An
  // unknown name gives an empty result but still returns 1: the request succeeded and there is
  // simply no model.
  static uint8_t Lire(uint32_t, uint32_t, uint32_t, const void* d, bool, std::vector<uint8_t>& r) {
    const uint8_t* o = static_cast<const uint8_t*>(d);
    const std::string lNom(reinterpret_cast<const char*>(o + 1), o[0]);
    auto it = Modeles().find(lNom);
    r = it == Modeles().end() ? std::vector<uint8_t>() : it->second;
    return 1;
  }
};
}  // namespace LettresTypes_test_detail
using LettresTypes_test_detail::LettresTypes;

TEST_F(LettresTypes, EnregistrementsEtOrdres) {
  // Connected, so the changes below are captured as requests.
  TCaptureLien lien(true);
  LettreType(3, "Absence 1", 1, "ABS1", 2.5, 1);
  // Expected 312-byte image: the ident comes first and the fields sit at their image offsets. Byte
  // 304 is left at 0 for FichierPresent, while 305 holds Modifiable.
  const std::vector<uint8_t> lImage = TImageEssai(312)
                                          .U32(0, 3)
                                          .Texte(4, "Absence 1")
                                          .U8(25, 1)
                                          .U32(28, 77)
                                          .U32(32, 15)
                                          .Texte(36, "ABS1")
                                          .Double(296, 2.5)
                                          .U8(305, 1)
                                          .Octets;
  EXPECT_EQ(ImageCourante(UniteLettreType), lImage);
  EXPECT_EQ(LibelleCategorieLettreType(), TraduireCle("ZelLettreTypeAbsences"));
  // Categories stop at 13, so 14 is the first value with no label.
  EXPECT_EQ(LibelleCategorieCourrier(14), "");
  EXPECT_FALSE(LettreTypeNonModifiable());

  std::vector<uint8_t> e(UniteLettreType.Enregistrement(), UniteLettreType.Enregistrement() + 312);
  e[DispositionLettreType::FichierPresent] = 1;
  EXPECT_TRUE(ModifierLettreType(e.data()));
  EXPECT_TRUE(ModifierFichierPresentLettreType(1));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  // The second byte of the code, 0x6b, is the value given in the letter-type description; the
  // lateness-reason orders below carry 0x43 in the same way.
  EXPECT_EQ(lien.Requetes[0].Code, 0x806b0200u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 3u);
  // The whole-record order sends the complete image, differing from the first one by the presence
  // byte alone.
  std::vector<uint8_t> lModifie = lImage;
  lModifie[304] = 1;
  EXPECT_EQ(lien.Requetes[0].Donnees, lModifie);
  EXPECT_EQ(lien.Requetes[1].Code, 0x806b0206u);
  // The single-field order sends just the one byte of the field.
  EXPECT_EQ(lien.Requetes[1].Donnees, std::vector<uint8_t>{1});

  // Lateness reason: 48-byte record, links written as idents.
  std::vector<uint8_t> m(DispositionMotifRetard::Taille, 0);
  EcrireTexte(m, DispositionMotifRetard::Code, "TR");
  EcrireTexte(m, DispositionMotifRetard::Nom, "Transport");
  EcrireU32(m, DispositionMotifRetard::Couleur, 0xFF00);
  // Record number 1 is the letter type inserted above with ident 3, so the image must show 3 at
  // offset 40. The SMS type likewise appears as its ident 12 at offset 44.
  EcrireU32(m, DispositionMotifRetard::LettreType, 1);
  std::vector<uint8_t> s(DispositionSMSType::Taille, 0);
  const uint32_t lType = InsererEnregistrement(UniteSMSType, 12, s);
  EcrireU32(m, DispositionMotifRetard::SMSType, lType);
  InsererEnregistrement(UniteMotifRetard, 5, m);
  EXPECT_EQ(
      ImageCourante(UniteMotifRetard),
      TImageEssai(48).U32(0, 5).Texte(4, "TR").Texte(7, "Transport").U32(36, 0xFF00).U32(40, 3).U32(44, 12).Octets);
  EXPECT_FALSE(ModifierSMSTypeMotifRetard(99));  // no such SMS type: nothing sent
  EXPECT_TRUE(ModifierSMSTypeMotifRetard(lType));
  EXPECT_TRUE(ModifierSMSTypeMotifRetard(0));
  // Two requests from the letter type plus two accepted changes here; the refused type 99 added
  // none.
  ASSERT_EQ(lien.Requetes.size(), 4u);
  EXPECT_EQ(lien.Requetes[2].Code, 0x80430203u);
  EXPECT_EQ(lien.Requetes[2].Valeur, 5u);
  // The caller passed the record number lType, and the ident 12 is what goes over the link.
  EXPECT_EQ(lien.Requetes[2].Donnees, TImageEssai(4).U32(0, 12).Octets);
  EXPECT_EQ(lien.Requetes[3].Donnees, std::vector<uint8_t>(4, 0));
  // Moves the next change to the local branch. The linked calls did not write the record, which
  // still holds lType, so the 0 read back shows that the local branch stored it.
  lien.Connecte = false;
  EXPECT_TRUE(ModifierSMSTypeMotifRetard(0));
  EXPECT_EQ(UniteMotifRetard.Valeur32(DispositionMotifRetard::SMSType), 0u);
}

// The lateness reasons keep their position through the save and restore of every table.
TEST_F(LettresTypes, MotifsDeRetardHorsDesPositionsDeToutesLesTables) {
  std::vector<uint8_t> m(DispositionMotifRetard::Taille, 0);
  EcrireTexte(m, DispositionMotifRetard::Code, "A");
  const uint32_t a = InsererEnregistrement(UniteMotifRetard, 1, m);
  EcrireTexte(m, DispositionMotifRetard::Code, "B");
  const uint32_t b = InsererEnregistrement(UniteMotifRetard, 2, m);
  ASSERT_TRUE(UniteMotifRetard.AllerA(a));
  // The position is saved on the first reason and the unit then moved to the second. A table
  // taking part in the save would come back to the first; the last flag of the lateness-reason
  // description keeps this one out, so it stays on the second.
  EmpilerPositionsTables();
  ASSERT_TRUE(UniteMotifRetard.AllerA(b));
  DepilerPositionsTables();
  EXPECT_EQ(UniteMotifRetard.NumeroCourant(), b);
}

TEST_F(LettresTypes, OrdresPoussesDesCourriers) {
  TCaptureLien lien(true);
  // These orders accept no data at all: their minimum size is 0 and their handler ignores the
  // pointer, so null is fine here.
  for (uint32_t c : {0x80090001u, 0x80090004u, 0x80090005u}) EXPECT_TRUE(ExecuterOrdreServeur(c, 0, 0, nullptr));
  // Neither 0 nor 2 has a row in the order table of family 0x09, so both are refused.
  EXPECT_FALSE(ExecuterOrdreServeur(0x80090000, 0, 0, nullptr));
  EXPECT_FALSE(ExecuterOrdreServeur(0x80090002, 0, 0, nullptr));
  EXPECT_TRUE(lien.Requetes.empty());
  // Shorter than the two records it forwards: refused, nothing sent.
  std::vector<uint8_t> p(1100);
  // A varying pattern makes a wrong offset or a missed clear visible: byte 0 is 1, byte 1 is 8,
  // and byte 624, the first that must be cleared, would be 17.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
  // The dispatcher takes the size before the pointer, the reverse of ExecuterOrdreCourrier. 623 is
  // one byte short of the two 312-byte records.
  EXPECT_FALSE(ExecuterOrdreServeur(CM_MODIFIER_ELEVE_COURRIER, 0, 623, p.data()));
  EXPECT_TRUE(lien.Requetes.empty());
  // Longer than the 1024 bytes forwarded, so this covers the cut as well as the clearing.
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_ELEVE_COURRIER, 0, 1100, p.data()));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  const auto& r = lien.Requetes[0];
  EXPECT_EQ(r.Code, 0x80090003u);
  EXPECT_EQ(r.Valeur, 0u);
  EXPECT_FALSE(r.Attente);
  // The first 624 bytes arrive unchanged, and resize adds the 400 zeros.
  std::vector<uint8_t> lAttendu(p.begin(), p.begin() + 624);
  lAttendu.resize(1024, 0);
  EXPECT_EQ(r.Donnees, lAttendu);
  // Exactly the minimum size is accepted.
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_ELEVE_COURRIER, 0, 624, p.data()));
}

// Runs the check over six letter types, one for each way a model can match, fail to match or be
// missing, then covers the once-a-run flag and a failed store.
TEST_F(LettresTypes, VerificationDesModeles) {
  TCaptureLien lien(false);
  RequetesCourrier().Lire = &Lire;
  Modeles().clear();
  // Builds a stored model: a 400-byte header with the version at 0, letter type name at 336,
  // category at 361, model date at 384 and modifiable byte at 392, followed by the RTF text.
  auto lFlux = [](int32_t v, const std::string& aNom, uint8_t aCategorie, double aDate, uint8_t aOctet) {
    TImageEssai h(400);
    h.U32(0, static_cast<uint32_t>(v)).Texte(336, aNom).U8(361, aCategorie).Double(384, aDate).U8(392, aOctet);
    std::vector<uint8_t> f = h.Octets;
    const std::string r = "{\\rtf1 Madame}";
    f.insert(f.end(), r.begin(), r.end());
    return f;
  };
  Modeles()["V9"] = lFlux(9, "", 1, 2.5, 0);
  Modeles()["V9AUTRE"] = lFlux(9, "", 1, 3.5, 0);
  Modeles()["V8"] = lFlux(8, "Absence 1", 1, 0, 1);
  Modeles()["V8NOM"] = lFlux(8, "Autre nom", 1, 0, 1);
  const uint32_t a = LettreType(1, "Sans fichier", 1, "", 0, 1);
  // Same date as its model, but Modifiable is 1 here and 0 in the model, so the copy made by the
  // check can be seen.
  const uint32_t b = LettreType(2, "Absence 9", 1, "V9", 2.5, 1);
  // Same version as the previous model but dated 3.5 against 2.5, so it counts as absent.
  const uint32_t c = LettreType(3, "Absence 9b", 1, "V9AUTRE", 2.5, 1);
  // Version 8 with the same name and category, so it is converted. Because the record is not
  // modifiable, its new date is 0 rather than the current time.
  const uint32_t d = LettreType(4, "Absence 1", 1, "V8", 0, 0);
  // Also version 8, but the model carries another name, so it is neither converted nor present.
  const uint32_t e = LettreType(5, "Absence 1", 1, "V8NOM", 0, 1);
  const uint32_t f = LettreType(6, "Perdue", 1, "ABSENTE", 0, 1);
  // Reply given to the store request: a 256-byte field holding the model's name.
  lien.OctetsReponse = TImageEssai(256).Texte(0, "V8").Octets;
  VerifierFichiersLettresTypes();
  // Moves the current record, which is why Modifiable can be read directly after the call for the
  // second type.
  auto lPresent = [](uint32_t n) {
    UniteLettreType.AllerA(n);
    return FichierPresentLettreType();
  };
  EXPECT_EQ(lPresent(a), 0);
  EXPECT_EQ(lPresent(b), 1);
  EXPECT_EQ(UniteLettreType.Octet(DispositionLettreType::Modifiable), 0);  // copied from the model
  EXPECT_EQ(lPresent(c), 0);
  EXPECT_EQ(lPresent(d), 1);  // converted and stored back once as version 9
  EXPECT_EQ(lPresent(e), 0);
  EXPECT_EQ(lPresent(f), 0);
  // Just the conversion produced a request; with the link not connected, the record changes of the
  // six types sent nothing.
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_ECRIRE_COURRIER_ELEVE);
  int32_t lVersion;
  // The store request repeats the version at byte 256, after the name field and apart from the
  // header it also carries.
  std::memcpy(&lVersion, lien.Requetes[0].Donnees.data() + 256, 4);
  EXPECT_EQ(lVersion, 9);

  // Once a run; then a converted model that could not be stored stays absent.
  UniteLettreType.AllerA(d);
  // Clears the mark by hand. The model is still served, so a second walk would set it again; the 0
  // read below shows that the flag stopped it.
  ModifierFichierPresentLettreType(0);
  VerifierFichiersLettresTypes();
  EXPECT_EQ(lPresent(d), 0);
  ReinitialiserVerificationLettresTypes();
  lien.Connecte = false;
  // The store request now fails. Lire still serves the version 8 model, so the conversion is tried
  // again, and the type must end up absent.
  lien.Reponse = 0;
  VerifierFichiersLettresTypes();
  EXPECT_EQ(lPresent(d), 0);
}

// The base's parameter orders find SMS and letter types by ident through the registry.
TEST_F(LettresTypes, OrdresDeParametresParLeRegistre) {
  TCaptureLien lien(false);
  std::vector<uint8_t> s(DispositionSMSType::Taille, 0);
  InsererEnregistrement(UniteSMSType, 7, s);
  LettreType(9, "L", 1, "", 0, 0);
  // Idents, not record numbers: the parameters keep idents, as the expected 7 and 9 show. 8
  // belongs to no inserted type.
  const uint32_t lSept = 7, lNeuf = 9, lAbsent = 8;
  ParametresBase[0].SMSTypeAbsenceDeMotifInconnu = 0;
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU, 0, 4,
                                   reinterpret_cast<const uint8_t*>(&lSept)));
  EXPECT_EQ(ParametresBase[0].SMSTypeAbsenceDeMotifInconnu, 7u);
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_LETTRE_TYPE_RETARD_DE_MOTIF_INCONNU, 0, 4,
                                   reinterpret_cast<const uint8_t*>(&lNeuf)));
  EXPECT_EQ(ParametresBase[0].LettreTypeRetardDeMotifInconnu, 9u);
  // A type the loaded table does not hold is refused, and the parameter keeps its value.
  EXPECT_FALSE(ExecuterOrdreServeur(CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU, 0, 4,
                                    reinterpret_cast<const uint8_t*>(&lAbsent)));
  EXPECT_EQ(ParametresBase[0].SMSTypeAbsenceDeMotifInconnu, 7u);
  // The parameters are global to the process, so they are set back to 0 for the tests that follow.
  ParametresBase[0].SMSTypeAbsenceDeMotifInconnu = 0;
  ParametresBase[0].LettreTypeRetardDeMotifInconnu = 0;
}

// The lateness table reaches its reasons and the letter types through the
// documents' unit: a lateness takes its reason's letter type, or the letter
// type the parameters give for an unknown reason; a reason that does not exist
// refuses the lateness.
TEST(LettresTypesRetards, LatenessTakesItsReasonsLetterType) {
  // This test does not use the fixture, so it creates the four tables itself and frees them at its
  // end. The casts give the list a single pointer type.
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteLettreType), static_cast<TUniteTable*>(&UniteMotifRetard),
                         static_cast<TUniteTable*>(&UniteEleve), static_cast<TUniteTable*>(&UniteRetard)})
    u->CreerTable();
  const uint32_t lLettre = InsererEnregistrement(UniteLettreType, 5, std::vector<uint8_t>(DispositionLettreType::Taille));
  const uint32_t lAutre = InsererEnregistrement(UniteLettreType, 6, std::vector<uint8_t>(DispositionLettreType::Taille));
  std::vector<uint8_t> m(DispositionMotifRetard::Taille, 0);
  EcrireU32(m, DispositionMotifRetard::LettreType, lLettre);
  const uint32_t lMotif = InsererEnregistrement(UniteMotifRetard, 9, m);
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 301, std::vector<uint8_t>(UniteEleve.Description().TailleMemoire));
  const uint32_t lAncien = Parametres().LettreTypeRetardDeMotifInconnu;
  // The parameter holds the ident 6, while the lateness below is expected to hold the matching
  // record number lAutre.
  Parametres().LettreTypeRetardDeMotifInconnu = 6;

  ASSERT_TRUE(CreerRetard(lEleve, 4, lMotif, "", 5));
  EXPECT_EQ(UniteRetard.Valeur32(DispositionRetard::LettreType), lLettre);
  // Reason 0 means unknown, so the letter type comes from the parameter instead of a reason.
  ASSERT_TRUE(CreerRetard(lEleve, 9, 0, "", 5));
  EXPECT_EQ(UniteRetard.Valeur32(DispositionRetard::LettreType), lAutre);
  // No reason has this record number, so nothing is created and the count stays at the two made
  // above.
  EXPECT_FALSE(CreerRetard(lEleve, 12, lMotif + 40, "", 5));
  EXPECT_EQ(UniteRetard.Nombre(), 2u);

  Parametres().LettreTypeRetardDeMotifInconnu = lAncien;
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
}

// A model of the older layout converted by the check goes back to the server
// with its letterhead intact: only the header's version and model date change,
// the text (picture, page header, table, page-number field) is the stored one.
TEST_F(LettresTypes, ConversionKeepsEveryByteOfTheModelText) {
  TCaptureLien lien(false);
  RequetesCourrier().Lire = &Lire;
  Modeles().clear();
  // Mixes a page header, a footer field, a picture, a table row and escaped accents, so that
  // reading and rewriting the text instead of passing it through would show up as a difference.
  const std::string lRTF =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
      "{\\header \\pard\\qc Coll\\'e8ge Jean Moulin\\par}"
      "{\\footer \\pard\\qr Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
      "\\pard{\\pict\\pngblip\\picw1\\pich1\\picwgoal567\\pichgoal567 "
      "89504e470d0a1a0a0000000d4948445200000001000000010806000000}\\par "
      "\\trowd\\cellx2000\\cellx4000 \\intbl Nom\\cell \\intbl \\'abNom\\'bb\\cell\\row "
      "\\pard Madame, Monsieur,\\par}";
  TImageEssai h(400);
  h.U32(0, 8).Texte(336, "Absence 1").U8(361, 1).Double(384, 0).U8(392, 1);
  std::vector<uint8_t> f = h.Octets;
  f.insert(f.end(), lRTF.begin(), lRTF.end());
  Modeles()["V8"] = f;
  // Modifiable is 1, so the conversion dates the model with the current time; that is why the date
  // is expected to be above 0 at the end.
  LettreType(4, "Absence 1", 1, "V8", 0, 1);
  lien.OctetsReponse = TImageEssai(256).Texte(0, "V8").Octets;
  VerifierFichiersLettresTypes();
  ASSERT_EQ(lien.Requetes.size(), 1u);
  const std::vector<uint8_t>& w = lien.Requetes[0].Donnees;
  // 660 bytes come before the 400-byte header and 4 follow the text, hence 664. The text therefore
  // runs from 1060 to 4 bytes before the end.
  ASSERT_EQ(w.size(), 664u + 400u + lRTF.size());
  EXPECT_EQ(std::string(w.begin() + 1060, w.end() - 4), lRTF);
  // The header: version 9 and the letter type's new model date; the rest as stored.
  std::vector<uint8_t> lEntete(f.begin(), f.begin() + 400);
  // The version is a little-endian integer, so going from 8 to 9 changes its first byte alone.
  lEntete[0] = 9;
  // The date is taken from the clock during the check and cannot be predicted, so it is copied
  // from the request before comparing and tested separately below.
  std::copy(w.begin() + 660 + 384, w.begin() + 660 + 392, lEntete.begin() + 384);
  EXPECT_EQ(std::vector<uint8_t>(w.begin() + 660, w.begin() + 1060), lEntete);
  double lDate;
  std::memcpy(&lDate, w.data() + 660 + 384, 8);
  EXPECT_GT(lDate, 0) << "the letter type's model date";
}
