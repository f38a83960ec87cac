// A light hint window and a controller that shows one for registered
// controls after the mouse has rested on them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"

// Notifications counted as hint-ending messages besides the raw keyboard and mouse ones.
constexpr unsigned CM_APPKEYDOWN = CM_BASE + 22, CM_APPSYSCOMMAND = CM_BASE + 23;

// Process-wide hint delay (ms), 400 at start.
extern int DelaiBulle;

class TzHintWindow : public TCustomControl {
  VESTRAL_CLASSE(TzHintWindow)
 public:
  explicit TzHintWindow(TComponent* AOwner = nullptr);
  virtual void ActiverBulle(TRect aRect, const std::string& aTexte);
  virtual void ActiverBulleDonnees(TRect aRect, const std::string& aTexte, void* aDonnees);
  virtual TRect CalculerRectangleBulle(int aLargeurMax, const std::string& aTexte, void* aDonnees);
  virtual bool EstMessageBulle(unsigned aMessage) const;
  void LibererBulle();
  void Paint() override;
  void Dispatch(TMessage& m) override;
};

class THintController : public TzHintWindow {
  VESTRAL_CLASSE(THintController)
 public:
  using TRappelBulle = std::function<bool(void* aDonnees, TPoint aCurseur)>;
  explicit THintController(TComponent* AOwner = nullptr);
  ~THintController() override;
  void Enregistrer(TControl* aControle, TRappelBulle aRappel, void* aDonnees = nullptr);
  // The mouse rests on a registered control: the controller waits for its timer.
  void Survoler(TControl* aControle);
  void Reinitialiser();
  void Tic();
  void MouseMove(TShiftState Shift, int X, int Y) override;
  int Etat() const { return etat_; }
  TTimer* Minuterie;

 private:
  struct Entree {
    TControl* Controle;
    TRappelBulle Rappel;
    void* Donnees;
  };
  std::vector<Entree> entrees_;
  TControl* courant_ = nullptr;
  int compteur_ = 0;
  int etat_ = 0;
};

// The process-wide controller (created on first use, freed by LibererControleurBulles).
THintController* ControleurBulles();
void LibererControleurBulles();
