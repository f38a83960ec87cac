/*
 * Measures what the current absence costs in half-days, school places or missed courses. The
 * per-absence functions take no record argument: they read the record UniteAbsence stands on, so
 * the caller positions it first, and functions here that call AllerA push the table's position
 * before and pop it after. Both half-day counts clamp the interval through Borner, then treat a
 * partial first day, a partial last day and the full days between separately. Pupil totals run the
 * per-absence functions from callbacks. The per-subject counts temporarily rewrite the start and
 * end inside the absence record, then restore it.
 */
#include "tables/viescolaire/ComptageAbsences.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/Motifs.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/Dispenses.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace ComptageAbsences_detail {
namespace DA = DispositionAbsence;

// P is the number of places in a day and A the number of those that form the morning. Year place p
// lies on day p / P, in the morning when p % P < A: with P = 4 and A = 2, place 6 is in the
// afternoon of day 1.
struct TCalendrier {
  uint32_t P, A;
};
// P is raised to at least 1 because places are divided by it throughout, and A is capped at P so
// that the unsigned P - A cannot wrap.
TCalendrier Calendrier() {
  const TypeParametresBase& p = Parametres();
  const uint32_t P = p.PlacesParJour > 0 ? static_cast<uint32_t>(p.PlacesParJour) : 1u;
  const uint32_t A = std::min<uint32_t>(p.PlaceDemiJournee > 0 ? static_cast<uint32_t>(p.PlaceDemiJournee) : 0u, P);
  return {P, A};
}

bool DemiJourneeOuverte(uint32_t aJour, bool aApresMidi) {
  const int32_t i = IndexJourDeDate(DateDePlace(aJour * Calendrier().P));
  // The table holds two entries per weekday, morning then afternoon: weekday index 2 reads entries
  // 4 and 5.
  return Parametres().DemiJourneesOuvertes[static_cast<size_t>(i * 2 + (aApresMidi ? 1 : 0))] != 0;
}

// Holiday or closed weekday.
bool JourSansCours(uint32_t aJour) {
  const TDateTime d = DateDePlace(aJour * Calendrier().P);
  return EstJourFerie(d) || Parametres().JoursOuvres[static_cast<size_t>(IndexJourDeDate(d))] == 0;
}

// Exempted places (all, morning) of the pupil over [DateHeureDePlace(a), DateHeureDePlace(b)].
TypeCoursDispenses Dispenses(uint32_t aEleve, uint32_t a, uint32_t b) {
  TypeCoursDispenses r;
  r.Debut = DateHeureDePlace(a);
  r.Fin = DateHeureDePlace(b);
  CompterCoursDispensesDEleve(aEleve, r);
  return r;
}

// Steps 1 and 2 of both counts: the interval clamped to the absence, its ends moved off days without school.
bool Borner(uint32_t aPremiere, uint32_t aDerniere, uint32_t& a, uint32_t& b) {
  if (UniteAbsence.NumeroCourant() == 0) return false;
  const uint32_t S = UniteAbsence.Valeur32(DA::Debut);
  const uint32_t E = static_cast<uint32_t>(FinEffectiveAbsence());
  const uint32_t P = Calendrier().P;
  a = std::max(aPremiere, S);
  b = std::min(aDerniere, E);
  if (b < a) return false;
  uint32_t jb = b / P;
  const uint32_t ja = a / P;
  // The end is moved first, back to the last place of the nearest earlier school day but not past
  // the day of a; an interval with no school day at all fails here. With P = 4 and days 5 and 6
  // closed, 18 to 25 becomes 18 to 19.
  if (JourSansCours(jb)) {
    while (jb > ja && JourSansCours(jb)) --jb;
    if (JourSansCours(jb)) return false;
    b = jb * P + P - 1;
  }
  // Day jb is known to be a school day by now, so this forward search stops there at the latest
  // and needs no failure test of its own.
  uint32_t j = a / P;
  if (JourSansCours(j)) {
    while (j < jb && JourSansCours(j)) ++j;
    a = j * P;
  }
  return a <= b;
}

struct TAbsenceCourante {
  uint32_t S, E, Eleve;
};
// Copies the values out of the record, so that callers keep them after UniteAbsence moves or the
// record is narrowed.
TAbsenceCourante Courante() {
  return {UniteAbsence.Valeur32(DA::Debut), static_cast<uint32_t>(FinEffectiveAbsence()),
          UniteAbsence.Valeur32(DA::Eleve)};
}
}  // namespace ComptageAbsences_detail

namespace CAD = ComptageAbsences_detail;

// The quotient is first brought down to the floor, with 0 <= r < b, so that one test on 2 * r
// serves both signs. For -5 / 2 the floor is -3 with remainder 1; that is a half and -3 is odd, so
// the result is -2. For 25 / 2 the floor 12 is even and stays.
int64_t DivisionArrondiePaire(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (b < 0) a = -a, b = -b;
  int64_t q = a / b, r = a % b;
  if (r < 0) r += b, q -= 1;
  if (2 * r > b || (2 * r == b && (q & 1))) ++q;
  return q;
}

// A half-day counts as one as soon as it is open and its absent slots outnumber its exempted ones,
// however few they are. The result is a plain number of half-days; callers multiply it by 100
// before comparing it with the stored count.
int32_t DemiJourneesEntieresDansIntervalle(uint32_t aPremiere, uint32_t aDerniere) {
  uint32_t a = 0, b = 0;
  if (!CAD::Borner(aPremiere, aDerniere, a, b)) return 0;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const auto [P, A] = CAD::Calendrier();
  const uint32_t ja = a / P, jb = b / P;
  int32_t n = 0;
  // One half-day: absent slots against exempted slots of that half-day.
  auto lCompter = [&](uint32_t aJour, bool aApresMidi, int64_t aAbsents, int64_t aDispenses) {
    if (aAbsents > 0 && CAD::DemiJourneeOuverte(aJour, aApresMidi) && aAbsents > aDispenses) ++n;
  };
  if (ja == jb) {
    const uint32_t d = ja * P;
    // The interval's own span: another day's exemptions do not reach this one.
    const TypeCoursDispenses x = CAD::Dispenses(c.Eleve, a, b + 1);
    // Both bounds are capped at noon, which gives 0 when the absence starts in the afternoon. With
    // P = 4, A = 2 and places 1 to 2 of day 0, the morning gets min(3, 2) - min(1, 2) = 1 slot and
    // the afternoon the remaining 1, so two half-days count.
    const int64_t lMatin = static_cast<int64_t>(std::min(b + 1, d + A)) - std::min(a, d + A);
    if (a < d + A) lCompter(ja, false, lMatin, x.PlacesMatin);
    if (b >= d + A) lCompter(ja, true, static_cast<int64_t>(b - a + 1) - lMatin, x.Places - x.PlacesMatin);
    return n;
  }
  // lDe and lA delimit the full days left once partial end days are counted apart. Since jb > ja
  // here, jb - 1 cannot wrap; two adjacent partial days leave lDe > lA and the loop does not run.
  uint32_t lDe = ja, lA = jb;
  if (a != ja * P) {
    const uint32_t d = ja * P;
    const TypeCoursDispenses x = CAD::Dispenses(c.Eleve, a, d + P);
    if (a < d + A) lCompter(ja, false, d + A - a, x.PlacesMatin);
    lCompter(ja, true, static_cast<int64_t>(d + P) - std::max(a, d + A), x.Places - x.PlacesMatin);
    ++lDe;
  }
  if (b != jb * P + P - 1) {
    const uint32_t d = jb * P;
    const TypeCoursDispenses x = CAD::Dispenses(c.Eleve, d, b + 1);
    lCompter(jb, false, static_cast<int64_t>(std::min(b + 1, d + A)) - d, x.PlacesMatin);
    if (b >= d + A) lCompter(jb, true, static_cast<int64_t>(b + 1) - (d + A), x.Places - x.PlacesMatin);
    lA = jb - 1;
  }
  for (uint32_t j = lDe; j <= lA && lA != UINT32_MAX; ++j) {
    // Borner only cleared the ends of the interval, so holidays inside it are skipped here; closed
    // weekdays are left to the half-day test in lCompter.
    if (EstJourFerie(DateDePlace(j * P))) continue;
    const TypeCoursDispenses x = CAD::Dispenses(c.Eleve, j * P, j * P + P - 1);
    // Exemptions are compared with the full half-day on this line, so -1 is passed to neutralise
    // the second comparison in lCompter. A half-day of zero length still fails its test on absent
    // slots.
    if (x.PlacesMatin < static_cast<int32_t>(A)) lCompter(j, false, A, -1);
    if (x.Places - x.PlacesMatin < static_cast<int32_t>(P - A)) lCompter(j, true, P - A, -1);
  }
  return n;
}

int32_t DemiJourneesEntieres() { return DemiJourneesEntieresDansIntervalle(0, UINT32_MAX); }

// Sums the absent slots of open half-days, mornings in M and afternoons in N, then weighs each sum
// against the length of its half-day. The result is in hundredths of a half-day, unlike the whole
// count.
int32_t DemiJourneesProportionnellesDansIntervalle(uint32_t aPremiere, uint32_t aDerniere) {
  uint32_t a = 0, b = 0;
  if (!CAD::Borner(aPremiere, aDerniere, a, b)) return 0;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const auto [P, A] = CAD::Calendrier();
  const uint32_t ja = a / P, jb = b / P;
  int64_t M = 0, N = 0;
  auto lMatin = [&](uint32_t j, int64_t v) {
    if (CAD::DemiJourneeOuverte(j, false)) M += v;
  };
  auto lApresMidi = [&](uint32_t j, int64_t v) {
    if (CAD::DemiJourneeOuverte(j, true)) N += v;
  };
  if (ja == jb) {
    const uint32_t d = ja * P;
    if (a < d + A) lMatin(ja, static_cast<int64_t>(std::min(b + 1, d + A)) - a);
    if (b >= d + A) lApresMidi(ja, static_cast<int64_t>(b + 1) - std::max(a, d + A));
  } else {
    uint32_t lDe = ja, lA = jb;
    if (a != ja * P) {
      const uint32_t d = ja * P;
      if (a < d + A) {
        lMatin(ja, d + A - a);
        lApresMidi(ja, P - A);
      } else {
        lApresMidi(ja, d + P - a);
      }
      ++lDe;
    }
    if (b != jb * P + P - 1) {
      const uint32_t d = jb * P;
      if (b < d + A) {
        lMatin(jb, b + 1 - d);
      } else {
        lMatin(jb, A);
        lApresMidi(jb, b + 1 - (d + A));
      }
      lA = jb - 1;
    }
    for (uint32_t j = lDe; j <= lA && lA != UINT32_MAX; ++j) {
      if (EstJourFerie(DateDePlace(j * P))) continue;
      lMatin(j, A);
      lApresMidi(j, P - A);
    }
  }
  // Exemptions are taken once over the whole clamped interval rather than day by day, and a sum is
  // reduced only when that cannot make it negative.
  const TypeCoursDispenses x = CAD::Dispenses(c.Eleve, a, b + 1);
  const int64_t Em = x.PlacesMatin, Ea = x.Places - x.PlacesMatin;
  if (Em <= M) M -= Em;
  if (Ea <= N) N -= Ea;
  // M x 100 / A + N x 100 / (P - A) as one fraction; a term with a zero denominator is 0.
  const int64_t lA = A, lB = static_cast<int64_t>(P - A);
  if (lA == 0 && lB == 0) return 0;
  if (lA == 0) return static_cast<int32_t>(DivisionArrondiePaire(N * 100, lB));
  if (lB == 0) return static_cast<int32_t>(DivisionArrondiePaire(M * 100, lA));
  // A single division means a single rounding. With P = 16 and A = 8, one morning and one
  // afternoon slot give (800 + 800) / 64 = 25, whereas rounding each 12.5 on its own would give
  // 24.
  return static_cast<int32_t>(DivisionArrondiePaire(M * 100 * lB + N * 100 * lA, lA * lB));
}

int32_t DemiJourneesProportionnelles() { return DemiJourneesProportionnellesDansIntervalle(0, UINT32_MAX); }

// Result in hundredths whichever way the option goes. A reason flagged as not counted gives 0; an
// absence without a reason, or whose reason record is not found, is counted normally.
int32_t DemiJourneesParDefaut() {
  const uint32_t lMotif = UniteAbsence.Valeur32(DispositionAbsence::Motif);
  if (lMotif && UniteMotifAbsence.Existe()) {
    UniteMotifAbsence.EmpilerPosition();
    const bool lNonComptee =
        UniteMotifAbsence.AllerA(lMotif) && UniteMotifAbsence.Octet(DispositionMotifAbsence::NonComptee) != 0;
    UniteMotifAbsence.DepilerPosition();
    if (lNonComptee) return 0;
  }
  return Parametres().OptionsAbsencesBase[0] ? DemiJourneesEntieres() * 100 : DemiJourneesProportionnelles();
}

int32_t NombrePlacesDeCours(uint32_t aPremiere, uint32_t aDerniere) {
  if (aDerniere < aPremiere) return 0;
  // No place lies beyond the year's 53 weeks.
  const uint32_t lFin = std::min<uint64_t>(aDerniere, 53ull * 7 * CAD::Calendrier().P);
  int32_t n = 0;
  for (uint32_t p = aPremiere; p <= lFin; ++p)
    if (EstPlaceOuverte(p)) ++n;
  return n;
}

int32_t PlacesDeCoursAbsenceDansIntervalle(uint32_t aPremiere, uint32_t aDerniere) {
  if (UniteAbsence.NumeroCourant() == 0) return 0;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const uint32_t a = std::max(c.S, aPremiere), b = std::min(c.E, aDerniere);
  return b < a ? 0 : NombrePlacesDeCours(a, b);
}

// The previous absence is the one listed just before the current one among the pupil's entries in
// the second index, so the order of that index matters. The start c.S is read before AllerA,
// because afterwards the table stands on the other record.
bool AbsenceDebuteDemiJourneeDePrecedente() {
  if (UniteAbsence.NumeroCourant() == 0) return false;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const uint32_t lCourante = XiNumeroCourant(UniteAbsence.Handle());
  uint32_t lPrecedente = 0;
  for (uint32_t n : UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, c.Eleve}})) {
    if (n == lCourante) break;
    lPrecedente = n;
  }
  if (lPrecedente == 0) return false;
  UniteAbsence.EmpilerPosition();
  const bool r = UniteAbsence.AllerA(lPrecedente) &&
                 DebutDemiJourneeDePlace(static_cast<uint32_t>(FinEffectiveAbsence())) == DebutDemiJourneeDePlace(c.S);
  UniteAbsence.DepilerPosition();
  return r;
}

// Works out how the stored count C was obtained by comparing it with both computed counts, then
// applies the same method to the part asked for. The whole count is tried first and wins when the
// two are equal. Everything is in hundredths.
int32_t DemiJourneesAbsenceDansIntervalle(uint32_t aPremiere, uint32_t aDerniere) {
  if (UniteAbsence.NumeroCourant() == 0) return 0;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const int32_t C = static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::DemiJournees));
  const uint32_t a = std::max(c.S, aPremiere), b = std::min(c.E, aDerniere);
  if (b < a) return 0;
  const int32_t lEntieres = DemiJourneesEntieres() * 100;
  if (aPremiere > c.S || aDerniere < c.E) {
    // Both counts in hundredths, as the stored one.
    if (lEntieres == C) return DemiJourneesEntieresDansIntervalle(aPremiere, aDerniere) * 100;
    if (DemiJourneesProportionnelles() == C) return DemiJourneesProportionnellesDansIntervalle(aPremiere, aDerniere);
    // A count matching neither method is shared in proportion to school places: 250 with 2 places
    // out of 6 gives 83. An absence without any school place divides by 0, which yields 0.
    return static_cast<int32_t>(
        DivisionArrondiePaire(static_cast<int64_t>(C) * NombrePlacesDeCours(a, b), NombrePlacesDeCours(c.S, c.E)));
  }
  if (lEntieres != C) return C;
  // Reached only when the interval covers the whole absence and C is the whole count. The first
  // half-day was then already counted with the previous absence, so one half-day (100) is taken
  // off, down to 0 at the lowest.
  if (AbsenceDebuteDemiJourneeDePrecedente()) return C < 100 ? 0 : C - 100;
  return C;
}

namespace ComptageAbsences_detail {
// Carries the request and the running sums through the untyped callback pointer. Somme adds up
// hundredths as integers, and the division by 100 happens once at the end, so no floating-point
// error builds up.
struct TTotal {
  uint32_t Premiere, Derniere;
  uint8_t FiltreRecevable, FiltreReglee;
  const TypeLongSet* Motifs;
  int64_t Somme = 0;
  int32_t Places = 0;
};
bool Passe(uint8_t aFiltre, uint8_t aDrapeau) { return aDrapeau ? (aFiltre & 1) != 0 : (aFiltre & 2) != 0; }
bool AjouterTotal(void* d) {
  TTotal& t = *static_cast<TTotal*>(d);
  if (!Passe(t.FiltreRecevable, UniteAbsence.Octet(DA::Recevable)) ||
      !Passe(t.FiltreReglee, UniteAbsence.Octet(DA::Reglee)))
    return false;
  int32_t lPosition = 0;
  if (t.Motifs && !LongSetChercher(UniteAbsence.Valeur32(DA::Motif), *t.Motifs, lPosition)) return false;
  t.Somme += DemiJourneesAbsenceDansIntervalle(t.Premiere, t.Derniere);
  return false;
}
bool AjouterPlaces(void* d) {
  TTotal& t = *static_cast<TTotal*>(d);
  t.Places += PlacesDeCoursAbsenceDansIntervalle(t.Premiere, t.Derniere);
  return false;
}
}  // namespace ComptageAbsences_detail

int32_t PlacesDeCoursDEleveDansIntervalle(uint32_t aPremiere, uint32_t aDerniere) {
  // The zero filters would reject every absence in Passe, but AjouterPlaces reads neither them nor
  // the reasons.
  CAD::TTotal t{aPremiere, aDerniere, 0, 0, nullptr};
  PourChaqueAbsenceDEleve(&CAD::AjouterPlaces, &t);
  return t.Places;
}

double TotalDemiJourneesDEleve(uint32_t aPremiere, uint32_t aDerniere, uint8_t aFiltreRecevable, uint8_t aFiltreReglee,
                               const TypeLongSet* aMotifs) {
  CAD::TTotal t{aPremiere, aDerniere, aFiltreRecevable, aFiltreReglee, aMotifs};
  PourChaqueAbsenceDEleve(&CAD::AjouterTotal, &t);
  return static_cast<double>(t.Somme) / 100.0;
}

namespace ComptageAbsences_detail {
// The pupil's courses: those of his classes, then of his groups, at day aJour.
bool AjouterCoursCA(void* d) {
  static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteCours.Handle()));
  return false;
}
bool CoursDeClasseCA(void* d) {
  PourChaqueCoursDeClasseToutesSemaines(&AjouterCoursCA, d);
  return false;
}
bool CoursDeGroupeCA(void* d) {
  PourChaqueCoursDeGroupeToutesSemaines(&AjouterCoursCA, d);
  return false;
}
// Collects course record numbers by nested walks, the vector being handed down as the callback
// data. Nothing removes duplicates: a course reached through both a class and a group is listed
// twice.
std::vector<uint32_t> CoursDEleve(uint32_t aEleve, TDateTime aJour) {
  std::vector<uint32_t> r;
  if (!UniteEleve.Existe() || !UniteCours.Existe()) return r;
  UniteEleve.EmpilerPosition();
  if (UniteEleve.AllerA(aEleve)) {
    PourChaqueClasseDEleve(&CoursDeClasseCA, &r, true, aJour, aJour);
    PourChaqueGroupeDEleve(&CoursDeGroupeCA, &r, true, aJour, aJour);
  }
  UniteEleve.DepilerPosition();
  return r;
}
bool CoursDonneCA(uint32_t w) {
  const uint8_t* e = UniteCours.Enregistrement();
  // One bit per week, lowest bit first: week 10 is bit 2 of byte 1. The limit of 55 keeps the read
  // within seven bytes. Callers number weeks from 1.
  return e && w <= 55 && ((e[DispositionCours::Semaines + w / 8] >> (w % 8)) & 1) != 0;
}

// The course list is built once before the walk and reused for each half-day; the counters belong
// to the caller.
struct TParMatiere {
  std::vector<int32_t>* Compteurs;
  std::vector<uint32_t> Cours;
};
// Runs on a record already narrowed to one half-day, which is why Fin is read directly and the
// week of S serves for both ends.
bool CompterDemiJournee(void* d) {
  TParMatiere& t = *static_cast<TParMatiere*>(d);
  namespace C = DispositionCours;
  const uint32_t S = UniteAbsence.Valeur32(DA::Debut), E = UniteAbsence.Valeur32(DA::Fin);
  const uint32_t lSemaineComplete = 7 * Calendrier().P;
  const uint32_t w = S / lSemaineComplete + 1;
  bool lOuvert = false;
  uint32_t lSemaine = 0;
  const int32_t a = PlaceSemaineDePlaceAnnee(S, lSemaine, lOuvert);
  const int32_t b = PlaceSemaineDePlaceAnnee(E, lSemaine, lOuvert);
  if (a < 0 || b < 0) return false;
  UniteCours.EmpilerPosition();
  for (uint32_t n : t.Cours) {
    if (!UniteCours.AllerA(n) || !CoursDonneCA(w) || CoursAnnuleOuRemplaceEnSemaine(w)) continue;
    const int64_t lDe = UniteCours.Valeur32(C::Place), lA = lDe + UniteCours.Valeur32(C::Duree) - 1;
    // Overlap of two inclusive ranges in week places: a course on 4 to 6 and a half-day on 6 to 7
    // share 6 - 6 + 1 = 1 slot.
    const int64_t lCommun = std::min<int64_t>(lA, b) - std::max<int64_t>(lDe, a) + 1;
    if (lCommun <= 0) continue;
    // A supervision counts under the first subject record, at its rank like any subject.
    uint32_t lRang = 1;
    if (UniteMatiere.Existe()) {
      const uint32_t m = UniteCours.Octet(C::Genre) == GenreCours::Permanence ? 1 : UniteCours.Valeur32(C::Matiere);
      const uint32_t p = m ? XiPositionEnregistrement(UniteMatiere.Handle(), m, 2) : 0;
      lRang = p ? p : 1;
    }
    // A subject not found in the index falls back to rank 1. The size test drops ranks beyond the
    // counters, including rank 1 when there are no subjects.
    if (lRang <= t.Compteurs->size()) (*t.Compteurs)[lRang - 1] += static_cast<int32_t>(lCommun);
  }
  UniteCours.DepilerPosition();
  return false;
}
}  // namespace ComptageAbsences_detail

// With P = 4 and A = 2, an absence on places 1 to 5 is presented as 1 to 1, 2 to 3 and 4 to 5.
// Pieces whose first place is not open are skipped, and a callback returning true ends the walk.
// The restore goes through the pointer taken at the start, so the callback must leave this absence
// current.
bool PourChaqueDemiJourneeDAbsence(TypeRappelTable aRappel, void* aDonnees) {
  uint8_t* e = UniteAbsence.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  const std::vector<uint8_t> lCopie(e, e + DispositionAbsence::Taille);
  int32_t S = 0, lFinSauvee = 0;
  std::memcpy(&S, e + DispositionAbsence::Debut, 4);
  std::memcpy(&lFinSauvee, e + DispositionAbsence::Fin, 4);
  if (lFinSauvee < 0 || S < 0) return false;  // the walk needs a closed absence
  // 64-bit bounds let lFin + 1 pass the largest 32-bit end without overflowing.
  int64_t lDebut = S, lFin = std::min<int64_t>(lFinSauvee, FinDemiJourneeDePlace(static_cast<uint32_t>(S)));
  bool r = false;
  while (!r && lDebut <= lFinSauvee) {
    const int32_t a = static_cast<int32_t>(lDebut), b = static_cast<int32_t>(lFin);
    std::memcpy(e + DispositionAbsence::Debut, &a, 4);
    std::memcpy(e + DispositionAbsence::Fin, &b, 4);
    XiModifier(e);
    if (EstPlaceOuverte(static_cast<uint32_t>(lDebut))) r = aRappel(aDonnees);
    lDebut = lFin + 1;
    lFin = std::min<int64_t>(lFinSauvee, FinDemiJourneeDePlace(static_cast<uint32_t>(lDebut)));
  }
  std::memcpy(e, lCopie.data(), lCopie.size());
  XiModifier(e);
  return r;
}

int32_t NombreCoursManques() {
  namespace C = DispositionCours;
  if (UniteAbsence.NumeroCourant() == 0) return 0;
  const CAD::TAbsenceCourante c = CAD::Courante();
  const std::vector<uint32_t> lCours = CAD::CoursDEleve(c.Eleve, DateDePlace(c.S));
  const uint32_t lSemaineComplete = 7 * CAD::Calendrier().P;
  // Holding places rather than courses makes two courses on the same place count once.
  std::set<uint32_t> lComptees;
  UniteCours.EmpilerPosition();
  UniteEleve.EmpilerPosition();
  // The cancellation and exemption tests below receive only a week number, so the pupil and the
  // course must be the current records.
  UniteEleve.AllerA(c.Eleve);
  for (uint32_t n : lCours) {
    // The second condition stops the scan 53 weeks after the start, however far away the effective
    // end is.
    for (uint32_t p = c.S; p <= c.E && p - c.S <= 53 * lSemaineComplete; ++p) {
      if (lComptees.count(p) || !UniteCours.AllerA(n)) continue;
      const uint32_t w = p / lSemaineComplete + 1;
      if (!CAD::CoursDonneCA(w) || CoursAnnuleOuRemplaceEnSemaine(w) || ExisteDispenseDuCoursEnSemaine(w)) continue;
      bool lOuvert = false;
      uint32_t lSemaine = 0;
      const int32_t q = PlaceSemaineDePlaceAnnee(p, lSemaine, lOuvert);
      const int64_t lDe = UniteCours.Valeur32(C::Place);
      if (q >= lDe && q < lDe + UniteCours.Valeur32(C::Duree)) lComptees.insert(p);
    }
  }
  UniteEleve.DepilerPosition();
  UniteCours.DepilerPosition();
  return static_cast<int32_t>(lComptees.size());
}

void CoursManquesParMatiere(std::vector<int32_t>& aCompteurs) {
  // Counters are sized and cleared before any exit, so the caller gets zeros when there is no
  // current absence, and also for an open one, which the walk refuses.
  aCompteurs.assign(UniteMatiere.Nombre(), 0);
  if (UniteAbsence.NumeroCourant() == 0) return;
  const CAD::TAbsenceCourante c = CAD::Courante();
  CAD::TParMatiere t{&aCompteurs, CAD::CoursDEleve(c.Eleve, DateDePlace(c.S))};
  PourChaqueDemiJourneeDAbsence(&CAD::CompterDemiJournee, &t);
}

void CoursManquesParMatiereDansIntervalle(std::vector<int32_t>& aCompteurs, uint32_t aPremiere, uint32_t aDerniere) {
  uint8_t* e = UniteAbsence.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) {
    aCompteurs.assign(UniteMatiere.Nombre(), 0);
    return;
  }
  const CAD::TAbsenceCourante c = CAD::Courante();
  const uint32_t a = std::max(c.S, aPremiere), b = std::min(c.E, aDerniere);
  if (b < a) {
    aCompteurs.assign(UniteMatiere.Nombre(), 0);
    return;
  }
  // The full record is saved before narrowing, because the inner walk saves and restores only the
  // narrowed version.
  const std::vector<uint8_t> lCopie(e, e + DispositionAbsence::Taille);
  std::memcpy(e + DispositionAbsence::Debut, &a, 4);
  std::memcpy(e + DispositionAbsence::Fin, &b, 4);
  XiModifier(e);
  // The absence is read again from the narrowed record, so the pupil's courses are those at the
  // day of a, not at the original start. An open absence now has its effective end as Fin.
  CoursManquesParMatiere(aCompteurs);
  std::memcpy(e, lCopie.data(), lCopie.size());
  XiModifier(e);
}
