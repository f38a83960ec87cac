/*
 * Asks stat about the UTF-8 form of a name; as stat follows symbolic links, a link to a folder
 * does not count as a file.
 */
#include "core/KOFile.h"

#include <sys/stat.h>

#include "platform/Cp1252.h"
#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TFile, TClasseNonInstanciable)

bool TFile::Exists(const std::string& aNom) {
  struct stat st{};
  return !aNom.empty() && ::stat(Cp1252VersUtf8(aNom).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void EnregistrerUniteKOFile() {
  EnregistrerUnite("KOFile", [] { AnnoncerInitialisation("KOFile"); }, [] { AnnoncerFinalisation("KOFile"); });
}
