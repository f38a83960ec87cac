// Sanctions pronounced against pupils. Deleting one removes its file elements
// (and an emptied file of the same topic); the mail merge reads its texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"

// The memory record follows the file image's offsets from 8; the image carries the ident at 4.
namespace DispositionSanction {
constexpr uint16_t Date = 8, Objet = 16, Nature = 20, Eleve = 24, Agent = 28, DateDebut = 32, DateFin = 40, Duree = 48,
                   Commentaire = 52, LettreType = 308, SMSType = 312, NombreCourriers = 316, EtatEnvoi = 317,
                   Taille = 320;
}

class TUniteSanction : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
  uint16_t OffsetIdentImage() const override { return 4; }
  uint8_t SansCascade = 0;

 protected:
  void CascadeSuppression() override;
};

extern TUniteSanction UniteSanction;
VESTRAL_ROUTINES_TABLE(Sanction, UniteSanction)
inline bool TrouverSanction(uint32_t aIdent) { return UniteSanction.Trouver(aIdent); }

bool SupprimerSanction(const uint8_t* aSansCascade = nullptr);  // always false
// Every sanction of the current pupil, whatever the callbacks answer.
bool PourChaqueSanctionDEleve(TypeRappelTable aRappel, void* aDonnees);
// Stays on the first sanction of the current pupil whose nature has that kind and whose period covers the date.
bool SanctionEnCoursALaDate(uint8_t aGenre, TDateTime aDate);

struct TypeFiltreSanction {
  TypeLongSet Ensembles[3];
};
extern TypeFiltreSanction FiltreSanction;
void LibererFiltreSanction();

std::string TexteSanctionsDeListe(const std::vector<uint32_t>& aListe);
// Field 56 to 64 of sanction aSanction.
std::string ChampPublipostageSanction(int32_t aChamp, uint32_t aSanction);
