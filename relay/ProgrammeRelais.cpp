/*
 * Assembles the relay program and runs it either as a service without operator or with its
 * windows. Units are registered and initialised first, then come the version, the registry and the
 * tables; after that ExecuterService or TRelaisFenetre owns the controller. Both load it, add the
 * upstream settings of "Client.cfg", turn the one shared event loop until it is terminated, and
 * save "Client.cfg" on the way out. The name, account and coded password that the window's hooks
 * put into a service description are what ModeService and CodeMotDePasseService look up at a later
 * start.
 */
#include "relay/ProgrammeRelais.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ParametresGeneraux.h"
#include "base/UnitesBase.h"
#include "core/ClasseFinalisable.h"
#include "core/Debug.h"
#include "core/Erreur.h"
#include "core/KODirectory.h"
#include "core/KOFile.h"
#include "core/KOPath.h"
#include "core/Noyau.h"
#include "core/Registre.h"
#include "core/Version.h"
#include "documents/UnitesDocuments.h"
#include "link/VersionProduit.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "relay/TablesDemarrage.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnPrincipalRelais.h"
#include "store/ApplicationZelt.h"
#include "store/HooksTraduction.h"
#include "tables/UnitesTables.h"
#include "tables/references/VersionProduit.h"
#include "ui/UnitesUi.h"
#include "ui/VclDialogue.h"
#include "users/ParametresServeurHTTP.h"

// The version is part of the key: 4 and 2 would give "RelaisZELT42Service". When either number
// changes, ModeService looks for another service and one registered under the former name no
// longer counts.
const std::string& NomServiceRelais() {
  static const std::string n =
      "RelaisZELT" + std::to_string(VersionProduitMajeure) + std::to_string(VersionProduitMineure) + "Service";
  return n;
}

const std::string& NomAfficheServiceRelais() {
  static const std::string n =
      "Tarvelle - Relais ZELT" + std::to_string(VersionProduitMajeure) + std::to_string(VersionProduitMineure);
  return n;
}

std::string CheminProgrammeRelais() {
  char chemin[4096];
  // readlink writes no terminating zero, so the string is built from the returned length. On
  // failure the bare program name stands in.
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
  return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string("vestral-relais");
}

// Unset, empty and exactly "0" mean no; other values, "no" included, mean yes.
bool JournalDebugDemande() {
  const char* e = std::getenv("VESTRAL_JOURNAL_DEBUG");
  return e && *e && std::string(e) != "0";
}

// A process may raise its soft limit up to the hard one without privilege. If that is refused, the
// old soft limit stays and is returned; 0 means that the limit could not be read at all.
uint64_t LeverLimiteDescripteurs() {
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 0;
  if (limite.rlim_cur != limite.rlim_max) {
    rlimit levee = limite;
    levee.rlim_cur = limite.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &levee) == 0) limite = levee;
  }
  return limite.rlim_cur;
}

// The Enregistrer calls must all come before InitialiserUnites, which runs what they registered. A
// new unit goes after the ones it depends on.
void DemarrerUnitesRelais() {
  EnregistrerUniteClasseFinalisable();
  EnregistrerUniteDebug();
  EnregistrerUniteErreur();
  EnregistrerUniteNoyau();
  EnregistrerUniteVersion();
  EnregistrerUniteRegistre();
  EnregistrerUniteKODirectory();
  EnregistrerUniteKOPath();
  EnregistrerUniteKOFile();
  EnregistrerUnitesTraduction();
  EnregistrerUniteApplicationZelt();
  EnregistrerUniteServeurHTTP();
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  EnregistrerUnitesDocuments();
  // The toolkit: message boxes, the login dialog DemanderConnexion shows, the protocol trace window.
  EnregistrerUnitesUi();
  InitialiserUnites();
  ApplicationTarvelleCourante()->Initialize();
  NomApplicationMessageKal = "VESTRAL relais";
}

void InitialiserProgrammeRelais(const TJournalRelais& aJournal) {
  ObtenirVersion = RemplirVersionProduit;
  RemplirVersionProduit(VersionApplication);
  // One try covers the three steps, so the first to throw skips those after it: a registry failure
  // also leaves the tables and the general parameters uninitialised, with a single message logged.
  try {
    InitialiserRegistre(RemplirVersionProduit);
    InitialiserTablesDemarrage();
    InitialiserParametresGeneraux();
  } catch (const std::exception& e) {
    if (aJournal) aJournal(e.what());
  }
}

void TerminerProgrammeRelais() {
  LibererTablesDemarrage();
  FinaliserUnites();
}

namespace ProgrammeRelais_detail {
bool EgalSansCasse(const std::string& a, const std::string& b) { return MinusculesCp1252(a) == MinusculesCp1252(b); }

// Service mode's headless policy, given back when the service returns (main ends
// then; a test goes on).
struct TSansOperateur {
  explicit TSansOperateur(const TJournalRelais& aJournal) {
    DefinirModeSansOperateur(true);
    DefinirJournalSansOperateur(aJournal);
  }
  // Runs on every way out of ExecuterService, the early returns 1 and 2 included.
  ~TSansOperateur() {
    DefinirModeSansOperateur(false);
    DefinirJournalSansOperateur({});
  }
};

bool NomDHoteValide(const std::string& aNom) {
  if (aNom.empty() || aNom.size() > 253) return false;
  size_t lDebut = 0;
  bool lDernierNumerique = false;
  // The <= lets a trailing dot produce one more, empty label, which is refused: for "a." the
  // second pass starts at 2, the size of the name.
  while (lDebut <= aNom.size()) {
    size_t lFin = aNom.find('.', lDebut);
    if (lFin == std::string::npos) lFin = aNom.size();
    const std::string lLabel = aNom.substr(lDebut, lFin - lDebut);
    if (lLabel.empty() || lLabel.size() > 63 || lLabel.front() == '-' || lLabel.back() == '-') return false;
    lDernierNumerique = true;
    for (unsigned char c : lLabel) {
      if (!std::isalnum(c) && c != '-') return false;
      if (!std::isdigit(c)) lDernierNumerique = false;
    }
    lDebut = lFin + 1;
  }
  // All digits at the end: a malformed address, not a name.
  return !lDernierNumerique;
}
}  // namespace ProgrammeRelais_detail

bool ServeurPrincipalValide(const std::string& aAdresse, const std::string& aPort, std::string& aErreur) {
  using namespace ProgrammeRelais_detail;
  // The link drops the blanks of the address before it reads it.
  std::string lAdresse;
  for (char c : aAdresse)
    if (c != ' ') lAdresse += c;
  in_addr lIp{};
  // inet_pton takes a full dotted IPv4 address only; whatever it refuses, an empty string
  // included, gets its second chance as a host name.
  if (::inet_pton(AF_INET, lAdresse.c_str(), &lIp) != 1 && !NomDHoteValide(lAdresse)) {
    aErreur = "adresse du serveur principal invalide : \"" + aAdresse +
              "\" (une adresse IPv4 ou un nom d'h\xF4te attendu)";
    return false;
  }
  // The limit of five characters keeps the number at 99999 or less, so std::stoi below cannot
  // overflow and throw. Leading zeros are accepted: "00080" is port 80.
  bool lPortValide = !aPort.empty() && aPort.size() <= 5 &&
                     std::all_of(aPort.begin(), aPort.end(), [](unsigned char c) { return std::isdigit(c); });
  if (lPortValide) {
    const int lPort = std::stoi(aPort);
    lPortValide = lPort >= 1 && lPort <= 65535;
  }
  if (!lPortValide) {
    aErreur = "port du serveur principal invalide : \"" + aPort + "\" (un nombre de 1 \xE0 65535 attendu)";
    return false;
  }
  return true;
}

std::string Commutateur(const std::vector<std::string>& aArgs) {
  for (const auto& a : aArgs) {
    // The size test protects a[0] and leaves a lone "-" aside. Unknown switches are passed over,
    // and the first known one wins.
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/' && a[0] != '\\')) continue;
    const std::string m = MinusculesCp1252(a.substr(1));
    if (m == "install" || m == "uninstall") return m;
  }
  return {};
}

bool ModeService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire) {
  using namespace ProgrammeRelais_detail;
  if (!Commutateur(aArgs).empty()) return true;
  if (!aGestionnaire.Disponible()) return false;
  auto lConfig = aGestionnaire.Configuration(NomServiceRelais());
  if (!lConfig) return false;
  std::string lCompte = lConfig->Compte;
  // On Windows a service configuration says "LocalSystem" for the account whose user name is
  // "SYSTEM"; without this the comparison would fail for that account.
  if (EgalSansCasse(lCompte, "LocalSystem")) lCompte = "SYSTEM";
  return EgalSansCasse(lCompte, NomUtilisateurCourant());
}

std::optional<std::string> CodeMotDePasseService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire,
                                                 std::string& aOrigine) {
  if (aArgs.size() >= 3) return aArgs[2];
  if (auto lCredential = LireCredentialService()) return lCredential;
  // Set only once the two other sources have given nothing, so when the result is empty the caller
  // always has a file name to report.
  aOrigine = aGestionnaire.FichierCredential(NomServiceRelais());
  std::ifstream f(aOrigine, std::ios::binary);
  if (!f) return std::nullopt;
  // The extra parentheses keep this from being read as a function declaration. The line ends
  // removed next are not part of the code, and an empty file yields an empty code rather than
  // nullopt.
  std::string lCode((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  while (!lCode.empty() && (lCode.back() == '\n' || lCode.back() == '\r')) lCode.pop_back();
  return lCode;
}

int ExecuterService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire,
                    const TJournalRelais& aJournal) {
  using namespace ProgrammeRelais_detail;
  auto Ecrire = [&aJournal](const std::string& aTexte) {
    if (aJournal) aJournal(aTexte);
  };
  // The service has no operator: a question is logged and takes its default answer.
  TSansOperateur lSansOperateur(Ecrire);
  std::string lOrigine;
  // The password is settled before a controller exists, so a return of 1 has started nothing.
  const auto lCode = CodeMotDePasseService(aArgs, aGestionnaire, lOrigine);
  std::string lMotDePasse;
  if (!lCode) {
    Ecrire("mot de passe du service introuvable (" + Utf8VersCp1252(lOrigine) +
           " illisible) : enregistrer le relais avec -install sous ce compte, voir README ; arr\xEAt du relais");
    return 1;
  }
  if (!DecoderMotDePasseService(*lCode, lMotDePasse) || lMotDePasse.empty()) {
    Ecrire("mot de passe du service illisible ou vide : enregistrer le relais \xE0 nouveau avec -install ; arr\xEAt du relais");
    return 1;
  }
  TControleurRelais c;
  c.Journal = Ecrire;
  if (JournalDebugDemande()) c.JournalDebug = Ecrire;
  c.MotDePasseLogin = std::move(lMotDePasse);
  // An address without a port is ignored; the check made after "Client.cfg" is read decides
  // whether the relay can do without them.
  if (aArgs.size() >= 2) {
    std::string lErreur;
    if (!ServeurPrincipalValide(aArgs[0], aArgs[1], lErreur)) {
      Ecrire(lErreur + " ; arr\xEAt du relais");
      return 2;
    }
    c.AdresseServeur = aArgs[0];
    c.PortServeur = aArgs[1];
  }
  c.Charger();
  if (const char* e = std::getenv("VESTRAL_INTERVALLE_JOURNAL_MS")) {
    const int ms = std::atoi(e);
    // atoi gives 0 for text that is not a number, so a bad value leaves the interval alone. The
    // test comes after Charger because JournalActif depends on the level in force.
    if (ms > 0 && c.Securite.JournalActif()) c.MinuterieJournal.SetInterval(ms);
  }
  TFichierClientCfg lClientCfg;
  AppliquerClientCfg(c, lClientCfg, Ecrire);
  // Connecting to the main server needs its address; waiting for it (mode 1) does not.
  if (c.ClientRelais.GetModeConnexionTcp() == 0 && (c.AdresseServeur.empty() || c.PortServeur.empty())) {
    Ecrire("aucune adresse de serveur principal donn\xE9" "e : lancer vestral-relais ADRESSE PORT, ou enregistrer le "
           "service avec -install ADRESSE PORT (voir README) ; arr\xEAt du relais");
    return 2;
  }
  auto& lBoucle = TBoucleEvenements::Instance();
  lBoucle.InstallerSignaux();
  lBoucle.SetOnIdle([&c](bool& aFini) { c.Idle(aFini); });
  if (c.JournalDebug) c.JournalDebug("Etat 0");
  while (!lBoucle.Terminated()) lBoucle.HandleMessage();
  // The loop is a shared instance that outlives this call, and its idle handler refers to the
  // local c, so it is detached before c is stopped and destroyed.
  lBoucle.SetOnIdle({});
  c.ArreterTout();
  // A stop by the service manager does not save "Relais.cfg"; the upstream settings are kept.
  lClientCfg.SauverClientCfg();
  return 0;
}

void AppliquerClientCfg(TControleurRelais& aControleur, TFichierClientCfg& aClientCfg, const TJournalRelais& aJournal) {
  try {
    // If the read throws, none of the three settings below is touched and the client half keeps
    // those it had.
    aClientCfg.ChargerClientCfg();
    aControleur.ClientRelais.SetPortUdpDistant(aClientCfg.Parametres.PortUdpServeur);
    aControleur.ClientRelais.SetModeConnexionTcp(aClientCfg.Parametres.ModeConnexionTcp);
    aControleur.ClientRelais.SetPortTcpLocal(aClientCfg.Parametres.PortTcpLocal);
  } catch (const std::exception& e) {
    if (aJournal) aJournal(e.what());
  }
}

TRelaisFenetre::TRelaisFenetre(const TJournalRelais& aJournal, const std::string& aAdresse, const std::string& aPort) {
  Controleur.Journal = aJournal;
  if (JournalDebugDemande()) Controleur.JournalDebug = aJournal;
  Controleur.Charger();
  AppliquerClientCfg(Controleur, ClientCfg, aJournal);
  GestionnaireServicesRelais = [] { return ServiceManager::ParDefaut(); };
  // The controller comes in as an argument at the time of the call, so the description carries the
  // address, port and password in force when the service is registered, not those at start-up.
  DescriptionServiceRelais = [](const TControleurRelais& r) {
    DescriptionService d;
    d.Nom = NomServiceRelais();
    d.NomAffiche = NomAfficheServiceRelais();
    d.Arguments = {CheminProgrammeRelais(), r.AdresseServeur, r.PortServeur};
    d.MotDePasseCode = CoderMotDePasseService(r.MotDePasseAccepte);
    // A service does not inherit the environment of the window that registers it, so a data folder
    // set there travels in the description.
    if (const char* e = std::getenv("VESTRAL_DATA_DIR")) d.RepertoireDonnees = e;
    d.Utilisateur = NomUtilisateurCourant() == "root" ? "" : NomUtilisateurCourant();
    return d;
  };
  // Comes last: the windows are given a controller and a "Client.cfg" already loaded, with the
  // service hooks in place.
  Principal = CreerModeFenetre(Controleur, ClientCfg, aAdresse, aPort);
}

TRelaisFenetre::~TRelaisFenetre() {
  // The windows were built on Controleur and ClientCfg, so they go first; those two members are
  // destroyed only after this body ends.
  if (Principal) LibererModeFenetre(Principal);
  Principal = nullptr;
  ClientCfg.SauverClientCfg();
  GestionnaireServicesRelais = nullptr;
  DescriptionServiceRelais = nullptr;
}

int TRelaisFenetre::Executer() {
  auto& lBoucle = TBoucleEvenements::Instance();
  lBoucle.InstallerSignaux();
  // A picture of the first screen on demand (the start under a virtual display is checked so).
  TEcranPrincipalRelais* lPrincipal = Principal;
  // Posted rather than called, so it runs once the loop is turning. The choice screen may be
  // hidden when a server was named, and then no picture is taken.
  lBoucle.Poster([lPrincipal] {
    if (lPrincipal->EcranClient->Visible())
      SauverPngSiDemande(lPrincipal->EcranClient, "relais_demarrage_choix_serveur");
  });
  while (!lBoucle.Terminated()) lBoucle.HandleMessage();
  return 0;
}
