// The relay program as assembled, for benches that drive it from outside: registered under this
// account and started by hand on folders of its own, as an operator does, its output in a file of
// that folder. The folder goes with the object, and the relay with a SIGTERM (SIGKILL after 10 s).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Makes the folders of a relay started by a test or a bench under aRacine (data, service, runtime,
// settings; emptied first) and gives the environment that points the relay to them, headless.
std::map<std::string, std::string> PreparerDossiersRelais(const std::filesystem::path& aRacine);

struct TRelaisReel {
  std::filesystem::path racine;
  pid_t pid = -1;
  uint16_t portTcp = 0, portUdp = 0;
  std::map<std::string, std::string> env;

  // aRelaisTxt: the line of its relais.txt (security level, privileged addresses). aAvant: words
  // before the program on its command line (a limit set with prlimit).
  TRelaisReel(const std::string& aProgramme, uint16_t aPortPrincipal, const std::string& aMotDePasseSpr,
              const std::string& aRelaisTxt, const std::vector<std::string>& aAvant = {});
  ~TRelaisReel();
  TRelaisReel(const TRelaisReel&) = delete;
  TRelaisReel& operator=(const TRelaisReel&) = delete;

  std::string Sortie() const;
  // Logged in upstream and serving (its line saying so: the states are only in the detail) and its
  // port answers; the caller's event loop runs meanwhile.
  bool Pret() const;

  // The child's pid, or its exit code when aAttendre.
  static int Lancer(const std::vector<std::string>& aArgs, const std::map<std::string, std::string>& aEnv,
                    const std::filesystem::path& aSortie, bool aAttendre);
};
