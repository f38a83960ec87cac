// The base's tests run with the tables' and the base's units started, as the
// program's unit list starts them.
#include <gtest/gtest.h>

#include "base/UnitesBase.h"
#include "platform/Unites.h"
#include "base/testsupport/EtatBase.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssai : public ::testing::Environment {
public:
  void SetUp() override
  {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    InitialiserUnites();
    GarderEtatBase();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssai = ::testing::AddGlobalTestEnvironment(new TUnitesEssai);
}  // namespace
