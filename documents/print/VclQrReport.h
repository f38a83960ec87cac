// The report component: one tabular list printed over as many pages as it
// needs. Its owner gives the line count and two events: OnDefinirColonne gives
// each page's table band its columns, OnLire makes a data line current. The
// report builds its page header (title, date and page number, base name,
// subtitle) and footer (footer text, owner notice), measures how many lines
// fit on a page and creates one table band per page.
//
// Calling order: set Police and Page; Mesurer; Preparer(lines, true); when it
// answers true, Lancer(preview wanted); then Liberer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/print/MoteurEtat.h"
#include "documents/print/VclQrBande.h"
#include "platform/Controls.h"

class QPaintDevice;
class QPagedPaintDevice;

using TOnDefinirColonne = std::function<void(TQRVCLReport* Sender, TQRVCLBande*& ABande)>;
// Sender: the band being printed.
using TOnLire = std::function<bool(TQRVCLBande* Sender, uint32_t ANumeroLigne)>;

// A label of the page header or footer.
struct TLibelleEtat {
  std::string Texte;       // Windows-1252
  std::string Expression;  // an expression label when not empty
  bool EstExpression = false;
  TPoliceEtat Police;
  TAlignment Alignement = taLeftJustify;
  double Haut = 0;  // millimetres from the band's top
  // Height in millimetres (the font's line height).
  double Hauteur() const;
};

class TQRVCLReport {
 public:
  TQRVCLReport();
  ~TQRVCLReport();
  TQRVCLReport(const TQRVCLReport&) = delete;
  TQRVCLReport& operator=(const TQRVCLReport&) = delete;

  // Published.
  TOnDefinirColonne OnDefinirColonne;
  TOnLire OnLire;
  bool Couleur = true;
  uint32_t LignesFixes = 1;
  uint32_t LignesFinHorsCadre = 0;
  bool ImprimeNomBaseEnTete = false;
  bool ImprimeDate = true;
  bool ImprimeNumeroPage = true;
  bool ImprimeEnteteDePage = true;
  bool ImprimePiedDePage = true;
  bool ImprimeCopyRight = true;
  int32_t ProportionFontBande = 0;
  double CoeffHauteurLigne = 1.0;

  // The report's font, page and output.
  TPoliceEtat Police;
  TPageEtat Page;
  TCibleImpression Cible;

  // Band heights of the last header build, millimetres.
  double HauteurEntete = 0;
  double HauteurPied = 0;

  // State.
  uint32_t NombrePages = 0;
  std::unique_ptr<TLibelleEtat> LibelleTitre, LibelleDatePage, LibelleNomBase, LibelleSousTitre, LibellePied,
      LibelleCopyRight;
  bool LibererLibellesApresMesure = true;
  int32_t PixelsParPouceX = 0;
  TFontStyles StyleTexteAMesurer = 0;
  bool TraitsLignes = false, TraitsColonnes = false, Encadrement = false;
  bool EnMesure = false;
  // Asks the print screen that owns the report to close as soon as it is
  // active (set by whoever drives the report when there is nothing left to do).
  bool FermerFiche = false;
  std::string TitrePage, SousTitrePage, PiedPage;
  uint32_t CompteurLignes = 0;
  uint32_t NombreLignes = 0;
  double HauteurLigne = 0;
  double HauteurUtile = 0;
  double LargeurUtile = 0;
  uint32_t LignesParPage = 0;
  double LargeurCaractereW = 0, LargeurChiffre = 0;
  std::string TexteAMesurer, PoliceTexteAMesurer;
  int32_t TailleTexteAMesurer = 0;
  int32_t NombreLignesTexteMesure = 0;
  double LargeurTexteMesure = 0;
  uint32_t NumeroBandeEnCours = 0;
  std::string NomBase;

  void Mesurer();
  bool Preparer(uint32_t ANombreLignes, bool AMesurer);
  // Preview when AApercu, else print; answers not AApercu.
  bool Lancer(bool AApercu);
  void Liberer();
  void AjouterBande(uint32_t aPage);
  void ConstruireEnteteEtPied();

  // The table band of page i (from 0) of the last preparation.
  TQRVCLBande* Bande(uint32_t aPage) const;
  // Generates every page on a device that is already configured (print, PDF, preview).
  void Generer(QPagedPaintDevice& aPeripherique);
  // The same on any device, aNouvellePage starting each page after the first.
  void Generer(QPaintDevice& aPeripherique, const std::function<void()>& aNouvellePage);
  // Generates to a PDF file; false when it cannot be written.
  bool GenererPdf(const std::string& aFichier);

  // The owner notice printed in the footer, without its year.
  static const char* const TexteCopyRight;

 private:
  void PeindreFondPage(TCanevasEtat& aCanvas);
  void DessinerLibelle(TCanevasEtat& aCanvas, const TLibelleEtat* aLibelle, double aHautBande, int aPage);
  void LibererLibelles();
  // The page the last measure was made on: a line count is good for it only.
  std::vector<double> PageMesuree() const;
  std::vector<double> pageMesuree_;
  std::vector<std::unique_ptr<TQRVCLBande>> bandes_;
};

// Replaces the preview (tests, or a program without a display); nullptr: the
// print preview dialog.
using TProcApercu = std::function<void(TQRVCLReport& aEtat)>;
void DefinirApercuEtat(TProcApercu aProc);
