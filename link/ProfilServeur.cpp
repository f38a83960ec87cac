/*
 * Stores each profile as its raw byte image and decodes the keys on demand, so bytes without an
 * accessor are carried through unchanged. The table is a vector searched from the start, plus the
 * index of the current record. A successful lookup moves that index, and Modifier and Supprimer
 * then act on it. The free lookup functions work on one process-wide table and answer false or 0
 * once it has been freed.
 */
#include "link/ProfilServeur.h"

#include <algorithm>
#include <cstring>

namespace ProfilServeur_detail {
std::unique_ptr<TTableProfilsServeurs>& Table() {
  // The initialiser runs once, on first use; after a reset the pointer stays null until
  // CreerTableProfilsServeurs is called.
  static std::unique_ptr<TTableProfilsServeurs> table = std::make_unique<TTableProfilsServeurs>();
  return table;
}
}  // namespace ProfilServeur_detail

TypeProfilServeur TypeProfilServeur::DepuisImage(const uint8_t* aImage) {
  TypeProfilServeur p;
  std::memcpy(p.octets.data(), aImage, Taille);
  // Length bytes from outside never exceed their fields.
  p.octets[4] = std::min<uint8_t>(p.octets[4], 32);
  // Offset 37 follows the name's length byte and its 32 characters: 4 + 1 + 32.
  p.octets[37] = std::min<uint8_t>(p.octets[37], 30);
  return p;
}

int32_t TypeProfilServeur::Ident() const {
  // Little-endian on any host; widening to unsigned first keeps a top byte of 128 or more out of
  // signed shifts.
  return static_cast<int32_t>(uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 |
                              uint32_t(octets[3]) << 24);
}

void TypeProfilServeur::DefinirIdent(int32_t aIdent) {
  for (int i = 0; i < 4; ++i) octets[i] = uint8_t(uint32_t(aIdent) >> (8 * i));
}

void TypeProfilServeur::DefinirNom(const std::string& aNom) { ShortString<32>(aNom).Ecrire(octets.data() + 4); }

void TypeProfilServeur::DefinirSecondNom(const std::string& aNom) {
  ShortString<30>(aNom).Ecrire(octets.data() + 37);
}

// One equal key is enough to clash. aSauf is a position to skip, and -1 skips none.
bool TTableProfilsServeurs::Conflit(const TypeProfilServeur& aProfil, int32_t aSauf) const {
  for (size_t i = 0; i < profils.size(); ++i) {
    if (int32_t(i) == aSauf) continue;
    const TypeProfilServeur& p = profils[i];
    if (p.Ident() == aProfil.Ident() || p.Nom() == aProfil.Nom() || p.SecondNom() == aProfil.SecondNom())
      return true;
  }
  return false;
}

bool TTableProfilsServeurs::Inserer(const TypeProfilServeur& aProfil) {
  if (Conflit(aProfil, -1)) return false;
  profils.push_back(aProfil);
  courant = static_cast<int32_t>(profils.size()) - 1;
  return true;
}

bool TTableProfilsServeurs::Modifier(const TypeProfilServeur& aProfil) {
  // The lookup must come first: it sets courant, which Conflit then skips so that the stored
  // record does not clash with its own replacement. After a clash the found record stays current.
  if (!ChercherParIdent(aProfil.Ident()) || Conflit(aProfil, courant)) return false;
  profils[size_t(courant)] = aProfil;
  return true;
}

bool TTableProfilsServeurs::Supprimer(int32_t aIdent) {
  if (!ChercherParIdent(aIdent)) return false;
  profils.erase(profils.begin() + courant);
  // The old index would now designate the following record, or none.
  courant = -1;
  return true;
}

void TTableProfilsServeurs::Vider() {
  profils.clear();
  courant = -1;
}

bool TTableProfilsServeurs::ChercherParIdent(int32_t aIdent) {
  for (size_t i = 0; i < profils.size(); ++i)
    if (profils[i].Ident() == aIdent) {
      courant = int32_t(i);
      return true;
    }
  return false;
}

bool TTableProfilsServeurs::ChercherParNom(const std::string& aNom) {
  // Cut to the field's 32 characters first, so a longer name can still match its stored form.
  const ShortString<32> nom(aNom);
  for (size_t i = 0; i < profils.size(); ++i)
    if (profils[i].Nom() == nom) {
      courant = int32_t(i);
      return true;
    }
  return false;
}

const TypeProfilServeur* TTableProfilsServeurs::Courant() const {
  // DefinirPositionCourante accepts any value, hence both bounds. The pointer lasts only until the
  // table's contents change.
  return courant >= 0 && size_t(courant) < profils.size() ? &profils[size_t(courant)] : nullptr;
}

// Destroys the previous table, so pointers obtained from TableProfilsServeurs before this call
// must be dropped.
void CreerTableProfilsServeurs() { ProfilServeur_detail::Table() = std::make_unique<TTableProfilsServeurs>(); }

void LibererTableProfilsServeurs() { ProfilServeur_detail::Table().reset(); }

TTableProfilsServeurs* TableProfilsServeurs() { return ProfilServeur_detail::Table().get(); }

bool ChercherProfilServeur(int32_t aIdent) {
  TTableProfilsServeurs* t = TableProfilsServeurs();
  return t && t->ChercherParIdent(aIdent);
}

bool ChercherProfilServeurParNom(const std::string& aNom) {
  TTableProfilsServeurs* t = TableProfilsServeurs();
  return t && t->ChercherParNom(aNom);
}

int32_t ChercherIdentProfilServeur(const std::string& aNom) {
  TTableProfilsServeurs* t = TableProfilsServeurs();
  if (!t) return 0;
  // ChercherParNom moves the position when it finds the name, so it is saved here and put back.
  const int32_t position = t->PositionCourante();
  const int32_t ident = t->ChercherParNom(aNom) ? t->Courant()->Ident() : 0;
  t->DefinirPositionCourante(position);
  return ident;
}

int32_t& IdentProfilServeurCourant() {
  static int32_t ident = 0;
  return ident;
}
