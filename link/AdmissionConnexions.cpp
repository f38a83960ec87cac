#include "link/AdmissionConnexions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

bool PlusAncienne(const TPlaceTenue& a, const TPlaceTenue* b) { return !b || a.depuisMs < b->depuisMs; }

// A per-address bucket this long idle is full again: forgotten.
constexpr uint64_t SeauPleinApresMs = 1000;

}  // namespace

template <class V>
V& TAdmissionConnexions::TMemoire<V>::Toucher(uint32_t aCle, size_t aMax) {
  if (auto it = index.find(aCle); it != index.end()) {
    ordre.splice(ordre.end(), ordre, it->second);
    return it->second->second;
  }
  if (!ordre.empty() && ordre.size() >= aMax) OublierPlusAncien();
  ordre.emplace_back(aCle, V{});
  index.emplace(aCle, std::prev(ordre.end()));
  return ordre.back().second;
}

TAdmission TAdmissionConnexions::Decider(uint32_t aAdresse, bool aPrivilegiee, const std::vector<TPlaceTenue>& aPlaces,
                                         int aAmontTenues, uint64_t aMaintenantMs, bool& aAttendre) {
  aAttendre = false;
  TAdmission r;
  const int tenues = int(aPlaces.size());
  const int propres =
      int(std::count_if(aPlaces.begin(), aPlaces.end(), [&](auto& p) { return p.adresse == aAdresse; }));
  // Places held upstream for connections already gone still count: the main server holds them.
  const bool amontPlein = regles.total > 0 && tenues + aAmontTenues >= regles.total;
  const bool parAdresse = !aPrivilegiee && regles.parAdresse > 0 && propres >= regles.parAdresse;
  const bool total = !parAdresse && amontPlein;
  if (!parAdresse && !total) {
    // A privileged address's own rate holds even with places free: each costs the main server a
    // sub-connection (spent here, or by the server once the connection speaks).
    if (aPrivilegiee && !regles.jetonAuPremierMessage && !JetonPrivilegie(aAdresse, true, aMaintenantMs)) {
      r.issue = TIssueAdmission::Refus;
      aAttendre = true;
    }
    return r;
  }
  r.parAdresse = parAdresse;
  r.issue = TIssueAdmission::Refus;
  // With the total reached, only a connection whose sub-connection is not asked upstream frees a place there.
  auto libereAmont = [&](const TPlaceTenue& p) { return !amontPlein || !p.attendAmont; };
  // Over its share: its own address gives a place up. Over the total: the address that
  // holds the most (the newcomer's own counted with it), so that one source cannot push
  // out the others; a lower rank before a higher one, so that a good post slow to log in
  // is not cut as the oldest while churners' places could go.
  auto rangDe = [&](uint32_t aSource) { return Rang(aSource, false, aMaintenantMs); };
  // A silent connection gives its place up first, the oldest first: it costs the main server
  // nothing and no one a login under way, while a post speaks as soon as it is told its ident.
  // Over its share, its own address's; over the total, anyone's.
  const TPlaceTenue* victime = nullptr;
  for (auto& p : aPlaces)
    if (p.muette && (total || p.adresse == aAdresse) && PlusAncienne(p, victime)) victime = &p;
  uint32_t cible = aAdresse;
  if (total && !victime) {
    // The others' places by address, oldest first within each: a sort of the table, whatever
    // the number of addresses the door has seen.
    parSource.clear();
    for (auto& p : aPlaces)
      if (p.adresse != aAdresse) parSource.emplace_back(p.adresse, p.depuisMs);
    std::sort(parSource.begin(), parSource.end());
    std::vector<TSource>& sources = sourcesCandidates;
    sources.clear();
    const int seuil = propres > 0 ? propres + 1 : 0;
    for (size_t i = 0; i < parSource.size();) {
      size_t j = i;
      while (j < parSource.size() && parSource[j].first == parSource[i].first) ++j;
      if (int(j - i) > seuil) sources.push_back({parSource[i].first, int(j - i), parSource[i].second});
      i = j;
    }
    std::sort(sources.begin(), sources.end(), [](const TSource& a, const TSource& b) {
      return a.nombre != b.nombre ? a.nombre > b.nombre : a.plusAncienne < b.plusAncienne;
    });
    // The first of the lowest rank in that order; ranks are read only until a marked one is met.
    TRang meilleur = TRang::Connue;
    bool trouvee = false;
    for (auto& s : sources) {
      const TRang rg = rangDe(s.adresse);
      if (!trouvee || rg < meilleur) {
        trouvee = true;
        meilleur = rg;
        cible = s.adresse;
        if (rg == TRang::Marquee) break;
      }
    }
  }
  if (!victime)
    for (auto& p : aPlaces)
      if (p.adresse == cible && libereAmont(p) && PlusAncienne(p, victime)) victime = &p;
  if (!victime && total) {
    TRang rangVictime = TRang::Connue;
    for (auto& p : aPlaces) {
      if (!libereAmont(p)) continue;
      const TRang rg = rangDe(p.adresse);
      if (!victime || rg < rangVictime || (rg == rangVictime && p.depuisMs < victime->depuisMs)) {
        victime = &p;
        rangVictime = rg;
      }
    }
  }
  if (!victime) {
    // Every place waits upstream: the first to free goes to the newcomer.
    aAttendre = total;
    return r;
  }
  // In a burst from an address that already waits, a connection gives its place up
  // only once it has had time to log in, so that the churn costs the main server nothing.
  // On a relay a silent one costs nothing to cut and goes at any age: every newcomer is let
  // in and told its ident, and a churner's place lasts as long as the table takes to turn over.
  const bool jeune = aMaintenantMs < victime->depuisMs + uint64_t(std::max(0, regles.ageAvantPlace));
  const bool muetteSansCout = regles.jetonAuPremierMessage && victime->muette;
  if (!aPrivilegiee && propres > 0 && jeune && !muetteSansCout) return r;
  // A privileged address (a school behind its router) does not cut its own posts still
  // logging in: it waits for a place, as its rate lets it. One that never spoke is no post
  // logging in: a host behind it reconnecting in a loop must not hold its school's places.
  if (aPrivilegiee && victime->adresse == aAdresse && jeune && !victime->muette) {
    aAttendre = true;
    return r;
  }
  // On a relay the token is spent when the newcomer speaks (JetonParole): a place made costs the
  // main server nothing until then.
  if (!regles.jetonAuPremierMessage) {
    const TRang rang = Rang(aAdresse, aPrivilegiee, aMaintenantMs);
    if (aPrivilegiee ? !JetonPrivilegie(aAdresse, true, aMaintenantMs)
                     : !PrendrePlace(aAdresse, rang, propres == 0, true, aMaintenantMs)) {
      // A newcomer from a clean or known address that holds none waits for the rate (a burst
      // of posts beyond the reserve) rather than being refused, which would mark its address.
      aAttendre = aPrivilegiee || (total && propres == 0 && rang != TRang::Marquee);
      return r;
    }
  }
  r.issue = TIssueAdmission::Place;
  r.victime = victime->ident;
  r.adresseVictime = victime->adresse;
  return r;
}

bool TAdmissionConnexions::PrendrePlace(uint32_t aSource, TRang aRang, bool aSansPlace, bool aPrendre,
                                        uint64_t aMaintenantMs) {
  // A bucket holds one second's worth and refills continuously.
  auto remplir = [aMaintenantMs](TSeau& aSeau, int aParSeconde) {
    aSeau.jetons =
        aSeau.majMs == 0
            ? aParSeconde
            : std::min<double>(aParSeconde, aSeau.jetons + double(aMaintenantMs - aSeau.majMs) * aParSeconde / 1000.0);
    aSeau.majMs = aMaintenantMs;
  };
  // Sources idle for a second are full again: forgotten, the least recently used first.
  while (!seauxAdresses.ordre.empty() &&
         aMaintenantMs >= seauxAdresses.ordre.front().second.majMs + SeauPleinApresMs)
    seauxAdresses.OublierPlusAncien();
  const int global = regles.placesParSeconde, parAdresse = regles.placesParSecondeParAdresse;
  remplir(seauGlobal, global);
  TSeau& seau = seauxAdresses.Toucher(aSource, AdressesEchecsMax);
  remplir(seau, parAdresse);
  // Part of the overall bucket is kept for newcomers from addresses that hold no
  // place: its last quarter for known ones and neighbours, the quarter before for
  // clean ones too.
  // Churners, from addresses that hold places or from many that each had (or whose
  // networks had) connections end without a login, cannot drain what a newcomer
  // needs, nor never-seen addresses what a post that logged in before needs.
  const double reserve = !aSansPlace || aRang == TRang::Marquee ? global / 2.0
                         : aRang == TRang::Propre               ? std::floor(global / 4.0)
                                                                : 0;
  if ((global > 0 && seauGlobal.jetons < 1 + reserve) || (parAdresse > 0 && seau.jetons < 1)) return false;
  if (!aPrendre) return true;
  seauGlobal.jetons -= 1;
  seau.jetons -= 1;
  return true;
}

bool TAdmissionConnexions::JetonPrivilegie(uint32_t aSource, bool aPrendre, uint64_t aMaintenantMs) {
  const int parSeconde = regles.placesParSecondePrivilegiee;
  if (parSeconde <= 0) return true;
  const double rafale = std::max(1, regles.rafalePrivilegiee);
  const auto pleinApresMs = uint64_t(rafale * 1000.0 / parSeconde);
  while (!seauxPrivilegies.ordre.empty() &&
         aMaintenantMs >= seauxPrivilegies.ordre.front().second.majMs + pleinApresMs)
    seauxPrivilegies.OublierPlusAncien();
  const TSeau* seau = seauxPrivilegies.Trouver(aSource);
  const double jetons =
      seau ? std::min(rafale, seau->jetons + double(aMaintenantMs - seau->majMs) * parSeconde / 1000.0) : rafale;
  if (jetons < 1) return false;
  if (aPrendre) seauxPrivilegies.Toucher(aSource, AdressesEchecsMax) = {jetons - 1, aMaintenantMs};
  return true;
}

std::deque<TAdmissionConnexions::TAttente>::iterator TAdmissionConnexions::TourCede(
    uint32_t aAdresse, TRang aRang, uint64_t aMaintenantMs, const std::vector<TPlaceTenue>& aPlaces) {
  // What each address holds: places and turns in the line.
  std::unordered_map<uint32_t, int> tient;
  for (auto& p : aPlaces) ++tient[p.adresse];
  for (auto& a : attentes) ++tient[a.adresse];
  std::vector<TRang> rangs;
  rangs.reserve(attentes.size());
  for (auto& a : attentes) rangs.push_back(Rang(a.adresse, a.privilegiee, aMaintenantMs));
  // The newest held from the address that holds the most, among those accepted.
  auto choisir = [&](auto aAccepte) {
    auto plus = attentes.end();
    for (size_t i = 0; i < attentes.size(); ++i) {
      auto it = attentes.begin() + std::ptrdiff_t(i);
      if (aAccepte(rangs[i]) && (plus == attentes.end() || tient[it->adresse] >= tient[plus->adresse])) plus = it;
    }
    return plus;
  };
  // The lowest rank below the newcomer's first.
  for (auto rg = TRang::Marquee; rg < aRang; rg = TRang(uint8_t(rg) + 1))
    if (auto it = choisir([rg](TRang r) { return r == rg; }); it != attentes.end()) return it;
  // Else by the counts, when that address holds more than the newcomer's would; a
  // marked newcomer never takes the turn of one that is not.
  auto it = choisir([aRang](TRang r) { return aRang != TRang::Marquee || r == TRang::Marquee; });
  if (it != attentes.end() && tient[it->adresse] > tient[aAdresse] + 1) return it;
  return attentes.end();
}

TAdmission TAdmissionConnexions::Arrivee(uint64_t aTicket, uint32_t aAdresse, bool aPrivilegiee,
                                         const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                                         uint64_t aMaintenantMs) {
  bool attendre = false;
  TAdmission r = Decider(aAdresse, aPrivilegiee, aPlaces, aAmontTenues, aMaintenantMs, attendre);
  if (r.issue == TIssueAdmission::Refus && attendre) {
    const int memeAdresse =
        int(std::count_if(attentes.begin(), attentes.end(), [&](auto& a) { return a.adresse == aAdresse; }));
    if (aPrivilegiee || regles.parAdresse <= 0 || memeAdresse < regles.parAdresse) {
      if (attentes.size() >= size_t(std::max(0, regles.attentesMax)) && !attentes.empty()) {
        const TRang rang = Rang(aAdresse, aPrivilegiee, aMaintenantMs);
        if (auto tour = TourCede(aAdresse, rang, aMaintenantMs, aPlaces); tour != attentes.end()) {
          r.evince = tour->ticket;
          // Refused too: it ends without a login.
          if (!tour->privilegiee) EchecAvantLogin(tour->adresse, aMaintenantMs);
          attentes.erase(tour);
          ++refus;
        }
      }
      if (attentes.size() < size_t(std::max(0, regles.attentesMax))) {
        attentes.push_back({aTicket, aAdresse, aPrivilegiee, aMaintenantMs});
        r.issue = TIssueAdmission::Attente;
        return r;
      }
    }
  }
  if (r.issue == TIssueAdmission::Refus) {
    ++refus;
    // A refused connection ends without a login: it counts in its address's record.
    if (!aPrivilegiee) EchecAvantLogin(aAdresse, aMaintenantMs);
  }
  if (r.issue == TIssueAdmission::Place) ++placesFaites;
  return r;
}

std::optional<std::pair<uint64_t, TAdmission>> TAdmissionConnexions::Reprendre(const std::vector<TPlaceTenue>& aPlaces,
                                                                               int aAmontTenues,
                                                                               uint64_t aMaintenantMs) {
  if (attentes.empty()) return std::nullopt;
  auto choisi = attentes.begin();
  const bool expire = aMaintenantMs >= choisi->depuisMs + uint64_t(std::max(0, regles.delaiAttenteMs));
  // Unless the first has waited too long, the first of the highest rank goes first; a
  // privileged one whose own rate is spent lets the others by.
  if (!expire) {
    choisi = attentes.end();
    TRang meilleur = TRang::Marquee;
    for (auto it = attentes.begin(); it != attentes.end(); ++it) {
      if (it->privilegiee && !regles.jetonAuPremierMessage && !JetonPrivilegie(it->adresse, false, aMaintenantMs))
        continue;
      const TRang rg = Rang(it->adresse, it->privilegiee, aMaintenantMs);
      if (choisi == attentes.end() || rg > meilleur) {
        choisi = it;
        meilleur = rg;
        if (rg == TRang::Connue) break;
      }
    }
    if (choisi == attentes.end()) {
      TAdmission r;
      r.issue = TIssueAdmission::Attente;
      return std::pair{attentes.front().ticket, r};
    }
  }
  const TAttente a = *choisi;
  TAdmission r;
  bool attendre = false;
  if (expire) {
    r.issue = TIssueAdmission::Refus;
    r.parAdresse = false;
    // Held in vain: counted as any refusal, so that newcomers from never-seen addresses
    // that only wait out the line are marked too.
    if (!a.privilegiee) EchecAvantLogin(a.adresse, aMaintenantMs);
  } else {
    r = Decider(a.adresse, a.privilegiee, aPlaces, aAmontTenues, aMaintenantMs, attendre);
    // No place yet, or none it may make now (the rate spent, its address's own too
    // young): it keeps its turn until its wait is over.
    if (r.issue == TIssueAdmission::Refus) {
      r.issue = TIssueAdmission::Attente;
      return std::pair{a.ticket, r};
    }
  }
  attentes.erase(choisi);
  if (r.issue == TIssueAdmission::Refus) ++refus;
  if (r.issue == TIssueAdmission::Place) ++placesFaites;
  return std::pair{a.ticket, r};
}

double TAdmissionConnexions::Niveau(const TSeau& aCompte, double aFuite, uint64_t aMaintenantMs) {
  return std::max(0.0, aCompte.jetons - double(aMaintenantMs - aCompte.majMs) * aFuite / 1000.0);
}

void TAdmissionConnexions::EchecAvantLogin(uint32_t aAdresse, uint64_t aMaintenantMs) {
  if (regles.fenetreEchecsMs == 0) return;
  // Bounded: past the window, or beyond the most followed, the oldest go.
  while (!echecs.ordre.empty() && aMaintenantMs >= echecs.ordre.front().second + regles.fenetreEchecsMs)
    echecs.OublierPlusAncien();
  const bool nouvelle = !echecs.Trouver(aAdresse);
  echecs.Toucher(aAdresse, AdressesEchecsMax) = aMaintenantMs;
  // An address already marked is followed by its own record: its networks count the
  // addresses that fail, not how often one does (a few churning hosts do not mark their
  // neighbours; an attacker that never comes back from the same address does).
  if (!nouvelle) return;
  // Its networks' counts, capped, and forgotten once leaked away.
  const uint32_t hote = ntohl(aAdresse);
  auto compter = [aMaintenantMs](TMemoire<TSeau>& aMemoire, uint32_t aCle, double aSeuil, double aFuite) {
    TSeau& compte = aMemoire.Toucher(aCle, AdressesEchecsMax);
    compte = {std::min(2 * aSeuil, Niveau(compte, aFuite, aMaintenantMs) + 1), aMaintenantMs};
    while (!aMemoire.ordre.empty() && Niveau(aMemoire.ordre.front().second, aFuite, aMaintenantMs) <= 0)
      aMemoire.OublierPlusAncien();
  };
  compter(echecs24, hote >> 8, SeuilEchecsReseau24, FuiteEchecsReseau24ParSeconde);
  compter(echecs16, hote >> 16, SeuilEchecsReseau16, FuiteEchecsReseau16ParSeconde);
}

void TAdmissionConnexions::Login(uint32_t aAdresse, uint64_t aMaintenantMs) {
  if (regles.fenetreEchecsMs == 0) return;
  const uint32_t hote = ntohl(aAdresse);
  for (auto [memoire, cle] : {std::pair{&logins, aAdresse}, {&logins24, hote >> 8}, {&logins16, hote >> 16}}) {
    memoire->Toucher(cle, AdressesEchecsMax) = aMaintenantMs;
    while (!memoire->ordre.empty() && aMaintenantMs >= memoire->ordre.front().second + regles.fenetreEchecsMs)
      memoire->OublierPlusAncien();
  }
}

bool TAdmissionConnexions::LoginRecent(TMemoire<uint64_t>& aLogins, uint32_t aCle, uint64_t aMaintenantMs) {
  const uint64_t* login = aLogins.Trouver(aCle);
  return login && aMaintenantMs < *login + regles.fenetreEchecsMs;
}

bool TAdmissionConnexions::Marquee(uint32_t aAdresse, uint64_t aMaintenantMs) {
  const uint32_t hote = ntohl(aAdresse);
  auto marque = [aMaintenantMs](TMemoire<TSeau>& aMemoire, uint32_t aCle, double aSeuil, double aFuite) {
    const TSeau* compte = aMemoire.Trouver(aCle);
    return compte && Niveau(*compte, aFuite, aMaintenantMs) >= aSeuil;
  };
  if (marque(echecs24, hote >> 8, SeuilEchecsReseau24, FuiteEchecsReseau24ParSeconde)) return true;
  // A churn spread over every network marks a school's /16 with the others: one
  // that has logins is not marked by its count.
  if (marque(echecs16, hote >> 16, SeuilEchecsReseau16, FuiteEchecsReseau16ParSeconde) &&
      !LoginRecent(logins16, hote >> 16, aMaintenantMs))
    return true;
  const uint64_t* dernier = echecs.Trouver(aAdresse);
  return dernier && aMaintenantMs < *dernier + regles.fenetreEchecsMs;
}

TRang TAdmissionConnexions::Rang(uint32_t aAdresse, bool aPrivilegiee, uint64_t aMaintenantMs) {
  if (aPrivilegiee) return TRang::Connue;
  // Known until a connection from it ends without a login again: one login does not buy a churn.
  if (LoginRecent(logins, aAdresse, aMaintenantMs)) {
    const uint64_t* echec = echecs.Trouver(aAdresse);
    if (!echec || *echec < *logins.Trouver(aAdresse)) return TRang::Connue;
  }
  if (Marquee(aAdresse, aMaintenantMs)) return TRang::Marquee;
  return LoginRecent(logins24, ntohl(aAdresse) >> 8, aMaintenantMs) ? TRang::Voisine : TRang::Propre;
}

bool TAdmissionConnexions::JetonParole(uint32_t aAdresse, bool aPrivilegiee, bool aSeule, bool aPrendre,
                                       uint64_t aMaintenantMs) {
  if (aPrivilegiee) return JetonPrivilegie(aAdresse, aPrendre, aMaintenantMs);
  // A /24 may take half the overall rate: a churn from one network leaves the rest to the others,
  // one spread over every network is held by the overall bucket.
  const double parReseau = regles.placesParSeconde / 2.0;
  TSeau* reseau = nullptr;
  if (parReseau > 0) {
    while (!seauxReseaux.ordre.empty() &&
           aMaintenantMs >= seauxReseaux.ordre.front().second.majMs + SeauPleinApresMs)
      seauxReseaux.OublierPlusAncien();
    reseau = &seauxReseaux.Toucher(ntohl(aAdresse) >> 8, AdressesEchecsMax);
    reseau->jetons = reseau->majMs == 0 ? parReseau
                                        : std::min(parReseau, reseau->jetons + double(aMaintenantMs - reseau->majMs) *
                                                                                   parReseau / 1000.0);
    reseau->majMs = aMaintenantMs;
    if (reseau->jetons < 1) return false;
  }
  if (!PrendrePlace(aAdresse, Rang(aAdresse, false, aMaintenantMs), aSeule, aPrendre, aMaintenantMs)) return false;
  if (aPrendre && reseau) reseau->jetons -= 1;
  return true;
}

void TAdmissionConnexions::Vider() { attentes.clear(); }
