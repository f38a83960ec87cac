// Groups of pupils taught together across classes, and dated memberships of
// pupils in groups (each membership a period of days, both ends included).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"
#include "tables/JournalReprise.h"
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
// Removes [*aDebut, *aFin] (the whole membership when null) from the current
// membership; the pupil's marks of the group in those days go once it is done.
// False when nothing was removed (out of the membership, or refused: then the
// part made for the days after is taken back and no mark is touched).
bool ReduireRelationGroupeEleve(const TDateTime* aDebut, const TDateTime* aFin);
void FusionnerRelationsGroupeEleve(uint32_t aEleve, uint32_t aGroupe);

// Queries. Direct mode calls back on each membership met (pupil / group table
// positioned); collect mode on each distinct record in ascending order.
bool PourChaqueEleveDeGroupe(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
bool PourChaqueGroupeDEleve(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
bool EleveDansGroupe(uint32_t aGroupe, TDateTime aDebut, TDateTime aFin);  // current pupil, at least one day
bool EleveDansGroupeALaDate(uint32_t aGroupe, TDateTime aJour);

// Classes of the current group's pupils over [aDebut, aFin] (each pupil's
// classes while in the group), ascending, each once, the class table on each.
bool PourChaqueClasseDeGroupe(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin);
// Notation kind of the current group over the period: the one kind of its
// pupils' classes, 4 when they differ, 0 without pupils.
uint8_t GenreNotationDeGroupe(TDateTime aDebut, TDateTime aFin);
bool RecalculerGenreNotationGroupe();  // over the school year
// Pupils of class aClasse over the period in the current group (aGroupe) on at
// least one day of their class membership.
uint32_t NombreElevesDeClasseDansGroupe(uint32_t aClasse, TDateTime aDebut, TDateTime aFin);
uint32_t NombreElevesDeClasseDansGroupeDe(uint32_t aClasse, uint32_t aGroupe, TDateTime aDebut, TDateTime aFin);

// Upkeep of a group service's class parts, on the current service (as given by
// the group's service walks); aClasse record numbers.
bool CreerPartDeClasse(uint32_t aClasse);
bool SupprimerPartDeClasse(uint32_t aClasse);
// Moved to class aNouvelle, its assessment links given that class's periods;
// deleted when aNouvelle is 0. False when nothing was done or it was refused.
bool DeplacerPartDeClasse(uint32_t aAncienne, uint32_t aNouvelle);
// The class parts of group aGroupe's services follow the classes its pupils
// come from: a part for each joined class, none left for a left class without
// pupils in the group over the year; then the group's notation kind.
void ReattacherServicesDeGroupe(uint32_t aGroupe, const std::vector<uint32_t>& aQuittees,
                                const std::vector<uint32_t>& aRejointes);
// The assessments' links to services, kept by their own unit (null: nothing).
// Each change made is noted in the journal; false when one was refused (the
// caller then undoes the journal).
struct TypeProceduresGroupes {
  // Each assessment of group service aService linked to its new class part aPart.
  bool (*LierDevoirsAPart)(uint32_t aService, uint32_t aPart, TJournalReprise& aJournal) = nullptr;
  // The part aPart moved to another class: its assessment links get their periods again.
  bool (*RecalerDevoirsDePart)(uint32_t aPart, TJournalReprise& aJournal) = nullptr;
};
extern TypeProceduresGroupes ProceduresGroupes;
