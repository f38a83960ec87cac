// Path operations; the separator is '/', with the rules the backslash had.
#pragma once

#include <string>

#include "core/ClasseNonInstanciable.h"

class TPath : public TClasseNonInstanciable {
  VESTRAL_CLASSE(TPath)
public:
  static char Separateur() { return '/'; }
  // An empty folder gives the name; otherwise one separator between the two
  // (none added when the folder ends with one). Not expanded.
  static std::string Combine(const std::string& aDossier, const std::string& aNom);
  // The absolute form of the name, relative to the current folder, with "."
  // and ".." steps resolved and repeated separators merged.
  static std::string GetFullPath(const std::string& aNom);
  // A file or a folder of that name exists.
  static bool Exists(const std::string& aNom);
};

void EnregistrerUniteKOPath();
