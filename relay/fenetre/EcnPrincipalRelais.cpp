/*
 * Runs the relay's main window and sets up and tears down its windowed mode. The controller holds
 * the start-up state and reports to this window as its observer; the state number decides which of
 * the main, server-choice and login windows is visible and enabled. Another refresh redraws what
 * depends on the server half being active. The band buttons swap pages inside KalPanelGeneral, and
 * the pages' own flags tell which one is open, so the others are closed before a new one is shown.
 * Teardown has to detach the idle handler, hooks and observer before the windows are deleted.
 */
#include "relay/fenetre/EcnPrincipalRelais.h"

#include <vector>

#include "core/Version.h"
#include "link/ConnexionLien.h"
#include "link/Utilisateurs.h"
#include "link/VclProtocole.h"
#include "link/VersionProduit.h"
#include "platform/BoucleEvenements.h"
#include "relay/FichesRelais.h"
#include "relay/FichierParametresRelais.h"
#include "relay/MajFtp.h"
#include "relay/fenetre/Composants.h"
#include "relay/fenetre/CrochetsFenetre.h"
#include "relay/fenetre/EcnAPropos.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnConnexionSPR.h"
#include "relay/pages/EcnPanneauControleSecuriteClientServeur.h"
#include "relay/pages/EcnParametreSecuriteClientServeur.h"
#include "relay/pages/EcnParametresConnexion.h"
#include "relay/pages/EcnUtilisateursConnectes.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"
#include "ui/ZelSaisie.h"
#include "users/NetUser.h"

VESTRAL_CLASSE_IMPL(TEcranPrincipalRelais, TForm)

std::function<bool()> DemanderMotDePasseSPR = [] {
  // Any non-zero answer counts as accepted. The check is held in a std::function, so it can be
  // replaced without touching the commands that call it.
  return DemanderConnexion(TraduireCle("EcnServeurPrincipalConnectionAdministrateur"), "SPR", "", true) != 0;
};

// Both hooks must be assigned for the service commands to appear; with either one empty,
// Gestionnaire returns null and ActualiserMenusService hides the two menu items.
std::function<std::unique_ptr<ServiceManager>()> GestionnaireServicesRelais;
std::function<DescriptionService(const TControleurRelais&)> DescriptionServiceRelais;

namespace EcnPrincipalRelais_detail {
// Gives null when a hook is empty, when the factory returns nothing or when the manager is not
// available, so callers need a single null test.
std::unique_ptr<ServiceManager> Gestionnaire() {
  if (!GestionnaireServicesRelais || !DescriptionServiceRelais) return nullptr;
  auto g = GestionnaireServicesRelais();
  // The explicit move is needed because a local inside a conditional expression is not moved
  // implicitly, and a unique_ptr cannot be copied.
  return g && g->Disponible() ? std::move(g) : nullptr;
}

std::string TexteVersion() { return VersionProduitTexte; }

TKalSpeedButton* BoutonBande(TEcranPrincipalRelais* f, int aGauche, const std::string& aTexte) {
  auto* b = new TKalSpeedButton(f);
  b->SetParent(f->KalPanelTitre);
  b->SetBounds(aGauche, 8, 124, 68);
  b->SetFlat(true);
  b->SetTransparent(true);
  // One shared group keeps at most one band button down, and AllowAllUp permits none, which is the
  // case when no page is open.
  b->SetGroupIndex(1);
  b->SetAllowAllUp(true);
  b->SetLayout(blGlyphTop);
  b->SetWordWrap(true);
  b->SetParentFont(false);
  b->Font().Name = "Arial";
  b->Font().Height = -13;
  b->Font().Style = fsBold;
  b->Font().Color = clWhite;
  b->SetCaption(aTexte);
  return b;
}
}  // namespace EcnPrincipalRelais_detail

// The server-choice and login windows are not made here: CreerModeFenetre attaches them
// afterwards, so nothing reached from this constructor may count on them.
TEcranPrincipalRelais::TEcranPrincipalRelais(TComponent* AOwner, TControleurRelais& aControleur,
                                             TFichierClientCfg& aClientCfg)
    : TForm(AOwner), Controleur(aControleur), ClientCfg(aClientCfg) {
  using namespace EcnPrincipalRelais_detail;
  PreparerDialogue(*this, "EcranPrincipalRelais", 800, bsfSingle, biSystemMenu | biMinimize);
  SetClientHeight(600);

  KalPanelTitre = CreerPanel(this, this, alTop, 0, 0, 800, 84, CouleurBandeRelais);
  LabelTitreRelais = CreerLabel(this, KalPanelTitre, 18, 10, "VESTRAL Relais", 28, fsBold, clWhite);
  // The literal is cut after \xE9 because a hexadecimal escape takes every hex digit that follows,
  // and the "c" of the next letters would be read as part of it.
  LabelSousTitreRelais = CreerLabel(this, KalPanelTitre, 20, 50,
                                    "Relais s\xE9"
                                    "curis\xE9",
                                    15, fsItalic, clWhite);
  BtnAccesClient = BoutonBande(this, 408, "Utilisateurs connect\xE9s");
  BtnParametresConnexion = BoutonBande(this, 536, "Param\xE8tres de connexion");
  BtnParametresSecurite = BoutonBande(this, 664,
                                      "Param\xE8tres de s\xE9"
                                      "curit\xE9");

  KalPanelInfosBase = CreerPanel(this, this, alTop, 0, 84, 800, 28, clWhite);
  LabelTitreBase = CreerLabel(this, KalPanelInfosBase, 8, 6, " Base : ", 13, fsBold);
  LabelNomBase = CreerLabel(this, KalPanelInfosBase, 70, 6, "", 13, 0, clNavy);

  PanelStatus = CreerPanel(this, this, alBottom, 0, 552, 800, 48);
  PanelStatus->SetBevelOuter(bvRaised);
  // The shadow carries the same text as LabelEtat, two pixels further right and down;
  // AfficherEtatRelais keeps the two captions equal.
  LabelEtatOmbre = CreerLabel(this, PanelStatus, 16, 14, "", 19, fsBold);
  LabelEtat = CreerLabel(this, PanelStatus, 14, 12, "", 19, fsBold);
  BtnActivation = CreerBouton(this, PanelStatus, 568, 10, 220, 28, "");

  MenuCharge = new TMainMenu(this);
  MenuCharge->Name = "MenuCharge";
  MenuFichier = AjouterElementMenu(MenuCharge->Items(), "Fichier1", "&Fichier");
  CmdActiverServeur = AjouterElementMenu(MenuFichier, "CmdActiverServeur", "",
                                         [this](TObject*) { CmdActiverServeurClick(); });
  CmdEnregistrerLeService =
      AjouterElementMenu(MenuFichier, "CmdEnregistrerLeService", "Ex\xE9" "cuter comme un service NT",
                         [this](TObject*) { CmdEnregistrerLeServiceClick(); });
  CmdDesEnregistrerLeService =
      AjouterElementMenu(MenuFichier, "CmdDesEnregistrerLeService", "Ne plus ex\xE9" "cuter comme un service NT",
                         [this](TObject*) { CmdDesEnregistrerLeServiceClick(); });
  AjouterElementMenu(MenuFichier, "N1", "-");
  CmdQuitter = AjouterElementMenu(MenuFichier, "CmdQuitter", "&Quitter", [this](TObject*) { Close(); });
  MenuAide = AjouterElementMenu(MenuCharge->Items(), "MenuAide", "&?");
  Apropos1 = AjouterElementMenu(MenuAide, "Apropos1", TraduireCle("EcnAproposVestralRelais") + "...",
                                [this](TObject*) { AproposClick(); });
  CmdAfficherSuiviConnections = AjouterElementMenu(MenuAide, "CmdAfficherSuiviConnections",
                                                   "Afficher le suivi des connexions...",
                                                   [this](TObject*) { CmdAfficherSuiviConnectionsClick(); });
  // A start-up aid: gone once the relay is stable.
  CmdDebugCompteur = AjouterElementMenu(MenuAide, "CmdDebugCompteur", "Compteur");
  SetMenu(MenuCharge);

  KalPanelGeneral = CreerPanel(this, this, alClient, 0, 112, 800, 440);
  KalPanelImage = CreerPanel(this, KalPanelGeneral, alClient, 0, 0, 800, 440, clWhite);
  LabelAccueil = CreerLabel(this, KalPanelImage, 0, 0, "VESTRAL", 64, fsBold, static_cast<TColor>(0xF2E8E4));
  // Centred on the 800 by 440 area, then raised by 20: a label 300 wide and 80 high would land at
  // left 250, top 160.
  LabelAccueil->SetLeft((800 - LabelAccueil->Width()) / 2);
  LabelAccueil->SetTop((440 - LabelAccueil->Height()) / 2 - 20);

  BtnActivation->OnClick = [this](TObject*) { CmdActiverServeurClick(); };
  // Pressing the mouse ends any entry in progress before the click can close its page, and colours
  // the button at once. If the click is then refused, RetablirBoutonActif restores the colours.
  auto appui = [this](TObject* s, TMouseButton, TShiftState, int, int) {
    TerminerSaisieEnCours(false);
    BoutonPresse(static_cast<TKalSpeedButton*>(s));
  };
  for (auto* b : {BtnAccesClient, BtnParametresConnexion, BtnParametresSecurite}) b->OnMouseDown = appui;
  BtnAccesClient->OnClick = [this](TObject*) { BtnAccesClientClick(); };
  BtnParametresConnexion->OnClick = [this](TObject*) { BtnParametresConnexionClick(); };
  BtnParametresSecurite->OnClick = [this](TObject*) { BtnParametresSecuriteClick(); };
  OnCloseQuery = [this](TObject*, bool& aPeut) { aPeut = FormCloseQuery(); };
  // The window is hidden and not freed by its own closing; LibererModeFenetre deletes it later.
  OnClose = [this](TObject*, TCloseAction& aAction) {
    aAction = caHide;
    FormClose();
  };
  // The server half may already be active when the window appears, in which case the page of
  // connected users is opened straight away.
  OnShow = [this](TObject*) {
    if (Controleur.FServeur.GetActif() && !UtilisateursConnectesAffiche) BtnAccesClientClick();
    ActualiserMenusService();
    AfficherEtatRelais();
  };

  // FormCreate
  SetCaption(TraduireCle("EcnServeurPrincipalRelaisVestralVersion") + " " + TexteVersion());
  AfficherImageAccueil();
  // This global callback captures the window, so the destructor has to clear it.
  SauverParametresRelaisFenetre = [this] { SauverParametres(); };
  Controleur.Observateur = this;
  ActualiserMenusService();
  AfficherEtatRelais();
}

TEcranPrincipalRelais::~TEcranPrincipalRelais() {
  MarquerDestruction();
  // Another observer may have taken the place since, and it must not be detached by this window's
  // end.
  if (Controleur.Observateur == this) Controleur.Observateur = nullptr;
  SauverParametresRelaisFenetre = nullptr;
}

// Copies the live ports, base name and options of the server half into the parameters before
// writing them, so it has to run while that half still holds them.
void TEcranPrincipalRelais::SauverParametres() {
  TParametresRelais& p = Controleur.Parametres;
  p.PortUdpServeur = Controleur.FServeur.GetPortUdpLocal();
  p.PortTcpServeur = Controleur.FServeur.GetPortTcpLocal();
  p.NomBase = Controleur.FServeur.NomBase;
  // Only these three option bits are kept; whatever other bits the server half has set at run time
  // stay out of the saved parameters.
  p.Options = Controleur.FServeur.Options & (OSR_TrayIcon | OSR_ChargementBase | OSR_SPRObligatoire);
  SauverParametresRelais(p);
}

void TEcranPrincipalRelais::AfficherImageAccueil() {
  const bool lActif = Controleur.FServeur.GetActif();
  // The welcome image needs both a stopped server half and no open page. Each path that opens a
  // page or changes the activity therefore calls this method again afterwards.
  KalPanelImage->SetVisible(!lActif && !UtilisateursConnectesAffiche && !ParametresConnexionAffiche &&
                            !ParametresSecuriteAffiche);
  // The connection settings can be reached only while the server half is stopped.
  BtnParametresConnexion->SetVisible(!lActif);
}

void TEcranPrincipalRelais::AfficherNomBase(const std::string& aNom) { LabelNomBase->SetCaption(aNom); }

// Redraws everything that depends on the activity or the start-up state. It reads both from the
// controller each time and keeps no copy, so it can be called after any change.
void TEcranPrincipalRelais::AfficherEtatRelais() {
  if (Destroying()) return;
  const bool lActif = Controleur.FServeur.GetActif();
  if (lActif) {
    CmdActiverServeur->SetCaption(TraduireCle("EcnPrincipalRelaisArreter"));
    LabelEtat->SetCaption(TraduireCle("EcnPrincipalRelaisEnService"));
    LabelEtat->Font().Color = 16751052;
    LabelEtatOmbre->Font().Color = cl3DDkShadow;
  } else {
    CmdActiverServeur->SetCaption(TraduireCle("EcnPrincipalRelaisMettreEnService"));
    LabelEtat->SetCaption(TraduireCle("EcnPrincipalRelaisArrete"));
    LabelEtat->Font().Color = 12171705;
    LabelEtatOmbre->Font().Color = clWhite;
  }
  LabelEtatOmbre->SetCaption(LabelEtat->Caption());
  LabelEtatOmbre->Invalidate();
  LabelEtat->Invalidate();
  // Starting and stopping by hand is possible only in state 11; in the other states the start-up
  // is still in charge.
  CmdActiverServeur->SetEnabled(Controleur.EtatDemarrage == 11);
  // The button copies the menu item, so the caption and the enabled state are decided in one
  // place.
  BtnActivation->SetCaption(CmdActiverServeur->Caption());
  BtnActivation->SetEnabled(CmdActiverServeur->Enabled());
  if (Controleur.EtatDemarrage == 11) CmdDebugCompteur->SetVisible(false);
  LabelNomBase->SetCaption(Controleur.NomBaseServeur);
  // An open security page follows the server half: its entry is switched off while the server is
  // active and on again once it is stopped.
  if (FicheParametreSecurite && ParametresSecuriteAffiche) {
    if (lActif)
      FicheParametreSecurite->DesactiverSaisie();
    else
      FicheParametreSecurite->ActiverSaisie();
  }
  AfficherImageAccueil();
}

void TEcranPrincipalRelais::CmdActiverServeurClick() {
  // No password is asked until EtatDemarrageChange has seen state 11 and set the flag.
  if (DemanderMotDePasseAdministrateur && !DemanderMotDePasseSPR()) return;
  Controleur.BasculerServeur();
  // The activity is read back after the toggle instead of being assumed, so a start that did not
  // succeed does not open the page.
  if (Controleur.FServeur.GetActif() && !UtilisateursConnectesAffiche) BtnAccesClientClick();
  AfficherEtatRelais();
  if (ParametresConnexionAffiche) ActualiserParametresConnexion();
}

void TEcranPrincipalRelais::ActualiserListeUtilisateurs() {
  // Notifications arrive whether or not the page is open, so a null page is an ordinary case here.
  if (Destroying() || !FicheUtilisateursConnectes) return;
  FicheUtilisateursConnectes->Actualiser();
}

// Passing null is allowed and turns all three captions white, which RetablirBoutonActif uses when
// no page is open.
void TEcranPrincipalRelais::BoutonPresse(TKalSpeedButton* aBouton) {
  for (auto* b : {BtnAccesClient, BtnParametresConnexion, BtnParametresSecurite}) {
    b->Font().Color = b == aBouton ? clYellow : clWhite;
    b->Invalidate();
  }
}

// Brings the buttons back in line with the page really shown. If the users page is open and the
// password for the security page is refused, the pressed button goes up and white, and the users
// button goes down and yellow again.
void TEcranPrincipalRelais::RetablirBoutonActif() {
  TKalSpeedButton* lActif = UtilisateursConnectesAffiche ? BtnAccesClient
                            : ParametresConnexionAffiche ? BtnParametresConnexion
                            : ParametresSecuriteAffiche  ? BtnParametresSecurite
                                                         : nullptr;
  for (auto* b : {BtnAccesClient, BtnParametresConnexion, BtnParametresSecurite}) b->SetDown(b == lActif);
  BoutonPresse(lActif);
}

void TEcranPrincipalRelais::BtnAccesClientClick() {
  // A second click on a grouped button that allows all up releases it, so the button must be
  // pushed down again although the page does not change.
  if (UtilisateursConnectesAffiche) {
    RetablirBoutonActif();
    return;
  }
  FermerParametresConnexion();
  // The control panel sits inside a panel of the security page, so it is closed before its host.
  FermerPanneauControle();
  FermerParametresSecurite();
  AfficherUtilisateursConnectes(KalPanelGeneral, Controleur.FServeur);
  ActualiserListeUtilisateurs();
  RetablirBoutonActif();
  AfficherImageAccueil();
}

void TEcranPrincipalRelais::BtnParametresConnexionClick() {
  // The mouse press has already changed the colours and the click the down state, so a refusal
  // must put both back.
  if (!DemanderMotDePasseSPR()) {
    RetablirBoutonActif();
    return;
  }
  if (!ParametresConnexionAffiche) {
    FermerUtilisateursConnectes();
    FermerPanneauControle();
    FermerParametresSecurite();
    AfficherParametresConnexion(KalPanelGeneral, Controleur.FServeur);
  }
  RetablirBoutonActif();
  AfficherImageAccueil();
}

void TEcranPrincipalRelais::BtnParametresSecuriteClick() {
  if (!DemanderMotDePasseSPR()) {
    RetablirBoutonActif();
    return;
  }
  if (!ParametresSecuriteAffiche) {
    FermerUtilisateursConnectes();
    FermerParametresConnexion();
    AfficherParametresSecurite(KalPanelGeneral);
    // The security page has to exist first, since it provides the panel that hosts this one.
    AfficherPanneauControle(FicheParametreSecurite->PanelVoirLesConnexions);
    // The page works on a text and not on the security object: it is generated here, and edits
    // come back through SurModificationParametresSecurite.
    FicheParametreSecurite->ChargerTexte(Controleur.Securite.GenererTexte());
    FicheParametreSecurite->SurModificationParametres = [this](TObject*, const std::string& aTexte) {
      SurModificationParametresSecurite(aTexte);
    };
    FicheParametreSecurite->SurVoirConnexions = [this](TObject*) { SurAffichageConnexionsSecurite(); };
    FichePanneauControle->SurRafraichir = [this](TObject*) { SurActualisationPanneauSecurite(); };
  }
  // Done outside the test above, so an already open page is also brought in line with the current
  // activity.
  if (Controleur.FServeur.GetActif())
    FicheParametreSecurite->DesactiverSaisie();
  else
    FicheParametreSecurite->ActiverSaisie();
  RetablirBoutonActif();
  AfficherImageAccueil();
}

void TEcranPrincipalRelais::SurModificationParametresSecurite(const std::string& aTexte) {
  if (!FicheParametreSecurite) return;
  std::string lErreur;
  // A refused text is reported with the reason given, and the journal timer keeps its present
  // settings.
  if (!Controleur.Securite.AppliquerParametres(aTexte, &lErreur)) {
    MessageKal(true, lErreur, "", gmkInformation, bmkFermer);
    return;
  }
  // The interval is set before the timer is enabled, so a timer being switched on starts with the
  // new period.
  Controleur.MinuterieJournal.SetInterval(Controleur.Securite.IntervalleJournal());
  Controleur.MinuterieJournal.SetEnabled(Controleur.Securite.JournalActif());
}

// Joins names and values with "?" and ends with one. If the three texts were A, B and C, the
// result would be IPPosteConnecte?A?PosteConnecteIdentifie?B?DateHeureSaturation?C? and an empty
// value would leave two marks side by side.
std::string TEcranPrincipalRelais::TexteCombineSecurite() const {
  const auto& s = Controleur.Securite;
  return "IPPosteConnecte?" + s.TexteAdressesConnectees() + "?PosteConnecteIdentifie?" + s.TextePostesIdentifies() +
         "?DateHeureSaturation?" + s.TexteSaturations() + "?";
}

void TEcranPrincipalRelais::SurAffichageConnexionsSecurite() {
  if (!FichePanneauControle) return;
  FichePanneauControle->NiveauAffiche = Controleur.Securite.NiveauSecurite;
  // Loading the texts can throw; the error becomes a message here instead of escaping from the
  // event handler.
  try {
    FichePanneauControle->ChargerTextes(TexteCombineSecurite());
  } catch (const std::exception& e) {
    MessageKal(true, e.what(), "", gmkInformation, bmkFermer);
  }
}

void TEcranPrincipalRelais::SurActualisationPanneauSecurite() {
  if (!FichePanneauControle) return;
  try {
    FichePanneauControle->ChargerTextes(TexteCombineSecurite());
  } catch (const std::exception& e) {
    MessageKal(true, e.what(), "", gmkInformation, bmkFermer);
  }
  // The panel is redrawn even when loading failed and the message has been shown.
  FichePanneauControle->ActualiserPanneau();
}

void TEcranPrincipalRelais::AproposClick() { AfficherAPropos(4); }

void TEcranPrincipalRelais::CmdAfficherSuiviConnectionsClick() {
  if (DemanderMotDePasseSPR()) AfficherTraceProtocole();
}

void TEcranPrincipalRelais::ActualiserMenusService() {
  using namespace EcnPrincipalRelais_detail;
  auto g = Gestionnaire();
  // State 0 is taken as "not registered". With no manager the right side is not evaluated and the
  // result is false; a non-null manager also guarantees that the description hook is set.
  ServiceEnregistre = g && g->Etat(DescriptionServiceRelais(Controleur).Nom) != 0;
  for (TMenuItem* i : {CmdEnregistrerLeService, CmdDesEnregistrerLeService}) i->SetVisible(g != nullptr);
  // The two commands exclude each other: one registers when the service is absent, the other
  // removes it when present.
  CmdEnregistrerLeService->SetEnabled(!ServiceEnregistre);
  CmdDesEnregistrerLeService->SetEnabled(ServiceEnregistre);
}

void TEcranPrincipalRelais::CmdEnregistrerLeServiceClick() {
  using namespace EcnPrincipalRelais_detail;
  if (!DemanderMotDePasseSPR()) return;
  auto g = Gestionnaire();
  // Stays 0 when there is no manager or the creation fails, and only state 1 is announced as a
  // success.
  int lEtat = 0;
  std::vector<std::string> lAvertissements;
  if (g) {
    const DescriptionService d = DescriptionServiceRelais(Controleur);
    std::string lErreur;
    if (g->Creer(d, lErreur)) {
      lEtat = g->Etat(d.Nom);
      lAvertissements = AvertissementsEnregistrementService(*g);
    }
  }
  MessageKal(true, TexteEnregistrementService(lEtat == 1), "", gmkInformation, bmkFermer);
  for (const std::string& lAvertissement : lAvertissements)
    MessageKal(true, lAvertissement, "", gmkInformation, bmkFermer);
  ActualiserMenusService();
}

void TEcranPrincipalRelais::CmdDesEnregistrerLeServiceClick() {
  using namespace EcnPrincipalRelais_detail;
  if (!DemanderMotDePasseSPR()) return;
  auto g = Gestionnaire();
  int lEtat = 0;
  if (g) {
    const std::string lNom = DescriptionServiceRelais(Controleur).Nom;
    std::string lErreur;
    g->Supprimer(lNom, lErreur);
    // The state read after the removal chooses the message, whatever the removal call returned.
    lEtat = g->Etat(lNom);
  }
  MessageKal(true, TexteRetraitService(lEtat), "", gmkInformation, bmkFermer);
  ActualiserMenusService();
}

// With the server half stopped the window closes without a question. Otherwise the password comes
// first, then the confirmation, and refusing either keeps the relay running.
bool TEcranPrincipalRelais::FormCloseQuery() {
  if (!Controleur.FServeur.GetActif()) return true;
  if (!DemanderMotDePasseSPR()) return false;
  if (MessageKal(true, TraduireCle("EcnPrincipalRelaisConfirmerQuitter"), "", gmkConfirmation, bmkOui | bmkNon) !=
      mrYes)
    return false;
  Controleur.FServeur.Desactiver(MDA_DeconnexionParAdministrateur, CommunicationTcp | CommunicationUdp, false);
  // The answer is the activity found after the stop, so the window stays open if the server half
  // is still active.
  return !Controleur.FServeur.GetActif();
}

void TEcranPrincipalRelais::FormClose() {
  if (ferme_) return;
  // Set before anything is shut down, so a second close does nothing and state or activation
  // reports arriving meanwhile are ignored.
  ferme_ = true;
  FermerUtilisateursConnectes();
  FermerParametresConnexion();
  FermerPanneauControle();
  FermerParametresSecurite();
  SauverParametres();
  FermerTraceProtocole();
  // Detached before ArreterTout, so the controller does not report its own stopping to a window
  // that is closing.
  Controleur.Observateur = nullptr;
  Controleur.ArreterTout();
  Application().Terminate();
}

// Maps the start-up state to the windows: 0 to 4 show the server choice, 5 and 6 the login, 7 and
// 8 the login greyed out, and the other values the main window alone.
void TEcranPrincipalRelais::EtatDemarrageChange(int32_t aEtat) {
  if (Destroying() || ferme_) return;
  switch (aEtat) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      SetVisible(false);
      if (EcranConnexionSPR) EcranConnexionSPR->SetVisible(false);
      if (EcranClient) {
        EcranClient->SetVisible(true);
        EcranClient->ActualiserListes();
      }
      break;
    case 5:
    case 6:
      SetVisible(true);
      SetEnabled(false);
      if (EcranClient) EcranClient->SetVisible(false);
      if (EcranConnexionSPR) {
        // FormShow empties the password, so it runs only when the window was hidden; going from
        // state 5 to 6 keeps what has been typed.
        if (!EcranConnexionSPR->Visible()) {
          EcranConnexionSPR->FormShow();
          EcranConnexionSPR->SetVisible(true);
        }
        // BValiderClick disabled both, and a return from state 7 or 8 finds the window still
        // visible, so they are enabled here outside the test.
        EcranConnexionSPR->SetEnabled(true);
        EcranConnexionSPR->BValider->SetEnabled(true);
      }
      break;
    case 7:
    case 8:
      SetVisible(true);
      SetEnabled(false);
      if (EcranClient) EcranClient->SetVisible(false);
      if (EcranConnexionSPR) {
        EcranConnexionSPR->SetVisible(true);
        // The login window stays in view but takes no input until the state changes again.
        EcranConnexionSPR->SetEnabled(false);
      }
      break;
    default:
      SetVisible(true);
      SetEnabled(true);
      if (EcranClient) EcranClient->SetVisible(false);
      if (EcranConnexionSPR) EcranConnexionSPR->SetVisible(false);
      // The start-up's own activation asked nothing; from now on the operator's does.
      if (aEtat == 11) DemanderMotDePasseAdministrateur = true;
      break;
  }
  AfficherEtatRelais();
}

void TEcranPrincipalRelais::ActivationServeurChangee() {
  if (Destroying() || ferme_) return;
  // A stopped server half has no connection left: no row stays behind.
  ActualiserListeUtilisateurs();
  // The server half can also be started by something other than this window's command, so the
  // users page is opened from here too; the flag prevents a second opening.
  if (Controleur.FServeur.GetActif() && !UtilisateursConnectesAffiche) BtnAccesClientClick();
  AfficherEtatRelais();
  if (ParametresConnexionAffiche) ActualiserParametresConnexion();
}

void TEcranPrincipalRelais::ClientsChanges() { ActualiserListeUtilisateurs(); }

// The posted function holds its own copy of the text, because it runs after this call has
// returned.
void TEcranPrincipalRelais::MessageOperateur(const std::string& aTexte) {
  // Said after the event that raised it has been handled.
  TBoucleEvenements::Instance().Poster([aTexte] { MessageKal(true, aTexte, "", gmkInformation, bmkFermer); });
}

// Builds the three windows and connects the controller to them. An empty aAdresse leads to the
// server choice; otherwise aAdresse and aPort are stored in the controller and the choice is
// skipped. The result is to be released with LibererModeFenetre.
TEcranPrincipalRelais* CreerModeFenetre(TControleurRelais& aControleur, TFichierClientCfg& aClientCfg,
                                        const std::string& aAdresse, const std::string& aPort) {
  AssurerApplicationGraphique();
  aControleur.ModeFenetre = true;
  auto* lPrincipal = new TEcranPrincipalRelais(&Application(), aControleur, aClientCfg);
  Application().MainForm = lPrincipal;
  lPrincipal->EcranClient = new TEcranClient(&Application(), aControleur, aClientCfg);
  lPrincipal->EcranConnexionSPR = new TEcranConnexionSPR(&Application(), aControleur);
  if (!aAdresse.empty()) {
    aControleur.AdresseServeur = aAdresse;
    aControleur.PortServeur = aPort;
  }
  InstallerCrochetsFenetre(lPrincipal);
  // A newer main server: the update check, once (never in the service, which has no window).
  aControleur.SurServeurPlusRecent = [lDejaVerifie = false](const TVersionHost& v) mutable {
    if (lDejaVerifie) return;
    lDejaVerifie = true;
    if (VerifierMiseAJour(true, true, "vs", "vsr", "fr", static_cast<int>(v.majeure), static_cast<int>(v.mineure),
                          static_cast<int>(v.release), static_cast<int>(v.build), true,
                          TReglagesMaj::DepuisParametres()) == RM_Lance)
      Application().Terminate();
  };
  TBoucleEvenements::Instance().SetOnIdle([&aControleur](bool& aFini) {
    aFini = true;
    // A message box keeps events running while it is open, so the controller must not advance the
    // start-up behind it.
    if (MessageKalEnCours()) return;
    // Registered pages are released between events and only in state 11; LibererModeFenetre takes
    // care of those that remain at the end.
    if (aControleur.EtatDemarrage == 11) LibererFichesEnregistrees();
    aControleur.Idle(aFini);
  });
  // Two arguments name the server: the choice is skipped (state 0 then 2).
  if (!aAdresse.empty()) {
    bool lFini = false;
    aControleur.Idle(lFini);
    aControleur.DefinirEtat(2);
  } else {
    // No state change has taken place to notify the window, so it is told of state 0 directly,
    // which hides it and shows the server choice.
    lPrincipal->EtatDemarrageChange(0);
  }
  return lPrincipal;
}

// Undoes CreerModeFenetre in a fixed order: first what could still call into the windows, then the
// pages while their parent panel exists, then the controller's activity, and the windows last.
void LibererModeFenetre(TEcranPrincipalRelais* aPrincipal) {
  TControleurRelais& c = aPrincipal->Controleur;
  // The idle function refers to the controller and would go on driving it during the teardown, so
  // it is removed first.
  TBoucleEvenements::Instance().SetOnIdle({});
  RetirerCrochetsFenetre(aPrincipal);
  c.SurServeurPlusRecent = nullptr;
  c.Observateur = nullptr;
  FermerUtilisateursConnectes();
  FermerParametresConnexion();
  FermerPanneauControle();
  FermerParametresSecurite();
  c.ArreterTout();
  // The two other windows belong to Application and not to the main window, so deleting the latter
  // would not free them; they go first because their pointers are read from it.
  delete aPrincipal->EcranClient;
  delete aPrincipal->EcranConnexionSPR;
  // Application must not keep a pointer to the window deleted on the next line.
  if (Application().MainForm == aPrincipal) Application().MainForm = nullptr;
  delete aPrincipal;
  LibererFichesEnregistrees();
}
