// Period settings of classes, services and pupils: per class and period the
// report-card model, coefficient, rounding and closures; per service and period
// (or without period) whether it is active and how its averages are made; per
// pupil and period-service relation the bonus. Queries answer their defaults
// when a relation is missing and keep every table position they move.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/ModeleTable.h"

namespace DispositionRelationPeriodeClasse {
constexpr uint16_t Classe = 8, Periode = 12, Bulletin = 16, Coefficient = 20, Arrondi = 22, NotesCloturees = 23,
                   AppreciationsCloturees = 24, Taille = 28;
}
namespace DispositionRelationPeriodeService {
constexpr uint16_t Service = 8, Periode = 12, Active = 16, MoyenneParSousMatiere = 17, AvecBonus = 18, NotesSupA10 = 19,
                   DrapeauLibre = 20, CoefficientService = 22, CoefficientNoteHaute = 24, CoefficientNoteBasse = 26,
                   Arrondi = 28, ArrondiMoyenneClasse = 29, ValeurLibre = 32, Taille = 36;
}
namespace DispositionRelationEleveService {
constexpr uint16_t Eleve = 8, RelationPeriodeService = 12, Bonus = 16, Taille = 20;
}

class TUniteRelationPeriodeService : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // The create order carries {period ident (0 for none), service ident}.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;

 protected:
  void CascadeSuppression() override;  // the pupils' bonus relations go first
};

extern TUniteTable UniteRelationPeriodeClasse;
extern TUniteRelationPeriodeService UniteRelationPeriodeService;
extern TUniteTable UniteRelationEleveService;
VESTRAL_ROUTINES_TABLE(RelationPeriodeClasse, UniteRelationPeriodeClasse)
VESTRAL_ROUTINES_TABLE(RelationPeriodeService, UniteRelationPeriodeService)
VESTRAL_ROUTINES_TABLE(RelationEleveService, UniteRelationEleveService)
inline bool TrouverRelationPeriodeService(uint32_t aIdent) { return UniteRelationPeriodeService.Trouver(aIdent); }

// Class-period relations (class: the current class unless given; record numbers).
bool TrouverRelationPeriodeClasse(uint32_t aPeriode);
uint32_t BulletinPeriodeClasse(uint32_t aPeriode);  // 0 (nil) when the period is not the class's kind
int16_t CoefficientPeriodeClasse(uint32_t aClasse, uint32_t aPeriode);  // 256 without relation
uint8_t NotesClotureesPeriodeClasse(uint32_t aPeriode, uint32_t aClasse);
uint8_t AppreciationsClotureesPeriodeClasse(uint32_t aPeriode, uint32_t aClasse);
bool NotesClotureesPourService(uint32_t aPeriode, uint32_t aService);
bool AppreciationsClotureesPourService(uint32_t aPeriode, uint32_t aService);
bool NotesOuAppreciationsClotureesPourService(uint32_t aPeriode, uint32_t aService);
bool PourChaqueRelationPeriodeClasseDeClasse(TypeRappelTable aRappel, void* aDonnees);

// Period-service relations.
void ViderEnregistrementRelationPeriodeService(uint8_t* aEnregistrement);
bool CreerRelationPeriodeService(uint32_t aPeriode, uint32_t aService);
bool ModifierPeriodeActiveRelationPeriodeService(uint8_t aValeur);
bool ModifierMoyenneParSousMatiereRelationPeriodeService(uint8_t aValeur);
bool ModifierUniquementNotesSupA10PeriodeService(uint8_t aValeur);
bool ModifierCoefficientServiceRelationPeriodeService(int16_t aValeur);
bool SupprimerRelationPeriodeService();
bool CreerRelationsPeriodesService(uint32_t aService);
bool SupprimerRelationsPeriodesService(uint32_t aService);
bool PourChaqueRelationPeriodeServiceDeService(TypeRappelTable aRappel, void* aDonnees);

// The service that carries the period relations of aService: its parent for a
// service with both a class and a group, else itself.
uint32_t ServiceDeReference(uint32_t aService);
// Positions on the relation (reference service of aService, aPeriode; 0 = without period).
bool TrouverRelationServicePeriode(uint32_t aPeriode, uint32_t aService);
bool TrouverRelationServicePeriodeCourante(uint32_t aService);  // the period in use

// Queries on the current service and the current period (periods table's current record).
uint8_t PeriodeActiveServiceCourant();
uint8_t NotesSupA10ServiceCourant();
bool PeriodeActiveService(uint32_t aPeriode);
bool PeriodeActiveServices(const std::vector<uint32_t>& aServices, uint32_t aPeriode);
// Every selected service (SelectionServices) is active in the periods table's
// current record (true when none is selected).
bool TousServicesActifsPeriode();
// Values of (current service, period in use), defaults when missing.
uint8_t ArrondiServiceCourant();
int16_t CoefficientServiceCourant();
int16_t CoefficientNoteHauteServiceCourant();
int16_t CoefficientNoteBasseServiceCourant();
uint8_t NotesSupA10Courant();
uint8_t ArrondiSansPeriode(uint32_t aService);
bool MoyenneParSousMatiereServiceCourant();
bool PeriodeConcerneService();
bool PeriodeConcerneServices(const std::vector<uint32_t>& aServices, uint32_t aPeriode);
bool ServiceLibreDansPeriode();
bool PeriodesActivesCommunesServices(uint32_t aService);
// Callbacks of the service iterations (data: the int16 coefficient, the byte).
bool DefinirCoefficientRelationPeriodeService(void* aCoefficient);
bool DefinirMoyenneParSousMatiereRelationPeriodeService(void* aValeur);

// Pupil-service relations.
bool SupprimerRelationEleveService();
int16_t BonusEleveService(uint32_t aPeriode);  // current pupil, current service
bool PourChaqueEleveDeRelationPeriodeService(TypeRappelTable aRappel, void* aDonnees);

// Sets the services' period hooks to these tables (unit start-up): a
// sub-service passes the period filter, a selected service and a service
// against its class's periods are checked, each by the active bytes.
void BrancherRelationsPeriodes();
