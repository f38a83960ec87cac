// The tables' tests run with the tables' units started, as the program's unit
// list starts them (links between tables find their units by table number).
#include <gtest/gtest.h>

#include "platform/Unites.h"
#include "tables/testsupport/EtatTables.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssai : public ::testing::Environment {
public:
  void SetUp() override {
    EnregistrerUnitesTables();
    InitialiserUnites();
    GarderEtatTables();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssai = ::testing::AddGlobalTestEnvironment(new TUnitesEssai);
}  // namespace
