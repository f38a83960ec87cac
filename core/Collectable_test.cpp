/*
 * Tests the collection pass and its verification twin on small trees: option filtering, error
 * gathering, the change event, propagation to children and the texts of option sets. Leaf classes
 * override the pass method to record what reaches them or to report an error. Parents that own
 * their children live on the stack, so the children created with new are not deleted here; error
 * roots are deleted by the test.
 */
#include "core/Collectable.h"

#include <gtest/gtest.h>

#include "core/Verification.h"

namespace Collectable_test_detail {

class TFeuilleCollectable : public TCustomCollectable {
public:
  explicit TFeuilleCollectable(bool aErreur) : TCustomCollectable(false), mErreur(aErreur) {}
  // Replaces the inherited pass entirely, so a leaf neither filters the options nor raises an
  // event. The root is taken by reference because reporting the first error may have to create it.
  void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) override {
    Vues = aOptions;
    ++Passes;
    if (mErreur) TErreur::CreateDansRacine("feuille", aRacine);
  }
  TypeOptionsCollecte Vues;
  int Passes = 0;

private:
  bool mErreur;
};


TEST(Collectable, PassFiltersOptionsAndGathersErrors) {
  TCustomCollectable parent(true);
  auto* ok = new TFeuilleCollectable(false);
  auto* ko = new TFeuilleCollectable(true);
  parent.Add(ok);
  parent.Add(ko);
  int rapports = 0;
  parent.SurCollecte = [&](ICollectable* e, TErreur* r) {
    EXPECT_EQ(e, static_cast<ICollectable*>(&parent));
    EXPECT_EQ(r->Message, "TCustomCollectable.Collecter");
    ++rapports;
  };
  TErreur* racine = nullptr;
  // The default options leave out OC_AvecDestruction, so the intersection is empty: no child is
  // visited and the root stays null.
  parent.Collecter({OC_AvecDestruction}, racine);  // nothing in common
  EXPECT_EQ(ok->Passes, 0);
  EXPECT_EQ(racine, nullptr);
  // {0, 1} against the default {0, 2, 3} leaves {0}, which is what the child must see.
  parent.Collecter({OC_Globale, OC_AvecDestruction}, racine);
  EXPECT_TRUE(ok->Vues == TypeOptionsCollecte{OC_Globale});  // the intersection only
  ASSERT_NE(racine, nullptr);
  // Only the failing leaf adds an error under the root.
  EXPECT_EQ(racine->Count(), 1);
  EXPECT_EQ(rapports, 1);
  delete racine;

  // Index 1 is the failing leaf, added second; the passes that follow have no error to gather.
  parent.Delete(1);
  racine = nullptr;
  parent.Collecter({OC_Globale}, racine);
  EXPECT_EQ(racine, nullptr);  // no error: root untouched, no event
  EXPECT_EQ(rapports, 1);
  parent.SetCollecteActive(false);
  parent.Collecter({OC_Globale}, racine);
  // Counts the two passes that reached the leaf: the first with OC_Globale and the one after the
  // removal. The inactive parent stopped the last.
  EXPECT_EQ(ok->Passes, 2);
}

TEST(Collectable, ActiveFlagEventAndSubtreeOptions) {
  TCustomCollectable parent(true);
  auto* fils = new TCustomCollectable(true);
  parent.Add(fils);
  int changements = 0;
  parent.SurChangement = [&](ICollectable*) { ++changements; };
  parent.SetCollecteActive(true);
  // The flag is already true by default, so setting it again raises no event.
  EXPECT_EQ(changements, 0);
  parent.SetCollecteActive(false);
  EXPECT_EQ(changements, 1);
  // Bits 0, 2 and 3 are set: 1 + 4 + 8 = 13.
  EXPECT_EQ(parent.Options.Bits(), 13);
  parent.Inclure({OC_AvecDestruction});
  // The change reaches the child too: 13 + 2 = 15, then 15 - 1 = 14 once OC_Globale is excluded.
  EXPECT_EQ(fils->Options.Bits(), 15);
  parent.Exclure({OC_Globale});
  EXPECT_EQ(fils->Options.Bits(), 14);
  TCustomTraceur t;
  EXPECT_EQ(parent.TracerProprietes(&t),
            "Options = [OC_AvecDestruction..OC_AvecMessage]CollecteActive = False");
}

TEST(Collectable, SetTexts) {
  struct Cas {
    TypeOptionsCollecte e;
    const char* texte;
  };
  // Neighbouring members are joined by "..", even when there are only two; separate runs are
  // divided by a comma.
  const Cas cas[] = {
      {{}, "[]"},
      {{OC_Globale, OC_AvecTrace, OC_AvecMessage}, "[OC_Globale,OC_AvecTrace..OC_AvecMessage]"},
      {{OC_Globale, OC_AvecDestruction, OC_AvecTrace, OC_AvecMessage}, "[OC_Globale..OC_AvecMessage]"},
      {{OC_AvecDestruction}, "[OC_AvecDestruction]"},
      {{OC_Globale, OC_AvecDestruction}, "[OC_Globale..OC_AvecDestruction]"},
      {{OC_Globale, OC_AvecMessage}, "[OC_Globale,OC_AvecMessage]"},
  };
  for (const auto& c : cas) EXPECT_EQ(TChaineCollectable::EnTexte(c.e), c.texte);
  EXPECT_EQ(TChaineCollectable::NomOption(7), "Inconnu");
  EXPECT_EQ(TChaineVerification::EnTexte(TCustomVerifiable(true).Options),
            "[OV_Globale,OV_AvecTrace..OV_AvecMessage]");
  EXPECT_EQ(TChaineVerification::NomOption(OV_AvecCorrection), "OV_AvecCorrection");
}

TEST(Verification, RootMessageNamesThePass) {
  class TFauteuse : public TCustomVerifiable {
  public:
    TFauteuse() : TCustomVerifiable(false) {}
    // Reports an error whatever the options, so the parent has something to gather.
    void Verifier(TypeOptionsVerification, TErreur*& r) override { TErreur::CreateDansRacine("faute", r); }
  };
  TCustomVerifiable v(true);
  v.Add(new TFauteuse);
  // Starts from an existing root, unlike the collection test, which passes null.
  TErreur* racine = new TErreur("appelant");
  v.Verifier({OV_Globale}, racine);
  EXPECT_EQ(racine->Message, "TCustomVerifiable.Verifier");  // also for a given root
  // The given root is kept and renamed, with the leaf's error added beneath it.
  EXPECT_EQ(racine->Count(), 1);
  delete racine;
}

// The twin keeps its own names for the same behaviour.
TEST(Verification, ActiveFlagEventSubtreeOptionsAndTrace) {
  TCustomVerifiable parent(true);
  auto* fils = new TCustomVerifiable(true);
  parent.Add(fils);
  int changements = 0;
  parent.SurChangement = [&](IVerifiable* e) {
    EXPECT_EQ(e, static_cast<IVerifiable*>(&parent));
    ++changements;
  };
  parent.SetVerificationActive(true);
  parent.SetVerificationActive(false);
  // Two calls but one event: the first sets the value already held.
  EXPECT_EQ(changements, 1);
  EXPECT_FALSE(parent.GetVerificationActive());
  parent.Inclure({OV_AvecCorrection});
  parent.Exclure({OV_Globale});
  // From the default 13, adding 2 and removing 1 leaves 14, on the child as well.
  EXPECT_EQ(fils->Options.Bits(), 14);
  TCustomTraceur t;
  EXPECT_EQ(parent.TracerProprietes(&t), "Options = [OV_AvecCorrection..OV_AvecMessage]VerificationActive = False");
  // -1 and 4 are the nearest values outside the valid range 0 to 3.
  EXPECT_EQ(TChaineVerification::NomOption(-1), "Inconnu");
  EXPECT_EQ(TChaineVerification::NomOption(4), "Inconnu");
}

}  // namespace Collectable_test_detail
