/*
 * Keeps the dated class memberships of pupils and reshapes them when a pupil is assigned to a
 * class over a range of days. Queries and assignments copy the matching memberships out of the
 * table through one index search ordered by end date, then work on the copies. An assignment goes
 * to the server as a single order, or runs here: look for marks, rewrite the memberships, merge
 * neighbours of one class, then take the pupil out of his groups on the days that changed. Many
 * routines act on the current record of a table, so the caller must position it first.
 */
#include "tables/viescolaire/RelationsClasseEleve.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Niveaux.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"

namespace RelationsClasseEleve_detail {
namespace R = DispositionRelationClasseEleve;

TypeDescriptionTable Description() {
  using G = GenreChampImage;
  // The copied block starts at the start date and runs 16 bytes, so it carries both dates. Both
  // indexes end with the end date, which lets a search for one class or pupil skip the memberships
  // already over.
  return {"TableRelationClasseEleve",
          NumeroTable::RelationClasseEleve,
          0x2d,
          R::Taille,
          32,
          // Class 0 is "no class": a class that has gone must not go as it.
          {{G::Lien, R::Classe, 4, 4, NumeroTable::Classe, true},
           {G::Lien, R::Eleve, 8, 4, NumeroTable::Eleve},
           {G::Copie, R::Debut, 16, 16}},
          {{false, {{R::Classe, 4, &ComparaisonCardinaux}, {R::Fin, 8, &ComparaisonDates}}},
           {false, {{R::Eleve, 4, &ComparaisonCardinaux}, {R::Fin, 8, &ComparaisonDates}}}}};
}

// A copy of one membership that stays valid when the table moves to another record; Numero is what
// leads back to the record to change it.
struct TPeriode {
  uint32_t Numero;
  uint32_t Classe, Eleve;
  TDateTime Debut, Fin;
};

// Copies the current membership; without a record buffer it gives all zeros.
TPeriode LirePeriode() {
  const uint8_t* e = UniteRelationClasseEleve.Enregistrement();
  TPeriode p{};
  if (!e) return p;
  p.Numero = XiNumeroCourant(UniteRelationClasseEleve.Handle());
  std::memcpy(&p.Classe, e + R::Classe, 4);
  std::memcpy(&p.Eleve, e + R::Eleve, 4);
  std::memcpy(&p.Debut, e + R::Debut, 8);
  std::memcpy(&p.Fin, e + R::Fin, 8);
  return p;
}

// Memberships of index 2 (class) or 3 (pupil) of aCle whose end is at least aFinMinimale, in end order.
std::vector<TPeriode> Chercher(uint32_t aIndex, uint32_t aCle, TDateTime aFinMinimale) {
  std::vector<TPeriode> r;
  uint8_t* e = UniteRelationClasseEleve.Enregistrement();
  // Key 0 means no class or no pupil, so it matches nothing.
  if (!e || aCle == 0) return r;
  const uint16_t lChamp = aIndex == 2 ? R::Classe : R::Eleve;
  UniteRelationClasseEleve.EmpilerPosition();
  // The table's own record buffer serves as the search key, which overwrites the current record;
  // hence the position pushed before and popped after.
  std::memset(e, 0, R::Taille);
  std::memcpy(e + lChamp, &aCle, 4);
  std::memcpy(e + R::Fin, &aFinMinimale, 8);
  XiChercher(e, aIndex);
  while (StatutXi > 0) {
    const TPeriode p = LirePeriode();
    // The index groups the entries by class or pupil, so the first entry with another key ends the
    // run.
    if ((aIndex == 2 ? p.Classe : p.Eleve) != aCle) break;
    r.push_back(p);
    XiSuivant(e, aIndex);
  }
  UniteRelationClasseEleve.DepilerPosition();
  return r;
}

// Moves to the membership of p and sends a full image with its class and dates replaced; the pupil
// stays. False when the record is no longer there or the change is refused.
bool Modifier(const TPeriode& p, uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  if (!UniteRelationClasseEleve.AllerA(p.Numero)) return false;
  std::vector<uint8_t> e(UniteRelationClasseEleve.Enregistrement(),
                         UniteRelationClasseEleve.Enregistrement() + R::Taille);
  std::memcpy(e.data() + R::Classe, &aClasse, 4);
  std::memcpy(e.data() + R::Debut, &aDebut, 8);
  std::memcpy(e.data() + R::Fin, &aFin, 8);
  return ModifierRelationClasseEleve(e.data());
}

bool Parcourir(TUniteTable& aCible, const std::vector<TPeriode>& aPeriodes, bool aClasse, TypeRappelTable aRappel,
               void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  std::vector<TypeLienAppartenance> lLiens;
  // Each link pairs the record to visit with the membership that leads to it. Both bounds are
  // inclusive: a membership of days 0 to 9 meets a range that starts on day 9, not one that starts
  // on day 10.
  for (const TPeriode& p : aPeriodes)
    if (p.Debut <= aFin && p.Fin >= aDebut) lLiens.push_back({aClasse ? p.Classe : p.Eleve, p.Numero});
  return ParcourirAppartenances(aCible, UniteRelationClasseEleve, lLiens, aDirect, aRappel, aDonnees);
}

// Joins memberships of the same class that follow each other without a gap: 0 to 9 and 10 to 20
// become 0 to 20. The list is a snapshot in end order, so it can be walked while records are
// deleted.
void Fusionner(uint32_t aEleve) {
  bool lAvecPrecedent = false;
  TPeriode lPrecedent{};
  for (TPeriode p : Chercher(3, aEleve, -1e300)) {
    // The previous one goes, then the next one takes its days: no day is
    // held twice at any step. The next one refused them: the previous one is
    // made again over its days.
    if (lAvecPrecedent && p.Classe == lPrecedent.Classe && lPrecedent.Fin + 1 == p.Debut &&
        UniteRelationClasseEleve.AllerA(p.Numero) && UniteRelationClasseEleve.AllerA(lPrecedent.Numero) &&
        DetruireRelationClasseEleve()) {
      TJournalReprise j;
      const TPeriode m = lPrecedent;
      j.Noter([m] { return CreerRelationClasseEleve(m.Classe, m.Eleve, m.Debut, m.Fin); });
      if (UniteRelationClasseEleve.AllerA(p.Numero) && ModifierDateDebutRelationClasseEleve(lPrecedent.Debut)) {
        j.Valider();
        // The copy takes the new start too, so that a third adjacent membership joins the whole: 0
        // to 9, 10 to 20 and 21 to 30 end as 0 to 30.
        p.Debut = lPrecedent.Debut;
      } else {
        j.Defaire();
      }
    }
    lPrecedent = p;
    lAvecPrecedent = true;
  }
}

// The current pupil's memberships over [aDe, aA] take aClasse (0: none).
// False when a split was refused: then nothing has changed.
bool ReaffecterClasseSurPeriode(uint32_t aEleve, uint32_t aClasse, TDateTime aDe, TDateTime aA) {
  // Taken before any change, to be compared with the classes held afterwards.
  const std::vector<uint32_t> lAvant = ClassesDEleveSurPeriode(aEleve, aDe, aA);
  TDateTime e = aDe;
  bool lFini = false;
  // Each pass moves e forward or shortens a membership; the guard bounds a corrupt table.
  for (size_t lGarde = 3 * UniteRelationClasseEleve.Nombre() + 4; lGarde > 0 && !lFini && e <= aA; --lGarde) {
    // The table is searched again on each pass because the previous pass may have changed it. The
    // front one is the first membership that ends on or after e.
    const std::vector<TPeriode> l = Chercher(3, aEleve, e);
    if (l.empty()) break;
    const TPeriode m = l.front();
    // The next membership starts after the range, so the days from e to aA are free and the class
    // fills them.
    if (m.Debut > aA) {
      if (aClasse) CreerRelationClasseEleve(aClasse, aEleve, e, aA);
      lFini = true;
    } else if (e <= m.Debut && m.Fin <= aA) {
      // The days before it in the range belong to the class too.
      if (aClasse && e < m.Debut) CreerRelationClasseEleve(aClasse, aEleve, e, m.Debut - 1);
      if (aClasse) {
        Modifier(m, aClasse, m.Debut, m.Fin);
      } else if (UniteRelationClasseEleve.AllerA(m.Numero)) {
        DetruireRelationClasseEleve();
      }
      e = m.Fin + 1;
      // An open end is 2^63, where adding 1 to a double changes nothing: e would stay within an
      // open range, so the end is tested here as well.
      lFini = m.Fin >= aA;
    } else if (m.Debut < e) {
      // Split: the days after the range stay with the old class, in a part
      // made before the membership shrinks; without it nothing changes.
      if (m.Fin > aA && !CreerRelationClasseEleve(m.Classe, aEleve, aA + 1, m.Fin)) return false;
      Modifier(m, m.Classe, m.Debut, e - 1);
    } else if (m.Debut == e && m.Fin > aA) {
      Modifier(m, m.Classe, aA + 1, m.Fin);
    } else {  // e < start <= aA < end
      // The same class simply starts earlier: 12 to 30 with a range of 10 to 15 becomes 10 to 30.
      // For another class the gap 10 to 11 is filled and e becomes 12, so the next pass trims the
      // membership to 16 to 30.
      if (aClasse && aClasse == m.Classe) {
        Modifier(m, m.Classe, e, m.Fin);
        lFini = true;
      } else {
        if (aClasse) CreerRelationClasseEleve(aClasse, aEleve, e, m.Debut - 1);
        e = m.Debut;
      }
    }
  }
  // No membership ends on or after e any more, so the rest of the range is free. A pupil without
  // any membership gets the whole range here.
  if (!lFini && e <= aA && aClasse) CreerRelationClasseEleve(aClasse, aEleve, e, aA);
  // The passes may leave one class in several pieces, even when the pupil was already in it; they
  // are joined before the classes are compared.
  Fusionner(aEleve);
  std::vector<uint32_t> lApres = ClassesDEleveSurPeriode(aEleve, aDe, aA);
  std::vector<uint32_t> lQuittees, lRejointes;
  for (uint32_t k : lAvant)
    if (!std::count(lApres.begin(), lApres.end(), k)) lQuittees.push_back(k);
  for (uint32_t k : lApres)
    if (!std::count(lAvant.begin(), lAvant.end(), k)) lRejointes.push_back(k);
  if (!lQuittees.empty() || !lRejointes.empty()) {
    // The group numbers are gathered first, so that the procedure runs outside the walk. The pupil
    // has not left his groups yet at this point.
    std::vector<uint32_t> lGroupes;
    PourChaqueGroupeDEleve(
        [](void* d) {
          static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteGroupe.Handle()));
          return false;
        },
        &lGroupes, false, aDe, aA);
    for (uint32_t g : lGroupes) ProceduresRelationsClasse.ReattacherServicesDeGroupe(g, lQuittees, lRejointes);
  }
  RendreObsoletesAppreciationsDEleve();
  return true;
}
}  // namespace RelationsClasseEleve_detail

namespace RCE = RelationsClasseEleve_detail;

TUniteRelationClasseEleve UniteRelationClasseEleve(RelationsClasseEleve_detail::Description());
TypeProceduresRelationsClasse ProceduresRelationsClasse;

// Drops the bytes of the standard image that the order does not carry: bytes 4 to 11 hold the
// class and pupil idents, bytes 16 to 31 the two dates.
std::vector<uint8_t> TUniteRelationClasseEleve::RequeteCreation(const uint8_t* aEnregistrement) {
  std::vector<uint8_t> lImage = TUniteTable::RequeteCreation(aEnregistrement);
  std::vector<uint8_t> r(24);
  std::memcpy(r.data(), lImage.data() + 4, 8);
  std::memcpy(r.data() + 8, lImage.data() + 16, 16);
  return r;
}

// A record left without an end date is therefore open-ended.
void InitialiserRelationClasseEleve(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, RCE::R::Taille);
  std::memcpy(aEnregistrement + RCE::R::Fin, &FinOuverteRelation, 8);
}

bool CreerRelationClasseEleve(uint32_t aClasse, uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  std::vector<uint8_t> e(RCE::R::Taille);
  InitialiserRelationClasseEleve(e.data());
  std::memcpy(e.data() + RCE::R::Classe, &aClasse, 4);
  std::memcpy(e.data() + RCE::R::Eleve, &aEleve, 4);
  std::memcpy(e.data() + RCE::R::Debut, &aDebut, 8);
  std::memcpy(e.data() + RCE::R::Fin, &aFin, 8);
  // On the local road a membership needs both a class and a pupil, so 0 is refused for either. On
  // the server road these tests are skipped and the table's own creation decides.
  if (!LienEstHorsModeExclusif() && (aClasse == 0 || aEleve == 0 || !UniteClasse.Existe() || !UniteEleve.Existe()))
    return false;
  return UniteRelationClasseEleve.Creer(CM_CREER_RELATION_CLASSE_ELEVE, e.data());
}

bool ModifierRelationClasseEleve(const uint8_t* aEnregistrement) {
  return UniteRelationClasseEleve.Modifier(CM_MODIFIER_RELATION_CLASSE_ELEVE, aEnregistrement);
}

// Acts on the current membership, as the deletion below does; the caller moves to it first.
bool ModifierDateDebutRelationClasseEleve(TDateTime aDebut) {
  return UniteRelationClasseEleve.ModifierChamp(CM_MODIFIER_DATE_DEBUT_RELATION_CLASSE_ELEVE, RCE::R::Debut, &aDebut,
                                                8);
}

bool DetruireRelationClasseEleve() { return UniteRelationClasseEleve.Supprimer(CM_DETRUIRE_RELATION_CLASSE_ELEVE); }

bool AffecterEleveALaClasse(uint32_t aEleve, uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  if (LienEstHorsModeExclusif()) {
    uint8_t lDonnees[24] = {};
    uint32_t lClasse = 0, lEleve = 0;
    // Class 0 is "no class": an unknown class must not go as it.
    if (!IdentDeLienResolu(NumeroTable::Classe, aClasse, lClasse) ||
        !IdentDeLienResolu(NumeroTable::Eleve, aEleve, lEleve) || lEleve == 0)
      return false;
    std::memcpy(lDonnees, &lClasse, 4);
    std::memcpy(lDonnees + 4, &lEleve, 4);
    std::memcpy(lDonnees + 8, &aDebut, 8);
    std::memcpy(lDonnees + 16, &aFin, 8);
    EmpilerCommande(CM_AFFECTER_ELEVE_A_LA_CLASSE);
    const bool r = LienRequete(CM_AFFECTER_ELEVE_A_LA_CLASSE, 0, sizeof lDonnees, lDonnees, true) != 0;
    DepilerCommande();
    return r;
  }
  // A single day, with equal bounds, is a valid range.
  if (!UniteRelationClasseEleve.Existe() || aDebut > aFin) return false;
  if (aClasse && !UniteClasse.AllerA(aClasse)) return false;
  if (!UniteEleve.AllerA(aEleve)) return false;
  // Marks in the range keep everything as it is, yet the answer is true: true does not prove that
  // the class changed.
  if (ProceduresRelationsClasse.EleveAvecNotesSurPeriode(aEleve, aDebut, aFin)) return true;
  UniteRelationClasseEleve.EmpilerPosition();
  // The pupil leaves his groups over the days he changes class (the whole
  // range without a class, else the days another class held him), once the
  // change is made: a refused split leaves his groups as they were.
  std::vector<std::pair<TDateTime, TDateTime>> lChangements;
  if (!aClasse) {
    lChangements.emplace_back(aDebut, aFin);
  } else {
    // Read before the change, while the memberships still name the old classes. With A on days 0
    // to 9, B on 10 to 19 and A from 20, giving B over 5 to 25 yields 5 to 9 and 20 to 25. Days
    // without a class count as no change.
    for (const RCE::TPeriode& p : RCE::Chercher(3, aEleve, aDebut))
      if (p.Debut <= aFin && p.Classe != aClasse)
        lChangements.emplace_back(std::max(p.Debut, aDebut), std::min(p.Fin, aFin));
  }
  // The group walk and the appraisals work on the current pupil, not on a number passed to them.
  UniteEleve.AllerA(aEleve);
  const bool lFait = RCE::ReaffecterClasseSurPeriode(aEleve, aClasse, aDebut, aFin);
  if (lFait) {
    for (const auto& [lDe, lA] : lChangements) {
      UniteEleve.AllerA(aEleve);
      RetirerEleveDesGroupesSurPeriode(lDe, lA);
    }
    MarquerBaseModifiee();
  }
  UniteRelationClasseEleve.DepilerPosition();
  return lFait;
}

// The set sorts the numbers and drops duplicates; memberships of class 0 are left out.
std::vector<uint32_t> ClassesDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  std::set<uint32_t> s;
  for (const RCE::TPeriode& p : RCE::Chercher(3, aEleve, aDebut))
    if (p.Debut <= aFin && p.Classe) s.insert(p.Classe);
  return {s.begin(), s.end()};
}

bool PourChaqueClasseDEleve(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  return RCE::Parcourir(UniteClasse, RCE::Chercher(3, lEleve, aDebut), true, aRappel, aDonnees, aDirect, aDebut, aFin);
}

bool PourChaqueEleveDeClasse(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lClasse == 0) return false;
  return RCE::Parcourir(UniteEleve, RCE::Chercher(2, lClasse, aDebut), false, aRappel, aDonnees, aDirect, aDebut, aFin);
}

namespace RelationsClasseEleve_detail {
// Returning false lets the walk go on to the next record.
bool CompterRCE(void* d) {
  ++*static_cast<uint32_t*>(d);
  return false;
}
}  // namespace RelationsClasseEleve_detail

uint32_t NombreClassesDEleve(TDateTime aDebut, TDateTime aFin) {
  uint32_t n = 0;
  // Collect mode counts distinct classes: a pupil in A, then B, then A again counts 2.
  PourChaqueClasseDEleve(&RCE::CompterRCE, &n, false, aDebut, aFin);
  return n;
}

uint32_t NombreElevesDeClasse(TDateTime aDebut, TDateTime aFin) {
  uint32_t n = 0;
  PourChaqueEleveDeClasse(&RCE::CompterRCE, &n, false, aDebut, aFin);
  return n;
}

uint32_t NombreElevesDeClassePour(uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  if (!UniteClasse.Existe()) return 0;
  UniteClasse.EmpilerPosition();
  const uint32_t n = UniteClasse.AllerA(aClasse) ? NombreElevesDeClasse(aDebut, aFin) : 0;
  UniteClasse.DepilerPosition();
  return n;
}

// End order makes the first membership that meets the range the earliest one; 0 when none does.
uint32_t PremiereClasseDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  for (const RCE::TPeriode& p : RCE::Chercher(3, aEleve, aDebut))
    if (p.Debut <= aFin) return p.Classe;
  return 0;
}

// Keeps overwriting the result, so the latest membership that meets the range wins.
uint32_t DerniereClasseDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  uint32_t r = 0;
  for (const RCE::TPeriode& p : RCE::Chercher(3, aEleve, aDebut))
    if (p.Debut <= aFin) r = p.Classe;
  return r;
}

uint32_t ClasseDEleveALaDate(TDateTime aDate) {
  return PremiereClasseDEleveSurPeriode(UniteEleve.NumeroCourant(), aDate, aDate);
}

uint32_t ClasseDEleveALaDatePour(uint32_t aEleve, TDateTime aDate) {
  return PremiereClasseDEleveSurPeriode(aEleve, aDate, aDate);
}

bool EleveDansClasseSurPeriode(uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  // Otherwise a membership stored with class 0 would match.
  if (aClasse == 0) return false;
  for (const RCE::TPeriode& p : RCE::Chercher(3, UniteEleve.NumeroCourant(), aDebut))
    if (p.Debut <= aFin && p.Classe == aClasse) return true;
  return false;
}

bool EleveDansClasseALaDate(uint32_t aClasse, TDateTime aDate) {
  return EleveDansClasseSurPeriode(aClasse, aDate, aDate);
}

bool EleveEnTroisieme() {
  const TDateTime P = Parametres().PremiereDate;
  // Both bounds count, so this spans 365 days from the first date. A pupil who changed class is
  // judged by his last one.
  const uint32_t lClasse = DerniereClasseDEleveSurPeriode(UniteEleve.NumeroCourant(), P, P + 364);
  if (lClasse == 0 || !UniteClasse.Existe() || !UniteNiveau.Existe()) return false;
  UniteClasse.EmpilerPosition();
  UniteNiveau.EmpilerPosition();
  bool r = false;
  if (UniteClasse.AllerA(lClasse) && UniteNiveau.AllerA(UniteClasse.Valeur32(DispositionClasse::Niveau)))
    r = UniteNiveau.Texte(DispositionNiveau::Code, 10) == "3EME";
  UniteNiveau.DepilerPosition();
  UniteClasse.DepilerPosition();
  return r;
}

// Moves to the pupil only for the count, then restores the position. Without a marks table the
// answer is false, which lets an assignment go ahead.
bool EleveAvecNotesSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  if (!UniteEleve.Existe() || !UniteNoteDEleve.Existe()) return false;
  UniteEleve.EmpilerPosition();
  const bool r = UniteEleve.AllerA(aEleve) && NombreNotesDEleveSurPeriode(aDebut, aFin) > 0;
  UniteEleve.DepilerPosition();
  return r;
}
