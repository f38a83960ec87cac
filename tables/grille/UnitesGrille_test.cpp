// The grid's unit as the program's unit list starts it: every hook that the
// unit installs is set (the pupil of a line of the pupil list view, the
// grid's links to the lateness orders, the day views' readers), whatever
// tests ran before in the same process.
#include <gtest/gtest.h>

#include <iterator>

#include "tables/discipline/UnitesDiscipline.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/VueElevesGrille.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/EcnSelection.h"

namespace UnitesGrille_test_detail {
template <typename F>
bool Installe(const F& aCourant, const F& aDefaut) {
  return static_cast<bool>(aCourant) && aCourant.target_type() != aDefaut.target_type();
}
}  // namespace UnitesGrille_test_detail

using namespace UnitesGrille_test_detail;

TEST(UnitesGrille, TheUnitListInstallsEveryHookOfTheGrid) {
  // The pupil of a line: the view's index 1 (record numbers ascending).
  DefinirVueElevesGrille({7, 3});
  EXPECT_EQ(ProcedureEleveDeLigneGrille(1), 3u);
  EXPECT_EQ(ProcedureEleveDeLigneGrille(2), 7u);
  EXPECT_EQ(ProcedureEleveDeLigneGrille(3), 0u);
  ViderVueElevesGrille();

  const TypeProceduresDiscipline d{};
  EXPECT_TRUE(Installe(ProceduresDiscipline.ElevesSelectionnes, d.ElevesSelectionnes));
  EXPECT_TRUE(Installe(ProceduresDiscipline.PremiereSemaineGrille, d.PremiereSemaineGrille));
  EXPECT_TRUE(Installe(ProceduresDiscipline.MotifRetardCourant, d.MotifRetardCourant));

  const auto& j = ProceduresJourneeCours;
  const bool lJournees[] = {static_cast<bool>(j.AllerSource),
                            static_cast<bool>(j.CollecterCours),
                            static_cast<bool>(j.LireCours),
                            static_cast<bool>(j.DemiJourneeOuverte),
                            static_cast<bool>(j.NombreElevesChoisis),
                            static_cast<bool>(j.PlacesParJour),
                            static_cast<bool>(j.PlacesParSemaine),
                            static_cast<bool>(j.ModePlacesHeure),
                            static_cast<bool>(j.DispenseEnSemaine),
                            static_cast<bool>(j.MarqueSanctionJour),
                            static_cast<bool>(j.GrilleAbsencesActive),
                            static_cast<bool>(j.GenreSaisieGrille),
                            static_cast<bool>(j.TailleAffichage),
                            static_cast<bool>(j.CouleurPlace),
                            static_cast<bool>(j.RetardALaPlace),
                            static_cast<bool>(j.ExclusionALaPlace),
                            static_cast<bool>(j.PlaceMixteGrille)};
  for (size_t i = 0; i < std::size(lJournees); ++i) EXPECT_TRUE(lJournees[i]) << "day view reader " << i;
}

// The popup kinds filled from the tables' own units, and the services' selection rule.
TEST(UnitesGrille, TheUnitListInstallsThePopupFillersOfTheTables) {
  for (int g : {18, 19, 20, 21, 22, 23, 40, 43, 52, 53})
    EXPECT_TRUE(FillerSelection[static_cast<size_t>(g)]) << "kind " << g;
  EXPECT_TRUE(RechercheSelection[40]);
  EXPECT_TRUE(ProcedureServiceAvecSousServices);
}
