// The import/export tests run with the tables', the base's and the
// import/export units started, as the program's unit list starts them.
#include <gtest/gtest.h>

#include "base/UnitesBase.h"
#include "importexport/UnitesImportExport.h"
#include "platform/Unites.h"
#include "base/testsupport/EtatBase.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssaiImportExport : public ::testing::Environment {
 public:
  void SetUp() override {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    EnregistrerUnitesImportExport();
    InitialiserUnites();
    GarderEtatBase();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssai = ::testing::AddGlobalTestEnvironment(new TUnitesEssaiImportExport);
}  // namespace
