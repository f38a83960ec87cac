// Tables of debugging information about routines and units. Nothing fills
// them in this system; the unit's finalisation frees whatever they hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"

class TParametreRoutine : public TObject {
  VESTRAL_CLASSE(TParametreRoutine)
public:
  std::string Nom;
  std::string Type;
};

class TInfosDebugRoutine : public TObject {
  VESTRAL_CLASSE(TInfosDebugRoutine)
public:
  std::string Nom;
  std::vector<std::unique_ptr<TParametreRoutine>> Parametres;  // owned
};

class TInfosDebugUnite : public TObject {
  VESTRAL_CLASSE(TInfosDebugUnite)
public:
  std::string Nom;
};

std::vector<std::unique_ptr<TInfosDebugRoutine>>& InfosDebugRoutines();
std::vector<std::unique_ptr<TInfosDebugUnite>>& InfosDebugUnites();

void EnregistrerUniteDebug();
