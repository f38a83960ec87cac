/*
 * Runs the mail merge of school letters end to end against in-memory tables, a fake link to the
 * server, a local SMTP server and PDF files standing for the printer. The main fixture fills
 * pupils, guardians, absences, latenesses and letter types, then lists them as numbered recipient
 * rows. Each test calls the merge, the preview or a screen and checks what comes out: PDF text,
 * received messages, follow-ups, letter types moved on, message boxes. Models, read failures and
 * recorded boxes live in function-level statics shared by the callbacks, so they must be reset
 * before each test. The last two tests stand apart from that fixture.
 */
#include "documents/courriers/EnvoiCourriers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "base/ColonnesListes.h"
#include "base/ParametresGeneraux.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/SortieCourriers.h"
#include "documents/print/VclQrImprimante.h"
#include "documents/testsupport/ImagesEssai.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "platform/BoucleEvenements.h"
#include "platform/DateTime.h"
#include "platform/ShortString.h"
#include "platform/StdCtrls.h"
#include "platform/Streams.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Motifs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/Absences.h"
#include "ui/VclDialogue.h"
#include "ui/vclliste.h"
#include "users/CourrierHTML.h"
#include "users/ParametresInternet.h"
#include "users/testsupport/DossierReglages.h"
#include "users/testsupport/LecteurMime.h"
#include "users/testsupport/ServeurSmtpTest.h"

namespace EnvoiCourriers_test_detail {
namespace PR = DispositionPersonneResponsable;
namespace LT = DispositionLettreType;

// Stored models by name: a version-9 header, then the RTF.
std::map<std::string, std::string>& Modeles() {
  static std::map<std::string, std::string> m;
  return m;
}
// A read that gets no answer (link down, server error).
bool& LectureEnEchec() {
  static bool e = false;
  return e;
}
// Stands in for the server's answer to a model request. The return value tells whether an answer
// came at all, and r holds its content, so a failed link (0) differs from an unknown letter (1
// with r left as it was). Tests rely on that difference: the unknown letter clears the model's
// present flag, the failed link does not.
uint8_t LireModele(uint32_t, uint32_t, uint32_t n, const void* d, bool, std::vector<uint8_t>& r) {
  ShortString<255> lNom;
  // The request holds a Pascal string in its full 256 bytes, one length byte and 255 characters.
  // Anything shorter is refused before the name is read, so Lire does not run past the buffer.
  if (n < 256 || LectureEnEchec()) return 0;
  lNom.Lire(static_cast<const uint8_t*>(d));
  auto it = Modeles().find(lNom.Texte());
  if (it == Modeles().end()) return 1;  // the server has no such letter: an empty answer
  // The answer is a 400-byte header, zero but for the version in its first four bytes, and the RTF
  // starts at offset 400. The assign must come before the memcpy, which needs those bytes to
  // exist.
  r.assign(400, 0);
  const int32_t v = 9;
  std::memcpy(r.data(), &v, 4);
  r.insert(r.end(), it->second.begin(), it->second.end());
  return 1;
}

// Message boxes the code under test wanted to show, in order, each as title, a bar, then the text.
// SetUp empties the list, so indexes such as 0 and 1 count from the start of the test.
std::vector<std::string>& Boites() {
  static std::vector<std::string> b;
  return b;
}
// Replaces the real message box through CrochetMessageKal. It records and answers 0 at once, so a
// run that reports a problem does not wait for a user.
int Boite(bool, const std::string& t, const std::string& titre, uint8_t, uint8_t, TControl*, int, int, int, bool) {
  Boites().push_back(titre + "|" + t);
  return 0;
}

// Extracts a PDF's text through the external pdftotext, where "-" sends the text to standard
// output. It returns an empty string when the tool cannot start or takes over 30 seconds, so a
// test that expects a count of zero should first check that the text is not empty.
std::string PdfEnTexte(const std::string& aFichier) {
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(aFichier), "-"});
  if (!p.waitForFinished(30000)) return "";
  return p.readAllStandardOutput().toStdString();
}

// Counts occurrences that may overlap, because the search restarts one character after the last
// hit: "aa" is found twice in "aaa".
size_t Compter(const std::string& s, const std::string& m) {
  size_t n = 0;
  for (size_t p = s.find(m); p != std::string::npos; p = s.find(m, p + 1)) ++n;
  return n;
}

// Shared scene for the merge tests. The identifiers in the fields are the values
// InsererEnregistrement returned, and the tests pass them to AllerA and to the merge functions. A
// test that runs a merge changes these records, but each test gets a fresh set from SetUp.
class LettresPublipostage : public DossierReglages {
 protected:
  void SetUp() override {
    DossierReglages::SetUp();
    TBoucleEvenements::Instance();
    // The tables must exist before the insertions below, and TearDown frees the same list.
    for (TUniteTable* u : Tables()) u->CreerTable();
    // Calendar base for the places stored in absences and latenesses: 20 places a day and five
    // working days a week, counted from 1 September 2025.
    DebutPremiereSemaine[0] = EncodeDate(2025, 9, 1);
    Parametres().PlacesParJour = 20;
    Parametres().JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
    Modeles().clear();
    LectureEnEchec() = false;
    Boites().clear();
    // Both hooks go in before data is created, so no box or model request of the test reaches the
    // real implementation. TearDown takes them out again.
    CrochetMessageKal = &Boite;
    RequetesCourrier().Lire = &LireModele;
    // The link's canned reply: a 256-byte Pascal string holding a file name. Suivis checks that
    // this same name ends up as the subject of each follow-up, which ties the record to the copy
    // stored on the server.
    lien.OctetsReponse.assign(256, 0);
    ShortString<255>(".ACO0001").Ecrire(lien.OctetsReponse.data());
    CreerTableDestinatairesPublipostage();

    // The follow-ups point to these two actions: 1 for a printed letter, 2 for an e-mail. The
    // pairs expected from Suivis start with these numbers.
    Action(1, "Courrier");
    Action(2, "E-mail");
    // In the RTF, \'ab and \'bb are the guillemets around a merge field and \'a7 is the section
    // sign that opens and closes a repeated block. The block marked with stars is filled from
    // absences and the one marked with # from latenesses. The ABS and RET words let a test count
    // the blocks in the PDF text.
    Modeles()["abs.rtf"] =
        "{\\rtf1 Lettre d'absence de \\'abNom\\'bb \\'abPr\\'e9nom\\'bb\\par N=\\'abN Abs.\\'bb R=\\'abN Ret.\\'bb"
        "\\par \\'a7*ABS \\'abMotifAbsence\\'bb*\\'a7\\par \\'a7#RET \\'abMotifRetard\\'bb#\\'a7\\par}";
    Modeles()["ret.rtf"] = "{\\rtf1 Lettre de retard de \\'abNom\\'bb\\par N=\\'abN Ret.\\'bb}";
    // Inserted before the absences letter on purpose: merges follow record order, not identifiers,
    // so lateness letters come out first although 542 is greater than 541.
    LettreRetard = LettreType(542, "Retards", 2, 0, 0, "ret.rtf");
    // Category 1, followed after 10 days by letter type 543. That number is written before row 543
    // exists, as the next line inserts it, so the identifier there must stay 543.
    LettreAbsence = LettreType(541, "Absences", 1, 543, 10, "abs.rtf");
    LettreSuivante = LettreType(543, "Relance", 1, 0, 0, "relance.rtf");

    // Pupil 1: person 1 by e-mail, person 2 by post; pupil 2: an address the
    // server refuses; pupil 3: no guardian.
    Eleve1 = Eleve(301, "ALBERT", Responsable(401, "parent1@famille.test", true, "", true));
    Eleve2 = Eleve(302, "BRUNO", Responsable(402, "refuse@famille.test", true, "", false));
    Eleve3 = Eleve(303, "CHARLES", 0);
    Absence1 = Absence(501, Eleve1, LettreAbsence);
    Retard1 = Retard(601, Eleve1, LettreRetard);
    Absence2 = Absence(502, Eleve2, LettreAbsence);
    Absence3 = Absence(503, Eleve3, LettreAbsence);
    Retard3 = Retard(603, Eleve3, LettreRetard);
    // A lateness row carrying the absences' letter type: a category-1 letter leaves it out.
    RetardHorsCategorie = Retard(604, Eleve1, LettreAbsence);
    // The order fixes the row numbers that tests compare with, starting at 1: Absence1 is row 1,
    // Retard1 row 2, Absence2 row 3, Absence3 row 4, Retard3 row 5 and RetardHorsCategorie row 6.
    // Inserting a pair in the middle shifts the expected LignesTraitees. If an addition fails, the
    // test body does not run but TearDown still does.
    for (auto [n, a] : {std::pair{Absence1, true},
                        {Retard1, false},
                        {Absence2, true},
                        {Absence3, true},
                        {Retard3, false},
                        {RetardHorsCategorie, false}})
      ASSERT_TRUE(AjouterDestinataire(n, a));
  }
  void TearDown() override {
    // Undoes SetUp: the recipient table and the mail connection go before the tables, the hooks
    // after them, and the base fixture comes last because it was set up first.
    LibererTableDestinatairesPublipostage();
    TCourrierHTML::Deconnecter();
    for (TUniteTable* u : Tables()) u->LibererTable();
    Parametres().JoursOuvres = {};
    CrochetMessageKal = nullptr;
    ReinitialiserRequetesCourrier();
    DossierReglages::TearDown();
  }
  // The one list used both to create and to free the tables. A table that a new test needs has to
  // be added here, or its insertions have nowhere to go.
  static std::vector<TUniteTable*> Tables() {
    return {&UniteEleve,  &UniteResponsable,   &UniteAbsence,      &UniteRetard,     &UniteLettreType,
            &UniteSuivis, &UniteActionDeSuivi, &UniteMotifAbsence, &UniteMotifRetard};
  }
  uint32_t Action(uint32_t aIdent, const std::string& aLibelle) {
    std::vector<uint8_t> a(DispositionActionDeSuivi::Taille, 0);
    EcrireTexte(a, DispositionActionDeSuivi::Libelle, aLibelle);
    return InsererEnregistrement(UniteActionDeSuivi, aIdent, a);
  }
  uint32_t LettreType(uint32_t aIdent, const std::string& aNom, uint8_t aCategorie, uint32_t aSuivante, int32_t aDelai,
                      const std::string& aFichier) {
    std::vector<uint8_t> l(LT::Taille, 0);
    EcrireTexte(l, LT::Nom, aNom);
    l[LT::Categorie] = aCategorie;
    EcrireU32(l, LT::LettreTypeSuivante, aSuivante);
    EcrireU32(l, LT::Delai, static_cast<uint32_t>(aDelai));
    EcrireTexte(l, LT::NomFichier, aFichier);
    l[LT::FichierPresent] = 1;
    return InsererEnregistrement(UniteLettreType, aIdent, l);
  }
  // Builds one guardian record holding two persons, Anne DUPONT and Marc DURAND. The record starts
  // zeroed, so the same-address byte is clear and the two persons count as separate recipients.
  uint32_t Responsable(uint32_t aIdent, const std::string& aEmail1, bool aLettre1, const std::string& aEmail2,
                       bool aLettre2) {
    std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
    // Fills the fields of person i, 1 or 2. Permission to be mailed follows from the address: an
    // empty one clears it, which is how person 2 of pupil 1 ends up with a printed letter.
    auto personne = [&](int i, const std::string& aNom, const std::string& aEmail, bool aLettre) {
      EcrireTexte(r, DispositionResponsable::Champ(i, PR::Nom), aNom);
      EcrireTexte(r, DispositionResponsable::Champ(i, PR::Prenom), i == 1 ? "Anne" : "Marc");
      EcrireTexte(r, DispositionResponsable::Champ(i, PR::EMail), aEmail);
      r[DispositionResponsable::Champ(i, PR::AutorisationEMail)] = aEmail.empty() ? 0 : 1;
      r[DispositionResponsable::Champ(i, PR::DestinataireCourrier)] = aLettre ? 1 : 0;
    };
    personne(1, "DUPONT", aEmail1, aLettre1);
    personne(2, "DURAND", aEmail2, aLettre2);
    return InsererEnregistrement(UniteResponsable, aIdent, r);
  }
  uint32_t Eleve(uint32_t aIdent, const std::string& aNom, uint32_t aResponsable) {
    std::vector<uint8_t> e(DispositionEleve::Taille, 0);
    EcrireTexte(e, DispositionEleve::Nom, aNom);
    EcrireTexte(e, DispositionEleve::Prenom, "Jean");
    EcrireU32(e, DispositionEleve::Responsable, aResponsable);
    return InsererEnregistrement(UniteEleve, aIdent, e);
  }
  uint32_t Absence(uint32_t aIdent, uint32_t aEleve, uint32_t aLettre) {
    std::vector<uint8_t> a(DispositionAbsence::Taille, 0);
    // With 20 places a day, 22 to 25 all lie within the second day, so the absence does not span
    // two days.
    EcrireU32(a, DispositionAbsence::Debut, 22);
    EcrireU32(a, DispositionAbsence::Fin, 25);
    EcrireU32(a, DispositionAbsence::Eleve, aEleve);
    EcrireU32(a, DispositionAbsence::DemiJournees, 100);
    EcrireU32(a, DispositionAbsence::LettreType, aLettre);
    return InsererEnregistrement(UniteAbsence, aIdent, a);
  }
  uint32_t Retard(uint32_t aIdent, uint32_t aEleve, uint32_t aLettre) {
    std::vector<uint8_t> r(DispositionRetard::Taille, 0);
    // Gives each lateness its own place from its identifier: 601 gives 42, 603 gives 44 and 604
    // gives 45. Identifiers that are equal modulo 100 would share a place.
    EcrireU32(r, DispositionRetard::Place, 41 + aIdent % 100);
    EcrireU32(r, DispositionRetard::Eleve, aEleve);
    EcrireU32(r, DispositionRetard::LettreType, aLettre);
    return InsererEnregistrement(UniteRetard, aIdent, r);
  }
  // Saves settings that point the mailer at the loopback server. The port is known once the server
  // object exists, so this is called after it is built and before the merge opens a connection.
  void ReglerSmtp(uint16_t aPort) {
    TypeInfosInternet i;
    i.ServeurSMTP = "127.0.0.1";
    i.PortSMTP = std::to_string(aPort);
    i.Email = "vie.scolaire@college.test";
    i.Nom = "Vie scolaire";
    EnregistrerParametresInternet(i);
  }
  // Follow-ups of one source: (action, interlocutor) pairs.
  std::vector<std::pair<uint32_t, std::string>> Suivis(uint8_t aGenre, uint32_t aSource) {
    std::vector<std::pair<uint32_t, std::string>> r;
    for (uint32_t n : SuivisDeSource(aGenre, aSource)) {
      EXPECT_TRUE(UniteSuivis.AllerA(n));
      r.push_back(
          {UniteSuivis.Valeur32(DispositionSuivis::Action), UniteSuivis.Texte(DispositionSuivis::Interlocuteur, 20)});
      EXPECT_EQ(UniteSuivis.Texte(DispositionSuivis::Sujet, 12), ".ACO0001");
    }
    return r;
  }
  // Reads a 32-bit field at the given offset, whatever it holds: most tests pass the letter type,
  // but one reads a pupil's guardian with it. The table is left on record n.
  uint32_t LettreDe(TUniteTable& u, uint32_t n, uint16_t aOffset) {
    EXPECT_TRUE(u.AllerA(n));
    return u.Valeur32(aOffset);
  }

  // Supplies the canned reply and keeps the requests sent, which the main test counts by code to
  // find the letter copies.
  TCaptureLien lien{false};
  uint32_t LettreAbsence = 0, LettreRetard = 0, LettreSuivante = 0;
  uint32_t Eleve1 = 0, Eleve2 = 0, Eleve3 = 0;
  uint32_t Absence1 = 0, Absence2 = 0, Absence3 = 0, Retard1 = 0, Retard3 = 0, RetardHorsCategorie = 0;
};

TEST_F(LettresPublipostage, TableDesDestinatairesEtSesParcours) {
  EXPECT_EQ(ElevesDestinataires(), (std::vector<uint32_t>{Eleve1, Eleve2, Eleve3}));
  std::vector<uint32_t> lDeux{LettreAbsence, LettreRetard};
  // LettresTypesEleve is expected in ascending order, so the expected pair is sorted instead of
  // relying on the order in which the fixture created the types.
  std::sort(lDeux.begin(), lDeux.end());
  EXPECT_EQ(LettresTypesEleve(Eleve1), lDeux);
  EXPECT_EQ(LettresTypesEleve(Eleve2), std::vector<uint32_t>{LettreAbsence});
  // The false asks for lateness rows. Of pupil 1's latenesses, the one in row 6 carries the
  // absences letter type, so it is the single match.
  EXPECT_EQ(LignesDestinataires(Eleve1, false, LettreAbsence), std::vector<uint32_t>{6});
  EXPECT_TRUE(ExisteEmailDestinataire());
  // The selected rows of the current pupil and letter type, each made current.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve1));
  LettreTypeCourante = LettreAbsence;
  // Static so that the lambda below can reach it without a capture, which lets it convert to a
  // plain function pointer. Being static it outlives the test, hence the clear before use.
  static std::vector<uint32_t> vus;
  vus.clear();
  auto noter = [](void*) {
    vus.push_back(XiNumeroCourant(UniteRetard.Handle()));
    return false;
  };
  EXPECT_FALSE(PourChaqueRetardSelectionne(noter, nullptr));
  EXPECT_EQ(vus, std::vector<uint32_t>{RetardHorsCategorie});
  EXPECT_FALSE(AjouterDestinataire(99999, true)) << "an unknown record adds no row";
  // From here there is no recipient table, which is the case the next check needs. TearDown calls
  // the same function a second time.
  LibererTableDestinatairesPublipostage();
  EXPECT_FALSE(AjouterDestinataire(Absence1, true)) << "no table, no row";
}

// Three pupils, two letter types: mailed to those who accept e-mail, printed
// for the others, into one PDF; a refused address records nothing.
TEST_F(LettresPublipostage, TroisElevesDeuxLettresImprimeesEtEnvoyees) {
  TServeurSmtpTest serveur;
  // Pupil 2's address gets refused, while pupil 1's is accepted, so one run covers both a
  // delivered and a failed mail.
  serveur.destinataireRefuse = "refuse@famille.test";
  ASSERT_NE(serveur.Port(), 0);
  ReglerSmtp(serveur.Port());
  const std::string lPdf = (dossier / "lettres.pdf").string();

  TZelCourrier lCourrier(nullptr, true);
  TCourrierHTML lMail;
  TypeResultatEnvoiCourriers r;
  {
    TSortieCourriersImpression lSortie(TCibleImpression{gcPdf, lPdf});
    TypeOptionsEnvoiCourriers o;
    // Both flags false select the mixed mode: each person gets a mail if they accept e-mail and
    // paper otherwise.
    o.Imprimer = false;  // "mail those who accept e-mail and print the others"
    o.EnvoyerMail = false;
    o.Sortie = &lSortie;
    o.Mail = &lMail;
    r = EnvoyerCourriers(lCourrier, o);
    // Ends the print job so that the PDF is complete before it is read below. The enclosing block
    // also destroys the output at that point.
    ASSERT_TRUE(lSortie.Terminer());
  }
  // Pupil 1: absences letter mailed to person 1 and printed for person 2,
  // lateness letter the same; pupil 2: mail refused; pupil 3: two letters printed.
  EXPECT_EQ(r.MailsEnvoyes, 2);
  // Worked out by person: pupil 1 gives 2 mails to person 1 and 2 prints for person 2, pupil 2
  // gives 1 failed mail, and pupil 3, without a guardian, gives 2 prints. Hence 2 sent, 1 failed
  // and 4 printed.
  EXPECT_EQ(r.MailsEchoues, 1);
  EXPECT_EQ(r.Imprimes, 4);
  EXPECT_EQ(r.ElevesSansResponsable, std::vector<uint32_t>{Eleve3});
  EXPECT_FALSE(r.ModeleManquant);
  // Pupil 2's only letter was neither mailed nor printed: its row is not handled.
  EXPECT_EQ(r.LignesTraitees, (std::vector<uint32_t>{1, 2, 4, 5}));

  const std::string t = PdfEnTexte(lPdf);
  ASSERT_FALSE(t.empty()) << "pdftotext";
  EXPECT_EQ(Compter(t, "Lettre d'absence de ALBERT Jean"), 1u) << t;  // person 2 only; person 1 had a mail
  EXPECT_EQ(Compter(t, "Lettre de retard de ALBERT"), 1u);
  EXPECT_EQ(Compter(t, "BRUNO"), 0u) << "pupil 2's only recipient takes e-mail";
  EXPECT_EQ(Compter(t, "Lettre d'absence de CHARLES Jean"), 1u);
  EXPECT_EQ(Compter(t, "Lettre de retard de CHARLES"), 1u);
  // Pupil 1 does have a lateness with this letter type, row 6. Had it been counted, the text would
  // read R=1.
  EXPECT_NE(t.find("N=1 R=0"), std::string::npos) << "a category-1 letter counts no lateness";
  // One block for each printed absences letter, ALBERT's and CHARLES's. The fixture's absences
  // have no reason set, so the field falls back to the unknown-reason text.
  EXPECT_EQ(Compter(t, "ABS Motif inconnu"), 2u) << t;
  EXPECT_EQ(Compter(t, "RET "), 0u) << "no lateness block in an absences letter";

  // Lets the event loop run until the server holds both messages, for 10 seconds at most. The
  // refused mail never becomes a message, so two is the full count.
  ASSERT_TRUE(TBoucleEvenements::Instance().AttendreQue([&] { return serveur.Messages().size() >= 2; }, 10000) ==
              TBoucleEvenements::TResultatAttente::Condition);
  const std::vector<std::string> m = serveur.Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NE(m[0].find("To: \"Anne DUPONT\" <parent1@famille.test>"), std::string::npos) << m[0];
  EXPECT_NE(m[0].find("Content-Type: text/html"), std::string::npos);
  // Letter types in record order: the lateness one was created first.
  EXPECT_NE(m[0].find("Lettre de retard de ALBERT"), std::string::npos) << m[0];
  EXPECT_NE(m[1].find("absence de ALBERT"), std::string::npos) << m[1];
  // The subject puts the first name before the family name, the reverse of the letter's body,
  // where the model sets the order.
  EXPECT_NE(m[0].find("Subject: " + TraduireCle("EcnPageCourrierRetardDe") + " Jean ALBERT\r\n"), std::string::npos);
  EXPECT_NE(m[1].find("Subject: " + TraduireCle("EcnPageCourrierAbsenceDe") + " Jean ALBERT\r\n"), std::string::npos)
      << "an absences letter is mailed as such";

  // Follow-ups only for what was delivered.
  using P = std::pair<uint32_t, std::string>;
  // Person 1 was mailed (action 2) and person 2 got paper (action 1), each under their own family
  // name. For pupil 3 the name stays empty, as there is no guardian to record.
  EXPECT_EQ(Suivis(GenreSuivis::Absence, Absence1), (std::vector<P>{{2, "DUPONT"}, {1, "DURAND"}}));
  EXPECT_EQ(Suivis(GenreSuivis::Retard, Retard1), (std::vector<P>{{2, "DUPONT"}, {1, "DURAND"}}));
  EXPECT_TRUE(Suivis(GenreSuivis::Absence, Absence2).empty()) << "a failed mail records none";
  EXPECT_EQ(Suivis(GenreSuivis::Absence, Absence3), (std::vector<P>{{1, ""}}));
  EXPECT_TRUE(Suivis(GenreSuivis::Retard, RetardHorsCategorie).empty());

  // The absence's fields in a letter: admissibility and the date of its last letter.
  {
    ASSERT_TRUE(UniteEleve.AllerA(Eleve1));
    TTexteRiche lTexte;
    ASSERT_TRUE(lTexte.ChargerRTF("{\\rtf1 \\'a7*[\\'abRecevabilite\\'bb \\'abDateDernierCourrier\\'bb]*\\'a7}"));
    ContexteFusion c;
    // The context names the absences that fill the starred block. The date field must give today,
    // because the run above has just delivered this absence's letter.
    c.Absences = {XiPositionEnregistrement(UniteAbsence.Handle(), Absence1, 2)};
    ASSERT_TRUE(FusionnerEleve(lTexte, c));
    EXPECT_NE(lTexte.TexteBrut().find("[non recevable " + DateToStr(Date()) + "]"), std::string::npos)
        << lTexte.TexteBrut();
  }

  // An archived pupil's class field.
  {
    ASSERT_TRUE(UniteEleve.AllerA(Eleve3));
    // Changes the byte in the current record's buffer, and XiModifier then stores it. AllerA has
    // to come first, or the change lands in another pupil's record.
    UniteEleve.Enregistrement()[DispositionEleve::Historique] = 1;
    ASSERT_TRUE(XiModifier(UniteEleve.Handle()));
    TTexteRiche lTexte;
    ASSERT_TRUE(lTexte.ChargerRTF("{\\rtf1 C=\\'abClasse\\'bb}"));
    ASSERT_TRUE(FusionnerEleve(lTexte, ContexteFusion{}));
    EXPECT_EQ(lTexte.TexteBrut(), "C=" + TraduireCle("ZelEleveHistorique"));
  }

  // The escalation moves on only for delivered letters.
  EXPECT_EQ(LettreDe(UniteAbsence, Absence1, DispositionAbsence::LettreType), LettreSuivante);
  ASSERT_TRUE(UniteAbsence.AllerA(Absence1));
  double lEcheance = 0;
  // The due date is a double stored at a byte offset of the record, so it is copied out rather
  // than read through a cast pointer, which could be misaligned.
  std::memcpy(&lEcheance, UniteAbsence.Enregistrement() + DispositionAbsence::Echeance, 8);
  EXPECT_EQ(lEcheance, Date() + 10);
  EXPECT_EQ(LettreDe(UniteAbsence, Absence2, DispositionAbsence::LettreType), LettreAbsence);
  EXPECT_EQ(LettreDe(UniteRetard, Retard1, DispositionRetard::LettreType), 0u) << "no next letter type";

  // Copies kept on the server: one per delivered letter (2 mails + 4 prints, person 1 and 2 apart).
  size_t lCopies = 0;
  // Adds 1 for each request with that code, as the comparison converts to 0 or 1.
  for (const auto& q : lien.Requetes) lCopies += q.Code == CM_ECRIRE_COURRIER_ELEVE;
  EXPECT_EQ(lCopies, 6u);

  // Two boxes in this order: the failed addresses, then the pupils without a guardian. The
  // expected texts are single-byte encoded, with \xE9 for e acute and \xE0 for a grave.
  ASSERT_EQ(Boites().size(), 2u);
  EXPECT_NE(Boites()[0].find("L'e-mail n'a pas \xE9t\xE9 envoy\xE9 \xE0 refuse@famille.test\r\n"), std::string::npos)
      << Boites()[0];
  EXPECT_NE(Boites()[1].find("n'a pas de responsable.\r\n- CHARLES Jean\r\n"), std::string::npos) << Boites()[1];
}

// A letter with a metafile logo and a photo too large for any bound, as the
// run prints and mails it: the logo is drawn in the PDF and sent as a PNG the
// mail client reads; the photo is named to the user, not passed over.
TEST_F(LettresPublipostage, ImagesDessineesOuNommees) {
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3's email package missing";
  const QColor lRouge(200, 30, 30);
  std::string lGeant = ImagesEssai::Jpeg(16, 16, lRouge);
  // Finds the JPEG baseline frame header. After the two marker bytes come two of length and one of
  // precision, so height sits at p+5 and p+6 and width at p+7 and p+8, high byte first. 30000 is
  // 0x7530, written as 0x75 then 0x30. The image data remains that of a 16 x 16 picture; just the
  // announced size is huge.
  const size_t p = lGeant.find("\xFF\xC0");
  ASSERT_NE(p, std::string::npos);
  lGeant[p + 5] = lGeant[p + 7] = static_cast<char>(30000 >> 8);  // 30000 x 30000 in its frame header
  lGeant[p + 6] = lGeant[p + 8] = static_cast<char>(30000 & 0xFF);
  // Margins of 1134 twips are 20 mm, and the logo's 1440 by 720 twips are 25.4 by 12.7 mm. The
  // pixel probed in the printed page further down is computed from these figures, so they must
  // change together.
  Modeles()["ret.rtf"] =
      "{\\rtf1\\margl1134\\margt1134 " +
      ImagesEssai::Pict("\\wmetafile8\\picw2540\\pich1270", ImagesEssai::Wmf(200, 100, lRouge), 1440, 720) +
      "\\par Lettre de retard de \\'abNom\\'bb\\par " + ImagesEssai::Pict("\\jpegblip", lGeant, 1440, 1440) + "\\par}";
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  ReglerSmtp(serveur.Port());
  const std::string lPdf = (dossier / "lettres.pdf").string();
  TZelCourrier lCourrier(nullptr, true);
  TCourrierHTML lMail;
  TypeResultatEnvoiCourriers r;
  {
    TSortieCourriersImpression lSortie(TCibleImpression{gcPdf, lPdf});
    TypeOptionsEnvoiCourriers o;
    o.Imprimer = false;
    o.EnvoyerMail = false;
    o.Sortie = &lSortie;
    o.Mail = &lMail;
    r = EnvoyerCourriers(lCourrier, o);
    ASSERT_TRUE(lSortie.Terminer());
  }
  // The logo is image 1 and the photo image 2. The model serves several recipients, yet the
  // picture is expected once in the list, not once per letter.
  EXPECT_EQ(r.ImagesNonDessinees, std::vector<std::string>{"ret.rtf : image 2 (JPEG 30000 x 30000)"});
  bool lNommee = false;
  for (const std::string& b : Boites())
    lNommee |= b.find(TraduireCle("EcnLancementPublipostageImagesNonImprimees") +
                      "\r\n- ret.rtf : image 2 (JPEG 30000 x 30000)\r\n") != std::string::npos;
  EXPECT_TRUE(lNommee) << "the user is told which picture";

  // The print: pupil 1's person 2 gets the lateness letter on paper, first of the PDF's pages.
  QProcess x;
  // Renders the first page at 100 dots per inch. pdftoppm pads the page number to the width of the
  // page count, so the name page-1.png holds as long as the PDF has fewer than ten pages.
  x.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-png", QString::fromStdString(lPdf),
                       QString::fromStdString((dossier / "page").string())});
  ASSERT_TRUE(x.waitForFinished(60000));
  const QImage lPage((dossier / "page-1.png").string().c_str());
  ASSERT_FALSE(lPage.isNull());
  const double k = 100 / 25.4;
  // Centre of the logo: margin plus half its size, 32.7 mm across and 26.35 mm down. At 100/25.4
  // pixels per mm that is pixel (128, 103). The check allows a total channel difference below 24,
  // since rendering may shift the colour slightly.
  const QColor c = lPage.pixelColor(int((20 + 12.7) * k), int((20 + 6.35) * k));
  EXPECT_TRUE(std::abs(c.red() - 200) + std::abs(c.green() - 30) + std::abs(c.blue() - 30) < 24)
      << "the logo's middle: " << c.name().toStdString();

  ASSERT_TRUE(TBoucleEvenements::Instance().AttendreQue([&] { return serveur.Messages().size() >= 2; }, 10000) ==
              TBoucleEvenements::TResultatAttente::Condition);
  QJsonObject m;
  std::string e;
  ASSERT_TRUE(LireMessageMime(serveur.Messages()[0], m, e)) << e;
  EXPECT_EQ(m["defects"].toInt(), 0);
  std::vector<QImage> lImages;
  for (const QJsonValue v : m["images"].toArray()) {
    EXPECT_EQ(v.toObject()["type"].toString(), "image/png");
    lImages.push_back(QImage::fromData(QByteArray::fromBase64(v.toObject()["base64"].toString().toLatin1()), "PNG"));
  }
  // The oversized photo is still represented in the mail, by a frame, so the message has two
  // images and the logo stays the first.
  ASSERT_EQ(lImages.size(), 2u) << "the logo and the photo's frame";
  ASSERT_FALSE(lImages[0].isNull());
  // Compared exactly, unlike the printed page, because PNG is lossless and the middle of the logo
  // is plain red.
  EXPECT_EQ(lImages[0].pixelColor(lImages[0].width() / 2, lImages[0].height() / 2), lRouge);
}

// The word processors' letters with metafiles and bitmaps, mailed: each
// picture reaches the mail client as a PNG that holds a drawing, not a frame.
TEST_F(LettresPublipostage, LettresAImagesEnvoyees) {
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3's email package missing";
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  ReglerSmtp(serveur.Port());
  const struct {
    const char* Fichier;
    size_t Images;
  } lLettres[] = {{"58-logo-wordpad.rtf", 1},
                  {"59-graphique-participation.rtf", 1},
                  {"60-tampon-word6.rtf", 1},
                  {"61-certificat-bandeau.rtf", 1}};
  for (const auto& l : lLettres) {
    SCOPED_TRACE(l.Fichier);
    std::ifstream f(std::string(VESTRAL_LETTRES_ESSAI) + "/corpus/" + l.Fichier, std::ios::binary);
    // Each pass replaces the lateness model with a letter from the corpus. The check that follows
    // catches a missing file, which would otherwise read as an empty model.
    Modeles()["ret.rtf"] = std::string(std::istreambuf_iterator<char>(f), {});
    ASSERT_FALSE(Modeles()["ret.rtf"].empty());
    // The server keeps the messages of earlier passes, so this pass's first message is at the
    // index equal to the count taken before the run. That message is the lateness letter, which
    // carries the model just loaded.
    const size_t lAvant = serveur.Messages().size();
    TZelCourrier lCourrier(nullptr, true);
    TCourrierHTML lMail;
    TypeOptionsEnvoiCourriers o;
    o.Imprimer = false;
    // Mail alone: with this flag set and printing off, no print output is given to the run.
    o.EnvoyerMail = true;
    o.Mail = &lMail;
    const TypeResultatEnvoiCourriers r = EnvoyerCourriers(lCourrier, o);
    EXPECT_TRUE(r.ImagesNonDessinees.empty());
    ASSERT_TRUE(TBoucleEvenements::Instance().AttendreQue([&] { return serveur.Messages().size() >= lAvant + 2; },
                                                          10000) == TBoucleEvenements::TResultatAttente::Condition);
    QJsonObject m;
    std::string e;
    ASSERT_TRUE(LireMessageMime(serveur.Messages()[lAvant], m, e)) << e;
    EXPECT_EQ(m["defects"].toInt(), 0);
    const QJsonArray a = m["images"].toArray();
    ASSERT_EQ(size_t(a.size()), l.Images);
    for (const QJsonValue v : a) {
      EXPECT_EQ(v.toObject()["type"].toString(), "image/png");
      const QImage i = QImage::fromData(QByteArray::fromBase64(v.toObject()["base64"].toString().toLatin1()), "PNG");
      ASSERT_FALSE(i.isNull());
      // A frame is transparent inside; a drawing is not.
      EXPECT_GT(i.pixelColor(i.width() / 2, i.height() / 2).alpha(), 0);
    }
  }
}

TEST_F(LettresPublipostage, SansImprimanteEtModeleAbsent) {
  // Leaves the lateness letter type without a model: LireModele then answers successfully with
  // nothing, which means the server has no such letter.
  Modeles().erase("ret.rtf");
  TZelCourrier lCourrier(nullptr, true);
  TSortieCourriersImpression lSortie(TCibleImpression{gcPdf, ""});  // a PDF target without a file: no printer
  TypeOptionsEnvoiCourriers o;
  o.Sortie = &lSortie;
  const TypeResultatEnvoiCourriers r = EnvoyerCourriers(lCourrier, o);
  EXPECT_EQ(r.Imprimes, 0);
  EXPECT_TRUE(r.ModeleManquant);
  EXPECT_TRUE(r.LignesTraitees.empty()) << "no row printed nor mailed counts as handled";
  // The 9 is a value the flag never has here, so a record that cannot be reached fails the
  // comparison instead of passing as 0.
  EXPECT_EQ(UniteLettreType.AllerA(LettreRetard) ? UniteLettreType.Octet(LT::FichierPresent) : 9, 0)
      << "the missing model is marked absent";
  EXPECT_TRUE(Suivis(GenreSuivis::Absence, Absence3).empty()) << "nothing printed, nothing recorded";
  EXPECT_EQ(LettreDe(UniteAbsence, Absence3, DispositionAbsence::LettreType), LettreAbsence);
  ASSERT_FALSE(Boites().empty());
  EXPECT_NE(Boites().back().find("Probl\xE8me avec le fichier de la lettre."), std::string::npos);
}

// A model the link could not fetch is missing for this run only: its flag stays.
TEST_F(LettresPublipostage, ModeleIlliblePendantUnePanneGardeSonFichier) {
  // Makes each model request go unanswered. SetUp puts this back to false for the next test.
  LectureEnEchec() = true;
  TZelCourrier lCourrier(nullptr, true);
  TSortieCourriersImpression lSortie(TCibleImpression{gcPdf, (dossier / "p.pdf").string()});
  TypeOptionsEnvoiCourriers o;
  o.Sortie = &lSortie;
  const TypeResultatEnvoiCourriers r = EnvoyerCourriers(lCourrier, o);
  EXPECT_EQ(r.Imprimes, 0);
  EXPECT_TRUE(r.ModeleManquant);
  for (uint32_t n : {LettreAbsence, LettreRetard}) {
    ASSERT_TRUE(UniteLettreType.AllerA(n));
    EXPECT_EQ(UniteLettreType.Octet(LT::FichierPresent), 1) << n;
  }
}

// Interrupted after the first pupil: what was printed stays recorded, the rest is untouched.
TEST_F(LettresPublipostage, InterruptionEntreDeuxEleves) {
  TZelCourrier lCourrier(nullptr, true);
  TSortieCourriersImpression lSortie(TCibleImpression{gcPdf, (dossier / "i.pdf").string()});
  TypeOptionsEnvoiCourriers o;
  o.Sortie = &lSortie;
  int lDemandes = 0;
  // Answers no to the first question and yes to the second. The expected counts show that the run
  // asks once before each pupil, so pupil 1 is completed and pupil 2 is not started.
  o.Interrompu = [&] { return ++lDemandes > 1; };
  const TypeResultatEnvoiCourriers r = EnvoyerCourriers(lCourrier, o);
  EXPECT_TRUE(r.Interrompu);
  // With the options left at their defaults each recipient gets paper, so person 1 is printed too
  // although she accepts e-mail.
  EXPECT_EQ(r.Imprimes, 4) << "pupil 1 only: two letters for two persons";
  EXPECT_EQ(Suivis(GenreSuivis::Absence, Absence1).size(), 2u);
  EXPECT_EQ(LettreDe(UniteAbsence, Absence3, DispositionAbsence::LettreType), LettreAbsence);
}

TEST_F(LettresPublipostage, ApercuParPairesEtPersonnes) {
  // Pupil 1 has two letter recipients (same-address byte clear): shown twice.
  TParcoursApercuCourriers a({Eleve1, Eleve3}, {LettreAbsence, LettreAbsence});
  EXPECT_EQ(a.Contexte().Personne, 1);
  EXPECT_EQ(a.Contexte().Destinataires, 2);
  // Pupil 1 has two latenesses but just one carries this letter type. The printed letter leaves it
  // out, whereas the preview keeps it.
  EXPECT_EQ(a.Contexte().Retards.size(), 1u) << "the preview fills both kinds";
  EXPECT_FALSE(a.PrecedentVisible());
  EXPECT_TRUE(a.SuivantVisible());
  ASSERT_TRUE(a.Suivant());
  EXPECT_EQ(a.Paire(), 1u);
  EXPECT_EQ(a.Contexte().Personne, 2);
  ASSERT_TRUE(a.Suivant());
  EXPECT_EQ(a.Paire(), 2u);
  EXPECT_FALSE(a.SuivantVisible()) << "last pair, no guardian";
  ASSERT_TRUE(a.Precedent());
  EXPECT_EQ(a.Paire(), 1u);
  EXPECT_EQ(a.Contexte().Personne, 2) << "back to the last person of the pair";

  TZelCourrier c(nullptr, true);
  ASSERT_TRUE(a.Afficher(c, false));
  EXPECT_NE(c.Texte()->TexteBrut().find("ALBERT"), std::string::npos);
  // With no models left the read comes back empty, so Afficher fails and the text shown before
  // must survive.
  Modeles().clear();
  EXPECT_FALSE(a.Afficher(c, false));
  EXPECT_NE(c.Texte()->TexteBrut().find("ALBERT"), std::string::npos) << "an unreadable model leaves the letter";

  // Same address: one letter for the family.
  ASSERT_TRUE(UniteResponsable.AllerA(LettreDe(UniteEleve, Eleve1, DispositionEleve::Responsable)));
  UniteResponsable.Enregistrement()[DispositionResponsable::Champ(1, PR::MemeAdresse)] = 1;
  ASSERT_TRUE(XiModifier(UniteResponsable.Handle()));
  TParcoursApercuCourriers b({Eleve1}, {LettreAbsence});
  EXPECT_FALSE(b.PrecedentVisible());
  EXPECT_FALSE(b.SuivantVisible()) << "one pair, one recipient";
}

TEST_F(LettresPublipostage, ChoixDansLeFluxUtilisateur) {
  TMemoryStream f;
  PublipostageImprimer = 0;
  PublipostageEnvoyerMail = 1;
  ASSERT_TRUE(EcrireChoixPublipostage(&f));
  // Ten bytes for two one-byte blocks, so each block takes four more bytes besides its content.
  EXPECT_EQ(f.Size(), 10) << "two blocks of one byte";
  // A value that neither the stream nor the defaults hold, so the next check proves that reading
  // overwrote it.
  PublipostageImprimer = 7;
  f.SetPosition(0);
  ASSERT_TRUE(LireChoixPublipostage(&f, TypeVersion{"", 5, 0, 4, 0}));
  EXPECT_EQ(PublipostageImprimer, 0);
  EXPECT_EQ(PublipostageEnvoyerMail, 1);
  f.SetPosition(0);
  ASSERT_TRUE(LireChoixPublipostage(&f, TypeVersion{"", 5, 0, 3, 9}));
  EXPECT_EQ(PublipostageImprimer, 1) << "older streams keep the defaults";
  EXPECT_EQ(f.Position(), 0) << "and hold no block";
  TMemoryStream court;
  // A recent version announces the blocks but the stream is empty: the read fails and the choice
  // keeps its value.
  EXPECT_FALSE(LireChoixPublipostage(&court, TypeVersion{"", 6, 0, 0, 0}));
  EXPECT_EQ(PublipostageImprimer, 1);
}
// The launch screen on a PDF standing for the printer: its list, its buttons,
// the print choice and the run it starts; the choice dialog's layout.
TEST_F(LettresPublipostage, EcranDeLancementEtDialogue) {
  const std::string lPdf = (dossier / "ecran.pdf").string();
  // The print target is shared by the screens, so it is set before one is created and reset
  // further down to keep it out of other tests.
  CiblePublipostage() = TCibleImpression{gcPdf, lPdf};
  auto* f = new TFicheLancementPublipostage(nullptr);
  f->SetCaption(" Lettres du jour");
  f->BtnImprimerMailer->SetCaption(TraduireCle("EcnLancementPublipostageImprimerAvecEMAil"));
  ASSERT_EQ(f->Modeles.size(), 2u) << "every row has a letter type: no row to choose";
  // Counts pupils, not rows: pupil 1 has this letter type in rows 1 and 6 but counts once. The
  // entries follow record order, with the lateness letter first.
  EXPECT_EQ(f->Modeles[1].NombreEleves, 3u) << "the absences letter: three pupils";
  EXPECT_EQ(f->Modeles[0].NombreEleves, 2u) << "the lateness letter: pupils 1 and 3";
  EXPECT_TRUE(f->BtnApercu->Enabled());
  EXPECT_TRUE(f->BtnImprimer->Enabled());
  EXPECT_EQ(f->ClientHeight(), 140);
  EXPECT_EQ(f->LabelNomImprimante->Caption(), lPdf);
  SauverPngSiDemande(f, "lancement_publipostage");

  // The index starts at 0, so entry 1 stands for two copies.
  f->ListeCopies->Choisir(1);  // two copies
  f->BtnImprimerClick();
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(PublipostageImprimer, 1);
  EXPECT_EQ(PublipostageEnvoyerMail, 0);
  // No modal loop is running here, so the test starts the run itself after the click has stored
  // the choice and set the result.
  f->EnvoyerCourriers();
  // Counts letters per recipient and not copies: two copies double the pages in the PDF, yet the
  // total stays 7.
  EXPECT_EQ(f->Resultat.Imprimes, 7) << "every recipient printed: 4 for pupil 1, 1 for pupil 2, 2 for pupil 3";
  EXPECT_EQ(f->Resultat.MailsEnvoyes, 0);
  EXPECT_EQ(f->LignesTraitees, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Compter(PdfEnTexte(lPdf), "Lettre d'absence de BRUNO"), 2u) << "two copies";
  delete f;

  // Through the modal screen: Print closes it with OK and the run follows.
  std::filesystem::remove(lPdf);
  // The launch below blocks in its modal loop, so the click has to be queued beforehand. The timer
  // fires once that loop runs and finds the screen among the open forms.
  QTimer::singleShot(0, [] {
    for (TCustomForm* o : Screen().Forms())
      if (auto* k = dynamic_cast<TFicheLancementPublipostage*>(o)) {
        EXPECT_EQ(k->Caption(), " Lettres du jour");
        k->BtnImprimer->Click();
      }
  });
  // Starts with a row number that does not exist, to show that the launch replaces the list
  // instead of adding to it.
  std::vector<uint32_t> lTraitees{99};
  EXPECT_TRUE(LancerPublipostage(lTraitees, "Lettres du jour"));
  EXPECT_EQ(lTraitees, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Compter(PdfEnTexte(lPdf), "Lettre d'absence de BRUNO"), 1u);
  CiblePublipostage() = TCibleImpression{};

  auto* d = new TFicheDialoguePublipostage(nullptr);
  d->SurAffichage = [](TObject* o) { static_cast<TFicheDialoguePublipostage*>(o)->SetItemIndex(1); };
  d->FormShow();
  EXPECT_EQ(d->ItemIndex(), 1);
  // The buttons are laid out from the right with 8-pixel gaps: this one ends 8 pixels before the
  // panel's edge, and the back button ends 8 pixels before this one.
  EXPECT_EQ(d->BtnImprimerMailer->Left() + d->BtnImprimerMailer->Width(), d->PanelBoutons->ClientWidth() - 8);
  EXPECT_EQ(d->BtnRetour->Left() + d->BtnRetour->Width(), d->BtnImprimerMailer->Left() - 8);
  SauverPngSiDemande(d, "dialogue_publipostage");
  delete d;

  // Shown modally: the show handler sets the choice, the close handler keeps the user's.
  PublipostageImprimer = PublipostageEnvoyerMail = 1;
  QTimer::singleShot(0, [] {
    for (TCustomForm* o : Screen().Forms())
      if (auto* k = dynamic_cast<TFicheDialoguePublipostage*>(o)) {
        EXPECT_EQ(k->ItemIndex(), 0) << "print flag set: first choice";
        k->SetItemIndex(1);
        k->BtnImprimerMailer->Click();
        // Closes the dialog if the click left no modal result, since the modal loop would
        // otherwise keep the test waiting.
        if (k->ModalResult() == mrNone) k->SetModalResult(mrOk);
      }
  });
  const bool lChoix = ChoisirEnvoiPublipostage(
      [](TObject* o) { static_cast<TFicheDialoguePublipostage*>(o)->SetItemIndex(PublipostageImprimer ? 0 : 1); },
      [](TObject* o) {
        // The close handler mirrors the show handler: choice 0 sets both flags and choice 1 clears
        // both, which is the mixed mode. The timer picked choice 1, so both flags must end at 0.
        PublipostageImprimer = PublipostageEnvoyerMail =
            static_cast<TFicheDialoguePublipostage*>(o)->ItemIndex() == 0 ? 1 : 0;
      });
  EXPECT_TRUE(lChoix);
  EXPECT_EQ(PublipostageImprimer, 0);
  EXPECT_EQ(PublipostageEnvoyerMail, 0);

  auto* a = new TNewFicheApercuCourrier(nullptr, {Eleve1, Eleve3}, {LettreAbsence, LettreAbsence});
  a->FormShow();
  EXPECT_EQ(a->LabelZoom->Caption(), "Zoom (45%)");
  EXPECT_FALSE(a->BtnPrecedent->Visible());
  EXPECT_TRUE(a->BtnSuivant->Visible());
  EXPECT_NE(a->Courrier().Texte()->TexteBrut().find("ALBERT"), std::string::npos);
  // Two steps reach pupil 3, because pupil 1 is shown once for each of the two recipients.
  a->Suivant();
  a->Suivant();
  EXPECT_NE(a->Courrier().Texte()->TexteBrut().find("CHARLES"), std::string::npos);
  EXPECT_TRUE(a->BtnPrecedent->Visible());
  SauverPngSiDemande(a, "apercu_courrier");
  delete a;
}
// "Print / Mail" opens the mail connection, which waits for the server in a
// nested loop: the button stays disabled meanwhile, so a second click cannot
// start a second connection over the first.
TEST_F(LettresPublipostage, BoutonMailerDesactivePendantLaConnexion) {
  CiblePublipostage() = TCibleImpression{gcPdf, (dossier / "mailer.pdf").string()};
  TServeurSmtpTest serveur;
  // Holds the server's reply at this command, which keeps the client in its waiting loop until
  // Relacher is called.
  serveur.bloquerSur = "NOOP";
  ReglerSmtp(serveur.Port());
  auto* f = new TFicheLancementPublipostage(nullptr);
  ASSERT_TRUE(f->BtnImprimerMailer->Enabled());
  // The click on the launch screen first opens the choice dialog, so its answer is queued in
  // advance.
  QTimer::singleShot(0, [] {
    for (TCustomForm* o : Screen().Forms())
      if (auto* k = dynamic_cast<TFicheDialoguePublipostage*>(o)) k->BtnImprimerMailer->Click();
  });
  // Starts as true, the value that fails the test, so the later check cannot pass without a real
  // observation.
  bool vu = false, actifPendant = true;
  TMinuterie m;
  m.SetInterval(5);
  // Polls every 5 ms from inside the nested loop. The button's state must be read before Relacher,
  // which lets the connection finish, and vu keeps it to a single sample.
  m.OnTimer = [&] {
    if (vu || !serveur.Bloque()) return;
    vu = true;
    actifPendant = f->BtnImprimerMailer->Enabled();
    serveur.Relacher();
  };
  m.SetEnabled(true);
  f->BtnImprimerMailerClick();
  m.SetEnabled(false);
  ASSERT_TRUE(vu);
  EXPECT_FALSE(actifPendant);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_TRUE(f->BtnImprimerMailer->Enabled());
  delete f;
  CiblePublipostage() = TCibleImpression{};
}
// The preview shows every page of a long letter, one under the other, with
// scroll bars when they do not fit.
TEST_F(LettresPublipostage, ApercuDeToutesLesPages) {
  std::string lRTF = "{\\rtf1 Lettre longue de \\'abNom\\'bb\\par ";
  // Eighty short paragraphs are enough to overflow one page, which the test needs for the scroll
  // bar and the page count.
  for (int i = 0; i < 80; ++i) lRTF += "Ligne " + std::to_string(i) + "\\par ";
  Modeles()["longue.rtf"] = lRTF + "FIN}";
  const uint32_t lLongue = LettreType(544, "Longue", 1, 0, 0, "longue.rtf");
  auto* a = new TNewFicheApercuCourrier(nullptr, {Eleve1}, {lLongue});
  a->FormShow();
  const int n = a->PagesApercu();
  EXPECT_GE(n, 2);
  EXPECT_GT(a->BarreVerticale->Max(), 0) << "the pages go below the window at 45%";
  // The slider's position is the zoom in percent. It is set in code, so the change handler is
  // called by hand.
  a->BarreZoom->SetPosition(8);
  a->ZoomChange();
  EXPECT_EQ(a->BarreVerticale->Max(), 0) << "at 8% every page fits";
  EXPECT_EQ(a->PagesApercu(), n) << "the pages break at the same lines at every zoom";
  // Pages are white on the grey background: count the bands of rows holding white.
  const QImage img = CaptureControle(a).convertToFormat(QImage::Format_RGB32);
  int lBandes = 0;
  bool lDansPage = false;
  for (int y = 0; y < 470 && y < img.height(); ++y) {
    bool lBlanc = false;
    for (int x = 0; x < 580 && x < img.width() && !lBlanc; ++x) lBlanc = (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    // A page starts where a row with white follows a row without any: rows grey, white, white,
    // grey, white count as 2. Text does not split a page, since its margins stay white beside it.
    if (lBlanc && !lDansPage) ++lBandes;
    lDansPage = lBlanc;
  }
  EXPECT_EQ(lBandes, n);
  SauverPngSiDemande(a, "apercu_pages");
  delete a;
}

// A landscape section's page shows landscape in the preview, as it prints,
// between portrait pages.
TEST_F(LettresPublipostage, ApercuPageDeSectionPaysage) {
  // The paper sizes are A4 in twips, 11906 by 16838, and the middle section swaps them. Each
  // section break starts a new page, giving three pages.
  Modeles()["paysage.rtf"] =
      "{\\rtf1\\paperw11906\\paperh16838 PORTRAIT\\par\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906 "
      "PAYSAGE\\par\\sect\\sectd\\pgwsxn11906\\pghsxn16838 FIN\\par}";
  const uint32_t lPaysage = LettreType(545, "Paysage", 1, 0, 0, "paysage.rtf");
  auto* a = new TNewFicheApercuCourrier(nullptr, {Eleve1}, {lPaysage});
  a->FormShow();
  a->BarreZoom->SetPosition(12);
  a->ZoomChange();
  ASSERT_EQ(a->PagesApercu(), 3);
  // Each white band: its height and its widest run of white.
  const QImage img = CaptureControle(a).convertToFormat(QImage::Format_RGB32);
  std::vector<std::pair<int, int>> lPages;
  bool lDansPage = false;
  for (int y = 0; y < 470 && y < img.height(); ++y) {
    int lLargeur = 0;
    for (int x = 0, n = 0; x < 580 && x < img.width(); ++x) {
      // Length of the current run of white, reset to 0 by any other colour. The longest run of the
      // row is what counts as the page's width, so the blank margin rows give the true figure.
      n = (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? n + 1 : 0;
      lLargeur = std::max(lLargeur, n);
    }
    // Runs of 20 pixels or less are not taken for a page. A new entry opens on the first wide row,
    // then each further row raises its height by one and keeps the greatest width.
    if (lLargeur > 20 && !lDansPage) lPages.push_back({0, 0});
    lDansPage = lLargeur > 20;
    if (lDansPage) lPages.back() = {std::max(lPages.back().first, lLargeur), lPages.back().second + 1};
  }
  SauverPngSiDemande(a, "apercu_paysage");
  ASSERT_EQ(lPages.size(), 3u);
  EXPECT_LT(lPages[0].first, lPages[0].second);
  EXPECT_GT(lPages[1].first, lPages[1].second) << "the landscape page";
  // Turning the same paper exchanges its sides, so the landscape width must match the portrait
  // height. Three pixels are left for rounding at this zoom.
  EXPECT_NEAR(lPages[1].first, lPages[0].second, 3);
  EXPECT_LT(lPages[2].first, lPages[2].second);
  delete a;
}

// The guardians' list takes its saved columns only while its window is open.
TEST(ListeResponsables, ColonnesAppliqueesSeulementFenetreOuverte) {
  CreerCatalogueColonnes();
  const std::vector<TypeColonneListe> lColonnes = ColonnesDeListe(13);
  ASSERT_GE(lColonnes.size(), 2u);
  const std::string n = lColonnes[0].NomColonne.Texte();
  TypeColonneListe* c = ChercherColonne(13, n);
  ASSERT_NE(c, nullptr);
  // The list's columns are created 40 wide below, so a width of 77 can only come from the saved
  // setting.
  c->Largeurs[0] = 77;
  c->Options = OptionAutorisee;          // allowed, hidden
  AppliquerColonnesListeResponsables();  // no window: nothing happens

  TForm f;
  auto* l = new TKalStringList(&f);
  l->SetParent(&f);
  for (const TypeColonneListe& k : lColonnes)
    l->AjouterColonne(k.NomColonne.Texte(), 40, nullptr, nullptr, nullptr, nullptr, k.NomColonne.Texte());
  // The window counts as open while this pointer is set. It is cleared right after the call
  // because the list belongs to a form local to this test.
  ListeFenetreResponsables = l;
  AppliquerColonnesListeResponsables();
  ListeFenetreResponsables = nullptr;
  EXPECT_EQ(l->GetLargeurColonneParNom(n), 77);
  // Finds the column's index by name, as visibility is asked by index. The -1 stays if no column
  // matches and fails the assertion.
  int id = -1;
  for (int i = 0; i < static_cast<int>(lColonnes.size()); ++i)
    if (l->GetNomColonne(i) == n) id = i;
  ASSERT_GE(id, 0);
  EXPECT_FALSE(l->EstColonneAffichee(id));
  EXPECT_TRUE(l->Visible());
  LibererCatalogueColonnes();

  // The selection table goes from absent to created to absent again. The row added in between
  // shows that freeing also works on a table that is not empty.
  EXPECT_EQ(TableDestinatairesResponsables(), nullptr);
  CreerTableDestinatairesResponsables();
  ASSERT_NE(TableDestinatairesResponsables(), nullptr);
  TableDestinatairesResponsables()->Lignes.push_back({12, 2});
  LibererTableDestinatairesResponsables();
  EXPECT_EQ(TableDestinatairesResponsables(), nullptr);
}

// The identity is emptied, the rest of the parameters kept; a base without a
// logo gets the program's picture in the heading.
TEST(EnTeteEtablissementLogo, IdentiteVideeEtLogoDuProgramme) {
  Parametres().NomInfosEtablissement = "COLLEGE";
  Parametres().EmailEtablissement = "a@b.fr";
  // A setting that is not part of the identity, given a recognisable value to show that the
  // emptying leaves it alone.
  Parametres().PlacesParJour = 17;
  ViderIdentiteEtablissement();
  EXPECT_EQ(Parametres().NomInfosEtablissement.Texte(), "");
  EXPECT_EQ(Parametres().EmailEtablissement.Texte(), "");
  EXPECT_EQ(Parametres().PlacesParJour, 17);

  InitialiserInfosLogo(false);
  // 2480 pixels is the width of an A4 page at 300 dots per inch, the resolution passed to the
  // drawing call.
  QImage page(2480, 800, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    // The inner block ends the painter before the page's pixels are read.
    QPainter p(&page);
    DessinerEnTeteEtablissement(p, 300, 300, true);
  }
  QImage logo = LogoProgramme();
  // The logo's navy shield is somewhere in the heading's top-left box.
  int lMarine = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 1200; ++x) {
      const QRgb q = page.pixel(x, y);
      // Adds 1 for each dark blue pixel. White fails the red and green limits and black fails the
      // blue one, so neither the background nor black text is counted.
      lMarine += qBlue(q) > 100 && qRed(q) < 40 && qGreen(q) < 40;
    }
  EXPECT_GT(lMarine, 1000);
  EXPECT_FALSE(logo.isNull());
}
}  // namespace EnvoiCourriers_test_detail
