// Settings of the web edition's HTTP server: a typed name/value table with
// built-in defaults, overridden by the tab-separated file "Client.cfg" of the
// program's folder ($VESTRAL_DATA_DIR when set), and the fixed-size buffer in
// which the web edition collects entries. Only built here.
//
// The override file is read binary-safe and bounded (at most 1 MiB): a line
// changes a parameter only when its name, type and version match exactly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ShortString.h"

enum TypeParametre : uint8_t { TP_Inconnu = 0, TP_Cardinal = 1, TP_Booleen = 2, TP_Chaine = 3 };

struct TypeParametreServeurHTTP {
  static constexpr size_t Taille = 319;  // 41 + 1 + 256 + 21
  ShortString<40> Nom;
  TypeParametre Type = TP_Inconnu;
  ShortString<255> Valeur;
  ShortString<20> Version;
};

// "cardinal", "boolean", "string" without regard to case; anything else unknown.
TypeParametre TypeParametreDepuisTexte(const std::string& aTexte);

class TParametresServeurHTTP {
 public:
  // Adds the built-in parameters, then applies the override file.
  TParametresServeurHTTP();
  bool AjouterParametre(const std::string& aNom, TypeParametre aType, const std::string& aDefaut,
                        const std::string& aVersion);
  bool ModifierParametre(const std::string& aNom, TypeParametre aType, const std::string& aValeur,
                         const std::string& aVersion);
  bool EstVrai(const std::string& aNom) const;
  void LireFichierParametres();
  // Full path of the override file.
  static std::string FichierParametresHttp();

  const TypeParametreServeurHTTP* Trouver(const std::string& aNom) const;
  const std::vector<TypeParametreServeurHTTP>& Parametres() const { return table_; }

 private:
  std::vector<TypeParametreServeurHTTP> table_;  // unique on the name (compared without case)
};

struct THttpJournal {
  std::string Dossier = "journaux";
  std::string Code;  // 14 upper-case letters and digits
  std::string Nom, Prefixe, Extension;
};

// The web edition's entry buffer: fixed areas, never grown.
class TBufferRequetesVestral {
 public:
  explicit TBufferRequetesVestral(bool aConserverFichierSaisie);
  int32_t Champ1 = 0, Champ2 = 1, Champ3 = 1, Champ4 = 0;
  std::mutex SectionCritique;
  THttpJournal Journal;
  std::unique_ptr<std::array<uint8_t, 80000>> Zone1;
  int32_t Entier = 0;
  std::unique_ptr<std::array<uint8_t, 40000>> Zone2;
  bool ConserverFichierSaisie = false;
};

// The process-wide pair, built at start-up (parameters first) and freed at the end.
void InitialiserServeurHTTP();
void FinaliserServeurHTTP();
// Adds the pair's start and end to the program's unit list (unit "ServeurHTTP").
void EnregistrerUniteServeurHTTP();
TParametresServeurHTTP* ParametresServeurHTTP();
TBufferRequetesVestral* BufferRequetesVestral();
