// Teaching services: a teacher teaching a subject to a class, to a group, or
// to the share of a group that belongs to one class (a class part, whose
// parent is the group service); a sub-service divides a main service by
// sub-subject or by teacher. The section record keeps the local byte at 18,
// the order record carries the last option there instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "store/ValeurNote.h"
#include "tables/ModeleTable.h"
#include "tables/enseignement/Periodes.h"

namespace DispositionService {
constexpr uint16_t Principal = 8, MarqueSuppression = 9, Options = 10, OctetLocal = 22, DerniereOption = 23, Pere = 24,
                   Rattachement = 28, SurMatiere = 32, Matiere = 36, Professeur = 40, Classe = 44, Groupe = 48,
                   RelationMatiereMEF = 52, ValeurA = 56, ValeurB = 60, VolumeHoraire = 64, SecondProfesseur = 68,
                   Taille = 72;
}
// Indexes of the services table; each begins with the deletion mark.
namespace IndexService {
constexpr uint32_t Rattachement = 2,     // main flag, attachment, ident
    MatiereProfesseur = 3,               // main flag, subject, teacher, group, class, parent
    Professeur = 4,                      // teacher, subject
    GroupeClasse = 5, ClasseGroupe = 6,  // group then class; class then group
    Pere = 7,                            // main flag, parent
    Matiere = 8, SecondProfesseur = 9;
}

class TUniteService : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // Order record (creation and modification orders).
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
  void VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) override;
  // Index-2 order; a list holds index-2 positions.
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override;

 protected:
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
  void ApresCreation() override;
  void CascadeSuppression() override;
};

extern TUniteService UniteService;
VESTRAL_ROUTINES_TABLE(Service, UniteService)
inline bool TrouverService(uint32_t aIdent) { return UniteService.Trouver(aIdent); }
inline void VersEnregistrementSectionService(uint8_t* aEnregistrement, uint8_t* aImage) {
  UniteService.VersEnregistrementSection(aEnregistrement, aImage);
}

// Kinds of the current service.
bool ServicePrincipal();
bool ServiceEstPartDeClasse();  // main, with both class and group

// Navigation.
bool AllerAServicePere();
uint32_t ServicePere();  // position kept
bool AllerAServiceDeGroupe();
bool AllerAServiceDeClasse();
// Record number of the top of the current service's parent chain; the climb
// stops at a missing parent or at a service already met. Position kept.
uint32_t ServiceRacine();

// Walkers (position kept).
bool PourChaqueService(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueServiceDeProfesseur(TypeRappelTable aRappel, void* aDonnees);  // current teacher
bool PourChaqueServiceDeGroupe(TypeRappelTable aRappel, void* aDonnees);      // current group, no class part
bool PourChaqueServiceDeGroupeEtParts(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueServiceDeClasse(TypeRappelTable aRappel, void* aDonnees, bool aAvecParts);  // current class
bool PourChaqueServiceRattache(TypeRappelTable aRappel, void* aDonnees);
// Sub-services of the current main service (for a class part: the copies of
// its group service's sub-services that have its class). With aFiltre, only
// those that pass the period filter, FiltrePeriode holding aPlage (when given) meanwhile.
bool PourChaqueSousServiceDeService(TypeRappelTable aRappel, void* aDonnees, bool aFiltre = false,
                                    const TypePlagePeriode* aPlage = nullptr);
bool PourChaqueServiceRegroupe(TypeRappelTable aRappel, void* aDonnees);
// Callback: adds the current service's record number to the TypeLongSet* given.
bool AjouterServiceAListe(void* aListe);
uint32_t NombreSousServices(bool aFiltre = false, const TypePlagePeriode* aPlage = nullptr);

bool EstProfesseurDuService(uint32_t aProfesseur);
bool ServiceAvecSecondProfesseur();
// The teacher (record number) teaches the current service or, for a main
// service, one of its sub-services. Position kept.
bool ProfesseurDansServiceOuSousServices(uint32_t aProfesseur);
// The current main service has a sub-service (with aFiltre, one that passes
// the period filter, FiltrePeriode holding aPlage when given). Position kept.
bool ServiceAvecSousServices(bool aFiltre = false, const TypePlagePeriode* aPlage = nullptr);

// Change orders (show-wait flag 1). aNouveau is a whole memory record.
bool CreerService(const uint8_t* aNouveau);
bool ModifierService(const uint8_t* aNouveau);
bool ModifierVolumeHoraireService(uint32_t aVolume);
// Main services with both class and group only; aCible 0 detaches.
bool AffecterRattachementService(uint32_t aCible);
// Deletes the current service with its sub-services, class parts and (with
// aAvecCours) courses; always false, as every delete order of this family.
bool SupprimerService(bool aAvecCours = true);  // false when refused or none
// Local byte only: rewritten here, no order, no notice.
bool ModifierOctetLocalService(uint8_t aValeur);

// Routines of the other units around services (null: the defaults said).
struct TypeProceduresServices {
  // Assessments of the current service, each made current in the assessments
  // table; default: those whose own service is the current service.
  bool (*PourChaqueDevoirDeService)(TypeRappelTable aRappel, void* aDonnees) = nullptr;
  // Services of the current assessment, each made current; default: its own service.
  bool (*PourChaqueServiceDeDevoir)(TypeRappelTable aRappel, void* aDonnees) = nullptr;
  // The current sub-service passes FiltrePeriode; default: it does.
  bool (*ServicePasseFiltrePeriode)() = nullptr;
  // Check of the current selected service; default: it passes.
  bool (*ControleServiceSelectionne)() = nullptr;
  // Check of a service (record number) against the periods of its class; default: it holds.
  bool (*ControlePeriodesService)(uint32_t aService) = nullptr;
  // Service links of the current assessment whose service is not marked: the
  // service and the two periods (record numbers) of each; default: none.
  using TypeRappelLienDevoir = bool (*)(uint32_t aService, uint32_t aPeriode1, uint32_t aPeriode2, void* aDonnees);
  bool (*PourChaqueLienServiceDeDevoir)(TypeRappelLienDevoir aRappel, void* aDonnees) = nullptr;
};
extern TypeProceduresServices ProceduresServices;

bool PourChaqueDevoirDeService(TypeRappelTable aRappel, void* aDonnees);
bool ServicePasseFiltrePeriode();
bool ControleServiceSelectionne();

// Attributes of the current service (record numbers; 0 when none). Positions kept.
uint32_t MatiereDuService();  // through the sub-subject for a sub-service
uint32_t MetaMatiereDuService();
uint32_t NiveauDuService();  // a group service: a level of its pupils' classes over the year
// The service the current one is attached to: ident (0 none) in aIdent.
bool ServiceEstRattache(uint32_t& aIdent);
uint32_t IdentRattachementService();
uint32_t ServiceDeRattachement();  // record number, 0 when none
bool ServiceDuProfesseur(uint32_t aProfesseur);
bool ProfesseurUniqueSurNiveauEtMetaMatiere();
// No assessment, those of the sub-services counted when there are some.
bool ServiceSansDevoirs();
// One of the assessment's services is of the class the pupil is in on the
// assessment's date (a group service through its part of that class); that
// service is left current. Record numbers.
bool DevoirConcerneEleve(uint32_t aEleve, uint32_t aDevoir);
// The current assessment has a service link in the current period filter and,
// when aClasse is given, of that class (0: any) with pupils on its date (within
// the service's group when it has one).
bool DevoirConcerneService(const uint32_t* aClasse = nullptr);

// More walkers (position kept).
bool PourChaqueServiceDeMatiere(TypeRappelTable aRappel, void* aDonnees);  // current subject
// With aAvecSousServices, after each attached service the callback left going
// on, the copies of its sub-services of the same class.
bool PourChaqueServiceRattacheEtSousServices(bool aAvecSousServices, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueServicePrincipalDeClasse(TypeRappelTable aRappel, void* aDonnees);
// The services linked to the current one: the main services of its class
// without group (index 6), when its periods hold (the services popup's kind 18).
inline bool PourChaqueServiceLie(TypeRappelTable aRappel, void* aDonnees) {
  return PourChaqueServicePrincipalDeClasse(aRappel, aDonnees);
}
// Services of the current pupil's classes over [aDebut, aFin] (without group
// parts) and the parts of those classes of the pupil's groups' services.
bool PourChaqueServiceDEleve(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin);
// Services of the current level and meta-subject relation's meta-subject and level.
bool PourChaqueServiceDeNiveauMetaMatiere(TypeRappelTable aRappel, void* aDonnees);
// Walk context of TraiterServiceEtSousServices.
struct TypeContexteServiceEtSousServices {
  int32_t Reserve = 0;
  TypeRappelTable Rappel = nullptr;
  const uint8_t* AvecSousServices = nullptr;
  void* Donnees = nullptr;
};
// Callback (data: a TypeContexteServiceEtSousServices*): the context's callback
// on the current service, then on its sub-services when asked; false.
bool TraiterServiceEtSousServices(void* aContexte);

// Relay filters: one of the services of the listed records is in aServices.
bool ServiceDeMatiereDansListe(const TypeLongSet& aMatieres, const TypeLongSet& aServices);
bool ServiceDeProfesseurDansListe(const TypeLongSet& aProfesseurs, const TypeLongSet& aServices);
bool ServiceDeClasseDansListe(const TypeLongSet& aClasses, const TypeLongSet& aServices);
bool ServiceDeGroupeDansListe(const TypeLongSet& aGroupes, const TypeLongSet& aServices);

// Sub-services. aParent, aSousMatiere, aProfesseur are record numbers; a new
// sub-service takes the value as the coefficient of its period relations. Refused when the parent has
// assessments unless forced; aDeplacer moves them to the sub-service of the
// sub-subject named like the parent's subject.
bool CreerSousService(uint32_t aParent, uint32_t aSousMatiere, uint16_t aValeur, bool aForcer, bool aDeplacer,
                      uint32_t aProfesseur);
// One sub-service per teacher of the current service, on the sub-subject named like its subject.
bool CreerSousServicesDesProfesseurs(uint32_t aProfesseurA, uint32_t aProfesseurB);
// Sub-subject of aMatiere named like it, created when missing; 0 when it cannot be.
uint32_t SousMatiereHomonyme(uint32_t aMatiere);

// Default parameters of a new service.
void InitialiserAffichageServices();

// Coefficient texts of an entry of the services list.
struct TypeEntreeCoefficientService {
  bool AvecCoefficient = false, Premier = false, CoefficientPropre = false, Secondaire = false, Note = false,
       NoteSecondaire = false;
  ValeurNote Coefficient = 0, CoefficientSecondaire = 0;
};
void LibelleCoefficientSecondaire(const TypeEntreeCoefficientService& aEntree, std::string& aTexte);
void LibelleCoefficient(const TypeEntreeCoefficientService& aEntree, std::string& aTexte);

// Selected services (record numbers), a second list and two flags.
struct TypeSelectionServices {
  TypeLongSet Services{};
  TypeLongSet Autres{};
  bool DrapeauA = false, DrapeauB = false;
};
extern TypeSelectionServices SelectionServices;
// Every selected service passes ControleServiceSelectionne (true for none).
bool TousServicesSelectionnesValides();
void ReinitialiserSelectionServices();  // flags cleared, lists emptied
void LibererSelectionServices();        // flags cleared, lists freed
