// The base's reset of the grid dimensions frees the absence grid's rows first:
// their length is a week of places.
#include <gtest/gtest.h>

#include "base/ParametresGeneraux.h"
#include "tables/ParametresBase.h"
#include "tables/grille/EnsemblesAbsences.h"

TEST(LiensGrilleBase, GridDimensionResetFreesTheRowsFirst) {
  const TypeParametresBase lAncien = Parametres();
  Parametres().PlacesParJour = 4;
  ConstruireEnsemblesAbsencesParPlace(2);
  ASSERT_EQ(EnsemblesAbsencesParPlace.size(), 2u);
  ASSERT_EQ(EnsemblesAbsencesParPlace[0].size(), 28u);
  InitialiserDimensionsGrille(false);
  EXPECT_TRUE(EnsemblesAbsencesParPlace.empty());
  EXPECT_EQ(Parametres().PlacesParJour, 20);
  Parametres() = lAncien;
}
