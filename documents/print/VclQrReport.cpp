/*
 * Prints or previews a list in two phases. Preparation builds the header and footer labels, runs a
 * trial band to learn how many lines fit on a page, then creates one band per page through
 * OnDefinirColonne. Drawing walks the pages on a device: background, header labels, band, footer
 * labels. Both phases share the labels, the bands and the heights in millimetres, so Preparer must
 * have answered true before Lancer or GenererPdf, and Liberer comes after them.
 */
#include "documents/print/VclQrReport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "documents/print/GeometrieImprimante.h"
#include "platform/DateTime.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"

namespace VclQrReport_detail {

// One hook for the whole program, shared by DefinirApercuEtat and Lancer; while it is empty,
// Lancer opens the preview dialog.
TProcApercu& ApercuInstalle() {
  static TProcApercu p;
  return p;
}

// The small size of the header's secondary labels.
int PetiteTaille(int S) {
  // One size less, held between 1 and 8: S = 5 gives 4, 9 and above give 8.
  if (S <= 1) return 1;
  if (S >= 10) return 8;
  return S - 1;
}

void Refuser(const char* aCle) {
  MessageKal(true, TraduireCle(aCle), TraduireCle("VclQrReportImpressionImpossible"), gmkNormal, bmkFermer);
}

std::unique_ptr<TLibelleEtat> NouveauLibelle(const TPoliceEtat& aPolice, int aTaille, TFontStyles aStyle,
                                             TAlignment aAlignement) {
  auto l = std::make_unique<TLibelleEtat>();
  l->Police = aPolice;
  l->Police.Taille = aTaille;
  l->Police.Style = aStyle;
  l->Police.Couleur = clBlack;
  l->Alignement = aAlignement;
  return l;
}

}  // namespace VclQrReport_detail

using namespace VclQrReport_detail;

const char* const TQRVCLReport::TexteCopyRight = "VESTRAL - \xA9 Tarvelle Soft";

void DefinirApercuEtat(TProcApercu aProc) { ApercuInstalle() = std::move(aProc); }

// HauteurEcran counts pixels at 96 per inch: 16 pixels make 16 * 25.4 / 96 = 4.23 mm.
double TLibelleEtat::Hauteur() const { return HauteurEcran(Police) * 25.4 / 96.0; }

TQRVCLReport::TQRVCLReport() { InstallerSubstitutionsPolices(); }

TQRVCLReport::~TQRVCLReport() { Liberer(); }

TQRVCLBande* TQRVCLReport::Bande(uint32_t aPage) const {
  return aPage < bandes_.size() ? bandes_[aPage].get() : nullptr;
}

// All six labels are created even when their option is off, since the positions computed below use
// their heights.
void TQRVCLReport::ConstruireEnteteEtPied() {
  LibererLibelles();
  const int S = Police.Taille + ProportionFontBande;
  const int lPetite = PetiteTaille(S);
  double h = 0;

  LibelleTitre = NouveauLibelle(Police, S + 2, fsBold, taCenter);
  if (ImprimeEnteteDePage) {
    LibelleTitre->Texte = TitrePage;
    h = 1.5 * LibelleTitre->Hauteur();
    const double lUtile = Page.Largeur() - Page.MargeGauche - Page.MargeDroite;
    std::string lTexte = TitrePage;
    // Drops one Windows-1252 character at a time and ends with a single full stop until the title
    // fits. The factor 0.267 is slightly above 25.4 / 96 = 0.2646, so the width is a little
    // overestimated. On a page too narrow for anything, just the full stop remains.
    while (LargeurEcran(LibelleTitre->Police, LibelleTitre->Texte) * 0.267 > lUtile && !lTexte.empty()) {
      lTexte.pop_back();
      LibelleTitre->Texte = lTexte + ".";
    }
  }

  LibelleDatePage = NouveauLibelle(Police, lPetite, 0, taRightJustify);
  // The page number differs on each page, so DessinerLibelle evaluates this text while drawing.
  LibelleDatePage->EstExpression = true;
  if (ImprimeDate && ImprimeNumeroPage)
    LibelleDatePage->Expression = "DATE+' '+TIME+'  Page : '+PAGENUMBER";
  else if (ImprimeDate)
    LibelleDatePage->Expression = "DATE+' '+TIME";
  else if (ImprimeNumeroPage)
    LibelleDatePage->Expression = "'  Page : '+PAGENUMBER";
  if (ImprimeDate || ImprimeNumeroPage) h += LibelleDatePage->Hauteur();

  LibelleNomBase = NouveauLibelle(Police, lPetite, 0, taLeftJustify);
  if (ImprimeNomBaseEnTete) {
    LibelleNomBase->Texte = NomBase;
    // Base name and date share one line, left and right: the name adds height only when that line
    // is not yet counted.
    if (!ImprimeDate && !ImprimeNumeroPage) h += LibelleNomBase->Hauteur();
  }

  LibelleSousTitre = NouveauLibelle(Police, S + 1, fsBold | fsItalic, taLeftJustify);
  LibelleSousTitre->Texte = SousTitrePage;
  if (ImprimeEnteteDePage) h += 1.5 * LibelleSousTitre->Hauteur();

  HauteurEntete = h;
  // With h = 20, a title 6 high starts at 7 and a subtitle 5 high at 15; half a subtitle more,
  // 22.5 in all, separates header and table.
  LibelleTitre->Haut = h / 2 - LibelleTitre->Hauteur() / 2;
  LibelleSousTitre->Haut = h - LibelleSousTitre->Hauteur();
  HauteurEntete = h + LibelleSousTitre->Hauteur() / 2;

  double f = 0;
  LibellePied = NouveauLibelle(Police, S, fsBold, taLeftJustify);
  if (ImprimePiedDePage) {
    LibellePied->Texte = PiedPage;
    f = LibellePied->Hauteur();
  }
  int lTailleNotice = S <= 3 ? 1 : (S >= 10 ? 6 : S - 3);
  LibelleCopyRight = NouveauLibelle(Police, lTailleNotice, 0, taRightJustify);
  if (ImprimeCopyRight) {
    int a, m, j;
    DecodeDate(Now(), a, m, j);
    LibelleCopyRight->Texte = std::string(TexteCopyRight) + " " + std::to_string(a);
    if (!ImprimePiedDePage) f = LibelleCopyRight->Hauteur();
  }
  HauteurPied = f;
  LibellePied->Haut = LibellePied->Hauteur();
  LibelleCopyRight->Haut = ImprimePiedDePage ? 1.5 * LibellePied->Hauteur() : LibellePied->Hauteur();
}

void TQRVCLReport::LibererLibelles() {
  LibelleTitre.reset();
  LibelleDatePage.reset();
  LibelleNomBase.reset();
  LibelleSousTitre.reset();
  LibellePied.reset();
  LibelleCopyRight.reset();
}

// A band's index is its place in bandes_, so calls must come in page order, after HauteurUtile is
// known.
void TQRVCLReport::AjouterBande(uint32_t aPage) {
  (void)aPage;  // the chain of bands is the order of the list
  bandes_.push_back(std::make_unique<TQRVCLBande>(this));
  TQRVCLBande* lBande = bandes_.back().get();
  lBande->Hauteur = HauteurUtile;
  if (OnDefinirColonne) OnDefinirColonne(this, lBande);
}

std::vector<double> TQRVCLReport::PageMesuree() const {
  return {Page.Longueur(), Page.Largeur(), Page.MargeHaut, Page.MargeBas, Page.MargeGauche, Page.MargeDroite};
}

// Finds LignesParPage by running a trial band with EnMesure set. The labels come first, because
// HauteurUtile needs their heights. When no room is left in height or width the trial is skipped
// and LignesParPage stays 0, which Preparer refuses.
void TQRVCLReport::Mesurer() {
  EnMesure = true;
  pageMesuree_ = PageMesuree();
  LignesParPage = 0;  // until this page is measured
  ConstruireEnteteEtPied();
  HauteurUtile = Page.Longueur() - Page.MargeHaut - HauteurEntete - Page.MargeBas - HauteurPied;
  LargeurUtile = Page.Largeur() - Page.MargeGauche - Page.MargeDroite;
  if (HauteurUtile > 0 && LargeurUtile > 0) {
    bandes_.clear();
    AjouterBande(0);
    // The same kind of device as the output, so that the measures are the printed ones.
    QBuffer lTampon;
    // The PDF goes to memory and is thrown away. The buffer is declared before the device, so it
    // outlives the writer that points to it.
    lTampon.open(QIODevice::WriteOnly);
    std::unique_ptr<QPagedPaintDevice> lPeripherique;
    // Without an installed printer Lancer falls back to PDF, so the measure does too.
    if (Cible.Genre == gcImprimante && !QPrinterInfo::availablePrinterNames().isEmpty()) {
      auto lImprimante = std::make_unique<QPrinter>(QPrinter::HighResolution);
      ChoisirImprimante(*lImprimante, Cible.NomImprimante);
      lPeripherique = std::move(lImprimante);
    } else {
      auto lPdf = std::make_unique<QPdfWriter>(&lTampon);
      lPdf->setResolution(Cible.Resolution);
      lPeripherique = std::move(lPdf);
    }
    ConfigurerPeripherique(*lPeripherique, Page);
    TCanevasEtat lCanevas(lPeripherique.get(), nullptr);
    lCanevas.Font = Police;
    bandes_[0]->Print(lCanevas, Page.MargeGauche, Page.MargeHaut + HauteurEntete);
    bandes_.clear();
  }
  // Preparer clears this flag around its call because Generer needs the labels; a direct Mesurer
  // frees them by default.
  if (LibererLibellesApresMesure) LibererLibelles();
  EnMesure = false;
}

bool TQRVCLReport::Preparer(uint32_t ANombreLignes, bool AMesurer) {
  NombrePages = 0;
  if (ANombreLignes == 0) {
    Refuser("VclQrReportAucuneDonneeAImprimer");
    return false;
  }
  // Lines counted on another page (margins changed since) are measured again.
  if (AMesurer || pageMesuree_ != PageMesuree()) {
    LibererLibellesApresMesure = false;
    Mesurer();
    LibererLibellesApresMesure = true;
  }
  if (LignesParPage == 0 || HauteurUtile <= 0) {
    Refuser("VclQrReportEspaceImpressionInsuffisant");
    Liberer();
    return false;
  }
  bandes_.clear();
  // Rounds up: 100 lines at 40 per page give 2 full pages plus 1.
  NombrePages = ANombreLignes / LignesParPage + (ANombreLignes % LignesParPage ? 1 : 0);
  for (uint32_t i = 0; i < NombrePages; ++i) {
    NumeroBandeEnCours = i + 1;
    AjouterBande(i);
  }
  NumeroBandeEnCours = 0;
  CompteurLignes = 0;
  NombreLignes = ANombreLignes;
  // The report adds no column itself, so a lack of them shows only once the events have run.
  if (NombreColonnesAjoutees == 0) {
    Refuser("VclQrReportAucuneColonnesSelectionnee");
    Liberer();
    return false;
  }
  return true;
}

void TQRVCLReport::Liberer() {
  LibererLibelles();
  bandes_.clear();
  NombrePages = 0;
}

void TQRVCLReport::PeindreFondPage(TCanevasEtat& aCanvas) {
  TRect r{aCanvas.PositionX(Page.MargeGauche), aCanvas.PositionY(Page.MargeHaut),
          aCanvas.PositionX(Page.MargeGauche) + aCanvas.PositionX(Page.Largeur() - Page.MargeDroite),
          aCanvas.PositionY(Page.MargeHaut) + aCanvas.PositionY(Page.Longueur() - Page.MargeBas)};
  aCanvas.FillRect(r, clWhite);
}

// A freed label or an empty text draws nothing. The box spans the page between its side margins,
// and the alignment alone places the text in it.
void TQRVCLReport::DessinerLibelle(TCanevasEtat& aCanvas, const TLibelleEtat* aLibelle, double aHautBande, int aPage) {
  if (!aLibelle) return;
  std::string lTexte = aLibelle->EstExpression ? EvaluerExpression(aLibelle->Expression, aPage) : aLibelle->Texte;
  if (lTexte.empty()) return;
  aCanvas.Font = aLibelle->Police;
  const double lGauche = Page.MargeGauche, lDroite = Page.Largeur() - Page.MargeDroite;
  const double lHaut = aHautBande + aLibelle->Haut;
  TRect r{aCanvas.PositionX(lGauche), aCanvas.PositionY(lHaut), aCanvas.PositionX(lDroite),
          aCanvas.PositionY(lHaut + aLibelle->Hauteur())};
  uint32_t lFormat = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
  if (aLibelle->Alignement == taCenter)
    lFormat |= DT_CENTER;
  else if (aLibelle->Alignement == taRightJustify)
    lFormat |= DT_RIGHT;
  // The date and base name boxes overlap; an opaque background could wipe out the label drawn
  // before.
  aCanvas.ModeFond = mfTransparent;
  aCanvas.DrawText(lTexte, r, lFormat);
}

void TQRVCLReport::Generer(QPagedPaintDevice& aPeripherique) {
  Generer(aPeripherique, [&aPeripherique] { aPeripherique.newPage(); });
}

void TQRVCLReport::Generer(QPaintDevice& aPeripherique, const std::function<void()>& aNouvellePage) {
  QPainter lPeintre(&aPeripherique);
  TCanevasEtat lCanevas(&aPeripherique, &lPeintre);
  CompteurLignes = 0;  // a print after a preview starts again from line 1
  const double lHautPied = Page.Longueur() - Page.MargeBas - HauteurPied;
  for (uint32_t i = 0; i < NombrePages; ++i) {
    // A paged device starts with its first page ready, so asking for one at i = 0 would leave a
    // blank sheet.
    if (i > 0 && aNouvellePage) aNouvellePage();
    PeindreFondPage(lCanevas);
    const int lPage = static_cast<int>(i + 1);
    DessinerLibelle(lCanevas, LibelleTitre.get(), Page.MargeHaut, lPage);
    DessinerLibelle(lCanevas, LibelleDatePage.get(), Page.MargeHaut, lPage);
    DessinerLibelle(lCanevas, LibelleNomBase.get(), Page.MargeHaut, lPage);
    DessinerLibelle(lCanevas, LibelleSousTitre.get(), Page.MargeHaut, lPage);
    // The labels leave their own font and a transparent background on the canvas, so both are set
    // again for the band.
    lCanevas.Font = Police;
    lCanevas.ModeFond = mfOpaque;
    bandes_[i]->Print(lCanevas, Page.MargeGauche, Page.MargeHaut + HauteurEntete);
    DessinerLibelle(lCanevas, LibellePied.get(), lHautPied, lPage);
    DessinerLibelle(lCanevas, LibelleCopyRight.get(), lHautPied, lPage);
  }
}

bool TQRVCLReport::GenererPdf(const std::string& aFichier) {
  QPdfWriter lPdf(QString::fromStdString(aFichier));
  lPdf.setResolution(Cible.Resolution);
  lPdf.setCreator("VESTRAL");
  ConfigurerPeripherique(lPdf, Page);
  if (NombrePages == 0) return false;
  Generer(lPdf);
  return true;
}

bool TQRVCLReport::Lancer(bool AApercu) {
  if (AApercu) {
    if (ApercuInstalle()) {
      ApercuInstalle()(*this);
    } else {
      QPrinter lImprimante(QPrinter::HighResolution);
      ConfigurerPeripherique(lImprimante, Page);
      QPrintPreviewDialog lApercu(&lImprimante);
      // The dialog may ask for the pages several times, so Generer has to be repeatable and the
      // prepared bands must live until exec returns.
      QObject::connect(&lApercu, &QPrintPreviewDialog::paintRequested, [this](QPrinter* p) { Generer(*p); });
      lApercu.exec();
    }
    return false;
  }
  if (Cible.Genre == gcPdf || QPrinterInfo::availablePrinterNames().isEmpty()) {
    if (!Cible.FichierPdf.empty()) GenererPdf(Cible.FichierPdf);
    return true;
  }
  QPrinter lImprimante(QPrinter::HighResolution);
  // Same printer choice and page setup as in Mesurer, so that the lines counted there fit here.
  ChoisirImprimante(lImprimante, Cible.NomImprimante);
  ConfigurerPeripherique(lImprimante, Page);
  lImprimante.setCopyCount(std::max(1, Cible.Copies));
  lImprimante.setColorMode(Cible.NoirEtBlanc ? QPrinter::GrayScale : QPrinter::Color);
  lImprimante.setDuplex(Cible.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
  Generer(lImprimante);
  return true;
}
