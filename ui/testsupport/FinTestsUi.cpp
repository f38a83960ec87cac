// At the end of the toolkit's tests the translation dictionary is released,
// as the program's unit finalisation does.
#include <gtest/gtest.h>

#include "store/Traduction.h"

namespace FinTestsUi_detail {

class FinDictionnaire : public ::testing::Environment {
 public:
  void TearDown() override { FinaliserTraduction(); }
};

[[maybe_unused]] ::testing::Environment* const Environnement =
    ::testing::AddGlobalTestEnvironment(new FinDictionnaire);

}  // namespace FinTestsUi_detail
