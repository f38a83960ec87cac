// Server profiles: the process-wide table of the 632-byte profile records a
// server sends to its clients (ident at 0, name string[32] at 4, second name
// string[30] at 37, two index bytes at 372 and 373, the rest carried as is).
// Name, ident and second name are unique. Lookups make a record current.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ShortString.h"

struct TypeProfilServeur {
  static constexpr uint32_t Taille = 632;
  std::array<uint8_t, Taille> octets{};

  static TypeProfilServeur DepuisImage(const uint8_t* aImage);  // Taille bytes
  int32_t Ident() const;
  void DefinirIdent(int32_t aIdent);
  ShortString<32> Nom() const { return ShortString<32>::DepuisImage(octets.data() + 4); }
  void DefinirNom(const std::string& aNom);
  ShortString<30> SecondNom() const { return ShortString<30>::DepuisImage(octets.data() + 37); }
  void DefinirSecondNom(const std::string& aNom);
};

class TTableProfilsServeurs {
public:
  // False (nothing stored) when the name, ident or second name is taken.
  bool Inserer(const TypeProfilServeur& aProfil);
  // Replaces the profile of the same ident; false when absent or a unique key clashes.
  bool Modifier(const TypeProfilServeur& aProfil);
  bool Supprimer(int32_t aIdent);
  void Vider();
  size_t Nombre() const { return profils.size(); }
  const std::vector<TypeProfilServeur>& Profils() const { return profils; }

  bool ChercherParIdent(int32_t aIdent);
  bool ChercherParNom(const std::string& aNom);
  const TypeProfilServeur* Courant() const;
  int32_t PositionCourante() const { return courant; }
  void DefinirPositionCourante(int32_t aPosition) { courant = aPosition; }

private:
  bool Conflit(const TypeProfilServeur& aProfil, int32_t aSauf) const;
  std::vector<TypeProfilServeur> profils;
  int32_t courant = -1;
};

void CreerTableProfilsServeurs();
void LibererTableProfilsServeurs();
TTableProfilsServeurs* TableProfilsServeurs();  // null when freed

bool ChercherProfilServeur(int32_t aIdent);
bool ChercherProfilServeurParNom(const std::string& aNom);
// Ident of the named profile (0 when none); the current position is kept.
int32_t ChercherIdentProfilServeur(const std::string& aNom);

// The server profile of this process's link (set by the link end).
int32_t& IdentProfilServeurCourant();
