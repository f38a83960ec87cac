// The door of a server end: which newcomer gets a place among the peers not
// logged in, which waiting connection gives its place up, and who waits for one.
//
// It decides from addresses (IPv4, network order), counts and a clock (ms) only;
// the socket server tells it what holds a place and does what it decides.
// Over its address's share a newcomer pushes out its address's oldest; over the
// total, the oldest of the address that holds the most. A newcomer from an
// address that already waits pushes out only a connection that has had its time
// (ageAvantPlace). Each place made costs a token of a rate, overall and per
// address: an address that holds places may not take the last half of the
// overall bucket, which is kept for newcomers from addresses that hold none. The
// operator's privileged addresses are held to the total only (no share, age or
// rate). When the total is reached and no waiting connection can give its place
// up (all still wait upstream), the newcomer waits for the first place that
// frees, bounded in number and time, instead of being refused; with the line
// full, it takes the turn of the newest held from the address that holds the
// most (places and turns), when that is more than its own would.
// Newcomers are ranked by their address's recent record: an address that had a
// connection end without a login (refused here, or closed before its login, as
// the server reports) within fenetreEchecsMs is marked. Only newcomers from
// unmarked addresses that hold no place may take the reserved half of the rate;
// one of them that finds the rate spent waits in the line for it; the line lets
// unmarked ones in first; with the line full an unmarked newcomer takes the turn
// of one from a marked address; and over the total, places of marked addresses
// go before those of unmarked ones: churners spread over many addresses can
// neither drain the rate nor hold the line, nor push out a post slow to log in.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

// A connection that holds a place before its login.
struct TPlaceTenue {
  int32_t ident = 0;
  uint32_t adresse = 0;
  // Since when it waits: opened, or last stopped being logged in.
  uint64_t depuisMs = 0;
  // Its sub-connection is asked upstream and not given yet: cutting it frees no place there.
  bool attendAmont = false;
};

struct TReglesAdmission {
  int parAdresse = 0;  // places per address (0: no limit)
  int total = 0;       // places in all, with those held upstream for connections gone (0: no limit)
  int placesParSeconde = 20;
  int placesParSecondeParAdresse = 2;
  int ageAvantPlace = 1000;
  int attentesMax = 128;
  int delaiAttenteMs = 5000;
  // How long a connection that ended without a login marks its address (the black list's window).
  uint64_t fenetreEchecsMs = 600000;
};

// Addresses whose record the door keeps at most (the oldest failure is forgotten first).
inline constexpr size_t AdressesEchecsMax = 65536;

enum class TIssueAdmission : uint8_t {
  Admis,    // a free place
  Place,    // admitted once `victime` is cut
  Attente,  // held until a place frees (Reprendre)
  Refus,
};

struct TAdmission {
  TIssueAdmission issue = TIssueAdmission::Admis;
  int32_t victime = 0;
  uint32_t adresseVictime = 0;
  // Over its address's share, else over the total.
  bool parAdresse = false;
  // A held newcomer that gave its turn up to this one (the line full): refused.
  uint64_t evince = 0;
};

class TAdmissionConnexions {
 public:
  TReglesAdmission regles;

  // A newcomer from aAdresse. aAmontTenues: places held upstream for connections
  // already gone. aTicket names it if it is held (Attente).
  TAdmission Arrivee(uint64_t aTicket, uint32_t aAdresse, bool aPrivilegiee, const std::vector<TPlaceTenue>& aPlaces,
                     int aAmontTenues, uint64_t aMaintenantMs);
  // The first held newcomer, decided again: its ticket and the decision (Attente
  // again when no place has freed or it may not make one yet; Refus once it has waited too long). None when no one
  // waits.
  std::optional<std::pair<uint64_t, TAdmission>> Reprendre(const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                                                           uint64_t aMaintenantMs);
  // A connection from aAdresse ended without a login.
  void EchecAvantLogin(uint32_t aAdresse, uint64_t aMaintenantMs);
  // aAdresse had a connection end without a login within the window.
  bool Marquee(uint32_t aAdresse, uint64_t aMaintenantMs);
  // Forgets the held newcomers (the server closes).
  void Vider();
  size_t Attentes() const { return attentes.size(); }

  // Since the start: places made by cutting a waiting connection, newcomers refused.
  int PlacesFaites() const { return placesFaites; }
  int Refus() const { return refus; }

 private:
  struct TSeau {
    double jetons = 0;
    uint64_t majMs = 0;
  };
  struct TAttente {
    uint64_t ticket;
    uint32_t adresse;
    bool privilegiee;
    uint64_t depuisMs;
  };
  TAdmission Decider(uint32_t aAdresse, bool aPrivilegiee, const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                     uint64_t aMaintenantMs, bool& aAttendre);
  bool PrendrePlace(uint32_t aSource, bool aSansPlace, uint64_t aMaintenantMs);

  struct TEchec {
    uint32_t adresse;
    uint64_t dernierMs;
  };
  // Whose turn a full line gives to an unmarked newcomer: the newest held from a
  // marked address (that holds the most), else by the counts alone.
  std::deque<TAttente>::iterator TourCede(uint32_t aAdresse, bool aPropre, uint64_t aMaintenantMs,
                                          const std::vector<TPlaceTenue>& aPlaces);

  TSeau seauGlobal;
  // Addresses with a recent failure, oldest first.
  std::list<TEchec> echecs;
  std::unordered_map<uint32_t, std::list<TEchec>::iterator> echecsParAdresse;
  std::map<uint32_t, TSeau> seauxAdresses;
  std::deque<TAttente> attentes;
  int placesFaites = 0;
  int refus = 0;
};
