/*
 * Runs the mail merge of letters from three modal forms: a launch screen, a choice between ways of
 * printing and e-mailing, and a preview. The launch screen reads recipients already in the shared
 * table, its buttons set PublipostageImprimer and PublipostageEnvoyerMail, and LancerPublipostage
 * sends the letters after an OK close, to the target held by CiblePublipostage. The preview walks
 * pairs of pupil and letter type, lays each letter out at a fixed resolution and scales the
 * painting to the zoom. OuvrirPublipostageGrille shows the order needed: create the recipients
 * table, add to it, launch, free it.
 */
#include "documents/courriers/LancementPublipostage.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSizeF>
#include <QTextDocument>
#include <algorithm>

#include "documents/LiensGrille.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/MetafichiersRTF.h"
#include "documents/courriers/SortieCourriers.h"
#include "documents/print/GeometrieImprimante.h"
#include "documents/print/ImpContratSMS.h"
#include "documents/print/VclQrImprimante.h"
#include "platform/Cp1252.h"
#include "platform/StdCtrls.h"
#include "platform/Unites.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/discipline/Retards.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/RemplissagesOrientations.h"
#include "tables/viescolaire/Absences.h"
#include "ui/PatieImp.h"
#include "ui/Patience.h"
#include "ui/PreparationFiche.h"
#include "ui/VclDialogue.h"
#include "ui/vclpanel.h"
#include "users/CourrierHTML.h"

VESTRAL_CLASSE_IMPL(TFicheLancementPublipostage, TForm)
VESTRAL_CLASSE_IMPL(TFicheDialoguePublipostage, TForm)
VESTRAL_CLASSE_IMPL(TNewFicheApercuCourrier, TForm)

// The pages of the letter preview, one under the other, centred, at the zoom,
// moved by the scroll offsets.
class TApercuPageCourrier : public TCustomControl {
  VESTRAL_CLASSE(TApercuPageCourrier)
 public:
  explicit TApercuPageCourrier(TComponent* AOwner) : TCustomControl(AOwner) {}
  // Borrowed from the preview form, which clears it in its destructor; while null, Paint draws
  // just the background.
  TZelCourrier* Courrier = nullptr;
  int Zoom = 45;
  // AjusterDefilement sets Pages to the size of Papiers; the two must change together.
  int Pages = 1;
  std::vector<QSizeF> Papiers{QSizeF(210, 297)};  // each page's paper (mm): its section's
  int DecalageX = 0, DecalageY = 0;
  static constexpr int Marge = 4, Intervalle = 8;
  // Zoom 100 means 96 dpi. The initial 45 gives 43.2 dpi, where an A4 page measures 357 by 505
  // pixels.
  double Dpi() const { return 96.0 * std::max(1, Zoom) / 100.0; }
  // An index past the list takes the last paper, and an empty list gives A4, so the size functions
  // always have a paper to work with.
  QSizeF Papier(int i) const {
    return Papiers.empty() ? QSizeF(210, 297) : Papiers[std::min(Papiers.size() - 1, static_cast<size_t>(i))];
  }
  int LargeurPage(int i) const { return static_cast<int>(Papier(i).width() / 25.4 * Dpi()); }
  int HauteurPage(int i) const { return static_cast<int>(Papier(i).height() / 25.4 * Dpi()); }
  int LargeurContenu() const {
    int w = 0;
    for (int i = 0; i < Pages; ++i) w = std::max(w, LargeurPage(i));
    return w + 2 * Marge;
  }
  // The top of page i (Pages: the content's height).
  int HautPage(int i) const {
    // Pages may differ in height, so the heights before page i are summed. Two A4 pages at zoom 45
    // give 4 + 2 * (505 + 8) = 1030 for HautPage(2), the last gap included.
    int y = Marge;
    for (int k = 0; k < i; ++k) y += HauteurPage(k) + Intervalle;
    return y;
  }
  int HauteurContenu() const { return HautPage(Pages); }
  void Paint() override;
};
VESTRAL_CLASSE_IMPL(TApercuPageCourrier, TCustomControl)

namespace LancementPublipostage_detail {
// o is the owner passed to the constructor, p the control the label is placed in. aGras is false
// for values shown beside a bold heading.
TLabel* Libelle(TComponent* o, TWinControl* p, int x, int y, const std::string& t, bool aGras = true) {
  auto* l = new TLabel(o);
  l->SetParent(p);
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -12;
  l->Font().Style = aGras ? fsBold : 0;
  l->Transparent = true;
  l->SetLeft(x);
  l->SetTop(y);
  l->SetCaption(t);
  return l;
}
TButton* Bouton(TComponent* o, TWinControl* p, int x, int y, int w, int h, const std::string& t) {
  auto* b = new TButton(o);
  b->SetParent(p);
  b->SetBounds(x, y, w, h);
  b->SetParentFont(false);
  b->Font().Name = "Arial";
  b->Font().Height = -12;
  b->Font().Style = fsBold;
  b->SetCaption(t);
  return b;
}
// The bounds go in before the alignment, which then takes over the panel's placing; with alNone
// they stand as given.
TKalPanel* Panneau(TComponent* o, TWinControl* p, int x, int y, int w, int h, TAlign a = alNone) {
  auto* k = new TKalPanel(o);
  k->SetParent(p);
  k->SetBounds(x, y, w, h);
  k->SetBevelOuter(bvNone);
  k->SetColor(clBtnFace);
  if (a != alNone) k->SetAlign(a);
  return k;
}
// The PDF path comes first, then the printer chosen through Configurer, and the system's default
// printer when none has been chosen.
std::string NomImprimanteCourante() {
  const TCibleImpression& c = CiblePublipostage();
  if (c.Genre == gcPdf) return c.FichierPdf;
  if (!c.NomImprimante.empty()) return c.NomImprimante;
  return NomImprimanteProgramme(QPrinterInfo::defaultPrinterName());
}
}  // namespace LancementPublipostage_detail

// One target for the whole process, built on first use, so a printer picked on one launch screen
// is still selected on the next.
TCibleImpression& CiblePublipostage() {
  static TCibleImpression c;
  return c;
}

// ---- launch screen

TFicheLancementPublipostage::TFicheLancementPublipostage(TComponent* AOwner)
    : TForm(AOwner),
      FMail(std::make_unique<TCourrierHTML>()),
      FCourrier(std::make_unique<TZelCourrier>(nullptr, true)) {
  using namespace LancementPublipostage_detail;
  PreparerDialogue(*this, "FicheLancementPublipostage", 470);
  Font().Style = fsBold;
  SetClientHeight(140);
  PanelHaut = Panneau(this, this, 0, 0, 470, 72, alTop);
  PanelHaut->SetBevelOuter(bvLowered);
  LabelImprimante = Libelle(this, PanelHaut, 12, 12, "Imprimante : ");
  LabelNomImprimante = Libelle(this, PanelHaut, 100, 12, "", false);
  LabelCopies = Libelle(this, PanelHaut, 12, 42, "Nb. de copies : ");
  ListeCopies = new TListeDeroulanteImpression(this);
  ListeCopies->SetParent(PanelHaut);
  ListeCopies->SetBounds(120, 38, 50, 22);
  // The list holds 1 to 10 in order; EnvoyerCourriers relies on this when it takes the index plus
  // one as the number of copies.
  for (int i = 1; i <= 10; ++i) ListeCopies->Ajouter(std::to_string(i));
  ListeCopies->ItemIndex = 0;
  BtnConfigurer = Bouton(this, PanelHaut, 358, 36, 100, 25, "&Configurer");
  // The four buttons 60 pixels above the bottom of the short layout.
  const int y = 140 - 60 + 20;
  BtnFermer = Bouton(this, this, 8, y, 96, 27, "&Fermer");
  BtnFermer->Cancel = true;
  BtnApercu = Bouton(this, this, 110, y, 96, 27, Utf8VersCp1252("&Aperçu"));
  BtnImprimer = Bouton(this, this, 212, y, 96, 27, "&Imprimer");
  BtnImprimerMailer = Bouton(this, this, 314, y, 148, 27, "Imprimer / &Mailer");
  BtnFermer->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  BtnApercu->OnClick = [this](TObject*) { BtnApercuClick(); };
  BtnImprimer->OnClick = [this](TObject*) { BtnImprimerClick(); };
  BtnImprimerMailer->OnClick = [this](TObject*) { BtnImprimerMailerClick(); };
  BtnConfigurer->OnClick = [this](TObject*) { BtnConfigurerClick(); };
  // Disabled until ActualiserBoutons, at the end of the constructor, decides from Modeles;
  // RemplirModeles must therefore run before it.
  for (TButton* b : {BtnApercu, BtnImprimer, BtnImprimerMailer}) b->SetEnabled(false);
  RemplirModeles();
  // With no usable target the user is told while the form is still being built. The form opens all
  // the same, since the preview needs no printer.
  if (!ImprimanteDisponible()) {
    MessageKal(true, TraduireCle("EcnPublipostageAucuneImprimante"), "", gmkInformation, bmkFermer);
    LabelNomImprimante->SetCaption("");
    BtnConfigurer->SetEnabled(false);
  } else {
    LabelNomImprimante->SetCaption(NomImprimanteCourante());
  }
  DefinirControleActif(BtnImprimer);
  ActualiserBoutons();
}

// Defined here, where the types held by FMail and FCourrier are complete, as unique_ptr needs to
// destroy them.
TFicheLancementPublipostage::~TFicheLancementPublipostage() = default;

// A PDF target needs a file path and no installed printer; any other target needs a printer
// installed.
bool TFicheLancementPublipostage::ImprimanteDisponible() const {
  const TCibleImpression& c = CiblePublipostage();
  return c.Genre == gcPdf ? !c.FichierPdf.empty() : ImprimanteInstallee();
}

// Builds one row per letter type with its number of distinct pupils, after a row of type 0 when
// some recipient has no type yet. Recipients (pupil 5, type 2) twice, (7, 2) and (7, 0) give the
// type 0 row, then type 2 with 2 pupils.
void TFicheLancementPublipostage::RemplirModeles() {
  Modeles.clear();
  const auto& lLignes = DestinatairesPublipostage();
  if (std::any_of(lLignes.begin(), lLignes.end(), [](const auto& d) { return d.LettreType == 0; }))
    Modeles.push_back({TraduireCle("EcnLancementPublipostageAChoisir"), "", 0, 0});
  std::vector<uint32_t> lTypes;
  for (const auto& d : lLignes)
    if (d.LettreType != 0) lTypes.push_back(d.LettreType);
  // unique removes adjacent duplicates only, hence the sort; it also puts the rows in order of
  // type number.
  std::sort(lTypes.begin(), lTypes.end());
  lTypes.erase(std::unique(lTypes.begin(), lTypes.end()), lTypes.end());
  if (!UniteLettreType.Existe()) return;
  // AllerA below moves the unit's current record, so the position is pushed here and popped after
  // the loop. A return added in between would leave the stack unbalanced.
  UniteLettreType.EmpilerPosition();
  for (uint32_t t : lTypes) {
    std::vector<uint32_t> lEleves;
    for (const auto& d : lLignes)
      if (d.LettreType == t && std::find(lEleves.begin(), lEleves.end(), d.Eleve) == lEleves.end())
        lEleves.push_back(d.Eleve);
    // A type whose record can't be reached gets no row. The labels below take no argument: they
    // depend on the record AllerA has just made current.
    if (lEleves.empty() || !UniteLettreType.AllerA(t)) continue;
    Modeles.push_back({LibelleLettreType().substr(0, 20), LibelleCategorieLettreType().substr(0, 30), t,
                       static_cast<uint32_t>(lEleves.size())});
  }
  UniteLettreType.DepilerPosition();
}

// The type 0 row doesn't count, so the buttons stay off until a real type has pupils. Plain
// printing also needs a usable target, while printing with e-mail does not test for one here.
void TFicheLancementPublipostage::ActualiserBoutons() {
  SetClientHeight(140);
  BtnFermer->SetEnabled(true);
  const bool lApercu = std::any_of(Modeles.begin(), Modeles.end(),
                                   [](const auto& m) { return m.LettreType != 0 && m.NombreEleves > 0; });
  BtnApercu->SetEnabled(lApercu);
  BtnImprimer->SetEnabled(lApercu && ImprimanteDisponible());
  BtnImprimerMailer->SetEnabled(lApercu);
}

// The two lists run in step, one entry per letter: pupil 5 with types 2 and 3 gives pupils {5, 5}
// and types {2, 3}.
void TFicheLancementPublipostage::BtnApercuClick() {
  std::vector<uint32_t> lEleves, lTypes;
  for (uint32_t e : ElevesDestinataires())
    for (uint32_t t : LettresTypesEleve(e)) {
      lEleves.push_back(e);
      lTypes.push_back(t);
    }
  AfficherApercuCourriers(lEleves, lTypes);
}

// Sets the mode and closes; the sending is done by LancerPublipostage once ShowModal has returned
// mrOk.
void TFicheLancementPublipostage::BtnImprimerClick() {
  PublipostageImprimer = 1;
  PublipostageEnvoyerMail = 0;
  SetModalResult(mrOk);
}

// Each step can leave the screen open: no recipient with an e-mail address, the choice dialog
// cancelled, or the connection refused. mrOk, which starts the sending, is set after all three
// have passed.
void TFicheLancementPublipostage::BtnImprimerMailerClick() {
  if (!ExisteEmailDestinataire()) {
    MessageKal(true, TraduireCle("EcnPublipostageAucunEmailSaisi"), "", gmkInformation, bmkFermer);
    return;
  }
  // Called by the dialog's FormShow before it measures the buttons, so these captions decide their
  // widths. The radio shown as checked comes from the current PublipostageImprimer.
  auto lAffichage = [](TObject* o) {
    auto* d = dynamic_cast<TFicheDialoguePublipostage*>(o);
    if (!d) return;
    d->SetCaption(TraduireCle("EcnPublipostageAutreTitre"));
    d->RadioGroup->SetCaption(" " + TraduireCle("EcnPublipostageTitreGroupBox") + " ");
    d->Radio1->SetCaption(TraduireCle("EcnPublipostageRadioImprimer"));
    d->Radio2->SetCaption(TraduireCle("EcnPublipostageRadioEmail"));
    d->BtnRetour->SetCaption(TraduireCle("EcnPublipostageRetour"));
    d->BtnImprimerMailer->SetCaption(TraduireCle("EcnPublipostageTimprimer"));
    d->SetItemIndex(PublipostageImprimer ? 0 : 1);
  };
  auto lFermeture = [](TObject* o) {
    auto* d = dynamic_cast<TFicheDialoguePublipostage*>(o);
    if (!d) return;
    // The first option sets both flags to 1, the second sets both to 0. With plain printing, which
    // sets 1 and 0, the three modes stay distinct. This runs on cancel too, so the option last
    // checked is proposed again next time.
    PublipostageImprimer = PublipostageEnvoyerMail = d->ItemIndex() == 0 ? 1 : 0;
  };
  if (!ChoisirEnvoiPublipostage(lAffichage, lFermeture)) return;
  // The connection waits for the server while the screen keeps serving: no second click meanwhile.
  BtnImprimerMailer->SetEnabled(false);
  // EnvoyerCourriers hands this same FMail object to the sending, so the connection is made before
  // the screen may close with OK.
  const bool lConnecte = FMail->Connecter();
  BtnImprimerMailer->SetEnabled(true);
  if (!lConnecte) {
    MessageKal(true, TraduireCle("EcnCtrlsParametresInternetInvalides"), "", gmkNormal, bmkFermer);
    return;
  }
  SetModalResult(mrOk);
}

// Accepting switches the target to a printer even if it was a PDF file; cancelling changes
// nothing. Of the dialog's settings, the printer name alone is kept.
void TFicheLancementPublipostage::BtnConfigurerClick() {
  QPrinter lImprimante;
  QPrintDialog d(&lImprimante);
  if (d.exec() == QDialog::Accepted) {
    CiblePublipostage().Genre = gcImprimante;
    CiblePublipostage().NomImprimante = NomImprimanteProgramme(lImprimante.printerName());
    LabelNomImprimante->SetCaption(CiblePublipostage().NomImprimante);
  }
}

// Sends every letter behind a waiting window. lSortie and the options are locals captured by
// reference, so the whole run must be over before this method returns.
void TFicheLancementPublipostage::EnvoyerCourriers() {
  TSortieCourriersImpression lSortie(CiblePublipostage());
  TypeOptionsEnvoiCourriers o;
  o.Imprimer = PublipostageImprimer != 0;
  o.EnvoyerMail = PublipostageEnvoyerMail != 0;
  o.Copies = ListeCopies->ItemIndex + 1;
  o.Sortie = &lSortie;
  o.Mail = FMail.get();
  // Pumps pending events first, so that a click on the waiting window can be handled, then reads
  // its flag. The pointer is tested because there may be no such window.
  o.Interrompu = [] {
    Application().ProcessMessages();
    return PatienterImpCourante && PatienterImpCourante->Interrompu;
  };
  PatienterImpressionPendant(
      TraduireCle("EcnPublipostageImpreesionEnCours"),
      [&] {
        // The leading :: picks the free function; without it the name would find this method.
        // Terminer then closes the output while lSortie still exists.
        Resultat = ::EnvoyerCourriers(*FCourrier, o);
        lSortie.Terminer();
      },
      false, true);
  LignesTraitees = Resultat.LignesTraitees;
}

// Returns true when the screen was closed with OK, whatever was sent. aTraitees is overwritten
// only if some rows were handled; otherwise it keeps what the caller put in it.
bool LancerPublipostage(std::vector<uint32_t>& aTraitees, const std::string& aTitre) {
  auto* f = new TFicheLancementPublipostage(nullptr);
  f->BtnImprimerMailer->SetCaption(TraduireCle("EcnLancementPublipostageImprimerAvecEMAil"));
  f->SetCaption(" " + aTitre);
  PatienterPendant(TraduireCle("EcnAffLettreTypeRechercheLettres"), [] { VerifierFichiersLettresTypes(); });
  const bool r = f->ShowModal() == mrOk;
  // The run takes place as the screen closes with OK.
  if (r) f->EnvoyerCourriers();
  if (!f->LignesTraitees.empty()) aTraitees = f->LignesTraitees;
  // Deleted last: the letter, the mail connection and the list of handled rows all belong to the
  // form.
  delete f;
  return r;
}

// ---- mail-merge choice

TFicheDialoguePublipostage::TFicheDialoguePublipostage(TComponent* AOwner) : TForm(AOwner) {
  using namespace LancementPublipostage_detail;
  PreparerDialogue(*this, "FicheDialoguePublipostage", 551, bsfDialog, biSystemMenu, poOwnerFormCenter);
  Scaled = false;
  SetClientHeight(152);
  SetCaption("Publipostage des ...");
  RadioGroup = new TGroupeImpression(this);
  RadioGroup->SetParent(this);
  RadioGroup->SetBounds(8, 6, 535, 100);
  RadioGroup->SetCaption(" Envoi des courriers ");
  Radio1 = new TRadioButton(this);
  Radio1->SetParent(RadioGroup);
  Radio1->SetBounds(16, 28, 510, 22);
  Radio1->SetCaption("Imprimer et envoyer un double par email aux parents qui le souhaitent");
  Radio2 = new TRadioButton(this);
  Radio2->SetParent(RadioGroup);
  Radio2->SetBounds(16, 60, 510, 22);
  Radio2->SetCaption("Envoyer par email aux parents qui le souhaitent et imprimer les autres");
  // The default when no SurAffichage handler chooses otherwise.
  Radio1->SetChecked(true);
  PanelBoutons = Panneau(this, this, 0, 112, 551, 40, alBottom);
  BtnRetour = Bouton(this, PanelBoutons, 300, 7, 100, 27, "Retour");
  BtnRetour->Cancel = true;
  // The result is carried by the button itself, so no click handler is needed; Cancel ties it to
  // the Escape key.
  BtnRetour->ModalResult = mrCancel;
  BtnImprimerMailer = Bouton(this, PanelBoutons, 420, 7, 120, 27, "Imprimer / Mailer");
  BtnImprimerMailer->ModalResult = mrOk;
  BtnImprimerMailer->Default = true;
  OnShow = [this](TObject*) { FormShow(); };
}

// Answers 0 also when neither radio is checked.
int TFicheDialoguePublipostage::ItemIndex() const { return Radio2->Checked() ? 1 : 0; }

void TFicheDialoguePublipostage::SetItemIndex(int aIndex) {
  Radio1->SetChecked(aIndex == 0);
  Radio2->SetChecked(aIndex == 1);
}

// The handler runs first because it may change the captions, and each button is then sized to its
// text plus 50 pixels. The one-pixel image merely gives the canvas a surface to measure on.
void TFicheDialoguePublipostage::FormShow() {
  if (SurAffichage) SurAffichage(this);
  for (TButton* b : {BtnImprimerMailer, BtnRetour}) {
    TCanvas c;
    QImage i(1, 1, QImage::Format_RGB32);
    c.DefinirCible(&i, {0, 0}, {0, 0, 1, 1});
    c.Font = b->Font();
    b->SetWidth(c.TextWidth(b->Caption()) + 50);
  }
  // Placed from the right edge, this button before BtnRetour, which hangs on its left side. In a
  // panel 551 wide, a width of 120 puts it at 423; a BtnRetour 90 wide then goes to 325.
  BtnImprimerMailer->SetLeft(PanelBoutons->ClientWidth() - 8 - BtnImprimerMailer->Width());
  BtnRetour->SetLeft(BtnImprimerMailer->Left() - 8 - BtnRetour->Width());
}

// The dialog is deleted after SurFermeture has run, since that handler still reads the checked
// option from it.
bool ChoisirEnvoiPublipostage(const TNotifyEvent& aSurAffichage, const TNotifyEvent& aSurFermeture) {
  auto* d = new TFicheDialoguePublipostage(nullptr);
  d->SurAffichage = aSurAffichage;
  d->SurFermeture = aSurFermeture;
  const bool r = d->ShowModal() == mrOk;
  // The close handler runs however the dialog was left.
  if (d->SurFermeture) d->SurFermeture(d);
  delete d;
  return r;
}

// ---- preview

namespace LancementPublipostage_detail {
// The letter is laid out at one resolution whatever the zoom, so that its
// pages break at the same lines at every zoom.
constexpr double DpiMiseEnPage = 300.0;

// Lays the text out in A4 pages at DpiMiseEnPage on aReference; the body's
// rectangle in those pixels, empty when the margins leave no room.
QRectF MettreEnPage(TTexteRiche& t, QImage& aReference) {
  // At 300 dpi an A4 page is about 2480 by 3508 units. The image belongs to the caller because the
  // layout may keep it as its paint device; callers reset that device to null before their image
  // goes.
  const double R = DpiMiseEnPage;
  aReference = QImage(1, 1, QImage::Format_RGB32);
  aReference.setDotsPerMeterX(static_cast<int>(R / 0.0254));
  aReference.setDotsPerMeterY(static_cast<int>(R / 0.0254));
  return t.MettreEnPage(&aReference, R, R, 210 / 25.4 * R, 297 / 25.4 * R);
}
}  // namespace LancementPublipostage_detail

namespace LancementPublipostage_detail {
// The paper of page aPage (mm) of a letter laid out so: A4, as printed, but
// for a page on a section's own paper.
QSizeF PapierMm(const TTexteRiche& t, int aPage) {
  // Sizes come in twips, 1440 to the inch: 12240 by 15840 gives 215.9 by 279.4 mm. Page 0, and any
  // page with the same paper as page 0, is given as A4 whatever that paper says.
  const std::pair<int32_t, int32_t> x = t.PapierPage(aPage);
  if (aPage == 0 || x == t.PapierPage(0)) return {210, 297};
  return {x.first * 25.4 / 1440, x.second * 25.4 / 1440};
}
}  // namespace LancementPublipostage_detail

// Returns one page as an image of its paper at aDpi, laying the whole letter out again on each
// call. Without a text, or when the margins leave no room, the sheet stays white.
QImage ImagePageCourrier(TZelCourrier& aCourrier, int aPage, double aDpi) {
  using namespace LancementPublipostage_detail;
  TTexteRiche* t = aCourrier.Texte();
  QImage lReference;
  const QRectF lCorpsA4 = t ? MettreEnPage(*t, lReference) : QRectF();
  const QSizeF lMm = t && !lCorpsA4.isEmpty() ? PapierMm(*t, aPage) : QSizeF(210, 297);
  QImage img(static_cast<int>(lMm.width() / 25.4 * aDpi), static_cast<int>(lMm.height() / 25.4 * aDpi),
             QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!t) return img;
  // Qt sizes fonts from the device's resolution, so the image must carry aDpi, here in dots per
  // metre.
  img.setDotsPerMeterX(static_cast<int>(aDpi / 0.0254));
  img.setDotsPerMeterY(static_cast<int>(aDpi / 0.0254));
  QTextDocument& d = t->Document();
  if (!lCorpsA4.isEmpty()) {
    // A page on a section's own paper has its body there.
    const double R = DpiMiseEnPage, lLargeurR = lMm.width() / 25.4 * R;
    // The body rectangle found for A4 serves A4 pages; another paper gets its own, computed in the
    // same 300 dpi units.
    const QRectF lCorps =
        lMm == QSizeF(210, 297) ? lCorpsA4 : t->ZoneCorps(&lReference, R, R, lLargeurR, lMm.height() / 25.4 * R);
    QPainter p(&img);
    // The letterhead, header and footer are painted in image pixels, so they must come before the
    // scale below.
    if (aCourrier.Entete().AvecEnTete()) DessinerEnTeteEtablissement(p, aDpi, aDpi, true);
    t->PeindreEnTeteEtPied(p, &img, aDpi, aDpi, img.width(), img.height(), aPage);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here the painter works in layout units: at 43.2 dpi the factor is 0.144. Line breaks
    // stay those of the 300 dpi layout.
    p.scale(aDpi / R, aDpi / R);
    if (!lCorps.isEmpty()) t->PeindreCorps(p, lCorps, R, R, lLargeurR, aPage);
  }
  // lReference is destroyed on return, so the layout must not keep pointing at it.
  d.documentLayout()->setPaintDevice(nullptr);
  return img;
}

// One paper per page, in page order, and at least one: a letter without text or without room for
// its body counts as a single A4 sheet.
std::vector<QSizeF> PapiersCourrier(TZelCourrier& aCourrier) {
  using namespace LancementPublipostage_detail;
  TTexteRiche* t = aCourrier.Texte();
  if (!t) return {QSizeF(210, 297)};
  QImage lReference;
  std::vector<QSizeF> r;
  if (!MettreEnPage(*t, lReference).isEmpty())
    for (int i = 0; i < t->NombrePages(); ++i) r.push_back(PapierMm(*t, i));
  if (r.empty()) r.push_back(QSizeF(210, 297));
  t->Document().documentLayout()->setPaintDevice(nullptr);
  return r;
}

// Uses the same layout as ImagePageCourrier, so the count matches the pages that can be drawn.
int NombrePagesCourrier(TZelCourrier& aCourrier) {
  TTexteRiche* t = aCourrier.Texte();
  if (!t) return 1;
  QImage lReference;
  const bool lPlace = !LancementPublipostage_detail::MettreEnPage(*t, lReference).isEmpty();
  const int n = lPlace ? t->NombrePages() : 1;
  t->Document().documentLayout()->setPaintDevice(nullptr);
  return n;
}

// Pages are rendered anew at each paint, which is why those outside the view are skipped before
// ImagePageCourrier is called.
void TApercuPageCourrier::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clBtnShadow;
  c.FillRect(Rect(0, 0, Width(), Height()));
  if (!Courrier) return;
  // Pages centred on the widest one.
  const int x0 = std::max(Marge, (Width() - LargeurContenu()) / 2 + Marge) - DecalageX;
  // The widest page's width, within which narrower ones are centred. In a view 587 wide, a 357
  // pixel page starts at x = 115 when unscrolled; a 300 pixel page in the same letter starts 28
  // further right.
  const int lLargeur = LargeurContenu() - 2 * Marge;
  for (int i = 0; i < Pages; ++i) {
    const int y = HautPage(i) - DecalageY, x = x0 + (lLargeur - LargeurPage(i)) / 2;
    if (y + HauteurPage(i) < 0 || y > Height()) continue;  // out of sight
    TBitmap b;
    b.Image() = ImagePageCourrier(*Courrier, i, Dpi());
    c.Draw(x, y, b);
  }
}

TNewFicheApercuCourrier::TNewFicheApercuCourrier(TComponent* AOwner, std::vector<uint32_t> aEleves,
                                                 std::vector<uint32_t> aLettresTypes)
    : TForm(AOwner),
      Parcours(std::move(aEleves), std::move(aLettresTypes)),
      FCourrier(std::make_unique<TZelCourrier>(nullptr, true)) {
  using namespace LancementPublipostage_detail;
  Name = "NewFicheApercuCourrier";
  Position = poScreenCenter;
  Scaled = false;
  SetVisible(false);
  SetCaption(Utf8VersCp1252("Aperçu avant impression"));
  SetClientWidth(604);
  SetClientHeight(533);
  PanelBas = Panneau(this, this, 0, 492, 604, 41, alBottom);
  BarreHorizontale = new TScrollBar(this);
  BarreHorizontale->SetParent(this);
  BarreHorizontale->SetBounds(0, 475, 604, 17);
  BarreHorizontale->SetAlign(alBottom);
  BarreVerticale = new TScrollBar(this);
  BarreVerticale->SetParent(this);
  BarreVerticale->SetKind(sbVertical);
  BarreVerticale->SetBounds(587, 0, 17, 475);
  BarreVerticale->SetAlign(alRight);
  // Defiler uses Apercu, created just below, so the bars must not be moved before that.
  BarreHorizontale->OnChange = [this](TObject*) { Defiler(); };
  BarreVerticale->OnChange = [this](TObject*) { Defiler(); };
  Apercu = new TApercuPageCourrier(this);
  Apercu->SetParent(this);
  Apercu->SetAlign(alClient);
  // A plain pointer: FCourrier stays the owner.
  Apercu->Courrier = FCourrier.get();
  // The scroll ranges follow the window's size.
  Apercu->OnResize = [this](TObject*) { AjusterDefilement(); };
  BtnFermer = Bouton(this, PanelBas, 8, 8, 80, 25, "Fermer");
  BtnFermer->Cancel = true;
  BtnFermer->ModalResult = mrCancel;
  BtnPrecedent = Bouton(this, PanelBas, 100, 8, 24, 24, "<");
  BtnSuivant = Bouton(this, PanelBas, 128, 8, 24, 24, ">");
  LabelZoom = Libelle(this, PanelBas, 170, 13, "Zoom (50%)", false);
  BarreZoom = new TScrollBar(this);
  BarreZoom->SetParent(PanelBas);
  BarreZoom->SetBounds(260, 12, 330, 17);
  // Set before OnChange is attached, so that building the bar doesn't start a layout. FormShow
  // then moves it to 45.
  BarreZoom->SetParams(50, 1, 100);
  BtnPrecedent->OnClick = [this](TObject*) { Precedent(); };
  BtnSuivant->OnClick = [this](TObject*) { Suivant(); };
  BarreZoom->OnChange = [this](TObject*) { ZoomChange(); };
  DefinirControleActif(BtnFermer);
  OnShow = [this](TObject*) { FormShow(); };
}

TNewFicheApercuCourrier::~TNewFicheApercuCourrier() {
  // The controls outlive the letter while the form is taken down.
  Apercu->OnResize = nullptr;
  Apercu->Courrier = nullptr;
}

// Saves the current pupil for the guard's lifetime; the destructor restores it. Push and pop pair
// up as long as the unit exists at both ends or at neither.
TGardePositionEleve::TGardePositionEleve() {
  if (UniteEleve.Existe()) UniteEleve.EmpilerPosition();
}
TGardePositionEleve::~TGardePositionEleve() {
  if (UniteEleve.Existe()) UniteEleve.DepilerPosition();
}

// The first letter is loaded before the zoom is applied. ZoomChange is called outright, so the
// label and view are set without relying on the bar's own event.
void TNewFicheApercuCourrier::FormShow() {
  Actualiser();
  BarreZoom->SetPosition(45);
  ZoomChange();
  Boutons();
}

// The scroll ranges are recomputed even when Afficher returns false, but the position is then
// kept.
void TNewFicheApercuCourrier::Actualiser() {
  // A new letter is shown from its top.
  if (Parcours.Afficher(*FCourrier, true)) {
    BarreVerticale->SetPosition(0);
    BarreHorizontale->SetPosition(0);
  }
  AjusterDefilement();
}

int TNewFicheApercuCourrier::PagesApercu() const { return Apercu->Pages; }

// Lays the letter out again to learn its pages, then fits the bars to whatever exceeds the view.
// Content 1030 high in a view of 475 gives a maximum of 555, and an earlier position of 600 is
// pulled back to it. Content that fits gives a range of 0 to 0.
void TNewFicheApercuCourrier::AjusterDefilement() {
  Apercu->Papiers = PapiersCourrier(*FCourrier);
  Apercu->Pages = static_cast<int>(Apercu->Papiers.size());
  const int lMaxY = std::max(0, Apercu->HauteurContenu() - Apercu->Height());
  const int lMaxX = std::max(0, Apercu->LargeurContenu() - Apercu->Width());
  BarreVerticale->SetParams(std::min(BarreVerticale->Position(), lMaxY), 0, lMaxY);
  // A click in the bar's track moves by one view; the floor of 1 covers a view with no height yet.
  BarreVerticale->LargeChange = std::max(1, Apercu->Height());
  BarreHorizontale->SetParams(std::min(BarreHorizontale->Position(), lMaxX), 0, lMaxX);
  BarreHorizontale->LargeChange = std::max(1, Apercu->Width());
  Defiler();
}

// The bars hold the scroll position; the offsets in Apercu are copies, refreshed here before
// repainting.
void TNewFicheApercuCourrier::Defiler() {
  Apercu->DecalageX = BarreHorizontale->Position();
  Apercu->DecalageY = BarreVerticale->Position();
  Apercu->Invalidate();
}

void TNewFicheApercuCourrier::Boutons() {
  BtnPrecedent->SetVisible(Parcours.PrecedentVisible());
  BtnSuivant->SetVisible(Parcours.SuivantVisible());
  Apercu->Invalidate();
}

// The letter is reloaded only if the move succeeded; the buttons are updated either way, as one
// may disappear at an end of the list.
void TNewFicheApercuCourrier::Precedent() {
  if (Parcours.Precedent()) Actualiser();
  Boutons();
}

void TNewFicheApercuCourrier::Suivant() {
  if (Parcours.Suivant()) Actualiser();
  Boutons();
}

// Changing the zoom changes the page sizes in pixels, so the scroll ranges must follow;
// AjusterDefilement also triggers the repaint.
void TNewFicheApercuCourrier::ZoomChange() {
  Apercu->Zoom = std::max(1, BarreZoom->Position());
  LabelZoom->SetCaption("Zoom (" + std::to_string(Apercu->Zoom) + "%)");
  AjusterDefilement();
}

// The lists are paired by index, one letter per entry. Nothing opens without a pupil, and the call
// returns once the preview is closed.
void AfficherApercuCourriers(const std::vector<uint32_t>& aEleves, const std::vector<uint32_t>& aLettresTypes) {
  if (aEleves.empty()) return;
  auto* f = new TNewFicheApercuCourrier(nullptr, aEleves, aLettresTypes);
  f->ShowModal();
  delete f;
}

// Launches the mail merge for the single absence or late arrival that is current in the grid. The
// recipients table exists for this call only and is freed even when no recipient could be added.
void OuvrirPublipostageGrille(bool aAbsence, uint32_t, const std::string& aTitre) {
  TUniteTable& u = aAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  if (!u.Existe()) return;
  // Read before anything else can move the unit; 0 is taken as no current record, and then no
  // screen opens.
  const uint32_t lEnregistrement = XiNumeroCourant(u.Handle());
  CreerTableDestinatairesPublipostage();
  if (lEnregistrement != 0 && AjouterDestinataire(lEnregistrement, aAbsence)) {
    std::vector<uint32_t> lTraitees;
    LancerPublipostage(lTraitees, aTitre);
  }
  LibererTableDestinatairesPublipostage();
  // The row's record is current again for the grid.
  if (lEnregistrement != 0) u.AllerA(lEnregistrement);
}

// The first function installs the hooks through which other code reaches this module, and the
// second sets them back to null. A hook added to one must be added to the other.
void EnregistrerUniteImpressionDocuments() {
  EnregistrerUnite(
      "DocumentsImpression",
      [] {
        ProcedurePublipostageGrille = &OuvrirPublipostageGrille;
        ProcedureMatiereLV1 = &ChercherMatiereLV1;
        ImagesRTF::DessinMetafichier = &ImagesRTF::DessinerMetafichier;
      },
      [] {
        ProcedurePublipostageGrille = nullptr;
        ProcedureMatiereLV1 = nullptr;
        ImagesRTF::DessinMetafichier = nullptr;
      });
}
