/*
 * Reads and replaces whole files as raw bytes, and compares names by their resolved, upper-cased
 * path.
 */
#include "core/UtilitaireFichier.h"
#include "platform/FichierAtomique.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"

bool TUtilitaireFichier::LireFichier(const std::string& aNomFichier, std::string& aTexte) {
  // Cleared first, so that each failure below leaves an empty text.
  aTexte.clear();
  std::ifstream f(Cp1252VersUtf8(aNomFichier), std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  // The state of f is tested, not that of s: an empty file sets the fail bit on s, yet it was read
  // correctly.
  if (f.bad()) return false;
  aTexte = s.str();
  return true;
}

bool TUtilitaireFichier::EcrireFichier(const std::string& aNomFichier, const std::string& aTexte) {
  return RemplacerFichierAtomique(Cp1252VersUtf8(aNomFichier), aTexte);
}

std::string TUtilitaireFichier::CheminCourtMajuscule(const std::string& aNomFichier) {
  std::error_code erreur;
  // Names are 1252 here and UTF-8 on the disk.
  auto chemin =
      std::filesystem::weakly_canonical(std::filesystem::absolute(Cp1252VersUtf8(aNomFichier), erreur), erreur);
  // When the path cannot be resolved, the name is compared as given, upper-cased only.
  return MajusculesCp1252(erreur ? aNomFichier : Utf8VersCp1252(chemin.string()));
}

bool TUtilitaireFichier::MemeFichier(const std::string& aNom1, const std::string& aNom2) {
  return CheminCourtMajuscule(aNom1) == CheminCourtMajuscule(aNom2);
}
