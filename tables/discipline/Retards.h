// Lateness of pupils: the year place, minutes, reason, settlement and the
// letter and SMS that may be sent about it; the absence grid's lateness
// toggle with its checks against absences, and the re-basing of every
// lateness when the first date of the school year moves.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionRetard {
constexpr uint16_t Place = 8, Eleve = 12, Motif = 16, Regle = 20, LettreType = 24, DateEcheance = 28, Selection = 36,
                   SMSType = 40, Marque2 = 44, Texte = 45, Duree = 56, Taille = 64;
}

class TUniteRetard : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  void CascadeSuppression() override;
};

extern TUniteRetard UniteRetard;
VESTRAL_ROUTINES_TABLE(Retard, UniteRetard)
inline bool TrouverRetard(uint32_t aIdent) { return UniteRetard.Trouver(aIdent); }
void ViderEnregistrementRetard(uint8_t* aEnregistrement);

// Change orders on the current lateness (links are record numbers, 0 none).
bool CreerRetard(uint32_t aEleve, int32_t aPlace, uint32_t aMotif, const std::string& aTexte, int32_t aDuree);
bool ModifierPlaceRetard(int32_t aPlace);
bool ModifierDureeRetard(int32_t aMinutes);
bool ModifierReglementRetard(uint8_t aRegle);
bool ModifierMotifRetardRetard(uint32_t aMotif);
bool ModifierLettreTypeRetard(uint32_t aLettreType);
bool ModifierSMSTypeRetard(uint32_t aSMSType);
bool ModifierDateEcheanceRetard(TDateTime aDate);
bool ModifierSelectionRetard(uint8_t aMarque);
bool ModifierRetardPublipostage(uint32_t aLettreType, uint8_t aMarque, TDateTime aDate);
bool SupprimerRetard();

// Queries on the current pupil (the pupil table's current record).
bool PourChaqueRetardDEleve(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueRetard(TypeRappelTable aRappel, void* aDonnees);
bool RetardEleveALaPlace(int32_t aPlace);
bool RetardEleveExisteALaPlace(int32_t aPlace);
bool RetardEleveDansIntervalle(int32_t aPremiere, int32_t aDerniere);
uint32_t NombreRetardsEleveEntreDates(TDateTime aPremiere, TDateTime aDerniere);
uint32_t DernierRetardEleve();  // record number, 0 when none
int32_t PlaceDernierRetardEleve();
uint32_t MatiereDuRetard();  // subject of the course during the current lateness; 0 none
void TexteDureeRetard(std::string& aTexte);

// The absence grid (first selected week, selected pupils).
bool CreerRetardEleveCourant(int32_t aPlace, int32_t aMinutes);
bool CreerRetardEleveSemaine(uint32_t aPlaceSemaine, int32_t aMinutes);
bool RetardEleveSemaine(uint32_t aPlaceSemaine);
bool RetardElevesSemaine(uint32_t aPlaceSemaine);
void SupprimerRetardEleveALaPlace(uint32_t aPlaceSemaine, uint32_t aSemaine);
void SupprimerRetardEleveSemaine(uint32_t aPlaceSemaine);
void SupprimerRetardsElevesSemaine(uint32_t aPlaceSemaine);
// 1 absent at the place, 2 an open absence starting before it, 0 free.
int32_t ConflitRetardAbsence(int32_t aPlace);
// Lateness state of the place over the selected pupils: -1 none, the reason (0 = without reason) when
// every pupil has a lateness with it, 2147483647 (mixed) otherwise.
int64_t EtatRetardPlace(uint32_t aPlaceSemaine);
void CreerRetardsElevesSemaine(uint32_t aPlaceSemaine, int32_t aMinutes);
void BasculerRetardsPlace(uint32_t aPlaceSemaine, int32_t aMinutes);

// Every lateness moved by the shift of the date of place 0 (aAncienDebut its
// previous value); those pushed out of the school year are deleted. Moves that
// keep failing stop after a pass that moves nothing: the number left unmoved.
uint32_t RecalerRetardsSurPremiereDate(TDateTime aAncienDebut);
