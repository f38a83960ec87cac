// Which services an assessment counts for and in which periods (a main and an
// optional secondary period per link), the running statistics of each teacher
// per meta-subject and level, and the assessment walks of a service with its
// sub-services, attached and grouped services (each shared assessment once
// unless repeats are asked for).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionRelationDevoirService {
constexpr uint16_t Devoir = 8, Service = 12, PeriodePrincipale = 16, PeriodeSecondaire = 20, Taille = 24;
}
namespace DispositionRelationProfMetaMatiere {
constexpr uint16_t Professeur = 8, MetaMatiere = 12, Niveau = 16, SommeMoyennes = 20, SommeEcartsDessus = 24,
                   SommeEcartsDessous = 28, SommeCoefficients = 32, Taille = 36;
}
// Bytes of an assessment's options word (our layout of those 4 bytes) and its scale.
namespace OptionsDevoir {
constexpr uint16_t Exclu = 0, Facultatif = 1, GenreBonus = 2, RameneSur20 = 3;
}

class TUniteRelationDevoirService : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // {assessment, service, main period, secondary period idents}.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};
class TUniteRelationProfMetaMatiere : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // {teacher, meta-subject, level idents}.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteRelationDevoirService UniteRelationDevoirService;
extern TUniteRelationProfMetaMatiere UniteRelationProfMetaMatiere;
VESTRAL_ROUTINES_TABLE(RelationDevoirService, UniteRelationDevoirService)
VESTRAL_ROUTINES_TABLE(RelationProfMetaMatiere, UniteRelationProfMetaMatiere)
inline bool TrouverRelationDevoirService(uint32_t aIdent) { return UniteRelationDevoirService.Trouver(aIdent); }
inline bool TrouverRelationProfMetaMatiere(uint32_t aIdent) { return UniteRelationProfMetaMatiere.Trouver(aIdent); }

// Assessment-service relations (record numbers).
void ViderEnregistrementRelationDevoirService(uint8_t* aEnregistrement);
void AjusterCompteurRelationDevoirService();
bool CreerRelationDevoirService(uint32_t aDevoir, uint32_t aService, uint32_t aPeriodePrincipale,
                                uint32_t aPeriodeSecondaire);
bool ModifierRelationDevoirService(const uint8_t* aNouveau);
bool ModifierNumeroServiceRelationDevoirService(uint32_t aService);
bool DetruireRelationDevoirService();  // false when refused or none
bool RelationVisibleDuDevoirCourant();
bool PourChaqueServiceDeDevoir(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueDevoirDeService(TypeRappelTable aRappel, void* aDonnees, bool aAvecSousServices,
                               bool aAvecServicesRegroupes, bool aRepeterPartages, bool aNonClotureesSeulement,
                               bool aFiltrePeriode, const std::vector<uint32_t>* aProfesseurs);
uint32_t CompterDevoirsDeService(bool aAvecSousServices, bool aAvecServicesRegroupes, bool aNonClotureesSeulement,
                                 const std::vector<uint32_t>* aProfesseurs);
bool ServiceADevoirsPeriode();
bool PeriodesDevoirActivesPourService();

// Teacher-subject relations (record numbers).
void ViderEnregistrementRelationProfMetaMatiere(uint8_t* aEnregistrement);
bool CreerRelationProfMetaMatiere(uint32_t aProfesseur, uint32_t aMetaMatiere, uint32_t aNiveau);
bool ModifierRelationProfMetaMatiere(const uint8_t* aNouveau);
bool SupprimerRelationProfMetaMatiere();
bool TrouverRelationProfMetaMatiereParValeurs(uint32_t aProfesseur, uint32_t aMetaMatiere, uint32_t aNiveau);
bool RelationProfMetaMatiereDuService();
bool AssurerRelationProfMetaMatiere(bool aCreer);
bool PourChaqueMetaMatiereDeProfesseur(TypeRappelTable aRappel, void* aDonnees);

// Deletes the current assessment's service relations.
void SupprimerRelationsDuDevoir();
// Deletes the relations that name aService (record number).
void SupprimerRelationsDevoirsDeService(uint32_t aService);
// Assessments (record numbers, ascending, once) of the relations that name aService itself.
std::vector<uint32_t> DevoirsLiesAuService(uint32_t aService);
// The relations of aDevoir to aAncien go to aNouveau (record numbers).
void DeplacerRelationsDevoir(uint32_t aDevoir, uint32_t aAncien, uint32_t aNouveau);

// Sets the assessments', periods' and groups' hooks to these tables (unit start-up).
void BrancherRelationsDevoirs();
