// Dated memberships of pupils in classes (each a period of days, both ends
// included; the open end is 2^63), the class assignment over a range that
// splits, trims, reassigns and merges them, and the queries "which class when".
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionRelationClasseEleve {
constexpr uint16_t Classe = 8, Eleve = 12, Debut = 16, Fin = 24, Taille = 32;
}
// The open end of a membership.
constexpr TDateTime FinOuverteRelation = 9223372036854775808.0;

class TUniteRelationClasseEleve : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // The create order carries class ident, pupil ident, start, end (24 bytes).
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteRelationClasseEleve UniteRelationClasseEleve;
VESTRAL_ROUTINES_TABLE(RelationClasseEleve, UniteRelationClasseEleve)
inline bool TrouverRelationClasseEleve(uint32_t aIdent) { return UniteRelationClasseEleve.Trouver(aIdent); }

// The pupil has marks on assessments dated within [aDebut, aFin] (the marks table).
bool EleveAvecNotesSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin);

// Links to tables of other units (default: the marks table; nothing to re-attach).
struct TypeProceduresRelationsClasse {
  std::function<bool(uint32_t aEleve, TDateTime aDebut, TDateTime aFin)> EleveAvecNotesSurPeriode =
      &::EleveAvecNotesSurPeriode;
  // The group's services follow the pupil from the left classes to the joined ones.
  std::function<void(uint32_t aGroupe, const std::vector<uint32_t>& aQuittees, const std::vector<uint32_t>& aRejointes)>
      ReattacherServicesDeGroupe = [](uint32_t, const std::vector<uint32_t>&, const std::vector<uint32_t>&) {};
};
extern TypeProceduresRelationsClasse ProceduresRelationsClasse;

void InitialiserRelationClasseEleve(uint8_t* aEnregistrement);

// Change orders (record numbers for the class and the pupil).
bool CreerRelationClasseEleve(uint32_t aClasse, uint32_t aEleve, TDateTime aDebut, TDateTime aFin);
// aClasse 0: the pupil leaves every class over the range.
bool AffecterEleveALaClasse(uint32_t aEleve, uint32_t aClasse, TDateTime aDebut, TDateTime aFin);
bool ModifierRelationClasseEleve(const uint8_t* aEnregistrement);
bool ModifierDateDebutRelationClasseEleve(TDateTime aDebut);
bool DetruireRelationClasseEleve();

// Queries over [aDebut, aFin]. Direct mode calls back on each membership met
// (class / pupil table positioned); collect mode once per distinct record.
bool PourChaqueClasseDEleve(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
bool PourChaqueEleveDeClasse(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin);
uint32_t NombreClassesDEleve(TDateTime aDebut, TDateTime aFin);
uint32_t NombreElevesDeClasse(TDateTime aDebut, TDateTime aFin);
uint32_t NombreElevesDeClassePour(uint32_t aClasse, TDateTime aDebut, TDateTime aFin);
uint32_t ClasseDEleveALaDate(TDateTime aDate);  // current pupil; 0 when none
uint32_t ClasseDEleveALaDatePour(uint32_t aEleve, TDateTime aDate);
uint32_t PremiereClasseDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin);
uint32_t DerniereClasseDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin);
// The pupils' and teachers' routines ask for "the pupil's class over a period"
// under this name: the class of his last membership found in it.
inline uint32_t ClasseDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  return DerniereClasseDEleveSurPeriode(aEleve, aDebut, aFin);
}
bool EleveDansClasseSurPeriode(uint32_t aClasse, TDateTime aDebut, TDateTime aFin);
bool EleveDansClasseALaDate(uint32_t aClasse, TDateTime aDate);
bool EleveEnTroisieme();
// Record numbers of the classes of aEleve over the range, ascending, each once.
std::vector<uint32_t> ClassesDEleveSurPeriode(uint32_t aEleve, TDateTime aDebut, TDateTime aFin);
