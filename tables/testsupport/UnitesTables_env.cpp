// Every tables test runs with the folder's units registered and started, as the programs do.
#include <gtest/gtest.h>

#include "platform/Unites.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesTables : public ::testing::Environment {
public:
  void SetUp() override
  {
    EnregistrerUnitesTables();
    InitialiserUnites();
  }
  void TearDown() override { FinaliserUnites(); }
};
[[maybe_unused]] ::testing::Environment* const EnvironnementUnitesTables = ::testing::AddGlobalTestEnvironment(new TUnitesTables);
}  // namespace
