// Tables around the subjects: sub-subjects (created by order), the subjects a
// pupil takes, training modules (MEF) and their links, super-subjects,
// streams and meta-subject correspondences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/ModeleTable.h"

namespace DispositionSousMatiere {
constexpr uint16_t Matiere = 8, Libelle = 12, Drapeau = 33, Taille = 36;
}
namespace DispositionRelationMatiereEleve {
constexpr uint16_t Genre = 8, Matiere = 12, Eleve = 16, Numero = 20, Taille = 24;
}
namespace DispositionMEF {
constexpr uint16_t Code = 8, Code2 = 15, Libelle = 22, Taille = 64;
}
namespace DispositionRelationMatiereMEF {
constexpr uint16_t Matiere = 8, MEF = 12, Drapeau = 16, Taille = 20;
}
namespace DispositionRelationClasseMEF {
constexpr uint16_t Classe = 8, MEF = 12, Taille = 16;
}
namespace DispositionSurMatiere {
constexpr uint16_t Libelle = 8, Taille = 24;
}
namespace DispositionFiliere {
constexpr uint16_t Genre = 8, Libelle = 9, Valeur1 = 24, Valeur2 = 28, Taille = 32;
}
namespace DispositionCorrespondanceMetaMatiere {
constexpr uint16_t Nom1 = 8, Nom2 = 39, Texte = 70, Taille = 124;
}

class TUniteSousMatiere : public TUniteTable {
public:
  TUniteSousMatiere();
  // Subject ident, label, 3 filler bytes: 28 bytes.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteSousMatiere UniteSousMatiere;
extern TUniteTable UniteRelationMatiereEleve;
extern TUniteTable UniteMEF;
extern TUniteTable UniteRelationMatiereMEF;
extern TUniteTable UniteRelationClasseMEF;
extern TUniteTable UniteSurMatiere;
extern TUniteTable UniteFiliere;
extern TUniteTable UniteCorrespondanceMetaMatiere;
VESTRAL_ROUTINES_TABLE(SousMatiere, UniteSousMatiere)
VESTRAL_ROUTINES_TABLE(RelationMatiereEleve, UniteRelationMatiereEleve)
VESTRAL_ROUTINES_TABLE(MEF, UniteMEF)
VESTRAL_ROUTINES_TABLE(RelationMatiereMEF, UniteRelationMatiereMEF)
VESTRAL_ROUTINES_TABLE(RelationClasseMEF, UniteRelationClasseMEF)
VESTRAL_ROUTINES_TABLE(SurMatiere, UniteSurMatiere)
VESTRAL_ROUTINES_TABLE(Filiere, UniteFiliere)
VESTRAL_ROUTINES_TABLE(CorrespondanceMetaMatiere, UniteCorrespondanceMetaMatiere)

bool TrouverSousMatiere(uint32_t aIdent);
// aMatiere: record number of the subject table; the label is cut to 20 characters.
bool CreerSousMatiere(uint32_t aMatiere, const std::string& aLibelle);
// Sub-subjects of the current subject, up to the first one with its flag set.
bool PourChaqueSousMatiereDeMatiere(TypeRappelTable aRappel, void* aDonnees);
// Subject links of kind aGenre of the current pupil, the subject made current for each.
bool PourChaqueRelationMatiereEleveDEleve(TypeRappelTable aRappel, void* aDonnees, uint8_t aGenre);
