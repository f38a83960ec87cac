#include "platform/LecteurAmovible.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace LecteurAmovible_detail {
namespace fs = std::filesystem;

bool DrapeauAmovible(const fs::path& aDossier) {
  std::ifstream f(aDossier / "removable");
  char c = 0;
  return f.get(c) && c == '1';
}
}  // namespace LecteurAmovible_detail

bool PeripheriqueAmovible(unsigned majeur, unsigned mineur, const std::string& racineSysfs) {
  using namespace LecteurAmovible_detail;
  if (majeur == 0) return false;  // no block device behind it
  std::error_code ec;
  const fs::path lLien = fs::path(racineSysfs) / "dev" / "block" / (std::to_string(majeur) + ":" + std::to_string(mineur));
  const fs::path lPeripherique = fs::canonical(lLien, ec);
  if (ec) return false;
  // A partition has no flag of its own: its disk is the folder above it.
  if (fs::exists(lPeripherique / "partition", ec)) return DrapeauAmovible(lPeripherique.parent_path());
  return DrapeauAmovible(lPeripherique);
}

bool EstSurLecteurAmovible(const std::string& chemin, const std::string& racineSysfs) {
  namespace fs = std::filesystem;
  // The file itself may not exist yet: its nearest existing folder decides.
  fs::path p = fs::absolute(chemin);
  struct stat s {};
  while (::stat(p.c_str(), &s) != 0) {
    if (!p.has_parent_path() || p.parent_path() == p) return false;
    p = p.parent_path();
  }
  return PeripheriqueAmovible(major(s.st_dev), minor(s.st_dev), racineSysfs);
}
