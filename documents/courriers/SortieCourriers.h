// The letters of a run on the report engine's print target: a printer, or a
// PDF file that holds every letter of the run one after the other.
#pragma once

#include <memory>
#include <set>

#include "documents/courriers/EnvoiCourriers.h"
#include "documents/print/MoteurEtat.h"

class QPagedPaintDevice;
class QPainter;

// True when the machine has a printer.
bool ImprimanteInstallee();

class TSortieCourriersImpression : public TSortieCourriers {
 public:
  explicit TSortieCourriersImpression(TCibleImpression aCible);
  ~TSortieCourriersImpression() override;
  // A PDF target always, a printer target when the machine has one.
  bool Disponible() const override;
  bool Imprimer(TZelCourrier& aCourrier, int aCopies) override;
  // Ends the document (the PDF file is complete afterwards, its text layer
  // holding the letters' characters past U+FFFF: CoucheTextePdf.h).
  bool Terminer();
  const TCibleImpression& Cible() const { return FCible; }

 private:
  bool Ouvrir();
  TCibleImpression FCible;
  std::unique_ptr<QPagedPaintDevice> FPeripherique;
  std::unique_ptr<QPainter> FPeintre;
  bool FPremiere = true;
  std::set<char32_t> FHorsBmp;  // the letters' characters past U+FFFF, for the PDF's text layer
};
