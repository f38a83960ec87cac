// Online help: the help viewer (the desktop's browser, started through
// xdg-open with an argument vector, never a shell) and the help environment,
// which is examined at start and, when help debugging is on ("-debug" or
// "/debug" on the command line, or a file "debug.debug" beside the program),
// reported in "HHDebug.txt". The report gives the number of command-line
// arguments, never their values (a service's arguments carry a password), and
// is created owner-only, in the program's folder when it is writable, else in
// a private per-user folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Format.h"

// ---- loader ----

// The program that opens help pages; empty when there is none.
std::string CheminControleAideHtml();
// Once, while not loaded: keeps the viewer when it exists.
void ChargerAideHtml();
void LibererAideHtml();
bool AideHtmlChargee();
// Opens a help page (a path or an address) in the desktop's browser; false when it cannot start.
bool AfficherPageAide(const std::string& aPage);

// ---- environment ----

// Version resource of a file: zeros and an empty text when it has none (always so here).
void VersionFichier(const std::string& aFichier, uint16_t& aMajeur, uint16_t& aMineur, uint16_t& aRelease,
                    uint16_t& aBuild, std::string& aTexte);
void SupprimerFinale(std::string& aTexte, char aCaractere);
std::string RepertoireSysteme();
// A private folder (mode 0700, ours) under the temporary folder; empty when it cannot be had.
std::string RepertoireTemporaire();
bool RepertoireModifiable(const std::string& aRepertoire);
// Friendly names of the help control's and the browser's versions.
std::string VersionAideConviviale(int aMajeur, int aMineur, int aRelease, int aBuild);
std::string NavigateurConvivial(int aMajeur, int aMineur, int aRelease, int aBuild);

struct EnvironnementAide {
  std::string NomCompletModule, RepertoireModule, NomModule;
  std::string RepertoireProgramme;
  std::string RepertoireDebug;
  bool Debug = false;
  std::string FichierRapport = "/HHDebug.txt";
  uint16_t VersionAide[4] = {0, 0, 0, 0};
  std::string TexteVersionAide;
  bool AideInstallee = false;
  std::string VersionAideAffichee;
  bool NavigateurInstalle = false;
  std::string TexteVersionNavigateur;
  std::string NomNavigateur;
};
EnvironnementAide& EnvAide();

// One line of the report: "-" or "=" alone give 80 of them; a leading "!", "-"
// or "=" is dropped; any other line gets the time and three blanks in front.
void EcrireRapportAide(std::string_view aFormat, std::initializer_list<FormatArg> aArguments = {});

// The command-line arguments after the program's name (from the process itself).
std::vector<std::string> ArgumentsLigneCommande();
// Start of the environment unit; aArguments are the command-line arguments after the program.
void InitialiserEnvironnementAide(const std::vector<std::string>& aArguments);
// The unit's start with the process's own arguments.
void InitialiserEnvironnementAideProcessus();
