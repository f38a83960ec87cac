/*
 * Builds the SMS windows and carries the user's choices back to the caller. The model list only
 * raises events; the model form answers them, moves the model table to the record concerned and
 * refills the list and the editor. For sending, the form's main panel is moved into the
 * edit-and-send dialog, whose buttons read the text straight from the borrowed editor. The table
 * functions used here mostly act on the current record, so a move to the right record has to
 * precede them, and the functions that open a window save and restore the table positions around
 * their work.
 */
#include "documents/sms/FichesSMS.h"

#include <QApplication>
#include <algorithm>

#include "documents/LiensGrille.h"
#include "documents/sms/EcransSMS.h"
#include "documents/sms/Orthographe.h"
#include "documents/sms/SMSType.h"
#include "platform/Cp1252.h"
#include "platform/StdCtrls.h"
#include "platform/Unites.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/personnes/Eleves.h"
#include "ui/PreparationFiche.h"
#include "ui/VclDialogue.h"
#include "ui/VclMemoRiche.h"
#include "ui/vclpanel.h"

VESTRAL_CLASSE_IMPL(TGrilleSMSType, TCustomControl)
VESTRAL_CLASSE_IMPL(TFicheSMSType, TForm)
VESTRAL_CLASSE_IMPL(TFicheEditionEtEnvoiSMS, TForm)
VESTRAL_CLASSE_IMPL(TFicheApercuSMS, TForm)

namespace FichesSMS_detail {
// Width and height are set before the alignment, which then takes over the sides it controls. With
// alNone the panel stays at 0, 0 until the caller places it with SetBounds.
TKalPanel* Panneau(TComponent* o, TWinControl* p, TAlign a, int w, int h) {
  auto* k = new TKalPanel(o);
  k->SetParent(p);
  k->SetBounds(0, 0, w, h);
  k->SetBevelOuter(bvNone);
  k->SetColor(clBtnFace);
  k->SetParentFont(false);
  k->Font().Name = "Arial";
  k->Font().Height = -12;
  if (a != alNone) k->SetAlign(a);
  return k;
}
TButton* Bouton(TComponent* o, TWinControl* p, int x, int y, int w, const std::string& t) {
  auto* b = new TButton(o);
  b->SetParent(p);
  b->SetBounds(x, y, w, 25);
  b->SetParentFont(false);
  b->Font().Name = "Arial";
  b->Font().Height = -12;
  b->SetCaption(t);
  return b;
}
TLabel* Libelle(TComponent* o, TWinControl* p, int x, int y, const std::string& t) {
  auto* l = new TLabel(o);
  l->SetParent(p);
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -12;
  l->Transparent = true;
  l->SetLeft(x);
  l->SetTop(y);
  l->SetCaption(t);
  return l;
}
TMemoRiche* Memo(TComponent* o, TWinControl* p) {
  auto* m = new TMemoRiche(o);
  m->SetParent(p);
  return m;
}
// A message box of kind 0 with OK.
void Dire(const std::string& aCle) { MessageKal(true, TraduireCle(aCle), "", gmkNormal, bmkFermer); }
void Bip() { QApplication::beep(); }
}  // namespace FichesSMS_detail

// One set for the whole program: it has static storage, so it starts zeroed and lives until exit.
// The reference gives callers the set itself, so a change made through it is what the dialog reads
// next.
TypeLongSet& SelectionElevesCourante() {
  static TypeLongSet s;
  return s;
}

// ---- model list

TGrilleSMSType::TGrilleSMSType(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clWindow);
  SetParentFont(false);
  Font().Name = "Arial";
  Font().Height = -12;
}

void TGrilleSMSType::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  // Converts pixels to a model row: Y = 45 gives 45 / 20 - 2 = 0, the first model; Y = 25 gives
  // -1, the creation row; Y = 10 gives -2, the title row, which the range test below ignores.
  const int l = Y / HauteurLigne - LignesFixes;
  const bool lNom = X < LargeurNom;
  if (l == -1) {  // the creation row: type a name, then its kind creates the model
    if (lNom && OnEditerNom) OnEditerNom(-1);
    if (!lNom && OnGenreCreation) OnGenreCreation(this);
    return;
  }
  if (l < 0 || l >= static_cast<int>(Lignes.size())) return;
  // Read before Selection changes; afterwards the comparison would be true for each click, and a
  // first click would already open the name editor.
  const bool lDejaChoisie = Selection == l;
  Selection = l;
  Invalidate();
  // The selection handler runs before the name editor opens, so the form has already loaded this
  // model when OnEditerNom receives the row.
  if (OnSelection) OnSelection(this);
  // A second click (or a double click) on a selected name edits it.
  if (lNom && (lDejaChoisie || (Shift & ssDouble)) && OnEditerNom) OnEditerNom(l);
}

void TGrilleSMSType::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The key is consumed only when a model is selected and a handler exists; otherwise it keeps its
  // value for whoever handles it next.
  if (Key == VK_DELETE && Selection >= 0 && OnSupprimer) {
    Key = 0;
    OnSupprimer(this);
  }
}

void TGrilleSMSType::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clWindow;
  c.FillRect(Rect(0, 0, Width(), Height()));
  auto cellule = [&](int aLigne, int x, int w, const std::string& aTexte, TColor aFond, TColor aCouleur, uint8_t aStyle,
                     int aTaille) {
    // The lines are drawn on the cell's own last pixel row and column, right and bottom only, so
    // adjoining cells share one line instead of showing two.
    const TRect r = Rect(x, aLigne * HauteurLigne, x + w, (aLigne + 1) * HauteurLigne);
    c.Brush.Color = aFond;
    c.FillRect(r);
    c.Pen.Color = clBtnShadow;
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Right, r.Bottom - 1);
    c.MoveTo(r.Right - 1, r.Top);
    c.LineTo(r.Right - 1, r.Bottom);
    c.Font.Name = "Arial";
    c.Font.Height = -aTaille;
    c.Font.Style = aStyle;
    c.Font.Color = aCouleur;
    c.SetBkMode(TRANSPARENT);
    // The 4-pixel margin is applied to a copy, for the text alone; the background and the lines
    // keep the full cell.
    TRect t = r;
    t.Left += 4;
    c.DrawText(aTexte, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    c.SetBkMode(OPAQUE);
  };
  cellule(0, 0, LargeurNom, TraduireCle("EcnAffSMSTypeLibelle"), clBtnFace, clBlack, fsBold, 12);
  cellule(0, LargeurNom, LargeurGenre, TraduireCle("EcnAffSMSTypeCategorie"), clBtnFace, clBlack, fsBold, 12);
  // A name is waiting here between its validation and the click on the kind cell that creates the
  // model. Until then the row shows that name in the normal size, otherwise the small "new"
  // caption.
  const bool lCreation = !TexteCreation.empty();
  // Font size 7 points: 9 pixels.
  cellule(1, 0, LargeurNom, lCreation ? TexteCreation : TraduireCle("ZelConstNouveau"), clWindow, clNavy, fsBold,
          lCreation ? 12 : 9);
  cellule(1, LargeurNom, LargeurGenre, "", clWindow, clBlack, 0, 12);
  for (size_t i = 0; i < Lignes.size(); ++i) {
    const bool s = static_cast<int>(i) == Selection;
    const int l = static_cast<int>(i) + LignesFixes;
    cellule(l, 0, LargeurNom, Lignes[i].first, s ? clHighlight : clWindow, s ? clHighlightText : clBlack, 0, 12);
    cellule(l, LargeurNom, LargeurGenre, Lignes[i].second, s ? clHighlight : clWindow, s ? clHighlightText : clBlack, 0,
            12);
  }
}

// ---- model screen

TFicheSMSType::TFicheSMSType(TComponent* AOwner) : TForm(AOwner) {
  using namespace FichesSMS_detail;
  Name = "FicheSMSType";
  SetVisible(false);
  Font().Name = "Arial";
  Font().Height = -12;
  SetClientWidth(600);
  SetClientHeight(240);
  PanelSMSType = Panneau(this, this, alClient, 600, 240);
  PanelListeModeleSMSType = Panneau(this, PanelSMSType, alClient, 600, 240);
  ListeSMSType = new TGrilleSMSType(this);
  ListeSMSType->SetParent(PanelListeModeleSMSType);
  ListeSMSType->SetBounds(0, 0, TGrilleSMSType::LargeurNom + TGrilleSMSType::LargeurGenre, 240);
  ListeSMSType->SetAlign(alLeft);
  auto* lSeparateur = Panneau(this, PanelListeModeleSMSType, alLeft, 6, 240);
  // Controls aligned left are ordered by their Left value, so this places the 6-pixel gap after
  // the list and not before it.
  lSeparateur->SetLeft(ListeSMSType->Width());
  PanelModele = Panneau(this, PanelListeModeleSMSType, alClient, 360, 240);
  LabelLimitation = Libelle(this, PanelModele, 4, 4, Utf8VersCp1252("Les SMS sont limités à 160 caractères."));
  PanelTitreMiseEnPage = Panneau(this, PanelModele, alNone, 360, 22);
  PanelTitreMiseEnPage->SetBounds(0, 22, 375, 22);
  PanelTitreMiseEnPage->SetColor(clNavy);
  PanelTitreMiseEnPage->Font().Color = clWhite;
  PanelTitreMiseEnPage->Font().Style = fsBold;
  PanelTitreMiseEnPage->SetAlignment(taLeftJustify);
  BarreBoutons = Panneau(this, PanelModele, alNone, 360, 32);
  BarreBoutons->SetBounds(0, 44, 375, 32);
  BtnAjouterPrenom = Bouton(this, BarreBoutons, 4, 4, 160, "");
  MemoTexte = Memo(this, PanelModele);
  MemoTexte->SetBounds(0, 76, 375, 158);
  ListeSMSType->OnSelection = [this](TObject*) { ListeSMSTypeSurSelection(); };
  ListeSMSType->OnEditerNom = [this](int l) { EditerNom(l); };
  // A click on the kind cell creates a model only once a name has been validated in the creation
  // row; without one it does nothing.
  ListeSMSType->OnGenreCreation = [this](TObject*) {
    if (!ListeSMSType->TexteCreation.empty()) ValiderGenre(-1);
  };
  ListeSMSType->OnSupprimer = [this](TObject*) { BtnSupprimerClick(); };
  EditionNom = new TEdit(this);
  // The name editor is a child of the list, so its position is given in the list's own
  // coordinates, as EditerNom computes them.
  EditionNom->SetParent(ListeSMSType);
  EditionNom->MaxLength = 20;
  EditionNom->SetVisible(false);
  // Return validates and Escape abandons. The choice is read before the key is cleared, and
  // clearing it keeps the key from being handled further.
  EditionNom->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState) {
    if (k == VK_RETURN || k == VK_ESCAPE) {
      const bool lValider = k == VK_RETURN;
      k = 0;
      TerminerEditionNom(lValider);
    }
  };
  BtnAjouterPrenom->OnClick = [this](TObject*) { BtnAjouterPrenomClick(); };
  MemoTexte->OnEnter = [this](TObject*) { MemoTexteEnter(); };
  MemoTexte->OnExit = [this](TObject*) { MemoTexteOnExit(); };
  FOrthographe = std::make_unique<TOrthographeDirecte>(MemoTexte->Document(), &TVerificateurOrthographe::Programme());
  // Has to stay last: FormCreate uses the memo, the spelling checker and the model panel, which
  // must all exist by then.
  FormCreate();
}

// The checker works on the memo's document, so it is released here, before the base class
// destructor runs and while the memo still exists.
TFicheSMSType::~TFicheSMSType() { FOrthographe.reset(); }

void TFicheSMSType::FormCreate() {
  MemoTexte->Clear();
  FOrthographe->DefinirActive(OrthographeDirecteSMS == 1);
  PanelModele->SetVisible(false);
}

void TFicheSMSType::ActualiserListeSMSType() {
  FOrthographe->DefinirActive(OrthographeDirecteSMS == 1);
  BtnAjouterPrenom->SetCaption(TraduireCle("EcnAffSMSTypePrenomEleve"));
  // The selection is remembered as a record number, not as a row, because rows can shift when the
  // list is rebuilt. If record 8 was in row 1 and comes back in row 0, row 0 is selected; if it is
  // gone, no row is.
  const uint32_t lGarde = ListeSMSType->Selection >= 0 && ListeSMSType->Selection < static_cast<int>(Modeles.size())
                              ? Modeles[static_cast<size_t>(ListeSMSType->Selection)]
                              : 0;
  Modeles.clear();
  ListeSMSType->Lignes.clear();
  if (UniteSMSType.Existe()) {
    // The walk and the label reading both move the table's current record; the saved position is
    // put back once the list is filled.
    UniteSMSType.EmpilerPosition();
    std::vector<std::pair<uint32_t, uint32_t>> l;  // position in index 3, record
    void* h = UniteSMSType.Handle();
    // Follows index 3 while records remain and keeps those of kind 0. The resulting order of
    // Modeles is also the order of the rows on screen.
    for (bool ok = XiPremier(h, 3); ok && StatutXi > 0; ok = XiSuivant(h, 3))
      if (UniteSMSType.Octet(DispositionSMSType::Genre) == 0) Modeles.push_back(XiNumeroCourant(h));
    // The label functions take no argument and read the current record, hence the move to each
    // model first.
    for (uint32_t n : Modeles)
      if (UniteSMSType.AllerA(n)) ListeSMSType->Lignes.push_back({LibelleSMSType(), LibelleGenreSMSType()});
    UniteSMSType.DepilerPosition();
  }
  ListeSMSType->Selection = -1;
  for (size_t i = 0; i < Modeles.size(); ++i)
    if (Modeles[i] == lGarde && lGarde != 0) ListeSMSType->Selection = static_cast<int>(i);
  ListeSMSType->Invalidate();
  AfficherSMSTypeCourant();
}

// Reloads the editor from the table, so typed text that was not saved is replaced; call
// SauverMemoSMS first to keep it. ModeleCourant stays 0 unless the row is valid and its record is
// found, and 0 also hides the editor panel. The table is left on the displayed model.
void TFicheSMSType::AfficherSMSTypeCourant() {
  ModeleCourant = 0;
  MemoTexte->Clear();
  NomCopie.clear();
  TexteCopie.clear();
  const int s = ListeSMSType->Selection;
  if (s >= 0 && s < static_cast<int>(Modeles.size()) && UniteSMSType.AllerA(Modeles[static_cast<size_t>(s)])) {
    ModeleCourant = Modeles[static_cast<size_t>(s)];
    NomCopie = LibelleSMSType();
    TexteCopie = UniteSMSType.Texte(DispositionSMSType::Texte, 160);
    MemoTexte->SetText(TexteCopie);
  }
  PanelModele->SetVisible(ModeleCourant != 0);
  PanelTitreMiseEnPage->SetCaption(" " + TraduireCle("EcnAffSMSTypeEditionDuSMS") + " " + NomCopie);
}

void TFicheSMSType::ListeSMSTypeSurSelection() {
  // Choosing an existing model drops a name still waiting in the creation row, since NomCopie is
  // about to receive the chosen model's name.
  ListeSMSType->TexteCreation.clear();
  AfficherSMSTypeCourant();
}

void TFicheSMSType::EditerNom(int aLigne) {
  LigneEditee = aLigne;
  if (aLigne == -1) NomCopie.clear();  // the creation row starts from an empty copy
  // The two fixed rows are added back: the creation row (-1) gives y = 20 and the first model (0)
  // gives y = 40.
  const int y = (aLigne + TGrilleSMSType::LignesFixes) * TGrilleSMSType::HauteurLigne;
  EditionNom->SetBounds(0, y, TGrilleSMSType::LargeurNom, TGrilleSMSType::HauteurLigne);
  EditionNom->SetText(aLigne >= 0 && aLigne < static_cast<int>(ListeSMSType->Lignes.size())
                          ? ListeSMSType->Lignes[static_cast<size_t>(aLigne)].first
                          : std::string());
  EditionNom->SetVisible(true);
  EditionNom->SelectAll();
  if (EditionNom->CanFocus()) EditionNom->SetFocus();
}

void TFicheSMSType::TerminerEditionNom(bool aValider) {
  const int l = LigneEditee;
  // The row is copied and the field reset to -2 before anything else, so a repeated call finds no
  // row being edited and validates nothing. An empty name is not validated either, which leaves
  // the old one in place.
  LigneEditee = -2;
  EditionNom->SetVisible(false);
  if (aValider && l >= -1 && !EditionNom->Text().empty()) ValiderNom(l, EditionNom->Text());
  ListeSMSType->Invalidate();
}

// For the creation row nothing is written to the model table yet: the name, cut to 20 bytes, waits
// in NomCopie and TexteCreation until ValiderGenre creates the record. For an existing model the
// new name goes to the table at once, and a refusal leaves NomCopie unchanged.
bool TFicheSMSType::ValiderNom(int aLigne, const std::string& aNom) {
  const std::string lNom = aNom.substr(0, 20);
  if (aLigne < 0) {
    NomCopie = lNom;
    ListeSMSType->TexteCreation = lNom;
    MarquerBaseModifiee();
    ListeSMSType->Invalidate();
    return true;
  }
  if (aLigne >= static_cast<int>(Modeles.size()) || !UniteSMSType.AllerA(Modeles[static_cast<size_t>(aLigne)]))
    return false;
  if (!ModifierLibelleSMSType(lNom)) {
    FichesSMS_detail::Bip();
    FichesSMS_detail::Dire("EcnAffModeleCourrierDejaDansListe");
    return false;
  }
  NomCopie = lNom;
  MarquerBaseModifiee();
  // Rebuilding the list refreshes the label and finds the renamed model again by its record
  // number, wherever its row now is.
  ActualiserListeSMSType();
  return true;
}

bool TFicheSMSType::ValiderGenre(int aLigne) {
  bool r = false;
  uint32_t lModele = 0;
  if (aLigne < 0) {
    // The name comes from NomCopie, so ValiderNom must have run for the creation row beforehand.
    // The new model starts with an empty text.
    r = CreerSMSType(NomCopie, 0, "");
    // Taken straight after the creation, while the new record is still the current one; rebuilding
    // the list moves the table.
    if (r) lModele = XiNumeroCourant(UniteSMSType.Handle());
    // Cleared whether or not the creation succeeded, so after a refusal the name has to be typed
    // again.
    ListeSMSType->TexteCreation.clear();
  } else if (aLigne < static_cast<int>(Modeles.size()) && UniteSMSType.AllerA(Modeles[static_cast<size_t>(aLigne)])) {
    lModele = Modeles[static_cast<size_t>(aLigne)];
    r = ModifierGenreSMSType(0);
  }
  if (!r) {
    FichesSMS_detail::Bip();
    FichesSMS_detail::Dire("EcnAffModeleCourrierDejaDansListe");
    return false;
  }
  MarquerBaseModifiee();
  // Without this the rebuild would restore the previously selected model. The new one is then
  // searched by record number: with Modeles = 4, 7, 9 and a new record 9, row 2 is selected.
  ListeSMSType->Selection = -1;
  ActualiserListeSMSType();
  for (size_t i = 0; i < Modeles.size(); ++i)
    if (Modeles[i] == lModele) ListeSMSType->Selection = static_cast<int>(i);
  // The rebuild has just displayed "no model", because the selection was -1, so the editor must be
  // loaded again for the row found.
  AfficherSMSTypeCourant();
  return true;
}

void TFicheSMSType::BtnSupprimerClick() {
  const int s = ListeSMSType->Selection;
  if (s < 0 || s >= static_cast<int>(Modeles.size()) || !UniteSMSType.AllerA(Modeles[static_cast<size_t>(s)])) return;
  std::string q;
  // Use by an absence or lateness reason only adds a warning line to the question; a Yes still
  // deletes the model.
  if (SMSTypeUtiliseDansMotifAbsence() || SMSTypeUtiliseDansMotifRetard())
    q = TraduireCle("EcnAffInfosEleveRespSMSTypeUtiliseDansMotif") + "\r\n";
  q += TraduireCle("EcnAffInfosEleveRespSupprimerSMSType") + " \"" + LibelleSMSType() + "\" ?";
  if (MessageKal(true, q, "", gmkConfirmation, bmkOui | bmkNon) != mrYes) return;
  // The table is moved again after the message box, so the deletion applies to the selected model
  // whatever became of the current record while the question was open.
  UniteSMSType.AllerA(Modeles[static_cast<size_t>(s)]);
  SupprimerSMSType();
  // The selection is dropped first, so that the rebuild does not look for the deleted record's
  // number.
  ListeSMSType->Selection = -1;
  ModeleCourant = 0;
  ActualiserListeSMSType();
}

void TFicheSMSType::BtnAjouterPrenomClick() {
  // Inserts the keyword between CP1252 guillemets at the caret, or over the selected text. This is
  // the form in which the preview recognises it and puts the pupil's first name.
  MemoTexte->SetSelText("\xAB" + MotCleSMSPrenom() + "\xBB");
  if (MemoTexte->CanFocus()) MemoTexte->SetFocus();
}

void TFicheSMSType::SauverMemoSMS() {
  if (ModeleCourant == 0 || !UniteSMSType.AllerA(ModeleCourant)) return;
  // Only the saved copy is cut: with 170 characters typed, 160 go to the record and the editor
  // still shows 170. Comparing with the stored text first avoids marking the database as modified
  // when nothing changed.
  TexteCopie = MemoTexte->Text().substr(0, 160);
  if (TexteCopie != UniteSMSType.Texte(DispositionSMSType::Texte, 160) &&
      SauverTexteModeleSMS(ModeleCourant, TexteCopie))
    MarquerBaseModifiee();
}

void TFicheSMSType::MemoTexteEnter() {
  // BoutonEnregistrer is null until a dialog lends its button, so the form also works alone.
  if (BoutonEnregistrer) BoutonEnregistrer->SetEnabled(true);
}

void TFicheSMSType::MemoTexteOnExit() {
  if (BoutonEnregistrer) BoutonEnregistrer->SetEnabled(false);
}

// ---- edit-and-send dialog

TFicheEditionEtEnvoiSMS::TFicheEditionEtEnvoiSMS(TComponent* AOwner) : TForm(AOwner) {
  using namespace FichesSMS_detail;
  PreparerDialogue(*this, "FicheEditionEtEnvoiSMS", 620);
  SetClientHeight(400);
  SetCaption(TraduireCle("EcnEditionEtEnvoiSMSTitre"));
  // The set must be initialised before RdBtnClick fills it; the destructor releases it.
  LongSetInitialiser(Destinataires);
  PanelChoixSelection = Panneau(this, this, alTop, 620, 62);
  GroupBoxChoixEleve = Panneau(this, PanelChoixSelection, alNone, 604, 54);
  GroupBoxChoixEleve->SetBounds(8, 4, 604, 54);
  GroupBoxChoixEleve->SetBevelOuter(bvLowered);
  LabelGroupe = Libelle(this, GroupBoxChoixEleve, 8, 3, "");
  LabelGroupe->Font().Style = fsBold;
  RdBtnSelection = new TRadioButton(this);
  RdBtnSelection->SetParent(GroupBoxChoixEleve);
  RdBtnSelection->SetBounds(12, 24, 280, 22);
  RdBtnSelection->Tag = 0;
  RdBtnExtrait = new TRadioButton(this);
  RdBtnExtrait->SetParent(GroupBoxChoixEleve);
  RdBtnExtrait->SetBounds(310, 24, 280, 22);
  RdBtnExtrait->Tag = 1;
  PanelInfosSelection = Panneau(this, this, alTop, 620, 58);
  PanelElevesSelectionnes = Panneau(this, PanelInfosSelection, alNone, 600, 22);
  PanelElevesSelectionnes->SetBounds(10, 4, 600, 22);
  PanelElevesSelectionnes->SetAlignment(taLeftJustify);
  PanelElevesSelectionnes->Font().Style = fsBold;
  LabelElevesErreur = Libelle(this, PanelInfosSelection, 12, 34, "");
  LabelElevesErreur->Font().Color = clMaroon;
  PanelExtraireResp = Panneau(this, PanelInfosSelection, alNone, 240, 28);
  PanelExtraireResp->SetBounds(372, 28, 240, 28);
  BtnExtaireResp = Bouton(this, PanelExtraireResp, 0, 0, 240, "");
  // This button closes the dialog by itself with result 3. The two sending buttons get no
  // ModalResult, because their handlers must check the message before the dialog may close.
  BtnExtaireResp->ModalResult = 3;
  PanelBoutons = Panneau(this, this, alBottom, 620, 40);
  BtnAnnuler = Bouton(this, PanelBoutons, 8, 8, 110, "");
  BtnAnnuler->ModalResult = mrCancel;
  BtnAnnuler->Cancel = true;
  BtnEnregistrerEtEnvoyer = Bouton(this, PanelBoutons, 326, 8, 170, "");
  BtnEnvoyerSMS = Bouton(this, PanelBoutons, 502, 8, 110, "");
  PanelEditionSMS = Panneau(this, this, alClient, 620, 240);
  RdBtnSelection->OnClick = [this](TObject*) { RdBtnClick(0); };
  RdBtnExtrait->OnClick = [this](TObject*) { RdBtnClick(1); };
  BtnEnvoyerSMS->OnClick = [this](TObject*) { BtnEnvoyerSMSClick(); };
  BtnEnregistrerEtEnvoyer->OnClick = [this](TObject*) { BtnEnregistrerEtEnvoyerClick(); };
  OnShow = [this](TObject*) { FormShow(); };
}

TFicheEditionEtEnvoiSMS::~TFicheEditionEtEnvoiSMS() { LongSetLiberer(Destinataires); }

void TFicheEditionEtEnvoiSMS::FormShow() {
  SetCaption(TraduireCle("EcnEditionEtEnvoiSMSTitre"));
  BtnAnnuler->SetCaption(TraduireCle("ZelConstAnnuler"));
  BtnEnvoyerSMS->SetCaption(TraduireCle("ZelConstEnvoyer"));
  BtnEnregistrerEtEnvoyer->SetCaption(TraduireCle("EcnEditionEtEnvoiSMSEnregistrerEtEnvoyer"));
  BtnEnregistrerEtEnvoyer->SetEnabled(false);
  LabelGroupe->SetCaption(TraduireCle("EcnEditionEtEnvoiSMSGroupBoxEleves"));
  BtnExtaireResp->SetCaption(TraduireCle("EcnEditionEtEnvoiSMSExtraireResponsablesSansSMS"));
  RdBtnSelection->SetCaption(LibelleChoixSelectionnesSMS(SelectionElevesCourante().Nombre));
  RdBtnExtrait->SetCaption(LibelleChoixExtraitsSMS(NombreElevesMarques()));
  if (GenreSelectionSMS == 1) {
    RdBtnExtrait->SetChecked(true);
    RdBtnSelection->SetEnabled(false);
  } else {
    RdBtnSelection->SetChecked(true);
  }
  // Called explicitly so that the recipients and the information lines are computed at opening,
  // without relying on SetChecked to raise a click.
  RdBtnClick(GenreSelectionSMS == 1 ? 1 : 0);
}

// The order matters: the recipient set is computed from the kind just stored, and the information
// lines from that set.
void TFicheEditionEtEnvoiSMS::RdBtnClick(int aTag) {
  GenreSelectionSMS = static_cast<uint8_t>(aTag);
  CalculerDestinatairesSMS();
  ActualiserInfosSelectionSMS();
}

// The leading :: selects the free function; without it the lookup would stop at this member, which
// takes no arguments, and the call would not compile.
void TFicheEditionEtEnvoiSMS::CalculerDestinatairesSMS() {
  ::CalculerDestinatairesSMS(GenreSelectionSMS, SelectionElevesCourante(), Destinataires);
}

void TFicheEditionEtEnvoiSMS::ActualiserInfosSelectionSMS() {
  PanelChoixSelection->SetVisible(true);
  LabelGroupe->SetCaption(TraduireCle("EcnEditionEtEnvoiSMSGroupBoxEleves"));
  if (Destinataires.Nombre == 0) {
    PanelInfosSelection->SetVisible(false);
    return;
  }
  // The wording follows the radio button, not GenreSelectionSMS, so the button must already be
  // checked when this runs, as FormShow arranges.
  const TypeInfosSelectionSMS i = InfosDestinatairesSMS(RdBtnExtrait->Checked(), Destinataires);
  PanelInfosSelection->SetVisible(true);
  PanelElevesSelectionnes->SetCaption(i.TexteEleves);
  LabelElevesErreur->SetVisible(i.ErreurVisible);
  PanelExtraireResp->SetVisible(i.ErreurVisible);
  LabelElevesErreur->SetCaption(i.TexteErreur);
}

void TFicheEditionEtEnvoiSMS::BtnEnvoyerSMSClick() {
  // The text is read from the editor, not from the table, so unsaved changes are part of what is
  // sent. Without a borrowed form the text is empty, which the check refuses.
  const std::string lTexte = FicheSMSType ? FicheSMSType->MemoTexte->Text() : std::string();
  const std::string lRefus = ControlerMessageSMS(lTexte);
  if (!lRefus.empty()) {
    FichesSMS_detail::Dire(lRefus);
    return;
  }
  // Reached only when the check passes; a refusal leaves the modal result alone and the dialog
  // open for correction.
  SetModalResult(mrOk);
}

// Saving does not wait for the check: with 170 characters typed, the model receives the first 160,
// then the full text is refused and the dialog stays open.
void TFicheEditionEtEnvoiSMS::BtnEnregistrerEtEnvoyerClick() {
  if (FicheSMSType) FicheSMSType->SauverMemoSMS();
  BtnEnvoyerSMSClick();
}

TModalResult EditerEtEnvoiSMS(uint32_t& aModele, std::string& aMessage, const TProcFicheSMS& aAvantAffichage) {
  aModele = 0;
  aMessage.clear();
  // Displaying a model moves the table and leaves it there, so the caller's position is saved for
  // the whole life of the dialog and restored at the end.
  UniteSMSType.EmpilerPosition();
  auto* d = new TFicheEditionEtEnvoiSMS(nullptr);
  auto* m = new TFicheSMSType(nullptr);
  d->FicheSMSType = m;
  m->BoutonEnregistrer = d->BtnEnregistrerEtEnvoyer;
  d->PanelChoixSelection->SetVisible(true);
  d->PanelInfosSelection->SetVisible(false);
  m->PanelListeModeleSMSType->SetVisible(true);
  // Only the panel changes parent; its controls still belong to the model form, whose methods and
  // handlers go on working inside the dialog.
  m->PanelListeModeleSMSType->SetParent(d->PanelEditionSMS);
  m->PanelListeModeleSMSType->SetAlign(alClient);
  m->ActualiserListeSMSType();
  if (!m->Modeles.empty()) {
    m->ListeSMSType->Selection = 0;
    m->AfficherSMSTypeCourant();
  }
  // With a callback the dialog is never shown, so FormShow is called by hand, and the result is
  // whatever the callback left in ModalResult.
  if (aAvantAffichage) {
    d->FormShow();
    aAvantAffichage(*d);
  }
  const TModalResult r = aAvantAffichage ? d->ModalResult() : d->ShowModal();
  if (r == mrOk) {
    // Read before the forms are deleted, since the memo goes with its form. A result other than
    // mrOk leaves the empty message and the model 0 set at the start.
    aMessage = m->MemoTexte->Text();
    aModele = m->ModeleCourant;
  }
  // The panel goes back to its own form before the deletions, so that destroying the dialog does
  // not involve it. The model form is deleted first because it holds a pointer to a button of the
  // dialog.
  m->PanelListeModeleSMSType->SetParent(m->PanelSMSType);
  d->FicheSMSType = nullptr;
  delete m;
  delete d;
  UniteSMSType.DepilerPosition();
  return r;
}

// ---- preview

TFicheApercuSMS::TFicheApercuSMS(TComponent* AOwner) : TForm(AOwner) {
  using namespace FichesSMS_detail;
  PreparerDialogue(*this, "FicheApercuSMS", 420);
  SetClientHeight(250);
  SetCaption(TraduireCle("EcnApercuSMSTitre"));
  LabelTitre = Libelle(this, this, 10, 10, "");
  LabelTitre->Font().Style = fsBold;
  MemoMessage = Memo(this, this);
  MemoMessage->SetBounds(10, 34, 400, 130);
  LabelCommentaire = Libelle(this, this, 10, 172, TraduireCle("EcnApercuSMSCommentaire"));
  BtnAnnuler = Bouton(this, this, 186, 212, 110, TraduireCle("ZelConstAnnuler"));
  BtnAnnuler->ModalResult = mrCancel;
  BtnAnnuler->Cancel = true;
  BtnEnvoyerSMS = Bouton(this, this, 300, 212, 110, TraduireCle("ZelConstEnvoyer"));
  BtnEnvoyerSMS->OnClick = [this](TObject*) { BtnEnvoyerSMSClick(); };
}

void TFicheApercuSMS::BtnEnvoyerSMSClick() {
  // The check applies to the text as it stands in this memo. A model within the limit can exceed
  // it here, once the first name has replaced the keyword or the user has added words.
  const std::string lRefus = ControlerMessageSMS(MemoMessage->Text());
  if (!lRefus.empty()) {
    FichesSMS_detail::Dire(lRefus);
    return;
  }
  SetModalResult(mrOk);
}

bool ApercuEtEnvoiSMS(uint32_t aEleve, uint32_t aModele, std::string& aMessage, const TProcApercuSMS& aAvantAffichage) {
  aMessage.clear();
  // Both tables' positions are saved, as building the title and the message reads a pupil and a
  // model; they are restored in reverse order.
  UniteEleve.EmpilerPosition();
  UniteSMSType.EmpilerPosition();
  auto* f = new TFicheApercuSMS(nullptr);
  f->LabelTitre->SetCaption(TitreApercuSMS(aEleve));
  f->MemoMessage->SetText(MessageApercuSMS(aEleve, aModele));
  if (aAvantAffichage) aAvantAffichage(*f);
  const bool r = (aAvantAffichage ? f->ModalResult() : f->ShowModal()) == mrOk;
  // The edited text is only returned to the caller; the model's stored text is not changed by the
  // preview.
  if (r) aMessage = f->MemoMessage->Text();
  delete f;
  UniteSMSType.DepilerPosition();
  UniteEleve.DepilerPosition();
  return r;
}

bool OuvrirSMSGrille(uint32_t aEleve, uint32_t& aSMSType, std::string& aTexte) {
  if (aSMSType != 0) return ApercuEtEnvoiSMS(aEleve, aSMSType, aTexte);
  // aSMSType is passed by reference and receives the chosen model, or stays 0 if nothing is sent.
  // Result 3, the extraction, returns false just as a cancellation does.
  return EditerEtEnvoiSMS(aSMSType, aTexte) == mrOk;
}

void EnregistrerUniteEcransSMS() {
  // The grid reaches these windows through a function pointer: the first action sets it, the
  // second clears it, so the pointer does not outlast the unit.
  EnregistrerUnite(
      "EcransSMS", [] { ProcedureTexteSMSGrille = &OuvrirSMSGrille; }, [] { ProcedureTexteSMSGrille = nullptr; });
}
