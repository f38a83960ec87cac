// The connection parameters page: the relay's UDP and TCP listening ports,
// changed while the server half is stopped; closing the page saves "Relais.cfg".
#pragma once

#include <functional>
#include <string>

#include "link/VclServeur.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

class TFicheParametresConnexion : public TForm {
  VESTRAL_CLASSE(TFicheParametresConnexion)
 public:
  TFicheParametresConnexion(TComponent* AOwner, TKoServeurRelais& aServeur);
  TKoServeurRelais& Serveur;
  TKalPanel *PanelParametresConnexion, *PanelTitreConnections, *PanelSaisiePortDEcouteUDP, *PanelSaisiePortDEcouteTCP;
  TLabel *LabelMessage, *LabelPortDEcouteUDP, *LabelCommentaireUDP, *LabelPortDEcouteTCP, *LabelCommentaireTCP,
      *LabelAdresseIP, *ListAdressesIp, *LabelPortTCP, *LabelValeurPortTCP;
  TButton* BtnDefaut;
  TKalStringList* ListClientsAContacter;

  void ActualiserParametresConnexion();
  // A port typed for UDP (0) or TCP (1): checked, then applied when accepted.
  bool ChangerPort(int aTag, const std::string& aTexte);
  void PanelSaisiePortClick(int aTag);
  void BtnDefautClick();
};

extern TFicheParametresConnexion* FicheParametresConnexion;
extern bool ParametresConnexionAffiche;
// Saves "Relais.cfg" from the server half (set by the main window).
extern std::function<void()> SauverParametresRelaisFenetre;
void AfficherParametresConnexion(TWinControl* aHote, TKoServeurRelais& aServeur);
void FermerParametresConnexion();
void ActualiserParametresConnexion();
