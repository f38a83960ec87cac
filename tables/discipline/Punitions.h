// Punishments: exclusions from a course, detentions, community work, extra
// homework and others (the kind is the nature's). A punishment whose topic
// requires a disciplinary file gets one; deleting it removes its file
// elements. Also the exclusion command of the absence grid, the shift on a
// new first date and the texts of the mail merge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"

// The memory record follows the file image's offsets.
namespace DispositionPunition {
constexpr uint16_t Eleve = 8, Nature = 12, DateDemande = 16, GenreDemandeur = 24, Demandeur = 28, Objet = 32,
                   CommentaireDemande = 36, DateExecution = 296, Lieu = 304, GenreSurveillant = 308, Surveillant = 312,
                   Commentaire = 316, DateReport = 576, Reglee = 584, LettreType = 588, SMSType = 592,
                   NombreCourriers = 596, EtatEnvoi = 597, PlaceExclusion = 600, MatiereExclusion = 604, Duree = 608,
                   CreneauExecution = 612, Taille = 616;
}
// Kinds of punishment (kind byte of the nature).
namespace GenrePunitionNature {
constexpr uint8_t Exclusion = 0, Retenue = 1, TIG = 2, Devoir = 3, Autre = 4;
}

class TUnitePunition : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  uint8_t SansCascade = 0;

 protected:
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
  void ApresCreation() override;
  void CascadeSuppression() override;
};

extern TUnitePunition UnitePunition;
VESTRAL_ROUTINES_TABLE(Punition, UnitePunition)
inline bool TrouverPunition(uint32_t aIdent) { return UnitePunition.Trouver(aIdent); }
void ViderEnregistrementPunition(uint8_t* aEnregistrement);

struct TypeFiltrePunition {
  TypeLongSet Ensembles[4];
};
extern TypeFiltrePunition FiltrePunition;
void LibererFiltrePunition();

// aGarder: the exclusion's subject and teacher kept as given.
bool CreerPunition(const uint8_t* aEnregistrement, bool aGarder);
bool ModifierDateDemandePunition(TDateTime aDate);
bool ModifierObjetDossierPunition(uint32_t aObjet);
bool ModifierPlaceExclusionPunition(int32_t aPlace);
bool SupprimerPunition(const uint8_t* aSansCascade = nullptr);  // false when refused or none

uint8_t GenrePunition();
bool PourChaquePunition(TypeRappelTable aRappel, void* aDonnees);
bool PourChaquePunitionDEleve(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueExclusionDEleve(TypeRappelTable aRappel, void* aDonnees);
bool ExclusionDeLEleveALaPlace(int32_t aPlace);
bool ExclusionDUnElevePourPlace(const std::vector<uint32_t>& aEleves, int32_t aPlace);
// Subject and teacher of the course the punishment's pupil attends at its exclusion place.
void CoursDeLExclusion(const uint8_t* aPunition, TDateTime aDate, uint32_t& aMatiere, uint32_t& aProfesseur);
void RenseignerCoursExclusion(uint8_t* aPunition, TDateTime aDate);
void DeplacerPlaceExclusionALaDate(uint8_t* aPunition, TDateTime aDate);
void BasculerExclusionsDuCours(int32_t aPlace, uint32_t aObjet);
void RecalerPunitionsSurPremiereDate(TDateTime aAncienDebut);

// Mail merge: lists of punishment record numbers, and the fields of one punishment.
uint32_t NombreRetenuesDeListe(const std::vector<uint32_t>& aListe);
std::string DureeRetenuesDeListe(const std::vector<uint32_t>& aListe);
uint32_t NombreExclusionsDeListe(const std::vector<uint32_t>& aListe);
std::string TexteRetenuesDeListe(const std::vector<uint32_t>& aListe);
std::string TexteExclusionsDeListe(const std::vector<uint32_t>& aListe);
std::string TexteTIGDeListe(const std::vector<uint32_t>& aListe);
std::string TexteDevoirsDeListe(const std::vector<uint32_t>& aListe);
std::string TexteAutresPunitionsDeListe(const std::vector<uint32_t>& aListe);
// Field 12 to 55 of punishment aPunition; empty for a field of another kind.
std::string ChampPublipostagePunition(int32_t aChamp, uint32_t aPunition);
