// Answers still due to synchronous waits that gave up. Answers come back in
// order, so the next answer of a code that is owed is the late one and is
// dropped rather than taken for a later request. An owed answer that has not
// come by its expiry is forgotten (the peer lost that request), and closing or
// opening the link forgets all of them: otherwise one lost answer would make
// every later request fail.
#pragma once

#include <cstdint>
#include <map>

class TReponsesDues {
public:
  // aExpirationMs: how long the late answer is still waited for (the link ends use
  // the longer of the wait's limit and the long-wait setting).
  void Ajouter(uint32_t aCode, int64_t aExpirationMs);
  // True when an answer of that code was owed (the caller drops it).
  bool Consommer(uint32_t aCode);
  void Vider() { dues.clear(); }
  int Nombre(uint32_t aCode);

private:
  void Oublier();
  std::multimap<uint32_t, int64_t> dues;  // code -> deadline on the monotonic clock (ms)
};
