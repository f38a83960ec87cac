// Course cancellations (possibly due to a teacher absence) and substitutions,
// each over a set of weeks, and the sequence correspondences.
#pragma once

#include <array>
#include <cstdint>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

// Bit n of the 7 bytes stands for week n (1 to 52).
using TypeDomaineSemaines = std::array<uint8_t, 7>;
constexpr TypeDomaineSemaines DomaineToutesSemaines = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F};
TypeDomaineSemaines DomaineDeSemaine(uint32_t aSemaine);
bool DomainesSeRencontrent(const uint8_t* aA, const TypeDomaineSemaines& aB);

namespace DispositionAnnulationCours {
constexpr uint16_t Cours = 8, AbsenceProfesseur = 12, Semaines = 16, Taille = 24;
}
namespace DispositionRelationCoursSubstitut {
constexpr uint16_t Cours = 8, Substitut = 12, Semaines = 16, Taille = 24;
}
namespace DispositionCorrespondanceSequence {
constexpr uint16_t Valeur = 8, Texte1 = 12, Texte2 = 38, Drapeau = 64, Taille = 66;
}

// The absence link is signed: 0, -1 and -2 are not links and are written as they stand.
class TUniteAnnulationCours : public TUniteTable {
public:
  TUniteAnnulationCours();
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
};

extern TUniteAnnulationCours UniteAnnulationCours;
extern TUniteTable UniteRelationCoursSubstitut;
extern TUniteTable UniteCorrespondanceSequence;
VESTRAL_ROUTINES_TABLE(AnnulationCours, UniteAnnulationCours)
VESTRAL_ROUTINES_TABLE(RelationCoursSubstitut, UniteRelationCoursSubstitut)
VESTRAL_ROUTINES_TABLE(CorrespondanceSequence, UniteCorrespondanceSequence)

// Courses are record numbers of the course table.
void SupprimerAnnulationCours();
void SupprimerAnnulationCoursDeNumero(uint32_t aNumero);
void SupprimerAnnulationCoursDuTableau(const TypeLongSet& aListe);
bool SupprimerAnnulationsCoursDuCours();
bool PourChaqueAnnulationCoursDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                      const TypeDomaineSemaines& aDomaine);
bool PourChaqueAnnulationCoursDuCoursCourant(TypeRappelTable aRappel, void* aDonnees, const TypeDomaineSemaines& aDomaine);
// Cancellations with a real absence, the absence loaded for each.
bool PourChaqueAnnulationCoursAvecAbsenceDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aValeur,
                                                 const TypeDomaineSemaines& aDomaine);
bool EstAnnulationCoursAvecAbsence();
bool ExisteAnnulationCoursAvecAbsenceEnSemaine(uint32_t aCours, uint32_t aSemaine);

void SupprimerRelationCoursSubstitut();
void SupprimerRelationCoursSubstitutDeNumero(uint32_t aNumero);
void SupprimerRelationCoursSubstitutDuTableau(const TypeLongSet& aListe);
bool SupprimerRelationsCoursSubstitutDuCours();
bool TrouverRelationCoursSubstitutDeSubstitut(uint32_t aCours);
uint32_t CoursRemplaceParSubstitut(uint32_t aCours);
// The course table reaches its cancellations and substitutions (its replaced
// course, cancelled or replaced in a week, cancelled by a teacher's absence);
// run when the reference tables start.
void RelierCoursEtAnnulations();
bool PourChaqueRelationCoursSubstitutDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                             const TypeDomaineSemaines& aDomaine);
bool PourChaqueRelationCoursSubstitutDuCoursCourant(TypeRappelTable aRappel, void* aDonnees,
                                                    const TypeDomaineSemaines& aDomaine);
bool PourChaqueRelationCoursSubstitutDeSubstitut(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                                 const TypeDomaineSemaines& aDomaine);
bool PourChaqueRelationCoursSubstitutDuSubstitutCourant(TypeRappelTable aRappel, void* aDonnees,
                                                        const TypeDomaineSemaines& aDomaine);
