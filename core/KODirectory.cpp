/*
 * Tests for and creates folders, turning Windows-1252 paths into UTF-8 before each system call.
 * ForceDirectories works on the absolute path from TPath::GetFullPath.
 */
#include "core/KODirectory.h"

#include <cerrno>
#include <sys/stat.h>

#include "core/KOPath.h"
#include "platform/Cp1252.h"
#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TDirectory, TClasseNonInstanciable)

bool TDirectory::CaracteresEgaux(char a, char b) { return MajusculeCp1252(a) == MajusculeCp1252(b); }

bool TDirectory::Exists(const std::string& aChemin) {
  struct stat st{};
  return !aChemin.empty() && ::stat(Cp1252VersUtf8(aChemin).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TDirectory::ForceDirectories(const std::string& aChemin) {
  if (aChemin.empty()) return false;
  const std::string complet = Cp1252VersUtf8(TPath::GetFullPath(aChemin));
  // Starting at 1 skips the leading '/', and running up to the size includes the last folder:
  // "/a/b" tries "/a", then "/a/b". EEXIST also covers a plain file, hence the final Exists.
  for (std::size_t pos = 1; pos <= complet.size(); ++pos) {
    if (pos < complet.size() && complet[pos] != '/') continue;
    const std::string partiel = complet.substr(0, pos);
    if (::mkdir(partiel.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return Exists(aChemin);
}

void EnregistrerUniteKODirectory() {
  EnregistrerUnite("KODirectory", [] { AnnoncerInitialisation("KODirectory"); },
                   [] { AnnoncerFinalisation("KODirectory"); });
}
