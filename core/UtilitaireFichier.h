// Whole-file read and write, and comparison of file names by their full form.
// Nothing here raises: a read failure gives an empty text, a write failure
// answers false. Names are Windows-1252, as everywhere; they reach the
// system in UTF-8.
#pragma once

#include <string>

class TUtilitaireFichier {
public:
  // The whole file; false (and an empty text) when missing or unreadable.
  static bool LireFichier(const std::string& aNomFichier, std::string& aTexte);
  // Creates or replaces the file: written beside it, then renamed, so the
  // previous version survives a failure.
  static bool EcrireFichier(const std::string& aNomFichier, const std::string& aTexte);
  // Full path (symbolic links and "." / ".." resolved as far as the path
  // exists), upper-cased. There are no short (8.3) names here.
  static std::string CheminCourtMajuscule(const std::string& aNomFichier);
  static bool MemeFichier(const std::string& aNom1, const std::string& aNom2);
};
