// Seed corpora made by the program's own writers. Run a target with
// VESTRAL_FUZZ_SEMER=<folder> and it writes its seeds there and exits
// (scripts/fuzz-long --semer refreshes fuzz/corpus/ this way).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace SemisFuzz {

using TOctets = std::vector<uint8_t>;

// Calls aSemer with a writer when the seeding variable is set, then exits.
inline void SemerSiDemande(
    const std::function<void(const std::function<void(const std::string&, const TOctets&)>&)>& aSemer) {
  const char* lDossier = std::getenv("VESTRAL_FUZZ_SEMER");
  if (!lDossier || !*lDossier) return;
  const std::string lRacine = lDossier;
  aSemer([&lRacine](const std::string& aNom, const TOctets& aOctets) {
    std::ofstream f(lRacine + "/" + aNom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(aOctets.data()), static_cast<std::streamsize>(aOctets.size()));
  });
  std::exit(0);
}

inline TOctets Texte(const std::string& aTexte) { return TOctets(aTexte.begin(), aTexte.end()); }

inline void Ajouter(TOctets& aCible, const TOctets& aSuite) {
  aCible.insert(aCible.end(), aSuite.begin(), aSuite.end());
}

inline void AjouterLE16(TOctets& aCible, uint32_t aValeur) {
  aCible.push_back(static_cast<uint8_t>(aValeur));
  aCible.push_back(static_cast<uint8_t>(aValeur >> 8));
}

inline void AjouterLE32(TOctets& aCible, uint32_t aValeur) {
  for (int i = 0; i < 4; ++i) aCible.push_back(static_cast<uint8_t>(aValeur >> (8 * i)));
}

// Input bytes taken in order; past the end every read gives zeros.
class TLecteur {
 public:
  TLecteur(const uint8_t* aDonnees, size_t aTaille) : p(aDonnees), n(aTaille) {}
  bool Fini() const { return i >= n; }
  size_t Reste() const { return n - i; }
  uint8_t Octet() { return i < n ? p[i++] : 0; }
  uint32_t LE16() {
    const uint32_t a = Octet();
    return a | static_cast<uint32_t>(Octet()) << 8;
  }
  uint32_t LE32() {
    const uint32_t a = LE16();
    return a | LE16() << 16;
  }
  // At most aTaille bytes (fewer at the end).
  TOctets Bloc(size_t aTaille) {
    const size_t k = aTaille < n - i ? aTaille : n - i;
    TOctets r(p + i, p + i + k);
    i += k;
    return r;
  }

 private:
  const uint8_t* p;
  size_t n;
  size_t i = 0;
};

}  // namespace SemisFuzz
