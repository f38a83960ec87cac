// Year-end appraisals of pupils (general, per meta-subject, per service; a
// class change makes the service-bound ones obsolete) and the schooling
// history of past years.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionAppreciationAnnuelle {
constexpr uint16_t Obsolete = 8, Eleve = 12, MetaMatiere = 16, Niveau = 20, Service = 24, Genre = 28, Texte = 29,
                   Taille = 288;
}
namespace DispositionHistorique {
constexpr uint16_t Ordre = 8, Affiche = 12, Annee = 16, Eleve = 20, Matiere = 24, MetaMatiere = 28, Professeur = 32,
                   Etablissement = 36, Classe = 40, Niveau = 44, Valeur = 48, Valeur1 = 52, Valeur2 = 54, Taille = 56;
}

extern TUniteTable UniteAppreciationAnnuelle;
extern TUniteTable UniteHistorique;
VESTRAL_ROUTINES_TABLE(AppreciationAnnuelle, UniteAppreciationAnnuelle)
VESTRAL_ROUTINES_TABLE(Historique, UniteHistorique)
inline bool TrouverAppreciationAnnuelle(uint32_t aIdent) { return UniteAppreciationAnnuelle.Trouver(aIdent); }
// Frees the current base's history table, then creates it empty with its indexes.
inline void CreerTableHistorique() { UniteHistorique.CreerTable(); }

// Deletes obsolete service appraisals outright instead of marking them (a school setting).
extern uint8_t SuppressionAppreciationsAnnuellesObsoletes;

bool DetruireAppreciationAnnuelle();
bool SupprimerAppreciationAnnuelle();
// Current pupil's appraisals not obsolete, of level aNiveau (record number) or all for -1.
bool PourChaqueAppreciationAnnuelleDEleve(TypeRappelTable aRappel, void* aDonnees, int32_t aNiveau);
bool PourChaqueAppreciationAnnuelleDeService(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueAppreciationAnnuelleGeneraleDEleve(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueAppreciationAnnuelleMetaMatiereDEleve(TypeRappelTable aRappel, void* aDonnees);
// The current pupil's service appraisals become obsolete (or are deleted: no
// connected teacher, the setting, or newer than the base's reference ident).
void RendreObsoletesAppreciationsDEleve();

// Current pupil's history of year aAnnee (-1: any), shown ones only unless aTous.
bool PourChaqueHistoriqueDEleve(TypeRappelTable aRappel, void* aDonnees, int32_t aAnnee, bool aTous);
std::string TexteAnneeHistorique(uint32_t aEleve);  // "2006 - 2007"; empty without history
int32_t AnneeDeDate(TDateTime aDate);
