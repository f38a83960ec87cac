/*
 * Fills and shows the selection lists for letter types, SMS types and lateness reasons.
 * EnregistrerSelectionsCourrier sets a filler under each list's number, 25, 26 or 28, and the
 * matching Selectionner function opens the list with that same number, so the fillers must be
 * registered first. A filler writes only record numbers and sort ranks into the selection rows;
 * the column drawers go back to the table through AvecItem for the text. The category filter
 * travels from SelectionnerLettreType to its filler in gCategories.
 */
#include "documents/courriers/SelectionsCourrier.h"

#include <string>

#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMSType.h"
#include "store/Xi.h"
#include "ui/EcnSelection.h"
#include "ui/VclCouleurs.h"

namespace SelectionsCourrier_detail {
// One bit per category, bit 0 for category 0: a value of 5 keeps categories 0 and 2.
uint16_t gCategories = 0;

// An empty-choice row, then the records of the table the filter keeps, in the order of index aIndex.
template <class Garder>
void Remplir(TUniteTable& u, uint8_t aGenre, uint32_t aIndex, Garder garder) {
  InsererLigneSelection({.Choix = true, .Element = true, .Genre = aGenre});
  void* h = u.Handle();
  if (!h) return;
  XiSauverPosition(h);
  // Records are read by index 0, whatever the order shown; Ordre carries each one's position in
  // aIndex. The table's own position is saved before the loop and restored after it.
  for (bool ok = XiPremier(h, 0); ok; ok = XiSuivant(h, 0)) {
    PremierRemplissageSelection = false;
    if (!garder()) continue;
    LigneSelection l;
    l.Choix = true;
    l.Element = true;
    l.Genre = aGenre;
    l.Numero = static_cast<int32_t>(XiNumeroCourant(h));
    l.Ordre = static_cast<int32_t>(XiPosition(h, aIndex));
    InsererLigneSelection(l);
  }
  XiRestaurerPosition(h);
}

// The item behind list row Row (0-based): f(true) with its record current, f(false) for the empty choice.
template <class F>
void AvecItem(TUniteTable& u, int Row, F f) {
  // Grid rows count from 0, selection rows from 1. A row that can't be reached draws nothing.
  if (!PositionnerLigneSelection(Row + 1)) return;
  const uint32_t n = static_cast<uint32_t>(TableSelection->Numero);
  if (n == 0 || !u.Existe()) {
    f(false);
    return;
  }
  u.EmpilerPosition();
  // A record that can't be reached is drawn as the empty choice. The position is pushed and popped
  // around f, so drawing doesn't move the table's current record.
  f(u.AllerA(n));
  u.DepilerPosition();
}

void Texte(TKalCustomList* l, TRect& R, const std::string& t, TColor aCouleur, TListKalDrawState aEtat) {
  TCanvas& C = l->Canvas();
  // A selected row keeps the colours already set on the canvas.
  if (!(aEtat & gdSelected)) {
    C.Brush.Color = clWindow;
    C.Font.Color = aCouleur;
  }
  DessinerTexteCellule(C, R, 2, 2, t, 0);
}
}  // namespace SelectionsCourrier_detail
using namespace SelectionsCourrier_detail;

// The mask must be set before the list opens, since the filler reads it. A letter type whose file
// is absent shows in blue.
bool SelectionnerLettreType(uint16_t aCategories) {
  gCategories = aCategories;
  auto libelle = [](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState e) {
    AvecItem(UniteLettreType, Row, [&](bool item) {
      Texte(l, R, item ? LibelleLettreType() : "Aucune", item && FichierPresentLettreType() == 0 ? clBlue : clBlack, e);
    });
  };
  auto categorie = [](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState e) {
    AvecItem(UniteLettreType, Row, [&](bool item) { Texte(l, R, item ? LibelleCategorieLettreType() : "", clBlack, e); });
  };
  return ExecuterSelectionPrete(25, "EcnSelectionSelectionnerLettreType", "S\xE9lectionner une lettre type",
                                {{"1", 140, libelle}, {"2", 150, categorie}}, 500);
}

bool SelectionnerSMSType() {
  auto libelle = [](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState e) {
    AvecItem(UniteSMSType, Row, [&](bool item) { Texte(l, R, item ? LibelleSMSType() : "Aucun", clBlack, e); });
  };
  return ExecuterSelectionPrete(26, "EcnSelectionSelectionnerSMSType", "S\xE9lectionner un SMS type",
                                {{"1", 200, libelle}}, 500);
}

bool SelectionnerMotifRetard() {
  namespace D = DispositionMotifRetard;
  auto pastille = [](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState) {
    AvecItem(UniteMotifRetard, Row, [&](bool item) {
      TCanvas& C = l->Canvas();
      // Without text, the cell is painted whole, even on a selected row; the empty choice is
      // white.
      C.Brush.Color = item ? static_cast<TColor>(UniteMotifRetard.Valeur32(D::Couleur)) : clWhite;
      C.FillRect(R);
    });
  };
  auto libelle = [](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState e) {
    AvecItem(UniteMotifRetard, Row, [&](bool item) {
      std::string t = "Motif non connu";
      if (item) {
        // Two characters of code, two spaces and 28 of name make 32, the bound kept below.
        t = UniteMotifRetard.Texte(D::Code, 2) + "  " + UniteMotifRetard.Texte(D::Nom, 28);
        if (t.size() > 32) t.resize(32);
      }
      Texte(l, R, t, clBlack, e);
    });
  };
  return ExecuterSelectionPrete(28, "EcnSelectionSelectionner", "S\xE9lectionner", {{"1", 20, pastille}, {"2", 250, libelle}});
}

void EnregistrerSelectionsCourrier() {
  // The letter-type record keeps no usable flag: every type of the categories is listed, by name.
  FillerSelection[25] = [] {
    Remplir(UniteLettreType, 25, 2, [] {
      const uint8_t c = UniteLettreType.Octet(DispositionLettreType::Categorie);
      // The mask has 16 bits, so a category of 16 or more is never listed.
      return c < 16 && (gCategories >> c & 1) != 0;
    });
  };
  FillerSelection[26] = [] { Remplir(UniteSMSType, 26, 3, [] { return true; }); };
  FillerSelection[28] = [] { Remplir(UniteMotifRetard, 28, 2, [] { return true; }); };
}

void RetirerSelectionsCourrier() {
  for (int g : {25, 26, 28}) FillerSelection[static_cast<size_t>(g)] = nullptr;
}
