// The process-wide printer object: the machine's printers, the selected one
// with its device settings, and the context printed on. Without a printer it
// prints to a PDF file (FichierPdf). This unit lives in its own library so that
// only the programs that print link the print support.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

class QPrinter;
class QPainter;

VESTRAL_EXCEPTION(EKalPrinter, Exception, "Erreur d'imprimante")

struct TKalPrinterDevice {
  std::string Driver, Device, Port;
};

// Printers as the system reports them (replaceable in tests).
struct ImprimantesSysteme {
  std::vector<TKalPrinterDevice> Imprimantes;
  std::string ParDefaut;  // name of the default printer, empty when none
};
using TSourceImprimantes = std::function<ImprimantesSysteme()>;
void DefinirSourceImprimantes(TSourceImprimantes aSource);  // nullptr: the system's

// Drawing on the printed page, in device pixels; texts are Windows-1252.
class TCanevasImprimante {
 public:
  TFont Font;
  TPen Pen;
  void TextOut(int x, int y, const std::string& t);
  int TextHeight(const std::string& t);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int l, int t, int r, int b);
  QPainter* Peintre() const { return peintre_; }
 private:
  friend class TKalPrinter;
  void appliquer();
  QPainter* peintre_ = nullptr;
  std::function<void()> avantDessin_;
  TPoint pos_{};
};

class TKalPrinter {
 public:
  TKalPrinter();
  ~TKalPrinter();
  TKalPrinter(const TKalPrinter&) = delete;
  TKalPrinter& operator=(const TKalPrinter&) = delete;

  // Entry names; the devices in Peripheriques() at the same index.
  const std::vector<std::string>& ListeImprimantes();
  const std::vector<TKalPrinterDevice>& Peripheriques();
  int IndexImprimante();
  void ChoisirImprimanteParDefaut();
  void ChoisirImprimante(const std::string& aDevice, const std::string& aDriver, const std::string& aPort,
                         std::vector<uint8_t> aReglages = {});
  // 0 none, 1 information context, 2 device context.
  void AffecterEtat(int aEtat);
  int Etat() const { return etat_; }
  void VerifierImpression(bool aAttendue) const;
  // Starts a document on the selected printer (or the PDF file): device context, page 1.
  void DebutDocument(const std::string& aTitre);
  void FinPage();
  void FinDocument();
  void TerminerImpression();
  void Abandonner();

  bool Impression() const { return impression_; }
  bool Abandonne() const { return abandonne_; }
  int NumeroPage() const { return page_; }
  uint8_t Capacites() const { return capacites_; }
  const std::vector<uint8_t>& Reglages() const { return reglages_; }
  TCanevasImprimante& Canvas() { return canvas_; }
  // Page size in device pixels (0 without a device context).
  int LargeurPage() const;
  int HauteurPage() const;

  // Output file used when no printer of the system is selected.
  std::string FichierPdf;

 private:
  void fermer();
  std::unique_ptr<std::vector<std::string>> noms_;
  std::vector<TKalPrinterDevice> peripheriques_;
  int index_ = -1;
  bool impression_ = false, abandonne_ = false, pageEnAttente_ = false;
  int page_ = 0;
  uint8_t capacites_ = 0;
  int etat_ = 0;
  std::vector<uint8_t> reglages_;
  std::string titre_;
  std::unique_ptr<QPrinter> imprimante_;
  std::unique_ptr<QPainter> peintre_;
  TCanevasImprimante canvas_;
};

// The process-wide object, created on first use; freed by LibererKalPrinter.
TKalPrinter& KalPrinter();
void LibererKalPrinter();
// Registers the unit (start and end) in the program's unit list.
void EnregistrerUniteVCLPrint();
