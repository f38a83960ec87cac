/*
 * Tests three things together: interfaces without counting, comparison with its fallback to
 * addresses, and the register of class finalisers. The finaliser tests share one global register,
 * so each ends by checking that it is empty again.
 */
#include "core/ObjetInterfacable.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ClasseFinalisable.h"
#include "core/Comparaison.h"
#include "platform/Exceptions.h"

namespace ObjetInterfacable_test_detail {

class TNombre : public TCustomComparable {
public:
  explicit TNombre(int v) : Valeur(v) {}
  // aParametre is added to the difference so that a test can push the result to a chosen value.
  std::int32_t ComparerA(TObject* aAutre, std::int32_t aParametre) override {
    ++Appels;
    return Valeur - static_cast<TNombre*>(aAutre)->Valeur + aParametre;
  }
  int Valeur;
  int Appels = 0;
};

class TSingletonA : public TClasseFinalisable {
  VESTRAL_CLASSE(TSingletonA)
};
class TSingletonB : public TClasseFinalisable {
  VESTRAL_CLASSE(TSingletonB)
};
class TSingletonTetu : public TClasseFinalisable {
  VESTRAL_CLASSE(TSingletonTetu)
};
VESTRAL_CLASSE_IMPL(TSingletonA, TClasseFinalisable)
VESTRAL_CLASSE_IMPL(TSingletonB, TClasseFinalisable)
VESTRAL_CLASSE_IMPL(TSingletonTetu, TClasseFinalisable)

std::vector<std::string> gOrdre;
// The finalisers capture nothing, so they report through globals, which each test resets first.
int gAppelsTetu = 0;


TEST(ObjetInterfacable, InterfacesAreNotCounted) {
  auto* o = new TNombre(1);
  IInterface* i = o;
  // Pointing ref at itself gives a recognisable value that shows whether QueryInterface wrote to
  // it.
  void* ref = &ref;
  EXPECT_EQ(i->QueryInterface(TGUID{}, &ref), E_NOINTERFACE);
  EXPECT_EQ(ref, &ref);  // the out reference is not set
  EXPECT_EQ(i->_AddRef(), 1);
  EXPECT_EQ(i->_Release(), 1);
  EXPECT_EQ(i->_Release(), 1);
  IComparable* c = nullptr;
  EXPECT_TRUE(Supports(static_cast<TObject*>(o), c));  // the type lookup still works
  delete o;
}

TEST(Comparaison, ByInterfaceOrByAddress) {
  TNombre a(10), b(3);
  EXPECT_EQ(TCustomComparable::Comparer(&a, &b, 0), 7);
  // 10 - 3 + 121 = 128, which is 0x80 in the low byte and reads as -128 when signed.
  EXPECT_EQ(TCustomComparable::Comparer(&a, &b, 121), -128);  // low byte, signed
  EXPECT_EQ(a.Appels, 2);
  TObjetInterfacable x;
  TObjetInterfacable* y = new TObjetInterfacable;
  // x answers no comparison interface, so the addresses decide the order.
  EXPECT_EQ(TCustomComparable::Comparer(&a, &x, 0), &a < static_cast<TObject*>(&x) ? -1 : 1);
  EXPECT_EQ(a.Appels, 2);  // never asked when only one side answers
  EXPECT_EQ(TCustomComparable::Comparer(&x, &x, 0), 0);
  EXPECT_EQ(TCustomComparable::Comparer(&x, y, 0), -TCustomComparable::Comparer(y, &x, 0));
  delete y;
  TCustomComparable abstrait;
  EXPECT_THROW(abstrait.ComparerA(&a, 0), EAbstractError);
}

TEST(ClasseFinalisable, FinalisedInRegistrationOrderOnceEach) {
  gOrdre.clear();
  TClasseFinalisable::Enregistrer(TSingletonB::StaticClass(), [] {
    // A finaliser withdraws its own class; the next test shows what happens when one does not.
    TClasseFinalisable::Retirer(TSingletonB::StaticClass());
    gOrdre.push_back("B");
  });
  TClasseFinalisable::Enregistrer(TSingletonA::StaticClass(), [] {
    TClasseFinalisable::Retirer(TSingletonA::StaticClass());
    gOrdre.push_back("A");
  });
  TClasseFinalisable::Enregistrer(TSingletonB::StaticClass(), nullptr);  // no duplicate
  EXPECT_EQ(TClasseFinalisable::Nombre(), 2);
  FinaliserClasses();
  EXPECT_EQ(gOrdre, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(TClasseFinalisable::Nombre(), 0);
}

TEST(ClasseFinalisable, AFinaliserThatStaysStopsAfterNPlus101Calls) {
  gAppelsTetu = 0;
  TClasseFinalisable::Enregistrer(TSingletonTetu::StaticClass(), [] { ++gAppelsTetu; });
  TClasseFinalisable::Enregistrer(TSingletonA::StaticClass(), nullptr);
  FinaliserClasses();
  // Two classes are registered, so the limit is 2 + 101 = 103 calls, all spent on the entry that
  // never withdraws.
  EXPECT_EQ(gAppelsTetu, 2 + 101);
  EXPECT_EQ(TClasseFinalisable::Nombre(), 0);  // the list is freed anyway
}

}  // namespace ObjetInterfacable_test_detail
