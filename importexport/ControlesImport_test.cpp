/*
 * Runs the checks against global context that the ControlesImport fixture installs: a screen with
 * a selected kind, a report table and a line number. Values go in through an engine object whose
 * ModeControle is 0 for import, 1 for preview (a report row added) or 2 for verification (a row
 * described but not added). Results are read back from the done flag, the row buffers and the
 * report. VerifierChaine and PlacerADroite are tested on their own, without that context.
 */
#include "importexport/ControlesImport.h"

#include <gtest/gtest.h>

#include "importexport/CatalogueImportExport.h"
#include "platform/Controls.h"
#include "store/Traduction.h"
#include "store/Xi.h"

namespace {

// First line of the message expected for a corrected value; a second line after CR LF gives the
// cause.
const std::string kCorrige = TraduireCle("EcnImportErreurChampCorrige");

// The pupils' kind selected in an import screen, with a report table.
class ControlesImport : public ::testing::Test {
 protected:
  // The row buffers are globals that outlive a test, so the pupils' one is emptied here; otherwise
  // a value left by an earlier test could satisfy an expectation.
  void SetUp() override {
    FFiche.Selection = ListeDonneesImportExport->DonneeDeNom("ELEVE");
    ListeDonneesImportExport->Reinitialiser();
    FicheImport = &FFiche;
    RapportImport = CreerRapportImport();
    LigneImport = 7;
    IgnorerLigne = false;
    LigneEleve.fill("");
  }
  // FicheImport points at a member of the fixture, so it is cleared before that member is
  // destroyed.
  void TearDown() override {
    XiLiberer(RapportImport);
    RapportImport = nullptr;
    FicheImport = nullptr;
  }
  // Column of a pupil field in the default import layout.
  static int32_t Colonne(const char* aCode) {
    for (const auto& c : *ListeDonneesImportExport->DonneeDeNom("ELEVE")->Champs)
      if (c->CodeColonne == aCode) return c->PositionsImport[0];
    // 0 means that no field carries the code; real positions are above it.
    return 0;
  }
  // Returns the done flag as the check leaves it. The flag starts false, so true proves that the
  // check set it. The value is taken by copy because the check wants a modifiable string.
  bool Controler(uint8_t aMode, int32_t aColonne, std::string aValeur) {
    TMoteurImportExport m;
    m.ModeControle = aMode;
    bool lFait = false;
    ControlerChampEleve(&m, aColonne, 0, 0, nullptr, lFait, aValeur, nullptr);
    return lFait;
  }
  TFicheImportExport FFiche;
};

TEST(VerifierChaine, CodesAndResults) {
  // The cut comes before the trim. "abcd", 21 blanks and "ef" make 27 characters; cut to 25 they
  // lose "ef", and the trim then leaves "abcd". Likewise one blank and 30 b are cut to the blank
  // and 24 b, hence 24 and not 25.
  struct {
    std::string Valeur;
    int32_t Minimum, Maximum;
    uint8_t Code;
    std::string Resultat;
  } const kCas[] = {
      {"Dupont", 0, 25, 0, "Dupont"},
      {" Dupont", 0, 25, 5, "Dupont"},
      {"Dupont\t", 0, 25, 0, "Dupont"},  // a control character is trimmed but not reported
      {"   ", 0, 25, 5, ""},
      {std::string(30, 'a'), 0, 25, 2, std::string(25, 'a')},
      {"abcd" + std::string(21, ' ') + "ef", 0, 25, 2, "abcd"},
      {" " + std::string(30, 'b'), 0, 25, 2, std::string(24, 'b')},  // cut wins over the blanks code
      {"ab", 3, 25, 1, "inchange"},
      {"", 0, 25, 0, ""},
  };
  for (const auto& c : kCas) {
    // Seeded with a marker so that code 1, which must leave the result alone, can be told from a
    // result set to empty.
    std::string r = "inchange";
    EXPECT_EQ(VerifierChaine(c.Valeur, true, c.Minimum, c.Maximum, r), c.Code) << "[" << c.Valeur << "]";
    EXPECT_EQ(r, c.Resultat) << "[" << c.Valeur << "]";
  }
  std::string r;
  EXPECT_EQ(VerifierChaine(" garde ", false, 0, 25, r), 0);  // no cleaning: the value as it is
  EXPECT_EQ(r, " garde ");
}

TEST_F(ControlesImport, ImportModeStoresCutValuesAndReportsNothing) {
  const int32_t lNom = Colonne("ColEleveNom");
  ASSERT_GT(lNom, 0);
  EXPECT_TRUE(Controler(0, lNom, std::string(30, 'N')));
  // Entries follow the order of ColonnesImportEleve, not the column positions of the layout, so
  // index 3 stays the name wherever its column sits.
  EXPECT_EQ(LigneEleve[3], std::string(25, 'N'));
  EXPECT_TRUE(Controler(0, Colonne("ColElevePrenom"), " Jean"));
  EXPECT_EQ(LigneEleve[4], "Jean");
  EXPECT_EQ(XiNombre(RapportImport), 0u);

  // A skipped line: nothing stored, not done.
  IgnorerLigne = true;
  EXPECT_FALSE(Controler(0, lNom, "Autre"));
  // Still the 25 N stored by the first call.
  EXPECT_EQ(LigneEleve[3], std::string(25, 'N'));

  // A column no field sits on: entry 0, one character kept.
  IgnorerLigne = false;
  EXPECT_TRUE(Controler(0, 200, "xyz"));
  EXPECT_EQ(LigneEleve[0], "x");
}

TEST_F(ControlesImport, PreviewAddsOneReportRowPerValueAndTracksTheWidestColumn) {
  const int32_t lNom = Colonne("ColEleveNom"), lPrenom = Colonne("ColElevePrenom"), lSexe = Colonne("ColEleveSexe");
  EXPECT_FALSE(Controler(1, lNom, "abcd" + std::string(21, ' ') + "ef"));  // not done outside import mode
  EXPECT_FALSE(Controler(1, lSexe, "F"));
  LigneImport = 8;
  EXPECT_FALSE(Controler(1, lPrenom, "   "));
  EXPECT_EQ(LigneEleve[3], "abcd");
  EXPECT_EQ(LigneEleve[4], "");
  EXPECT_EQ(LigneEleve[6], "F");
  ASSERT_EQ(XiNombre(RapportImport), 3u);
  EXPECT_EQ(FFiche.ColonneMaximum, std::max({lNom, lPrenom, lSexe}));

  // The name is both cut and trimmed, yet its message gives only the length, because the cut code
  // takes precedence. The sex is accepted as is and still gets a row, with no message.
  struct {
    int32_t Ligne, Colonne;
    bool Corrige;
    std::string Message;
  } const kAttendu[] = {
      {7, lNom, true, kCorrige + "\r\n" + TraduireCle("EcnImportErreurChampTropLong")},
      {7, lSexe, false, ""},
      {8, lPrenom, true, kCorrige + "\r\n" + TraduireCle("EcnImportErreurBlancsEnBoutDeChaine")},
  };
  for (const auto& a : kAttendu) {
    // A search takes its key from the table's current row: line and column are written at their
    // offsets, then index 1 is searched. A row found becomes the current one, which
    // LireLigneRapport reads.
    auto* e = static_cast<uint8_t*>(RapportImport);
    std::memcpy(e + DispositionRapportImport::Ligne, &a.Ligne, 4);
    std::memcpy(e + DispositionRapportImport::Colonne, &a.Colonne, 4);
    ASSERT_NE(XiChercher(RapportImport, 1), 0u);
    const TypeLigneRapport r = LireLigneRapport(RapportImport);
    EXPECT_EQ(r.Ligne, a.Ligne);
    EXPECT_EQ(r.Colonne, a.Colonne);
    EXPECT_EQ(r.Corrige, a.Corrige) << a.Colonne;
    EXPECT_EQ(r.Message, a.Message) << a.Colonne;
    // Etat stays 0 even on corrected rows; a correction shows in Corrige and Message.
    EXPECT_EQ(r.Etat, 0);
  }
}

TEST_F(ControlesImport, VerificationDescribesTheCorrectionWithoutAddingARow) {
  EXPECT_FALSE(Controler(2, Colonne("ColEleveNom"), std::string(40, 'z')));
  EXPECT_EQ(XiNombre(RapportImport), 0u);
  // The description sits in the current row although the table still counts no rows.
  const TypeLigneRapport r = LireLigneRapport(RapportImport);
  EXPECT_TRUE(r.Corrige);
  // The report keeps the 40 characters as read, while the row buffer gets the 25 that remain.
  EXPECT_EQ(r.ValeurLue, std::string(40, 'z'));
  EXPECT_EQ(LigneEleve[3], std::string(25, 'z'));
}

TEST_F(ControlesImport, EachFamilyUsesItsOwnListAndMissingContextIsSafe) {
  // Teachers: the "Ident" column lands in entry 0 with entry 0's length (5).
  FFiche.Selection = ListeDonneesImportExport->DonneeDeNom("PROFESSEUR");
  TMoteurImportExport m;
  bool lFait = false;
  std::string v = "1234567";
  ControlerChampProfesseur(&m, 1, 0, 0, nullptr, lFait, v, nullptr);
  EXPECT_EQ(LigneProfesseur[0], "12345");
  // Set again before the call because the check receives the string by reference and may change
  // it.
  v = std::string(20, 'p');
  ControlerChampProfesseur(&m, 4, 0, 0, nullptr, lFait, v, nullptr);  // ColProfPrenom, 16
  EXPECT_EQ(LigneProfesseur[3], std::string(16, 'p'));

  FFiche.Selection = ListeDonneesImportExport->DonneeDeNom("GROUPECLASSE");
  v = "G12";
  ControlerChampGroupe(&m, 1, 0, 0, nullptr, lFait, v, nullptr);
  EXPECT_EQ(LigneGroupe[0], "G");

  // Nothing selected, no report: stored in entry 0, nothing breaks.
  FFiche.Selection = nullptr;
  XiLiberer(RapportImport);
  // Cleared after the release so that neither the next check nor TearDown uses the freed table.
  RapportImport = nullptr;
  // Preview is the mode that adds report rows, so it exercises the path where there is no table to
  // add to.
  m.ModeControle = 1;
  v = " s ";
  ControlerChampService(&m, 3, 0, 0, nullptr, lFait, v, nullptr);
  EXPECT_EQ(LigneService[0], "s");
}

TEST(PlacerADroite, AfterTheLabelOrAtTheMargin) {
  TControl lEtiquette(nullptr), lControle(nullptr);
  lEtiquette.SetBounds(10, 0, 40, 10);
  PlacerADroite(&lControle, &lEtiquette, 6);
  // Left 10 plus width 40 plus margin 6 gives 56.
  EXPECT_EQ(lControle.Left(), 56);
  PlacerADroite(&lControle, nullptr, 6);
  // Without a label the margin alone counts; the earlier 56 is replaced, not added to.
  EXPECT_EQ(lControle.Left(), 6);
}

}  // namespace
