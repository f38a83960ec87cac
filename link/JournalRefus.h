// Refused or malformed requests and orders of one link end, logged (JournaliserLien) at most once a
// kind per 10 s of the link's clock. The first of a kind opens a burst; the burst's line is written
// when its 10 s are over (or at Vider, when the link closes), with the count of that burst and the
// requests of it (code, connection ident, why; the first few distinct ones). A driven clock moves
// without the timer: the timer then looks at it every Pas() ms of real time. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTimer;

class TJournalRefus {
 public:
  enum TGenre : uint8_t { ConnexionInconnue, RequeteMalformee, OrdreRefuse, NombreGenres };
  static constexpr uint64_t Intervalle = 10000;
  static constexpr size_t ExemplesMax = 5;

  TJournalRefus();
  ~TJournalRefus();
  TJournalRefus(const TJournalRefus&) = delete;
  TJournalRefus& operator=(const TJournalRefus&) = delete;

  std::function<uint64_t()> Horloge;  // ms; the steady clock when empty
  std::function<int()> Pas;           // 0 or empty: the timer waits the whole rest

  void Signaler(TGenre aGenre, uint32_t aCode, int32_t aIdent, const std::string& aPourquoi = {});
  // Writes the lines of the bursts whose 10 s are over.
  void Echeance();
  // Writes the line of every open burst now.
  void Vider();

 private:
  struct TRafale {
    uint64_t debutMs = 0;
    uint64_t nombre = 0;  // 0: no burst open
    std::vector<std::pair<std::string, uint64_t>> exemples;
    bool autres = false;
  };
  std::array<TRafale, NombreGenres> rafales;
  QTimer* timer = nullptr;
  uint64_t Maintenant() const;
  void Ecrire(TGenre aGenre);
  void Armer();
};
