// Follow-up actions found by their translated labels, first in record order;
// the module shells' start-up values and shut-down.
#include "tables/references/ActionsDeSuivi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/Comparai.h"
#include "store/LongSet.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/references/ModulesCoquilles.h"
#include "tables/testsupport/RemplirTable.h"

namespace ActionsDeSuivi_test_detail {
// Returns the record number given by the insertion, which is what the lookups answer; it is not
// aIdent.
uint32_t Action(uint32_t aIdent, const std::string& aLibelle) {
  std::vector<uint8_t> e(DispositionActionDeSuivi::Taille, 0);
  EcrireTexte(e, DispositionActionDeSuivi::Libelle, aLibelle);
  return InsererEnregistrement(UniteActionDeSuivi, aIdent, e);
}
}  // namespace ActionsDeSuivi_test_detail

TEST(ActionsDeSuivi, FoundByTranslatedLabelFirstInRecordOrder) {
  using ActionsDeSuivi_test_detail::Action;
  EXPECT_EQ(TrouverActionDeSuiviCourrier(), 0u);  // no table
  UniteActionDeSuivi.CreerTable();
  Action(1, "Appel");
  EXPECT_EQ(TrouverActionDeSuiviCourrier(), 0u);
  EXPECT_EQ(TrouverActionDeSuiviSMS(), 0u);
  // Idents do not order the search: the record inserted first wins, whichever text it carries.
  const uint32_t lLettre = Action(9, TraduireCle("ZelActionDeSuiviCourrier2"));
  // This record has a lower ident and carries the first text of the list, yet it must lose to the
  // one inserted before it with ident 9.
  Action(2, TraduireCle("ZelActionDeSuiviCourrier"));
  const uint32_t lMail = Action(3, TraduireCle("ZelActionDeSuiviMail3"));
  Action(4, TraduireCle("ZelActionDeSuiviSMS") + " ");  // exact comparison
  const uint32_t lSMS = Action(5, TraduireCle("ZelActionDeSuiviSMS"));
  // Lower case, and inserted last: it must not be taken for the SMS label.
  Action(6, "sms");
  EXPECT_EQ(TrouverActionDeSuiviCourrier(), lLettre);
  EXPECT_EQ(TrouverActionDeSuiviMail(), lMail);
  EXPECT_EQ(TrouverActionDeSuiviSMS(), lSMS);
  std::vector<uint32_t> lVues;
  PourChaqueActionDeSuivi(
      [](void* d) {
        auto& v = *static_cast<std::vector<uint32_t>*>(d);
        v.push_back(UniteActionDeSuivi.Ident());
        // Answering true at the third record has to end the walk, so the later actions are never
        // seen.
        return v.size() == 3;
      },
      &lVues);
  // The idents come out as 1, 9, 2, the order of insertion and not of ident.
  EXPECT_EQ(lVues, (std::vector<uint32_t>{1, 9, 2}));
  UniteActionDeSuivi.LibererTable();
}

TEST(ModulesCoquilles, StartUpValuesAndShutDownRelease) {
  TypeModulesCoquilles& m = ModulesCoquilles;
  // The fields are set to values that differ from the start-up ones, so the checks below fail if
  // the start routine leaves them alone.
  m.Bloc.fill(7);
  m.OptionSeconde = 0;
  m.Active = 0;
  DemarrerModulesCoquilles();
  EXPECT_EQ(m.Bloc[39], 0);
  EXPECT_EQ(m.OptionBase, 0);
  EXPECT_EQ(m.OptionSeconde, 1);
  EXPECT_EQ(m.Active, 1);
  // Work tables filled by hand are freed, with the sets their records own.
  XiCreer(m.TablesEnsembles[0], 0, OffsetEnsemblesCoquille + 4 * sizeof(TypeLongSet), 1);
  ASSERT_NE(m.TablesEnsembles[0], nullptr);
  XiCreer(m.TablesTravail[1], 0, 16, 1);
  auto* e = static_cast<uint8_t*>(m.TablesEnsembles[0]);
  TypeLongSet lEnsembles[4]{};
  // One of the four sets gets an element, so that the record has set content to release.
  LongSetAjouter(5, lEnsembles[2]);
  // The sets are copied byte for byte, which hands their content to the record. They must not be
  // freed from the local array as well, since the shut-down does it through the table.
  std::memcpy(static_cast<void*>(e + OffsetEnsemblesCoquille), lEnsembles, sizeof lEnsembles);
  XiDefinirIndex(m.TablesEnsembles[0], 1, 1, false);
  XiDefinirSegment(m.TablesEnsembles[0], 1, 1, e + 4, 4, &ComparaisonCardinaux);
  XiInserer(e);
  LongSetAjouter(3, m.Ensemble);
  // The last list entry, the text and the value are filled so that the shut-down has something to
  // clear in each.
  m.ListeC[29] = "x";
  m.Texte = "t";
  m.Valeur = 4;
  ArreterModulesCoquilles();
  EXPECT_EQ(m.TablesEnsembles[0], nullptr);
  EXPECT_EQ(m.TablesTravail[1], nullptr);
  EXPECT_EQ(m.Ensemble.Nombre, 0);
  EXPECT_TRUE(m.ListeC[29].empty());
  EXPECT_TRUE(m.Texte.empty());
  EXPECT_EQ(m.Valeur, 0);
  // ModulesCoquilles is global, so the start-up values are put back for whatever runs next.
  DemarrerModulesCoquilles();
}
