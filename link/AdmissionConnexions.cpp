#include "link/AdmissionConnexions.h"

#include <algorithm>

namespace {

bool PlusAncienne(const TPlaceTenue& a, const TPlaceTenue* b) { return !b || a.depuisMs < b->depuisMs; }

}  // namespace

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
  if (!parAdresse && !total) return r;
  r.parAdresse = parAdresse;
  r.issue = TIssueAdmission::Refus;
  // With the total reached, only a connection whose sub-connection is not asked upstream frees a place there.
  auto libereAmont = [&](const TPlaceTenue& p) { return !amontPlein || !p.attendAmont; };
  // Over its share: its own address gives a place up. Over the total: the address that
  // holds the most (the newcomer's own counted with it), so that one source cannot push out the others.
  uint32_t cible = aAdresse;
  if (total) {
    std::map<uint32_t, std::pair<int, uint64_t>> parSource;  // count, oldest
    for (auto& p : aPlaces) {
      auto [it, nouvelle] = parSource.emplace(p.adresse, std::pair<int, uint64_t>{0, p.depuisMs});
      ++it->second.first;
      it->second.second = std::min(it->second.second, p.depuisMs);
    }
    int plus = propres > 0 ? propres + 1 : 0;
    for (auto& [source, e] : parSource) {
      if (source == aAdresse) continue;
      if (e.first > plus || (e.first == plus && cible != aAdresse && e.second < parSource[cible].second)) {
        cible = source;
        plus = e.first;
      }
    }
  }
  const TPlaceTenue* victime = nullptr;
  for (auto& p : aPlaces)
    if (p.adresse == cible && libereAmont(p) && PlusAncienne(p, victime)) victime = &p;
  if (!victime && total)
    for (auto& p : aPlaces)
      if (libereAmont(p) && PlusAncienne(p, victime)) victime = &p;
  if (!victime) {
    // Every place waits upstream: the first to free goes to the newcomer.
    aAttendre = total;
    return r;
  }
  // In a burst from an address that already waits, a connection gives its place up
  // only once it has had time to log in, so that the churn costs the main server nothing.
  const bool jeune = aMaintenantMs < victime->depuisMs + uint64_t(std::max(0, regles.ageAvantPlace));
  if (!aPrivilegiee && propres > 0 && jeune) return r;
  if (!aPrivilegiee && !PrendrePlace(aAdresse, propres == 0, aMaintenantMs)) return r;
  r.issue = TIssueAdmission::Place;
  r.victime = victime->ident;
  r.adresseVictime = victime->adresse;
  return r;
}

bool TAdmissionConnexions::PrendrePlace(uint32_t aSource, bool aSansPlace, uint64_t aMaintenantMs) {
  // A bucket holds one second's worth and refills continuously.
  auto remplir = [aMaintenantMs](TSeau& aSeau, int aParSeconde) {
    aSeau.jetons =
        aSeau.majMs == 0
            ? aParSeconde
            : std::min<double>(aParSeconde, aSeau.jetons + double(aMaintenantMs - aSeau.majMs) * aParSeconde / 1000.0);
    aSeau.majMs = aMaintenantMs;
  };
  // Sources idle for a second are full again: forgotten.
  if (seauxAdresses.size() > 4096)
    std::erase_if(seauxAdresses, [&](const auto& e) { return aMaintenantMs - e.second.majMs >= 1000; });
  const int global = regles.placesParSeconde, parAdresse = regles.placesParSecondeParAdresse;
  remplir(seauGlobal, global);
  TSeau& seau = seauxAdresses[aSource];
  remplir(seau, parAdresse);
  // Half the overall bucket is kept for addresses that hold no place: churners
  // from addresses that do cannot drain what a newcomer needs.
  const double reserve = aSansPlace ? 0 : global / 2.0;
  if ((global > 0 && seauGlobal.jetons < 1 + reserve) || (parAdresse > 0 && seau.jetons < 1)) return false;
  seauGlobal.jetons -= 1;
  seau.jetons -= 1;
  return true;
}

TAdmission TAdmissionConnexions::Arrivee(uint64_t aTicket, uint32_t aAdresse, bool aPrivilegiee,
                                         const std::vector<TPlaceTenue>& aPlaces, int aAmontTenues,
                                         uint64_t aMaintenantMs) {
  bool attendre = false;
  TAdmission r = Decider(aAdresse, aPrivilegiee, aPlaces, aAmontTenues, aMaintenantMs, attendre);
  if (r.issue == TIssueAdmission::Refus && attendre) {
    // What each address holds: places and turns in the line.
    std::map<uint32_t, int> tient;
    for (auto& p : aPlaces) ++tient[p.adresse];
    for (auto& a : attentes) ++tient[a.adresse];
    const int memeAdresse =
        int(std::count_if(attentes.begin(), attentes.end(), [&](auto& a) { return a.adresse == aAdresse; }));
    if (aPrivilegiee || regles.parAdresse <= 0 || memeAdresse < regles.parAdresse) {
      if (attentes.size() >= size_t(std::max(0, regles.attentesMax)) && !attentes.empty()) {
        // The line full: the newest held from the address that holds the most gives its turn up,
        // when that address holds more than the newcomer's would.
        auto plus = attentes.end();
        for (auto it = attentes.begin(); it != attentes.end(); ++it)
          if (plus == attentes.end() || tient[it->adresse] >= tient[plus->adresse]) plus = it;
        if (tient[plus->adresse] > tient[aAdresse] + 1) {
          r.evince = plus->ticket;
          attentes.erase(plus);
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
  if (r.issue == TIssueAdmission::Refus) ++refus;
  if (r.issue == TIssueAdmission::Place) ++placesFaites;
  return r;
}

std::optional<std::pair<uint64_t, TAdmission>> TAdmissionConnexions::Reprendre(const std::vector<TPlaceTenue>& aPlaces,
                                                                               int aAmontTenues,
                                                                               uint64_t aMaintenantMs) {
  if (attentes.empty()) return std::nullopt;
  const TAttente a = attentes.front();
  TAdmission r;
  bool attendre = false;
  if (aMaintenantMs >= a.depuisMs + uint64_t(std::max(0, regles.delaiAttenteMs))) {
    r.issue = TIssueAdmission::Refus;
    r.parAdresse = false;
  } else {
    r = Decider(a.adresse, a.privilegiee, aPlaces, aAmontTenues, aMaintenantMs, attendre);
    if (r.issue == TIssueAdmission::Refus && attendre) {
      r.issue = TIssueAdmission::Attente;
      return std::pair{a.ticket, r};
    }
  }
  attentes.pop_front();
  if (r.issue == TIssueAdmission::Refus) ++refus;
  if (r.issue == TIssueAdmission::Place) ++placesFaites;
  return std::pair{a.ticket, r};
}

void TAdmissionConnexions::Vider() { attentes.clear(); }
