/*
 * Compares four-number versions, writes them as text and converts them to and from their 20-byte
 * form. Each comparison turns its depth into a count of leading numbers and leaves the rest to
 * Comparer; one family counts depth from 0, the other from 1. The version to send starts as a copy
 * of VersionApplication, which the ObtenirVersion hook may then change.
 */
#include "core/Version.h"

#include "platform/Unites.h"

ProcObtenirVersion ObtenirVersion = nullptr;
TypeVersion VersionApplication;
TypeVersion VersionLue;

namespace Version_detail {

// Most significant first, the order Comparer relies on.
TypeNumerosVersion Numeros(const TypeVersion& v) { return {v.Majeure, v.Mineure, v.Release, v.Build}; }

// Number of leading numbers a depth counted from 0 compares.
int NombreCompares(int aProfondeur) { return aProfondeur >= 3 ? (aProfondeur == 3 ? 4 : 3) : aProfondeur + 1; }

// -1 lower, 0 equal, 1 higher on the first n numbers.
int Comparer(const TypeNumerosVersion& a, const TypeNumerosVersion& b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] < b[i]) return -1;
    if (a[i] > b[i]) return 1;
  }
  return 0;
}

void EcrireLE(std::uint8_t* p, std::uint32_t v) {
  // Lowest byte first, whatever the host's order: 0x01020304 is written 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t LireLE(const std::uint8_t* p) {
  // Widened before the shift: a byte would otherwise become a signed int, and 0x80 or more shifted
  // by 24 would reach its sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace Version_detail

using namespace Version_detail;

bool VersionInferieure(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur) {
  if (aProfondeur < 0) return false;
  return Comparer(Numeros(aVersion), aNumeros, NombreCompares(aProfondeur)) < 0;
}

bool VersionInferieureOuEgale(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur) {
  // Needed here: depth -1 would compare no number at all, find the versions equal and answer true.
  if (aProfondeur < 0) return false;
  return Comparer(Numeros(aVersion), aNumeros, NombreCompares(aProfondeur)) <= 0;
}

bool VersionEgale(const TypeVersion& aVersion, const TypeNumerosVersion& aNumeros, int aProfondeur) {
  if (aProfondeur < 0) return false;
  return Comparer(Numeros(aVersion), aNumeros, NombreCompares(aProfondeur)) == 0;
}

bool VersionInferieureA(const TypeVersion& aVersion, std::uint32_t aMajeure, std::uint32_t aMineure,
                        std::uint32_t aRelease, std::uint32_t aBuild, int aProfondeur) {
  if (aProfondeur <= 0) return false;
  return Comparer(Numeros(aVersion), {aMajeure, aMineure, aRelease, aBuild}, aProfondeur > 4 ? 3 : aProfondeur) < 0;
}

bool VersionsEgales(const TypeVersion& aA, const TypeVersion& aB, int aProfondeur) {
  if (aProfondeur <= 0) return false;
  return Comparer(Numeros(aA), Numeros(aB), aProfondeur > 4 ? 3 : aProfondeur) == 0;
}

std::string VersionEnTexte(const TypeVersion& aVersion, bool aAvecNom, int aProfondeur, const std::string& aLibelle) {
  std::string s;
  // Without a name the label is left out too.
  if (aAvecNom && !aVersion.Nom.empty()) s = aVersion.Nom + " " + aLibelle + " ";
  if (aProfondeur >= 1) s += std::to_string(aVersion.Majeure);
  if (aProfondeur >= 2) s += "." + std::to_string(aVersion.Mineure);
  if (aProfondeur >= 3) s += "." + std::to_string(aVersion.Release);
  // Exactly 4, not "at least": a greater depth leaves Build out, as the comparisons do.
  if (aProfondeur == 4) s += "." + std::to_string(aVersion.Build);
  return s;
}

TypeVersionFil VersionVersFil(const TypeVersion& aVersion) {
  // Zeroed at once, which gives the first four bytes their value.
  TypeVersionFil f{};
  EcrireLE(f.data() + 4, aVersion.Majeure);
  EcrireLE(f.data() + 8, aVersion.Mineure);
  EcrireLE(f.data() + 12, aVersion.Release);
  EcrireLE(f.data() + 16, aVersion.Build);
  return f;
}

// Reads up to offset 19, so the caller must provide 20 bytes; the first four are ignored.
TypeVersion VersionDepuisFil(const std::uint8_t* aOctets) {
  TypeVersion v;
  v.Majeure = LireLE(aOctets + 4);
  v.Mineure = LireLE(aOctets + 8);
  v.Release = LireLE(aOctets + 12);
  v.Build = LireLE(aOctets + 16);
  return v;
}

TypeVersion VersionAEnvoyer() {
  TypeVersion v = VersionApplication;
  if (ObtenirVersion) ObtenirVersion(v);
  // Cleared after the hook, which may have set a name. VersionApplication keeps its own, as v is a
  // copy.
  v.Nom.clear();
  return v;
}

void EnregistrerUniteVersion() {
  EnregistrerUnite(
      "Version",
      [] {
        AnnoncerInitialisation("Version");
        // A hook set before this initialization runs is lost, so it must be set afterwards.
        ObtenirVersion = nullptr;
      },
      nullptr);
}
