// File operations.
#pragma once

#include <string>

#include "core/ClasseNonInstanciable.h"

class TFile : public TClasseNonInstanciable {
  VESTRAL_CLASSE(TFile)
public:
  // Something that is not a folder exists under that name.
  static bool Exists(const std::string& aNom);
};

void EnregistrerUniteKOFile();
