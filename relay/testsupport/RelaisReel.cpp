/*
 * Runs the relay as a child process on folders of its own. The constructor runs the program once
 * with -install and waits for it, writes the ports and relais.txt, then starts the relay without
 * waiting. The child's output goes to relais.out, which Pret polls along with the TCP port. When
 * the installation fails, pid stays -1 and Pret returns false at once.
 */
#include "relay/testsupport/RelaisReel.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/BoucleEvenements.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierParametresRelais.h"
#include "relay/testsupport/PortsEssai.h"

namespace RelaisReel_detail {
namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

}  // namespace RelaisReel_detail

using namespace RelaisReel_detail;

std::map<std::string, std::string> PreparerDossiersRelais(const fs::path& aRacine) {
  fs::remove_all(aRacine);
  for (const char* d : {"data", "svc", "run", "cfg"}) fs::create_directories(aRacine / d);
  fs::permissions(aRacine / "run", fs::perms::owner_all, fs::perm_options::replace);  // as a runtime folder must be
  return {{"VESTRAL_DATA_DIR", (aRacine / "data").string()},
          {"VESTRAL_SERVICE_DIR", (aRacine / "svc").string()},
          {"VESTRAL_RUNTIME_DIR", (aRacine / "run").string()},
          {"VESTRAL_CONFIG_DIR", (aRacine / "cfg").string()},
          {"XDG_RUNTIME_DIR", (aRacine / "run").string()},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""}};
}

TRelaisReel::TRelaisReel(const std::string& aProgramme, uint16_t aPortPrincipal, const std::string& aMotDePasseSpr,
                         const std::string& aRelaisTxt, const std::vector<std::string>& aAvant) {
  // Named by pid to keep test processes apart; two objects alive in one process would share the
  // folder, the second emptying it under the first.
  racine = fs::temp_directory_path() / ("vestral_relais_reel_" + std::to_string(::getpid()));
  env = PreparerDossiersRelais(racine);
  env["VESTRAL_BROADCAST"] = "127.255.255.255";
  // The password variable goes into this copy only: the relay itself is started with env.
  auto e = env;
  e["VESTRAL_MOT_DE_PASSE_SPR"] = "X";
  if (Lancer({aProgramme, "-install", "127.0.0.1", "1"}, e, racine / "install.txt", true) != 0) return;
  TParametresRelais p;
  // Below the ephemeral range, which the benches' own connections fill.
  portTcp = PortEcouteEssai();
  do portUdp = PortEcouteEssai();
  while (portUdp == portTcp);
  p.PortTcpServeur = std::to_string(portTcp);
  p.PortUdpServeur = std::to_string(portUdp);
  SauverParametresRelais(p, (racine / "data").string());
  std::ofstream(racine / "data" / "relais.txt", std::ios::binary) << aRelaisTxt << "\r\n";
  // The first word is what execv runs, and execv doesn't search PATH, so a prefix in aAvant must
  // begin with a full path.
  std::vector<std::string> commande = aAvant;
  for (const std::string& m :
       {aProgramme, std::string("127.0.0.1"), std::to_string(aPortPrincipal), CoderMotDePasseService(aMotDePasseSpr)})
    commande.push_back(m);
  pid = Lancer(commande, env, racine / "relais.out", false);
}

TRelaisReel::~TRelaisReel() {
  // Without this test a failed start would call kill with -1, which signals every process the
  // account may signal.
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    const auto fin = Horloge::now() + std::chrono::seconds(10);
    // 0 means still running; the pid (child reaped) or -1 (error) ends the loop.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
      if (Horloge::now() > fin) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        break;
      }
      ::usleep(20000);
    }
  }
  fs::remove_all(racine);
}

int TRelaisReel::Lancer(const std::vector<std::string>& aArgs, const std::map<std::string, std::string>& aEnv,
                        const fs::path& aSortie, bool aAttendre) {
  pid_t p = ::fork();
  if (p == 0) {
    // Done after the fork, so only the child's environment changes; variables not named here are
    // inherited.
    for (const auto& [k, v] : aEnv) ::setenv(k.c_str(), v.c_str(), 1);
    int fd = ::open(aSortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    int nul = ::open("/dev/null", O_RDONLY);
    ::dup2(nul, 0);
    std::vector<char*> argv;
    // The pointers borrow the strings of aArgs, which live until execv replaces the process image.
    for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (!aAttendre) return p;
  int st = 0;
  ::waitpid(p, &st, 0);
  // 127 also stands for a failed execv; 128 means the child didn't exit by itself, as when a
  // signal ended it.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

std::string TRelaisReel::Sortie() const {
  std::ifstream f(racine / "relais.out");
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool TRelaisReel::Pret() const {
  if (pid <= 0) return false;
  const auto fin = Horloge::now() + std::chrono::seconds(30);
  while (Horloge::now() < fin) {
    // The whole output is read again each time, so a line only partly written at one poll is found
    // at a later one.
    if (Sortie().find("Relais actif sur le port TCP") != std::string::npos && PortEcoute(portTcp)) return true;
    TBoucleEvenements::Instance().AttendreQue([] { return false; }, 50);
  }
  return false;
}
