/*
 * Checks the list's ownership and bounds rules by counting live TCompte objects, whose constructor
 * and destructor raise and lower gVivants.
 */
#include "platform/Contnrs.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace Contnrs_test_detail {

int gVivants = 0;
class TCompte : public TObject {
public:
  TCompte() { ++gVivants; }
  ~TCompte() override { --gVivants; }
};

TEST(ObjectList, OwnershipAndBounds) {
  gVivants = 0;
  {
    TObjectList l(true);
    auto* a = new TCompte;
    auto* b = new TCompte;
    auto* c = new TCompte;
    l.Add(a);
    l.Add(b);
    l.Insert(0, c);
    EXPECT_EQ(l.IndexOf(a), 1);
    EXPECT_EQ(l.Extract(b), b);  // taken out, not freed
    EXPECT_EQ(gVivants, 3);
    delete b;
    l.Delete(0);                 // owned: freed
    EXPECT_EQ(gVivants, 1);
    EXPECT_EQ(l.Remove(c), -1);  // already gone
    try {
      l.Items(5);
      FAIL();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, "Indice de liste hors limites (5)");
    }
    // Only a is left, so 0 and 1 are the valid insertion points and 3 must raise.
    EXPECT_THROW(l.Insert(3, nullptr), EListError);
    EXPECT_EQ(l.Count(), 1);
  }
  EXPECT_EQ(gVivants, 0);  // the list freed what it owned
  // d is on the stack, so a list that deleted it would be an error; the count must stay at 1.
  TCompte d;
  {
    TObjectList pasProprietaire(false);
    pasProprietaire.Add(&d);
  }
  EXPECT_EQ(gVivants, 1);
}

}  // namespace Contnrs_test_detail
