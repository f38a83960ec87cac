/*
 * Joins, normalises and tests paths. GetFullPath puts the current folder in front of a relative
 * name through Combine, then rebuilds the path from its steps as text only, without looking at
 * symbolic links.
 */
#include "core/KOPath.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TPath, TClasseNonInstanciable)

std::string TPath::Combine(const std::string& aDossier, const std::string& aNom) {
  if (aDossier.empty()) return aNom;
  if (aDossier.back() == Separateur()) return aDossier + aNom;
  return aDossier + Separateur() + aNom;
}

std::string TPath::GetFullPath(const std::string& aNom) {
  std::string chemin = aNom;
  if (chemin.empty() || chemin[0] != '/') {
    std::string cwd;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
      // ERANGE means the buffer was too small, so it doubles from 4096 bytes until it has passed 1
      // MiB. Any other failure returns the name unchanged, possibly still relative.
      if (errno != ERANGE || buf.size() > (1u << 20)) return aNom;
      buf.resize(buf.size() * 2);
    }
    chemin = Combine(Utf8VersCp1252(buf.data()), aNom);
  }
  const bool finSeparateur = chemin.size() > 1 && chemin.back() == '/';
  std::vector<std::string> parties;
  std::size_t pos = 0;
  while (pos <= chemin.size()) {
    std::size_t fin = chemin.find('/', pos);
    if (fin == std::string::npos) fin = chemin.size();
    const std::string partie = chemin.substr(pos, fin - pos);
    if (partie == "..") {
      // At the root there is nothing to remove, so the step is dropped: "/../x" gives "/x".
      if (!parties.empty()) parties.pop_back();
    } else if (!partie.empty() && partie != ".") {
      parties.push_back(partie);
    }
    pos = fin + 1;
  }
  std::string r;
  for (const auto& p : parties) r += "/" + p;
  if (r.empty()) return "/";
  if (finSeparateur) r += "/";
  return r;
}

bool TPath::Exists(const std::string& aNom) {
  struct stat st{};
  return !aNom.empty() && ::stat(Cp1252VersUtf8(aNom).c_str(), &st) == 0;
}

void EnregistrerUniteKOPath() {
  EnregistrerUnite("KOPath", [] { AnnoncerInitialisation("KOPath"); }, [] { AnnoncerFinalisation("KOPath"); });
}
