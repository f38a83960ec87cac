// Folder operations. Paths are Windows-1252 text; they reach the file system
// as UTF-8. The separator is '/'.
#pragma once

#include <string>

#include "core/ClasseNonInstanciable.h"

class TDirectory : public TClasseNonInstanciable {
  VESTRAL_CLASSE(TDirectory)
public:
  // Equal once both are upper-cased (Windows-1252 rules: é and É are equal).
  static bool CaracteresEgaux(char a, char b);
  // Creates the folder and its missing parents; True when it exists afterwards.
  static bool ForceDirectories(const std::string& aChemin);
  static bool Exists(const std::string& aChemin);
};

void EnregistrerUniteKODirectory();
