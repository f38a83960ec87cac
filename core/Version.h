// Version records: a product name and four numbers, compared to a chosen
// depth (the name never takes part), written as text and, on the link, as
// 20 bytes: four zero bytes where the name would be, then the four numbers
// as 32-bit little-endian values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TypeVersion {
  std::string Nom;
  std::uint32_t Majeure = 0;
  std::uint32_t Mineure = 0;
  std::uint32_t Release = 0;
  std::uint32_t Build = 0;
};

using TypeNumerosVersion = std::array<std::uint32_t, 4>;

// Depth 0..3: the first depth + 1 numbers (a depth above 3 compares three);
// False for a negative depth.
bool VersionInferieure(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur);
bool VersionInferieureOuEgale(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur);
bool VersionEgale(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur);
// Depth 1..4: the first depth numbers (above 4 compares three); False for 0.
bool VersionInferieureA(const TypeVersion& aVersion, std::uint32_t aMajeure, std::uint32_t aMineure,
                        std::uint32_t aRelease, std::uint32_t aBuild, int aProfondeur);
bool VersionsEgales(const TypeVersion& aA, const TypeVersion& aB, int aProfondeur);
// "<Nom> <label> " when asked and the name is set, then the numbers joined by
// "." to the depth (0: prefix only; above 4 stops after Release).
std::string VersionEnTexte(const TypeVersion& aVersion, bool aAvecNom, int aProfondeur, const std::string& aLibelle);

using ProcObtenirVersion = void (*)(TypeVersion& aVersion);
// Fills a record with the running program's version; set by the main block.
extern ProcObtenirVersion ObtenirVersion;
// The running program's version, filled once by the main block.
extern TypeVersion VersionApplication;
// The version found in the version block of the file being read.
extern TypeVersion VersionLue;

constexpr int TailleVersionFil = 20;
using TypeVersionFil = std::array<std::uint8_t, TailleVersionFil>;
TypeVersionFil VersionVersFil(const TypeVersion& aVersion);
// The name of the result is empty.
TypeVersion VersionDepuisFil(const std::uint8_t* aOctets);
// What a server sends: ObtenirVersion when set, else VersionApplication,
// with the name cleared.
TypeVersion VersionAEnvoyer();

void EnregistrerUniteVersion();
