/*
 * Starts and stops the absence grid's model as one entry of the program's unit list. Starting
 * prepares the place sets and event rows, then points the hooks of the discipline tables, day
 * views and pupil lookup at the grid's state. Stopping replaces those hooks with neutral answers
 * first and only then clears the state they read.
 */
#include "tables/grille/UnitesGrille.h"

#include <vector>

#include "platform/Unites.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/grille/RemplissagesSelection.h"
#include "tables/grille/VueElevesGrille.h"

namespace UnitesGrille_detail {
void Initialiser() {
  InitialiserEnsemblesAbsences();
  InitialiserLignesEvenements();
  InitialiserOptionsDonneesScolaires();
  DescripteurVueSemaine = {};
  RelierGrilleEtDiscipline();
  RelierJourneesCours();
  EnregistrerRemplissagesSelection();
  // The grid's pupils are lines of the pupil list view it was opened from.
  ProcedureEleveDeLigneGrille = &EleveDePositionVue;
}
}  // namespace UnitesGrille_detail

void RelierGrilleEtDiscipline() {
  // The lateness orders of the grid read its selected pupils, first week and current reason.
  ProceduresDiscipline.ElevesSelectionnes = [] { return EnsembleElevesAbsences; };
  ProceduresDiscipline.PremiereSemaineGrille = []() -> uint32_t {
    // A first week of 0 or less becomes 1, since casting a negative number to unsigned would give
    // a huge week; week 4 stays 4.
    const int32_t w = TMethodesDomaine::PremiereSemaine(DomaineDeLaGrille());
    return w > 0 ? static_cast<uint32_t>(w) : 1u;
  };
  // The global is read at each call, so a reason chosen later is seen without linking again.
  ProceduresDiscipline.MotifRetardCourant = [] { return MotifRetardCourant; };
}

namespace UnitesGrille_detail {
void Finaliser() {
  // Harmless functions rather than empty ones: calling an empty std::function throws.
  ProceduresDiscipline.ElevesSelectionnes = [] { return std::vector<uint32_t>{}; };
  ProceduresDiscipline.PremiereSemaineGrille = [] { return 1u; };
  ProceduresDiscipline.MotifRetardCourant = [] { return 0u; };
  DelierJourneesCours();
  RetirerRemplissagesSelection();
  ProcedureEleveDeLigneGrille = [](uint32_t) { return 0u; };
  ViderVueElevesGrille();
  FinaliserLignesEvenements();
  FinaliserEnsemblesAbsences();
  DescripteurVueSemaine = {};
}
}  // namespace UnitesGrille_detail

void EnregistrerUnitesGrille() {
  EnregistrerUnite("GrilleAbsences", &UnitesGrille_detail::Initialiser, &UnitesGrille_detail::Finaliser);
}
