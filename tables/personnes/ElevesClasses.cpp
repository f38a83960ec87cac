// The pupils' routines that read their dated class and group memberships.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "link/NetXi.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace ElevesClasses_detail {

// The class table is put back where it stood, so callers can ask for a name in the middle of their
// own walk over classes. Class 0, a table that does not exist and a number that is not found each
// give an empty text.
std::string NomDeClasse(uint32_t aClasse) {
  if (aClasse == 0 || !UniteClasse.Existe()) return {};
  UniteClasse.EmpilerPosition();
  const std::string r = UniteClasse.AllerA(aClasse) ? UniteClasse.Texte(DispositionClasse::Nom, 30) : std::string();
  UniteClasse.DepilerPosition();
  return r;
}

// Copies the group numbers out before anything is changed: the callers below add and remove
// memberships, which must not happen while the walk is still running over them. The callback
// returns false to keep the walk going to its end.
std::vector<uint32_t> GroupesDEleve(TDateTime aDebut, TDateTime aFin) {
  std::vector<uint32_t> r;
  PourChaqueGroupeDEleve(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteGroupe.Handle()));
        return false;
      },
      &r, false, aDebut, aFin);
  return r;
}

// The rule for one service (the service table positioned on it).
bool InscritAuServiceCourant(uint32_t aClasse, TDateTime aDebut, TDateTime aFin, int aProfondeur);
// Carries the question through the void pointer of the walk callback and brings the answer back in
// Trouve, which stays false when no service is attached.
struct TRattache {
  uint32_t Classe;
  TDateTime Debut, Fin;
  int Profondeur;
  bool Trouve = false;
};
// Returning the answer itself ends the walk at the first attached service that accepts the pupil.
bool EssayerRattache(void* d) {
  TRattache& t = *static_cast<TRattache*>(d);
  t.Trouve = InscritAuServiceCourant(t.Classe, t.Debut, t.Fin, t.Profondeur);
  return t.Trouve;
}
// A service with a class is decided here, from the current pupil's dated memberships. One without
// a class asks its attached services, which come back here one level deeper through
// EssayerRattache, and a single acceptance is enough.
bool InscritAuServiceCourant(uint32_t aClasse, TDateTime aDebut, TDateTime aFin, int aProfondeur) {
  namespace S = DispositionService;
  const uint32_t lClasse = UniteService.Valeur32(S::Classe), lGroupe = UniteService.Valeur32(S::Groupe);
  if (lClasse != 0) {
    // A non-zero aClasse replaces the service's own class: with aClasse 7 and a service of class
    // 5, membership of class 7 is tested.
    const uint32_t k = aClasse ? aClasse : lClasse;
    // A service with both a class and a group needs both memberships; the group alone is not
    // enough.
    if (lGroupe != 0 && !EleveDansGroupe(lGroupe, aDebut, aFin)) return false;
    return EleveDansClasseSurPeriode(k, aDebut, aFin);
  }
  // Attached services; a loop in the attachments stops at a bounded depth.
  if (aProfondeur > 16) return false;
  TRattache t{aClasse, aDebut, aFin, aProfondeur + 1};
  PourChaqueServiceRattache(&EssayerRattache, &t);
  return t.Trouve;
}
}  // namespace ElevesClasses_detail

namespace ECD = ElevesClasses_detail;

// Works on the current teacher and the current pupil. The teacher's number is copied first, and
// the walk then stops at the first of the pupil's services that carries it.
bool EleveDeProfesseurSurPeriode(TDateTime aDebut, TDateTime aFin) {
  if (!UniteProfesseur.Existe()) return false;
  uint32_t lProfesseur = XiNumeroCourant(UniteProfesseur.Handle());
  if (lProfesseur == 0) return false;
  return PourChaqueServiceDEleve(
      [](void* d) { return UniteService.Valeur32(DispositionService::Professeur) == *static_cast<uint32_t*>(d); },
      &lProfesseur, aDebut, aFin);
}

bool EleveDeProfesseurALaDate(TDateTime aJour) { return EleveDeProfesseurSurPeriode(aJour, aJour); }

// Works on the current pupil. One flagged Historique gets a translated label in place of class
// names, whatever the period.
void LibelleClassesEleve(std::string& aTexte, TDateTime aDebut, TDateTime aFin) {
  aTexte.clear();
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return;
  if (UniteEleve.Octet(DispositionEleve::Historique)) {
    aTexte = TraduireCle("ZelEleveHistorique");
    return;
  }
  const std::vector<uint32_t> lClasses = ClassesDEleveSurPeriode(lEleve, aDebut, aFin);
  if (lClasses.empty()) return;
  // Named in the order classes are listed (index 2), not in record order.
  for (uint32_t k : UniteClasse.NumerosAvecCle(2, {})) {
    // The binary search needs lClasses in ascending order; with another order, classes would be
    // dropped from the text without any error.
    if (!std::binary_search(lClasses.begin(), lClasses.end(), k)) continue;
    if (!aTexte.empty()) aTexte += ", ";
    aTexte += ECD::NomDeClasse(k);
  }
}

// Gives a single class name. For a pupil flagged Historique the dates are not used: the class
// comes from the first history record the walk delivers.
void NomClasseEleve(std::string& aTexte, TDateTime aDebut, TDateTime aFin) {
  aTexte.clear();
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return;
  if (UniteEleve.Octet(DispositionEleve::Historique)) {
    std::vector<uint32_t> lClasses;
    PourChaqueHistoriqueDEleve(
        [](void* d) {
          static_cast<std::vector<uint32_t>*>(d)->push_back(UniteHistorique.Valeur32(DispositionHistorique::Classe));
          // True ends the walk, so at most one class is collected.
          return true;
        },
        &lClasses, -1, true);
    if (!lClasses.empty()) aTexte = ECD::NomDeClasse(lClasses.front());
    return;
  }
  aTexte = ECD::NomDeClasse(ClasseDEleveSurPeriode(lEleve, aDebut, aFin));
}

// Both the move to aService and the walk over attached services can shift the service table, hence
// the saved position. An unknown service number answers no.
bool EleveInscritAuService(uint32_t aService, uint32_t aClasse, TDateTime aDebut, TDateTime aFin) {
  if (!UniteService.Existe() || UniteEleve.NumeroCourant() == 0) return false;
  UniteService.EmpilerPosition();
  const bool r = UniteService.AllerA(aService) && ECD::InscritAuServiceCourant(aClasse, aDebut, aFin, 0);
  UniteService.DepilerPosition();
  return r;
}

void RetirerEleveDesGroupesSurPeriode(TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return;
  // Each removal keeps the group services' class parts in step; the class
  // memberships are the class assignment's, which calls this.
  for (uint32_t g : ECD::GroupesDEleve(aDebut, aFin)) RetirerEleveDuGroupe(lEleve, g, aDebut, aFin);
  // Puts the pupil table back on this pupil, wherever the removals left it.
  UniteEleve.AllerA(lEleve);
}

// A year covers 365 days, from its first date to that date + 364. Moving from O = 1000 to N = 990
// removes [1355, 1364] and adds [990, 999]; moving to N = 1010 removes [1000, 1009] and adds
// [1365, 1374].
void RecalerElevesSurPremiereDate(TDateTime O, TDateTime N) {
  if (N == O || !UniteEleve.Existe()) return;
  DebuterModificationLocale(true, true);
  // Numbers are gathered first, so the membership changes below do not run inside a walk over the
  // pupils.
  std::vector<uint32_t> lEleves;
  UniteEleve.PourChaque(
      0,
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteEleve.Handle()));
        return false;
      },
      &lEleves);
  UniteEleve.EmpilerPosition();
  for (uint32_t e : lEleves) {
    if (!UniteEleve.AllerA(e)) continue;
    uint32_t K1 = ClasseDEleveALaDate(O);
    // A move of more than 364 days leaves no overlap between the two years, so a pupil without a
    // class on the boundary day falls back on a class from the whole open period.
    if (K1 == 0 && O > N + 364) K1 = PremiereClasseDEleveSurPeriode(e, 0, FinOuverteRelation);
    uint32_t K2 = ClasseDEleveALaDate(O + 364);
    if (K2 == 0 && N > O + 364) K2 = ClasseDEleveSurPeriode(e, 0, FinOuverteRelation);
    // What leaves the year: [N + 365, O + 364] when it starts earlier, [O, N - 1] when later.
    const bool lPlusTot = O >= N;
    const TDateTime lRetraitDe = lPlusTot ? N + 365 : O, lRetraitA = lPlusTot ? O + 364 : N - 1;
    const uint32_t K = lPlusTot ? K1 : K2;
    // Read before any removal: when the move exceeds 364 days, the boundary day lies inside the
    // withdrawn period and its groups would already be gone.
    const std::vector<uint32_t> G1 =
        K ? ECD::GroupesDEleve(lPlusTot ? O : O + 364, lPlusTot ? O : O + 364) : std::vector<uint32_t>();
    const std::vector<uint32_t> G2 = ECD::GroupesDEleve(lRetraitDe, lRetraitA);
    // Class 0 takes the pupil out of the class for these days; the groups are then left for the
    // same days.
    AffecterEleveALaClasse(e, 0, lRetraitDe, lRetraitA);
    for (uint32_t g : G2) RetirerEleveDuGroupe(e, g, lRetraitDe, lRetraitA);
    // What joins it: [N, min(N + 364, O - 1)] or [max(N, O + 365), N + 364], in the old first / last class.
    const TDateTime lAjoutDe = lPlusTot ? N : std::max(N, O + 365),
                    lAjoutA = lPlusTot ? std::min(N + 364, O - 1) : N + 364;
    // Without a boundary class the added days stay empty, with neither class nor groups.
    if (K && lAjoutDe <= lAjoutA) {
      AffecterEleveALaClasse(e, K, lAjoutDe, lAjoutA);
      for (uint32_t g : G1) AjouterEleveAuGroupe(e, g, lAjoutDe, lAjoutA);
    }
  }
  UniteEleve.DepilerPosition();
  TerminerModificationLocale(nullptr);
}
