/*
 * Registers the teaching tables as one unit, with a start function and a release function handed
 * to EnregistrerUnite. The start function first registers the table units, then connects the
 * relations, then declares the server orders and last calls RelierEnseignement. Each order table
 * pairs an order code with a small adapter that passes the code on to the function carrying the
 * order out.
 */
#include "tables/enseignement/UnitesEnseignement.h"

#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "tables/enseignement/AbsencesProfesseurs.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/LiensEnseignement.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"

namespace UnitesEnseignement_detail {
// The order table wants a handler with four parameters; only the code is used here, so the others
// stay unnamed.
bool OuvrirCoursServeur(uint32_t aCode, uint32_t, const uint8_t*, uint32_t) { return ExecuterOrdreCours(aCode); }
bool OuvrirAbsenceProfesseurServeur(uint32_t aCode, uint32_t, const uint8_t*, uint32_t) {
  return ExecuterOrdreAbsenceProfesseur(aCode);
}

constexpr TOrdreServeur OrdresCours[] = {{CM_OUVRIR_COURS, 0, &OuvrirCoursServeur}};
constexpr TOrdreServeur OrdresAbsenceProfesseur[] = {
    {CM_OUVRIR_ABSENCE_PROFESSEUR, 0, &OuvrirAbsenceProfesseurServeur}};
}  // namespace UnitesEnseignement_detail

void EnregistrerUnitesEnseignement() {
  EnregistrerUnite(
      "TablesEnseignement",
      [] {
        // A braced list in a range-for needs a single element type, hence the casts: pointers to
        // different derived units would not compile together.
        for (TUniteTable* u :
             {static_cast<TUniteTable*>(&UniteService), static_cast<TUniteTable*>(&UniteGroupe),
              static_cast<TUniteTable*>(&UniteRelationGroupeEleve), static_cast<TUniteTable*>(&UniteCours),
              &UniteAbsenceProfesseur, &UnitePeriode, static_cast<TUniteTable*>(&UniteDevoir),
              static_cast<TUniteTable*>(&UniteNoteDEleve), static_cast<TUniteTable*>(&UniteAppreciation),
              &UniteMetaMatiere, static_cast<TUniteTable*>(&UniteMatiere), &UniteExamenScolaire,
              &UniteRelationExamenScolaireMetaMatiere, &UniteOrientationEleve, &UniteRelationPeriodeClasse,
              static_cast<TUniteTable*>(&UniteRelationPeriodeService), &UniteRelationEleveService,
              static_cast<TUniteTable*>(&UniteRelationDevoirService),
              static_cast<TUniteTable*>(&UniteRelationProfMetaMatiere)})
          EnregistrerUniteTable(*u);
        // The relations are connected only once the units above are registered.
        BrancherRelationsDevoirs();
        BrancherRelationsPeriodes();
        EnregistrerOrdresServeur(0x46, UnitesEnseignement_detail::OrdresCours);
        EnregistrerOrdresServeur(0x96, UnitesEnseignement_detail::OrdresAbsenceProfesseur);
        RelierEnseignement();
      },
      [] { LibererSelectionServices(); });
}
