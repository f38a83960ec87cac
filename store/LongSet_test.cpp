/*
 * Tests the value list in its sorted and arrival-order uses, then the paged stack and queue of
 * Stockage and the memory blocks underneath. The list tests follow capacity as well as content,
 * because growth and shrinkage in steps of 5 decide when the block is replaced or dropped.
 * Expected positions count from 1.
 */
#include "store/LongSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/Memoire.h"
#include "store/Stockage.h"

namespace LongSet_test_detail {

// Copies the Nombre values in use, leaving out the spare slots.
std::vector<uint32_t> Valeurs(const TypeLongSet& s)
{
  return std::vector<uint32_t>(s.Elements, s.Elements + s.Nombre);
}

}  // namespace LongSet_test_detail

using LongSet_test_detail::Valeurs;
using ValeursLS = std::vector<uint32_t>;

TEST(LongSet, SortedInsertSearchAndRemove)
{
  TypeLongSet s;
  LongSetInitialiser(s);
  int32_t p = 0;
  EXPECT_FALSE(LongSetChercher(7, s, p));
  // An absent value still sets the position to where it would go; in an empty set that is 1.
  EXPECT_EQ(p, 1);
  // The sixth value takes the capacity from 5 to 10. 4000000000 would be negative as a signed
  // number and sort first.
  for (uint32_t v : {50u, 10u, 4000000000u, 30u, 20u, 40u})
    EXPECT_TRUE(LongSetAjouter(v, s));
  EXPECT_EQ(Valeurs(s), (ValeursLS{10, 20, 30, 40, 50, 4000000000u})) << "unsigned order";
  EXPECT_EQ(s.Capacite, 10);
  EXPECT_FALSE(LongSetAjouter(30, s));
  EXPECT_EQ(s.Nombre, 6);
  EXPECT_EQ(s.Capacite, 10);
  EXPECT_TRUE(LongSetChercher(40, s, p));
  EXPECT_EQ(p, 4);
  EXPECT_FALSE(LongSetChercher(45, s, p));
  EXPECT_EQ(p, 5);
  // Greater than the six values, so the answer is Nombre + 1.
  EXPECT_EQ(LongSetRechercheDichotomique(4294967295u, s), 7);
  LongSetInserer(30, s);
  EXPECT_EQ(Valeurs(s), (ValeursLS{10, 20, 30, 30, 40, 50, 4000000000u}));
  // Shrinks by 5 when exactly 5 slots are unused.
  EXPECT_TRUE(LongSetRetirer(30, s));
  // Six values in 10 slots leave 4 unused, so nothing shrinks yet; the next removal leaves 5
  // unused and does.
  EXPECT_EQ(s.Capacite, 10);
  EXPECT_TRUE(LongSetRetirer(4000000000u, s));
  EXPECT_EQ(s.Capacite, 5);
  EXPECT_TRUE(LongSetRetirer(30, s));
  EXPECT_EQ(s.Nombre, 4);
  EXPECT_EQ(s.Capacite, 5);
  // The two copies of 30 were removed one at a time, so none is left.
  EXPECT_FALSE(LongSetRetirer(30, s));
  LongSetLiberer(s);
  EXPECT_EQ(s.Elements, nullptr);
  EXPECT_EQ(s.Capacite, 0);
}

TEST(LongSet, LastValueRemovedLeavesNoItemsAndAddingWorksAgain)
{
  TypeLongSet s;
  LongSetInitialiser(s);
  LongSetAjouterEnFin(9, s);
  EXPECT_TRUE(LongSetRetirerSequentiel(9, s));
  // One value in 5 slots: its removal leaves exactly 5 unused, capacity falls to 0 and the block
  // goes with it.
  EXPECT_EQ(s.Capacite, 0);
  EXPECT_EQ(s.Elements, nullptr);
  EXPECT_TRUE(LongSetAjouter(3, s));
  EXPECT_EQ(s.Capacite, 5);
  EXPECT_EQ(Valeurs(s), (ValeursLS{3}));
  LongSetLiberer(s);
}

TEST(LongSet, ArrivalOrderAndSequentialSearch)
{
  TypeLongSet s;
  LongSetInitialiser(s);
  for (uint32_t v : {5u, 3u, 5u, 1u})
    LongSetAjouterEnFin(v, s);
  // 99 is a marker: the failed search further down must leave it as it is.
  int32_t p = 99;
  EXPECT_TRUE(LongSetChercherSequentiel(5, s, p));
  EXPECT_EQ(p, 1);
  p = 99;
  EXPECT_FALSE(LongSetChercherSequentiel(4, s, p));
  EXPECT_EQ(p, 99);
  EXPECT_TRUE(LongSetRetirerSequentiel(5, s));
  // Only the first of the two 5s is gone, and the others keep their order.
  EXPECT_EQ(Valeurs(s), (ValeursLS{3, 5, 1}));
  LongSetSupprimerA(2, s);
  EXPECT_EQ(Valeurs(s), (ValeursLS{3, 1}));
  LongSetReinitialiser(s);
  EXPECT_EQ(s.Nombre, 0);
  EXPECT_EQ(s.Capacite, 5);
  LongSetLiberer(s);
}

TEST(LongSet, MergeCopyAndBuffer)
{
  TypeLongSet a, b, c;
  LongSetInitialiser(a);
  LongSetInitialiser(b);
  for (uint32_t v : {2u, 4u, 6u, 8u})
    LongSetAjouter(v, a);
  for (uint32_t v : {1u, 4u, 5u, 9u, 10u, 11u})
    LongSetAjouter(v, b);
  LongSetFusionner(b, a);
  EXPECT_EQ(Valeurs(a), (ValeursLS{1, 2, 4, 5, 6, 8, 9, 10, 11}));
  // Room was reserved for 4 + 6 values; the shared 4 leaves one of the 10 slots unused.
  EXPECT_EQ(a.Capacite, 10);
  // A destination without items receives a copy.
  TypeLongSet d{};
  LongSetFusionner(b, d);
  EXPECT_EQ(Valeurs(d), Valeurs(b));
  EXPECT_NE(d.Elements, b.Elements);

  // c needs no initialisation, since the copy overwrites its three fields.
  LongSetCopier(a, c);
  EXPECT_EQ(Valeurs(c), Valeurs(a));
  EXPECT_EQ(c.Capacite, a.Capacite);
  EXPECT_NE(c.Elements, a.Elements);

  int32_t lTaille = 0;
  void* lTampon = nullptr;
  LongSetVersTampon(c, lTaille, lTampon);
  // Nine values plus the count word make ten words of 4 bytes.
  ASSERT_EQ(lTaille, 4 * 10);
  const uint8_t* o = static_cast<const uint8_t*>(lTampon);
  // The low byte comes first, so byte 0 holds the count 9 and byte 4 the first value, 1.
  EXPECT_EQ(o[0], 9);
  EXPECT_EQ(o[4], 1);
  TypeLongSet e;
  // The returned address is just past the 40 bytes, where a following item could be read.
  EXPECT_EQ(LongSetDepuisTampon(lTampon, e), o + 40);
  EXPECT_EQ(Valeurs(e), Valeurs(a));
  MemoireLiberer(lTampon);

  // The empty set: 4 bytes holding 0.
  TypeLongSet vide, relu;
  LongSetInitialiser(vide);
  LongSetVersTampon(vide, lTaille, lTampon);
  EXPECT_EQ(lTaille, 4);
  EXPECT_EQ(std::memcmp(lTampon, "\0\0\0\0", 4), 0);
  EXPECT_EQ(LongSetDepuisTampon(lTampon, relu), static_cast<uint8_t*>(lTampon) + 4);
  EXPECT_EQ(relu.Nombre, 0);
  MemoireLiberer(lTampon);
  for (TypeLongSet* s : {&a, &b, &c, &d, &e, &vide, &relu})
    LongSetLiberer(*s);
}

TEST(Stockage, StackPagesAndQueueOrder)
{
  TPile p;
  // Taking from an empty stack answers 0, so a stored 0 could not be told apart by the result
  // alone.
  EXPECT_EQ(p.Extraire(), 0u);
  EXPECT_FALSE(p.NonVide());
  for (uintptr_t i = 1; i <= 10; ++i)
    p.Ajouter(i);
  EXPECT_EQ(p.NombrePages(), 1u);
  // A page holds 10 values: the eleventh opens a second page, and taking it back out drops that
  // page.
  p.Ajouter(11);
  EXPECT_EQ(p.NombrePages(), 2u);
  EXPECT_EQ(p.Extraire(), 11u);
  EXPECT_EQ(p.NombrePages(), 1u);
  EXPECT_EQ(p.Extraire(), 10u);
  p.Vider();
  EXPECT_FALSE(p.NonVide());
  EXPECT_EQ(p.NombrePages(), 0u);

  // Built with false, the store gives values back in arrival order. Twelve values make the reading
  // cross a page boundary.
  TStockage f(false);
  for (uintptr_t i = 1; i <= 12; ++i)
    f.Ajouter(i);
  for (uintptr_t i = 1; i <= 12; ++i)
    EXPECT_EQ(f.Extraire(), i);
  EXPECT_EQ(f.NombrePages(), 0u);
}

TEST(Memoire, ZeroFilledResizeAndFree)
{
  EXPECT_EQ(MemoireAllouer(0), nullptr);
  void* b = MemoireAllouer(40);
  ASSERT_NE(b, nullptr);
  std::memset(b, 7, 40);
  MemoireRedimensionner(b, 40, 80);
  auto* o = static_cast<uint8_t*>(b);
  // Byte 39 is the last one copied from the old block; bytes 40 to 79 are new and must be zero.
  EXPECT_EQ(o[39], 7);
  EXPECT_EQ(o[40], 0);
  EXPECT_EQ(o[79], 0);
  void* avant = b;
  // Equal sizes keep the same block, so pointers into it stay valid.
  EXPECT_EQ(MemoireRedimensionner(b, 80, 80), avant);
  MemoireRedimensionner(b, 80, 0);
  EXPECT_EQ(b, nullptr);
  b = MemoireAllouer(8);
  MemoireLiberer(b, 8);
  EXPECT_EQ(b, nullptr);
}
