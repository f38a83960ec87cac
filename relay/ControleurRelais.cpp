#include "relay/BaseRelais.h"
#include "relay/ControleurRelais.h"

#include <malloc.h>

#include <QAbstractSocket>
#include <chrono>
#include <tuple>

#include "link/BlackListageClientServeur.h"
#include "link/ConnexionLien.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "link/MotDePasse.h"
#include "link/OrdresServeur.h"
#include "link/Utilisateurs.h"
#include "relay/DossierRelais.h"
#include "relay/FichesRelais.h"
#include "store/Traduction.h"
#include "tables/Correspondances.h"
#include "ui/VclDialogue.h"
#include "users/NetUser.h"
#include "users/VCLRegis.h"

void RendreMemoireInutilisee() {
  // After a flood the freed blocks stay with the allocator; hand them back.
  ::malloc_trim(0);
}

namespace ControleurRelais_detail {
int64_t MaintenantMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace ControleurRelais_detail

bool RequeteAutoriseeEnModeExclusif(uint32_t aCode, bool aPrivilegiee) {
  if (aPrivilegiee)
    return (aCode >= 0x80820000 && aCode <= 0x80820304) || (aCode >= 0x80090000 && aCode <= 0x80090006) ||
           (aCode >= 0x80720001 && aCode <= 0x80720002);
  return (aCode >= 0x80820000 && aCode <= 0x80820002) || aCode == 0x80090001 || aCode == 0x80720001;
}

std::string CoderMotDePasseService(const std::string& aMotDePasse) { return CrypterChaine(aMotDePasse, true); }

bool DecoderMotDePasseService(const std::string& aCode, std::string& aMotDePasse) {
  std::string c = aCode;
  while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
  std::string texte = CrypterChaine(c, false);
  // The coder answers malformed input with an empty text: only the coding of
  // the empty password itself may decode to it.
  if (texte.empty() && c != CrypterChaine("", true)) return false;
  aMotDePasse = texte;
  return true;
}

TControleurRelais::TControleurRelais() {
  // The relay's own prompts check the super-user against the password the main server
  // accepted at login when its record came without a code.
  MotDePasseConnuHorsFiche = [this](std::string_view aCode) {
    return aCode == "SPR" ? MotDePasseAccepte : std::string();
  };
  // The link's own messages (socket errors, version refusals) go to the relay's log.
  MessageLien = [this](const std::string& aTexte, int) {
    if (Journal) Journal(aTexte);
  };
  // So do what the link does on its own against peers, and the files it cannot write.
  JournalLien = [this](const std::string& aTexte) {
    if (Journal) Journal(aTexte);
  };
  JournalFichiersRelais = JournalLien;
  MinuterieMemoire.SetInterval(10000);
  MinuterieMemoire.OnTimer = [] { RendreMemoireInutilisee(); };
  MinuterieMemoire.SetEnabled(true);
  ClientRelais.Partenaire = &FServeur;
  FServeur.Partenaire = &ClientRelais;
  ClientRelais.SetNomApplication("VESTRAL");
  FServeur.SetNomApplication("VESTRAL");
  ClientRelais.StatutDemande = DemandeInvite;
  // A server heard over UDP only fills the choice screen's list: the relay
  // connects to the server it was given, never to the first that answers.
  ClientRelais.ConnexionTcpAutomatique = false;
  // A quiet upstream link still shows itself every minute, so that a firewall or a NAT
  // that forgets idle connections keeps it.
  ClientRelais.SetKeepSocketTcpAlive(true);
  // The main server until one is given ("Client.cfg" sets the discovery port).
  ClientRelais.SetPortUdpDistant("55000");
  ClientRelais.DefinirServeur("127.0.0.1", "49200");
  // Every request of the program (the orders' own questions to the main server) goes up this link.
  DefinirClientLien(&ClientRelais);
  Securite.NomFichierParametres = "relais.txt";
  Securite.RepertoireJournaux = "journaux";
  Securite.SousRepertoireJournal = "connexions_relais";
  Securite.Attacher(&FServeur.ListeNoire, &FServeur.GetLimitationPresence());
  MinuterieJournal.OnTimer = [this] { TickJournal(); };

  ClientRelais.OnVerifierVersionServeur = [this](const TVersionHost& v) { return VersionAcceptee(v); };
  ClientRelais.SurCommunicationPrete = [this](TKoClientServeur*, int32_t aIdent) {
    if (EtatDemarrage == 3 && aIdent == ClientRelais.GetIdentConnexion()) ChangerEtat(4);
  };
  ClientRelais.SurReceptionHostServeur = [this](TKoClientServeur*, int32_t aIdent, const TypeEnvoiHostServeur& aHost) {
    // Descriptions heard over UDP are other main servers', and those of other connections
    // are not the main server's own: they change nothing here.
    if (ClientRelais.DescriptionParUdp() || aIdent != ClientRelais.GetIdentConnexion()) return true;
    if (!VersionAcceptee(aHost.version)) {
      // Closing the link from inside its own delivery is left to the loop.
      TBoucleEvenements::Instance().Poster([this] {
        ClientRelais.Desactiver(MDA_VersionsIncompatibles, CommunicationTcp, true);
        if (EtatDemarrage != 0) Echec("version du serveur principal refus\xE9" "e");
      });
      return true;
    }
    NomBaseServeur = aHost.nomServeur.Texte();
    hostServeurRecu = true;
    if (EtatDemarrage == 4) TBoucleEvenements::Instance().SignalerChangementEtat();
    return true;
  };
  // The begin and end of a request of the main server go to the relay's request hooks.
  ProcedureDebutRequeteServeur = DebutRequete;
  ProcedureFinRequeteServeur = FinRequete;
  ClientRelais.TraiterDebutRequete = [](TKoClientServeur*) { DebutRequeteServeur(); };
  ClientRelais.TraiterFinRequete = [](TKoClientServeur*) { FinRequeteServeur(); };
  ClientRelais.ExecuterRequete = [this](TCommunicationIp*, int32_t aIdent, uint32_t aCode, uint32_t aValeur,
                                        const uint8_t* aParametre, uint32_t aTaille) {
    std::string lRefus;
    ExecuterOrdreServeur(aCode, aValeur, aTaille, aParametre, &lRefus);
    if (!lRefus.empty())
      ClientRelais.GetCommunicationTcp()->journalRefus.Signaler(TJournalRefus::OrdreRefuse, aCode, aIdent, lRefus);
  };
  FServeur.RemplirHost = [this](TKoClientServeur*, int32_t, TypeEnvoiHostServeur& aHost) {
    aHost.nomServeur = NomBaseServeur.substr(0, 50);
    aHost.version = VersionHostProduit();
  };
  // The main server asks about a relayed client: its kind and name as the relay knows them.
  ClientRelais.RemplirHost = [this](TKoClientServeur*, int32_t aIdent, TypeEnvoiHostClient& aHost) {
    const int32_t lLocal = FServeur.IdentLocal(aIdent);
    auto lConnexion = lLocal ? FServeur.GetCommunicationTcp()->Connexion(lLocal) : nullptr;
    if (!lConnexion) return;
    aHost.genre = lConnexion->genreClient;
    aHost.nom = lConnexion->nomClient.Texte().substr(0, 31);
  };
  FServeur.SurRequeteDesactivationTcp = [this](TKoClientServeur*) { return ServeurDesactivationQuery(); };
  FServeur.SurActivationTcp = [this](TKoClientServeur*) {
    if (Observateur) Observateur->ActivationServeurChangee();
  };
  FServeur.SurDesactivationTcp = FServeur.SurActivationTcp;
  FServeur.SurChangementClientsPresents = [this](TKoClientServeur*) {
    if (Observateur) Observateur->ClientsChanges();
  };
  FServeur.SurChangementClientsConnectes = [this](TKoClientServeur*, int32_t) {
    if (Observateur) Observateur->ClientsChanges();
  };
  FServeur.SurTraitementRequeteAutorise = [this](int32_t aIdent, uint32_t aCode) {
    auto lConnexion = FServeur.GetCommunicationTcp()->Connexion(aIdent);
    if (!lConnexion) return false;
    if (!FServeur.GetCommunicationTcp()->modeExclusif) return true;
    return RequeteAutoriseeEnModeExclusif(aCode, lConnexion->modeExclusif);
  };
  InstallerStreamsRelais(ClientRelais);
  ClientRelais.SurReponseLogin = [this](int32_t, uint32_t aIdentEtendu, TypeStatutConnection s, uint8_t r) {
    if (EtatDemarrage != 8) return;
    if (r == LoginOk && s <= AutoriseConsult) {
      // The table code numbers what it makes from the extended ident of this login.
      IdentEtenduConnexion = static_cast<int32_t>(aIdentEtendu);
      MotDePasseAccepte = MotDePasseLogin;
      OuvrirBaseRelais(NomBaseServeur);
      ChangerEtat(9);
    } else {
      std::string lTexte;
      switch (r) {
        case UtilisateurDejaLogue: lTexte = TraduireCle("EcnLicencesLoginDejaLogue"); break;
        case MotDePasseIncorrect:
        case LoginInconnu:
          lTexte = TraduireCle("EcnLicencesIdentifiantsOuMotsDePasseIncorrects") + " " + TraduireCle("EcnLicencesVeuillezRecommencer");
          break;
        case ConnexionInternetInterdite: lTexte = TraduireCle("EcnLicencesConnexionInternetInterdite"); break;
        case ConnexionRefusee: lTexte = TraduireCle("EcnLicencesConnexionRefusee"); break;
        default: break;
      }
      if (Observateur && !lTexte.empty()) Observateur->MessageOperateur(lTexte);
      if (ModeFenetre) {
        // The operator types the password again (a lost link still goes back to 0).
        if (Journal) Journal("connexion au serveur principal refus\xE9" "e (r\xE9sultat " + std::to_string(r) + ")");
        ChangerEtat(5);
        return;
      }
      Echec("connexion au serveur principal refus\xE9" "e (r\xE9sultat " + std::to_string(r) + ")" +
            (lTexte.empty() ? std::string() : " : " + lTexte));
    }
  };
  // An attempt refused by the upstream's system saw its port closed: the watch then
  // counts the port open as a reopening from its first probe on.
  ClientRelais.GetCommunicationTcp()->SurErreurSocket = [this](TCommunicationIp*, int aErreur, int&) {
    if (aErreur == QAbstractSocket::ConnectionRefusedError) amontRefuse = true;
    // Without an operator the loss of the link says its cause itself, once.
    return !ModeFenetre;
  };
  ClientRelais.SurDesactivationTcp = [this](TKoClientServeur*) {
    FermerBaseRelais();
    if (EtatDemarrage != 0 && !arret) {
      const std::string& lCause = ClientRelais.GetCommunicationTcp()->causePerte;
      Echec("liaison avec le serveur principal perdue" + (lCause.empty() ? std::string() : " : " + lCause));
    }
  };
  // The relay's own disconnection (its ident or 0): said by cause; the loss of
  // the link that follows moves the state machine.
  ClientRelais.DeconnexionApplicatif = [this](TKoClientServeur*, int32_t aIdent, TypeModeDeconnexionApplicatif aCause,
                                              TDateTime aParam) {
    if (arret) return;
    const int32_t lPropre = ClientRelais.GetIdentConnexion();
    if (aIdent != lPropre && aIdent != 0 && lPropre != 0) return;
    std::string lTexte;
    try {
    switch (aCause) {
      case MDA_DeconnexionParAdministrateur:
      case MDA_ArretFonctionServeur: lTexte = TraduireCle("EcnNetClientConnectionInterrompue"); break;
      case MDA_AdresseIpInterdite: lTexte = TraduireCle("EcnNetClientAdresseIpNonAutorisee"); break;
      case MDA_AdresseIpInterditeACeTypeDeClient:
        lTexte = Format(TraduireCle("EcnNetClientAdresseIpNonAutoriseeFormat"),
                        {TraduireCle("EcnNetClientAdresseIpNonAutoriseeLeRelais")});
        break;
      case MDA_AdresseIpBlacklistee:
        if (aParam > 0 && aParam < 1) reconnexionInterditeJusqua = Now() + aParam;
        lTexte = TraduireCle("EcnNetClientBlacklistage") + " " + TraduireCle("EcnNetClientBlacklistageReconnexionUlterieure");
        break;
      default: break;
    }
    } catch (const std::exception& e) {
      lTexte = e.what();
    }
    if (!lTexte.empty() && Journal) Journal(lTexte);
  };
}

TControleurRelais::~TControleurRelais() {
  MotDePasseConnuHorsFiche = nullptr;
  MessageLien = nullptr;
  JournalLien = nullptr;
  JournalFichiersRelais = nullptr;
  ArreterTout();
  ProcedureDebutRequeteServeur = nullptr;
  ProcedureFinRequeteServeur = nullptr;
  ClientRelais.Partenaire = nullptr;
  FServeur.Partenaire = nullptr;
  if (ClientLien() == &ClientRelais) DefinirClientLien(nullptr);
}

bool TControleurRelais::Charger() {
  ChargerParametresRelais(Parametres);
  FServeur.GetCommunicationTcp()->limites = LireLimitesServeur();
  FServeur.SetPortUdpLocal(Parametres.PortUdpServeur);
  FServeur.SetPortTcpLocal(Parametres.PortTcpServeur);
  FServeur.Options = Parametres.Options;
  FServeur.SetNomBase(Parametres.NomBase);
  for (const auto& e : Parametres.ClientsAContacter)
    FServeur.GetCommunicationTcp()->AjouterClientAContacter(e.Machine, e.Port, e.Libelle);
  std::string lErreur;
  bool ok = true;
  try {
    ok = Securite.ChargerParametres(&lErreur);
  } catch (const std::exception& e) {
    lErreur = e.what();
    ok = false;
  }
  if (!ok && Journal) Journal("param\xE8tres de s\xE9" "curit\xE9 non appliqu\xE9s : " + lErreur);
  AppliquerJournal();
  return ok;
}

void TControleurRelais::AppliquerJournal() {
  MinuterieJournal.SetInterval(Securite.IntervalleJournal());
  MinuterieJournal.SetEnabled(Securite.JournalActif());
}

void TControleurRelais::TickJournal() {
  try {
    Securite.EnregistrerJournalConnexions();
  } catch (const std::exception& e) {
    if (Journal) Journal(e.what());
  }
}

std::string TexteEnregistrementService(bool aReussi) {
  return aReussi ? "Modification r\xE9ussie! Au prochain d\xE9marrage de l'ordinateur, VESTRAL serveur sera ex\xE9"
                   "cut\xE9 comme un service NT."
                 : "Ex\xE9"
                   "cution comme un service NT impossible! Le syst\xE8me d'exploitation que vous utilisez ne "
                   "permet pas la gestion des services NT.";
}

std::vector<std::string> AvertissementsEnregistrementService(const ServiceManager& aGestionnaire) {
  std::vector<std::string> lTextes;
  for (const EcritureNonGarantie& e : aGestionnaire.EcrituresNonGaranties())
    lTextes.push_back(Format(TraduireCle("ZelFichierEcritureNonGarantie"), {e.Fichier, e.Raison}));
  return lTextes;
}

std::string TexteRetraitService(int aEtat) {
  static const char* const Messages[8] = {
      "Modification r\xE9ussie ! Au prochain d\xE9marrage de l'ordinateur, VESTRAL serveur ne sera plus ex\xE9"
      "cut\xE9 comme un service NT.",
      "Le service \xE0 \xE9t\xE9 Stopp\xE9, vous devez soit fermer le gestionnaire des services windows et r\xE9\xE9"
      "ffectuer l' op\xE9ration, soit red\xE9marer windows.",
      "Le service est en cours de d\xE9marrage ...",
      "Le service est en cours d'arret ...",
      "Le service est lanc\xE9 ...",
      "Le service est en cours de red\xE9marrage ...",
      "Le service est en cours de pause ...",
      "Le service est en pause ...",
  };
  return Messages[aEtat >= 0 && aEtat < 8 ? aEtat : 0];
}

std::string TexteDesactivationServeur(const TCompteConnexions& aCompte) {
  const int32_t lUtilisateurs = aCompte.Clients();
  const int32_t lWeb = aCompte.ServeursWeb;
  std::string lTexte;
  if (lUtilisateurs == 1) lTexte = TraduireCle("EcnServeurPrincipalUtilisateurConnecte") + ".\r\n";
  else if (lUtilisateurs > 1)
    lTexte = std::to_string(lUtilisateurs) + " " + TraduireCle("EcnServeurPrincipalUtilisateursConnectes") + ".\r\n";
  if (lWeb == 1) lTexte += TraduireCle("EcnServeurPrincipalServeurWebConnecte") + ".\r\n";
  else if (lWeb > 1) lTexte += std::to_string(lWeb) + " " + TraduireCle("EcnServeurPrincipalServeursWebConnectes") + ".\r\n";
  if (!lTexte.empty()) lTexte += TraduireCle("EcnServeurPrincipalConfirmerDesactivation");
  return lTexte;
}

bool TControleurRelais::ServeurDesactivationQuery() {
  // Nobody to ask without the window.
  if (!ModeFenetre) return true;
  TCompteConnexions lCompte;
  FServeur.CompterConnexions(lCompte);
  const std::string lTexte = TexteDesactivationServeur(lCompte);
  if (lTexte.empty()) return true;
  return MessageKal(true, lTexte, "", gmkConfirmation, bmkOui | bmkNon) == mrYes;
}

bool TControleurRelais::VersionAcceptee(const TVersionHost& v) {
  const TVersionHost propre = VersionHostProduit();
  const bool ok = v.majeure == propre.majeure && v.mineure == propre.mineure && v.release == propre.release;
  const bool lPlusRecent = std::tie(v.majeure, v.mineure, v.release) > std::tie(propre.majeure, propre.mineure, propre.release);
  if (!ok && lPlusRecent && SurServeurPlusRecent) {
    const TVersionHost lVersion = v;
    TBoucleEvenements::Instance().Poster([this, lVersion] {
      if (SurServeurPlusRecent) SurServeurPlusRecent(lVersion);
    });
  }
  if (!ok && Journal)
    Journal("Vous devez installer la version " + std::to_string(v.majeure) + "." + std::to_string(v.mineure) + "." +
            std::to_string(v.release) + " de l'application cliente pour acc\xE9" "der \xE0 ce serveur !");
  return ok;
}

bool MotDePasseSprSuffisant(const std::string& aMotDePasseAccepte) {
  // The super-user's record as the main server sent it; none known, nothing to refuse.
  if (!TableUtilisateurs) return true;
  const int lPosition = TableUtilisateurs->Position();
  bool lSuffisant = true;
  if (ChercherUtilisateurParCode("SPR")) {
    const TypeEnregistrementUtilisateur& u = TableUtilisateurs->Courant();
    std::string lTexte = u.MotDePasse ? u.MotDePasse->GetTexte() : SansMotDePasse();
    // A main server may keep passwords from a relay outside its relay ranges: then the
    // password it accepted for the super-user at the relay's login is that record's.
    if (lTexte == SansMotDePasse() && !aMotDePasseAccepte.empty()) lTexte = aMotDePasseAccepte;
    lSuffisant = lTexte != SansMotDePasse() && lTexte.size() >= 8;
  }
  TableUtilisateurs->Restaurer(lPosition);
  return lSuffisant;
}

void TControleurRelais::ChangerEtat(int32_t aEtat) {
  if (aEtat == EtatDemarrage) return;
  EtatDemarrage = aEtat;
  Debug("Etat " + std::to_string(aEtat));
  TBoucleEvenements::Instance().SignalerChangementEtat();
  if (Observateur) Observateur->EtatDemarrageChange(aEtat);
}

int64_t TControleurRelais::Tirage(int64_t aMinimum, int64_t aMaximum) {
  return std::uniform_int_distribution<int64_t>(aMinimum, aMaximum)(alea);
}

void TControleurRelais::Echec(const std::string& aRaison) {
  using namespace ControleurRelais_detail;
  activationApresMs = 0;
  delaiActivationMs = 0;
  delaiRepriseMs = delaiRepriseMs == 0 ? 1000 : std::min(delaiRepriseMs * 2, 60000);
  int64_t lAttente = Tirage(delaiRepriseMs * 3 / 4, delaiRepriseMs * 5 / 4);
  const TDateTime lReste = reconnexionInterditeJusqua - Now();
  const int64_t lInterdit = lReste > 0 ? int64_t(lReste * MSecsParJour) : 0;
  lAttente = std::max(lAttente, lInterdit);
  const int64_t lMaintenant = MaintenantMs();
  repriseApresMs = lMaintenant + lAttente;
  repriseAuPlusTotMs = lMaintenant + lInterdit;
  // An outage is said once: the attempts that fail the same way until the relay serves again are detail.
  const std::string lTexte = aRaison + " ; nouvel essai dans " + std::to_string((lAttente + 500) / 1000) + " s";
  const std::string lGenre = aRaison.substr(0, aRaison.find(" : "));
  if (lGenre == panneDite) {
    Debug(lTexte);
  } else {
    panneDite = lGenre;
    if (Journal) Journal(lTexte);
  }
  FServeur.Desactiver(MDA_ArretFonctionServeur, CommunicationTcp | CommunicationUdp, true);
  // Without an operator, and when the relay is the one that connects, the upstream's port is watched.
  const int lPort = ResoudrePort(PortServeur, "tcp");
  if (!ModeFenetre && !arret && ClientRelais.GetModeConnexionTcp() == 0 && lPort > 0)
    guetAmont.Demarrer(AdresseServeur, static_cast<uint16_t>(lPort), amontRefuse);
  ChangerEtat(0);
}

void TControleurRelais::ActiverServeur() {
  using namespace ControleurRelais_detail;
  activationApresMs = 0;
  if (!MotDePasseSprSuffisant(MotDePasseAccepte)) {
    if (Journal) Journal(TraduireCle("EcnPrincipalRelaisPasDeMotDePasseSPR"));
    if (Observateur) Observateur->MessageOperateur(TraduireCle("EcnPrincipalRelaisPasDeMotDePasseSPR"));
    return;
  }
  if (FServeur.Activer(CommunicationTcp | CommunicationUdp)) {
    delaiActivationMs = 0;
    // Serving again after an outage is detail: the outage's line said what happened.
    const std::string lTexte = "Relais actif sur le port TCP " + FServeur.GetPortTcpLocal();
    if (aServi && !panneDite.empty())
      Debug(lTexte);
    else if (Journal)
      Journal(lTexte);
    aServi = true;
    panneDite.clear();
    return;
  }
  if (ModeFenetre) {
    // The operator sees why and decides when to try again.
    if (Journal) Journal(TraduireCle("EcnPrincipalRelaisActivationImpossible"));
    if (Observateur) Observateur->MessageOperateur(TraduireCle("EcnPrincipalRelaisActivationImpossible"));
    return;
  }
  // The link has said why (port taken, ...); without an operator to fix it,
  // try again later rather than stay logged in serving nobody.
  delaiActivationMs = delaiActivationMs == 0 ? 1000 : std::min(delaiActivationMs * 2, 60000);
  activationApresMs = MaintenantMs() + delaiActivationMs;
  if (Journal)
    Journal(TraduireCle("EcnPrincipalRelaisActivationImpossible") + " ; nouvel essai dans " +
            std::to_string(delaiActivationMs / 1000) + " s");
}

bool TControleurRelais::BasculerServeur() {
  const bool lAvant = FServeur.GetActif();
  if (lAvant) FServeur.Desactiver(MDA_DeconnexionParAdministrateur, CommunicationTcp | CommunicationUdp, false);
  else ActiverServeur();
  return FServeur.GetActif() != lAvant;
}

void TControleurRelais::ArreterTout() {
  arret = true;
  guetAmont.Arreter();
  MinuterieJournal.SetEnabled(false);
  FServeur.Desactiver(MDA_ArretFonctionServeur, CommunicationTcp | CommunicationUdp, true);
  ClientRelais.Desactiver(MDA_Silencieux, CommunicationTcp | CommunicationUdp, true);
}

void TControleurRelais::Idle(bool& aFini) {
  using namespace ControleurRelais_detail;
  aFini = true;
  switch (EtatDemarrage) {
    case 0:
      ClientRelais.Desactiver(MDA_Silencieux, CommunicationTcp | CommunicationUdp, true);
      // Discovery of main servers by presence (mode 0), or waiting for the
      // main server to connect (mode 1).
      if (!ClientRelais.Activer(ClientRelais.GetModeConnexionTcp() == 0 ? CommunicationUdp : CommunicationTcp) && Journal)
        Journal("ouverture de la communication montante impossible");
      ChangerEtat(1);
      aFini = false;
      break;
    case 1:
      if (ModeFenetre) break;  // the server choice moves on
      if (guetAmont.PrendreReouverture()) {
        const int64_t lReprise = std::max(MaintenantMs() + Tirage(0, ReouvertureMaxMs), repriseAuPlusTotMs);
        if (lReprise < repriseApresMs) {
          repriseApresMs = lReprise;
          Debug("le serveur amont \xE9" "coute de nouveau ; nouvel essai dans " +
                std::to_string((repriseApresMs - MaintenantMs() + 500) / 1000) + " s");
        }
      }
      if (MaintenantMs() < repriseApresMs) {
        TBoucleEvenements::Instance().AttendreEvenement(int(std::min<int64_t>(repriseApresMs - MaintenantMs(), 200)));
        aFini = false;
        break;
      }
      guetAmont.Arreter();
      ChangerEtat(2);
      aFini = false;
      break;
    case 2:
      hostServeurRecu = false;
      amontRefuse = false;
      NomBaseServeur.clear();
      ChangerEtat(3);
      // Closes the discovery (UDP) for the session; the version is checked on the server's description.
      if (!ClientRelais.Connecter(AdresseServeur, PortServeur, TVersionHost{}))
        Echec("connexion au serveur principal impossible");
      break;
    case 4:
      // The login waits for the main server's description: its base name is
      // what the relay tells its own clients.
      if (!hostServeurRecu) break;
      ChangerEtat(5);
      aFini = false;
      break;
    case 5:
      ChangerEtat(6);
      // Synchronous; ends with the answer, the loss of the link or the time-out.
      if (!ClientRelais.DemanderProfilsServeurs() && Journal) Journal("profils des serveurs non re\xE7us");
      if (EtatDemarrage != 6) break;  // the link went meanwhile
      if (ModeFenetre) break;           // the login window moves on
      ChangerEtat(7);
      aFini = false;
      break;
    case 7:
      ChangerEtat(8);
      ClientRelais.Identifier(0, TIdentiteLien::Relais(MotDePasseLogin));
      break;
    case 9:
      delaiRepriseMs = 0;
      ChangerEtat(10);
      aFini = false;
      break;
    case 10:
      ChangerEtat(11);
      ActiverServeur();
      break;
    case 11:
      FServeur.SetNomApplication("VESTRAL");
      if (activationApresMs != 0 && !arret) {
        if (MaintenantMs() >= activationApresMs) {
          ActiverServeur();
        } else {
          TBoucleEvenements::Instance().AttendreEvenement(int(std::min<int64_t>(activationApresMs - MaintenantMs(), 200)));
        }
        aFini = false;
      }
      break;
    default:
      break;
  }
}
