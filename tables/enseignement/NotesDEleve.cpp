// Marks taken by class, and the assessments of a teacher.
#include <cstring>
#include <set>
#include <vector>

#include "store/Xi.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

// The assessment is loaded only for its date, between a push and a pop, so the caller's current
// assessment is kept. The pupil's class on that date decides, not a later one; a missing class,
// mark or assessment gives false.
bool NoteDansClasseCourante() {
  namespace DN = DispositionNoteDEleve;
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lClasse == 0 || UniteNoteDEleve.NumeroCourant() == 0 || !UniteDevoir.Existe()) return false;
  TDateTime lDate = 0;
  UniteDevoir.EmpilerPosition();
  const bool lCharge = UniteDevoir.AllerA(UniteNoteDEleve.Valeur32(DN::Devoir));
  if (lCharge) std::memcpy(&lDate, UniteDevoir.Enregistrement() + DispositionDevoir::Date, 8);
  UniteDevoir.DepilerPosition();
  return lCharge && ClasseDEleveALaDatePour(UniteNoteDEleve.Valeur32(DN::Eleve), lDate) == lClasse;
}

// Returns false whether or not the mark was removed, because true would end the walk before the
// remaining marks are seen.
bool SupprimerNoteDEleveDeClasse(void* aDonnees) {
  const auto* d = static_cast<const TypeSuppressionNotesDeClasse*>(aDonnees);
  if (!d || !UniteClasse.AllerA(d->Classe)) return false;
  if (NoteDansClasseCourante()) SupprimerNoteDEleve(d->Recalculer);
  return false;
}

bool SupprimerNotesDeClasseDevoir(void* aDonnees) {
  if (UniteDevoir.NumeroCourant() == 0) return false;
  UniteClasse.EmpilerPosition();
  PourChaqueNoteDeDevoir(&SupprimerNoteDEleveDeClasse, aDonnees);
  UniteClasse.DepilerPosition();
  // Computed once after the walk, so the average follows the remaining marks even when Recalculer
  // is false.
  CalculerMoyenneEtEcartTypeDevoir();
  return false;
}

bool PourChaqueDevoirDeProfesseur(TypeRappelTable aRappel, void* aDonnees) {
  struct T {
    TypeRappelTable Rappel;
    void* Donnees;
  } t{aRappel, aDonnees};
  if (!UniteDevoir.Existe()) return false;
  UniteDevoir.EmpilerPosition();
  // The services walk takes one callback and one pointer, so the caller's pair travels in t; a
  // true answer from the inner walk ends the outer one too.
  const bool r = PourChaqueServiceDeProfesseur(
      [](void* d) {
        const T* t = static_cast<const T*>(d);
        return PourChaqueDevoirDeService(t->Rappel, t->Donnees);
      },
      &t);
  UniteDevoir.DepilerPosition();
  return r;
}

uint32_t NombreDevoirsDeProfesseur() {
  // A set of idents, so an assessment met through several services counts once.
  std::set<uint32_t> lDevoirs;
  PourChaqueDevoirDeProfesseur(
      [](void* d) {
        static_cast<std::set<uint32_t>*>(d)->insert(UniteDevoir.Ident());
        return false;
      },
      &lDevoirs);
  return static_cast<uint32_t>(lDevoirs.size());
}
