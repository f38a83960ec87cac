// Which meta-subjects are taught at which level, in which display order, and
// whether each is shown. Creation and deletion are change orders; the
// renumbering routines write locally only (no order, no notice).
#pragma once

#include <cstdint>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionRelationNiveauMetaMatiere {
constexpr uint16_t Niveau = 8, MetaMatiere = 12, Ordre = 16, Affiche = 20, Taille = 24;
}

class TUniteRelationNiveauMetaMatiere : public TUniteTable {
 public:
  TUniteRelationNiveauMetaMatiere();
  // The create order carries {level ident, meta-subject ident}.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteRelationNiveauMetaMatiere UniteRelationNiveauMetaMatiere;
VESTRAL_ROUTINES_TABLE(RelationNiveauMetaMatiere, UniteRelationNiveauMetaMatiere)
inline bool TrouverRelationNiveauMetaMatiere(uint32_t aIdent) { return UniteRelationNiveauMetaMatiere.Trouver(aIdent); }

// Level and meta-subject are record numbers of their tables; both must exist.
bool CreerRelationNiveauMetaMatiere(uint32_t aNiveau, uint32_t aMetaMatiere);
void SupprimerRelationNiveauMetaMatiere();
void ViderEnregistrementRelationNiveauMetaMatiere(uint8_t* aEnregistrement);

uint32_t NombreRelationNiveauMetaMatiereDeNiveau(uint32_t aNiveau);
// On the current level (current record of the levels table).
bool ExisteRelationNiveauMetaMatiereDeNiveau();
bool ExisteRelationNiveauMetaMatiereAfficheeDeNiveau();
void AfficherRelationsNiveauMetaMatiereDeNiveau();
// Local writes on the current relation; true when stored.
bool ModifierOrdreRelationNiveauMetaMatiere(int32_t aOrdre);
bool ModifierAfficheRelationNiveauMetaMatiere(uint8_t aAffiche);
// The relation (level of the current service's class, meta-subject of its subject) exists.
bool ExisteRelationNiveauMetaMatiereDeService();

bool PourChaqueRelationNiveauMetaMatiere(TypeRappelTable aRappel, void* aDonnees);
// Relations of the current level, each with its meta-subject made current.
bool PourChaqueRelationNiveauMetaMatiereDeNiveau(TypeRappelTable aRappel, void* aDonnees);
// Relations of the current meta-subject, each with its level made current.
bool PourChaqueRelationNiveauMetaMatiereDeMetaMatiere(TypeRappelTable aRappel, void* aDonnees);

void CreerRelationsNiveauMetaMatiereDesServicesDeGroupe();
// Orders 1..n in list order (record numbers); with aAffiche every one shown.
void NumeroterRelationsNiveauMetaMatiere(const TypeLongSet& aListe, bool aAffiche);
void RenumeroterRelationsNiveauMetaMatiere();
void NumeroterRelationsNiveauMetaMatiereSansOrdre();
void AfficherRelationsNiveauMetaMatiereDesNiveaux();
