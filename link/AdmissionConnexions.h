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
// operator's privileged addresses are held to the total and to a rate of their
// own per address (every connection let in costs the main server a
// sub-connection), not to the share, the age or the other rates.
// A relay asks a connection's sub-connection only once it speaks, and tells it its
// ident at once (jetonAuPremierMessage): there every newcomer is let in without a
// token, and every one that speaks spends a token before its sub-connection is asked,
// whether it took a free place or made one (JetonParole: the rates a place made costs,
// and its /24's, or its privileged address's own); a silent connection, which costs the main server nothing,
// gives its place up first, the oldest first, before any that spoke: churners held
// silent cycle through the places while posts, which speak as soon as they know
// their ident, keep theirs. When the total
// is reached and no waiting connection can give its place up (all still wait
// upstream), the newcomer waits for the first place that frees, bounded in
// number and time, instead of being refused; with the line full, it takes the
// turn of the newest held from the address that holds the most (places and
// turns), when that is more than its own would.
// Newcomers are ranked by their address's recent record (TRang). An address is
// marked when a connection from it ended without a login (refused here, or
// closed before its login, as the server reports: one that spoke and left as
// well) within fenetreEchecsMs, or
// when addresses of its /24 or of its /16 started being marked faster than a
// network's leak:
// an attacker who never comes back from the same address is marked by its
// networks all the same, and the records are bounded. An address that logged
// in within the window, and had no connection end without a login since, is
// known, whatever its networks; one whose /24 had a
// login is a neighbour (its school's network) unless that /24 is marked; a /16
// with logins is not marked by its count. A churn spread over every network
// marks every /16, the posts' with the others, while it seldom comes from their
// /24: a fresh churn address is clean at best, and the school's next posts rank
// above it. Known and neighbour newcomers that hold no place may take the whole
// overall bucket, clean ones all but its last quarter, the others all but its
// last half; one of the first three that finds the rate spent waits in the line
// for it; the line lets the higher ranks in
// first; with the line full a newcomer takes the turn of one of a lower rank;
// and over the total, places of lower ranks go first: churners spread over many
// addresses can neither drain the rate nor hold the line, nor push out a post
// slow to log in.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// A connection that holds a place before its login.
struct TPlaceTenue {
  int32_t ident = 0;
  uint32_t adresse = 0;
  // Since when it waits: opened, or last stopped being logged in.
  uint64_t depuisMs = 0;
  // Its sub-connection is asked upstream and not given yet: cutting it frees no place there.
  bool attendAmont = false;
  // Told its ident and silent since (a relay asks its sub-connection only once it speaks): cutting it
  // costs the main server nothing and no one a login under way.
  bool muette = false;
};

struct TReglesAdmission {
  int parAdresse = 0;  // places per address (0: no limit)
  int total = 0;       // places in all, with those held upstream for connections gone (0: no limit)
  int placesParSeconde = 20;
  int placesParSecondeParAdresse = 2;
  int ageAvantPlace = 1000;
  int attentesMax = 128;
  int delaiAttenteMs = 5000;
  // How long a connection that ended without a login marks its address, and a
  // login makes it known (the black list's window).
  uint64_t fenetreEchecsMs = 600000;
  // Connections let in per second from one privileged address, and how many at
  // once (0: no limit).
  int placesParSecondePrivilegiee = 50;
  int rafalePrivilegiee = 250;
  // A relay, which asks a connection's sub-connection only once it speaks: places are made without a
  // token, and the server spends the rates (JetonParole) when any connection first speaks.
  bool jetonAuPremierMessage = false;
};

// Addresses, and networks of each size, whose record the door keeps at most
// (the least recently touched is forgotten first).
inline constexpr size_t AdressesEchecsMax = 65536;
// A /24 or a /16 is marked while the addresses of it that had a connection end
// without a login (each counting 1 when it starts being marked, and leaking away
// at its rate) stand at its threshold or more.
// A school's own network that loses a post now and then stays clean; a churn
// spread over one is marked within seconds and clean again about a minute
// after it stops (the count is capped at twice the threshold).
inline constexpr double SeuilEchecsReseau24 = 8, FuiteEchecsReseau24ParSeconde = 0.1;
inline constexpr double SeuilEchecsReseau16 = 64, FuiteEchecsReseau16ParSeconde = 1;

// A newcomer's rank: the lower gives way first.
enum class TRang : uint8_t {
  Marquee,  // it, its /24 or its /16 had connections end without a login of late
  Propre,
  Voisine,  // its /24 had a login of late (its school's network)
  Connue,   // logged in within the window, or privileged
};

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
  // The first held newcomer that may go, decided again: its ticket and the decision (Attente
  // when no place has freed or it may not make one yet; Refus once the first has waited too
  // long). None when no one waits.
  std::optional<std::pair<uint64_t, TAdmission>> Reprendre(const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                                                           uint64_t aMaintenantMs);
  // A connection from aAdresse ended without a login.
  void EchecAvantLogin(uint32_t aAdresse, uint64_t aMaintenantMs);
  // A connection from aAdresse logged in.
  void Login(uint32_t aAdresse, uint64_t aMaintenantMs);
  // aAdresse had a connection end without a login within the window, or its /24 or /16 is marked.
  bool Marquee(uint32_t aAdresse, uint64_t aMaintenantMs);
  TRang Rang(uint32_t aAdresse, bool aPrivilegiee, uint64_t aMaintenantMs);
  // Forgets the held newcomers (the server closes).
  void Vider();
  size_t Attentes() const { return attentes.size(); }
  // A privileged address's token, if it has one (taken only when aPrendre).
  bool JetonPrivilegie(uint32_t aSource, bool aPrendre, uint64_t aMaintenantMs);
  // Under jetonAuPremierMessage, a connection that speaks for the first time, whatever its place: its
  // privileged address's own token, else one of its /24's (half the overall rate) and of the rates a
  // place made costs, as much of the overall bucket as its rank allows (aSeule: its address holds no
  // other place). Taken only when aPrendre.
  bool JetonParole(uint32_t aAdresse, bool aPrivilegiee, bool aSeule, bool aPrendre, uint64_t aMaintenantMs);

  // Since the start: places made by cutting a waiting connection, newcomers refused.
  int PlacesFaites() const { return placesFaites; }
  int Refus() const { return refus; }

 private:
  struct TSeau {
    double jetons = 0;
    uint64_t majMs = 0;
  };
  // What the door remembers of some keys (addresses, networks), bounded: the
  // least recently touched goes first.
  template <class V>
  struct TMemoire {
    std::list<std::pair<uint32_t, V>> ordre;  // least recently touched first
    std::unordered_map<uint32_t, typename std::list<std::pair<uint32_t, V>>::iterator> index;
    V* Trouver(uint32_t aCle) {
      auto it = index.find(aCle);
      return it == index.end() ? nullptr : &it->second->second;
    }
    // The key's value (new: V{}), now the most recently touched.
    V& Toucher(uint32_t aCle, size_t aMax);
    void OublierPlusAncien() {
      index.erase(ordre.front().first);
      ordre.pop_front();
    }
  };
  struct TAttente {
    uint64_t ticket;
    uint32_t adresse;
    bool privilegiee;
    uint64_t depuisMs;
  };
  TAdmission Decider(uint32_t aAdresse, bool aPrivilegiee, const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                     uint64_t aMaintenantMs, bool& aAttendre);
  // A token of the rates a place made costs (taken only when aPrendre).
  bool PrendrePlace(uint32_t aSource, TRang aRang, bool aSansPlace, bool aPrendre, uint64_t aMaintenantMs);
  static double Niveau(const TSeau& aCompte, double aFuite, uint64_t aMaintenantMs);
  // A login from this key's address or network within the window.
  bool LoginRecent(TMemoire<uint64_t>& aLogins, uint32_t aCle, uint64_t aMaintenantMs);

  // Whose turn a full line gives to a newcomer: the newest held of the lowest rank
  // below its own (from the address that holds the most), else by the counts alone.
  std::deque<TAttente>::iterator TourCede(uint32_t aAdresse, TRang aRang, uint64_t aMaintenantMs,
                                          const std::vector<TPlaceTenue>& aPlaces);

  TSeau seauGlobal;
  // Per address, least recently used first: one full again is forgotten.
  TMemoire<TSeau> seauxAdresses, seauxPrivilegies;
  // Per /24, for the sub-connections a relay asks (JetonParole).
  TMemoire<TSeau> seauxReseaux;
  // The last ending without a login of each address; the leaking counts of each /24 and /16.
  TMemoire<uint64_t> echecs;
  TMemoire<TSeau> echecs24, echecs16;
  // The last login of each address, of each /24 and of each /16.
  TMemoire<uint64_t> logins, logins24, logins16;
  std::deque<TAttente> attentes;
  // Reused by each decision: the others' places by address, and the addresses that may give one up.
  struct TSource {
    uint32_t adresse;
    int nombre;
    uint64_t plusAncienne;
  };
  std::vector<std::pair<uint32_t, uint64_t>> parSource;
  std::vector<TSource> sourcesCandidates;
  int placesFaites = 0;
  int refus = 0;
};
