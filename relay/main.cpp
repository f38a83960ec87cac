// vestral-relais: the relay between a main server and its clients.
//   vestral-relais                          window mode (server choice), with a display
//   vestral-relais ADRESSE PORT             window mode, connecting at once
//   vestral-relais -install ADRESSE PORT    registers the service (password on
//                                           standard input, or VESTRAL_MOT_DE_PASSE_SPR)
//   vestral-relais -uninstall               removes it
// Run by the service manager under the service's account, it is the service:
// headless, the password read from its credential file.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/RepertoireApplication.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/InstanceUnique.h"
#include "platform/LecteurReseau.h"
#include "platform/ServiceManager.h"
#include "relay/ControleurRelais.h"
#include "relay/DossierRelais.h"
#include "relay/ProgrammeRelais.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"

namespace RelaisMain_detail {

const std::string& NomService = NomServiceRelais();
const std::string& NomAfficheService = NomAfficheServiceRelais();

// The single-instance name of the data folder: a short digest of its path.
std::string NomInstanceDossier() {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : RepertoireDonneesRelais()) h = (h ^ c) * 1099511628211ull;
  char lNom[17];
  std::snprintf(lNom, sizeof lNom, "%016llx", static_cast<unsigned long long>(h));
  return lNom;
}

void Ecrire(const std::string& aTexte1252) {
  std::fprintf(stderr, "VESTRAL relais: %s\n", Cp1252VersUtf8(aTexte1252).c_str());
  std::fflush(stderr);
}

// The password typed on a terminal is not echoed.
std::string LireMotDePasse() {
  std::string lMotDePasse;
  termios lAncien{};
  const bool lTerminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &lAncien) == 0;
  if (lTerminal) {
    // Echo goes off before the prompt shows: what is typed once it shows is neither echoed nor flushed.
    termios lSansEcho = lAncien;
    lSansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &lSansEcho);
    std::fprintf(stderr, "Mot de passe SPR : ");
    std::fflush(stderr);
  }
  std::getline(std::cin, lMotDePasse);
  if (lTerminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &lAncien);
    std::fprintf(stderr, "\n");
  }
  return Utf8VersCp1252(lMotDePasse);
}

int Installer(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire) {
  std::vector<std::string> lValeurs;
  for (const auto& a : aArgs)
    if (Commutateur({a}).empty()) lValeurs.push_back(a);
  if (lValeurs.size() != 2) {
    Ecrire(
        "usage : vestral-relais -install ADRESSE PORT (mot de passe SPR sur l'entr\xE9"
        "e standard)");
    return 2;
  }
  // Checked before the password is asked and anything is registered.
  if (std::string lErreur; !ServeurPrincipalValide(lValeurs[0], lValeurs[1], lErreur)) {
    Ecrire(lErreur + " : le service n'est pas enregistr\xE9.");
    return 2;
  }
  std::string lMotDePasse;
  if (const char* e = std::getenv("VESTRAL_MOT_DE_PASSE_SPR"))
    lMotDePasse = e;
  else
    lMotDePasse = LireMotDePasse();
  while (!lMotDePasse.empty() && (lMotDePasse.back() == '\r' || lMotDePasse.back() == '\n')) lMotDePasse.pop_back();
  if (lMotDePasse.empty()) {
    Ecrire("Le mot de passe du super-utilisateur (SPR) est vide : le service n'est pas enregistr\xE9.");
    return 2;
  }
  if (lMotDePasse.size() < 8) Ecrire(TraduireCle("EcnPrincipalRelaisPasDeMotDePasseSPR"));
  DescriptionService d;
  d.Nom = NomService;
  d.NomAffiche = NomAfficheService;
  d.Arguments = {CheminProgrammeRelais(), lValeurs[0], lValeurs[1]};
  d.MotDePasseCode = CoderMotDePasseService(lMotDePasse);
  if (const char* e = std::getenv("VESTRAL_DATA_DIR")) d.RepertoireDonnees = e;
  d.Utilisateur = NomUtilisateurCourant() == "root" ? "" : NomUtilisateurCourant();
  std::string lErreur;
  if (!aGestionnaire.Creer(d, lErreur)) {
    Ecrire(TexteEnregistrementService(false));
    if (!lErreur.empty()) Ecrire(lErreur);
    return 1;
  }
  Ecrire(TexteEnregistrementService(true));
  for (const std::string& lAvertissement : AvertissementsEnregistrementService(aGestionnaire)) Ecrire(lAvertissement);
  return 0;
}

int Desinstaller(ServiceManager& aGestionnaire) {
  std::string lErreur;
  if (!aGestionnaire.Supprimer(NomService, lErreur)) {
    Ecrire("Suppression du service impossible : " + lErreur);
    return 1;
  }
  const int lEtat = aGestionnaire.Etat(NomService);
  Ecrire(TexteRetraitService(lEtat));
  return 0;
}

// The window mode: the same controller, shown by the relay's windows.
int ExecuterFenetre(const std::vector<std::string>& aArgs) {
  const bool lServeurNomme = aArgs.size() == 2;
  TRelaisFenetre lRelais(Ecrire, lServeurNomme ? aArgs[0] : "", lServeurNomme ? aArgs[1] : "");
  return lRelais.Executer();
}

bool AffichageDisponible() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* e = std::getenv(v); e && *e) return true;
  return false;
}

}  // namespace RelaisMain_detail

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails and is reported like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  LeverLimiteDescripteurs();
  using namespace RelaisMain_detail;
  std::vector<std::string> lArgs;
  for (int i = 1; i < argc; ++i) lArgs.push_back(Utf8VersCp1252(argv[i]));

  DemarrerUnitesRelais();

  int lCode = 0;
  // One relay per data folder (and user): the folder is locked whatever runtime folder this one was given.
  std::string lRaison;
  if (TInstanceUnique::DejaLancee("VESTRAL relais " + NomInstanceDossier()) || !VerrouillerDossierRelais(lRaison)) {
    Ecrire(Format(TraduireCle("RelaisDejaLance"), {RepertoireDonneesRelais()}) +
           (lRaison.empty() ? std::string() : " (" + lRaison + ")"));
    TerminerProgrammeRelais();
    return 1;
  }
  if (EstSurLecteurReseau(CheminSysteme(RepertoireApplication()))) {
    Ecrire(TraduireCle("ZelRelaisExecutionADistance"));
    TInstanceUnique::Liberer();
    TerminerProgrammeRelais();
    return 0;
  }
  InitialiserProgrammeRelais(Ecrire);

  auto lGestionnaire = ServiceManager::ParDefaut();
  if (ModeService(lArgs, *lGestionnaire)) {
    const std::string lCommutateur = Commutateur(lArgs);
    if (lCommutateur == "install")
      lCode = Installer(lArgs, *lGestionnaire);
    else if (lCommutateur == "uninstall")
      lCode = Desinstaller(*lGestionnaire);
    else
      lCode = ExecuterService(lArgs, *lGestionnaire, Ecrire);
  } else if (AffichageDisponible()) {
    lCode = ExecuterFenetre(lArgs);
  } else {
    Ecrire("le relais n'est pas enregistr\xE9 comme service sous le compte " + NomUtilisateurCourant() +
           " : l'enregistrer (vestral-relais -install ADRESSE PORT, voir README) ou le lancer avec un affichage "
           "graphique");
    lCode = 1;
  }
  TInstanceUnique::Liberer();
  TerminerProgrammeRelais();
  return lCode;
}
