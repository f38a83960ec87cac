// The relay's main window: a view of the controller's start-up state machine
// (which windows show in which state), the state of the server half, the side
// buttons with their password-guarded pages, activation, and closing. Every
// state change is the controller's; the window only shows it and hands the
// operator's choices back. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/ServiceManager.h"
#include "platform/StdCtrls.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierClientCfg.h"
#include "ui/VCLBtns.h"
#include "ui/vclpanel.h"

class TEcranClient;
class TEcranConnexionSPR;

// Asks the super-user password before a guarded command; true when given.
extern std::function<bool()> DemanderMotDePasseSPR;

// Service registration from the window's menu: the service manager and the
// description of the relay's service (set by the program; without them the
// service items stay hidden). Tests give a folder service manager.
extern std::function<std::unique_ptr<ServiceManager>()> GestionnaireServicesRelais;
extern std::function<DescriptionService(const TControleurRelais&)> DescriptionServiceRelais;

class TEcranPrincipalRelais : public TForm, public IObservateurRelais {
  VESTRAL_CLASSE(TEcranPrincipalRelais)
 public:
  TEcranPrincipalRelais(TComponent* AOwner, TControleurRelais& aControleur, TFichierClientCfg& aClientCfg);
  ~TEcranPrincipalRelais() override;

  TControleurRelais& Controleur;
  TFichierClientCfg& ClientCfg;
  TEcranClient* EcranClient = nullptr;
  TEcranConnexionSPR* EcranConnexionSPR = nullptr;

  TKalPanel *KalPanelTitre, *KalPanelInfosBase, *KalPanelGeneral, *KalPanelImage, *PanelStatus;
  TLabel *LabelTitreRelais, *LabelSousTitreRelais, *LabelTitreBase, *LabelNomBase, *LabelEtat, *LabelEtatOmbre,
      *LabelAccueil;
  TKalSpeedButton *BtnAccesClient, *BtnParametresConnexion, *BtnParametresSecurite;
  TButton* BtnActivation;
  TMainMenu* MenuCharge;
  TMenuItem *MenuFichier, *CmdActiverServeur, *CmdEnregistrerLeService, *CmdDesEnregistrerLeService, *CmdQuitter,
      *MenuAide, *Apropos1, *CmdAfficherSuiviConnections, *CmdDebugCompteur;
  bool ServiceEnregistre = false;
  bool DemanderMotDePasseAdministrateur = false;

  void CmdActiverServeurClick();
  void AfficherEtatRelais();
  void AfficherImageAccueil();
  void ActualiserListeUtilisateurs();
  void AfficherNomBase(const std::string& aNom);
  void BtnAccesClientClick();
  void BtnParametresConnexionClick();
  void BtnParametresSecuriteClick();
  void AproposClick();
  void CmdAfficherSuiviConnectionsClick();
  void CmdEnregistrerLeServiceClick();
  void CmdDesEnregistrerLeServiceClick();
  // Recomputes ServiceEnregistre and sets the service items.
  void ActualiserMenusService();
  // Closing: true when the window may close (password and question while active).
  bool FormCloseQuery();
  // Closes the pages, saves "Relais.cfg", stops everything, ends the loop.
  void FormClose();
  // The same text as the log timer's callbacks of the security pages.
  std::string TexteCombineSecurite() const;

  // IObservateurRelais
  void EtatDemarrageChange(int32_t aEtat) override;
  void ActivationServeurChangee() override;
  void ClientsChanges() override;
  void MessageOperateur(const std::string& aTexte) override;

 private:
  void BoutonPresse(TKalSpeedButton* aBouton);
  void RetablirBoutonActif();
  void SurModificationParametresSecurite(const std::string& aTexte);
  void SurAffichageConnexionsSecurite();
  void SurActualisationPanneauSecurite();
  void SauverParametres();
  bool ferme_ = false;
};

// Builds the windows over the controller (window mode on), installs the idle
// handler and shows the server choice (or connects to the server named).
TEcranPrincipalRelais* CreerModeFenetre(TControleurRelais& aControleur, TFichierClientCfg& aClientCfg,
                                        const std::string& aAdresse, const std::string& aPort);
void LibererModeFenetre(TEcranPrincipalRelais* aPrincipal);
