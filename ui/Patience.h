// Wait windows: small borderless windows shown while a long operation runs on
// the main thread; while one is shown every other window is disabled (and
// given back when it hides). Calls may nest.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/graphpan.h"

// What the family of wait windows shares: a panel filling the window, a picture and a text.
class TFormePatience : public TForm {
  VESTRAL_CLASSE(TFormePatience)
 public:
  explicit TFormePatience(TComponent* AOwner);
  TPanel* Panel1;
  TImage* Image1;
  std::vector<TCustomForm*> FenetresDesactivees;
  // Hides the window, empties its picture (the end of every wait).
  void Terminer();
};

class TPatienter : public TFormePatience {
  VESTRAL_CLASSE(TPatienter)
 public:
  TPatienter(TComponent* AOwner, const std::string& aMessage);
  TGraphicPanel* Texte;
};

using TProcedurePatience = std::function<void()>;
using TProcPatienter = void (*)(const std::string& aMessage, const TProcedurePatience& aProcedure);

// Set by an event handler to end AttendreFinAttente.
extern bool FinAttente;
// The replaceable wait procedure (empty at start).
extern TProcPatienter ProcedurePatienter;

void PatienterPendant(const std::string& aMessage, const TProcedurePatience& aProcedure);
void PatienterParDefaut(const std::string& aMessage, const TProcedurePatience& aProcedure);
// Waits (without spinning) until some handler sets FinAttente; run it under PatienterPendant.
void AttendreFinAttente();
