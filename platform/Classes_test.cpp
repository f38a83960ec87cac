/*
 * Checks that two instances of one class template get separate metaclasses, with their own names
 * and identities, and that the metaclass of a class without a default constructor creates nothing.
 */
#include "platform/Classes.h"

#include <gtest/gtest.h>

namespace Classes_test_detail {

template <class T>
class TBoite : public TObject {
  VESTRAL_CLASSE(TBoite)
public:
  T Valeur{};
};
using TBoiteEntier = TBoite<int>;
using TBoiteTexte = TBoite<std::string>;

class TSansDefaut : public TObject {
  VESTRAL_CLASSE(TSansDefaut)
public:
  // Declaring this constructor suppresses the implicit default one, so FabriquePour selects a null
  // factory at compile time and Creer() returns null.
  explicit TSansDefaut(int) {}
};

}  // namespace Classes_test_detail

VESTRAL_CLASSE_IMPL_NOM(Classes_test_detail::TBoiteEntier, TObject, "TBoiteEntier")
VESTRAL_CLASSE_IMPL_NOM(Classes_test_detail::TBoiteTexte, TObject, "TBoiteTexte")
VESTRAL_CLASSE_IMPL(Classes_test_detail::TSansDefaut, TObject)

namespace Classes_test_detail {

TEST(Classes, TemplateInstancesHaveTheirOwnMetaclass) {
  TObject* o = TBoiteEntier::StaticClass()->Creer();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ClassName(), "TBoiteEntier");
  EXPECT_FALSE(o->InheritsFrom(TBoiteTexte::StaticClass()));
  EXPECT_TRUE(o->Is<TObject>());
  delete o;
  EXPECT_EQ(TBoiteTexte().ClassName(), "TBoiteTexte");
  EXPECT_EQ(TSansDefaut::StaticClass()->Creer(), nullptr);  // no default constructor
}

}  // namespace Classes_test_detail
