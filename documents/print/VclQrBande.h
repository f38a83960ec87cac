// The table band: one page of a report's table. The report places one band per
// page; the report's owner gives each band its columns (a width in millimetres
// and a cell drawing procedure). Printing walks the page's rows (the fixed
// title rows, then the data rows), makes each data line current through the
// report's OnLire and draws the separator lines and the frame; during the
// report's measuring pass the same call measures instead of drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "documents/print/MoteurEtat.h"

class TQRVCLReport;
class TQRVCLBande;

struct EtatCellule {
  bool LigneFixe = false;
  bool LigneDonnees = false;
  bool PremiereLigneDonnees = false;
  bool DerniereLignePage = false;
  bool DerniereLigne = false;
  bool LigneLue = false;
};

// ALigne: the row on the page from 0; ARect: the cell in device pixels.
using ProcDessinCellule =
    std::function<void(TQRVCLBande* ABande, uint32_t ALigne, EtatCellule& AEtat, TCanevasEtat& ACanvas, TRect& ARect)>;

struct ColonneBande {
  double Numero = 0;   // 1-based position
  double Largeur = 0;  // millimetres
  uint8_t Octet = 0;   // the owner's values, not read by the band
  int32_t Valeur = 0;
  ProcDessinCellule Procedure;
};

// Shared with the report: columns added to the band created last, and the
// print origin (millimetres) of the band being printed.
extern int32_t NombreColonnesAjoutees;
extern double OrigineBandeX;
extern double OrigineBandeY;

// Edges of TracerBords.
constexpr uint8_t BordHaut = 8, BordDroit = 4, BordBas = 2, BordGauche = 1;

class TQRVCLBande {
 public:
  explicit TQRVCLBande(TQRVCLReport* aEtat);
  ~TQRVCLBande();
  TQRVCLBande(const TQRVCLBande&) = delete;
  TQRVCLBande& operator=(const TQRVCLBande&) = delete;

  bool Tableau_Titre = true;
  bool Tableau_Couleurs = false;
  double Hauteur = 0;       // millimetres
  double HauteurLigne = 0;  // millimetres

  TQRVCLReport* Etat() const { return etat_; }
  int RecupereNombreColonnes() const { return static_cast<int>(colonnes_.size()); }
  const std::vector<ColonneBande>& Colonnes() const { return colonnes_; }
  void AjouterColonne(uint8_t AOctet, int32_t AValeur, double ALargeur, ProcDessinCellule AProcedure);
  void ViderColonnes();

  // In black and white every colour but black, grey, silver and the button face prints black.
  void AppliquerCouleurTexte(TCanevasEtat& ACanvas, TColor ACouleur, TFontStyles AStyle) const;
  static void TracerBords(TCanevasEtat& ACanvas, const TRect& ARect, TColor ACouleur, uint8_t ABords);
  // Makes a cell span rows AFirst to ALast of the page.
  void RectangleLignes(const TCanevasEtat& ACanvas, TRect& ARect, uint32_t APremiere, uint32_t ADerniere) const;
  void EcrireTexte(TCanevasEtat& ACanvas, TRect ARect, std::string ATexte, uint32_t AFormat, bool ATronquer,
                   const std::string& ASuffixe) const;
  // Shortens a text until it fits the width (0: the rectangle's) with the suffix; true when cut.
  static bool AjusterTexte(std::string& ATexte, const TCanevasEtat& ACanvas, int ALargeur, const std::string& ASuffixe,
                           const TRect& ARect);

  // Prints (or measures, while the report measures) the band with its
  // top-left corner at (aX, aY) millimetres on the page.
  void Print(TCanevasEtat& ACanvas, double aX, double aY);

 private:
  void Mesurer(TCanevasEtat& ACanvas);
  TQRVCLReport* etat_;
  std::vector<ColonneBande> colonnes_;
};
