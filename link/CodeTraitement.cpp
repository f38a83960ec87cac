/*
 * Finds the name of an operation code by binary search in the generated table, stacks the names of
 * running operations, and tests codes against fixed ranges. Popping only lowers the count, so
 * slots are reused by later pushes.
 */
#include "link/CodeTraitement.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace CodeTraitement_detail {
constexpr size_t kLongueurNom = 80;

// Equal neighbours fail too, so a duplicate code stops the build.
constexpr bool TableTriee() {
  for (int i = 1; i < NombreNomsTraitements; ++i)
    if (TableNomsTraitements[i - 1].code >= TableNomsTraitements[i].code) return false;
  return true;
}
static_assert(TableTriee(), "operation-code table must be in ascending order");
static_assert(std::size(TableNomsTraitements) == NombreNomsTraitements);
}  // namespace CodeTraitement_detail

std::string NomCommande(CodeTraitement aCode) {
  const auto* debut = std::begin(TableNomsTraitements);
  const auto* fin = std::end(TableNomsTraitements);
  const auto* it = std::lower_bound(debut, fin, aCode,
                                    [](const EntreeNomTraitement& e, CodeTraitement c) { return e.code < c; });
  // lower_bound stops at the first code not below aCode, which may be the end or a larger code.
  if (it != fin && it->code == aCode) return it->nom;
  char texte[64];
  std::snprintf(texte, sizeof texte, "Traitement inconnu (#%X)", aCode);
  std::string resultat(texte);
  if (resultat.size() > CodeTraitement_detail::kLongueurNom) resultat.resize(CodeTraitement_detail::kLongueurNom);
  return resultat;
}

TPileCommandes& PileCommandes() {
  static TPileCommandes pile;
  return pile;
}

uint32_t EmpilerNom(const std::string& aNom) {
  TPileCommandes& pile = PileCommandes();
  if (pile.nombre == pile.capacite) {
    // Grows by five slots: the sixth nested push takes the capacity from 5 to 10.
    pile.capacite += 5;
    pile.entrees.resize(pile.capacite);
  }
  pile.entrees[pile.nombre] = aNom.substr(0, CodeTraitement_detail::kLongueurNom);
  // Returns the new depth, 1 for the first entry.
  return ++pile.nombre;
}

void EmpilerCommande(CodeTraitement aCode) { EmpilerNom(NomCommande(aCode)); }

void DepilerCommande() {
  TPileCommandes& pile = PileCommandes();
  // Without this test the unsigned count would wrap on an empty stack.
  if (pile.nombre > 0) --pile.nombre;
}

bool TraitementFichierAutorise(CodeTraitement aCode) {
  return (aCode >= 0x80820000u && aCode <= 0x80820304u) || (aCode >= 0x80090000u && aCode <= 0x80090006u) ||
         (aCode >= 0x80720001u && aCode <= 0x80720002u);
}

// Each code accepted here must also pass TraitementFichierAutorise.
bool TraitementLectureFichierAutorise(CodeTraitement aCode) {
  return (aCode >= 0x80820000u && aCode <= 0x80820002u) || aCode == 0x80090001u || aCode == 0x80720001u;
}
