#include "link/AdmissionConnexions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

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
  const bool propre = aPrivilegiee || !Marquee(aAdresse, aMaintenantMs);
  r.parAdresse = parAdresse;
  r.issue = TIssueAdmission::Refus;
  // With the total reached, only a connection whose sub-connection is not asked upstream frees a place there.
  auto libereAmont = [&](const TPlaceTenue& p) { return !amontPlein || !p.attendAmont; };
  // Over its share: its own address gives a place up. Over the total: the address that
  // holds the most (the newcomer's own counted with it), so that one source cannot push
  // out the others; a marked address before an unmarked one, so that a good post slow to
  // log in is not cut as the oldest while churners' places could go.
  auto marquee = [&](uint32_t aSource) { return Marquee(aSource, aMaintenantMs); };
  uint32_t cible = aAdresse;
  if (total) {
    struct TSource {
      int nombre = 0;
      uint64_t plusAncienne = UINT64_MAX;
    };
    std::map<uint32_t, TSource> parSource;
    for (auto& p : aPlaces) {
      TSource& e = parSource[p.adresse];
      ++e.nombre;
      e.plusAncienne = std::min(e.plusAncienne, p.depuisMs);
    }
    const int seuil = propres > 0 ? propres + 1 : 0;
    const TSource* meilleure = nullptr;
    bool meilleureMarquee = false;
    for (auto& [source, e] : parSource) {
      if (source == aAdresse || e.nombre <= seuil) continue;
      const bool m = marquee(source);
      if (!meilleure || m > meilleureMarquee ||
          (m == meilleureMarquee && (e.nombre > meilleure->nombre ||
                                     (e.nombre == meilleure->nombre && e.plusAncienne < meilleure->plusAncienne)))) {
        meilleure = &e;
        meilleureMarquee = m;
        cible = source;
      }
    }
  }
  const TPlaceTenue* victime = nullptr;
  for (auto& p : aPlaces)
    if (p.adresse == cible && libereAmont(p) && PlusAncienne(p, victime)) victime = &p;
  if (!victime && total) {
    for (auto& p : aPlaces)
      if (libereAmont(p) && marquee(p.adresse) && PlusAncienne(p, victime)) victime = &p;
    if (!victime)
      for (auto& p : aPlaces)
        if (libereAmont(p) && PlusAncienne(p, victime)) victime = &p;
  }
  if (!victime) {
    // Every place waits upstream: the first to free goes to the newcomer.
    aAttendre = total;
    return r;
  }
  // In a burst from an address that already waits, a connection gives its place up
  // only once it has had time to log in, so that the churn costs the main server nothing.
  const bool jeune = aMaintenantMs < victime->depuisMs + uint64_t(std::max(0, regles.ageAvantPlace));
  if (!aPrivilegiee && propres > 0 && jeune) return r;
  if (!aPrivilegiee && !PrendrePlace(aAdresse, propres == 0 && propre, aMaintenantMs)) {
    // A newcomer from a clean address that holds none waits for the rate (a burst of
    // posts beyond the reserve) rather than being refused, which would mark its address.
    aAttendre = total && propres == 0 && propre;
    return r;
  }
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
  // Half the overall bucket is kept for addresses that hold no place and have no
  // recent failure: churners, from addresses that hold places or from many that
  // each had connections end without a login, cannot drain what a newcomer needs.
  const double reserve = aSansPlace ? 0 : global / 2.0;
  if ((global > 0 && seauGlobal.jetons < 1 + reserve) || (parAdresse > 0 && seau.jetons < 1)) return false;
  seauGlobal.jetons -= 1;
  seau.jetons -= 1;
  return true;
}

std::deque<TAdmissionConnexions::TAttente>::iterator TAdmissionConnexions::TourCede(
    uint32_t aAdresse, bool aPropre, uint64_t aMaintenantMs, const std::vector<TPlaceTenue>& aPlaces) {
  // What each address holds: places and turns in the line.
  std::map<uint32_t, int> tient;
  for (auto& p : aPlaces) ++tient[p.adresse];
  for (auto& a : attentes) ++tient[a.adresse];
  auto marquee = [&](const TAttente& a) { return !a.privilegiee && Marquee(a.adresse, aMaintenantMs); };
  // The newest held from the address that holds the most, among those accepted.
  auto choisir = [&](auto aAccepte) {
    auto plus = attentes.end();
    for (auto it = attentes.begin(); it != attentes.end(); ++it)
      if (aAccepte(*it) && (plus == attentes.end() || tient[it->adresse] >= tient[plus->adresse])) plus = it;
    return plus;
  };
  if (aPropre)
    if (auto it = choisir(marquee); it != attentes.end()) return it;
  // Else by the counts, when that address holds more than the newcomer's would; a
  // marked newcomer never takes the turn of an unmarked one.
  auto it = choisir([&](const TAttente& a) { return aPropre || marquee(a); });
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
        const bool propre = aPrivilegiee || !Marquee(aAdresse, aMaintenantMs);
        if (auto tour = TourCede(aAdresse, propre, aMaintenantMs, aPlaces); tour != attentes.end()) {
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
  // Unless the first has waited too long, the first from an unmarked address goes first.
  if (!expire)
    for (auto it = attentes.begin(); it != attentes.end(); ++it)
      if (it->privilegiee || !Marquee(it->adresse, aMaintenantMs)) {
        choisi = it;
        break;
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

void TAdmissionConnexions::EchecAvantLogin(uint32_t aAdresse, uint64_t aMaintenantMs) {
  if (regles.fenetreEchecsMs == 0) return;
  if (auto it = echecsParAdresse.find(aAdresse); it != echecsParAdresse.end()) {
    it->second->dernierMs = aMaintenantMs;
    echecs.splice(echecs.end(), echecs, it->second);
  } else {
    echecs.push_back({aAdresse, aMaintenantMs});
    echecsParAdresse.emplace(aAdresse, std::prev(echecs.end()));
  }
  // Bounded: past the window, or beyond the most followed, the oldest go.
  while (!echecs.empty() &&
         (echecs.size() > AdressesEchecsMax || aMaintenantMs >= echecs.front().dernierMs + regles.fenetreEchecsMs)) {
    echecsParAdresse.erase(echecs.front().adresse);
    echecs.pop_front();
  }
}

bool TAdmissionConnexions::Marquee(uint32_t aAdresse, uint64_t aMaintenantMs) {
  auto it = echecsParAdresse.find(aAdresse);
  return it != echecsParAdresse.end() && aMaintenantMs < it->second->dernierMs + regles.fenetreEchecsMs;
}

void TAdmissionConnexions::Vider() { attentes.clear(); }
