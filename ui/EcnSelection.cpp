/*
 * Runs one reusable popup in which the user picks rows from an in-memory indexed table.
 * PreparerSelection must come first: it recreates the table, restores the options of the requested
 * kind and runs that kind's filler. ExecuterSelection then sizes the form, shows it and processes
 * messages until a modal result appears. List row n is position n of the table's index 1, and
 * ChangementSelection uses that link to read the chosen rows and decide whether the OK button is
 * enabled. Form, table and options are shared module state, so a new preparation replaces the rows
 * of the previous one.
 */
#include "ui/EcnSelection.h"

#include <algorithm>
#include <cstring>

#include "store/Comparai.h"
#include "store/Xi.h"
#include "ui/Patience.h"
#include "ui/TextesUi.h"
#include "ui/VclDialogue.h"

namespace EcnSelection_detail {
// Options come in pairs: the even entry says whether a control is shown, the next odd one whether
// it is checked. Entries 0/1 are the extract box, 2/3 the class and group buttons, 4/5 the
// teachers box and 6/7 the subjects box. Kind 8 thus starts with the extract box shown and
// checked, kind 5 with it shown and unchecked.
std::array<TypeOptionsGenre, NombreGenresSelection> OptionsDeDepart() {
  std::array<TypeOptionsGenre, NombreGenresSelection> o{};
  for (int g : {5, 8, 9, 12, 13, 14, 40, 53}) o[g][0] = 1;
  for (int g : {8, 9, 12, 13}) o[g][1] = 1;
  o[14][2] = 1;
  for (int g : {9, 10, 53}) o[g][4] = 1;
  o[53][6] = 1;
  return o;
}
// The single popup, created on first use by FicheSelection.
TFicheSelection* gFiche = nullptr;
constexpr int HauteurLigneOption = 17;

// Writes a length byte followed by at most 40 characters, the 41 bytes that the label segments of
// index 1 cover. A text of 50 characters is stored with length 40, and no terminator is added.
void CopierLibelle(uint8_t* aDest, const std::string& aTexte) {
  const size_t n = std::min<size_t>(aTexte.size(), 40);
  aDest[0] = static_cast<uint8_t>(n);
  std::memcpy(aDest + 1, aTexte.data(), n);
}
}  // namespace EcnSelection_detail
using namespace EcnSelection_detail;

VESTRAL_CLASSE_IMPL(TFicheSelection, TForm)

std::array<TypeOptionsGenre, NombreGenresSelection> OptionsGenreSelection = OptionsDeDepart();
// Both the handle of the table and its record buffer: after a positioning call, its fields are
// those of the current row.
TypeLigneSelection* TableSelection = nullptr;
// Raised by each preparation. While it stays raised, ExecuterSelection called with 0 rows for
// kinds 5, 8, 10, 12 or 13 announces that there is nothing to select, so a filler has to lower it
// to avoid that.
bool PremierRemplissageSelection = false;
// Filler of each kind, run by PreparerSelection once the table is new and the boxes are set. Entry
// 0 is not run.
std::array<TypeRemplissageSelection, NombreGenresSelection> FillerSelection{};
std::array<TypeRechercheSelection, NombreGenresSelection> RechercheSelection{};
std::array<std::function<bool()>, NombreGenresSelection> SourceVideSelection{};
std::function<bool(int32_t)> ProcedureServiceAvecSousServices;
// When set and answering false, the popup ends as cancelled.
std::function<bool()> ProcedureLienActifSelection;
std::function<void(TFicheSelection*)> CrochetSelectionAffichee;
// Makes BasculerGroupeSelection show the form again even if it was hidden. It is lowered at each
// run and by FermerSelection.
bool SelectionValidee = false;

// ---- row table ----

namespace EcnSelection_detail {
// Frees the previous table with its rows, then declares the indexes on the fields of the new
// buffer. The table has to exist before the segments, since they are given as addresses inside it.
void CreerTableSelection() {
  if (TableSelection) XiLiberer(TableSelection);
  TableSelection = nullptr;
  XiCreer(TableSelection, 0, sizeof(TypeLigneSelection), 4);
  TypeLigneSelection* t = TableSelection;
  XiDefinirIndex(t, 1, 5, true);
  // Visible is the leading segment, compared in reverse so that visible rows come first. The
  // visible rows therefore occupy positions 1 to n without a gap, which lets a list row number
  // serve as a table position.
  XiDefinirSegment(t, 1, 1, &t->Visible, 1, ComparaisonBooleensInverses);
  XiDefinirSegment(t, 1, 2, &t->Ordre, 4, ComparaisonEntiersLongs);
  XiDefinirSegment(t, 1, 3, &t->Libelle1, 41, ComparaisonString);
  XiDefinirSegment(t, 1, 4, &t->Libelle2, 41, ComparaisonString);
  XiDefinirSegment(t, 1, 5, &t->Numero, 4, ComparaisonCardinaux);
  // Index 2 finds a row by its number, and index 3 walks the rows in Ordre whether they are
  // visible or not.
  XiDefinirIndex(t, 2, 1, false);
  XiDefinirSegment(t, 2, 1, &t->Numero, 4, ComparaisonEntiersLongs);
  XiDefinirIndex(t, 3, 1, false);
  XiDefinirSegment(t, 3, 1, &t->Ordre, 4, ComparaisonEntiersLongs);
  XiDefinirIndex(t, 4, 1, false);
  XiDefinirSegment(t, 4, 1, &t->Marque, 1, ComparaisonBooleens);
}
}  // namespace EcnSelection_detail

// Copies the row into the table's buffer and inserts it, so the row that was current is lost.
// Returns false without a table, otherwise the result of the insertion.
bool InsererLigneSelection(const LigneSelection& l) {
  if (!TableSelection) return false;
  TypeLigneSelection* t = TableSelection;
  // Clearing the whole record leaves zeros after a short label instead of the end of the previous
  // row's text.
  std::memset(t, 0, sizeof(*t));
  t->Choix = l.Choix;
  t->Element = l.Element;
  t->Visible = l.Visible;
  t->Marque = l.Marque;
  t->Valeur = l.Valeur;
  t->EnTete = l.EnTete;
  t->Contexte = l.Contexte;
  t->Numero = l.Numero;
  t->Genre = l.Genre;
  t->Ordre = l.Ordre;
  t->Hauteur = l.Hauteur;
  CopierLibelle(t->Libelle1, l.Libelle1);
  CopierLibelle(t->Libelle2, l.Libelle2);
  return XiInserer(t);
}

int32_t NombreLignesVisibles() {
  if (!TableSelection) return 0;
  const int32_t n = static_cast<int32_t>(XiNombre(TableSelection));
  // The scan moves the current row, so the caller's position is saved here and restored before
  // returning.
  XiSauverPosition(TableSelection);
  // Stays at n when no row is hidden. With 5 rows of which the last 2 are hidden, the scan stops
  // at p = 4 and the result is 3.
  int32_t r = n;
  // Visible rows come first in index 1: find the first hidden one.
  for (int32_t p = 1; p <= n; ++p) {
    if (XiPositionner(TableSelection, 1, p) && !TableSelection->Visible) {
      r = p - 1;
      break;
    }
  }
  XiRestaurerPosition(TableSelection);
  return r;
}

// Loads list row aLigne, counted from 1, into TableSelection. Zero and negative rows are refused
// before the cast to unsigned would turn them into large positions.
bool PositionnerLigneSelection(int32_t aLigne) {
  return TableSelection && aLigne >= 1 && XiPositionner(TableSelection, 1, static_cast<uint32_t>(aLigne));
}

// Finds the number through index 2 and returns the row's position in index 1, which is its list
// row, or 0 when it is not found. A hidden row gives a position past the visible ones. The search
// key is written into the buffer, so the current row is overwritten.
int32_t LigneDeNumeroSelection(int32_t aNumero) {
  if (!TableSelection) return 0;
  std::memset(TableSelection, 0, sizeof(TypeLigneSelection));
  TableSelection->Numero = aNumero;
  XiChercher(TableSelection, 2);
  if (StatutXi != XI_TROUVE) return 0;
  return static_cast<int32_t>(XiPosition(TableSelection, 1));
}

// ---- form ----

TFicheSelection::TFicheSelection(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("S\xE9lectionner");
  BorderStyle = bsfSingle;
  BorderIcons = biSystemMenu;
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  SetBounds(0, 0, 182, 373);
  Font().Color = clBlack;
  Font().Style = fsBold;
  Font().Height = -11;

  PanelBoutons = new TPanel(this);
  PanelBoutons->SetParent(this);
  PanelBoutons->BevelOuter = bvNone;
  PanelBoutons->SetBounds(5, 330, 170, 32);
  BoutonAnnuler = new TButton(this);
  BoutonAnnuler->SetParent(PanelBoutons);
  BoutonAnnuler->SetCaption("Annuler");
  BoutonAnnuler->SetBounds(0, 1, 85, 30);
  BoutonAnnuler->Cancel = true;
  // The button's modal result is what ends the wait in ExecuterSelection, even though the form is
  // usually shown non-modally.
  BoutonAnnuler->ModalResult = mrCancel;
  BoutonValider = new TButton(this);
  BoutonValider->SetParent(PanelBoutons);
  BoutonValider->SetCaption("Valider");
  BoutonValider->SetBounds(85, 1, 85, 30);
  BoutonValider->ModalResult = mrOk;
  for (TButton* b : {BoutonAnnuler, BoutonValider}) {
    b->SetParentFont(false);
    b->Font().Style = fsBold;
    b->Font().Height = -12;
  }

  PanelCheckBox = new TPanel(this);
  PanelCheckBox->SetParent(this);
  PanelCheckBox->SetBounds(5, 5, 170, 70);
  PanelCheckBox->SetColor(clGray);
  PanelCheckBox->BevelOuter = bvNone;
  // Shared setup for the check boxes and radio buttons. A click on one of them stores the state of
  // the boxes in the options of the current kind.
  auto caseOption = [this](TCheckBox* c, const char* texte) {
    c->SetParent(PanelCheckBox);
    c->SetCaption(texte);
    c->SetParentFont(false);
    c->Font().Color = clWhite;
    c->Font().Style = fsBold;
    c->Font().Height = -11;
    c->SetColor(clGray);
    c->OnClick = [this](TObject*) { OptionsDepuisCases(); };
  };
  CheckBoxExtrait = new TCheckBox(this);
  caseOption(CheckBoxExtrait, "Uniquement les extraits");
  RBClasses = new TRadioButton(this);
  caseOption(RBClasses, "Classes");
  RBGroupes = new TRadioButton(this);
  caseOption(RBGroupes, "Groupes");
  RBClasses->SetChecked(true);
  CheckBoxTousLesProfs = new TCheckBox(this);
  caseOption(CheckBoxTousLesProfs, "Tous les professeurs");
  CheckBoxToutesLesMatieres = new TCheckBox(this);
  caseOption(CheckBoxToutesLesMatieres, "Toutes les mati\xE8res");

  PanelNouveau = new TKalPanel(this);
  PanelNouveau->SetParent(this);
  PanelNouveau->SetBounds(5, 80, 170, 21);
  PanelNouveau->SetBevelInner(bvRaised);
  PanelNouveau->SetColor(static_cast<TColor>(0xF0C8A4));
  PanelNouveau->SetCaption("Nouveau");

  ListeSelection = new TKalSortedStringList(this);
  ListeSelection->SetParent(this);
  ListeSelection->SetBounds(5, 105, 170, 218);
  TKalStringList* l = ListeSelection->Liste();
  l->SetColCount(2);
  l->SetFixedRows(0);
  l->SetFixedCols(0);
  l->SetDefaultRowHeight(17);
  l->SetScrollBars(ssVertical);
  l->SetKalOptions(AvecModification);
  l->SetParentFont(false);
  l->Font().Style = fsBold;
  l->Font().Height = -12;
  l->Font().Color = clBlack;
  // Recherche is looked up at each call, so the search installed for a later popup takes effect
  // without rewiring. Without one, -1 is returned.
  ListeSelection->SurParseur = [this](TObject*, const std::string& s) -> int {
    return Recherche ? Recherche(s) : -1;
  };
  ListeSelection->SurSelection = [this](TObject*) { ChangementSelection(); };
}

TFicheSelection::~TFicheSelection() {
  // Forgets the form if it is destroyed by other means than LibererSelection, so that
  // FicheSelection creates a new one instead of returning a dangling pointer.
  if (gFiche == this) gFiche = nullptr;
}

TFicheSelection* FicheSelection() {
  // The form has no owner, so LibererSelection is what frees it.
  if (!gFiche) gFiche = new TFicheSelection(nullptr);
  return gFiche;
}

void LibererSelection() {
  // The form goes before the table because its handlers read table rows.
  delete gFiche;
  gFiche = nullptr;
  if (TableSelection) XiLiberer(TableSelection);
  TableSelection = nullptr;
}

// Saves the boxes under the current kind, which brings them back the next time that kind is
// prepared. Kind 53 stores the subjects box and leaves entry 3 alone; the other kinds do the
// opposite.
void TFicheSelection::OptionsDepuisCases() {
  TypeOptionsGenre& o = OptionsGenreSelection[Genre];
  if (Genre == 53) {
    o[1] = CheckBoxExtrait->Checked();
    o[5] = CheckBoxTousLesProfs->Checked();
    o[7] = CheckBoxToutesLesMatieres->Checked();
    return;
  }
  o[1] = CheckBoxExtrait->Checked();
  o[3] = RBGroupes->Checked();
  o[5] = CheckBoxTousLesProfs->Checked();
}

// Reverse of OptionsDepuisCases. Entry 3 alone sets both radio buttons, so exactly one of them is
// asked to be checked.
void TFicheSelection::CasesDepuisOptions() {
  const TypeOptionsGenre& o = OptionsGenreSelection[Genre];
  CheckBoxExtrait->SetChecked(o[1]);
  RBGroupes->SetChecked(o[3]);
  RBClasses->SetChecked(!o[3]);
  CheckBoxTousLesProfs->SetChecked(o[5]);
  CheckBoxToutesLesMatieres->SetChecked(Genre == 53 && o[7]);
}

// Stacks the shown options in lines of 17 pixels, each offset counting the shown lines above it.
// For kind 53 the extract box is at 1, the subjects box at 18 and the teachers box at 35, in a
// panel 51 high. The teachers' offset leaves out the class and group line, as no kind starts with
// both entries 2 and 4 set.
void TFicheSelection::DisposerOptions() {
  const TypeOptionsGenre& o = OptionsGenreSelection[Genre];
  const int W = ListeSelection->Width();
  const int h = HauteurLigneOption;
  CheckBoxExtrait->SetBounds(3, 1, W - 5, h);
  CheckBoxExtrait->SetVisible(o[0]);
  RBClasses->SetBounds(3, h * o[0] + 1, W / 2 - 5, h);
  RBGroupes->SetBounds(RBClasses->Width() + 2, h * o[0] + 1, RBClasses->Width(), h);
  RBClasses->SetVisible(o[2]);
  RBGroupes->SetVisible(o[2]);
  CheckBoxToutesLesMatieres->SetBounds(3, h * (o[0] + o[2]) + 1, W - 5, h);
  CheckBoxToutesLesMatieres->SetVisible(o[6]);
  CheckBoxTousLesProfs->SetBounds(3, h * (o[0] + o[6]) + 1, W - 5, h);
  CheckBoxTousLesProfs->SetVisible(o[4]);
  const int n = o[0] + o[2] + o[4] + o[6];
  PanelCheckBox->SetBounds(2, 0, W - 1, h * n);
  PanelCheckBox->SetVisible(n > 0);
  // With no option shown the panel above has height 0, so this one moves up to the top of the
  // form.
  PanelNouveau->SetBounds(2, PanelCheckBox->Height(), W - 1, h);
  PanelNouveau->SetVisible(Nouveau);
}

// Computes the form's height and width from the rows, columns and options, then places the
// children. The first placement chooses the height; later calls keep the current one and let the
// list take what remains.
void TFicheSelection::Dimensionner(bool aPremierePlacement) {
  TKalStringList* l = ListeSelection->Liste();
  const int pas = l->DefaultRowHeight() + l->ListLineWidth();
  const int lignes = l->RowCount();
  for (int r = 0; r < lignes; ++r) {
    int hauteur = l->DefaultRowHeight();
    // For kinds 22 and 23, a row whose Hauteur is 2 gets twice the normal step.
    if ((Genre == 22 || Genre == 23) && PositionnerLigneSelection(r + 1) && TableSelection->Hauteur == 2) hauteur = pas * 2;
    l->SetRowHeights(r, hauteur);
  }
  // Height wanted by the list, for at least 8 rows. With 17-pixel rows and a 1-pixel line, 5 rows
  // without sort headers give 8 * 18 + 4 = 148.
  const int H = std::max(lignes, 8) * pas + (ListeSelection->NombreTris() > 0 ? 24 : 4);
  const int hCases = PanelCheckBox->Visible() ? PanelCheckBox->Height() : 0;
  const int hNouveau = PanelNouveau->Visible() ? PanelNouveau->Height() : 0;
  // The client area is the whole form here: no caption or frame to count.
  int D = Height();
  if (aPremierePlacement) {
    D = hCases + hNouveau + PanelBoutons->Height() + H;
    if (Application().MainForm && Application().MainForm != this) {
      const int ecran = Screen().Height();
      // Steps in when the form is taller than two thirds of the screen and would pass its bottom.
      // On a screen of 900 with D = 850 and Top = 100, two thirds fit and D becomes 600. With D =
      // 700 and Top = 400 they do not, so D becomes 900 - 400 - 10 = 490. If 150 pixels or less
      // remain, 330 is used.
      if (D * 3 > ecran * 2 && Top() + D > ecran) {
        const int deuxTiers = ecran * 2 / 3;
        if (Top() + deuxTiers < ecran) D = deuxTiers;
        else D = ecran - Top() - 10 > 150 ? ecran - Top() - 10 : 330;
      }
    }
  }
  const int L = D - PanelBoutons->Height() - hCases - hNouveau;
  int V = 0;
  std::vector<int> largeurs;
  for (int c = 0; c < l->ColCount(); ++c) largeurs.push_back(l->GetColWidths(c));
  for (int w : largeurs) V += w + l->ListLineWidth();
  const TypeOptionsGenre& o = OptionsGenreSelection[Genre];
  // The extract and class options need a width of 200, which the last column provides. Columns of
  // 60 and 80 with 1-pixel lines make V = 142, so the last one grows to 200 - 60 = 140.
  if (V < 200 && (o[0] || o[2]) && !largeurs.empty()) {
    if (largeurs.size() == 1) {
      l->SetColWidths(0, 200);
    } else {
      int autres = 0;
      for (size_t c = 0; c + 1 < largeurs.size(); ++c) autres += largeurs[c];
      l->SetColWidths(static_cast<int>(largeurs.size()) - 1, 200 - autres);
    }
    V = 200;
  }
  if (l->FixedRows() > 0) V += 4;
  // Room for the scroll bar is added when the list is lower than its rows need. Up to 8 rows, H
  // includes padding, so a lower list alone does not prove that scrolling is needed.
  if (L < H && lignes > 8) V += LargeurBarreDefilement;
  SetBounds(Left(), Top(), V + 4, D);
  PanelCheckBox->SetWidth(V);
  CheckBoxExtrait->SetWidth(V - 2);
  PanelNouveau->SetWidth(V - 1);
  ListeSelection->SetBounds(2, hCases + hNouveau, V, L);
  PanelBoutons->SetBounds(2, D - PanelBoutons->Height(), V, 32);
  BoutonAnnuler->SetBounds(0, 1, V / 2, 30);
  // The OK button takes the odd pixel: a width of 201 splits into 100 and 101.
  BoutonValider->SetBounds(V / 2, 1, V - V / 2, 30);
  // Has to follow the list's SetBounds, because the option widths are derived from the list's new
  // width.
  DisposerOptions();
}

// Folds or unfolds the items under a header by flipping Visible on each of them, then shows the
// list again with the new row count.
void TFicheSelection::BasculerGroupeSelection(int32_t aPositionEnTete) {
  if (!PositionnerLigneSelection(aPositionEnTete)) return;
  // Visit the rows after the header in Ordre order while they are items.
  const uint32_t p3 = XiPosition(TableSelection, 3);
  // Walking index 3 is what keeps the loop stable: changing Visible moves a row in index 1 but not
  // in Ordre. The first row that is not an item, such as the next header, ends the group.
  for (uint32_t p = p3 + 1; XiPositionner(TableSelection, 3, p); ++p) {
    if (!TableSelection->Element) break;
    TableSelection->Visible = !TableSelection->Visible;
    XiModifier(TableSelection);
  }
  const bool visible = Visible();
  Hide();
  // Clears any result left by the click, which would otherwise end the wait in ExecuterSelection.
  SetModalResult(mrNone);
  ListeSelection->ViderSelection();
  ListeSelection->ActualiserListe(NombreLignesVisibles(), 2, 0);
  Dimensionner(false);
  if (visible || SelectionValidee) Show();
}

// Reacts to a change of selection: applies the rules of the kind, which may mark rows, fold a
// group or reduce the selection, then enables or disables the OK button. An empty selection, kind
// 3, and kind 17 with ContexteGroupe leave everything as it is.
void TFicheSelection::ChangementSelection() {
  if (Genre == 3 || (Genre == 17 && ContexteGroupe)) return;
  const int n = ListeSelection->GetNombreSelectionnes();
  if (n <= 0) return;
  if (Genre == 0 || Genre == 20 || Genre == 21) {
    BoutonValider->SetEnabled(true);
  } else {
    const int premiere = ListeSelection->GetLigneSelectionnee(1);
    // Co-teaching allows two teachers. Rows are deselected from the last rank down so that the
    // lower ranks do not shift: with 4 selected, rank 4 goes and then rank 3.
    if (Genre == 9 && CheckBoxTousLesProfs->Checked() && n > 2) {
      MessageKal(true, TexteUi("EcnSelection2ProfCoEnseignement", "2 professeurs en co-enseignement"), "", gmkNormal,
                 bmkFermer);
      for (int i = ListeSelection->GetNombreSelectionnes(); i > 2; --i)
        ListeSelection->DeselectionnerLigne(ListeSelection->GetLigneSelectionnee(i));
      ListeSelection->Invalidate();
    }
    // Here a click toggles a mark stored in the table, and the selection is cleared at once so
    // that the same row can be clicked again.
    if (Genre == 52 && PositionnerLigneSelection(premiere)) {
      TableSelection->Marque = !TableSelection->Marque;
      XiModifier(TableSelection);
      ListeSelection->ViderSelection();
    }
    // At most two rows may be marked: clicking a marked row unmarks it, and a third mark is
    // ignored. Counting moves the current row, so the clicked row is loaded again before it is
    // written.
    if (Genre == 10 && PositionnerLigneSelection(premiere)) {
      if (TableSelection->Marque) {
        TableSelection->Marque = 0;
        XiModifier(TableSelection);
      } else {
        int marques = 0;
        for (uint32_t p = 1; XiPositionner(TableSelection, 1, p); ++p) marques += TableSelection->Marque != 0;
        if (marques < 2 && PositionnerLigneSelection(premiere)) {
          TableSelection->Marque = 1;
          XiModifier(TableSelection);
        }
      }
    }
    // The callback can refuse a service: the selection is then cleared and OK disabled.
    // Positioning comes before the call in the condition because the call reads Numero from the
    // buffer.
    if ((Genre == 22 || Genre == 23) && ProcedureServiceAvecSousServices && PositionnerLigneSelection(premiere) &&
        ProcedureServiceAvecSousServices(TableSelection->Numero)) {
      ListeSelection->ViderSelection();
      BoutonValider->SetEnabled(false);
      return;
    }
    // A plain click on a header folds its group and ends here. With Ctrl held, the header goes
    // through the checks below like another row.
    if ((Genre == 15 || Genre == 17) && PositionnerLigneSelection(premiere) && TableSelection->EnTete &&
        !(DernierEtatTouches & ssCtrl)) {
      BasculerGroupeSelection(premiere);
      return;
    }
    // Counted again, since the steps above may have emptied or reduced the selection.
    const int m = ListeSelection->GetNombreSelectionnes();
    bool tousPasses = true;
    bool enMain = false;
    // Looks for a selected row that is neither Choix nor Element. If there is one among several,
    // the selection falls back to the first row, which is then judged alone; if it is the single
    // selected row, both flags end up false and OK is disabled.
    for (int i = 1; i <= m; ++i) {
      if (!PositionnerLigneSelection(ListeSelection->GetLigneSelectionnee(i))) break;
      enMain = TableSelection->Choix || TableSelection->Element;
      if (Genre == 19) enMain = TableSelection->Element;
      if (!(TableSelection->Choix || TableSelection->Element)) {
        tousPasses = false;
        if (m > 1) {
          ListeSelection->ViderSelection();
          ListeSelection->SelectionnerLigne(premiere);
          PositionnerLigneSelection(premiere);
          enMain = Genre == 19 ? TableSelection->Element : (TableSelection->Choix || TableSelection->Element);
        }
        break;
      }
    }
    bool actif = Genre == 19 ? enMain : (tousPasses || enMain);
    // The order of these overrides matters: an empty selection disables OK, kinds 52 and 53 then
    // enable it regardless, and kind 9 finally applies its own count of one row, or two in
    // co-teaching.
    if (m == 0) actif = false;
    if (Genre == 52 || Genre == 53) actif = true;
    if (Genre == 9) {
      const int k = ListeSelection->GetNombreSelectionnes();
      actif = k == 1 || (k == 2 && CheckBoxTousLesProfs->Checked());
    }
    BoutonValider->SetEnabled(actif);
  }
  // In kinds 20 and 21 this button reads "Fermer", so it neither becomes the default nor takes the
  // focus from the list.
  if (BoutonValider->Enabled() && Genre != 20 && Genre != 21) {
    BoutonValider->Default = true;
    if (Visible()) BoutonValider->SetFocus();
  }
}

// A non-modal form can be kept open by ControleFermeture answering false; a modal one is hidden
// without asking.
void TFicheSelection::FermerSelection() {
  if (Modale || !ControleFermeture || ControleFermeture()) Hide();
  SelectionValidee = false;
}

void EditionFermerSelection(TKalCustomList*, int, int, TypeToucheDeValidation&, bool& Continuer) {
  TFicheSelection* f = FicheSelection();
  f->FermerSelection();
  // Validating in the list counts as OK once the form is really hidden. If the closing was
  // refused, the result stays mrNone and the wait in ExecuterSelection goes on.
  if (f->ModalResult() == mrNone && !f->Visible()) f->SetModalResult(mrOk);
  Continuer = false;
}

// ---- preparing and running ----

void PreparerSelection(uint8_t aGenre, int32_t aValeur, bool aVideAutorise, bool aNouveau) {
  // An unknown kind becomes 0 before it is used as an index into the arrays of options, searches
  // and fillers.
  if (aGenre >= NombreGenresSelection) aGenre = 0;
  CreerTableSelection();
  PremierRemplissageSelection = true;
  TFicheSelection* f = FicheSelection();
  // A caller that wants a modal popup has to set this after the preparation and before
  // ExecuterSelection.
  f->Modale = false;
  f->Genre = aGenre;
  f->Valeur = aValeur;
  f->VideAutorise = aVideAutorise;
  f->Nouveau = aNouveau;
  // A kind without a search of its own searches nothing: the previous popup's
  // search would answer rows of another table.
  f->Recherche = RechercheSelection[aGenre];
  std::string extrait = TexteUi("EcnSelectionUniquementExtraits", "Uniquement extraits");
  std::string profs = TexteUi("EcnSelectionTousLesProfs", "Tous les professeurs");
  if (aGenre == 5 || aGenre == 13) extrait = TexteUi("EcnSelectionUniquementExtraites", "Uniquement extraites");
  if (aGenre == 9) profs = TexteUi("EcnSelectionServiceCoEnseignement", "Service en co-enseignement");
  // Kind 53 reuses the same boxes for other choices: the extract box stands for all classes and
  // the teachers box for all days, so entries 1 and 5 of its options carry those meanings.
  if (aGenre == 53) {
    extrait = TexteUi("EcnSelectionToutesLesClasses", "Toutes les classes");
    profs = TexteUi("EcnSelectionToutesLesJours", "Tous les jours");
    f->CheckBoxToutesLesMatieres->SetCaption(TexteUi("EcnSelectionToutesLesMatieres", "Toutes les mati\xE8res"));
  }
  if (aGenre == 40) extrait = TexteUi("EcnSelectionUniquementEtablissement", "Uniquement l'\xE9tablissement");
  f->CheckBoxExtrait->SetCaption(extrait);
  f->CheckBoxTousLesProfs->SetCaption(profs);
  // Done before the filler runs, so that the boxes already show this kind's options while the rows
  // are collected.
  f->CasesDepuisOptions();
  if (aGenre != 0 && FillerSelection[aGenre]) {
    PatienterPendant(TexteUi("EcnSelectionEnCours", "En cours"), [aGenre] { FillerSelection[aGenre](); });
  }
  f->DisposerOptions();
  TKalStringList* l = f->ListeSelection->Liste();
  l->SetFixedRows(0);
  l->SetFixedCols(0);
  f->ListeSelection->ViderSelection();
  f->ListeSelection->ActualiserListe(NombreLignesVisibles(), 1, 0);
  const bool fermer = aGenre == 15 || aGenre == 17;
  // Kinds 20 and 21 offer a single button that closes the popup and is enabled from the start. For
  // the others OK stays disabled until ChangementSelection accepts a selection.
  if (aGenre == 20 || aGenre == 21) {
    f->BoutonAnnuler->Hide();
    f->BoutonValider->SetEnabled(true);
    f->BoutonValider->SetCaption(TexteUi("ZelConstFermer", "Fermer"));
  } else {
    f->BoutonAnnuler->Show();
    f->BoutonAnnuler->SetCaption(fermer ? TexteUi("ZelConstFermer", "Fermer") : TexteUi("ZelConstAnnuler", "Annuler"));
    f->BoutonValider->SetEnabled(false);
    f->BoutonValider->SetCaption(TexteUi("ZelConstValider", "Valider"));
  }
}

// Shows the prepared popup and returns its modal result, mrCancel when the link is cut, or 0 when
// there is nothing to select.
int32_t ExecuterSelection(const TRect&, int32_t aNombreLignes, int32_t aEntier, TypeRechercheSelection aRecherche,
                          bool aSansControleVide, bool aReaffichage) {
  TFicheSelection* f = FicheSelection();
  const uint8_t g = f->Genre;
  // The emptiness check applies when the caller announces 0 rows and has not waived it. Kind 0
  // looks at the list itself, five kinds look at the filling flag or their source callback, and
  // the remaining kinds open with an empty list.
  if (aNombreLignes == 0 && !aSansControleVide) {
    bool vide = false;
    if (g == 0) vide = f->ListeSelection->Liste()->RowCount() == 0;
    else if (g == 5 || g == 8 || g == 10 || g == 12 || g == 13)
      vide = PremierRemplissageSelection || (SourceVideSelection[g] && SourceVideSelection[g]());
    if (vide) {
      MessageKal(true, TexteUi("EcnSelectionPasDElement", "Aucun \xE9l\xE9ment \xE0 s\xE9lectionner."), "",
                 gmkInformation, bmkFermer);
      f->Hide();
      return 0;
    }
  }
  // A redisplay does not clear the selection, so ChangementSelection is run to bring the OK button
  // in line with it.
  if (aReaffichage) {
    f->ListeSelection->ActualiserListe(aNombreLignes, 2, 0);
    f->ChangementSelection();
  } else {
    f->ListeSelection->ViderSelection();
    f->ListeSelection->ActualiserListe(aNombreLignes, 1, 0);
  }
  SelectionValidee = false;
  f->Entier = aEntier;
  // A search passed by the caller replaces the one of the kind; a null one leaves it in place.
  if (aRecherche) f->Recherche = aRecherche;
  f->Dimensionner(true);
  // Without this reset, the result of the previous popup would end the loop below at its first
  // turn.
  f->SetModalResult(mrNone);
  auto lienCoupe = [] {
    return Application().Terminated() || (ProcedureLienActifSelection && !ProcedureLienActifSelection());
  };
  if (f->Modale) {
    if (lienCoupe()) return mrCancel;
    return f->ShowModal();
  }
  f->Show();
  f->ListeSelection->Liste()->SetFocus();
  // Called once the form is shown and before the wait, so a result set by the hook ends the loop
  // immediately. The modal path returns earlier and does not call it.
  if (CrochetSelectionAffichee) CrochetSelectionAffichee(f);
  TModalResult r = mrNone;
  while (true) {
    if (lienCoupe()) {
      r = mrCancel;
      break;
    }
    r = f->ModalResult();
    if (r != mrNone) break;
    // Handles messages until a button or the list sets a result. The link is tested again after
    // each call, so a cut is noticed at the next turn of the loop.
    Application().HandleMessage();
  }
  f->Hide();
  return r;
}

// Prepares a kind, sets title and columns, and runs the popup in one call. The result is true for
// OK; a cancel, a cut link and an empty source all give false.
bool ExecuterSelectionPrete(uint8_t aGenre, const std::string& aCleTitre, const std::string& aTitre,
                            const std::vector<ColonneSelection>& aColonnes, int aHauteurListe) {
  TFicheSelection* f = FicheSelection();
  f->Hide();
  PreparerSelection(aGenre, 0, true, false);
  f->SetCaption(TexteUi(aCleTitre, aTitre));
  // The columns are replaced before ExecuterSelection because the form's width is computed from
  // them.
  f->ListeSelection->SupprimerColonnes();
  for (const ColonneSelection& c : aColonnes)
    f->ListeSelection->AjouterColonne(c.Nom, c.Largeur, nullptr, nullptr, c.Dessin, nullptr, "");
  f->ListeSelection->Liste()->SetKalOptions(AvecModification);
  f->ListeSelection->Liste()->SetOptions(goFixedHorzLine | goHorzLine | goThumbTracking);
  if (aHauteurListe > 0) f->ListeSelection->SetHeight(aHauteurListe);
  return ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false) == mrOk;
}
