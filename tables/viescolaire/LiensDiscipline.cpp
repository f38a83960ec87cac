/*
 * Fills the procedure slots through which absences and discipline tables call each other. Most of
 * the work is translation: the absence side passes idents, while the discipline side wants a
 * record number or a current absence, so the slots look the absence up and put the cursor back
 * afterwards. RelierAbsencesEtDiscipline has to run before either side uses its slots.
 */
#include "tables/viescolaire/LiensDiscipline.h"

#include <algorithm>

#include "store/Xi.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/personnes/Eleves.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace LiensDiscipline_detail {

// The absences name each other by ident, the discipline tables by record number.
uint32_t NumeroAbsence(uint32_t aIdent) {
  UniteAbsence.EmpilerPosition();
  // An unknown ident gives 0, which callers can test as "no absence".
  const uint32_t n = UniteAbsence.Trouver(aIdent) ? UniteAbsence.NumeroCourant() : 0;
  UniteAbsence.DepilerPosition();
  return n;
}

// Runs aAction with absence aIdent current, the absence cursor kept.
template <typename F>
void SurAbsence(uint32_t aIdent, F aAction) {
  UniteAbsence.EmpilerPosition();
  if (UniteAbsence.Trouver(aIdent)) aAction();
  UniteAbsence.DepilerPosition();
}

}  // namespace LiensDiscipline_detail

void RelierAbsencesEtDiscipline() {
  using namespace LiensDiscipline_detail;
  ProceduresAbsences.CreerSuiviAbsence = [](uint32_t aIdent) { SurAbsence(aIdent, [] { CreerSuivisDAbsence(); }); };
  ProceduresAbsences.SupprimerSuivisAbsence = [](uint32_t aIdent) {
    SurAbsence(aIdent, [] { SupprimerSuivisDAbsence(); });
  };
  ProceduresAbsences.SupprimerElementsDossierAbsence = [](uint32_t aIdent) {
    // An absence that is not found has no elements to delete, so number 0 is not passed on.
    if (const uint32_t n = NumeroAbsence(aIdent)) SupprimerElementsDeCible(GenreElementDossier::Absence, n, 1);
  };
  ProceduresAbsences.CopierElementsLies = [](uint32_t aAncienne, uint32_t aNouvelle, TJournalReprise& aJournal) {
    return CopierElementsLiesAbsence(static_cast<int32_t>(NumeroAbsence(aAncienne)),
                                     static_cast<int32_t>(NumeroAbsence(aNouvelle)), aJournal);
  };
  ProceduresAbsences.ClicherElementsLies = [](uint32_t aAbsence) {
    // The snapshot is taken at once, while the old absence can still be found. The new absence's
    // ident is translated later, when the returned function runs, and that function keeps its own
    // copy of lRefaire.
    const std::function<bool(int32_t)> lRefaire =
        ClicheElementsLiesAbsence(static_cast<int32_t>(NumeroAbsence(aAbsence)));
    return std::function<bool(uint32_t)>(
        [lRefaire](uint32_t aNouvelle) { return lRefaire(static_cast<int32_t>(NumeroAbsence(aNouvelle))); });
  };
  ProceduresAbsences.PlaceDernierRetardEleve = [](uint32_t aEleve) {
    UniteEleve.EmpilerPosition();
    // Place 0 is a place: a pupil without lateness answers -1.
    const int32_t lPlace = UniteEleve.AllerA(aEleve) && DernierRetardEleve() != 0 ? PlaceDernierRetardEleve() : -1;
    UniteEleve.DepilerPosition();
    return lPlace;
  };

  ProceduresDiscipline.AbsenceCourante = [] { return UniteAbsence.NumeroCourant(); };
  ProceduresDiscipline.PlacesDeCoursDEleveDansIntervalle = [](int32_t aPremiere, int32_t aDerniere) -> uint32_t {
    // A negative start is raised to 0 before the conversion, as -1 would become 4294967295 when
    // unsigned; a negative or reversed end leaves no place to count.
    if (aDerniere < 0 || aDerniere < aPremiere) return 0;
    const int32_t n = PlacesDeCoursDEleveDansIntervalle(static_cast<uint32_t>(std::max(aPremiere, 0)),
                                                        static_cast<uint32_t>(aDerniere));
    return n > 0 ? static_cast<uint32_t>(n) : 0;
  };
  ProceduresDiscipline.AbsenceOuverteDEleve = [](int32_t& aPremierePlace) {
    UniteAbsence.EmpilerPosition();
    const bool lOuverte = PositionnerSurAbsenceOuverteDEleve();
    // The place is read before the cursor is restored, and the caller's variable stays untouched
    // when no absence is open.
    if (lOuverte) aPremierePlace = static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut));
    UniteAbsence.DepilerPosition();
    return lOuverte;
  };
  ProceduresDiscipline.PourChaqueClasseDEleve = &PourChaqueClasseDEleve;
}
