// The door as tables of arrivals on a driven clock: who gets a place, whom a
// newcomer pushes out, who waits for a place and who is refused.
#include "link/AdmissionConnexions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace AdmissionConnexions_test_detail {

// An address 10.a.b.c as a number (the order does not matter to the door).
uint32_t Ip(int a, int b = 0, int c = 1) {
  return uint32_t(10) << 24 | uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c);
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
  // At the total it still gets a place at once, however young the others and whatever the rate spent.
  TReglesAdmission r = ac::Relais();
  r.total = 4;
  r.placesParSeconde = 1;
  ac::TPorte p(r);
  for (int i = 0; i < 4; ++i) p.Arriver(Ip(4, 0, i % 2 ? 1 : 2));
  p.Arriver(Ip(4, 0, 3));  // takes the only token
  int entres = 0;
  for (int i = 0; i < 10; ++i) entres += p.Arriver(Ip(3), true) != 0;
  EXPECT_EQ(entres, 10);
  EXPECT_EQ(p.places.size(), 4u);
  EXPECT_GE(p.De(Ip(3)), 1);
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
  // The table full; a churner opens 1,000 connections a second from 1,000 or 5,000
  // addresses, each left 2 s later if still in (never logged in). Once it has come
  // from each of its addresses, 60 good posts from fresh addresses come, one every
  // 150 ms or in bursts, and each logs in some time after it gets in. The held
  // are decided again every 20 ms, as the server's timer does.
  struct TCas {
    const char* nom;
    int adresses;
    int loginMs;  // from getting in to logged in
    int rafale;   // posts that come at once, every rafale * 150 ms
  };
  const TCas cas[] = {
      {"1,000 addresses", 1000, 300, 1},
      {"5,000 addresses", 5000, 300, 1},
      // A loaded machine: the posts log in late and come in bursts.
      {"slow logins are not the oldest to cut", 5000, 2500, 1},
      {"a burst beyond the reserve waits for the rate", 1000, 300, 15},
      {"a burst beyond the reserve, 5,000 addresses", 5000, 300, 15},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ac::TPorte p(ac::Relais());
    auto churner = [](int n) { return uint32_t(11) << 24 | uint32_t(n); };
    for (int i = 0; i < 256; ++i) p.places.push_back({p.prochain++, churner(i), p.maintenant, false});
    std::deque<std::pair<int32_t, uint64_t>> churnes;  // ident, leaves at
    std::vector<std::pair<int32_t, uint64_t>> bons;    // ident, logs in at
    std::vector<uint32_t> bonsAttente;
    int essais = 0, entres = 0, churnesEntres = 0;
    auto bon = [&](int32_t aIdent) { bons.push_back({aIdent, p.maintenant + uint64_t(c.loginMs)}); };
    const int debut = c.adresses + 1000;
    for (int t = 0; t < debut + 60 * 150 + 6000; ++t) {
      p.maintenant += 1;
      if (int32_t id = p.Arriver(churner(t % c.adresses))) {
        churnes.push_back({id, p.maintenant + 2000});
        ++churnesEntres;
      }
      while (!churnes.empty() && churnes.front().second <= p.maintenant) {
        p.Quitter(churnes.front().first, true);
        churnes.pop_front();
      }
      if (t >= debut && (t - debut) % (150 * c.rafale) == 0)
        for (int i = 0; i < c.rafale && essais < 60; ++i) {
          const uint32_t a = Ip(12, essais / 250, essais % 250);
          ++essais;
          TIssueAdmission issue;
          if (int32_t id = p.Arriver(a, false, &issue)) bon(id);
          if (issue == TIssueAdmission::Attente) bonsAttente.push_back(a);
        }
      if (t % 20 == 0)
        for (int32_t id : p.Reprendre()) {
          auto pl = std::find_if(p.places.begin(), p.places.end(), [&](auto& x) { return x.ident == id; });
          if (std::find(bonsAttente.begin(), bonsAttente.end(), pl->adresse) != bonsAttente.end())
            bon(id);
          else
            churnes.push_back({id, p.maintenant + 2000});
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
    if (c.cede >= 0) EXPECT_TRUE(p.porte.Marquee(p.enAttente[size_t(c.cede)].second, p.maintenant));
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

TEST(AdmissionConnexions, AnAttackerOverManyAddressesCannotHoldTheLine) {
  // An attacker opens 500 connections a second from 1,000 addresses and never logs
  // in. After 3 s the main server answers nothing for 3 s (every place waits
  // upstream, the line fills): 30 good posts from fresh addresses come in those 3 s.
  ac::TPorte p(ac::Relais());
  std::vector<std::pair<int32_t, uint64_t>> bons;  // ident, logs in at
  std::vector<uint32_t> bonsAttente;
  int entres = 0, essais = 0;
  auto attaquant = [](int n) { return uint32_t(13) << 24 | uint32_t(n); };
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
