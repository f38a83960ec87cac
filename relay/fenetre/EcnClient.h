// The server-choice screen of the relay: main servers heard by presence and
// servers entered by address ("Client.cfg"), the discovery UDP port and the
// upstream connection mode; connecting hands the chosen server to the
// controller (state 2). Also the port check shared by the pages that ask a port.
#pragma once

#include <string>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierClientCfg.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

// 0 free range (49152..65535), 1 service not found, 2 invalid, 3 reserved range (1..49151).
int VerifierPort(const std::string& aTexte, const char* aProtocole, int aNumeroProtocole, int& aPort);
// Checks a typed port (blanks removed) for "udp" (0) or "tcp" (1), telling
// the operator what is wrong; true when accepted. aTexte gets the port text kept.
bool AccepterPortSaisi(std::string& aTexte, int aProtocole);
// The in-place entry of a port over a rectangle of a control, then AccepterPortSaisi.
bool SaisirPort(std::string& aTexte, int aProtocole, TWinControl* aControle, TRect aRect);

class TEcranClient : public TForm {
  VESTRAL_CLASSE(TEcranClient)
 public:
  TEcranClient(TComponent* AOwner, TControleurRelais& aControleur, TFichierClientCfg& aClientCfg);

  TControleurRelais& Controleur;
  TFichierClientCfg& ClientCfg;
  TKalPanel *PanelTitre, *PanelTitreConnections, *PanelSaisiePortDEnvoiUDP, *PanelTitreConnexionDirecte,
      *PanelListeDirecte, *PanelMode;
  TLabel *LabelTitreVESTRAL, *LabelTitreConnexion, *LabelPortUdp, *LabelConnexionDirecte1, *LabelConnexionDirecte2,
      *LabelConnexionDirecte3, *LabelAdresseIpMachine, *LabelPortTcpEcoute;
  TButton *BtnDefaut, *BtnConnection, *BtnCreerRaccourci;
  TRadioButton *RBConnexionParClient, *RBConnexionParServeur;
  TEdit* EditPortTcpEcouteClient;
  TKalStringList *ListeConnections, *ListeConnexionsDirectes;
  TPageControl* OngletConnexion;
  TTabSheet *TabConnexionEtablissement, *TabConnexionHorsEtablissement;
  TLabel* LabelCommentaire1;
  // Outside the establishment: [0] first, [1] second establishment.
  TEdit *EditAdresseIP[2], *EditPortTCP[2], *EditDescription[2];
  TButton* ButtonConnecter[2];
  TMainMenu* MenuClient;
  TMenuItem *MenuFichier, *CmdActiverClient, *SeparateurActiverClient, *CmdConnexion,
      *CmdModifierLesParametresDeConnexion, *CmdQuitter, *MenuAide, *CmdAPropos, *CmdAfficherSuiviConnections;

  void ActualiserListes();
  void AfficherPortUdp();
  // Rows of the direct list (records of kind 0, in address order).
  int NombreServeursDirects() const;
  bool ServeurDirect(int aRang, ServeurClient& aServeur) const;
  // Adds a direct server as the entry row does; false for an address already there.
  bool AjouterServeurDirect(const std::string& aAdresse, const std::string& aPort, const std::string& aDescription);
  // Changes a cell of the direct server of that rank (0 address, 1 port, 2 description)
  // and saves "Client.cfg"; an address another direct server has is refused.
  bool ModifierServeurDirect(int aRang, int aColonne, const std::string& aTexte);
  // Deletes the direct server of that rank (its record of "Client.cfg").
  bool SupprimerServeurDirect(int aRang);
  void BtnConnectionClick();
  // A desktop shortcut that starts the relay on the selected server.
  void BtnCreerRaccourciClick();
  void RBConnexionParClientClick();
  void RBConnexionParServeurClick();
  void ChangerPortUdp(const std::string& aPort);
  // Fills the outside tab from the two establishment records of "Client.cfg".
  void ChargerEtablissements();
  // Stores both establishments from their fields (replacing their records) and saves "Client.cfg".
  void EnregistrerEtablissements();
  // Connects to establishment 1 or 2 with the texts of its fields.
  void ButtonConnecterClick(int aEtablissement);
  void OngletConnexionChange();
  void ListeConnectionsSurSelection(TKalStringList* aListe);
  // One cell of the entry row (0 address, 1 port, 2 description, which adds the server).
  void SaisirEntreeNouveauServeur(int aColonne, TypeToucheDeValidation& aTouche, bool& aContinuer);

 private:
  void ActualiserControlesMode();
  std::string entreeAdresse_, entreePort_ = "49300";
};
