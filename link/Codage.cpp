/*
 * Keeps a text in a scrambled form and gives it back on request. Coder puts a four-byte prefix
 * drawn from the key and the time in front of the text, pads the whole to a fixed length, and lets
 * Brouiller XOR what follows the leading bytes with a stream seeded by them. Decoder applies
 * Brouiller again, since the same XOR undoes itself, and needs no key because the prefix travels
 * with the code. All streams come from one shared generator, seeded afresh for each use, so two
 * uses must not overlap. Only the coded form is stored and serialised.
 */
#include "link/Codage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/Collation.h"
#include "platform/DateTime.h"
#include "platform/RegistreFichier.h"

VESTRAL_CLASSE_IMPL(TCustomCodage, TCustomSerializable)

namespace Codage_detail {
// A default key: the setting of that name when present (at least four
// characters), else the built-in value. Read once.
std::string CleReglee(const char* aNom, const char* aDefaut) {
  TValeurRegistre v;
  if (TRegistreFichier::Lire(SectionClesCodage, aNom, v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Chaine && v.Octets.size() >= 4)
    return v.Octets;
  return aDefaut;
}

// Swaps the two bytes: 0x1234 becomes 0x3412. The cast drops the bits that the shift pushes above
// 16.
uint16_t Echanger(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

// The filler digits after the NUL of a body: taken from the date and time.
std::string Chiffres(TDateTime aMoment, size_t aNombre) {
  uint64_t bits;
  std::memcpy(&bits, &aMoment, sizeof bits);
  std::string s;
  // A step adds at least one digit, even for a remainder of 0, so the loop ends. The
  // multiplication wraps at 64 bits on purpose of the unsigned type, and the surplus digits are
  // cut below.
  while (s.size() < aNombre) {
    s += std::to_string(bits % 1000000007ull);
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
  }
  s.resize(aNombre);
  return s;
}
}  // namespace Codage_detail

// Advances the caller's three words in place. From x = 1, y = 2, z = 3 the sum 6 is swapped to
// 0x0600, leaving x = 2, y = 1536, z = 4. Sums wrap at 16 bits.
uint16_t TGraineFibonacci::Pas(uint16_t& x, uint16_t& y, uint16_t& z) {
  const uint16_t t = static_cast<uint16_t>(x + y + z);
  z = static_cast<uint16_t>(z + 1);
  x = y;
  y = Codage_detail::Echanger(t);
  return y;
}

// Resets all the words first, so the stream depends on the key alone and both directions get the
// same one. An empty key skips the mixing and still fills the table.
void TGraineFibonacci::Semer(const std::string& aCle) {
  A = GraineA;
  B = GraineB;
  C = GraineC;
  D = GraineD;
  N = 0;
  I = 1;
  // Each call updates its three words first; the assignment then overwrites.
  for (unsigned char ch : aCle) {
    uint16_t r = Pas(A, C, N);
    A = static_cast<uint16_t>(r + ch);
    r = Pas(A, D, N);
    B = static_cast<uint16_t>(ch + r);
    r = Pas(B, C, N);
    C = static_cast<uint16_t>(ch + r);
    r = Pas(B, D, N);
    D = static_cast<uint16_t>(ch + r);
  }
  for (auto& v : table) v = Pas(A, C, N);
  seme = true;
}

uint16_t TGraineFibonacci::Suivant() {
  if (N == 0xFFFE) N = 0;
  // One pair of words picks the slot, the other refills it after its value is taken. Changing this
  // order would change the stream and make existing codes unreadable.
  const uint16_t k = static_cast<uint16_t>(Pas(B, D, I) % TailleTable);
  const uint16_t r = table[k];
  table[k] = Pas(A, C, N);
  return r;
}

TGraineFibonacci& GraineFibonacci() {
  static TGraineFibonacci graine = [] {
    TGraineFibonacci g;
    g.Semer({});
    return g;
  }();
  return graine;
}

void TZoneEncryption::Traiter(std::string& aFlux) const {
  TGraineFibonacci& g = GraineFibonacci();
  g.Semer(cle);
  auto* p = reinterpret_cast<unsigned char*>(aFlux.data());
  const size_t n = aFlux.size();
  size_t i = 0;
  // Each value covers two bytes, low byte first; an odd last byte takes the low half of one more.
  // Five bytes use three values.
  for (; i + 1 < n; i += 2) {
    const uint16_t v = g.Suivant();
    p[i] ^= uint8_t(v);
    p[i + 1] ^= uint8_t(v >> 8);
  }
  if (i < n) p[i] ^= uint8_t(g.Suivant());
}

std::string Brouiller(const std::string& aDonnees, size_t aLongueurCle) {
  // Data no longer than the key part has nothing to scramble and comes back unchanged.
  if (aDonnees.size() <= aLongueurCle) return aDonnees;
  std::string reste = aDonnees.substr(aLongueurCle);
  TZoneEncryption(aDonnees.substr(0, aLongueurCle)).Traiter(reste);
  return aDonnees.substr(0, aLongueurCle) + reste;
}

std::string CleCodageParDefaut() {
  static const std::string cle = Codage_detail::CleReglee("CleCodage", "3817");
  return cle;
}

TCustomCodage::TCustomCodage(const std::string& aTexte) { SetTexte(aTexte); }

std::string TCustomCodage::CleParDefaut() const { return CleCodageParDefaut(); }

void TCustomCodage::Coder(const std::string& aTexte, const std::string& aCle, std::string& aCode) const {
  std::string cle = aCle.empty() ? CleParDefaut() : aCle;
  // A key has at least four characters.
  const std::string defaut = CleParDefaut();
  for (size_t i = cle.size(); i < 4; ++i) cle += defaut[i % defaut.size()];
  const TDateTime maintenant = Now();
  char octets[8];
  std::memcpy(octets, &maintenant, 8);  // little-endian host
  std::string k1 = cle;
  // Overwrites the first four key characters with the low half of the time, which is why a shorter
  // key is padded above. The same text thus gets different codes at different moments.
  std::memcpy(k1.data(), octets, 4);
  const std::string s = Brouiller(k1 + cle);
  const std::string prefixe = s.substr(4, 4);
  const size_t longueur = static_cast<size_t>(LongueurCode()) + 4;
  std::string corps = prefixe + aTexte;
  corps.push_back('\0');
  if (corps.size() < longueur) corps += Codage_detail::Chiffres(maintenant, longueur - corps.size());
  // Cuts a text that is too long. With a LongueurCode of 10, a text of 3 gets its NUL and 6
  // digits, a text of 10 loses only the NUL, and one of 12 also loses its last two characters.
  corps.resize(longueur);
  aCode = Brouiller(corps);
}

void TCustomCodage::Decoder(const std::string& aCode, std::string& aTexte) const {
  aTexte.clear();
  if (aCode.size() < 5) return;
  const std::string s = Brouiller(aCode);
  // The search starts after the prefix, which may itself hold a NUL. Finding none means the text
  // fills the code, so it runs to the end.
  const size_t fin = s.find('\0', 4);
  aTexte = s.substr(4, fin == std::string::npos ? std::string::npos : fin - 4);
}

std::string TCustomCodage::GetTexte() const {
  std::string t;
  Decoder(Code, t);
  return t;
}

void TCustomCodage::SetTexte(const std::string& aTexte) { Coder(aTexte, CleParDefaut(), Code); }

void TCustomCodage::SetCode(const std::string& aCode) {
  if (aCode != Code) Code = aCode;
}

// Compares decoded texts, because equal texts seldom have equal codes.
int32_t TCustomCodage::Comparer(const TCustomCodage& aAutre) const {
  const int r = ComparerTexteLocale(GetTexte(), aAutre.GetTexte(), false);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}


void TCustomCodage::EcrireProprietes(TCustomFormatter* aFormatter, void* aContexte) {
  TCustomSerializable::EcrireProprietes(aFormatter, aContexte);
  // The length goes first, even when 0; LireProprietes relies on this order.
  aFormatter->EcrireEntier(static_cast<int32_t>(Code.size()));
  if (!Code.empty()) aFormatter->EcrireOctets(Code.data(), static_cast<int32_t>(Code.size()));
}

void TCustomCodage::LireProprietes(TCustomFormatter* aFormatter, void* aContexte) {
  TCustomSerializable::LireProprietes(aFormatter, aContexte);
  int32_t longueur = 0;
  aFormatter->LireEntier(longueur);
  Code.clear();
  if (longueur <= 0) return;
  // Never more than the stream holds.
  const int64_t restants = aFormatter->OctetsRestants();
  // A stated length of 1000 with 20 bytes left reads 20, which keeps a damaged length from causing
  // a huge allocation.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(longueur, std::max<int64_t>(restants, 0)));
  Code.resize(static_cast<size_t>(n));
  const int32_t lus = n ? aFormatter->LireOctets(Code.data(), n) : 0;
  // Shrinks to what was really read; a negative result leaves an empty code.
  Code.resize(static_cast<size_t>(std::max(lus, 0)));
}
