// Interruptible wait windows: a picture, a text, an "interrupt" button that
// asks for confirmation, and an optional gauge moved by the running procedure.
#pragma once

#include "ui/Patience.h"
#include "ui/VCLBtns.h"
#include "ui/VclJauge.h"
#include "ui/vclpanel.h"

class TFormePatienceInterruptible : public TFormePatience {
  VESTRAL_CLASSE(TFormePatienceInterruptible)
 public:
  TFormePatienceInterruptible(TComponent* AOwner, const std::string& aMessage, const std::string& aLegendeBouton,
                              const std::string& aLegendeGeneration);
  TGraphicPanel* Texte;
  TKalSpeedButton* Interrompre;
  TKalPanel* PanelJauge;
  TLabel* LabelGeneration;
  TJauge* Jauge;
  bool Interrompu = false;
  void InterrompreClick(TObject* Sender);
 protected:
  virtual std::string Question() const = 0;
  virtual void ApresInterruption() {}
};

class TPatienceInterruption : public TFormePatienceInterruptible {
  VESTRAL_CLASSE(TPatienceInterruption)
 public:
  TPatienceInterruption(TComponent* AOwner, const std::string& aMessage);
 protected:
  std::string Question() const override;
  void ApresInterruption() override;
};

// Ends the web request of the SMS sending form when that form exists (set by the documents layer).
using TProcDeconnexionSMS = void (*)();
extern TProcDeconnexionSMS CrochetDeconnexionHTTPSMS;

extern TPatienceInterruption* PatienceInterruptionCourante;
void PatienterAvecInterruption(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                               bool aBoutonVisible);

// Runs a procedure under an interruptible window made the current one; the window goes in every case.
namespace PatienceInterruption_detail {
template <class F>
void Executer(F* f, F*& courante, const TProcedurePatience& aProcedure, bool aAvecJauge, bool aBoutonVisible) {
  courante = f;
  struct Fin {
    F* f;
    F*& courante;
    ~Fin() {
      f->Terminer();
      if (courante == f) courante = nullptr;
      delete f;
    }
  } fin{f, courante};
  if (aAvecJauge) {
    f->PanelJauge->Show();
    f->Texte->Hide();
    f->Interrompre->SetVisible(aBoutonVisible);
  } else {
    f->Interrompre->Show();
  }
  f->Show();
  f->Repaint();
  if (aProcedure) aProcedure();
}
}  // namespace PatienceInterruption_detail
