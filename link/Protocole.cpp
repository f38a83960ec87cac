/*
 * Holds bytes as a chain of chunks with a read position, made of a chunk index and an offset, and
 * a count of unread bytes. Reading only moves the position, so a cancelled read can return to its
 * mark. Sending uses the same transactions, so EnvoyerVers must not be called while a caller's
 * read is open: it would replace the mark.
 */
#include "link/Protocole.h"

#include <algorithm>
#include <cstring>

void TBufferDynamique::DebuterLecture() {
  premier = courant;
  marque = decalage;
}

void TBufferDynamique::AnnulerLecture() {
  if (marque < 0) return;
  // Give back what was read since the transaction began.
  uint64_t relus = 0;
  // Whole chunks passed, plus the current offset, less the starting offset. With chunks of 4 and
  // six bytes read from the start: 4 + 2 - 0 = 6.
  for (size_t i = premier; i < courant && i < morceaux.size(); ++i) relus += morceaux[i].size();
  relus += decalage;
  relus -= static_cast<uint64_t>(marque);
  disponible += relus;
  courant = premier;
  decalage = static_cast<uint32_t>(marque);
  marque = -1;
}

void TBufferDynamique::ValiderLecture() {
  // Every chunk before the read position has been consumed for good.
  const size_t aLiberer = std::min(courant, morceaux.size());
  morceaux.erase(morceaux.begin(), morceaux.begin() + static_cast<std::ptrdiff_t>(aLiberer));
  // A partly read chunk becomes the first one, and decalage still applies to it.
  courant -= aLiberer;
  premier = 0;
  marque = -1;
  if (morceaux.empty()) {
    courant = 0;
    decalage = 0;
  }
}

void TBufferDynamique::Vider() {
  morceaux.clear();
  courant = 0;
  decalage = 0;
  premier = 0;
  marque = -1;
  disponible = 0;
}

bool TBufferDynamique::Avancer(void* aDestination, uint32_t aTaille) {
  // Tested before anything moves, so a short queue loses nothing and the loop cannot run past the
  // last chunk.
  if (aTaille > disponible) return false;
  auto* dest = static_cast<uint8_t*>(aDestination);
  uint32_t reste = aTaille;
  while (reste > 0) {
    const std::vector<uint8_t>& m = morceaux[courant];
    const uint32_t n = std::min<uint32_t>(reste, static_cast<uint32_t>(m.size()) - decalage);
    if (dest) {
      std::memcpy(dest, m.data() + decalage, n);
      dest += n;
    }
    decalage += n;
    reste -= n;
    // Stepping on at once keeps the offset inside a chunk; as no empty chunk is ever queued, each
    // pass advances.
    if (decalage == m.size()) {
      ++courant;
      decalage = 0;
    }
  }
  disponible -= aTaille;
  return true;
}

bool TBufferDynamique::Lire(void* aDestination, uint32_t aTaille) {
  if (aTaille == 0) return true;
  // Avancer takes a null destination as a skip, so it is refused here.
  if (!aDestination) return false;
  return Avancer(aDestination, aTaille);
}

const uint8_t* TBufferDynamique::Contigu(uint32_t aTaille) const {
  if (aTaille > disponible || courant >= morceaux.size()) return nullptr;
  const std::vector<uint8_t>& m = morceaux[courant];
  // Null does not mean too few bytes: at offset 3 of a 4-byte chunk, a request for 2 fails even if
  // another chunk follows.
  return m.size() - decalage >= aTaille ? m.data() + decalage : nullptr;
}

bool TBufferDynamique::Passer(uint32_t aTaille) { return aTaille == 0 || Avancer(nullptr, aTaille); }

bool TBufferDynamique::Ajouter(const void* aDonnees, uint32_t aTaille) {
  if (aTaille == 0) return true;
  const auto* p = static_cast<const uint8_t*>(aDonnees);
  morceaux.emplace_back(p, p + aTaille);
  disponible += aTaille;
  return true;
}

bool TBufferDynamique::RecevoirDe(TSocketOctets& aSocket) {
  const int64_t enAttente = aSocket.OctetsEnAttente();
  if (enAttente <= 0) return true;
  std::vector<uint8_t> morceau(static_cast<size_t>(enAttente));
  const int64_t recus = aSocket.Recevoir(morceau.data(), enAttente);
  if (recus <= 0) return true;
  // Trimmed to what was delivered, or the unused zero bytes would be queued as data.
  morceau.resize(static_cast<size_t>(std::min(recus, enAttente)));
  disponible += morceau.size();
  morceaux.push_back(std::move(morceau));
  return true;
}

bool TBufferDynamique::EnvoyerVers(TSocketOctets& aSocket) {
  uint8_t tranche[TailleTranche];
  for (;;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(disponible, TailleTranche));
    if (n == 0) break;
    DebuterLecture();
    Lire(tranche, n);
    const int64_t pris = aSocket.Envoyer(tranche, n);
    if (pris == n) {
      ValiderLecture();
      continue;
    }
    // Rewinds the whole slice, then consumes only what was taken: with 300 of 1024 accepted, the
    // next send starts at byte 301. On zero or an error the queue stays as it was.
    AnnulerLecture();
    if (pris > 0 && pris < n) {
      DebuterLecture();
      Passer(static_cast<uint32_t>(pris));
      ValiderLecture();
    }
    break;
  }
  return true;
}
