// The documents' tests run with the tables', the base's and the documents'
// units started, as the program's unit list starts them.
#include <gtest/gtest.h>

#include "base/UnitesBase.h"
#include "documents/UnitesDocuments.h"
#include "platform/Unites.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssai : public ::testing::Environment {
 public:
  void SetUp() override {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    EnregistrerUnitesDocuments();
    InitialiserUnites();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssai = ::testing::AddGlobalTestEnvironment(new TUnitesEssai);
}  // namespace
