// Choice, refresh and installation of the language module.
//
// "Config.lng" (program folder) maps locale names to module files:
//   fr-FR=langues/fr.pack      language-country of the locale
//   fr=...                     language alone
//   Defaut=...                 any locale
//   CheminMiseAJour=http://... address prefix for refreshing the module file
// The first line, in file order, whose key matches wins. The user's locale is
// read from LC_ALL, LC_MESSAGES then LANG ("fr_FR.UTF-8" gives fr-FR and fr;
// "C" and "POSIX" give none).
//
// A chosen module is loaded (resource pack, platform/ModulesRessources.h),
// offered to the subscriber (the translation dictionary) in two phases and,
// when accepted, installed as the resource module of every module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ModulesRessources.h"

class INotifiableChangementDeLangue {
public:
  virtual ~INotifiableChangementDeLangue() = default;
  // Reads what it needs from the new module; false refuses it.
  virtual bool Preparer(HModule aModule) = 0;
  virtual void Appliquer(HModule aModule) = 0;
};

// The subscriber list: it holds at most one subscriber.
class TChangementDeLangue {
public:
  static bool Abonner(INotifiableChangementDeLangue* aAbonne);
  static void Desabonner(INotifiableChangementDeLangue* aAbonne);
  // True when a module was chosen for the locale (0 = the user's), loaded and
  // accepted by the subscriber.
  static bool ChangerLangueSelonLocale(std::uint32_t aLocale);
};

class TImplChangementDeLangue {
public:
  // Full path of the module file for the locale; empty when none.
  static std::string FichierLangue(std::uint32_t aLocale);
  static std::string LireCheminMiseAJour();
  // A module file refreshed but not made durable (its folder could not be
  // synced) is told on the standard error, the service's journal: the language
  // change has no screen of its own.
  static bool ChangerLangue(const std::string& aChemin);
};

class TModuleDeRessources {
public:
  explicit TModuleDeRessources(std::string aChemin);
  ~TModuleDeRessources();
  TModuleDeRessources(const TModuleDeRessources&) = delete;
  TModuleDeRessources& operator=(const TModuleDeRessources&) = delete;

  // Downloads aPrefixe + the module's file name and replaces the file with
  // it. Only a complete answer (status 200, announced length received) that
  // is a resource pack holding "CHAINES" replaces it, through a temporary
  // file and a rename; anything else leaves the file as it was.
  // A file replaced whose folder could not be synced leaves the reason in
  // Avertissement() (empty otherwise).
  bool MettreAJour(const std::string& aPrefixe);
  const std::string& Avertissement() const { return mAvertissement; }
  // The module handle, loading the file on first call; with aCeder the
  // object forgets the handle (the caller then owns it).
  HModule Charger(bool aCeder);
  // Every listed module gets its own handle of this file as resource module.
  void Installer();

  const std::string& Chemin() const { return mChemin; }

private:
  std::string mChemin;
  HModule mModule = 0;
  std::string mAvertissement;
};

// The program's folder with its final separator (VESTRAL_DATA_DIR when set).
std::string RepertoireFichiersProgramme();
// The user's locale as (language, country) names; empty when unknown.
void LocaleUtilisateur(std::string& aLangue, std::string& aPays);
// The agent name sent with the module download.
extern const char* const AgentModuleTraduction;

// Unit finalisation: forgets the cached "Config.lng".
void FinaliserChangementDeLangue();
