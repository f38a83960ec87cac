/*
 * Builds and runs the print settings panel: printer, data range, font, orientation, margins,
 * header, footer and list options. Control events go through setters that update a private field,
 * the control and, when one is attached, the report etat_, then often call Sauvegarder to write
 * the settings record. CreateWnd fills the lists, loads that record and reads the printer, in that
 * order. Two flags steer the flow: ChargementEnCours blocks saving during a load, and Pret blocks
 * button and orientation events while another one is being handled. Margin limits and remembered
 * margins are file-level globals, so panels share them.
 */
#include "documents/print/VclQrImprimante.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "documents/print/GeometrieImprimante.h"
#include "documents/print/VclQrListeParametrable.h"
#include "documents/print/VclQrReport.h"
#include "documents/print/ZelRepImpression.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "ui/VCLBtns.h"
#include "ui/VCLSelec.h"

VESTRAL_CLASSE_IMPL(TListeDeroulanteImpression, TCustomControl)
VESTRAL_CLASSE_IMPL(TGroupeImpression, TCustomPanel)
VESTRAL_CLASSE_IMPL(TSaisieMargeImpression, TEdit)
VESTRAL_CLASSE_IMPL(TOngletsImpression, TCustomPanel)
VESTRAL_CLASSE_IMPL(TQRVCLImprimante, TCustomPanel)

double MinGauche = 0, MinDroite = 0, MinHaut = 0, MinBas = 0;
// Digit forms of the limits above, in tenths of a millimetre, ready for a margin field.
// LireImprimante refreshes both forms together; AppliquerMarge compares with the number and
// displays the text, so they must stay in step.
std::string TexteMinGauche, TexteMinDroite, TexteMinHaut, TexteMinBas;
// Margins remembered separately for each orientation, as digits in tenths of a millimetre: "100"
// is 10 mm. Switching orientation brings back the other set instead of carrying over the current
// values.
std::string MargePortraitHaut, MargePortraitBas, MargePortraitGauche, MargePortraitDroite, MargePaysageHaut,
    MargePaysageBas, MargePaysageGauche, MargePaysageDroite;

namespace VclQrImprimante_detail {

// Holds the installed procedure in a local static, built on first use, so it can be set from
// another unit's start-up code.
TProcConfigurationImprimante& ConfigurationInstallee() {
  static TProcConfigurationImprimante p;
  return p;
}

// Accepts a text only when the number reaches its end: "051" gives 51, while "12a", blanks alone
// and an empty text give 0.
int EntierOuZero(const std::string& aTexte) {
  if (aTexte.empty()) return 0;
  char* lFin = nullptr;
  long v = std::strtol(aTexte.c_str(), &lFin, 10);
  return (lFin && *lFin == 0) ? static_cast<int>(v) : 0;
}

// The unprintable border plus 1 mm, cut to a tenth of a millimetre.
double Minimum(double aTailleMm, int aResolution, int aPixels) {
  // Without a resolution there is nothing to divide by, so only the 1 mm allowance remains.
  // Otherwise, 200 mm over 4800 pixels with a 100 pixel border gives 4.16 + 1, cut to 5.1.
  if (aResolution <= 0) return 1;
  return std::trunc((aTailleMm / aResolution * aPixels + 1) * 10) / 10;
}

// The small addition keeps a product such as 50.9999999999 from being truncated a tenth too low:
// 5.1 must give "51".
std::string TexteMinimum(double aMin) { return std::to_string(static_cast<long>(std::trunc(aMin * 10 + 1e-9))); }

// Indexed by the Windows paper code minus one: code 9 reads entry 8, "A4". The order is therefore
// fixed, and the reserved entries must stay to keep the later names in place. NomFormat checks the
// 1 to 68 range before indexing.
const char* const NomsFormats[68] = {"Letter",
                                     "Letter Small",
                                     "Tabloid",
                                     "Ledger",
                                     "Legal",
                                     "Statement",
                                     "Executive",
                                     "A3",
                                     "A4",
                                     "A4 Small",
                                     "A5",
                                     "B4",
                                     "B5",
                                     "Folio",
                                     "Quarto",
                                     "10X14",
                                     "11X17",
                                     "Note",
                                     "Envelope #9",
                                     "Envelope #10",
                                     "Envelope #11",
                                     "Envelope #12",
                                     "Envelope #14",
                                     "C Sheet",
                                     "D Sheet",
                                     "E Sheet",
                                     "Envelope DL",
                                     "Envelope C5",
                                     "Envelope C3",
                                     "Envelope C4",
                                     "Envelope C6",
                                     "Envelope C65",
                                     "Envelope B4",
                                     "Envelope B5",
                                     "Envelope B6",
                                     "Envelope 110 x 230",
                                     "Envelope Monarch",
                                     "6 3/4 Envelope",
                                     "US Std Fanfold",
                                     "German Std Fanfold",
                                     "German Legal Fanfold",
                                     "B4 (ISO)",
                                     "Japanese Postcard",
                                     "9 x 11 in",
                                     "10 x 11 in",
                                     "15 x 11 in",
                                     "Envelope Invite",
                                     "Reserved1",
                                     "Reserved2",
                                     "Letter Extra",
                                     "Legal Extra",
                                     "Tabloid Extra",
                                     "A4 Extra",
                                     "Letter Transverse",
                                     "A4 Transverse",
                                     "Letter Extra Transverse",
                                     "SuperASuperAA4",
                                     "SuperBSuperBA3",
                                     "Letter Plus",
                                     "A4 Plus",
                                     "A5 Transverse",
                                     "B5 (JIS) Transverse",
                                     "A3 Extra",
                                     "A5 Extra",
                                     "B5 (ISO) Extra",
                                     "A2",
                                     "A3 Transverse",
                                     "A3 Extra Transverse"};

// Creates a control with the parent also passed as its owner, then places it. An empty caption
// leaves the control's own caption untouched.
template <class T>
T* Creer(TWinControl* aParent, int l, int t, int w, int h, const std::string& aLegende = "") {
  T* c = new T(aParent);
  c->SetParent(aParent);
  c->SetBounds(l, t, w, h);
  if (!aLegende.empty()) c->SetCaption(aLegende);
  return c;
}

TPanel* Espace(TWinControl* aParent, TAlign aAlign, int aTaille) {
  TPanel* p = new TPanel(aParent);
  p->SetParent(aParent);
  p->BevelOuter = bvNone;
  // Both dimensions receive the size because the alignment decides which one counts: the height
  // for top and bottom, the width for left and right.
  p->SetBounds(0, 0, aTaille, aTaille);
  p->SetAlign(aAlign);
  return p;
}

void Gras(TControl* c) { c->Font().Style = fsBold; }

// Shows the system print dialog prefilled from aChoix and copies the result back. Cancelling
// returns false before anything is written, so the caller's choice stays intact. Duplex is reduced
// to two states on return: any value above 1 opens as automatic duplex and comes back as 2,
// simplex as 1.
bool DialogueConfigurationSysteme(TChoixImprimante& aChoix) {
  QPrinter lImprimante(QPrinter::HighResolution);
  ChoisirImprimante(lImprimante, aChoix.Nom);
  TPageEtat lPage;
  lPage.CodePapier = aChoix.CodePapier;
  lPage.Portrait = aChoix.Portrait;
  ConfigurerPeripherique(lImprimante, lPage);
  lImprimante.setCopyCount(std::max(1, aChoix.Copies));
  lImprimante.setDuplex(aChoix.Duplex > 1 ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
  QPrintDialog lDialogue(&lImprimante);
  if (lDialogue.exec() != QDialog::Accepted) return false;
  aChoix.Nom = NomImprimanteProgramme(lImprimante.printerName());
  aChoix.CodePapier = lImprimante.pageLayout().pageSize().windowsId();
  aChoix.Portrait = lImprimante.pageLayout().orientation() == QPageLayout::Portrait;
  aChoix.Copies = lImprimante.copyCount();
  aChoix.Duplex = lImprimante.duplex() == QPrinter::DuplexNone ? 1 : 2;
  return true;
}

}  // namespace VclQrImprimante_detail

using namespace VclQrImprimante_detail;

// Replaces the system dialog used by ConfigurationCliquee; an empty procedure brings the system
// dialog back.
void DefinirConfigurationImprimante(TProcConfigurationImprimante aProc) { ConfigurationInstallee() = std::move(aProc); }

// ---- small controls

TListeDeroulanteImpression::TListeDeroulanteImpression(TComponent* AOwner) : TCustomControl(AOwner) {
  color_ = clWindow;
  TabStop = true;
}

void TListeDeroulanteImpression::Ajouter(const std::string& aTexte) {
  // Sorted has to be set before the first insertion, because upper_bound needs a list already in
  // order. Equal texts go after the existing ones, and ItemIndex is not adjusted when an entry
  // lands before the selected one.
  if (Sorted)
    Items.insert(std::upper_bound(Items.begin(), Items.end(), aTexte), aTexte);
  else
    Items.push_back(aTexte);
}

int TListeDeroulanteImpression::IndexOf(const std::string& aTexte) const {
  auto it = std::find(Items.begin(), Items.end(), aTexte);
  return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

// Selects and notifies, even when the index does not change. Writing ItemIndex directly skips
// OnChange, which the filling code uses to avoid touching the report. The index is not checked
// here; callers pass a valid one, or -1 for no choice.
void TListeDeroulanteImpression::Choisir(int aIndex) {
  ItemIndex = aIndex;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TListeDeroulanteImpression::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  // As in the VCL, Frame3D shrinks the rectangle it draws, so the fill and the button that follow
  // stay inside the border.
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  c.Brush.Color = enabled_ ? clWindow : clBtnFace;
  c.FillRect(r);
  const int lBouton = std::min(16, h_ - 2);
  TRect b = Rect(r.Right - lBouton, r.Top, r.Right, r.Bottom);
  c.Brush.Color = clBtnFace;
  c.FillRect(b);
  c.Pen.Color = clBlack;
  const int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
  c.Brush.Color = clBlack;
  c.Polygon({Point(cx - 3, cy - 1), Point(cx + 3, cy - 1), Point(cx, cy + 2)});
  c.SetBkMode(TRANSPARENT);
  c.TextOut(r.Left + 2, (h_ - c.TextHeight("W")) / 2, Text());
  c.SetBkMode(OPAQUE);
}

TGroupeImpression::TGroupeImpression(TComponent* AOwner) : TCustomPanel(AOwner) {
  BevelOuter = bvNone;
  Alignment = taLeftJustify;
}

void TGroupeImpression::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = color_;
  c.FillRect(Rect(0, 0, w_, h_));
  // The frame starts at half the text height, so the caption sits across its top edge: a 16 pixel
  // text puts the line at 8. The caption is drawn opaque to interrupt that line, and the second
  // frame, shifted by one pixel with its colours reversed, gives the etched look.
  const int lHaut = c.TextHeight("W") / 2;
  TRect r = Rect(0, lHaut, w_, h_);
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  TRect r2 = Rect(1, lHaut + 1, w_, h_);
  c.Frame3D(r2, clBtnHighlight, clBtnShadow, 1);
  if (!caption_.empty()) {
    c.Brush.Color = color_;
    c.SetBkMode(OPAQUE);
    c.TextOut(8, 0, caption_);
  }
}

TSaisieMargeImpression::TSaisieMargeImpression(TComponent* AOwner) : TEdit(AOwner) { MaxLength = 3; }

void TSaisieMargeImpression::Paint() {
  // The text holds the digits of "9,99": show it with its comma.
  std::string lChiffres = caption_;
  std::string lVue = lChiffres;
  if (!lChiffres.empty()) {
    // Pads on the left to three characters so that two always follow the comma: "100" shows as
    // "1,00" and "51" as " ,51". The stored digits are tenths of a millimetre, hence the view
    // reads in centimetres.
    std::string d = std::string(lChiffres.size() < 3 ? 3 - lChiffres.size() : 0, ' ') + lChiffres;
    lVue = d.substr(0, d.size() - 2) + "," + d.substr(d.size() - 2);
  }
  // The inherited painting draws caption_, so the view takes its place just for that call. The
  // second swap puts the digits back, since Text() and the margin code expect them without a
  // comma.
  std::swap(caption_, lVue);
  TEdit::Paint();
  std::swap(caption_, lVue);
}

TOngletsImpression::TOngletsImpression(TComponent* AOwner) : TCustomPanel(AOwner) { BevelOuter = bvNone; }

// Adds a page with its title and tab flag at the same index in three parallel vectors, which must
// keep the same length. Visibility is set before the page is stored, so the first page added is
// the one shown.
TPanel* TOngletsImpression::AjouterPage(const std::string& aTitre) {
  TPanel* p = new TPanel(this);
  p->SetParent(this);
  p->BevelOuter = bvNone;
  p->SetVisible(Pages.empty());
  Pages.push_back(p);
  Titres.push_back(aTitre);
  OngletsVisibles.push_back(true);
  Realign();
  return p;
}

void TOngletsImpression::DefinirPageActive(int aIndex) {
  // Refuses an index out of range or a hidden tab and keeps the current page.
  if (aIndex < 0 || aIndex >= int(Pages.size()) || !OngletsVisibles[aIndex]) return;
  PageActive = aIndex;
  for (size_t i = 0; i < Pages.size(); ++i) Pages[i]->SetVisible(int(i) == aIndex);
  Invalidate();
}

void TOngletsImpression::AlignControls(TControl*, TRect&) {
  // Leaves 20 pixels for the tab row and 2 for the border on each side; the floor at 0 covers a
  // control smaller than its margins.
  for (TPanel* p : Pages) p->SetBounds(2, 22, std::max(0, w_ - 4), std::max(0, h_ - 24));
}

void TOngletsImpression::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = color_;
  c.FillRect(Rect(0, 0, w_, h_));
  TRect lCorps = Rect(0, 20, w_, h_);
  c.Frame3D(lCorps, clBtnHighlight, clBtnShadow, 1);
  int x = 2;
  for (size_t i = 0; i < Titres.size(); ++i) {
    if (!OngletsVisibles[i]) continue;
    // MouseDown repeats this width and the start at x = 2 to find the clicked tab. Change both
    // together, or clicks will land on a neighbour.
    int w = c.TextWidth(Titres[i]) + 12;
    TRect r = Rect(x, int(i) == PageActive ? 0 : 2, x + w, 21);
    c.Brush.Color = color_;
    c.FillRect(r);
    TRect f = r;
    c.Frame3D(f, clBtnHighlight, clBtnShadow, 1);
    c.SetBkMode(TRANSPARENT);
    c.TextOut(x + 6, r.Top + 3, Titres[i]);
    c.SetBkMode(OPAQUE);
    x += w;
  }
}

void TOngletsImpression::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  // Below the tab row the click belongs to the page. Each tab covers x up to but not including x +
  // w, so a click on a shared border selects just one of the two tabs.
  if (Y > 21) return;
  TCanvas& c = Canvas();
  int x = 2;
  for (size_t i = 0; i < Titres.size(); ++i) {
    if (!OngletsVisibles[i]) continue;
    int w = c.TextWidth(Titres[i]) + 12;
    if (X >= x && X < x + w) DefinirPageActive(int(i));
    x += w;
  }
}

// ---- the panel

TQRVCLImprimante::TQRVCLImprimante(TComponent* AOwner) : TCustomPanel(AOwner) {
  // Construire chooses the font from this flag, so it is set first. The setters below need the
  // check boxes and radio buttons that Construire creates.
  PetitesPolices = ResolutionEcranY() < 100;
  Construire();
  SetRessourceSelection(true);
  SetDateAffichage(true);
  SetNumeroPageAffichage(true);
  tailleMin_ = 1;
  tailleMax_ = 40;
  TailleFontDefaut = 8;
}

TQRVCLImprimante::~TQRVCLImprimante() = default;

// Creates the whole control tree in code and connects the events. Handlers capture the panel and
// pass the control's new state to the matching setter, so a user's click and a call from the
// program follow the same path. Lists stay empty here; CreateWnd fills them.
void TQRVCLImprimante::Construire() {
  BevelOuter = bvNone;
  SetBounds(0, 0, 640, 520);
  Espace(this, alLeft, 5);
  Espace(this, alTop, 5);
  Espace(this, alRight, 5);
  Espace(this, alBottom, 5);
  TPanel* lClient = Espace(this, alClient, 0);
  lClient->Font().Name = "MS Sans Serif";
  lClient->Font().SetSize(9);
  if (!PetitesPolices) {
    lClient->Font().Name = "Arial";
    lClient->Font().SetSize(7);
  }

  BandeauTitre = Espace(lClient, alTop, 20);
  BandeauTitre->SetColor(clTeal);
  BandeauTitre->Font().Color = clWhite;
  Gras(BandeauTitre);
  Espace(lClient, alTop, 5);

  PanneauImprimante = Espace(lClient, alTop, 75);
  PanneauImprimante->BevelOuter = bvLowered;
  LibelleImprimante = Creer<TLabel>(PanneauImprimante, 10, 5, 80, 16, "Imprimante : ");
  Gras(LibelleImprimante);
  NomImprimante = Creer<TLabel>(PanneauImprimante, 90, 5, 300, 16, "Aucune");
  LibelleFormat = Creer<TLabel>(PanneauImprimante, 10, 25, 48, 16, "Format :");
  Gras(LibelleFormat);
  NomPapier = Creer<TLabel>(PanneauImprimante, 60, 25, 50, 16);
  NomPapier->SetAutoSize(false);
  NomPapier->SetBounds(60, 25, 50, 16);
  CaseNoirEtBlanc = Creer<TCheckBox>(PanneauImprimante, 140, 25, 200, 17, "Impression en noir et blanc");
  Gras(CaseNoirEtBlanc);
  // The setter writes the same state back to the box and passes it on to the report.
  CaseNoirEtBlanc->OnClick = [this](TObject*) { SetImprimerNoirEtBlanc(CaseNoirEtBlanc->Checked()); };
  LibelleCopies = Creer<TLabel>(PanneauImprimante, 10, 52, 110, 16, "Nombre de copies :");
  Gras(LibelleCopies);
  ListeCopies = Creer<TListeDeroulanteImpression>(PanneauImprimante, 125, 50, 50, 21);
  ListeCopies->OnChange = [this](TObject*) {
    if (etat_) etat_->Cible.Copies = ListeCopies->ItemIndex + 1;
  };
  BoutonConfiguration = Creer<TButton>(PanneauImprimante, 0, 5, 130, 25, "Configuration");
  Gras(BoutonConfiguration);
  BoutonConfiguration->OnClick = [this](TObject*) { ConfigurationCliquee(); };
  Espace(lClient, alTop, 5);

  // The literal is split after \xE9 because a hexadecimal escape takes every hex digit that
  // follows, and the next letter, "e", is one. The bytes are Windows-1252 accents.
  GroupeDonnees = Creer<TGroupeImpression>(lClient, 0, 0, 100, 40,
                                           " Donn\xE9"
                                           "es \xE0 imprimer ");
  GroupeDonnees->SetAlign(alTop);
  Gras(GroupeDonnees);
  RadioSelection = Creer<TRadioButton>(GroupeDonnees, 10, 18, 130, 17, "S\xE9lection");
  RadioExtraction = Creer<TRadioButton>(GroupeDonnees, 150, 18, 130, 17, "Extraction");
  RadioTout = Creer<TRadioButton>(GroupeDonnees, 300, 18, 130, 17, "Tout");
  RadioSelection->OnClick = [this](TObject*) { Donnees(0, true); };
  RadioExtraction->OnClick = [this](TObject*) { Donnees(1, true); };
  RadioTout->OnClick = [this](TObject*) { Donnees(2, true); };
  LibelleDetail = Creer<TLabel>(GroupeDonnees, 10, 38, 54, 16, "D\xE9tail :");
  Gras(LibelleDetail);
  TexteDetail = Creer<TLabel>(GroupeDonnees, 70, 38, 345, 16, "bla bla bla");
  LibelleDetail->SetVisible(false);
  TexteDetail->SetVisible(false);
  Espace(lClient, alTop, 5);

  Espace(lClient, alBottom, 5);
  BarreBoutons = Espace(lClient, alBottom, 25);
  Gras(BarreBoutons);
  BoutonApercu = Creer<TButton>(BarreBoutons, 0, 0, 130, 25, "Aper\xE7u");
  BoutonImprimer = Creer<TButton>(BarreBoutons, 0, 0, 130, 25, "Imprimer");
  BoutonFermer = Creer<TButton>(BarreBoutons, 0, 0, 130, 25, "Fermer");
  BoutonMail = Creer<TButton>(BarreBoutons, 0, 0, 130, 25, "Imprimer avec e-mail");
  // The numbers identify the buttons in BoutonClique: 1 to 3 reach OnClickButton as they are, 4
  // goes to the mail event.
  BoutonApercu->OnClick = [this](TObject*) { BoutonClique(1); };
  BoutonImprimer->OnClick = [this](TObject*) { BoutonClique(2); };
  BoutonFermer->OnClick = [this](TObject*) { BoutonClique(3); };
  BoutonMail->OnClick = [this](TObject*) { BoutonClique(4); };
  BarreBoutons->OnResize = [this](TObject*) { Redimensionner(); };

  Onglets = Creer<TOngletsImpression>(lClient, 0, 0, 100, 100);
  Onglets->SetAlign(alClient);
  Gras(Onglets);
  TPanel* lMiseEnPage = Onglets->AjouterPage("Mise en page");
  TPanel* lContenu = Onglets->AjouterPage("Contenu");
  TPanel* lOptions = Onglets->AjouterPage("Options");
  TPanel* lAutres = Onglets->AjouterPage("Autres Options");
  (void)lOptions;
  (void)lAutres;

  Bande = Espace(lMiseEnPage, alTop, 80);
  GroupePolice = Creer<TGroupeImpression>(Bande, 0, 5, 190, 65, " Police ");
  ListePolices = Creer<TListeDeroulanteImpression>(GroupePolice, 10, 20, 165, 21);
  ListePolices->Sorted = true;
  ListePolices->OnChange = [this](TObject*) {
    if (etat_) etat_->Police.Nom = ListePolices->Text();
    Sauvegarder();
  };
  LibelleTaille = Creer<TLabel>(GroupePolice, 10, 50, 100, 16, "Taille standard");
  ListeTailles = Creer<TListeDeroulanteImpression>(GroupePolice, 135, 45, 45, 21);
  ListeTailles->OnChange = [this](TObject*) {
    // The list position is an offset from the smallest size offered: position 7 with a minimum of
    // 1 gives size 8.
    if (etat_ && ListeTailles->ItemIndex >= 0) etat_->Police.Taille = ListeTailles->ItemIndex + tailleMin_;
    Sauvegarder();
  };
  GroupeOrientation = Creer<TGroupeImpression>(Bande, 195, 5, 100, 65, " Orientation ");
  LibellePortrait = Creer<TLabel>(GroupeOrientation, 10, 20, 45, 16, "Portrait");
  BoutonPortrait = Creer<TKalSpeedButton>(GroupeOrientation, 60, 15, 29, 29);
  LibellePaysage = Creer<TLabel>(GroupeOrientation, 10, 50, 45, 16, "Paysage");
  BoutonPaysage = Creer<TKalSpeedButton>(GroupeOrientation, 60, 47, 29, 29);
  GroupeOrientation->SetHeight(80);
  // A shared group index makes the two buttons exclusive, as with VCL speed buttons.
  BoutonPortrait->SetGroupIndex(1);
  BoutonPaysage->SetGroupIndex(1);
  BoutonPortrait->OnClick = [this](TObject*) { OrientationChoisie(true); };
  BoutonPaysage->OnClick = [this](TObject*) { OrientationChoisie(false); };
  GroupeOrientation->SetHeight(65);
  GroupeMarges = Creer<TGroupeImpression>(Bande, 300, 5, 190, 65, " Marges (cm) ");
  LibelleHaut = Creer<TLabel>(GroupeMarges, 10, 20, 38, 16, "Haut :");
  LibelleBas = Creer<TLabel>(GroupeMarges, 10, 44, 38, 16, "Bas :");
  LibelleGauche = Creer<TLabel>(GroupeMarges, 90, 20, 55, 16, "Gauche :");
  LibelleDroite = Creer<TLabel>(GroupeMarges, 90, 44, 55, 16, "Droite :");
  SaisieHaut = Creer<TSaisieMargeImpression>(GroupeMarges, 50, 16, 33, 21);
  SaisieBas = Creer<TSaisieMargeImpression>(GroupeMarges, 50, 40, 33, 21);
  SaisieGauche = Creer<TSaisieMargeImpression>(GroupeMarges, 147, 16, 33, 21);
  SaisieDroite = Creer<TSaisieMargeImpression>(GroupeMarges, 147, 40, 33, 21);
  // The pointer is captured by value, so each handler keeps its own field after the loop ends.
  for (TSaisieMargeImpression* s : {SaisieHaut, SaisieBas, SaisieGauche, SaisieDroite})
    s->OnExit = [this, s](TObject*) { MargeQuittee(s); };

  GroupeEntete = Creer<TGroupeImpression>(lMiseEnPage, 0, 0, 100, 90, " Ent\xEAte et pied de page ");
  GroupeEntete->SetAlign(alTop);
  CaseDate = Creer<TCheckBox>(GroupeEntete, 10, 20, 180, 17, "Date et heure en ent\xEAte");
  CaseNumeroPage = Creer<TCheckBox>(GroupeEntete, 200, 20, 180, 17, "Num\xE9ro de page en ent\xEAte");
  CaseTitre = Creer<TCheckBox>(GroupeEntete, 10, 40, 150, 17, "Titre de page");
  SaisieTitre = Creer<TEdit>(GroupeEntete, 120, 40, 300, 21);
  CasePied = Creer<TCheckBox>(GroupeEntete, 10, 65, 150, 17, "Pied de page");
  SaisiePied = Creer<TEdit>(GroupeEntete, 120, 65, 300, 21);
  for (TCheckBox* c : {CaseDate, CaseNumeroPage, CaseTitre}) Gras(c);
  SaisieTitre->MaxLength = 250;
  SaisiePied->MaxLength = 250;
  CaseDate->OnClick = [this](TObject*) { SetDateAffichage(CaseDate->Checked()); };
  CaseNumeroPage->OnClick = [this](TObject*) { SetNumeroPageAffichage(CaseNumeroPage->Checked()); };
  CaseTitre->OnClick = [this](TObject*) { SetEnteteAffichage(CaseTitre->Checked()); };
  CasePied->OnClick = [this](TObject*) { SetPiedAffichage(CasePied->Checked()); };
  SaisieTitre->OnChange = [this](TObject*) { SetA_TitrePage(SaisieTitre->Text()); };
  SaisiePied->OnChange = [this](TObject*) { SetA_PiedPage(SaisiePied->Text()); };

  GroupeOptions = Creer<TGroupeImpression>(lMiseEnPage, 0, 0, 100, 50, " Options de listes ");
  GroupeOptions->SetAlign(alTop);
  CaseTraitLignes = Creer<TCheckBox>(GroupeOptions, 10, 20, 220, 17, "Trait de s\xE9paration entre les lignes");
  CaseTraitColonnes = Creer<TCheckBox>(GroupeOptions, 10, 60, 220, 17, "Trait de s\xE9paration entre les colonnes");
  CaseCadre = Creer<TCheckBox>(GroupeOptions, 300, 60, 150, 17, "Encadrer l'impression");
  for (TCheckBox* c : {CaseTraitLignes, CaseTraitColonnes, CaseCadre}) Gras(c);
  // These two options are hidden from the user, yet their setters still reach the report and their
  // values are still loaded and saved.
  CaseTraitColonnes->SetVisible(false);
  CaseCadre->SetVisible(false);
  CaseTraitLignes->OnClick = [this](TObject*) { SetImprimerTraitSeparation(CaseTraitLignes->Checked()); };
  CaseTraitColonnes->OnClick = [this](TObject*) { SetImprimerTraitSeparationColonne(CaseTraitColonnes->Checked()); };
  CaseCadre->OnClick = [this](TObject*) { SetEncadreImpression(CaseCadre->Checked()); };

  Selection = new TKalSelection(lContenu);
  Selection->SetParent(lContenu);
  Selection->SetBounds(0, 0, 500, 200);
  Selection->SetAlign(alTop);
  Selection->OnListeChange = [this](TObject*) {
    if (OnKalSelectionListeChange) OnKalSelectionListeChange(this, Selection);
  };
  Selection->OnClicDown = [this](TObject*, uint32_t a, uint32_t b) {
    if (OnKalSelectionClickBoutonBas) OnKalSelectionClickBoutonBas(this, Selection, a, b);
  };
  Selection->OnClicUp = [this](TObject*, uint32_t a, uint32_t b) {
    if (OnKalSelectionClickBoutonHaut) OnKalSelectionClickBoutonHaut(this, Selection, a, b);
  };
  // With no handler installed the answer is true, so the move is accepted. The other three events
  // simply do nothing without a handler.
  Selection->SurRequetePassage = [this](TObject*, uint32_t e) {
    return OnKalSelectionSurRequetePassage ? OnKalSelectionSurRequetePassage(this, Selection, e) : true;
  };

  DefinirHauteurDonnees();
  DefinirHauteurBande();
  BandeauTitre->SetHeight(20);
}

// Places the buttons from the right edge, 130 pixels wide and 10 apart. For a bar of 640 without
// mail, print starts at 510, preview at 370 and close at 230; with the mail button at 510 the
// other three move to 370, 230 and 90. Runs on each resize of the bar and when the mail button is
// shown or hidden.
void TQRVCLImprimante::Redimensionner() {
  const int W = BarreBoutons->Width();
  int lMail = boutonMail_ ? 130 : 0;
  BoutonMail->SetBounds(W - lMail, 0, lMail, 25);
  BoutonMail->SetVisible(boutonMail_);
  int lImprimer = boutonMail_ ? W - lMail - 10 - 130 : W - 130;
  BoutonImprimer->SetBounds(lImprimer, 0, 130, 25);
  BoutonApercu->SetBounds(lImprimer - 10 - 130, 0, 130, 25);
  BoutonFermer->SetBounds(lImprimer - 2 * (10 + 130), 0, 130, 25);
  if (!detail_) {
    const int G = GroupeDonnees->Width();
    RadioExtraction->SetLeft((G - RadioExtraction->Width() - 20) / 2);
    RadioTout->SetLeft(G - RadioTout->Width() - 20);
  }
  SaisieTitre->SetWidth(std::max(0, W - 130));
  SaisiePied->SetWidth(std::max(0, W - 130));
  BoutonConfiguration->SetLeft(PanneauImprimante->Width() - 130 - 5);
  // Each group is placed after the previous one's actual width, so orientation must be moved
  // before margins.
  GroupeOrientation->SetLeft(GroupePolice->Left() + GroupePolice->Width() + 5);
  GroupeMarges->SetLeft(GroupeOrientation->Left() + GroupeOrientation->Width() + 5);
}

// The lists come first because loading the record looks up the font by name and the size by
// position. Their indexes are set directly, without OnChange, so the defaults do not reach the
// report at this point. Pret turns true after the load, which keeps orientation events silent
// until then. The printer is read with false so that the report's copies and orientation survive.
void TQRVCLImprimante::CreateWnd() {
  ListePolices->Items.clear();
  ListePolices->ItemIndex = -1;
  for (const std::string& f : GeometrieImprimante().Polices) ListePolices->Ajouter(f);
  int lArial = ListePolices->IndexOf("Arial");
  ListePolices->ItemIndex = lArial >= 0 ? lArial : (ListePolices->Items.empty() ? -1 : 0);
  RemplirTailles();
  ListeCopies->Items.clear();
  for (int i = 1; i <= 50; ++i) ListeCopies->Ajouter(std::to_string(i));
  ListeCopies->ItemIndex = 0;
  Redimensionner();
  ChargerParametres();
  if (OnDefinirContenuListe) OnDefinirContenuListe(this, Selection);
  Pret = true;
  if (etat_) {
    TraduireLibelles();
    LireImprimante(false);
    ZoneImprimee();
  }
}

void TQRVCLImprimante::RemplirTailles() {
  ListeTailles->Items.clear();
  ListeTailles->ItemIndex = -1;
  for (int i = tailleMin_; i <= tailleMax_; ++i) ListeTailles->Ajouter(std::to_string(i));
  if (ListeTailles->Items.empty()) return;
  // Selects the default size when the range holds it, else the first entry: sizes 6 to 40 with a
  // default of 8 give position 2. No OnChange fires, so a caller that wants the report updated
  // must use Choisir.
  ListeTailles->ItemIndex =
      TailleFontDefaut >= tailleMin_ && TailleFontDefaut <= tailleMax_ ? TailleFontDefaut - tailleMin_ : 0;
}

// Passes on the width between the side margins, rounded to a whole millimetre: 210 mm with two
// margins of 10 gives 190. Needed after a change of orientation, side margin or paper.
void TQRVCLImprimante::ZoneImprimee() {
  if (ListeParametrable && etat_)
    ListeParametrable->DefinirZoneImprimee(
        static_cast<int>(std::lround(etat_->Page.Largeur() - etat_->Page.MargeGauche - etat_->Page.MargeDroite)));
}

// ---- properties

void TQRVCLImprimante::SetA_Titre(const std::string& t) {
  titre_ = t;
  BandeauTitre->SetCaption(t);
}
void TQRVCLImprimante::SetA_TitrePage(const std::string& t) {
  titrePage_ = t;
  // The field's OnChange calls this setter again; writing only a different text ends that round
  // trip and leaves the field alone while the user types. SetA_PiedPage works the same way.
  if (SaisieTitre->Text() != t) SaisieTitre->SetText(t);
  if (etat_) etat_->TitrePage = t;
  Sauvegarder();
}
void TQRVCLImprimante::SetA_TitrePrecisPage(const std::string& t) {
  titrePrecis_ = t;
  // This subtitle is not part of the settings record, hence no call to Sauvegarder.
  if (etat_) etat_->SousTitrePage = t;
}
void TQRVCLImprimante::SetA_PiedPage(const std::string& t) {
  piedPage_ = t;
  if (SaisiePied->Text() != t) SaisiePied->SetText(t);
  if (etat_) etat_->PiedPage = t;
  Sauvegarder();
}
void TQRVCLImprimante::SetImprimerNoirEtBlanc(bool v) {
  noirEtBlanc_ = v;
  CaseNoirEtBlanc->SetChecked(v);
  if (etat_) {
    // The report holds the choice twice with opposite meanings. The band reads Couleur when it
    // picks a text colour, so the two must change together.
    etat_->Couleur = !v;
    etat_->Cible.NoirEtBlanc = v;
  }
  Sauvegarder();
}
void TQRVCLImprimante::SetImprimerTraitSeparation(bool v) {
  traitLignes_ = v;
  CaseTraitLignes->SetChecked(v);
  if (etat_) etat_->TraitsLignes = v;
  Sauvegarder();
}
void TQRVCLImprimante::SetImprimerTraitSeparationColonne(bool v) {
  traitColonnes_ = v;
  CaseTraitColonnes->SetChecked(v);
  if (etat_) etat_->TraitsColonnes = v;
  Sauvegarder();
}
void TQRVCLImprimante::SetEncadreImpression(bool v) {
  cadre_ = v;
  CaseCadre->SetChecked(v);
  if (etat_) etat_->Encadrement = v;
  Sauvegarder();
}
// Sets the orientation without applying that orientation's margins, raising its event or saving.
// OrientationChoisie is the path that does those.
void TQRVCLImprimante::SetSelectionPortrait(bool v) {
  portrait_ = v;
  BoutonPortrait->SetDown(v);
  BoutonPaysage->SetDown(!v);
  if (etat_) etat_->Page.Portrait = v;
  ZoneImprimee();
}
// The three groups share this strip, so it collapses only when orientation, margins and font are
// all hidden.
void TQRVCLImprimante::DefinirHauteurBande() { Bande->SetHeight(miseEnPage_ || marges_ || police_ ? 80 : 0); }
void TQRVCLImprimante::SetMiseEnPageAffichage(bool v) {
  miseEnPage_ = v;
  GroupeOrientation->SetVisible(v);
  DefinirHauteurBande();
}
void TQRVCLImprimante::SetMargesAffichage(bool v) {
  marges_ = v;
  GroupeMarges->SetVisible(v);
  DefinirHauteurBande();
}
void TQRVCLImprimante::SetPoliceAffichage(bool v) {
  police_ = v;
  GroupePolice->SetVisible(v);
  DefinirHauteurBande();
}
void TQRVCLImprimante::SetOptionsDeListeAffichage(bool v) {
  optionsListe_ = v;
  GroupeOptions->SetVisible(v);
}
void TQRVCLImprimante::DefinirHauteurDonnees() {
  GroupeDonnees->SetHeight(!ressources_ ? 0 : (detail_ ? 60 : 40));
  GroupeDonnees->SetVisible(ressources_);
  LibelleDetail->SetVisible(detail_);
  TexteDetail->SetVisible(detail_);
}
void TQRVCLImprimante::SetRessourcesAffichage(bool v) {
  ressources_ = v;
  DefinirHauteurDonnees();
}
void TQRVCLImprimante::SetB_DetailRessources(bool v) {
  detail_ = v;
  DefinirHauteurDonnees();
}
void TQRVCLImprimante::CaseEntete(bool v) {
  // A disabled field takes the group's background colour, so that it looks inactive as well as
  // refusing input.
  SaisieTitre->SetEnabled(v);
  SaisieTitre->SetColor(v ? clWindow : GroupeEntete->Color());
}
void TQRVCLImprimante::CasePiedChange(bool v) {
  SaisiePied->SetEnabled(v);
  SaisiePied->SetColor(v ? clWindow : GroupeEntete->Color());
}
void TQRVCLImprimante::SetEnteteAffichage(bool v) {
  entete_ = v;
  CaseTitre->SetChecked(v);
  CaseEntete(v);
  if (etat_) etat_->ImprimeEnteteDePage = v;
  Sauvegarder();
}
void TQRVCLImprimante::SetPiedAffichage(bool v) {
  pied_ = v;
  CasePied->SetChecked(v);
  CasePiedChange(v);
  if (etat_) etat_->ImprimePiedDePage = v;
  Sauvegarder();
}
void TQRVCLImprimante::SetDateAffichage(bool v) {
  date_ = v;
  CaseDate->SetChecked(v);
  if (etat_) etat_->ImprimeDate = v;
  Sauvegarder();
}
void TQRVCLImprimante::SetNumeroPageAffichage(bool v) {
  numeroPage_ = v;
  CaseNumeroPage->SetChecked(v);
  if (etat_) etat_->ImprimeNumeroPage = v;
  Sauvegarder();
}
// Sets the data range from one number, so exactly one of the three flags is true for 0, 1 or 2.
// The detail text follows the choice. With aParUtilisateur false it stops there; with true it also
// saves and raises the event of the chosen range.
void TQRVCLImprimante::Donnees(int aChoix, bool aParUtilisateur) {
  selection_ = aChoix == 0;
  extraction_ = aChoix == 1;
  tout_ = aChoix == 2;
  RadioSelection->SetChecked(selection_);
  RadioExtraction->SetChecked(extraction_);
  RadioTout->SetChecked(tout_);
  TexteDetail->SetCaption(selection_ ? TexteDetailSelection : (extraction_ ? TexteDetailExtraction : TexteDetailTout));
  if (!aParUtilisateur) return;
  Sauvegarder();
  if (selection_ && OnChkSelectionClick) OnChkSelectionClick(this);
  if (extraction_ && OnChkExtractionClick) OnChkExtractionClick(this);
  if (tout_ && OnChkToutClick) OnChkToutClick(this);
}
// False is ignored: a range is left by choosing another one, so there is no state without a
// choice. The two setters below follow the same rule.
void TQRVCLImprimante::SetRessourceSelection(bool v) {
  if (v) Donnees(0, false);
}
void TQRVCLImprimante::SetRessourceExtraction(bool v) {
  if (v) Donnees(1, false);
}
void TQRVCLImprimante::SetRessourceTout(bool v) {
  if (v) Donnees(2, false);
}
// The indexes 1, 2 and 3 follow the order of the AjouterPage calls in Construire; index 0, the
// page layout tab, has no setter.
void TQRVCLImprimante::SetContenu_Affichage(bool v) { Onglets->OngletsVisibles[1] = v; }
void TQRVCLImprimante::SetOptions_Affichage(bool v) { Onglets->OngletsVisibles[2] = v; }
void TQRVCLImprimante::SetOptions2_Affichage(bool v) { Onglets->OngletsVisibles[3] = v; }
void TQRVCLImprimante::SetBandeauTitreAffichage(bool v) {
  bandeauTitre_ = v;
  BandeauTitre->SetVisible(v);
  BandeauTitre->SetHeight(v ? 20 : 0);
}
void TQRVCLImprimante::SetBoutonMailAffichage(bool v) {
  boutonMail_ = v;
  Redimensionner();
}
void TQRVCLImprimante::SetTailleFontMin(int v) {
  // Accepts 1 to 39 and ignores anything else. The value is held at or below the maximum, so the
  // list cannot become empty: with a maximum of 12, asking for 20 gives 12. Refilling also resets
  // the selection to the default size.
  if (v <= 0 || v >= 40) return;
  tailleMin_ = std::min(v, tailleMax_);
  RemplirTailles();
}
void TQRVCLImprimante::SetTailleFontMax(int v) {
  if (v <= 0 || v >= 40) return;
  tailleMax_ = std::max(v, tailleMin_);
  RemplirTailles();
}
void TQRVCLImprimante::AfficherNoirEtBlanc(bool v) { CaseNoirEtBlanc->SetVisible(v); }

// ---- margins and orientation

double TQRVCLImprimante::MinimumPour(TSaisieMargeImpression* s) const {
  if (s == SaisieHaut) return portrait_ ? MinHaut : MinDroite;
  if (s == SaisieBas) return portrait_ ? MinBas : MinGauche;
  if (s == SaisieGauche) return portrait_ ? MinGauche : MinHaut;
  return portrait_ ? MinDroite : MinBas;
}

// Must pick the same edge as MinimumPour in each case, because AppliquerMarge stores the number in
// the report and this text in the field.
const std::string& TQRVCLImprimante::TexteMinimumPour(TSaisieMargeImpression* s) const {
  if (s == SaisieHaut) return portrait_ ? TexteMinHaut : TexteMinDroite;
  if (s == SaisieBas) return portrait_ ? TexteMinBas : TexteMinGauche;
  if (s == SaisieGauche) return portrait_ ? TexteMinGauche : TexteMinHaut;
  return portrait_ ? TexteMinDroite : TexteMinBas;
}

// Returns the remembered text itself, not a copy, so AppliquerMarge can assign through it. A field
// that is none of the first three is taken as the right one.
std::string& TQRVCLImprimante::MargeRetenue(TSaisieMargeImpression* s, bool aPortrait) {
  if (s == SaisieHaut) return aPortrait ? MargePortraitHaut : MargePaysageHaut;
  if (s == SaisieBas) return aPortrait ? MargePortraitBas : MargePaysageBas;
  if (s == SaisieGauche) return aPortrait ? MargePortraitGauche : MargePaysageGauche;
  return aPortrait ? MargePortraitDroite : MargePaysageDroite;
}

void TQRVCLImprimante::EcrireMarge(TSaisieMargeImpression* s, double aMm) {
  if (!etat_) return;
  if (s == SaisieHaut) etat_->Page.MargeHaut = aMm;
  if (s == SaisieBas) etat_->Page.MargeBas = aMm;
  if (s == SaisieGauche) etat_->Page.MargeGauche = aMm;
  if (s == SaisieDroite) etat_->Page.MargeDroite = aMm;
}

// Brings a margin within its limits, then writes it to the field, the remembered set and the
// report. Blanks count as zeros: " 51" becomes "051", that is 5.1 mm. An empty text reads as 0 and
// rises to the printer's minimum. portrait_ and the page orientation must be set beforehand, since
// both limits depend on them.
void TQRVCLImprimante::AppliquerMarge(TSaisieMargeImpression* s, const std::string& aTexte) {
  std::string t = aTexte;
  std::replace(t.begin(), t.end(), ' ', '0');
  double v = EntierOuZero(t) / 10.0;
  const double lMin = MinimumPour(s);
  // No margin wider than the paper nor than its field holds (three digits,
  // tenths of mm): a damaged record may hold one.
  double lMax = 99.9;
  // Top and bottom are measured against the paper's length, left and right against its width.
  // Without a report only the field's own limit of 99.9 applies.
  if (etat_) {
    const double lPapier = s == SaisieHaut || s == SaisieBas ? etat_->Page.Longueur() : etat_->Page.Largeur();
    if (lPapier > 0) lMax = std::min(lMax, lPapier);
  }
  if (v > lMax) {
    v = lMax;
    // The digits are rebuilt from the reduced value: 1500 reads as 150 mm, becomes 99.9 and is
    // written "999". The small addition guards against a product just under the whole number.
    t = std::to_string(static_cast<int>(std::floor(v * 10 + 1e-6)));
  }
  // Tested after the upper limit, so the printer's minimum wins if the two ever conflict.
  if (v < lMin) {
    s->SetText(TexteMinimumPour(s));
    MargeRetenue(s, portrait_) = TexteMinimumPour(s);
    EcrireMarge(s, lMin);
  } else {
    s->SetText(t);
    MargeRetenue(s, portrait_) = t;
    EcrireMarge(s, v);
  }
}

// Runs when a margin field loses the focus, and again for the four fields after a printer change.
// Without a report the text is not checked, but the event and the save still take place.
void TQRVCLImprimante::MargeQuittee(TSaisieMargeImpression* s) {
  if (etat_) {
    AppliquerMarge(s, s->Text());
    if (s == SaisieGauche || s == SaisieDroite) ZoneImprimee();
  }
  // A reference avoids copying the handler; the last branch stands for the right field.
  TNotifyEvent& e = s == SaisieHaut     ? MargeHautOnExit
                    : s == SaisieBas    ? MargeBasOnExit
                    : s == SaisieGauche ? MargeGaucheOnExit
                                        : MargeDroiteOnExit;
  if (e) e(this);
  Sauvegarder();
}

// Switches orientation and applies the margins remembered for it. The report's page is turned
// before the loop because AppliquerMarge reads the paper's dimensions from it. MargeRetenue passes
// its own string, which AppliquerMarge copies before assigning to it.
void TQRVCLImprimante::OrientationChoisie(bool aPortrait) {
  portrait_ = aPortrait;
  BoutonPortrait->SetDown(aPortrait);
  BoutonPaysage->SetDown(!aPortrait);
  if (etat_) {
    etat_->Page.Portrait = aPortrait;
    for (TSaisieMargeImpression* s : {SaisieHaut, SaisieBas, SaisieGauche, SaisieDroite})
      AppliquerMarge(s, MargeRetenue(s, aPortrait));
  }
  if (Pret) {
    // Pret is lowered during the handler, so a button click or another orientation change made
    // from it raises no nested event. While a load runs before Pret is first set, this block is
    // skipped.
    Pret = false;
    TNotifyEvent& e = aPortrait ? PortraitOnClickButton : PaysageOnClickButton;
    if (e) e(this);
    ZoneImprimee();
    Pret = true;
  }
  Sauvegarder();
}

// ---- settings record

void TQRVCLImprimante::ChargerParametres() {
  // The setters below would otherwise save after each field and overwrite the record with a
  // mixture of new and old values.
  ChargementEnCours = true;
  // The handler supplies the number of the record to look for. Without a handler nothing is loaded
  // or reset; with one but no matching record, the defaults apply.
  if (OnOnRecupererNoImpression) {
    OnOnRecupererNoImpression(this, NumeroImpression);
    if (TableParametresImpression && ChercherParametresImpression(NumeroImpression)) {
      namespace C = ChampImpression;
      // Works on a private copy, because the calls below run event handlers that could change the
      // shared buffer before the last field is read.
      std::vector<uint8_t> r(TableParametresImpression, TableParametresImpression + TailleEnregistrementImpression);
      SetImprimerNoirEtBlanc(r[C::NoirEtBlanc] != 0);
      int lPolice = ListePolices->IndexOf(LireTexteImpression(r.data(), C::Police, C::CapacitePolice));
      // A font that is no longer installed falls back to the first of the list, or to no choice
      // when the list is empty. Choisir is used so that the report receives the name.
      ListePolices->Choisir(lPolice >= 0 ? lPolice : (ListePolices->Items.empty() ? -1 : 0));
      int lTaille = LireEntierImpression(r.data(), C::IndexTaille);
      // The record holds the list position, not the size, so its meaning depends on the minimum:
      // position 4 is size 5 from a minimum of 1, but 10 from a minimum of 6. A position outside
      // the list leaves the selection as it is.
      if (lTaille >= 0 && lTaille < int(ListeTailles->Items.size())) ListeTailles->Choisir(lTaille);
      // Sets portrait_ for the second call below; the margins it applies are still the earlier
      // ones.
      OrientationChoisie(r[C::Portrait] != 0);
      MargePortraitHaut = std::to_string(LireEntierImpression(r.data(), C::MargeHautPortrait));
      MargePaysageHaut = std::to_string(LireEntierImpression(r.data(), C::MargeHautPaysage));
      MargePortraitBas = std::to_string(LireEntierImpression(r.data(), C::MargeBasPortrait));
      MargePaysageBas = std::to_string(LireEntierImpression(r.data(), C::MargeBasPaysage));
      MargePortraitGauche = std::to_string(LireEntierImpression(r.data(), C::MargeGauchePortrait));
      MargePaysageGauche = std::to_string(LireEntierImpression(r.data(), C::MargeGauchePaysage));
      MargePortraitDroite = std::to_string(LireEntierImpression(r.data(), C::MargeDroitePortrait));
      MargePaysageDroite = std::to_string(LireEntierImpression(r.data(), C::MargeDroitePaysage));
      // Repeated now that both margin sets are loaded, so that the fields and the report take the
      // recorded values, limited by AppliquerMarge.
      OrientationChoisie(portrait_);
      SetEnteteAffichage(r[C::TitreImprime] != 0);
      SetA_TitrePage(LireTexteImpression(r.data(), C::Titre, C::CapaciteTexte));
      SetPiedAffichage(r[C::PiedImprime] != 0);
      SetA_PiedPage(LireTexteImpression(r.data(), C::Pied, C::CapaciteTexte));
      SetImprimerTraitSeparation(r[C::TraitsLignes] != 0);
      // Passing true raises the range's event, so the owner learns of the restored choice, while
      // ChargementEnCours still holds back the save. A record with neither of the first two flags
      // means everything.
      if (r[C::Selection])
        Donnees(0, true);
      else if (r[C::Extraction])
        Donnees(1, true);
      else
        Donnees(2, true);
      SetDateAffichage(r[C::Date] != 0);
      SetEncadreImpression(r[C::Cadre] != 0);
      SetImprimerTraitSeparationColonne(r[C::TraitsColonnes] != 0);
      SetNumeroPageAffichage(r[C::NumeroPage] != 0);
    } else {
      InitialiserLesParametres();
    }
  }
  ChargementEnCours = false;
}

void TQRVCLImprimante::Sauvegarder() {
  // Silent during a load, without a record number and without a table, so setters can call this at
  // any time.
  if (ChargementEnCours || NumeroImpression == 0 || !TableParametresImpression) return;
  namespace C = ChampImpression;
  // The lookup comes before the fields are filled, and its result decides at the end between
  // updating the record and inserting one. Both margin sets are written, whichever orientation is
  // active.
  const bool lExiste = ChercherParametresImpression(NumeroImpression);
  uint8_t* r = TableParametresImpression;
  r[C::NoirEtBlanc] = noirEtBlanc_;
  EcrireTexteImpression(r, C::Police, C::CapacitePolice, ListePolices->Text());
  EcrireEntierImpression(r, C::IndexTaille, ListeTailles->ItemIndex);
  // Taken from the button rather than portrait_, so every path that changes the orientation must
  // also set the buttons.
  r[C::Portrait] = BoutonPortrait->Down();
  EcrireEntierImpression(r, C::MargeHautPortrait, EntierOuZero(MargePortraitHaut));
  EcrireEntierImpression(r, C::MargeHautPaysage, EntierOuZero(MargePaysageHaut));
  EcrireEntierImpression(r, C::MargeBasPortrait, EntierOuZero(MargePortraitBas));
  EcrireEntierImpression(r, C::MargeBasPaysage, EntierOuZero(MargePaysageBas));
  EcrireEntierImpression(r, C::MargeGauchePortrait, EntierOuZero(MargePortraitGauche));
  EcrireEntierImpression(r, C::MargeGauchePaysage, EntierOuZero(MargePaysageGauche));
  EcrireEntierImpression(r, C::MargeDroitePortrait, EntierOuZero(MargePortraitDroite));
  EcrireEntierImpression(r, C::MargeDroitePaysage, EntierOuZero(MargePaysageDroite));
  r[C::TitreImprime] = entete_;
  EcrireTexteImpression(r, C::Titre, C::CapaciteTexte, titrePage_);
  r[C::PiedImprime] = pied_;
  EcrireTexteImpression(r, C::Pied, C::CapaciteTexte, piedPage_);
  r[C::TraitsLignes] = traitLignes_;
  r[C::Selection] = selection_;
  r[C::Extraction] = extraction_;
  r[C::Tout] = tout_;
  r[C::Date] = date_;
  r[C::Cadre] = cadre_;
  r[C::TraitsColonnes] = traitColonnes_;
  r[C::NumeroPage] = numeroPage_;
  if (lExiste)
    ModifierParametresImpression();
  else
    InsererParametresImpression();
}

// Restores the defaults in the report, the controls and the remembered margins. The orientation is
// kept from the report and the data range from the current flags, the latter without raising its
// event. The owner's handler runs last, so it can replace any of these values.
void TQRVCLImprimante::InitialiserLesParametres() {
  if (etat_) {
    etat_->Page.MargeHaut = 10;
    etat_->Page.MargeBas = 20;
    etat_->Page.MargeGauche = 10;
    etat_->Page.MargeDroite = 10;
    portrait_ = etat_->Page.Portrait;
  }
  SetImprimerNoirEtBlanc(false);
  SetDateAffichage(true);
  SetNumeroPageAffichage(true);
  BoutonPortrait->SetDown(portrait_);
  BoutonPaysage->SetDown(!portrait_);
  Donnees(selection_ ? 0 : (extraction_ ? 1 : 2), false);
  RemplirTailles();
  // RemplirTailles selects silently; choosing the same position again fires OnChange and sends the
  // size to the report.
  if (ListeTailles->ItemIndex >= 0) ListeTailles->Choisir(ListeTailles->ItemIndex);
  // Defaults in tenths of a millimetre. The 20 mm margin is at the bottom in portrait and on the
  // right in landscape; the other sides have 10 mm.
  MargePortraitHaut = "100";
  MargePortraitBas = "200";
  MargePortraitGauche = "100";
  MargePortraitDroite = "100";
  MargePaysageHaut = "100";
  MargePaysageBas = "100";
  MargePaysageGauche = "100";
  MargePaysageDroite = "200";
  SaisieHaut->SetText("100");
  SaisieBas->SetText(portrait_ ? "200" : "100");
  SaisieDroite->SetText(portrait_ ? "100" : "200");
  SaisieGauche->SetText("100");
  // Applies the set of the current orientation with its limits, which replaces the portrait values
  // written to the page at the top when the sheet is in landscape.
  OrientationChoisie(portrait_);
  if (OnInitialiserLesParametres) OnInitialiserLesParametres(this);
}

// Copies the current printer's state into the report and the panel, then recomputes the margin
// limits. Printer name, duplex and paper are taken each time a report is attached; copies and
// orientation only with ACompleter, used after the configuration dialog. The fields are not
// checked again here, so a caller that needs this calls MargeQuittee afterwards.
void TQRVCLImprimante::LireImprimante(bool ACompleter) {
  TGeometrieImprimante g = GeometrieImprimante();
  if (etat_) {
    if (const std::optional<TChoixImprimante>& c = ChoixImprimante()) etat_->Cible.NomImprimante = c->Nom;
    etat_->Cible.Duplex = g.Duplex > 1;
    if (ACompleter) {
      etat_->Cible.Copies = g.Copies;
      // The list offers 1 to 50 copies; a larger number still goes to the report but leaves the
      // list where it was.
      if (g.Copies >= 1 && g.Copies <= 50) ListeCopies->ItemIndex = g.Copies - 1;
    }
    NomPapier->SetCaption(NomFormat(g.CodePapier));
    etat_->Page.CodePapier = FormatQuickReport(g.CodePapier);
    if (ACompleter) {
      etat_->Page.Portrait = g.Portrait;
      portrait_ = g.Portrait;
      BoutonPortrait->SetDown(portrait_);
      BoutonPaysage->SetDown(!portrait_);
    }
  }
  g = GeometrieImprimante();
  const bool lPortrait = !etat_ || etat_->Page.Portrait;
  const double lGauche = Minimum(g.HorzSize, g.HorzRes, g.PhysicalOffsetX);
  // The far border is what remains of the physical width after the printable area and the near
  // border: 5000 - 4800 - 80 leaves 120 pixels. The height is treated the same way.
  const double lDroite = Minimum(g.HorzSize, g.HorzRes, g.PhysicalWidth - g.HorzRes - g.PhysicalOffsetX);
  const double lHaut = Minimum(g.VertSize, g.VertRes, g.PhysicalOffsetY);
  const double lBas = Minimum(g.VertSize, g.VertRes, g.PhysicalHeight - g.VertRes - g.PhysicalOffsetY);
  if (lPortrait) {
    MinGauche = lGauche;
    MinDroite = lDroite;
    MinHaut = lHaut;
    MinBas = lBas;
  } else {
    MinGauche = lHaut;
    MinDroite = lBas;
    MinHaut = lDroite;
    MinBas = lGauche;
  }
  // Derived after the limits are assigned, so that the displayed text matches the number compared.
  TexteMinGauche = TexteMinimum(MinGauche);
  TexteMinDroite = TexteMinimum(MinDroite);
  TexteMinHaut = TexteMinimum(MinHaut);
  TexteMinBas = TexteMinimum(MinBas);
}

// ---- buttons

void TQRVCLImprimante::BoutonClique(int aBouton) {
  // A click that arrives while another is being handled is dropped, for instance when a handler
  // opens a window that processes events.
  if (!Pret) return;
  Pret = false;
  if (aBouton == 4) {
    if (MailOnClickButton) MailOnClickButton(this);
  } else if (OnClickButton) {
    OnClickButton(this, static_cast<uint32_t>(aBouton));
  }
  // After the close button the panel stays blocked, so later clicks do nothing until CreateWnd
  // sets Pret again.
  if (aBouton != 3) Pret = true;
}

void TQRVCLImprimante::ConfigurationCliquee() {
  // The dialog opens only when the panel is free, but the printer name, limits and margins below
  // are refreshed in either case.
  if (Pret) {
    Pret = false;
    if (etat_) {
      // Kept true while the dialog is open; a band printed meanwhile would measure instead of
      // drawing.
      etat_->EnMesure = true;
      // The dialog shows the current printer's settings; what it confirms becomes the
      // current printer's, read back below.
      const TGeometrieImprimante g = GeometrieImprimante();
      TChoixImprimante lChoix;
      lChoix.Nom = g.Existe ? g.Nom : "";
      lChoix.CodePapier = g.CodePapier;
      lChoix.Portrait = g.Portrait;
      lChoix.Copies = g.Copies;
      lChoix.Duplex = g.Duplex;
      // An installed procedure takes precedence over the system dialog. Both edit lChoix, which
      // takes effect only when confirmed.
      const bool lConfirme =
          ConfigurationInstallee() ? ConfigurationInstallee()(etat_, lChoix) : DialogueConfigurationSysteme(lChoix);
      if (lConfirme) DefinirChoixImprimante(lChoix);
      etat_->EnMesure = false;
    }
    Pret = true;
  }
  // Read again because a confirmed dialog may have changed the current printer. The limits are
  // renewed before the four margins are checked, since a margin valid on the former printer may be
  // too small for this one.
  TGeometrieImprimante g = GeometrieImprimante();
  NomImprimante->SetCaption(g.Existe ? g.Nom : TraduireCle("VclQrImprimanteAucune"));
  LireImprimante(true);
  for (TSaisieMargeImpression* s : {SaisieHaut, SaisieBas, SaisieGauche, SaisieDroite}) MargeQuittee(s);
  if (ConfigurationOnClickButton) {
    // Restores the earlier value rather than true, so a panel that was already busy stays busy.
    bool lPret = Pret;
    Pret = false;
    ConfigurationOnClickButton(this);
    Pret = lPret;
  }
}

std::string TQRVCLImprimante::NomFormat(int aCode) {
  if (aCode >= 1 && aCode <= 68) return NomsFormats[aCode - 1];
  return TraduireCle("VclQrImprimanteFormatInconnu");
}

// An unknown code becomes 9, A4 in the table above, so the report gets a usable format while the
// panel shows the "unknown" text.
int TQRVCLImprimante::FormatQuickReport(int aCode) { return aCode >= 1 && aCode <= 68 ? aCode : 9; }

void TQRVCLImprimante::TraduireLibelles() {
  // One key serves as a probe: if it has no translation, the captions given in Construire remain
  // rather than being blanked.
  if (TraduireCle("VclQrImprimanteConfiguration").empty()) return;
  auto T = [](const char* k) { return TraduireCle(k); };
  // Group captions take a space on each side, which leaves a gap between the text and the frame
  // line it interrupts.
  auto G = [](const char* k) { return " " + TraduireCle(k) + " "; };
  // Replaces the titles as a whole; there must be four, in the order of the pages, because
  // painting and clicking pair them by index with the tab flags.
  Onglets->Titres = {T("VclQrImprimanteMiseenpage"), T("VclQrImprimanteContenu"), T("VclQrImprimanteOptions"),
                     T("VclQrImprimanteAutresOptions")};
  LibelleImprimante->SetCaption(T("VclQrImprimanteImprimante") + " ");
  TGeometrieImprimante g = GeometrieImprimante();
  NomImprimante->SetCaption(g.Existe ? g.Nom : T("VclQrImprimanteAucune"));
  LibelleFormat->SetCaption(T("VclQrImprimanteFormat") + " :");
  LibelleCopies->SetCaption(T("VclQrImprimanteNombreDeCopies"));
  CaseNoirEtBlanc->SetCaption(T("VclQrImprimanteImpressionNoirEtBlanc"));
  BoutonConfiguration->SetCaption(T("VclQrImprimanteConfiguration"));
  GroupeDonnees->SetCaption(G("VclQrImprimanteRessourceAImprimer"));
  RadioSelection->SetCaption(T("VclQrImprimanteSelection"));
  RadioExtraction->SetCaption(T("VclQrImprimanteExtraction"));
  RadioTout->SetCaption(T("VclQrImprimanteTout"));
  LibelleDetail->SetCaption(T("VclQrImprimanteDetail"));
  GroupePolice->SetCaption(G("VclQrImprimantePolice"));
  LibelleTaille->SetCaption(T("VclQrImprimanteTailleStandard"));
  GroupeOrientation->SetCaption(G("VclQrImprimanteOrientation"));
  LibellePortrait->SetCaption(T("VclQrImprimantePortrait"));
  LibellePaysage->SetCaption(T("VclQrImprimantePaysage"));
  GroupeMarges->SetCaption(G("VclQrImprimanteMargescm"));
  LibelleHaut->SetCaption(T("VclQrImprimanteHaut"));
  LibelleBas->SetCaption(T("VclQrImprimanteBas"));
  LibelleGauche->SetCaption(T("VclQrImprimanteGauche"));
  LibelleDroite->SetCaption(T("VclQrImprimanteDroite"));
  GroupeEntete->SetCaption(G("VclQrImprimanteTitreDePageEtPiedDePage"));
  CaseDate->SetCaption(T("VclQrImprimanteDateEtHeure"));
  CaseNumeroPage->SetCaption(T("VclQrImprimanteNumeroPage"));
  CaseTitre->SetCaption(T("VclQrImprimanteTitreDepage"));
  CasePied->SetCaption(T("VclQrImprimantePiedDepage"));
  GroupeOptions->SetCaption(G("VclQrImprimanteOptionDeListes"));
  CaseTraitLignes->SetCaption(T("VclQrImprimanteTraitDeSeparationEntreLesLignes"));
  CaseCadre->SetCaption(T("VclQrImprimanteEncadrerImpression"));
  BoutonMail->SetCaption(T("VclQrImprimanteMailer"));
  BoutonApercu->SetCaption(T("VclQrImprimanteApercu"));
  BoutonImprimer->SetCaption(T("VclQrImprimanteImprimer"));
  BoutonFermer->SetCaption(T("VclQrImprimanteFermer"));
  Onglets->Pages[2]->SetCaption("");
  Onglets->Pages[3]->SetCaption("");
  Onglets->Invalidate();
}
