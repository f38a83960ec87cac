/*
 * Shows the protocol trace as rows that are not copied: the list asks for a row,
 * ListeTracesSurAcceder turns it into a position, and the column drawers fetch the text of that
 * position from the trace. A change in the trace calls Actualiser, which resets the row count and
 * repaints. The window is created at the first display request, which arrives through the two
 * installed hooks.
 */
#include "ui/NetProtocol.h"

#include "link/VclProtocole.h"
#include "platform/DateTime.h"
#include "ui/VclCouleurs.h"

VESTRAL_CLASSE_IMPL(TFicheProtocole, TForm)

TFicheProtocole* FicheProtocole = nullptr;

TFicheProtocole::TFicheProtocole(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Trace protocole de communication");
  Position = poDesigned;
  Font().Name = "MS Sans Serif";
  Font().Height = -11;
  SetBounds(62, 97, 524, 351);
  PanneauBas = new TKalPanel(this);
  PanneauBas->SetParent(this);
  PanneauBas->SetHeight(36);
  PanneauBas->SetAlign(alBottom);
  PanneauListe = new TKalPanel(this);
  PanneauListe->SetParent(this);
  PanneauListe->SetAlign(alClient);
  ListeTraces = new TKalSortedStringList(this);
  ListeTraces->SetParent(PanneauListe);
  ListeTraces->SetAlign(alClient);
  TKalStringList* l = ListeTraces->Liste();
  l->SetDefaultRowHeight(18);
  l->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goThumbTracking);
  // Going to the first row and advancing share one handler; its result tells the list whether a
  // trace entry exists there.
  ListeTraces->SurAccederAuPremier = [this](TObject*, TListCoord c) { return ListeTracesSurAcceder(c); };
  ListeTraces->SurAvancer = [this](TObject*, TListCoord c) { return ListeTracesSurAcceder(c); };
  BtnFermer = new TButton(this);
  BtnFermer->SetParent(PanneauBas);
  BtnFermer->SetCaption("Fermer");
  BtnFermer->SetBounds(PanneauBas->Width() - 73 - 8, 6, 73, 25);
  BtnFermer->ModalResult = mrOk;
  BtnFermer->OnClick = [this](TObject*) { Close(); };
  // Keeps the button 8 pixels from the right edge: a panel 500 wide puts it at 500 - 73 - 8 = 419.
  PanneauBas->OnPostResize = [this](TObject*) { BtnFermer->SetLeft(PanneauBas->Width() - 73 - 8); };

  // Columns: all removed, six declared, then the rows taken from the trace.
  ListeTraces->SupprimerColonnes();
  struct Def {
    const char* nom;
    int largeur;
    const char* titre;
    unsigned format;
  } defs[] = {{"1", 50, "Heure", DT_LEFT}, {"2", 220, "Ordre", DT_LEFT}, {"3", 50, "Sens", DT_CENTER},
              {"4", 70, "Proto.", DT_LEFT}, {"5", 100, "IP", DT_LEFT},  {"6", 100, "Processus", DT_LEFT}};
  int colonne = 0;
  for (const Def& d : defs) {
    const std::string titre = d.titre;
    const unsigned format = d.format | DT_VCENTER;
    // The title is captured by value, since the drawer runs long after this loop and its locals
    // are gone.
    auto dessinTitre = [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
      TCanvas& c = l->Canvas();
      if (!l->Enabled()) c.Font.Color = clGrayText;
      DessinerTexteCentreEnRelief(c, r, titre, false);
    };
    // The column number is copied, giving each drawer its own, while position_ is read through the
    // window at drawing time and so follows the row last accessed.
    auto dessinDonnee = [this, colonne, format](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
      DessinerTexteCellule(l->Canvas(), r, 2, 0, TexteCellule(colonne, position_), format);
    };
    ListeTraces->AjouterColonne(d.nom, d.largeur, dessinTitre, nullptr, dessinDonnee, nullptr, d.titre);
    ++colonne;
  }
  l->SetFixedCols(0);
  OnResize = [this](TObject*) {
    TKalStringList* l2 = ListeTraces->Liste();
    int total = 0;
    for (int i = 0; i < l2->ColCount(); ++i) total += l2->GetColWidths(i) + l2->ListLineWidth();
    // The window width follows the columns, whose declared widths add up to 590 before the lines
    // and the margin of 10. Setting it only when it differs keeps a resize raised by SetWidth from
    // repeating without end.
    if (Width() != total + 10) SetWidth(total + 10);
  };
  // Applies the width once now, without waiting for a first resize.
  OnResize(this);
  OnShow = [this](TObject*) { Actualiser(); };
  TraceProtocole().SurModification = [this]() { Actualiser(); };
  Actualiser();
}

TFicheProtocole::~TFicheProtocole() {
  MarquerDestruction();
  // The callback holds this window's address, so it must go before the window does.
  TraceProtocole().SurModification = nullptr;
  // Clearing the global lets the next display request create a new window instead of using a dead
  // pointer.
  if (FicheProtocole == this) FicheProtocole = nullptr;
}

void TFicheProtocole::Actualiser() {
  // A hidden window ignores trace changes; OnShow catches up when it appears.
  if (!Visible()) return;
  ListeTraces->ActualiserListe(static_cast<int>(TraceProtocole().Nombre()), 1, 0);
  ListeTraces->Liste()->InvaliderListe();
}

bool TFicheProtocole::ListeTracesSurAcceder(TListCoord aCellule) {
  // Fixed rows are not entries: with one of them, Y = 3 gives position 2. A row inside the fixed
  // area gives a negative position and is refused.
  position_ = aCellule.Y - ListeTraces->Liste()->FixedRows();
  return position_ >= 0 && position_ < static_cast<int>(TraceProtocole().Nombre());
}

std::string TFicheProtocole::TexteCellule(int aColonne, int aPosition) const {
  const auto& entrees = TraceProtocole().Entrees();
  // Checked again because the trace is read anew at each drawing, and position_ starts at -1.
  if (aPosition < 0 || aPosition >= static_cast<int>(entrees.size())) return {};
  const TypeEnregistrementTrace& e = entrees[static_cast<size_t>(aPosition)];
  switch (aColonne) {
    // In these formats "nn" stands for minutes, as "mm" is the month.
    case 0: return FormatDateTime("hh:nn:ss", e.moment);
    case 1: return e.nom.Texte() + " (" + std::to_string(e.code) + ")";
    case 2: return e.sens ? "-->" : "<--";
    case 3: return "???";
    case 4: return TexteAdresse(e.adresseDistante);
    case 5: return std::to_string(e.identConnexion);
    default: return {};
  }
}

namespace NetProtocol_detail {
void Afficher() {
  if (!FicheProtocole) FicheProtocole = new TFicheProtocole(&Application());
  FicheProtocole->Show();
  FicheProtocole->Actualiser();
}
void Fermer() {
  if (FicheProtocole && FicheProtocole->Visible()) FicheProtocole->Close();
}
}  // namespace NetProtocol_detail

void InstallerTraceProtocoleUi() {
  AfficherTraceProtocoleProc = &NetProtocol_detail::Afficher;
  FermerTraceProtocoleProc = &NetProtocol_detail::Fermer;
}

void RetirerTraceProtocoleUi() {
  // The hooks are cleared before the window is deleted, so no request through them can create it
  // again.
  AfficherTraceProtocoleProc = nullptr;
  FermerTraceProtocoleProc = nullptr;
  delete FicheProtocole;
  FicheProtocole = nullptr;
}
