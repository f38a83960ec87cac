/*
 * Checks a sorted array of distinct unsigned 32-bit indices whose capacity follows its size in
 * whole pages. The contents are read back through the 1-based Valeur and compared as whole
 * vectors, so order and count are checked together. Insertion by position has its own test,
 * because it puts a value where asked and does not keep the array sorted.
 */
#include "core/TableauIndices.h"

#include <gtest/gtest.h>

#include <vector>

namespace TableauIndices_test_detail {

std::vector<std::uint32_t> Valeurs(const TTableauIndices& t) {
  std::vector<std::uint32_t> v;
  for (int i = 1; i <= t.NombreElements; ++i) v.push_back(t.Valeur(i));
  return v;
}

void Remplir(TTableauIndices& t, std::initializer_list<std::uint32_t> v) {
  for (auto x : v) t.Ajouter(x);
}

}  // namespace TableauIndices_test_detail

using namespace TableauIndices_test_detail;
using V = std::vector<std::uint32_t>;

TEST(TableauIndices, AddKeepsOrderGrowsByPagesAndRemoveShrinks) {
  TTableauIndices t(2);
  EXPECT_TRUE(t.Ajouter(5));
  EXPECT_TRUE(t.Ajouter(2));
  EXPECT_TRUE(t.Ajouter(9));
  EXPECT_EQ(Valeurs(t), (V{2, 5, 9}));
  // Pages of 2: three elements need two pages, so the capacity is 4.
  EXPECT_EQ(t.NombreMaxElements, 4);
  EXPECT_FALSE(t.Ajouter(5));

  EXPECT_TRUE(t.Retirer(5));
  EXPECT_EQ(Valeurs(t), (V{2, 9}));
  // The two elements left fit one page, so the second page is given back.
  EXPECT_EQ(t.NombreMaxElements, 2);
  EXPECT_FALSE(t.Retirer(7));

  EXPECT_TRUE(t.Ajouter(4294967295u));
  EXPECT_TRUE(t.Ajouter(1));
  EXPECT_EQ(Valeurs(t), (V{1, 2, 9, 4294967295u}));  // unsigned order

  t.SupprimerA(0);  // outside: nothing
  t.SupprimerA(5);
  EXPECT_EQ(t.NombreElements, 4);
}

TEST(TableauIndices, InsertByPosition) {
  TTableauIndices t(2);
  // Position 0 is refused before any page is allocated, as positions start at 1.
  EXPECT_FALSE(t.InsererA(3, 0));
  EXPECT_EQ(t.NombreElements, 0);
  EXPECT_EQ(t.NombreMaxElements, 0);
  // Position 5 of an empty array: 1 to 4 are filled with zeros, and five elements round up to
  // three pages of 2, a capacity of 6.
  EXPECT_TRUE(t.InsererA(7, 5));
  EXPECT_EQ(Valeurs(t), (V{0, 0, 0, 0, 7}));
  EXPECT_EQ(t.NombreMaxElements, 6);
  EXPECT_TRUE(t.InsererA(8, 2));  // in the middle: the rest moves up
  EXPECT_EQ(Valeurs(t), (V{0, 8, 0, 0, 0, 7}));
  EXPECT_TRUE(t.InsererA(9, 1));  // full: one more page
  EXPECT_EQ(t.NombreMaxElements, 8);
  EXPECT_EQ(Valeurs(t), (V{9, 0, 8, 0, 0, 0, 7}));
}

TEST(TableauIndices, SetOperations) {
  TTableauIndices a(2), b(3), vide(2);
  Remplir(a, {2, 9});
  Remplir(b, {1, 2, 5, 9});
  EXPECT_TRUE(a.EstInclusDans(b));
  EXPECT_TRUE(vide.EstInclusDans(b));
  a.Ajouter(3);
  EXPECT_FALSE(a.EstInclusDans(b));
  a.Ajouter(10);
  EXPECT_FALSE(a.EstInclusDans(b));  // b runs out first

  // a is {2, 3, 9, 10} here; 3 and 10 are not in b and are passed over.
  b.RetirerTous(a);
  EXPECT_EQ(Valeurs(b), (V{1, 5}));
  // Source and target are the same object; the result must still be empty.
  b.RetirerTous(b);
  EXPECT_EQ(b.NombreElements, 0);

  TTableauIndices c(7);
  c.Assigner(a);
  EXPECT_EQ(Valeurs(c), Valeurs(a));
  // The capacity is taken over with the contents while the page size stays 7, so it need not be a
  // multiple of the array's own page.
  EXPECT_EQ(c.NombreMaxElements, a.NombreMaxElements);
  EXPECT_EQ(c.TaillePage, 7);
}

TEST(TableauIndices, Trace) {
  TCustomTraceur traceur;
  TTableauIndices t(2);
  EXPECT_EQ(t.TracerElements(false, &traceur), "Elements = []");
  Remplir(t, {9, 2});
  EXPECT_EQ(t.TracerElements(false, &traceur), "Elements = [2, 9]");
  const std::string complet = t.Tracer(true, &traceur);
  EXPECT_NE(complet.find("TTableauIndices"), std::string::npos);
  EXPECT_NE(complet.find("NombreMaxElements"), std::string::npos);
  EXPECT_NE(complet.find("CARDINAL"), std::string::npos);
  // The object's own flag silences it even though the tracer is still active.
  t.TraceActive = false;
  EXPECT_EQ(t.Tracer(true, &traceur), "");
}
