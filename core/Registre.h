// Per-user settings of the product, under the key
// "Software\Tarvelle Soft\<Nom>\<Majeure>.<Mineure>\" of the settings store
// (platform/RegistreFichier.h), with the sections "Session" and "Client".
// TRegistre records its last failure instead of raising.
#pragma once

#include <cstdint>
#include <string>

#include "core/Version.h"
#include "platform/Classes.h"

class TRegistre : public TObject {
  VESTRAL_CLASSE(TRegistre)
public:
  // Creates the key when missing and writes the value as a string.
  // Failures: "CreateKey failed for path "<path>"",
  // "RegSetValueEx failed for path "<path>" key "<name>"".
  void EcrireChaine(const std::string& aChemin, const std::string& aNom, const std::string& aValeur);
  // The text up to its first zero byte; empty on failure:
  // "OpenKey failed for path "<path>"", "Key "<name>" not found in path "<path>""
  // (also for a value above 16,383 bytes).
  std::string LireChaine(const std::string& aChemin, const std::string& aNom);

  bool EnErreur = false;
  std::string MessageErreur;
};

// How many recent bases the product shows.
extern std::int32_t NombreBasesMemorisees;

// Creates the registry object, builds the product key from the version the
// procedure gives, then loads NombreBasesMemorisees.
void InitialiserRegistre(ProcObtenirVersion aObtenirVersion);
TRegistre* RegistreProduit();
const std::string& CleProduit();

void EcrireValeurSession(const std::string& aNom, const std::string& aValeur);
std::string LireValeurSession(const std::string& aNom);
void EcrireValeurClient(const std::string& aNom, const std::string& aValeur);
std::string LireValeurClient(const std::string& aNom);

// "Base <n>" of the session; empty when missing.
std::string LireBaseMemorisee(std::int32_t aNumero);
// Puts the path at the top of the list of at most 20 recent bases.
void MemoriserBase(const std::string& aChemin);
void EcrireBaseProfesseurSurDisquette(const std::string& aValeur);
// A missing or unreadable number becomes 5, written back.
void LireNombreBasesMemorisees();
void EcrireNombreBasesMemorisees();

void EnregistrerUniteRegistre();
