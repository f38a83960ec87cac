// The door as tables of arrivals on a driven clock: who gets a place, whom a
// newcomer pushes out, who waits for a place and who is refused.
#include "link/AdmissionConnexions.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace AdmissionConnexions_test_detail {

// An address as the server gives it (network order), from its four bytes as a number.
uint32_t Reseau(uint32_t aHote) { return htonl(aHote); }
// The address 10.a.b.c.
uint32_t Ip(int a, int b = 0, int c = 1) {
  return Reseau(uint32_t(10) << 24 | uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c));
}

// A server table that does what the door decides, on the test's clock.
struct TPorte {
  TAdmissionConnexions porte;
  std::vector<TPlaceTenue> places;
  int amontTenues = 0;
  uint64_t maintenant = 1000000;
  int32_t prochain = 1;
  uint64_t prochainTicket = 1;
  std::vector<std::pair<uint64_t, uint32_t>> enAttente;  // ticket, address
  std::vector<uint32_t> coupees;                         // addresses of the connections pushed out
  // A relay asks upstream for each connection it lets in.
  bool entreesAttendentAmont = false;

  explicit TPorte(TReglesAdmission aRegles) { porte.regles = aRegles; }

  // A newcomer; returns its ident when it got a place now, 0 otherwise.
  int32_t Arriver(uint32_t aAdresse, bool aPrivilegiee = false, TIssueAdmission* aIssue = nullptr) {
    const uint64_t ticket = prochainTicket++;
    const TAdmission a = porte.Arrivee(ticket, aAdresse, aPrivilegiee, places, amontTenues, maintenant);
    if (aIssue) *aIssue = a.issue;
    if (a.issue == TIssueAdmission::Attente) enAttente.push_back({ticket, aAdresse});
    return Faire(a, aAdresse);
  }
  int32_t Faire(const TAdmission& a, uint32_t aAdresse) {
    if (a.issue == TIssueAdmission::Place) {
      auto v = std::find_if(places.begin(), places.end(), [&](auto& p) { return p.ident == a.victime; });
      EXPECT_NE(v, places.end());
      if (v == places.end()) return 0;
      EXPECT_EQ(v->adresse, a.adresseVictime);
      coupees.push_back(v->adresse);
      // Cut before its login: the server reports it.
      porte.EchecAvantLogin(v->adresse, maintenant);
      places.erase(v);
    }
    if (a.issue != TIssueAdmission::Admis && a.issue != TIssueAdmission::Place) return 0;
    places.push_back({prochain, aAdresse, maintenant, entreesAttendentAmont});
    return prochain++;
  }
  // The held newcomers decided again; returns the idents of those let in.
  std::vector<int32_t> Reprendre(int* aRefus = nullptr) {
    std::vector<int32_t> entres;
    while (auto r = porte.Reprendre(places, amontTenues, maintenant)) {
      if (r->second.issue == TIssueAdmission::Attente) break;
      auto it = std::find_if(enAttente.begin(), enAttente.end(), [&](auto& e) { return e.first == r->first; });
      EXPECT_NE(it, enAttente.end());
      if (it == enAttente.end()) break;
      const uint32_t adresse = it->second;
      enAttente.erase(it);
      if (int32_t id = Faire(r->second, adresse)) entres.push_back(id);
      if (aRefus && r->second.issue == TIssueAdmission::Refus) ++*aRefus;
    }
    return entres;
  }
  bool Tient(int32_t aIdent) const {
    return std::any_of(places.begin(), places.end(), [&](auto& p) { return p.ident == aIdent; });
  }
  // Leaves the table: logged in, or gone before its login (reported as the server does).
  void Quitter(int32_t aIdent, bool aSansLogin = false) {
    auto v = std::find_if(places.begin(), places.end(), [&](auto& p) { return p.ident == aIdent; });
    if (v == places.end()) return;
    if (aSansLogin) porte.EchecAvantLogin(v->adresse, maintenant);
    places.erase(v);
  }
  int De(uint32_t aAdresse) const {
    return int(std::count_if(places.begin(), places.end(), [&](auto& p) { return p.adresse == aAdresse; }));
  }
};

TReglesAdmission Relais() {
  TReglesAdmission r;
  r.parAdresse = 16;
  r.total = 256;
  return r;
}

}  // namespace AdmissionConnexions_test_detail

namespace ac = AdmissionConnexions_test_detail;
using ac::Ip;

TEST(AdmissionConnexions, ShareTotalAgeAndRateDecideWhoMakesRoom) {
  // Each row: a table (address, age in ms) under 3 per address and 5 in all,
  // one newcomer, and what it gets.
  struct TCas {
    const char* nom;
    std::vector<std::pair<uint32_t, int>> table;
    uint32_t arrivant;
    TIssueAdmission issue;
    int victime;  // index in the table
  };
  const TCas cas[] = {
      {"free place", {{Ip(1), 5000}}, Ip(1), TIssueAdmission::Admis, -1},
      {"over its share: its own oldest",
       {{Ip(1), 3000}, {Ip(1), 5000}, {Ip(1), 4000}},
       Ip(1),
       TIssueAdmission::Place,
       1},
      {"over its share, its own all young: refused",
       {{Ip(1), 300}, {Ip(1), 500}, {Ip(1), 400}},
       Ip(1),
       TIssueAdmission::Refus,
       -1},
      {"over the total: the oldest of the fullest address",
       {{Ip(1), 9000}, {Ip(2), 3000}, {Ip(2), 4000}, {Ip(2), 2000}, {Ip(3), 8000}},
       Ip(4),
       TIssueAdmission::Place,
       2},
      {"over the total from an address that holds none: any age",
       {{Ip(1), 10}, {Ip(1), 20}, {Ip(2), 30}, {Ip(2), 40}, {Ip(3), 50}},
       Ip(4),
       TIssueAdmission::Place,
       3},
      {"over the total, tie with its own: its own gives way",
       {{Ip(1), 9000}, {Ip(1), 8000}, {Ip(2), 3000}, {Ip(2), 7000}, {Ip(2), 2000}},
       Ip(1),
       TIssueAdmission::Place,
       0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TReglesAdmission r;
    r.parAdresse = 3;
    r.total = 5;
    ac::TPorte p(r);
    for (size_t i = 0; i < c.table.size(); ++i)
      p.places.push_back({int32_t(100 + i), c.table[i].first, p.maintenant - c.table[i].second, false});
    TIssueAdmission issue;
    p.Arriver(c.arrivant, false, &issue);
    EXPECT_EQ(issue, c.issue);
    if (c.victime >= 0) {
      EXPECT_FALSE(p.Tient(int32_t(100 + c.victime)));
    }
  }
}

TEST(AdmissionConnexions, ChurnersFromAddressesThatHoldPlacesCannotDrainTheNewcomersRate) {
  // 256 silent connections from 100 addresses fill the table; churners come back
  // from those addresses, each under its own rate, 40 a second in all; a good post
  // from a fresh address comes every 250 ms and logs in 500 ms after it gets in.
  ac::TPorte p(ac::Relais());
  for (int i = 0; i < 256; ++i) p.places.push_back({p.prochain++, Ip(1, i % 100), p.maintenant, false});
  p.maintenant += 2000;
  std::vector<std::pair<int32_t, uint64_t>> bons;  // ident, logs in at
  int entres = 0, essais = 0, coupesParLesChurners = 0;
  std::vector<int> parSeconde(10, 0);
  for (int t = 0; t < 10000; t += 25) {
    p.maintenant += 25;
    const int avant = p.porte.PlacesFaites();
    p.Arriver(Ip(1, (t / 25) % 100));  // each address every 2.5 s
    coupesParLesChurners += p.porte.PlacesFaites() - avant;
    if (t % 250 == 0) {
      ++essais;
      if (int32_t id = p.Arriver(Ip(2, essais))) bons.push_back({id, p.maintenant + 500});
    }
    parSeconde[size_t(t / 1000)] = p.porte.PlacesFaites();
    for (auto& [id, a] : bons)
      if (id != 0 && p.maintenant >= a) {
        entres += p.Tient(id);
        p.Quitter(id);
        id = 0;
      }
  }
  EXPECT_EQ(essais, 40);
  EXPECT_GE(entres, 38);
  EXPECT_GT(coupesParLesChurners, 50);  // the churn still goes on, within the rate
  // The places made (each a sub-connection upstream) stay at about 20 a second.
  for (size_t s = 1; s < parSeconde.size(); ++s) EXPECT_LE(parSeconde[s] - parSeconde[s - 1], 22) << s;
}

TEST(AdmissionConnexions, APrivilegedAddressIsHeldToTheTotalOnly) {
  // 80 posts behind one address within a second.
  for (const bool privilegiee : {false, true}) {
    SCOPED_TRACE(privilegiee);
    ac::TPorte p(ac::Relais());
    int entres = 0;
    for (int i = 0; i < 80; ++i) {
      p.maintenant += 12;
      entres += p.Arriver(Ip(3), privilegiee) != 0;
    }
    EXPECT_EQ(entres, privilegiee ? 80 : 16);
    EXPECT_EQ(p.De(Ip(3)), privilegiee ? 80 : 16);
  }
  // At the total it still gets a place at once, however young the others and whatever
  // the overall rate spent; holding the most, it does not cut its own young one but
  // waits for the first place that frees.
  TReglesAdmission r = ac::Relais();
  r.total = 4;
  r.placesParSeconde = 1;
  ac::TPorte p(r);
  for (int i = 0; i < 4; ++i) p.Arriver(Ip(4, 0, i % 2 ? 1 : 2));
  p.Arriver(Ip(4, 0, 3));  // takes the only token
  std::vector<TIssueAdmission> issues(3);
  for (auto& issue : issues) p.Arriver(Ip(3), true, &issue);
  EXPECT_EQ(issues, (std::vector<TIssueAdmission>{TIssueAdmission::Place, TIssueAdmission::Attente,
                                                  TIssueAdmission::Attente}));
  EXPECT_EQ(p.places.size(), 4u);
  EXPECT_EQ(p.De(Ip(3)), 1);
  p.Quitter(p.places[0].ident);
  EXPECT_EQ(p.Reprendre().size(), 1u);
  EXPECT_EQ(p.De(Ip(3)), 2);
  EXPECT_EQ(p.porte.Attentes(), 1u);
}

TEST(AdmissionConnexions, APrivilegedAddressHasARateOfItsOwn) {
  const TReglesAdmission regles = ac::Relais();
  const int parSeconde = regles.placesParSecondePrivilegiee, rafale = regles.rafalePrivilegiee;
  // A churning host behind it: 1,000 connections a second that never log in, each
  // left after 1 s if still in; every connection let in costs a sub-connection upstream.
  {
    ac::TPorte p(regles);
    std::deque<std::pair<int32_t, uint64_t>> ouvertes;  // ident, leaves at
    std::vector<int> entreesParSeconde(6, 0);
    for (int t = 0; t < 6000; ++t) {
      p.maintenant += 1;
      if (int32_t id = p.Arriver(Ip(3), true)) {
        ouvertes.push_back({id, p.maintenant + 1000});
        ++entreesParSeconde[size_t(t / 1000)];
      }
      while (!ouvertes.empty() && ouvertes.front().second <= p.maintenant) {
        p.Quitter(ouvertes.front().first, true);
        ouvertes.pop_front();
      }
      if (t % 20 == 0)
        for (int32_t id : p.Reprendre()) {
          ouvertes.push_back({id, p.maintenant + 1000});
          ++entreesParSeconde[size_t(t / 1000)];
        }
    }
    // At most its burst and its rate since; once its burst is spent, its rate.
    int depuisLeDebut = 0;
    for (size_t s = 0; s < entreesParSeconde.size(); ++s) {
      depuisLeDebut += entreesParSeconde[s];
      EXPECT_LE(depuisLeDebut, rafale + parSeconde * int(s + 1) + 1) << s;
      if (s >= 2) {
        EXPECT_LE(entreesParSeconde[s], parSeconde + 1) << s;
        EXPECT_GE(entreesParSeconde[s], parSeconde - 1) << s;
      }
    }
  }
  // A school's morning: 300 posts at once behind it, on a relay (each place waits
  // 20 ms for its sub-connection); each logs in 300 ms after it gets in. None is
  // cut or refused, and the last is in within 2 s.
  ac::TPorte p(regles);
  p.entreesAttendentAmont = true;
  std::vector<std::pair<int32_t, uint64_t>> postes;  // ident, logs in at
  int refus = 0, connectes = 0;
  uint64_t dernier = 0;
  const uint64_t debut = p.maintenant;
  for (int i = 0; i < 300; ++i) {
    TIssueAdmission issue;
    if (int32_t id = p.Arriver(Ip(3), true, &issue)) postes.push_back({id, p.maintenant + 300});
    refus += issue == TIssueAdmission::Refus;
  }
  for (int t = 0; t < 10000; ++t) {
    p.maintenant += 1;
    for (auto& pl : p.places)
      if (p.maintenant >= pl.depuisMs + 20) pl.attendAmont = false;
    if (t % 20 == 0)
      for (int32_t id : p.Reprendre(&refus)) postes.push_back({id, p.maintenant + 300});
    for (auto& [id, a] : postes)
      if (id != 0 && p.maintenant >= a) {
        connectes += p.Tient(id);
        dernier = p.maintenant - debut;
        p.Quitter(id);
        id = 0;
      }
  }
  EXPECT_EQ(refus, 0);
  EXPECT_TRUE(p.coupees.empty());
  EXPECT_EQ(connectes, 300);
  EXPECT_LE(dernier, 2000u);
}

// On a relay that asks a privileged connection's sub-connection only once it speaks, the door
// lets the address in without a token (at the total too: a place made costs the main server
// nothing) and the rate bounds only the connections that speak.
TEST(AdmissionConnexions, APrivilegedAddressSpendsItsRateWhenItSpeaks) {
  TReglesAdmission regles = ac::Relais();
  regles.jetonAuPremierMessage = true;
  const int parSeconde = regles.placesParSecondePrivilegiee, rafale = regles.rafalePrivilegiee;
  ac::TPorte p(regles);
  // A host churning at 1,000 connections a second for 6 s, each gone at once; one in four speaks.
  int entrees = 0, parlent = 0, servies = 0;
  for (int t = 0; t < 6000; ++t) {
    p.maintenant += 1;
    TIssueAdmission issue;
    const int32_t id = p.Arriver(Ip(3), true, &issue);
    entrees += id != 0;
    if (t % 4 == 0) {
      ++parlent;
      servies += p.porte.JetonPrivilegie(Ip(3), true, p.maintenant);
    }
    if (id) p.Quitter(id, true);
  }
  EXPECT_EQ(entrees, 6000);
  EXPECT_EQ(p.porte.Refus(), 0);
  EXPECT_EQ(parlent, 1500);
  EXPECT_GE(servies, rafale + parSeconde * 6 - 2);
  EXPECT_LE(servies, rafale + parSeconde * 6 + 1);
  // Its rate spent, it still gets a place at the total by making one, as the token was never the door's.
  regles.total = 2;
  ac::TPorte q(regles);
  q.Arriver(Ip(4));
  q.Arriver(Ip(4, 0, 2));
  q.maintenant += 5000;
  while (q.porte.JetonPrivilegie(Ip(3), true, q.maintenant)) {
  }
  TIssueAdmission issue;
  EXPECT_NE(q.Arriver(Ip(3), true, &issue), 0);
  EXPECT_EQ(issue, TIssueAdmission::Place);
}

TEST(AdmissionConnexions, ANewcomerWaitsForAPlaceWhileEveryPlaceWaitsUpstream) {
  TReglesAdmission r = ac::Relais();
  r.total = 3;
  r.attentesMax = 2;
  r.delaiAttenteMs = 1000;
  ac::TPorte p(r);
  p.entreesAttendentAmont = true;
  for (int i = 0; i < 3; ++i) p.Arriver(Ip(5, 0, uint8_t(i + 1)));
  p.maintenant += 5000;
  // Held, in order, up to the bound; beyond it refused.
  TIssueAdmission issue;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p.Arriver(Ip(6, 0, uint8_t(i + 1)), false, &issue), 0);
    EXPECT_EQ(issue, TIssueAdmission::Attente);
  }
  p.Arriver(Ip(6, 0, 3), false, &issue);
  EXPECT_EQ(issue, TIssueAdmission::Refus);
  EXPECT_TRUE(p.Reprendre().empty());
  // The first place that frees goes to the first held.
  p.places[1].attendAmont = false;
  p.maintenant += 100;
  std::vector<int32_t> entres = p.Reprendre();
  ASSERT_EQ(entres.size(), 1u);
  EXPECT_EQ(p.places.back().adresse, Ip(6, 0, 1));
  EXPECT_EQ(p.porte.Attentes(), 1u);
  // A place left (the peer went) also goes to the next.
  p.Quitter(p.places[0].ident);
  EXPECT_EQ(p.Reprendre().size(), 1u);
  EXPECT_EQ(p.places.back().adresse, Ip(6, 0, 2));
  // Held too long: refused, and its address marked as for any refusal.
  p.Arriver(Ip(6, 0, 4), false, &issue);
  EXPECT_EQ(issue, TIssueAdmission::Attente);
  p.maintenant += 999;
  EXPECT_TRUE(p.Reprendre().empty());
  EXPECT_FALSE(p.porte.Marquee(Ip(6, 0, 4), p.maintenant));
  p.maintenant += 1;
  int refus = 0;
  EXPECT_TRUE(p.Reprendre(&refus).empty());
  EXPECT_EQ(refus, 1);
  EXPECT_EQ(p.porte.Attentes(), 0u);
  EXPECT_TRUE(p.porte.Marquee(Ip(6, 0, 4), p.maintenant));
  // Places held upstream for connections already gone count the same way.
  ac::TPorte q(r);
  q.amontTenues = 3;
  q.Arriver(Ip(7), false, &issue);
  EXPECT_EQ(issue, TIssueAdmission::Attente);
  q.amontTenues = 2;
  EXPECT_EQ(q.Reprendre().size(), 1u);
}

TEST(AdmissionConnexions, OneAddressCannotFillTheWaitingLine) {
  TReglesAdmission r = ac::Relais();
  r.parAdresse = 2;
  r.total = 2;
  r.attentesMax = 10;
  ac::TPorte p(r);
  p.Arriver(Ip(8, 0, 1));
  p.Arriver(Ip(8, 0, 2));
  for (auto& t : p.places) t.attendAmont = true;
  TIssueAdmission issue;
  std::vector<TIssueAdmission> issues;
  for (int i = 0; i < 4; ++i) {
    p.Arriver(Ip(9), false, &issue);
    issues.push_back(issue);
  }
  EXPECT_EQ(issues, (std::vector<TIssueAdmission>{TIssueAdmission::Attente, TIssueAdmission::Attente,
                                                  TIssueAdmission::Refus, TIssueAdmission::Refus}));
  p.Arriver(Ip(9, 0, 2), false, &issue);
  EXPECT_EQ(issue, TIssueAdmission::Attente);
  // The line full: a newcomer from an address that holds nothing takes the turn of
  // the newest held from the address that was refused (its record marks it), then
  // of the other one held from there; with the line all from unmarked addresses
  // that hold one each, one that would then hold as much does not.
  ASSERT_EQ(p.enAttente.size(), 3u);
  p.porte.regles.attentesMax = 3;
  const TAdmission a = p.porte.Arrivee(99, Ip(9, 0, 3), false, p.places, 0, p.maintenant);
  EXPECT_EQ(a.issue, TIssueAdmission::Attente);
  EXPECT_EQ(a.evince, p.enAttente[1].first);
  const TAdmission b = p.porte.Arrivee(100, Ip(9, 0, 4), false, p.places, 0, p.maintenant);
  EXPECT_EQ(b.issue, TIssueAdmission::Attente);
  EXPECT_EQ(b.evince, p.enAttente[0].first);
  const TAdmission c = p.porte.Arrivee(101, Ip(9, 0, 5), false, p.places, 0, p.maintenant);
  EXPECT_EQ(c.issue, TIssueAdmission::Refus);
  EXPECT_EQ(c.evince, 0u);
  EXPECT_EQ(p.porte.Attentes(), 3u);
}

TEST(AdmissionConnexions, ChurnersFromThousandsOfAddressesLeaveTheReserveToCleanNewcomers) {
  // The table full; a churner opens 1,000 connections a second from 1,000 to
  // 131,072 addresses (more than the door keeps a record of), each left 2 s later
  // if still in (never logged in). Once it has come from each of its addresses, or
  // from 70,000 of them, 60 good posts come, one every 150 ms or in bursts, and
  // each logs in some time after it gets in. The held are decided again every
  // 20 ms, as the server's timer does.
  struct TCas {
    const char* nom;
    int adresses;
    int loginMs;  // from getting in to logged in
    int rafale;   // posts that come at once, every rafale * 150 ms
    // The posts come from the churner's own networks, and logged in from there before.
    bool connus = false;
  };
  const TCas cas[] = {
      {"1,000 addresses", 1000, 300, 1},
      {"5,000 addresses", 5000, 300, 1},
      {"60,000 addresses", 60000, 300, 1},
      {"80,000 addresses: more than the door remembers", 80000, 300, 1},
      {"131,072 addresses", 131072, 300, 1},
      // A loaded machine: the posts log in late and come in bursts.
      {"slow logins are not the oldest to cut", 5000, 2500, 1},
      {"slow logins, 131,072 addresses", 131072, 2500, 1},
      {"a burst beyond the reserve waits for the rate", 1000, 300, 15},
      {"a burst beyond the reserve, 5,000 addresses", 5000, 300, 15},
      {"a burst beyond the reserve, 131,072 addresses", 131072, 300, 15},
      {"posts known from the churner's own networks", 5000, 300, 1, true},
      {"posts known from the churner's own networks, 100,000 addresses", 100000, 300, 15, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ac::TPorte p(ac::Relais());
    auto churner = [](int n) { return ac::Reseau(uint32_t(11) << 24 | uint32_t(n)); };
    // Fresh addresses, or addresses of the churner's last /16 that it does not use itself.
    auto poste = [&](int n) {
      return c.connus ? ac::Reseau(uint32_t(11) << 24 | uint32_t(c.adresses - 1) >> 16 << 16 | 255 << 8 | uint32_t(1 + n))
                      : Ip(12, n / 250, n % 250);
    };
    if (c.connus)
      for (int n = 0; n < 60; ++n) p.porte.Login(poste(n), p.maintenant);
    // Beyond 5,000 addresses, its first ones (up to as many as the door keeps) came and
    // were refused before, one a millisecond: the door's record says so.
    const int dejaVenus = std::max(0, std::min(c.adresses, 70000) - 5000);
    for (int i = 0; i < dejaVenus; ++i) p.porte.EchecAvantLogin(churner(i), p.maintenant - uint64_t(dejaVenus - i));
    for (int i = 0; i < 256; ++i) p.places.push_back({p.prochain++, churner(dejaVenus + i), p.maintenant, false});
    std::deque<std::pair<int32_t, uint64_t>> churnes;  // ident, leaves at
    std::vector<std::pair<int32_t, uint64_t>> bons;    // ident, logs in at
    std::vector<std::pair<uint32_t, uint64_t>> bonsAttente;  // address, since
    std::vector<uint64_t> attentes;                          // how long each waited for its place
    int essais = 0, entres = 0, churnesEntres = 0;
    auto bon = [&](int32_t aIdent) { bons.push_back({aIdent, p.maintenant + uint64_t(c.loginMs)}); };
    const int debut = std::min(c.adresses, 5000) + 1000;
    for (int t = 0; t < debut + 60 * 150 + 6000; ++t) {
      p.maintenant += 1;
      if (int32_t id = p.Arriver(churner((dejaVenus + t) % c.adresses))) {
        churnes.push_back({id, p.maintenant + 2000});
        ++churnesEntres;
      }
      while (!churnes.empty() && churnes.front().second <= p.maintenant) {
        p.Quitter(churnes.front().first, true);
        churnes.pop_front();
      }
      if (t >= debut && (t - debut) % (150 * c.rafale) == 0)
        for (int i = 0; i < c.rafale && essais < 60; ++i) {
          const uint32_t a = poste(essais);
          ++essais;
          TIssueAdmission issue;
          if (int32_t id = p.Arriver(a, false, &issue)) {
            bon(id);
            attentes.push_back(0);
          }
          if (issue == TIssueAdmission::Attente) bonsAttente.push_back({a, p.maintenant});
        }
      if (t % 20 == 0)
        for (int32_t id : p.Reprendre()) {
          auto pl = std::find_if(p.places.begin(), p.places.end(), [&](auto& x) { return x.ident == id; });
          auto b = std::find_if(bonsAttente.begin(), bonsAttente.end(), [&](auto& x) { return x.first == pl->adresse; });
          if (b != bonsAttente.end()) {
            bon(id);
            attentes.push_back(p.maintenant - b->second);
          } else {
            churnes.push_back({id, p.maintenant + 2000});
          }
        }
      for (auto& [id, a] : bons)
        if (id != 0 && p.maintenant >= a) {
          entres += p.Tient(id);
          p.Quitter(id);
          id = 0;
        }
    }
    EXPECT_EQ(essais, 60);
    EXPECT_GE(entres, 57);
    EXPECT_GT(churnesEntres, 100);  // the churn goes on, within the rate
    // Those held get their place well within their wait.
    std::sort(attentes.begin(), attentes.end());
    ASSERT_FALSE(attentes.empty());
    EXPECT_LE(attentes[std::min(attentes.size() - 1, attentes.size() * 99 / 100)], 1500u);
  }
}

TEST(AdmissionConnexions, TheFullLineGivesTurnsByTheAddressesRecord) {
  // Every place waits upstream, the line holds 2. Marked: an address with a connection
  // refused or gone before its login within the window.
  struct TCas {
    const char* nom;
    std::vector<std::pair<uint32_t, bool>> ligne;  // held: address, marked
    std::pair<uint32_t, bool> arrivant;
    int cede;  // index in the line of the turn taken, -1: refused
  };
  const TCas cas[] = {
      {"clean takes a marked one's turn", {{Ip(1), true}, {Ip(2), false}}, {Ip(3), false}, 0},
      {"the newest of the marked", {{Ip(1), true}, {Ip(2), true}}, {Ip(3), false}, 1},
      {"all clean, one each: refused", {{Ip(1), false}, {Ip(2), false}}, {Ip(3), false}, -1},
      {"marked never takes a clean one's turn", {{Ip(2), false}, {Ip(2), false}}, {Ip(3), true}, -1},
      {"marked against marked: by the counts", {{Ip(1), true}, {Ip(1), true}}, {Ip(3), true}, 1},
      {"clean against clean: by the counts", {{Ip(1), false}, {Ip(1), false}}, {Ip(3), false}, 1},
      {"marked against one marked each: refused", {{Ip(1), true}, {Ip(2), true}}, {Ip(3), true}, -1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TReglesAdmission r = ac::Relais();
    r.total = 1;
    r.attentesMax = 2;
    ac::TPorte p(r);
    p.entreesAttendentAmont = true;
    p.Arriver(Ip(9));
    for (auto& [adresse, marquee] : c.ligne) p.Arriver(adresse);
    for (auto [adresse, marquee] : {c.ligne[0], c.ligne[1], c.arrivant})
      if (marquee) p.porte.EchecAvantLogin(adresse, p.maintenant);
    ASSERT_EQ(p.enAttente.size(), 2u);
    p.maintenant += 100;
    const TAdmission a = p.porte.Arrivee(99, c.arrivant.first, false, p.places, 0, p.maintenant);
    EXPECT_EQ(a.issue, c.cede >= 0 ? TIssueAdmission::Attente : TIssueAdmission::Refus);
    EXPECT_EQ(a.evince, c.cede >= 0 ? p.enAttente[size_t(c.cede)].first : 0u);
    // A turn taken is a refusal: its address is marked.
    if (c.cede >= 0) {
      EXPECT_TRUE(p.porte.Marquee(p.enAttente[size_t(c.cede)].second, p.maintenant));
    }
  }
  // A freed place goes to the first held from an unmarked address; the record lasts its window.
  TReglesAdmission r = ac::Relais();
  r.total = 1;
  r.fenetreEchecsMs = 60000;
  ac::TPorte p(r);
  p.entreesAttendentAmont = true;
  p.Arriver(Ip(9));
  p.Arriver(Ip(1));
  p.Arriver(Ip(2));
  p.Arriver(Ip(3));
  p.porte.EchecAvantLogin(Ip(1), p.maintenant);
  p.porte.EchecAvantLogin(Ip(3), p.maintenant - 60000);
  EXPECT_TRUE(p.porte.Marquee(Ip(1), p.maintenant));
  EXPECT_FALSE(p.porte.Marquee(Ip(3), p.maintenant));
  p.maintenant += 100;
  p.places[0].attendAmont = false;
  ASSERT_EQ(p.Reprendre().size(), 1u);
  EXPECT_EQ(p.places.back().adresse, Ip(2));
  p.places.back().attendAmont = false;
  p.maintenant += 2000;
  ASSERT_EQ(p.Reprendre().size(), 1u);
  EXPECT_EQ(p.places.back().adresse, Ip(3));
  // One that waited too long is refused first, marked or not.
  p.places.back().attendAmont = true;
  p.maintenant += 5000;
  int refus = 0;
  EXPECT_TRUE(p.Reprendre(&refus).empty());
  EXPECT_EQ(refus, 1);
}

TEST(AdmissionConnexions, TheRecordsOfAnAddressAndOfItsNetworksRankANewcomer) {
  // Each row: endings without a login (count, from which addresses, how long ago),
  // logins, then the rank of the newcomer 10.1.2.3. The window is 10 minutes.
  struct TEchecs {
    int nombre;
    uint32_t premiere;  // 10.x.y.z as a number; the next ones follow it
    uint32_t pas;
    int ilYaMs;
  };
  const uint32_t arrivant = 0x0A010203;
  struct TCas {
    const char* nom;
    std::vector<TEchecs> echecs;
    std::vector<std::pair<uint32_t, int>> logins;  // address, how long ago (ms)
    bool privilegiee;
    TRang rang;
  };
  const TCas cas[] = {
      {"never seen", {}, {}, false, TRang::Propre},
      {"its own ending", {{1, arrivant, 0, 1000}}, {}, false, TRang::Marquee},
      {"its own ending, past the window", {{1, arrivant, 0, 600000}}, {}, false, TRang::Propre},
      {"its /24's endings from 8 others", {{8, 0x0A010210, 1, 0}}, {}, false, TRang::Marquee},
      {"7 are not enough", {{7, 0x0A010210, 1, 0}}, {}, false, TRang::Propre},
      {"its /24's, leaked away", {{16, 0x0A010210, 1, 90000}}, {}, false, TRang::Propre},
      {"its /16's from 64 others, a few per /24", {{64, 0x0A010001, 0x100, 0}}, {}, false, TRang::Marquee},
      {"63 are not enough", {{63, 0x0A010001, 0x100, 0}}, {}, false, TRang::Propre},
      {"a neighbouring /16 does not count", {{200, 0x0A020001, 1, 0}}, {}, false, TRang::Propre},
      // 100,000 addresses of 10.1 and 10.2 churned after its own ending: its own record
      // is forgotten, its network's still marks it.
      {"more addresses than the door keeps", {{1, arrivant, 0, 200000}, {100000, 0x0A010300, 1, 0}}, {}, false,
       TRang::Marquee},
      {"logged in since its own ending: known, whatever its networks",
       {{1, arrivant, 0, 5000}, {64, 0x0A010001, 0x100, 0}},
       {{arrivant, 0}},
       false,
       TRang::Connue},
      // One login buys no churn: an ending since its last login marks it again.
      {"logged in, then its own ending", {{1, arrivant, 0, 0}}, {{arrivant, 5000}}, false, TRang::Marquee},
      {"logged in, then its own ending, past the window", {{1, arrivant, 0, 600000}}, {{arrivant, 600001}}, false,
       TRang::Propre},
      {"logged in past the window", {}, {{arrivant, 600000}}, false, TRang::Propre},
      {"a login from its /24 marked by its endings does not count", {{8, 0x0A010210, 1, 0}}, {{0x0A010204, 0}}, false,
       TRang::Marquee},
      {"a login from its /24: a neighbour", {}, {{0x0A010204, 5000}}, false, TRang::Voisine},
      {"a neighbour, whatever its /16's endings", {{64, 0x0A010001, 0x100, 0}}, {{0x0A010204, 0}}, false,
       TRang::Voisine},
      {"a login from its /16 leaves it clean", {{64, 0x0A010001, 0x100, 0}}, {{0x0A01FF01, 0}}, false,
       TRang::Propre},
      {"a login from its /24 past the window", {}, {{0x0A010204, 600000}}, false, TRang::Propre},
      {"its own ending, a neighbour's login", {{1, arrivant, 0, 0}}, {{0x0A010204, 0}}, false, TRang::Marquee},
      {"privileged", {{1, arrivant, 0, 0}}, {}, true, TRang::Connue},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TReglesAdmission r = ac::Relais();
    r.fenetreEchecsMs = 600000;
    ac::TPorte p(r);
    p.maintenant = 10000000;
    // Oldest first, as they happened.
    std::vector<std::pair<int, uint32_t>> evenements;  // ms ago, address
    for (auto& e : c.echecs)
      for (int i = 0; i < e.nombre; ++i)
        evenements.push_back({e.ilYaMs + (e.nombre > 1000 ? (e.nombre - i) / 10 : 0), e.premiere + uint32_t(i) * e.pas});
    std::stable_sort(evenements.begin(), evenements.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [ilYa, a] : evenements) p.porte.EchecAvantLogin(ac::Reseau(a), p.maintenant - uint64_t(ilYa));
    for (auto& [a, ilYa] : c.logins) p.porte.Login(ac::Reseau(a), p.maintenant - uint64_t(ilYa));
    EXPECT_EQ(p.porte.Rang(ac::Reseau(arrivant), c.privilegiee, p.maintenant), c.rang);
  }
}

TEST(AdmissionConnexions, OnARelayEverySpeakerPaysTheOverallAndItsNetworksRatesByItsRank) {
  // Each row: 1,000 connections a second for 5 s, each speaking once from a place it holds alone,
  // and how many sub-connections the rates let them ask at most (20 a second overall, 10 a /24);
  // meanwhile a post from a fresh /24 speaks every 200 ms, and whether it gets its token at once
  // (a clean newcomer may take all but the bucket's last quarter, a marked one all but its half).
  struct TCas {
    const char* nom;
    uint32_t (*source)(int);
    bool loguees;  // the addresses logged in once, then a connection of each ended without a login
    int plafond;
    bool posteServi;
  };
  const TCas cas[] = {
      {"fresh addresses over every /16", [](int n) { return Ip(n % 256, n / 256 % 256, 1 + n / 65536 % 250); }, false,
       20 * 5 + 20, false},
      {"fresh addresses of one /24", [](int n) { return Ip(7, 7, 1 + n % 250); }, false, 10 * 5 + 10, true},
      {"200 addresses over 200 /16s that logged in once, then churn",
       [](int n) { return Ip(n % 200, 0, 1); }, true, 20 * 5 + 20, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TReglesAdmission r = ac::Relais();
    r.jetonAuPremierMessage = true;
    ac::TPorte p(r);
    if (c.loguees)
      for (int i = 0; i < 200; ++i) {
        p.porte.Login(c.source(i), p.maintenant - 60000);
        p.porte.EchecAvantLogin(c.source(i), p.maintenant - 30000);
      }
    int demandes = 0, postesServis = 0;
    for (int t = 0; t < 5000; ++t) {
      p.maintenant += 1;
      demandes += p.porte.JetonParole(c.source(t), false, true, true, p.maintenant);
      if (t % 200 == 100) postesServis += p.porte.JetonParole(Ip(250, 1, 1 + t / 200), false, true, true, p.maintenant);
    }
    EXPECT_LE(demandes, c.plafond);
    EXPECT_GE(demandes, c.plafond / 2);
    if (c.posteServi) {
      EXPECT_EQ(postesServis, 25);
    }
  }
}

TEST(AdmissionConnexions, AnAttackerOverManyAddressesCannotHoldTheLine) {
  // An attacker opens 500 connections a second from 1,000 addresses and never logs
  // in. After 3 s the main server answers nothing for 3 s (every place waits
  // upstream, the line fills): 30 good posts from fresh addresses come in those 3 s.
  ac::TPorte p(ac::Relais());
  std::vector<std::pair<int32_t, uint64_t>> bons;  // ident, logs in at
  std::vector<uint32_t> bonsAttente;
  int entres = 0, essais = 0;
  auto attaquant = [](int n) { return ac::Reseau(uint32_t(13) << 24 | uint32_t(n)); };
  auto bon = [&](int32_t aIdent) { bons.push_back({aIdent, p.maintenant + 100}); };
  for (int t = 0; t < 15000; t += 2) {
    p.maintenant += 2;
    if (t == 3000 || t == 6000) {
      p.entreesAttendentAmont = t == 3000;
      for (auto& pl : p.places) pl.attendAmont = p.entreesAttendentAmont;
    }
    p.Arriver(attaquant(t / 2 % 1000));
    if (t >= 3000 && t < 6000 && t % 100 == 0) {
      const uint32_t a = Ip(14, 0, ++essais);
      TIssueAdmission issue;
      if (const int32_t id = p.Arriver(a, false, &issue)) bon(id);
      if (issue == TIssueAdmission::Attente) bonsAttente.push_back(a);
    }
    if (t % 10 == 0)
      for (int32_t id : p.Reprendre()) {
        auto pl = std::find_if(p.places.begin(), p.places.end(), [&](auto& x) { return x.ident == id; });
        if (std::find(bonsAttente.begin(), bonsAttente.end(), pl->adresse) != bonsAttente.end()) bon(id);
      }
    for (auto& [id, a] : bons)
      if (id != 0 && p.maintenant >= a) {
        entres += p.Tient(id);
        p.Quitter(id);
        id = 0;
      }
  }
  EXPECT_EQ(essais, 30);
  EXPECT_GE(entres, 29);
}

TEST(AdmissionConnexions, AChurnSpreadOverEveryNetworkLeavesThePostsTheirPlaces) {
  // The table full of silent connections; a churner opens connections from fresh
  // addresses spread over every /16 (one each time, each never seen before), each
  // held silent until it is cut or the login delay (30 s) ends it. 80 posts from
  // a school's /24 come among the churn, one every 100 ms, each logging in 50 ms
  // after it gets a place. The held are decided again before every batch of
  // arrivals, as the server does.
  struct TCas {
    const char* nom;
    int parSeconde;
    int adresses;        // the churner's, used in turn
    bool epargneReseau;  // the posts' /16 left out of the churn
    int postesApresS;    // the posts start coming this long after the churn
    uint32_t loginAvant;  // a post of the school logged in before the churn (0: none)
  };
  const uint32_t ecole24 = Ip(0, 31, 1), ecole16 = Ip(0, 200, 1);
  const TCas cas[] = {
      {"1,400 a second", 1400, 1 << 24, false, 4, ecole24},
      {"5,000 a second", 5000, 1 << 24, false, 4, ecole24},
      {"5,000 a second, only the posts' /16 known", 5000, 1 << 24, false, 4, ecole16},
      {"5,000 a second, the posts' /16 spared, nothing known", 5000, 1 << 24, true, 4, 0},
      {"333 a second over 200,000 addresses, below the black list", 333, 200000, false, 240, ecole24},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ac::TPorte p(ac::Relais());
    // Consecutive tries land in a different /16 each, then a different /24.
    auto churner = [&](int n) {
      const uint32_t reseaux = c.epargneReseau ? 255 : 256, premier = c.epargneReseau ? 1 : 0;
      const uint32_t i = uint32_t(n % c.adresses);
      return ac::Reseau(uint32_t(10) << 24 | (premier + i % reseaux) << 16 | (i / reseaux % 256) << 8 |
                        (1 + i / reseaux / 256 % 254));
    };
    auto poste = [](int k) { return Ip(0, 31, 101 + k); };
    if (c.loginAvant) p.porte.Login(c.loginAvant, p.maintenant - 60000);
    std::deque<std::pair<int32_t, uint64_t>> churnes;             // ident, ended by the login delay at
    std::vector<std::pair<int32_t, uint64_t>> bons;               // ident, logs in at
    std::unordered_map<uint32_t, uint64_t> arrivees;              // post's address, when it came
    std::vector<uint64_t> loginsMs;                               // from coming to logged in
    int n = 0, essais = 0;
    auto entre = [&](int32_t aIdent) {
      auto pl = std::find_if(p.places.begin(), p.places.end(), [&](auto& x) { return x.ident == aIdent; });
      if (arrivees.count(pl->adresse))
        bons.push_back({aIdent, p.maintenant + 50});
      else
        churnes.push_back({aIdent, p.maintenant + 30000});
    };
    const uint64_t debutPostes = uint64_t(c.postesApresS) * 1000;
    for (uint64_t t = 0; t < debutPostes + 80 * 100 + 4000; ++t) {
      p.maintenant += 1;
      // Due by now: n tries.
      const int dus = int(t * uint64_t(c.parSeconde) / 1000);
      if (dus > n || t % 20 == 0)
        for (int32_t id : p.Reprendre()) entre(id);
      for (; n < dus; ++n)
        if (int32_t id = p.Arriver(churner(n))) entre(id);
      if (t >= debutPostes && (t - debutPostes) % 100 == 0 && essais < 80) {
        const uint32_t a = poste(essais++);
        arrivees[a] = p.maintenant;
        if (int32_t id = p.Arriver(a)) entre(id);
      }
      while (!churnes.empty() && churnes.front().second <= p.maintenant) {
        p.Quitter(churnes.front().first, true);
        churnes.pop_front();
      }
      for (auto& [id, a] : bons)
        if (id != 0 && p.maintenant >= a) {
          if (auto pl = std::find_if(p.places.begin(), p.places.end(), [&](auto& x) { return x.ident == id; });
              pl != p.places.end()) {
            loginsMs.push_back(p.maintenant - arrivees[pl->adresse]);
            p.porte.Login(pl->adresse, p.maintenant);
          }
          p.Quitter(id);
          id = 0;
        }
    }
    EXPECT_EQ(essais, 80);
    EXPECT_GE(loginsMs.size(), 76u);
    std::sort(loginsMs.begin(), loginsMs.end());
    if (!loginsMs.empty()) {
      EXPECT_LE(loginsMs[loginsMs.size() * 99 / 100], 3000u);
    }
  }
}

namespace AdmissionConnexions_test_detail {

// A relay's table: a connection is told its ident at once and silent until it speaks; when it
// speaks, its sub-connection is asked upstream once the rates allow (each costs a token, whatever
// its place), the line of speakers ranked as the door ranks, bounded in
// time; the main server gives a sub-connection 20 ms after it is asked.
struct TRelais : TPorte {
  struct TParole {
    int32_t ident;
    uint64_t depuis;
  };
  std::vector<TParole> ligne;                 // spoke, waits for a token
  std::unordered_map<int32_t, uint64_t> donneA;  // asked upstream: given at
  int demandesAmont = 0;

  explicit TRelais(TReglesAdmission aRegles) : TPorte([&] {
    aRegles.jetonAuPremierMessage = true;
    return aRegles;
  }()) {}
  TPlaceTenue* Place(int32_t aIdent) {
    auto pl = std::find_if(places.begin(), places.end(), [&](auto& x) { return x.ident == aIdent; });
    return pl == places.end() ? nullptr : &*pl;
  }
  // As Arriver, the newcomer silent in its place.
  int32_t Entrer(uint32_t aAdresse, TIssueAdmission* aIssue = nullptr) {
    TIssueAdmission issue;
    const int32_t id = Arriver(aAdresse, false, &issue);
    if (aIssue) *aIssue = issue;
    if (id) Place(id)->muette = true;
    return id;
  }
  std::vector<int32_t> ReprendreMuettes() {
    std::vector<int32_t> entres = Reprendre();
    for (int32_t id : entres) Place(id)->muette = true;
    return entres;
  }
  void Parler(int32_t aIdent) {
    if (TPlaceTenue* pl = Place(aIdent); pl && pl->muette) {
      pl->muette = false;
      ligne.push_back({aIdent, maintenant});
    }
  }
  // The line decided again, the higher ranks first; returns the idents whose sub-connection was given.
  std::vector<int32_t> Servir() {
    if (ligne.empty() && donneA.empty()) return {};
    std::stable_sort(ligne.begin(), ligne.end(), [&](auto& a, auto& b) {
      return porte.Rang(Place(a.ident)->adresse, false, maintenant) > porte.Rang(Place(b.ident)->adresse, false, maintenant);
    });
    for (auto it = ligne.begin(); it != ligne.end();) {
      TPlaceTenue* pl = Place(it->ident);
      if (!pl) {
        it = ligne.erase(it);
        continue;
      }
      if (maintenant >= it->depuis + uint64_t(porte.regles.delaiAttenteMs)) {
        Quitter(it->ident, true);
        it = ligne.erase(it);
        continue;
      }
      if (!porte.JetonParole(pl->adresse, false, De(pl->adresse) == 1, true, maintenant)) {
        ++it;
        continue;
      }
      ++demandesAmont;
      pl->attendAmont = true;
      donneA[it->ident] = maintenant + 20;
      it = ligne.erase(it);
    }
    std::vector<int32_t> donnes;
    for (auto it = donneA.begin(); it != donneA.end();) {
      if (maintenant < it->second) {
        ++it;
        continue;
      }
      if (TPlaceTenue* pl = Place(it->first)) {
        pl->attendAmont = false;
        donnes.push_back(it->first);
      }
      it = donneA.erase(it);
    }
    return donnes;
  }
};

}  // namespace AdmissionConnexions_test_detail

TEST(AdmissionConnexions, OnARelayTheOldestSilentConnectionGivesItsPlaceUpFirst) {
  // Each row: a table (address, age in ms, silent) under 3 per address and 5 in all on a relay,
  // one newcomer, and whom it cuts (index in the table; -1: refused). No token is spent at the door.
  struct TCas {
    const char* nom;
    std::vector<std::tuple<uint32_t, int, bool>> table;
    uint32_t arrivant;
    int victime;
  };
  const TCas cas[] = {
      {"over the total: the oldest silent, before older ones that spoke",
       {{Ip(1), 9000, false}, {Ip(2), 300, true}, {Ip(2), 9000, false}, {Ip(3), 500, true}, {Ip(4), 8000, false}},
       Ip(5),
       3},
      {"over the total, none silent: the oldest of the fullest address",
       {{Ip(1), 9000, false}, {Ip(2), 3000, false}, {Ip(2), 4000, false}, {Ip(3), 8000, false}, {Ip(4), 10, false}},
       Ip(5),
       2},
      {"over its share: its own silent one, before its own older one that spoke",
       {{Ip(1), 9000, false}, {Ip(1), 2000, true}, {Ip(1), 5000, false}, {Ip(2), 9000, true}},
       Ip(1),
       1},
      // Silent ones cost nothing to cut: a newcomer is never refused while one holds a place.
      {"over the total from an address that holds one: a young silent one, all the same",
       {{Ip(1), 9000, false}, {Ip(2), 3, true}, {Ip(3), 9000, false}, {Ip(4), 9000, false}, {Ip(5), 9000, false}},
       Ip(1),
       1},
      {"over its share: its own young silent one, all the same",
       {{Ip(1), 9000, false}, {Ip(1), 2, true}, {Ip(1), 1, true}, {Ip(2), 9000, true}},
       Ip(1),
       1},
      {"over its share, its own young ones all spoke: refused",
       {{Ip(1), 20, false}, {Ip(1), 2, false}, {Ip(1), 1, false}, {Ip(2), 9000, true}},
       Ip(1),
       -1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TReglesAdmission r;
    r.parAdresse = 3;
    r.total = 5;
    r.placesParSeconde = 0;
    r.placesParSecondeParAdresse = 0;
    r.jetonAuPremierMessage = true;
    ac::TPorte p(r);
    for (size_t i = 0; i < c.table.size(); ++i) {
      auto [adresse, age, muette] = c.table[i];
      p.places.push_back({int32_t(100 + i), adresse, p.maintenant - uint64_t(age), false, muette});
    }
    TIssueAdmission issue;
    p.Arriver(c.arrivant, false, &issue);
    EXPECT_EQ(issue, c.victime >= 0 ? TIssueAdmission::Place : TIssueAdmission::Refus);
    for (size_t i = 0; i < c.table.size(); ++i) EXPECT_EQ(p.Tient(int32_t(100 + i)), int(i) != c.victime) << i;
  }
}

TEST(AdmissionConnexions, APrivilegedAddressOnARelayCutsItsOwnYoungSilentPlacesNotItsPosts) {
  // A host behind a school's address reconnecting in a loop fills the table with connections
  // that never speak: a newcomer from that address takes the oldest of them, however young,
  // while a young one that spoke (a post logging in) is kept and the newcomer waits.
  for (bool parle : {false, true}) {
    SCOPED_TRACE(parle ? "the young ones spoke" : "the young ones are silent");
    TReglesAdmission r;
    r.total = 3;
    r.jetonAuPremierMessage = true;
    ac::TPorte p(r);
    for (int i = 0; i < 3; ++i)
      p.places.push_back({int32_t(100 + i), Ip(7), p.maintenant - uint64_t(300 - 100 * i), false, !parle});
    TIssueAdmission issue;
    p.Arriver(Ip(7), true, &issue);
    EXPECT_EQ(issue, parle ? TIssueAdmission::Attente : TIssueAdmission::Place);
    EXPECT_EQ(p.Tient(100), parle);
    EXPECT_TRUE(p.Tient(101) && p.Tient(102));
  }
}

TEST(AdmissionConnexions, AChurnHeldSilentOnARelayCyclesThroughThePlacesWhilePostsThatSpeakKeepTheirs) {
  // As above, on a relay; the posts come from a /24 and a /16 that never logged in. Each post
  // speaks 5 ms after it gets a place, and logs in 50 ms after its sub-connection is given; the
  // churner never speaks and asks nothing upstream.
  struct TCas {
    const char* nom;
    int parSeconde;
    int adresses;
    bool epargneReseau;
    int postesApresS;
    bool ecoleConnue;  // a post of the school logged in before the churn
  };
  const TCas cas[] = {
      {"1,400 a second", 1400, 1 << 24, false, 4, false},
      {"5,000 a second", 5000, 1 << 24, false, 4, false},
      {"5,000 a second, the posts' /16 spared", 5000, 1 << 24, true, 4, false},
      {"5,000 a second, the school known", 5000, 1 << 24, false, 4, true},
      {"333 a second over 200,000 addresses", 333, 200000, false, 240, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ac::TRelais p(ac::Relais());
    auto churner = [&](int n) {
      const uint32_t reseaux = c.epargneReseau ? 255 : 256, premier = c.epargneReseau ? 1 : 0;
      const uint32_t i = uint32_t(n % c.adresses);
      return ac::Reseau(uint32_t(10) << 24 | (premier + i % reseaux) << 16 | (i / reseaux % 256) << 8 |
                        (1 + i / reseaux / 256 % 254));
    };
    auto poste = [](int k) { return Ip(0, 31, 101 + k); };
    if (c.ecoleConnue) p.porte.Login(Ip(0, 31, 1), p.maintenant - 60000);
    std::deque<std::pair<int32_t, uint64_t>> churnes;  // ident, ended by the login delay at
    std::vector<std::pair<int32_t, uint64_t>> parlent, loguent;  // ident, at
    std::unordered_map<uint32_t, uint64_t> arrivees;
    std::vector<uint64_t> loginsMs;
    int n = 0, essais = 0;
    auto entre = [&](int32_t aIdent) {
      if (arrivees.count(p.Place(aIdent)->adresse))
        parlent.push_back({aIdent, p.maintenant + 5});
      else
        churnes.push_back({aIdent, p.maintenant + 30000});
    };
    const uint64_t debutPostes = uint64_t(c.postesApresS) * 1000;
    for (uint64_t t = 0; t < debutPostes + 80 * 100 + 6000; ++t) {
      p.maintenant += 1;
      const int dus = int(t * uint64_t(c.parSeconde) / 1000);
      if (dus > n || t % 20 == 0)
        for (int32_t id : p.ReprendreMuettes()) entre(id);
      for (; n < dus; ++n)
        if (int32_t id = p.Entrer(churner(n))) entre(id);
      if (t >= debutPostes && (t - debutPostes) % 100 == 0 && essais < 80) {
        const uint32_t a = poste(essais++);
        arrivees[a] = p.maintenant;
        if (int32_t id = p.Entrer(a)) entre(id);
      }
      for (auto& [id, a] : parlent)
        if (id != 0 && p.maintenant >= a) {
          p.Parler(id);
          id = 0;
        }
      for (int32_t id : p.Servir()) loguent.push_back({id, p.maintenant + 50});
      while (!churnes.empty() && churnes.front().second <= p.maintenant) {
        p.Quitter(churnes.front().first, true);
        churnes.pop_front();
      }
      for (auto& [id, a] : loguent)
        if (id != 0 && p.maintenant >= a) {
          if (TPlaceTenue* pl = p.Place(id)) {
            loginsMs.push_back(p.maintenant - arrivees[pl->adresse]);
            p.porte.Login(pl->adresse, p.maintenant);
          }
          p.Quitter(id);
          id = 0;
        }
    }
    EXPECT_EQ(essais, 80);
    EXPECT_GE(loginsMs.size(), 76u);
    std::sort(loginsMs.begin(), loginsMs.end());
    if (!loginsMs.empty()) {
      EXPECT_LE(loginsMs[loginsMs.size() * 99 / 100], 3000u);
    }
    // Only the posts asked anything upstream.
    EXPECT_LE(p.demandesAmont, 80);
  }
}
