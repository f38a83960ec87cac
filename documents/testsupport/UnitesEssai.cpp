// The documents' tests run with the tables', the base's and the documents'
// units started, the print library's included, as a program that prints
// starts them, in a GUI application on the offscreen platform.
#include <gtest/gtest.h>

#include "base/UnitesBase.h"
#include "documents/UnitesDocuments.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/sms/FichesSMS.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssaiDocuments : public ::testing::Environment {
 public:
  void SetUp() override {
    AssurerApplicationGraphique();
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    EnregistrerUnitesDocuments();
    EnregistrerUniteImpressionDocuments();
    EnregistrerUniteEcransSMS();
    InitialiserUnites();
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssaiDocuments = ::testing::AddGlobalTestEnvironment(new TUnitesEssaiDocuments);
}  // namespace
