// The base's tests run with the tables' and the base's units started, as the
// program's unit list starts them, and the zip unit, as a program that writes
// teacher files starts it.
#include <gtest/gtest.h>

#include "base/EcnZipAb.h"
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
    EnregistrerUniteCompactageBase();
    InitialiserUnites();
    GarderEtatBase();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssai = ::testing::AddGlobalTestEnvironment(new TUnitesEssai);
}  // namespace
