/*
 * Stores holiday periods and exchange-format absences, and converts absence periods into
 * half-days. The conversion rests on the day's sequences from ProcedureSequencesJournee: the time
 * covered in mornings and afternoons is summed apart, closed half-days and holidays are dropped,
 * and both sums are divided by the length of a full morning or afternoon. The pupil's total first
 * collects record numbers, then weighs the records one by one, cut to FiltrePeriode. UniteEleve
 * must be on the wanted pupil, and the filter set, before that total is asked for.
 */
#include "tables/viescolaire/JoursFeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Periodes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/SequencesAbsence.h"

namespace JoursFeries_detail {
using G = GenreChampImage;

// The 16-byte copy starting at PremiereDate carries both dates, since DerniereDate follows it
// directly. The indexes listed here are numbered from 2, so the one by first date is index 3, used
// by EstJourFerieTable.
TypeDescriptionTable DescriptionJourFerie() {
  namespace J = DispositionJourFerie;
  return {"TableJourFerie",
          NumeroTable::JourFerie,
          0x3e,
          J::Taille,
          112,
          {{G::Copie, J::PremiereDate, 8, 16}, {G::Texte, J::Nom, 24, 80}},
          {{false, {{J::DerniereDate, 8, &ComparaisonDates}}}, {false, {{J::PremiereDate, 8, &ComparaisonDates}}}}};
}

// As for holidays, one 16-byte copy carries Debut and Fin together. Both indexes begin with kind
// then pupil, which keeps a pupil's records of one kind side by side, sorted by start in index 2
// and by end in index 3. PourChaqueAbsenceFormatGEPDEleve needs exactly this order to stop early.
TypeDescriptionTable DescriptionGEP() {
  namespace A = DispositionAbsenceFormatGEP;
  return {
      "TableAbsenceFormatGEP",
      NumeroTable::AbsenceFormatGEP,
      0x44,
      A::Taille,
      40,
      {{G::Lien, A::Eleve, 4, 4, NumeroTable::Eleve},
       {G::LienDirect, A::Motif, 8, 4, NumeroTable::MotifAbsence},
       {G::Copie, A::Debut, 16, 16},
       {G::Copie, A::Genre, 32, 1},
       {G::Copie, A::Poids, 36, 4}},
      {{false,
        {{A::Genre, 1, &ComparaisonBooleens}, {A::Eleve, 4, &ComparaisonCardinaux}, {A::Debut, 8, &ComparaisonDates}}},
       {false,
        {{A::Genre, 1, &ComparaisonBooleens}, {A::Eleve, 4, &ComparaisonCardinaux}, {A::Fin, 8, &ComparaisonDates}}}}};
}

// Reads the date at offset o of the current record, so the result changes whenever the table
// moves; 0 when there is no record buffer.
TDateTime DateGEP(uint16_t o) {
  TDateTime d = 0;
  if (const uint8_t* e = UniteAbsenceFormatGEP.Enregistrement()) std::memcpy(&d, e + o, 8);
  return d;
}
}  // namespace JoursFeries_detail

TUniteTable UniteJourFerie(JoursFeries_detail::DescriptionJourFerie());
TUniteAbsenceFormatGEP UniteAbsenceFormatGEP(JoursFeries_detail::DescriptionGEP());

// The description can name a single table per link, and it names the absence reasons. The record's
// kind decides here for Motif alone; other links keep the table of their description.
int16_t TUniteAbsenceFormatGEP::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  if (aChamp.OffsetMemoire == DispositionAbsenceFormatGEP::Motif &&
      aEnregistrement[DispositionAbsenceFormatGEP::Genre] == 1)
    return NumeroTable::MotifRetard;
  return aChamp.TableLiee;
}

// Periods may overlap or nest, so the walk does not stop at the first one starting after the date.
// Times of day matter: with a last date of day 4, 4.5 is outside, which is why DemiJourneeScolaire
// passes a whole day.
bool EstJourFerieTable(TDateTime aDate) {
  namespace J = DispositionJourFerie;
  uint8_t* e = UniteJourFerie.Enregistrement();
  if (!e) return false;
  for (bool ok = XiPremier(e, 3); ok && StatutXi > 0; ok = XiSuivant(e, 3)) {
    TDateTime a, b;
    std::memcpy(&a, e + J::PremiereDate, 8);
    std::memcpy(&b, e + J::DerniereDate, 8);
    if (a <= aDate && aDate <= b) return true;
  }
  return false;
}

// Record numbers are gathered before the first callback, so a callback that moves the table does
// not disturb the index walk. The result is true when a callback stopped the walk by returning
// true, and false without a table or a current pupil.
bool PourChaqueAbsenceFormatGEPDEleve(uint8_t aGenre, TypeRappelTable aRappel, void* aDonnees, TDateTime aDe,
                                      TDateTime aA) {
  namespace A = DispositionAbsenceFormatGEP;
  uint8_t* e = UniteAbsenceFormatGEP.Enregistrement();
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (!e || lEleve == 0) return false;
  std::vector<uint32_t> lNumeros;
  auto lParcourir = [&](uint32_t aIndex, uint16_t aChamp, bool aAvantDebut) {
    // The record buffer also serves as the search key: it is cleared, then given kind, pupil and
    // date, the fields of the chosen index in order. aChamp must be the date that index sorts by.
    std::memset(e, 0, A::Taille);
    e[A::Genre] = aGenre;
    std::memcpy(e + A::Eleve, &lEleve, 4);
    std::memcpy(e + aChamp, &aDe, 8);
    XiChercher(e, aIndex);
    while (StatutXi > 0 && e[A::Genre] == aGenre && UniteAbsenceFormatGEP.Valeur32(A::Eleve) == lEleve) {
      // The day is compared, not the time: with aA at midnight of day 3, a record at 3.4 is still
      // taken. Dates rise within one pupil and kind, so the first one past the limit ends the
      // walk.
      if (std::floor(JoursFeries_detail::DateGEP(aChamp)) > aA) break;
      // Records starting at or after aDe were already found by start; the test on Debut keeps the
      // second pass from listing them twice.
      if (!aAvantDebut || JoursFeries_detail::DateGEP(A::Debut) < aDe) lNumeros.push_back(XiNumeroCourant(e));
      XiSuivant(e, aIndex);
    }
  };
  UniteAbsenceFormatGEP.EmpilerPosition();
  lParcourir(2, A::Debut, false);
  if (aDe > 0) lParcourir(3, A::Fin, true);
  bool r = false;
  for (uint32_t n : lNumeros)
    if (UniteAbsenceFormatGEP.AllerA(n) && (r = aRappel(aDonnees))) break;
  UniteAbsenceFormatGEP.DepilerPosition();
  return r;
}

// The absence sequences table, by day part then start (its third index).
std::function<std::vector<TypeSequenceJournee>()> ProcedureSequencesJournee = [] {
  namespace S = DispositionSequenceAbsence;
  std::vector<TypeSequenceJournee> l;
  void* h = UniteSequenceAbsence.Handle();
  // Without the table the list is empty, both day parts total 0, and DemiJourneesDePeriode answers
  // 0.
  if (!h) return l;
  UniteSequenceAbsence.EmpilerPosition();
  for (bool b = XiPremier(h, 3); b && StatutXi > 0; b = XiSuivant(h, 3)) {
    const uint8_t* e = UniteSequenceAbsence.Enregistrement();
    TypeSequenceJournee s{};
    std::memcpy(&s.Debut, e + S::Debut, 8);
    std::memcpy(&s.Fin, e + S::Fin, 8);
    s.ApresMidi = e[S::Partie] == S::ApresMidi;
    l.push_back(s);
  }
  UniteSequenceAbsence.DepilerPosition();
  return l;
};

namespace JoursFeries_detail {
// Times compared as written "hh:nn".
int64_t Minutes(TDateTime t) { return std::llround((t - std::floor(t)) * 1440.0); }

// Debut and Fin have a meaning only when Existe is true. Total leaves out the breaks between
// sequences, so it can be less than Fin - Debut.
struct TPartie {
  bool Existe = false;
  TDateTime Debut = 0, Fin = 0, Total = 0;
};

// Sum of the sequences' durations, overlaps counted once.
TDateTime Union(std::vector<std::pair<TDateTime, TDateTime>> l) {
  // Sorting by start lets one pass merge the intervals: 8:00-10:00 and 9:00-11:00 give 2 hours,
  // then the second is trimmed to start at 10:00 and adds 1, making 3.
  std::sort(l.begin(), l.end());
  TDateTime r = 0, lFin = -1;
  for (auto [a, b] : l) {
    // DureeEnSequences produces reversed intervals for sequences starting after the period's end;
    // they count for nothing.
    if (b <= a) continue;
    if (a < lFin) a = lFin;
    if (b > a) r += b - a;
    lFin = std::max(lFin, b);
  }
  return r;
}

TPartie Partie(const std::vector<TypeSequenceJournee>& s, bool aApresMidi) {
  TPartie p;
  std::vector<std::pair<TDateTime, TDateTime>> l;
  for (const TypeSequenceJournee& q : s) {
    if (q.ApresMidi != aApresMidi) continue;
    if (!p.Existe || q.Debut < p.Debut) p.Debut = q.Debut;
    if (!p.Existe || q.Fin > p.Fin) p.Fin = q.Fin;
    p.Existe = true;
    l.emplace_back(q.Debut, q.Fin);
  }
  p.Total = Union(l);
  return p;
}

// -1 none, 0 morning, 1 afternoon: the part of the sequence that starts (or ends) at the time of t.
int DemiJourneeDe(const std::vector<TypeSequenceJournee>& s, TDateTime t, bool aFin) {
  // The time has to match a sequence limit to the minute: one inside a sequence, such as 9:00 in
  // 8:00-10:00, gives -1.
  for (const TypeSequenceJournee& q : s)
    if (Minutes(aFin ? q.Fin : q.Debut) == Minutes(t)) return q.ApresMidi ? 1 : 0;
  return -1;
}

// A half-day counts if it lies in the 364 days (52 weeks) from PremiereDate, is not a holiday and
// is open in the weekly grid. The grid holds two slots a day, morning first: day index 2 uses
// slots 4 and 5.
bool DemiJourneeScolaire(TDateTime aJour, bool aApresMidi) {
  const TypeParametresBase& p = Parametres();
  const double j = std::floor(aJour), lPremier = std::floor(p.PremiereDate);
  if (j < lPremier || j > lPremier + 363 || EstJourFerie(j)) return false;
  return p.DemiJourneesOuvertes[static_cast<size_t>(IndexJourDeDate(j) * 2 + (aApresMidi ? 1 : 0))] != 0;
}
}  // namespace JoursFeries_detail

TDateTime DureeEnSequences(TDateTime aDebut, TDateTime aFin) {
  const std::vector<TypeSequenceJournee> s = ProcedureSequencesJournee();
  const int64_t lDebut = JoursFeries_detail::Minutes(aDebut), lFin = JoursFeries_detail::Minutes(aFin);
  const TypeSequenceJournee* lPremiere = nullptr;
  for (const TypeSequenceJournee& q : s)
    if (JoursFeries_detail::Minutes(q.Debut) == lDebut) {
      lPremiere = &q;
      break;
    }
  // The start must be that of a sequence; the end is free and may cut one short.
  if (!lPremiere) return 0;
  std::vector<std::pair<TDateTime, TDateTime>> l;
  for (const TypeSequenceJournee& q : s) {
    if (q.ApresMidi != lPremiere->ApresMidi || JoursFeries_detail::Minutes(q.Debut) < lDebut) continue;
    const TDateTime b = std::min(q.Fin - std::floor(q.Fin), static_cast<double>(lFin) / 1440.0);
    l.emplace_back(q.Debut - std::floor(q.Debut), b);
  }
  return JoursFeries_detail::Union(l);
}

double DemiJourneesDePeriode(TDateTime aDebut, TDateTime aFin, bool aEntieres) {
  namespace J = JoursFeries_detail;
  const std::vector<TypeSequenceJournee> s = ProcedureSequencesJournee();
  const J::TPartie lMatin = J::Partie(s, false), lApresMidi = J::Partie(s, true);
  double M = 0, A = 0;
  const double j1 = std::floor(aDebut), j2 = std::floor(aFin);
  auto lPart = [&](TDateTime a, TDateTime b, const J::TPartie& aPartie) {
    // With whole half-days, touching a part counts its full length, whatever the times.
    return aEntieres ? aPartie.Total : DureeEnSequences(a, b);
  };
  auto lAjouter = [&](double& x, double aJour, bool aApres, double v) {
    if (J::DemiJourneeScolaire(aJour, aApres)) x += v;
  };
  if (j1 != j2) {
    // A start that matches no sequence is handled like a morning one, and the afternoon of that
    // day is added whole.
    if (J::DemiJourneeDe(s, aDebut, false) == 1) {
      lAjouter(A, j1, true, lPart(aDebut, lApresMidi.Fin, lApresMidi));
    } else {
      lAjouter(M, j1, false, lPart(aDebut, lMatin.Fin, lMatin));
      lAjouter(A, j1, true, lApresMidi.Total);
    }
    if (J::DemiJourneeDe(s, aFin, true) == 1) {
      lAjouter(M, j2, false, lMatin.Total);
      lAjouter(A, j2, true, lPart(lApresMidi.Debut, aFin, lApresMidi));
    } else {
      lAjouter(M, j2, false, lPart(lMatin.Debut, aFin, lMatin));
    }
    // Days strictly between the two ends count in full; the limit of 400 bounds the loop when the
    // dates are far apart.
    for (double j = j1 + 1; j < j2 && j - j1 < 400; ++j) {
      lAjouter(M, j, false, lMatin.Total);
      lAjouter(A, j, true, lApresMidi.Total);
    }
  } else {
    // When one of the two limits is unknown, the start alone picks the half-day: 8:00 to 11:00 in
    // an 8:00-12:00 morning has no known end, goes to the morning and gives 3/4.
    const int d = J::DemiJourneeDe(s, aDebut, false), f = J::DemiJourneeDe(s, aFin, true);
    if (d != f && d != -1 && f != -1) {
      lAjouter(M, j1, false, lPart(aDebut, lMatin.Fin, lMatin));
      lAjouter(A, j1, true, lPart(lApresMidi.Debut, aFin, lApresMidi));
    } else if (d == 1) {
      lAjouter(A, j1, true, lPart(aDebut, aFin, lApresMidi));
    } else {
      lAjouter(M, j1, false, lPart(aDebut, aFin, lMatin));
    }
  }
  // A day part without sequences has a total of 0 and is left out, which avoids a division by
  // zero.
  return (lMatin.Total > 0 ? M / lMatin.Total : 0) + (lApresMidi.Total > 0 ? A / lApresMidi.Total : 0);
}

namespace JoursFeries_detail {
struct TTotalGEP {
  double Total = 0;
  std::vector<uint32_t> Numeros;
};
bool AjouterGEP(void* d) {
  static_cast<TTotalGEP*>(d)->Numeros.push_back(XiNumeroCourant(UniteAbsenceFormatGEP.Handle()));
  return false;
}
}  // namespace JoursFeries_detail

double TotalDemiJourneesGEPDEleve(TDateTime aDe, TDateTime aA) {
  namespace J = JoursFeries_detail;
  namespace G = DispositionAbsenceFormatGEP;
  J::TTotalGEP t;
  PourChaqueAbsenceFormatGEPDEleve(0, &J::AjouterGEP, &t, aDe, aA);
  if (t.Numeros.empty()) return 0;
  const std::vector<TypeSequenceJournee> s = ProcedureSequencesJournee();
  const J::TPartie lMatin = J::Partie(s, false), lApresMidi = J::Partie(s, true);
  const bool lEntieres = Parametres().OptionsAbsencesBase[0] != 0;
  const TDateTime lPeriodeDe = std::floor(FiltrePeriode.Debut) + lMatin.Debut;
  const TDateTime lPeriodeA = std::floor(FiltrePeriode.Fin) + lApresMidi.Fin;
  UniteAbsenceFormatGEP.EmpilerPosition();
  int32_t lPartages = 0;
  for (uint32_t n : t.Numeros) {
    if (!UniteAbsenceFormatGEP.AllerA(n)) continue;
    const TDateTime a = J::DateGEP(G::Debut), b = J::DateGEP(G::Fin);
    const int32_t lPoids = static_cast<int32_t>(UniteAbsenceFormatGEP.Valeur32(G::Poids));
    double f = 1;
    // The stored weight is trusted as it is while the record stays within the period. Otherwise it
    // is scaled by the share of half-days left after the cut: weight 2 over two half-days, one of
    // them kept, gives 1.
    if (a < lPeriodeDe || b > lPeriodeA) {
      const double lTout = DemiJourneesDePeriode(a, b, lEntieres);
      f = lTout > 0 ? DemiJourneesDePeriode(std::max(a, lPeriodeDe), std::min(b, lPeriodeA), lEntieres) / lTout : 0;
    }
    t.Total += lPoids * f;
    if (lEntieres) {
      // The next record of the pupil starting in the half-day where this one ends shares it.
      const uint32_t lEleve = UniteAbsenceFormatGEP.Valeur32(G::Eleve);
      uint8_t* e = UniteAbsenceFormatGEP.Enregistrement();
      // Index 2 sorts by start, so position + 1 is the pupil's next absence. Moving there replaces
      // the current record, hence the dates and weight read beforehand. Absences at 8:00-10:00 and
      // 10:00-12:00 with weight 1 each add up to 2, share one morning, and end at 1.
      const uint32_t lPosition = XiPositionEnregistrement(e, n, 2);
      if (lPosition != 0 && XiPositionner(e, 2, lPosition + 1) && StatutXi > 0 && e[G::Genre] == 0 &&
          UniteAbsenceFormatGEP.Valeur32(G::Eleve) == lEleve && std::floor(J::DateGEP(G::Debut)) == std::floor(b) &&
          J::DemiJourneeDe(s, J::DateGEP(G::Debut), false) == J::DemiJourneeDe(s, b, true))
        ++lPartages;
    }
  }
  UniteAbsenceFormatGEP.DepilerPosition();
  // A total smaller than the number of shared half-days is left as it is, so the subtraction
  // cannot make it negative.
  if (t.Total >= lPartages) t.Total -= lPartages;
  return t.Total;
}
