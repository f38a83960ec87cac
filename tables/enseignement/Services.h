// Teaching services: a teacher teaching a subject to a class, to a group, or
// to the share of a group that belongs to one class (a class part, whose
// parent is the group service); a sub-service divides a main service by
// sub-subject or by teacher. The section record keeps the local byte at 18,
// the order record carries the last option there instead.
#pragma once

#include <cstdint>
#include <vector>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionService {
constexpr uint16_t Principal = 8, MarqueSuppression = 9, Options = 10, OctetLocal = 22, DerniereOption = 23, Pere = 24,
                   Rattachement = 28, SurMatiere = 32, Matiere = 36, Professeur = 40, Classe = 44, Groupe = 48,
                   RelationMatiereMEF = 52, ValeurA = 56, ValeurB = 60, VolumeHoraire = 64, SecondProfesseur = 68,
                   Taille = 72;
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
bool PourChaqueSousServiceDeService(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueServiceRegroupe(TypeRappelTable aRappel, void* aDonnees);
// Callback: adds the current service's record number to the TypeLongSet* given.
bool AjouterServiceAListe(void* aListe);
uint32_t NombreSousServices();

bool EstProfesseurDuService(uint32_t aProfesseur);
bool ServiceAvecSecondProfesseur();

// Change orders (show-wait flag 1). aNouveau is a whole memory record.
bool CreerService(const uint8_t* aNouveau);
bool ModifierService(const uint8_t* aNouveau);
bool ModifierVolumeHoraireService(uint32_t aVolume);
// Main services with both class and group only; aCible 0 detaches.
bool AffecterRattachementService(uint32_t aCible);
// Deletes the current service with its sub-services, class parts and (with
// aAvecCours) courses; always false, as every delete order of this family.
bool SupprimerService(bool aAvecCours = true);
// Local byte only: rewritten here, no order, no notice.
bool ModifierOctetLocalService(uint8_t aValeur);
