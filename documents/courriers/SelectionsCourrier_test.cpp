// The ready-made popups of letter types, SMS types and lateness reasons, run
// on the offscreen form: the rows each lists and the empty choice.
#include "documents/courriers/SelectionsCourrier.h"

#include <gtest/gtest.h>

#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMSType.h"
#include "platform/Forms.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/EcnSelection.h"

namespace SelectionsCourrier_test_detail {
// Runs the popups without a user. Choisir installs a hook that reads the form on display, clicks a
// row and presses Return, and the tests compare the number it returns, the rows in lignes and the
// caption in titre.
class SelectionsCourrier : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    // Fixed font metrics keep the cell rectangles, and so the place of the injected click,
    // independent of the fonts installed.
    DefinirMetriquesPolice(std::make_shared<MetriquesFixes>(7, 14));
    UniteLettreType.CreerTable();
    UniteMotifRetard.CreerTable();
    UniteSMSType.CreerTable();
  }
  // The hook goes first because it holds a pointer to this fixture; the metrics set up for the
  // test go last.
  void TearDown() override {
    CrochetSelectionAffichee = nullptr;
    LibererSelection();
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    DefinirMetriquesPolice(nullptr);
  }
  // Runs the entry, notes the listed numbers and the caption, and validates list row aLigne (0-based).
  int32_t Choisir(const std::function<bool()>& aEntree, int aLigne) {
    // The hook acts on the form while aEntree is still running. lignes and titre keep what the
    // last popup showed once Choisir has returned.
    CrochetSelectionAffichee = [&, aLigne](TFicheSelection* f) {
      titre = f->Caption();
      lignes.clear();
      // Selection rows count from 1, and the first row that cannot be reached ends the list.
      for (int32_t r = 1; PositionnerLigneSelection(r); ++r) lignes.push_back(TableSelection->Numero);
      SauverPngSiDemande(f, "selection_" + std::to_string(f->Genre));
      TKalStringList* l = f->ListeSelection->Liste();
      // The rectangle is relative to the list, so the list's origin in the form is added; 3 more
      // each way lands inside the cell rather than on its edge.
      const TRect c = l->RectangleCellule(0, aLigne);
      const TPoint o = l->OrigineDansFiche();
      f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
      f->InjecterTouche(VK_RETURN);
      // If Return left the form open, Escape closes it so that the entry can come back.
      if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
    };
    if (!aEntree()) return -1;
    // -1 stands for a cancelled popup or no selected row, and so stays distinct from 0, the empty
    // choice.
    return PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1)) ? TableSelection->Numero
                                                                                               : -1;
  }
  std::vector<int32_t> lignes;
  std::string titre;
};
}  // namespace SelectionsCourrier_test_detail

using namespace SelectionsCourrier_test_detail;

TEST_F(SelectionsCourrier, EachPopupListsTheEmptyChoiceThenItsItems) {
  auto lettre = [](uint32_t aIdent, const std::string& aNom, uint8_t aCategorie) {
    std::vector<uint8_t> e(DispositionLettreType::Taille, 0);
    EcrireTexte(e, DispositionLettreType::Nom, aNom);
    e[DispositionLettreType::Categorie] = aCategorie;
    return static_cast<int32_t>(InsererEnregistrement(UniteLettreType, aIdent, e));
  };
  const int32_t l1 = lettre(11, "Convocation", 1);
  // Category 2 is outside the set 1 << 1 used below, so this row must stay out of the list.
  lettre(12, "Relance", 2);
  const int32_t l3 = lettre(13, "Avertissement", 1);
  auto sms = [](uint32_t aIdent, const std::string& aNom) {
    std::vector<uint8_t> s(DispositionSMSType::Taille, 0);
    EcrireTexte(s, DispositionSMSType::Nom, aNom);
    return static_cast<int32_t>(InsererEnregistrement(UniteSMSType, aIdent, s));
  };
  const int32_t s1 = sms(21, "Retard du jour");
  const int32_t s2 = sms(22, "Absence du jour");
  auto motif = [](uint32_t aIdent, const std::string& aCode, const std::string& aNom) {
    std::vector<uint8_t> m(DispositionMotifRetard::Taille, 0);
    EcrireTexte(m, DispositionMotifRetard::Code, aCode);
    EcrireTexte(m, DispositionMotifRetard::Nom, aNom);
    EcrireU32(m, DispositionMotifRetard::Couleur, 0x66CC66);
    return static_cast<int32_t>(InsererEnregistrement(UniteMotifRetard, aIdent, m));
  };
  const int32_t r1 = motif(31, "TR", "Transport");
  const int32_t r2 = motif(32, "MA", "Maladie");

  // Categories {1}: "Aucune" and the letter types of category 1 only, by name;
  // SMS types by name; lateness reasons by code.
  EXPECT_EQ(Choisir([] { return SelectionnerLettreType(1 << 1); }, 0), 0);
  // Avertissement comes before Convocation although it was inserted later, which shows the order
  // is by name.
  EXPECT_EQ(lignes, (std::vector<int32_t>{0, l3, l1}));
  EXPECT_EQ(titre, "S\xE9lectionner une lettre type");
  // List row 2 is l1: row 0 is the empty choice and row 1 is l3.
  EXPECT_EQ(Choisir([] { return SelectionnerLettreType(1 << 1); }, 2), l1);
  EXPECT_EQ(Choisir([] { return SelectionnerSMSType(); }, 1), s2);
  EXPECT_EQ(lignes, (std::vector<int32_t>{0, s2, s1}));
  EXPECT_EQ(titre, "S\xE9lectionner un SMS type");
  EXPECT_EQ(Choisir([] { return SelectionnerMotifRetard(); }, 1), r2);
  EXPECT_EQ(lignes, (std::vector<int32_t>{0, r2, r1}));
  EXPECT_EQ(titre, "S\xE9lectionner");
}
