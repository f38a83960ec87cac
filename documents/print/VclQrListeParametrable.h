// The panel on which the user arranges the columns of a printed list: a
// sortable list whose column order and widths the user changes, under a strip
// showing how much of the page width prints (the printed zone, with its width
// in millimetres) and, after a red bar, what falls outside. When the printable
// width changes (orientation, margins) every column is rescaled so that it
// keeps its width in millimetres.
#pragma once

#include <string>

#include "platform/StdCtrls.h"
#include "ui/VCLStLst.h"

class TQRVCLListeParametrable : public TCustomPanel {
  VESTRAL_CLASSE(TQRVCLListeParametrable)
 public:
  explicit TQRVCLListeParametrable(TComponent* AOwner = nullptr);
  ~TQRVCLListeParametrable() override;

  TColor CouleurTexteZoneImprimee() const { return couleurTexte_; }
  void SetCouleurTexteZoneImprimee(TColor c);
  TColor CouleurBandeListe() const { return couleurBande_; }
  void SetCouleurBandeListe(TColor c);
  TColor CouleurSeparation() const { return couleurSeparation_; }
  void SetCouleurSeparation(TColor c);
  double RapportPositionHorsZone() const { return rapport_; }
  void SetRapportPositionHorsZone(double v);
  int NombreLignesTitre() const { return lignesTitre_; }
  void SetNombreLignesTitre(int v);
  int NombreTris() const { return Liste->NombreTris(); }
  void SetNombreTris(int v) { Liste->SetNombreTris(v); }
  int HauteurLigneListe() const { return Liste->Liste()->DefaultRowHeight(); }
  void SetHauteurLigneListe(int v) { Liste->Liste()->SetDefaultRowHeight(v); }

  TMovedEvent SurColonneDeplacee;
  TSizeEvent SurTailleColonneChangee;
  TTrisChangesEvent SurTrierColonnes;
  TSelectEvent SurDefinirColonne;
  TChaineEvent SurAccederInfoFantome;
  TSelectEvent ActualiserPointeurInfosColonne;

  int LargeurZoneImprimee = 0;  // millimetres, 0 until set
  int LargeurZonePixels = 0;
  int LargeurInterieure = 0;

  void CreateWnd();
  void TraduireLibelles();
  std::string TexteZoneImprimee() const;
  int PixelsDeMillimetres(int aMillimetres) const;
  void DefinirZoneImprimee(int aMillimetres);
  void ReechelonnerColonnes(int aAncienneLargeur);
  void Redimensionner();
  void SuivreDefilement(int aAncienne, int aNouvelle);

  TKalSortedStringList* Liste = nullptr;
  TPanel *PanneauExterieur = nullptr, *PanneauInterieur = nullptr, *Bandeau = nullptr, *PanneauAide = nullptr,
         *PanneauClient = nullptr;
  TLabel *LibelleZone = nullptr, *LibelleHorsZone = nullptr, *AideHaut = nullptr, *AideBas = nullptr;
  TPanel* Separation = nullptr;

 private:
  void Actualiser() {
    if (ActualiserPointeurInfosColonne) ActualiserPointeurInfosColonne(this);
  }
  TColor couleurTexte_ = clWhite, couleurBande_ = clBtnShadow, couleurSeparation_ = clRed;
  double rapport_ = 0.8;
  int lignesTitre_ = 1;
  std::string prefixe_ =
                  "Zone imprim\xE9"
                  "e :",
              unite_ = "mm";
};
