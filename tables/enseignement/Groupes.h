// Groups of pupils taught together across classes, and dated memberships of
// pupils in groups (each membership a period of days, both ends included).
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionGroupe {
constexpr uint16_t Nom = 8, DrapeauA = 25, Marque = 26, GenreNotation = 27, Taille = 28;
}
namespace DispositionRelationGroupeEleve {
constexpr uint16_t Groupe = 8, Eleve = 12, Debut = 16, Fin = 24, Taille = 32;
}

class TUniteGroupe : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  // In a teacher file every listed group has flag A set.
  void AvantEcritureListee() override;
};

class TUniteRelationGroupeEleve : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // The create order carries group ident, pupil ident, start, end (24 bytes).
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteGroupe UniteGroupe;
extern TUniteRelationGroupeEleve UniteRelationGroupeEleve;
VESTRAL_ROUTINES_TABLE(Groupe, UniteGroupe)
VESTRAL_ROUTINES_TABLE(RelationGroupeEleve, UniteRelationGroupeEleve)
inline bool TrouverGroupe(uint32_t aIdent) { return UniteGroupe.Trouver(aIdent); }
inline bool TrouverRelationGroupeEleve(uint32_t aIdent) { return UniteRelationGroupeEleve.Trouver(aIdent); }

// Groups.
bool ModifierGenreNotationGroupe(uint8_t aGenre);  // false, nothing sent, when unchanged
bool DefinirMarqueGroupe(uint8_t aValeur);         // local rewrite, no order, no notice
bool DefinirMarqueGroupeDe(uint32_t aGroupe, uint8_t aValeur);

// Memberships: change orders (record numbers for the group and the pupil).
bool CreerRelationGroupeEleve(uint32_t aGroupe, uint32_t aEleve, TDateTime aDebut, TDateTime aFin);
bool AjouterEleveAuGroupe(uint32_t aEleve, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin);
bool ModifierRelationGroupeEleve(const uint8_t* aEnregistrement);
bool ModifierDateDebutRelationGroupeEleve(TDateTime aDebut);
bool DetruireRelationGroupeEleve();
// Takes the pupil out of the group over [aDebut, aFin]; the days outside stay.
void RetirerEleveDuGroupe(uint32_t aEleve, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin);
// Removes [*aDebut, *aFin] (the whole membership when null) from the current membership.
void ReduireRelationGroupeEleve(const TDateTime* aDebut, const TDateTime* aFin);
void FusionnerRelationsGroupeEleve(uint32_t aEleve, uint32_t aGroupe);

// Queries. Direct mode calls back on each membership met (pupil / group table
// positioned); collect mode on each distinct record in ascending order.
bool PourChaqueEleveDeGroupe(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
bool PourChaqueGroupeDEleve(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
bool EleveDansGroupe(uint32_t aGroupe, TDateTime aDebut, TDateTime aFin);  // current pupil, at least one day
bool EleveDansGroupeALaDate(uint32_t aGroupe, TDateTime aJour);
