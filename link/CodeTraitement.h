// Operation codes (CodeTraitement): 0x80000000 | module << 16 | operation << 8 | variant.
// The CM_ constants and the name table are generated (link/NomsTraitements.h).
// NomCommande never fails; the command stack keeps the nesting of running
// operations (main thread only). The two filters say which operation codes a
// request may carry while the link is in exclusive mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/NomsTraitements.h"

// Name of a code, or "Traitement inconnu (#%x)" for an unnamed one; at most 80 characters.
std::string NomCommande(CodeTraitement aCode);

// Process-wide stack of the names of the running operations (entries of at most 80 characters).
struct TPileCommandes {
  uint32_t nombre = 0;
  uint32_t capacite = 0;
  std::vector<std::string> entrees;  // capacite slots, the first nombre in use
};
TPileCommandes& PileCommandes();

uint32_t EmpilerNom(const std::string& aNom);
void EmpilerCommande(CodeTraitement aCode);
void DepilerCommande();

// Wide set: pupil photos, pupil letters and the two internet-category images.
bool TraitementFichierAutorise(CodeTraitement aCode);
// Narrow set: the reads among them.
bool TraitementLectureFichierAutorise(CodeTraitement aCode);
