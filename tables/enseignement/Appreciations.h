// Report-card remarks of a pupil (or of a class as a whole), tied to a
// service and a period; kind 8 carries one byte where the others carry a text.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionAppreciation {
constexpr uint16_t DrapeauA = 8, Eleve = 12, Classe = 16, Service = 20, Periode = 24, Genre = 28, Contenu = 32,
                   Taille = 288;
}

class TUniteAppreciation : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // The content by kind: a text, one byte (kind 8) or nothing.
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
};

extern TUniteAppreciation UniteAppreciation;
VESTRAL_ROUTINES_TABLE(Appreciation, UniteAppreciation)

// The pupil has a class during [aDebut, aFin] (by default from the class memberships; null: none).
extern bool (*ProcedureEleveAvecClasseSurPeriode)(uint32_t aEleve, TDateTime aDebut, TDateTime aFin);

bool DetruireAppreciation();
bool SupprimerAppreciation();
bool PourChaqueAppreciationDeService(TypeRappelTable aRappel, void* aDonnees);  // current service
bool PourChaqueAppreciationDEleve(TypeRappelTable aRappel, void* aDonnees);     // current pupil, no service
bool PourChaqueAppreciationDeClasse(TypeRappelTable aRappel, void* aDonnees);   // current class, class remarks
// Whether a remark (record number) still matters for a teacher file.
bool AppreciationRetenue(uint32_t aAppreciation);
