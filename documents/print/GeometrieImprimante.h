// What the print screens need of the current printer: its name, the device
// geometry (physical page and offsets, printable size in millimetres and in
// pixels, resolution), its paper, orientation, copies and duplex settings and
// its fonts. Behind a replaceable source so that tests fake a printer; without
// a printer it describes an A4 PDF page with no unprintable border.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QString;

struct TGeometrieImprimante {
  bool Existe = false;
  std::string Nom;  // Windows-1252
  // Device pixels, except the two sizes in millimetres.
  int PhysicalWidth = 0, PhysicalHeight = 0, PhysicalOffsetX = 0, PhysicalOffsetY = 0;
  int HorzSize = 0, VertSize = 0, HorzRes = 0, VertRes = 0;
  int LogPixelsX = 0, LogPixelsY = 0;
  int CodePapier = 9;
  bool Portrait = true;
  int Copies = 1;
  int Duplex = 1;  // 1 simplex, 2 and 3 both sides
  std::vector<std::string> Polices;
};

// What the print setup dialog sets: the printer and its driver settings.
struct TChoixImprimante {
  std::string Nom;  // Windows-1252; empty: the default printer
  int CodePapier = 9;
  bool Portrait = true;
  int Copies = 1;
  int Duplex = 1;
};

using TSourceGeometrieImprimante = std::function<TGeometrieImprimante()>;
// nullptr: the system's default printer. Forgets the choice of the setup dialog.
void DefinirSourceGeometrieImprimante(TSourceGeometrieImprimante aSource);
// The current printer: the source's, with the setup dialog's choice applied.
TGeometrieImprimante GeometrieImprimante();
// The setup dialog's choice stays the current printer's for the rest of the
// session, as a printer's driver settings do (nullopt: the source's own).
void DefinirChoixImprimante(std::optional<TChoixImprimante> aChoix);
const std::optional<TChoixImprimante>& ChoixImprimante();
// An A4 page at a resolution with the given unprintable borders (millimetres).
TGeometrieImprimante GeometrieA4(int aDpi, double aGauche, double aHaut, double aDroite, double aBas);
// A printer's name crosses to the print system here only: Windows-1252 in the
// program and its settings, Unicode for the system.
QString NomImprimanteSysteme(const std::string& aNom);
std::string NomImprimanteProgramme(const QString& aNomSysteme);
// Sends the printer's output to the named printer; an empty name keeps the default one.
void ChoisirImprimante(QPrinter& aImprimante, const std::string& aNom);
// Vertical resolution of the screen (dots per inch).
int ResolutionEcranY();
