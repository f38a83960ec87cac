/*
 * Paints letters one after the other into a single document, on a printer or in a PDF file. The
 * first Imprimer opens the device and its painter through Ouvrir, and later calls go on in the
 * same document until Terminer, which the destructor also calls. For a PDF, the characters past
 * U+FFFF are gathered on the way and added to the text layer once the file is closed.
 */
#include "documents/courriers/SortieCourriers.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/print/CoucheTextePdf.h"
#include "documents/print/GeometrieImprimante.h"

bool ImprimanteInstallee() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

TSortieCourriersImpression::TSortieCourriersImpression(TCibleImpression aCible) : FCible(std::move(aCible)) {}

TSortieCourriersImpression::~TSortieCourriersImpression() { Terminer(); }

bool TSortieCourriersImpression::Disponible() const {
  if (FCible.Genre == gcPdf) return !FCible.FichierPdf.empty();
  return ImprimanteInstallee();
}

// Does nothing when a document is already open. If the painter cannot start, both objects are
// dropped, so a later call tries again from the beginning.
bool TSortieCourriersImpression::Ouvrir() {
  if (FPeintre) return true;
  TPageEtat lPage;  // A4 portrait; the letter's own margins apply
  lPage.MargeHaut = lPage.MargeBas = lPage.MargeGauche = lPage.MargeDroite = 0;
  if (FCible.Genre == gcPdf) {
    auto w = std::make_unique<QPdfWriter>(QString::fromStdString(FCible.FichierPdf));
    w->setResolution(FCible.Resolution);
    w->setCreator(QStringLiteral("VESTRAL"));
    FPeripherique = std::move(w);
  } else {
    auto i = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ChoisirImprimante(*i, FCible.NomImprimante);
    i->setColorMode(FCible.NoirEtBlanc ? QPrinter::GrayScale : QPrinter::Color);
    i->setDuplex(FCible.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    FPeripherique = std::move(i);
  }
  ConfigurerPeripherique(*FPeripherique, lPage);
  FPeintre = std::make_unique<QPainter>();
  if (!FPeintre->begin(FPeripherique.get())) {
    FPeintre.reset();
    FPeripherique.reset();
    return false;
  }
  FPremiere = true;
  return true;
}

// True once at least one copy is painted, even if a later one fails. A count of 0 or less still
// gives one copy.
bool TSortieCourriersImpression::Imprimer(TZelCourrier& aCourrier, int aCopies) {
  if (!Disponible() || !aCourrier.Texte() || !Ouvrir()) return false;
  bool r = false;
  for (int i = 0; i < std::max(1, aCopies); ++i) {
    if (!PeindreCourrier(aCourrier, *FPeintre, *FPeripherique, FPremiere)) break;
    // Further copies hold the same characters, so the first is enough.
    if (FCible.Genre == gcPdf && i == 0) FHorsBmp.merge(aCourrier.Texte()->CaracteresHorsBmp());
    FPremiere = false;
    r = true;
  }
  return r;
}

bool TSortieCourriersImpression::Terminer() {
  bool r = true;
  const bool lOuvert = FPeintre != nullptr;
  // The painter must end before its device is destroyed, and the PDF must be closed before its
  // text layer is completed.
  if (FPeintre) r = FPeintre->end();
  FPeintre.reset();
  FPeripherique.reset();
  // Qt's writer leaves them out of the text layer; the PDF stands as written if they cannot be put in.
  if (lOuvert && r && FCible.Genre == gcPdf && !FHorsBmp.empty()) CompleterCoucheTextePdf(FCible.FichierPdf, FHorsBmp);
  FHorsBmp.clear();
  return r;
}
