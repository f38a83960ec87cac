// Gauge: a frame with a filled part for a value between a start and an end,
// the start and end written beside it, and optionally a position marker with
// the current value and the remainder.
#pragma once

#include <cstdint>

#include "platform/StdCtrls.h"

class TJauge : public TCustomPanel {
  VESTRAL_CLASSE(TJauge)
 public:
  explicit TJauge(TComponent* AOwner = nullptr);

  uint32_t Depart() const { return depart_; }
  void SetDepart(uint32_t v);
  uint32_t Arrive() const { return arrive_; }
  void SetArrive(uint32_t v);
  uint32_t Progress() const { return progress_; }
  void SetProgress(uint32_t v);
  TColor CouleurGauche() const { return gauche_; }
  void SetCouleurGauche(TColor c);
  TColor CouleurDroite() const { return droite_; }
  void SetCouleurDroite(TColor c);
  TColor CouleurFond() const { return fond_; }
  void SetCouleurFond(TColor c);
  bool DepartVisible() const { return departVisible_; }
  void SetDepartVisible(bool v);
  bool ArriveVisible() const { return arriveVisible_; }
  void SetArriveVisible(bool v);
  bool ProgressVisible() const { return progressVisible_; }
  void SetProgressVisible(bool v);
  bool ResteVisible() const { return resteVisible_; }
  void SetResteVisible(bool v);

  // Lays the parts out (run before every paint).
  void DisposerJauge();
  void Paint() override;

  TPanel* CadreJauge;
  TPanel* PartieGauche;
  TPanel* PartieDroite;
  TPanel* RepereProgression;
  TLabel* LibelleDepart;
  TLabel* LibelleArrive;
  TLabel* LibelleProgression;
  TLabel* LibelleReste;

 private:
  void AfficherLibelle(TLabel* l, bool visible, uint32_t valeur);
  uint32_t depart_ = 0, arrive_ = 10, progress_ = 0;
  TColor gauche_ = 0, droite_ = 0, fond_;
  bool departVisible_ = true, arriveVisible_ = true, progressVisible_ = false, resteVisible_ = false;
};
