/*
 * Rations presence requests and decides which IPv4 addresses may connect. The limiter counts
 * requests for all callers together or per sender, and refuses for a while once a limit is passed.
 * The access list combines fixed address ranges with a score per address: SignalerSuspect moves
 * the score and sets the black-list mark, while EstAutorise reads ranges and mark and lifts a mark
 * whose time is over. Followed addresses sit in a list running from least to most recently
 * touched, and an index holds iterators into it, so both must change together.
 * AppliquerNiveauSecurite supplies the thresholds and event weights; SignalerSuspect ignores an
 * event that was not defined.
 */
#include "link/BlackListageClientServeur.h"

#include <algorithm>
#include <iterator>

#include "link/ConnexionLien.h"
#include "link/VclProtocole.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace BlackListageClientServeur_detail {

// Index of a kind in the pre-test arrays (kinds 0, 2, 1), -1 for the others.
int IndexPreTest(uint8_t aKind) {
  switch (aKind) {
    case LA_Privilegiees:
      return 0;
    case LA_Interdites:
      return 1;
    case LA_Autorisees:
      return 2;
    default:
      return -1;
  }
}

uint8_t Octet(uint32_t aValeur, int aPosition) { return uint8_t(aValeur >> (24 - 8 * aPosition)); }

}  // namespace BlackListageClientServeur_detail

// --- presence limiter ---

TClassLimitationDemandeDePresence::TClassLimitationDemandeDePresence()
    : DebutBlocage(Now()), HorlogeMonotone(&TickCountMs) {
  debutBlocageMs = HorlogeMonotone();
}

// One counter and one blocking state serve all callers of this overload. The wall clock only
// groups calls by second and dates the report; the length of a blocking is measured on the
// monotonic clock, so setting the system time neither shortens nor prolongs it.
bool TClassLimitationDemandeDePresence::EstAutorise() {
  const uint64_t maintenantMs = HorlogeMonotone ? HorlogeMonotone() : TickCountMs();
  if (Bloque) {
    // Division drops the fraction and the test is inclusive: with DureeBlocage at 10, calls are
    // refused up to 10999 ms and accepted again from 11000 ms. A negative duration counts as 0,
    // which still refuses during the first second.
    const uint64_t secondes = (maintenantMs - debutBlocageMs) / 1000;
    if (secondes <= static_cast<uint64_t>(std::max<int32_t>(DureeBlocage, 0))) return false;
    Bloque = false;
    Compteur = 0;
    Seconde = 0;
    return true;
  }
  int h, m, s, ms;
  const TDateTime maintenant = Now();
  DecodeTime(maintenant, h, m, s, ms);
  // The first call of a new second puts the counter at 0 rather than 1. With Limite at 5, the
  // sixth call of that second brings it to 5 and the seventh starts the blocking; refusals begin
  // with the call after that.
  if (s == Seconde) {
    ++Compteur;
    if (Compteur > Limite) {
      Bloque = true;
      DebutBlocage = maintenant;
      debutBlocageMs = maintenantMs;
      Blocages.push_front(maintenant);
      while (Blocages.size() > 20) Blocages.pop_back();
    }
  } else {
    Compteur = 0;
    Seconde = static_cast<uint16_t>(s);
  }
  return true;
}

// Records a per-sender blocking in the same history as the global ones, newest first and at most
// 20 entries. It leaves Bloque alone, so one blocked sender does not stop the others.
void TClassLimitationDemandeDePresence::Noter(TDateTime aMoment) {
  DebutBlocage = aMoment;
  Blocages.push_front(aMoment);
  while (Blocages.size() > 20) Blocages.pop_back();
}

// Gives each sender its own counter and blocking. The list ages holds the senders from least to
// most recently seen, and each entry of sources keeps its iterator into that list, so a sender can
// be moved to the end without a search.
bool TClassLimitationDemandeDePresence::EstAutorise(uint32_t aSource) {
  const uint64_t maintenantMs = HorlogeMonotone ? HorlogeMonotone() : TickCountMs();
  auto it = sources.find(aSource);
  if (it == sources.end()) {
    if (sources.size() >= SourcesMax) {
      // Drop the senders idle for more than a blocking (none of them is still
      // blocked: their last request came after their blocking began), else the oldest.
      const uint64_t garde = (static_cast<uint64_t>(std::max<int32_t>(DureeBlocage, 0)) + 1) * 1000;
      auto retirer = [this] {
        sources.erase(ages.front());
        ages.pop_front();
      };
      // Since ages is ordered by last request, the loop can stop at the first sender that is too
      // recent or still blocked.
      while (!ages.empty()) {
        const TSource& ancien = sources.at(ages.front());
        if (maintenantMs - ancien.dernierMs <= garde || ancien.finBlocageMs > maintenantMs) break;
        retirer();
      }
      if (sources.size() >= SourcesMax && !ages.empty()) retirer();
    }
    ages.push_back(aSource);
    it = sources.emplace(aSource, TSource{maintenantMs, 0, 0, maintenantMs, std::prev(ages.end())}).first;
  } else {
    // Splicing moves the node without invalidating the stored iterator; erasing and inserting
    // again would require updating it.
    ages.splice(ages.end(), ages, it->second.age);
  }
  TSource& s = it->second;
  s.dernierMs = maintenantMs;
  // Zero means not blocked. Requests made during a blocking refresh dernierMs but do not push
  // finBlocageMs back, so a sender that keeps asking is still released on time, with a fresh
  // counter and window.
  if (s.finBlocageMs != 0) {
    if (maintenantMs < s.finBlocageMs) return false;
    s.finBlocageMs = 0;
    s.compteur = 0;
    s.secondeMs = maintenantMs;
  }
  // The window starts at the sender's own first request and not on a clock second; the first
  // request 1000 ms or more later opens a new one.
  if (maintenantMs - s.secondeMs >= 1000) {
    s.secondeMs = maintenantMs;
    s.compteur = 0;
  }
  // The request is counted before the test, so with Limite at 5 the sixth request within a window
  // is refused and starts the blocking.
  if (++s.compteur > Limite) {
    // Blocked for DureeBlocage whole seconds after this one.
    s.finBlocageMs = maintenantMs + (static_cast<uint64_t>(std::max<int32_t>(DureeBlocage, 0)) + 1) * 1000;
    Noter(Now());
    return false;
  }
  return true;
}

void TClassLimitationDemandeDePresence::ListeBlocages(std::string& aTexte) const {
  aTexte.clear();
  for (TDateTime t : Blocages) aTexte += DateTimeToStr(t) + ";";
}

void TClassLimitationDemandeDePresence::RapportHtml(std::string& aTexte) const {
  aTexte.clear();
  if (Blocages.empty()) return;
  aTexte = "<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>";
  // The hexadecimal escape ends at the letter s because that is not a hexadecimal digit. A
  // following letter from a to f would be absorbed into it.
  aTexte += "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le r\xE9seau local</TD></TR>";
  for (TDateTime t : Blocages)
    aTexte += "<TR><TD class=contenubordgauche >" + DateToStr(t) + "</TD><TD class=contenuborddroit>" + TimeToStr(t) +
              "</TD></TR>";
  aTexte += "</TABLE><BR>";
}

// --- black list ---

TClassBlackListageClientServeur::TClassBlackListageClientServeur() : HorlogeMonotone(&TickCountMs) {}

uint64_t TClassBlackListageClientServeur::MaintenantMs() const {
  return HorlogeMonotone ? HorlogeMonotone() : TickCountMs();
}

// Converts a duration in days to whole milliseconds, rounded to nearest. The negated test also
// sends a NaN to 0.
uint64_t TClassBlackListageClientServeur::DureeMs(TDateTime aDuree) {
  if (!(aDuree > 0)) return 0;
  const double ms = aDuree * MSecsParJour + 0.5;
  // Converting a double beyond the 64-bit range is undefined, so huge durations are capped just
  // below that limit; the maximum then works as a delay that never runs out.
  return ms >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(ms);
}

void TClassBlackListageClientServeur::DefinirEvenement(const std::string& aNom, uint8_t aOctet1, int32_t aPoidsSucces,
                                                       int32_t aPoidsEchec, uint8_t aOctet2) {
  // Evenement cuts names at the same 200 bytes, so a longer name is still found. Two names that
  // differ only after that point share one entry, and defining a name again replaces its weights.
  const std::string nom = aNom.substr(0, 200);
  TEvenementListeNoire& e = evenements[nom];
  e.Nom = nom;
  e.Octet1 = aOctet1;
  e.Octet2 = aOctet2;
  e.PoidsEchec = aPoidsEchec;
  e.PoidsSucces = aPoidsSucces;
}

const TEvenementListeNoire* TClassBlackListageClientServeur::Evenement(const std::string& aNom) const {
  auto it = evenements.find(aNom.substr(0, 200));
  return it == evenements.end() ? nullptr : &it->second;
}

// Accepts exactly four decimal numbers from 0 to 255 separated by dots, with no spaces or signs.
// The outputs are written only on success, so callers must test the result before using them.
bool TClassBlackListageClientServeur::DecomposerAdresseIp(const std::string& aTexte, int32_t& a, int32_t& b, int32_t& c,
                                                          int32_t& d) {
  int32_t v[4] = {0, 0, 0, 0};
  int groupe = 0;
  int chiffres = 0;
  for (char ch : aTexte) {
    if (ch == '.') {
      // Refuses an empty group, as in "1..2.3", and a fourth dot.
      if (chiffres == 0 || groupe == 3) return false;
      ++groupe;
      chiffres = 0;
    } else if (ch >= '0' && ch <= '9') {
      v[groupe] = v[groupe] * 10 + (ch - '0');
      // Checking after each digit also keeps the multiplication from overflowing on a long run of
      // digits.
      if (v[groupe] > 255) return false;
      ++chiffres;
    } else {
      return false;
    }
  }
  if (groupe != 3 || chiffres == 0) return false;
  a = v[0];
  b = v[1];
  c = v[2];
  d = v[3];
  return true;
}

bool TClassBlackListageClientServeur::EstAdresseIp(const std::string& aTexte) {
  int32_t a, b, c, d;
  return DecomposerAdresseIp(aTexte, a, b, c, d);
}

bool TClassBlackListageClientServeur::Valeur(const std::string& aTexte, uint32_t& aValeur) {
  int32_t a, b, c, d;
  if (!DecomposerAdresseIp(aTexte, a, b, c, d)) return false;
  aValeur = uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
  return true;
}

// Stores the exact range and, for the three kinds that have a pre-test, marks the byte values its
// addresses can take at each position. Ends given in reverse order are swapped; an unknown kind or
// an unreadable address adds nothing.
void TClassBlackListageClientServeur::AjouterPlage(const std::string& aDebut, const std::string& aFin, uint8_t aKind) {
  using namespace BlackListageClientServeur_detail;
  uint32_t debut, fin;
  if (aKind > LA_EditionWeb || !Valeur(aDebut, debut) || !Valeur(aFin, fin)) return;
  if (fin < debut) std::swap(debut, fin);
  plages.push_back({debut, fin, aKind});
  const int k = IndexPreTest(aKind);
  if (k < 0) return;
  // Mark every value between the two ends at each position; once the ends
  // differ at a position, the lower positions take every value inside the range.
  bool libre = false;
  for (int p = 0; p < 4; ++p) {
    const uint8_t o1 = Octet(debut, p), o2 = Octet(fin, p);
    if (libre) {
      octets[k][p].fill(true);
      continue;
    }
    for (int v = o1; v <= o2; ++v) octets[k][p][v] = true;
    if (o1 != o2) libre = true;
  }
}

// The marks of several ranges overlap and cannot be withdrawn one by one, but each table serves a
// single kind, so emptying the kind can clear its whole table.
void TClassBlackListageClientServeur::ViderListe(uint8_t aKind) {
  plages.erase(std::remove_if(plages.begin(), plages.end(), [aKind](const TPlage& p) { return p.kind == aKind; }),
               plages.end());
  const int k = BlackListageClientServeur_detail::IndexPreTest(aKind);
  if (k >= 0)
    for (auto& position : octets[k]) position.fill(false);
}

// The pre-test can only rule an address out: marks from different ranges may combine into an
// address that none of them contains, so the exact comparison still decides.
bool TClassBlackListageClientServeur::DansPlageValeur(uint32_t aAdresse, uint8_t aKind) const {
  using namespace BlackListageClientServeur_detail;
  const int k = IndexPreTest(aKind);
  // The kind that the current mode does not consult in EstAutorise skips the pre-test. The answer
  // is the same either way, since each stored range has its marks.
  bool preTestPasse = false;
  if (aKind == LA_Autorisees && GererParInterdiction) preTestPasse = true;
  if (aKind == LA_Interdites && !GererParInterdiction) preTestPasse = true;
  if (k >= 0 && !preTestPasse) {
    for (int p = 0; p < 4; ++p)
      if (!octets[k][p][Octet(aAdresse, p)]) return false;
  }
  for (const TPlage& p : plages)
    if (p.kind == aKind && p.debut <= aAdresse && aAdresse <= p.fin) return true;
  return false;
}

bool TClassBlackListageClientServeur::DansPlage(const std::string& aAdresse, uint8_t aKind) const {
  uint32_t v;
  return Valeur(aAdresse, v) && DansPlageValeur(v, aKind);
}

// Each change of momentMs must go with a move to the end of the list, because NettoyerAnciens and
// the size limit look only at the front. Moment is for display and momentMs for delays. The splice
// keeps the index's iterators valid.
void TClassBlackListageClientServeur::Toucher(std::list<TAdresseSuivie>::iterator aIt) {
  aIt->Moment = Now();
  aIt->momentMs = MaintenantMs();
  adresses.splice(adresses.end(), adresses, aIt);
}

// Applies the weight of a named event to an address: a failure adds PoidsEchec, a success
// subtracts PoidsSucces. An unknown event or unreadable address changes nothing.
void TClassBlackListageClientServeur::SignalerSuspect(const std::string& aNom, const std::string& aAdresse, bool aEchec,
                                                      const std::string& aIdentite) {
  const TEvenementListeNoire* e = Evenement(aNom);
  uint32_t v;
  if (!e || !Valeur(aAdresse, v)) return;
  const int32_t w = aEchec ? e->PoidsEchec : e->PoidsSucces;
  auto trouve = index.find(v);

  // Suspended mode and privileged ranges still follow the address, so it appears in the reports,
  // but they wipe its score and lift any black-listing.
  if (Suspendu || DansPlageValeur(v, LA_Privilegiees)) {
    if (trouve == index.end()) {
      TAdresseSuivie a;
      DecomposerAdresseIp(aAdresse, a.octets[0], a.octets[1], a.octets[2], a.octets[3]);
      adresses.push_back(a);
      trouve = index.emplace(v, std::prev(adresses.end())).first;
    }
    auto it = trouve->second;
    it->Score = 0;
    it->Blackliste = false;
    Toucher(it);
  } else if (trouve != index.end()) {
    auto it = trouve->second;
    // Returning before Toucher keeps momentMs at the moment of black-listing, from which
    // EstBlackliste measures the delay. Further failures therefore do not prolong it.
    if (it->Blackliste) return;
    if (aEchec) {
      const int64_t s = int64_t(it->Score) + w;
      it->Score = static_cast<uint32_t>(std::clamp<int64_t>(s, 0, UINT32_MAX));
    } else {
      // Computed in 64 bits and then clamped: a score of 10 less a success of 20 gives 0, where
      // unsigned arithmetic would wrap to a huge score and black-list the address.
      const int64_t s = int64_t(it->Score) - w;
      it->Score = static_cast<uint32_t>(std::clamp<int64_t>(s, 0, UINT32_MAX));
    }
    if (it->Score >= SeuilAdresse) {
      it->Blackliste = true;
      ++it->NbBlacklistages;
      JournaliserBlacklistage(aAdresse, v, it->Score);
    }
    Toucher(it);
  } else {
    TAdresseSuivie a;
    DecomposerAdresseIp(aAdresse, a.octets[0], a.octets[1], a.octets[2], a.octets[3]);
    a.Score = aEchec ? static_cast<uint32_t>(std::max<int32_t>(w, 0)) : 0;
    // A single report can be enough: with a threshold of 500, a first failure weighing 500
    // black-lists at once.
    if (a.Score >= SeuilAdresse) {
      a.Blackliste = true;
      a.NbBlacklistages = 1;
      JournaliserBlacklistage(aAdresse, v, a.Score);
    }
    adresses.push_back(a);
    index.emplace(v, std::prev(adresses.end()));
    Toucher(std::prev(adresses.end()));
  }
  // Bounded memory: beyond the maximum the oldest followed addresses go.
  const size_t maximum = NombreMaxSuivis > 0 ? static_cast<size_t>(NombreMaxSuivis) : 0;
  // The address just handled was moved to the end, so it is the last that could be dropped. A
  // maximum of zero or less means no limit.
  while (maximum > 0 && adresses.size() > maximum) {
    const TAdresseSuivie& ancien = adresses.front();
    index.erase(uint32_t(ancien.octets[0]) << 24 | uint32_t(ancien.octets[1]) << 16 | uint32_t(ancien.octets[2]) << 8 |
                uint32_t(ancien.octets[3]));
    adresses.pop_front();
  }
}

void TClassBlackListageClientServeur::JournaliserBlacklistage(const std::string& aAdresse, uint32_t aAdresseValeur,
                                                              uint32_t aScore) {
  // Once per black-listing: the address stays listed, and unscored, until released.
  // A flood of them writes the first few of a period, then one summary when it ends.
  const uint64_t maintenant = MaintenantMs();
  // The old period must be closed first, otherwise a black-listing that comes after its end would
  // be counted in its summary instead of opening a new one.
  ClorePeriodeJournal(maintenant);
  if (!periodeOuverte) {
    periodeOuverte = true;
    debutPeriodeMs = maintenant;
    lignesPeriode = 0;
  }
  if (lignesPeriode >= LignesBlacklistageParPeriode) {
    ++blacklistagesResumes;
    piresPeriode.emplace_back(aScore, aAdresse);
    // The list is sorted at each insertion and holds at most PiresResumeBlacklistage entries, so
    // the one removed is the lowest score. The stable sort makes a newcomer with an equal score go
    // before the earlier ones do.
    std::stable_sort(piresPeriode.begin(), piresPeriode.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (piresPeriode.size() > PiresResumeBlacklistage) piresPeriode.pop_back();
    return;
  }
  ++lignesPeriode;
  const std::string duree = std::to_string((DureeMs(DureeAdresse) + 500) / 1000);
  const std::string score = std::to_string(aScore), seuil = std::to_string(SeuilAdresse);
  // Logins in progress from there: likely posts behind one public address, which belong in a privileged range.
  const int enCours = LoginsEnCours ? LoginsEnCours(aAdresseValeur) : 0;
  JournaliserLien(enCours > 0 ? Format(TraduireCle("LienAdresseBlacklisteeEnCours"),
                                       {aAdresse, duree, score, seuil, std::to_string(enCours)})
                              : Format(TraduireCle("LienAdresseBlacklistee"), {aAdresse, duree, score, seuil}));
}

// No timer closes a period: the summary is written by the first black-listing or EstAutorise call
// after its end. That is why it gives the time really elapsed, which can exceed the nominal
// period. A period with nothing held back closes silently.
void TClassBlackListageClientServeur::ClorePeriodeJournal(uint64_t aMaintenantMs) {
  if (!periodeOuverte || aMaintenantMs - debutPeriodeMs < PeriodeJournalBlacklistageMs) return;
  periodeOuverte = false;
  if (blacklistagesResumes == 0) return;
  std::string pires;
  for (const auto& [score, adresse] : piresPeriode)
    pires += (pires.empty() ? "" : ", ") + adresse + " (" + std::to_string(score) + ")";
  JournaliserLien(Format(
      TraduireCle("LienAdressesBlacklisteesResume"),
      {std::to_string(blacklistagesResumes), std::to_string((aMaintenantMs - debutPeriodeMs + 500) / 1000), pires}));
  blacklistagesResumes = 0;
  piresPeriode.clear();
}

// Removes at most one address per call, the least recently touched, which keeps the cost of each
// EstAutorise constant.
void TClassBlackListageClientServeur::NettoyerAnciens() {
  if (adresses.empty()) return;
  const TAdresseSuivie& ancien = adresses.front();
  if (MaintenantMs() - ancien.momentMs > DureeMs(DureeConservation)) {
    index.erase(uint32_t(ancien.octets[0]) << 24 | uint32_t(ancien.octets[1]) << 16 | uint32_t(ancien.octets[2]) << 8 |
                uint32_t(ancien.octets[3]));
    adresses.pop_front();
  }
}

// Tells whether the address is still black-listed and performs the release itself when the delay
// has passed, so the Blackliste mark can stay set until someone asks.
bool TClassBlackListageClientServeur::EstBlackliste(uint32_t aAdresse) {
  if (Suspendu) return false;
  auto trouve = index.find(aAdresse);
  if (trouve == index.end()) return false;
  auto it = trouve->second;
  if (!it->Blackliste) return false;
  if (MaintenantMs() - it->momentMs > DureeMs(DureeAdresse)) {
    it->Blackliste = false;
    // The address restarts from ScoreLiberationAdresse and not from zero, so a repeat offender is
    // caught sooner. With a threshold of 300, a release score of 200 and failures of 50, it takes
    // six failures the first time and two after a release.
    it->Score = static_cast<uint32_t>(std::max<int32_t>(ScoreLiberationAdresse, 0));
    Toucher(it);
    return false;
  }
  return true;
}

// Also does the housekeeping of old addresses and of the log period, so those depend on regular
// calls here. An unreadable address is refused.
bool TClassBlackListageClientServeur::EstAutorise(const std::string& aAdresse, const std::string& aIdentite) {
  NettoyerAnciens();
  ClorePeriodeJournal(MaintenantMs());
  uint32_t v;
  if (!Valeur(aAdresse, v)) return false;
  // Tested first, so that a privileged range prevails over a forbidden range and over the black
  // list.
  if (DansPlageValeur(v, LA_Privilegiees)) return true;
  // In this mode an address is accepted unless it is forbidden or black-listed; in the other it
  // must also belong to an authorised range.
  if (GererParInterdiction) {
    if (DansPlageValeur(v, LA_Interdites)) return false;
    return !EstBlackliste(v);
  }
  return DansPlageValeur(v, LA_Autorisees) && !EstBlackliste(v);
}

bool TClassBlackListageClientServeur::EstClientAutorise(const std::string& aAdresse) const {
  uint32_t v;
  if (!Valeur(aAdresse, v)) return true;
  if (InterdireClientWeb && DansPlageValeur(v, LA_EditionWeb)) return false;
  if (InterdireClientRelais && DansPlageValeur(v, LA_Relais)) return false;
  return true;
}

// With no range of this kind every address is accepted. Adding the first one turns the check into
// a restriction, and emptying the kind lifts it again.
bool TClassBlackListageClientServeur::EstRelaisAutorise(const std::string& aAdresse) const {
  const bool aucune = std::none_of(plages.begin(), plages.end(), [](const TPlage& p) { return p.kind == LA_Relais; });
  return aucune || DansPlage(aAdresse, LA_Relais);
}

bool TClassBlackListageClientServeur::EstServeurWebAutorise(const std::string& aAdresse) const {
  const bool aucune =
      std::none_of(plages.begin(), plages.end(), [](const TPlage& p) { return p.kind == LA_EditionWeb; });
  return aucune || DansPlage(aAdresse, LA_EditionWeb);
}

// The pointer leads into the list itself and lasts only until the entry is removed, which
// SignalerSuspect and EstAutorise can both do.
const TAdresseSuivie* TClassBlackListageClientServeur::Adresse(const std::string& aAdresse) const {
  uint32_t v;
  if (!Valeur(aAdresse, v)) return nullptr;
  auto it = index.find(v);
  return it == index.end() ? nullptr : &*it->second;
}

// Writes five fields per address, each followed by Separateur including the last, from least to
// most recently touched.
void TClassBlackListageClientServeur::ListeAdresses(std::string& aTexte) const {
  using namespace BlackListageClientServeur_detail;
  aTexte.clear();
  for (const TAdresseSuivie& a : adresses) {
    aTexte += (a.Blackliste ? "En Black-Liste" : "No Black-Liste") + Separateur;
    aTexte += TexteAdresse(a.octets.data()) + Separateur;
    aTexte += TimeToStr(a.Moment) + Separateur;
    aTexte += std::to_string(a.NbBlacklistages) + Separateur;
    aTexte += std::to_string(a.Score) + Separateur;
  }
}

void TClassBlackListageClientServeur::ListeIdentites(std::string& aTexte) const { aTexte.clear(); }

void TClassBlackListageClientServeur::RapportHtmlAdresses(std::string& aTexte) const {
  using namespace BlackListageClientServeur_detail;
  aTexte = "<TABLE cellspacing=\"0\" cellpadding=\"0\">";
  aTexte += "<TR align=center>";
  aTexte += "<TD class=titre width=74px>Heure</TD>";
  aTexte += "<TD class=titre width=100px>IP</TD>";
  aTexte += "<TD class=titre width=34px>Etat</TD>";
  aTexte += "<TD class=titreborddroit width=48px>Nb. sus.</TD>";
  aTexte += "</TR>";
  for (const TAdresseSuivie& a : adresses) {
    aTexte += "<TR>";
    aTexte += "<TD class=contenubordgauche>" + TimeToStr(a.Moment) + "</TD>";
    aTexte += "<TD class=contenu>" + TexteAdresse(a.octets.data()) + "</TD>";
    if (a.Blackliste)
      aTexte += "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD>";
    else
      aTexte += "<TD class=contenu>&nbsp;</TD>";
    aTexte += "<TD align=\"center\" class=contenuborddroit>" + std::to_string(a.NbBlacklistages) + "</TD>";
    aTexte += "</TR>";
  }
  aTexte += "</TABLE>";
}

void TClassBlackListageClientServeur::RapportHtmlIdentites(std::string& aTexte) const {
  aTexte = "<TABLE cellspacing=\"0\" cellpadding=\"0\">";
  aTexte += "<TR align=center>";
  aTexte += "<TD class=titre width=74px>Heure</TD>";
  aTexte += "<TD class=titre width=120px>identification</TD>";
  aTexte += "<TD class=titre width=100px>Der.IP</TD>";
  aTexte += "<TD class=titre width=45px>Nb IP</TD>";
  aTexte += "<TD class=titre width=33px>Etat</TD>";
  aTexte += "<TD class=titreborddroit width=47px>Nb. sus.</TD>";
  aTexte += "</TR>";
  aTexte += "</TABLE>";
}

// The three flags are applied whatever the level. Level 1 suspends scoring and keeps addresses for
// 59 minutes, levels 2 to 4 load a row of settings, and other values leave the rest as it was.
// Scores already accumulated are kept.
void AppliquerNiveauSecurite(TClassBlackListageClientServeur& aListe, int32_t aNiveau, bool aGererParInterdiction,
                             bool aInterdireClientRelais, bool aInterdireClientWeb) {
  aListe.GererParInterdiction = aGererParInterdiction;
  aListe.InterdireClientRelais = aInterdireClientRelais;
  aListe.InterdireClientWeb = aInterdireClientWeb;
  if (aNiveau == 1) {
    aListe.Suspendu = true;
    aListe.DureeConservation = 59.0 / MinutesParJour;
    return;
  }
  if (aNiveau < 2 || aNiveau > 4) return;
  struct Reglage {
    double dureeSecondes;
    double conservationMinutes;
    int32_t maxSuivis;
    uint32_t seuil;
    int32_t liberation;
    int32_t echecConnexion;
  };
  // One row per level from 2 to 4. For connection failures alone, the thresholds are reached after
  // 25, 15 and 6 failures respectively.
  static constexpr Reglage reglages[3] = {
      {59, 31, 1000, 500, 300, 20},
      {59, 31, 1000, 300, 200, 20},
      {300, 11, 500, 300, 200, 50},
  };
  const Reglage& r = reglages[aNiveau - 2];
  aListe.Suspendu = false;
  // Durations are held as fractions of a day, hence the divisions: 59 seconds becomes 59/86400,
  // which DureeMs turns back into 59000 ms.
  aListe.DureeAdresse = r.dureeSecondes / SecondesParJour;
  aListe.DureeIdentite = r.dureeSecondes / SecondesParJour;
  aListe.DureeConservation = r.conservationMinutes / MinutesParJour;
  aListe.NombreMaxSuivis = r.maxSuivis;
  aListe.SeuilAdresse = r.seuil;
  aListe.SeuilIdentite = r.seuil;
  aListe.ScoreLiberationAdresse = r.liberation;
  aListe.ScoreLiberationIdentite = r.liberation;
  aListe.DefinirEvenement(EvenementConnexion, 0, 0, r.echecConnexion, 1);
  aListe.DefinirEvenement(EvenementIdentification, 0, 0, 100, 1);
  // The only event here whose success lowers the score: five successes make up for one failure.
  aListe.DefinirEvenement(EvenementAuthentification, 0, 20, 100, 1);
  aListe.DefinirEvenement(EvenementEchangeDonnees, 0, 0, 500, 1);
}
