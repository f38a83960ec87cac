// The internet parameters dialogs: sender, outgoing server, optional SMTP
// login (new dialog only) and proxy. Each check box enables its panel;
// closing with the login box checked and no account is refused. Registered
// as the dialog of users/ParametresInternet.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "users/ParametresInternet.h"

class TNewFicheParametreInternet : public TForm {
  VESTRAL_CLASSE(TNewFicheParametreInternet)
 public:
  TNewFicheParametreInternet(TComponent* AOwner, bool aAvecAuthentification);
  void Charger(const TypeInfosInternet& aInfos);
  void Lire(TypeInfosInternet& aInfos) const;

  TEdit *EditNom, *EditEmail, *EditReply, *EditServeurSMTP, *EditPortSMTP, *EditCompte, *EditMotDePasse,
      *EditServeurProxy, *EditPortProxy;
  TCheckBox *CheckAuthentification, *CheckProxy;
  TPanel *PanelAuthentification, *PanelProxy;
  TButton* BtnValider;
  void BtnValiderClick(TObject* Sender);

 private:
  void ActiverPanneaux();
  // The check made on every close ("Valider" or the close box): False, with its message, when refused.
  bool PeutFermer();
  bool avecAuthentification_;
};

// The dialog as users/ParametresInternet calls it.
int AfficherFicheParametresInternet(TypeInfosInternet& aInfos, bool aAvecAuthentification);
