#include "tables/enseignement/RemplissagesPeriodes.h"

#include <cstdint>

#include "store/Xi.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/RemplissagesSelection.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/EcnSelection.h"

namespace RemplissagesPeriodes_detail {
int32_t NombreLignes() { return static_cast<int32_t>(XiNombre(TableSelection)); }

uint32_t ClasseDuServiceCourant() {
  return UniteService.NumeroCourant() != 0 ? UniteService.Valeur32(DispositionService::Classe) : 0;
}

// The class, at the pupil lists' context date, of the current group's first pupil.
uint32_t ClassePremierEleveDuGroupe() {
  if (UniteGroupe.NumeroCourant() == 0 || !UniteEleve.Existe()) return 0;
  const TDateTime lDate = ContexteSelectionEleves.Debut;
  uint32_t lEleve = 0;
  PourChaqueEleveDeGroupe(
      [](void* d) {
        *static_cast<uint32_t*>(d) = UniteEleve.NumeroCourant();
        return true;
      },
      &lEleve, true, lDate, ContexteSelectionEleves.Fin);
  return lEleve != 0 ? ClasseDEleveALaDatePour(lEleve, lDate) : 0;
}

uint8_t GenreNotationClasse(uint32_t aClasse) {
  UniteClasse.EmpilerPosition();
  const uint8_t r = UniteClasse.AllerA(aClasse) ? UniteClasse.Octet(DispositionClasse::GenreNotation) : 0;
  UniteClasse.DepilerPosition();
  return r;
}

// Kinds 19 and 43: the fixed periods of the class's kind, then the school's
// own periods (first in index 3, whole-year flag set); a period may be chosen
// only while the service is active in it and its grades are open for the class.
void RemplirPeriodesDeClasse(uint8_t aGenre) {
  uint32_t lClasse = ClasseDuServiceCourant();
  if (lClasse == 0 && aGenre == 43) lClasse = ClassePremierEleveDuGroupe();
  if (lClasse == 0 || !UniteClasse.Existe()) return;
  PremierRemplissageSelection = false;
  if (FicheSelection()->VideAutorise) InsererLigneSelection({.Choix = true, .Element = true, .Genre = aGenre});
  const auto lAjouter = [lClasse](uint32_t aPeriode) {
    InsererLigneSelection(
        {.Choix = true,
         .Element = PeriodeActiveService(aPeriode) && NotesClotureesPeriodeClasse(aPeriode, lClasse) == 0,
         .Genre = 13,
         .Numero = static_cast<int32_t>(aPeriode),
         .Ordre = NombreLignes()});
  };
  switch (GenreNotationClasse(lClasse)) {
    case 1:
      for (uint32_t p : {1u, 2u, 3u}) lAjouter(p);
      break;
    case 2:
      for (uint32_t p : {4u, 5u}) lAjouter(p);
      break;
    case 3:
      lAjouter(6);
      break;
    default:
      break;
  }
  void* h = UnitePeriode.Handle();
  if (!h) return;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, 3); ok; ok = XiSuivant(h, 3)) {
    if (UnitePeriode.Octet(DispositionPeriode::AnneeEntiere) == 0) break;
    lAjouter(XiNumeroCourant(h));
  }
  XiRestaurerPosition(h);
}

// Kind 20: the current service's relations whose flag is set and whose period
// applies to the service; the relation without period names none and is left out.
void RemplirRelationsPeriodes() {
  if (UniteService.NumeroCourant() == 0 || !UniteRelationPeriodeService.Existe() || !UnitePeriode.Existe()) return;
  PourChaqueRelationPeriodeServiceDeService(
      [](void*) {
        namespace PS = DispositionRelationPeriodeService;
        PremierRemplissageSelection = false;
        if (UniteRelationPeriodeService.Octet(PS::DrapeauLibre) == 0) return false;
        if (UniteRelationPeriodeService.Valeur32(PS::Periode) == 0 || !PeriodeConcerneService()) return false;
        InsererLigneSelection({.Element = true,
                               .Valeur = static_cast<uint8_t>(UniteRelationPeriodeService.Valeur32(PS::ValeurLibre)),
                               .Genre = 20,
                               .Numero = static_cast<int32_t>(UniteRelationPeriodeService.NumeroCourant()),
                               .Ordre = NombreLignes()});
        return false;
      },
      nullptr);
}

// Kind 21: the periods in which the current service is active; the value says
// whether every selected service is, and only the periods that apply to the
// service are items.
void RemplirPeriodesActives() {
  if (UniteService.NumeroCourant() == 0 || !UnitePeriode.Existe()) return;
  PourChaquePeriode(
      [](void*) {
        PremierRemplissageSelection = false;
        const uint32_t p = UnitePeriode.NumeroCourant();
        if (!PeriodeActiveService(p)) return false;
        InsererLigneSelection({.Element = PeriodeConcerneService(),
                               .Valeur = TousServicesActifsPeriode(),
                               .Genre = 21,
                               .Numero = static_cast<int32_t>(p),
                               .Ordre = NombreLignes()});
        return false;
      },
      nullptr);
}
}  // namespace RemplissagesPeriodes_detail

void EnregistrerRemplissagesPeriodes() {
  using namespace RemplissagesPeriodes_detail;
  FillerSelection[19] = [] { RemplirPeriodesDeClasse(19); };
  FillerSelection[43] = [] { RemplirPeriodesDeClasse(43); };
  FillerSelection[20] = &RemplirRelationsPeriodes;
  FillerSelection[21] = &RemplirPeriodesActives;
}

void RetirerRemplissagesPeriodes() {
  for (uint8_t g : {19, 20, 21, 43}) FillerSelection[g] = nullptr;
}
