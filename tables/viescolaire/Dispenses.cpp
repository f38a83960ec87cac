/*
 * Works out which course places a pupil's exemptions cover and which meals a pupil misses on a
 * day. Most inputs are the current records of shared table units, so the loops that step through a
 * unit push its position first and pop it afterwards. Exemption counting goes from the pupil to
 * the exemptions, then through the pupil's classes and groups to their courses, week by week and
 * place by place. Courses keep open-week places, which skip closed days, while year places include
 * them, so bounds are converted before they are compared. Meal absences hold a day's meals as bits
 * of one kind byte.
 */
#include "tables/viescolaire/Dispenses.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Dispenses_detail {
namespace D = DispositionDispense;
using G = GenreChampImage;

// The listed indexes are numbered from 2: subject is index 2, pupil with first day is index 3, the
// number the searches below pass. Reordering them would redirect those searches. The 16-byte copy
// from PremierJour also takes in DernierJour, which follows it at offset 24.
TypeDescriptionTable DescriptionDispense() {
  return {"TableDispense",
          NumeroTable::Dispense,
          0x70,
          D::Taille,
          80,
          {{G::Lien, D::Eleve, 4, 4, NumeroTable::Eleve},
           {G::Lien, D::Matiere, 8, 4, NumeroTable::Matiere},
           {G::Copie, D::PremierJour, 16, 16},
           {G::Texte, D::Commentaire, 32, 40}},
          {{false, {{D::Matiere, 4, &ComparaisonCardinaux}}},
           {false, {{D::Eleve, 4, &ComparaisonCardinaux}, {D::PremierJour, 8, &ComparaisonDates}}}}};
}

TypeDescriptionTable DescriptionAbsenceRepas() {
  namespace R = DispositionAbsenceRepas;
  // Date and kind stand in a different order in the two layouts: the record has the kind at 12 and
  // the date at 16, the image has the date at 8 and the kind at 16.
  return {"TableAbsenceRepas",
          NumeroTable::AbsenceRepas,
          0x49,
          R::Taille,
          24,
          {{G::Lien, R::Eleve, 4, 4, NumeroTable::Eleve}, {G::Copie, R::Date, 8, 8}, {G::Copie, R::Genre, 16, 1}},
          {{false, {{R::Eleve, 4, &ComparaisonCardinaux}, {R::Date, 8, &ComparaisonDates}}}},
          false,
          true};  // not among the positions saved for every table
}

// Reads a date of the current exemption at byte offset o, or 0 when there is no record buffer. The
// memcpy makes no assumption about the alignment of the raw bytes.
TDateTime DateD(uint16_t o) {
  TDateTime d = 0;
  if (const uint8_t* e = UniteDispense.Enregistrement()) std::memcpy(&d, e + o, 8);
  return d;
}

// The current course is given in week w (its set of weeks).
bool CoursDonneEnSemaineD(uint32_t w) {
  // Week w is bit w % 8 of byte w / 8, so week 10 is bit 2 of byte 1. The limit of 55 keeps the
  // read within seven bytes.
  const uint8_t* e = UniteCours.Enregistrement();
  return e && w <= 55 && ((e[DispositionCours::Semaines + w / 8] >> (w % 8)) & 1) != 0;
}

// Date and hour of year place aPlace, which may lie before place 0.
TDateTime DateHeureDePlaceSignee(int64_t aPlace, int64_t P) {
  // Rounds the day down below zero too, where plain division would round towards zero, so the slot
  // stays within 0 to P - 1. With P = 4, place -1 gives day -1 and slot 3.
  const int64_t lJour = aPlace >= 0 ? aPlace / P : -((-aPlace + P - 1) / P);
  const int64_t lCreneau = aPlace - lJour * P;
  return std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]) + static_cast<double>(lJour) +
         HeureDeLibelle(LibelleHeure(static_cast<int32_t>(lCreneau)));
}

// Keeps only the record number; CompterCoursDispense goes back to each course once the walks are
// over.
bool AjouterCoursD(void* d) {
  static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteCours.Handle()));
  return false;
}
bool CoursDeClasseD(void* d) {
  PourChaqueCoursDeClasseToutesSemaines(&AjouterCoursD, d);
  return false;
}
bool CoursDeGroupeD(void* d) {
  PourChaqueCoursDeGroupeToutesSemaines(&AjouterCoursD, d);
  return false;
}
}  // namespace Dispenses_detail

TUniteTable UniteDispense(Dispenses_detail::DescriptionDispense());
TUniteTable UniteAbsenceRepas(Dispenses_detail::DescriptionAbsenceRepas());

// Searches on the pupil part of index 3 alone, so exemptions match whatever their first day.
// Without a current pupil, aRappel is never called.
bool PourChaqueDispenseDEleve(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  return UniteDispense.PourChaqueAvecCle(3, {{DispositionDispense::Eleve, 4, lEleve}}, aRappel, aDonnees);
}

bool ExisteDispenseDuCoursEnSemaine(uint32_t aSemaine) {
  namespace D = DispositionDispense;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0 || UniteCours.NumeroCourant() == 0 || aSemaine < 1) return false;
  const TDateTime lJour =
      std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]) + 7.0 * (aSemaine - 1);
  const uint32_t lMatiere = UniteCours.Valeur32(DispositionCours::Matiere);
  // The year place of the week's first day plus the course's place in the week gives the date on
  // which the course falls.
  const TDateTime lDateCours = DateDePlace(static_cast<uint32_t>(PlaceDeDate(lJour)) +
                                           CalculPlace(UniteCours.Valeur32(DispositionCours::Place)));
  bool r = false;
  UniteDispense.EmpilerPosition();
  for (uint32_t n : UniteDispense.NumerosAvecCle(3, {{D::Eleve, 4, lEleve}})) {
    if (!UniteDispense.AllerA(n) || UniteDispense.Valeur32(D::Matiere) != lMatiere) continue;
    // Flooring the first day lets a course on that day match even if the stored value carries a
    // time. A course date equal to DernierJour still counts.
    if (lDateCours >= std::floor(Dispenses_detail::DateD(D::PremierJour)) &&
        lDateCours <= Dispenses_detail::DateD(D::DernierJour)) {
      r = true;
      // Leaves the loop rather than the function, so the position pushed above is still popped.
      break;
    }
  }
  UniteDispense.DepilerPosition();
  return r;
}

namespace Dispenses_detail {
// Open week place of year place aPlace; on a closed day, that of the next open
// day's first place in the week (aFinSemaine when none is left): a bound on a
// closed day lets in no place of the days on its other side.
int32_t PlaceOuverteDesLe(uint32_t aPlace, int32_t aFinSemaine) {
  const uint32_t P = static_cast<uint32_t>(Parametres().PlacesParJour > 0 ? Parametres().PlacesParJour : 1);
  const uint32_t lSemaine = 7 * P, lDebut = aPlace - aPlace % lSemaine;
  bool lOuvert = false;
  // After the first try, p jumps to the first place of the following day. With P = 4 and Tuesday
  // closed, place 6 is refused, then place 8, Wednesday's first, is tried and gives open place 4.
  for (uint32_t p = aPlace; p < lDebut + lSemaine; p = (p / P + 1) * P) {
    uint32_t w = 0;
    const int32_t r = PlaceSemaineDePlaceAnnee(p, w, lOuvert);
    if (r >= 0) return r;
  }
  return aFinSemaine;
}
}  // namespace Dispenses_detail

// Needs the current exemption and the current pupil to be set by the caller. The end of the period
// comes before its start in the arguments.
void CompterCoursDispense(TypeCoursDispenses& aResultat, TDateTime aFin, TDateTime aDebut) {
  namespace D = DispositionDispense;
  namespace C = DispositionCours;
  const TypeParametresBase& p = Parametres();
  const int32_t P = p.PlacesParJour > 0 ? p.PlacesParJour : 1;
  const int32_t PS = p.PlacesParSemaine > 0 ? p.PlacesParSemaine : P;
  const TDateTime lPremier = Dispenses_detail::DateD(D::PremierJour);
  const TDateTime lDernier = Dispenses_detail::DateD(D::DernierJour);
  const TDateTime lDebut = std::max(aDebut, lPremier);
  // Adding P - 1 carries a day's first place to its last: with P = 4, place 0 becomes place 3. The
  // signed helper accepts an end that lies before the first week.
  const TDateTime lFin =
      std::min(Dispenses_detail::DateHeureDePlaceSignee(int64_t{PlaceDeDateHeure(aFin)} + P - 1, P),
               Dispenses_detail::DateHeureDePlaceSignee(int64_t{PlaceDeDateHeure(lDernier)} + P - 1, P));
  // Set before the early returns, so the caller gets zero counts and the narrowed period even when
  // nothing is covered.
  aResultat = {lDebut, lFin, 0, 0};
  const uint32_t lMatiere = UniteDispense.Valeur32(D::Matiere);
  if (lFin < lDebut || UniteDispense.Ident() == 0) return;
  // Places in open week form (courses keep it): p and q as week + place in the week.
  auto lPlace = [](TDateTime t) { return t != std::floor(t) ? PlaceDeDateHeure(t) : PlaceDeDate(t); };
  const int32_t lP = lPlace(lDebut), lQ = lPlace(lFin);
  // The conversions below take unsigned places, so a negative one must stop here.
  if (lP < 0 || lQ < lP) return;
  uint32_t lSemP = 0, lSemQ = 0;
  bool lOuvert = false;
  // These two calls serve only to get the week numbers; the bounds within the week come from
  // PlaceOuverteDesLe.
  PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(lP), lSemP, lOuvert);
  PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(lQ), lSemQ, lOuvert);
  // PS is the answer when the week has no open day left. An exemption starting on a Sunday gets
  // lPs = PS, so every course place of that week lies below it and is skipped; as the upper bound,
  // PS cuts nothing off.
  const int32_t lPs = Dispenses_detail::PlaceOuverteDesLe(static_cast<uint32_t>(lP), PS);
  const int32_t lQs = Dispenses_detail::PlaceOuverteDesLe(static_cast<uint32_t>(lQ), PS);
  std::vector<uint32_t> lCours;
  UniteCours.EmpilerPosition();
  PourChaqueClasseDEleve(&Dispenses_detail::CoursDeClasseD, &lCours, true, lDebut, lFin);
  PourChaqueGroupeDEleve(&Dispenses_detail::CoursDeGroupeD, &lCours, true, lDebut, lFin);
  for (uint32_t n : lCours) {
    if (!UniteCours.AllerA(n) || UniteCours.Valeur32(C::Matiere) != lMatiere) continue;
    const uint32_t lPlaceCours = UniteCours.Valeur32(C::Place), lDuree = UniteCours.Valeur32(C::Duree);
    for (uint32_t w = lSemP; w <= lSemQ; ++w) {
      if (!Dispenses_detail::CoursDonneEnSemaineD(w) || !EstPlaceOuverte(PlaceAnneeDePlaceSemaine(lPlaceCours, w)))
        continue;
      // Only the first and last weeks are cut, and a single week takes both bounds. The signed
      // 64-bit type lets the unsigned j be compared without wrapping.
      const int64_t lBas = w == lSemP ? lPs : 0, lHaut = w == lSemQ ? lQs : PS;
      for (uint32_t j = lPlaceCours; j < lPlaceCours + lDuree; ++j) {
        if (j < lBas || j >= lHaut) continue;
        ++aResultat.Places;
        // The remainder is the slot in the day. A course at place 1 lasting 2, with P = 4 and
        // PlaceDemiJournee = 2, adds two places, of which only slot 1 is a morning one.
        if (static_cast<int32_t>(j % static_cast<uint32_t>(P)) < p.PlaceDemiJournee) ++aResultat.PlacesMatin;
      }
    }
  }
  UniteCours.DepilerPosition();
}

void CompterCoursDispensesDEleve(uint32_t aEleve, TypeCoursDispenses& aResultat) {
  // Cleared before the checks, so a missing table gives zero counts; Debut and Fin stay as the
  // caller set them.
  aResultat.Places = aResultat.PlacesMatin = 0;
  if (!UniteEleve.Existe() || !UniteDispense.Existe()) return;
  const TDateTime lDebut = aResultat.Debut, lFin = aResultat.Fin;
  UniteEleve.EmpilerPosition();
  UniteDispense.EmpilerPosition();
  // The class and group walks in CompterCoursDispense start from the current pupil, so aEleve must
  // be reached first.
  if (UniteEleve.AllerA(aEleve)) {
    for (uint32_t n : UniteDispense.NumerosAvecCle(3, {{DispositionDispense::Eleve, 4, aEleve}})) {
      if (!UniteDispense.AllerA(n)) continue;
      // A result of its own for each exemption, because CompterCoursDispense overwrites the dates
      // with its narrowed period and aResultat must keep the requested one.
      TypeCoursDispenses r;
      CompterCoursDispense(r, lFin, lDebut);
      aResultat.Places += r.Places;
      aResultat.PlacesMatin += r.PlacesMatin;
    }
  }
  UniteDispense.DepilerPosition();
  UniteEleve.DepilerPosition();
}

bool ExisteAbsenceRepas(TDateTime aDate) {
  namespace R = DispositionAbsenceRepas;
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  uint8_t* e = UniteAbsenceRepas.Enregistrement();
  if (lEleve == 0 || !e) return false;
  UniteAbsenceRepas.EmpilerPosition();
  // The key for index 2 is built in the table's own record buffer, hence the push just before.
  std::memset(e, 0, R::Taille);
  std::memcpy(e + R::Eleve, &lEleve, 4);
  std::memcpy(e + R::Date, &aDate, 8);
  XiChercher(e, 2);
  // Read before the pop, so that it is the status of this search.
  const bool r = StatutXi == XI_TROUVE;
  UniteAbsenceRepas.DepilerPosition();
  return r;
}

namespace Dispenses_detail {
// The pupil's meal absence of that day (record number), 0 when none; aGenre
// gets its kind byte.
uint32_t AbsenceRepasDuJour(uint32_t aEleve, TDateTime aDate, uint8_t* aGenre = nullptr) {
  namespace R = DispositionAbsenceRepas;
  if (aEleve == 0 || !UniteAbsenceRepas.Existe()) return 0;
  const TDateTime lJour = std::floor(aDate);
  UniteAbsenceRepas.EmpilerPosition();
  uint32_t lTrouve = 0;
  for (uint32_t n : UniteAbsenceRepas.NumerosAvecCle(2, {{R::Eleve, 4, aEleve}})) {
    if (!UniteAbsenceRepas.AllerA(n)) continue;
    TDateTime d = 0;
    std::memcpy(&d, UniteAbsenceRepas.Enregistrement() + R::Date, 8);
    // Both dates are floored, so a time of day in either does not matter. aGenre is written only
    // on a match.
    if (std::floor(d) == lJour) {
      lTrouve = n;
      if (aGenre) *aGenre = UniteAbsenceRepas.Enregistrement()[R::Genre];
      break;
    }
  }
  UniteAbsenceRepas.DepilerPosition();
  return lTrouve;
}
// Kind 0 gives 3 (both meals) and kind 1 gives 1; other bits are dropped first, so kind 4 also
// gives 3.
uint8_t RepasDuGenre(uint8_t aGenre) {
  const uint8_t r = aGenre & (BitRepasMidi | BitRepasSoir);
  return r == 0 ? (BitRepasMidi | BitRepasSoir) : r;
}
}  // namespace Dispenses_detail

uint8_t RepasAbsentsDEleve(uint32_t aEleve, TDateTime aDate) {
  uint8_t lGenre = 0;
  // The record number, not the kind, tells whether there is an absence: a record of kind 0 means
  // both meals, while no record means none.
  return Dispenses_detail::AbsenceRepasDuJour(aEleve, aDate, &lGenre) ? Dispenses_detail::RepasDuGenre(lGenre) : 0;
}

bool DefinirAbsenceRepas(uint32_t aEleve, TDateTime aDate, uint8_t aRepas, bool aAbsent) {
  namespace R = DispositionAbsenceRepas;
  aRepas &= BitRepasMidi | BitRepasSoir;
  if (aEleve == 0 || aRepas == 0 || !UniteAbsenceRepas.Existe()) return false;
  const uint32_t n = Dispenses_detail::AbsenceRepasDuJour(aEleve, aDate);
  UniteAbsenceRepas.EmpilerPosition();
  bool r = false;
  if (n == 0) {
    if (aAbsent) {
      // A zeroed record with the date cut to the whole day, so noon on Tuesday is stored as
      // Tuesday. Removing meals when there is no record creates nothing and returns false.
      std::vector<uint8_t> e(R::Taille, 0);
      const TDateTime lJour = std::floor(aDate);
      std::memcpy(e.data() + R::Eleve, &aEleve, 4);
      std::memcpy(e.data() + R::Date, &lJour, 8);
      e[R::Genre] = aRepas;
      r = UniteAbsenceRepas.Creer(CM_CREER_ABSENCEREPAS, e.data());
    }
  } else if (UniteAbsenceRepas.AllerA(n)) {
    // Kind 0 is spelled out as both meals before the change: removing midday from it gives 3 & ~1
    // = 2, so the evening remains.
    const uint8_t lAvant = Dispenses_detail::RepasDuGenre(UniteAbsenceRepas.Enregistrement()[R::Genre]);
    const uint8_t lApres = aAbsent ? (lAvant | aRepas) : (lAvant & ~aRepas);
    // An empty set has to delete the record, because a stored kind of 0 would read back as both
    // meals. An unchanged set sends no order and returns false.
    if (lApres == 0)
      r = UniteAbsenceRepas.Supprimer(CM_SUPPRIMER_ABSENCEREPAS);
    else if (lApres != lAvant)
      r = UniteAbsenceRepas.ModifierChamp(CM_MODIFIER_GENREREPAS_ABSENCEREPAS, R::Genre, &lApres, 1);
  }
  UniteAbsenceRepas.DepilerPosition();
  return r;
}
