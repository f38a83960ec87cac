// The relay login window: the super-user's password, with which the relay
// logs in to the main server (state 6 waits for it).
#pragma once

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "relay/ControleurRelais.h"
#include "ui/vclpanel.h"

class TEcranConnexionSPR : public TForm {
  VESTRAL_CLASSE(TEcranConnexionSPR)
 public:
  TEcranConnexionSPR(TComponent* AOwner, TControleurRelais& aControleur);
  TControleurRelais& Controleur;
  TKalPanel *PanelServeurHttp, *PanelBoutons, *KalPanelHttpCode, *KalPanelHttpMdp;
  TLabel *LabelHttpCode, *LabelHttpMdP;
  TButton *BAnnuler, *BValider;
  std::string MotDePasse;  // upper case

  void FormShow();
  // The typed password (what the entry over the panel gives).
  void DefinirMotDePasse(const std::string& aTexte);
  void PHttpUserPasswordClick();
  void BValiderClick();
  void BAnnulerClick();
};
