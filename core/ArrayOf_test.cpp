/*
 * Checks the TArrayOf containers, mostly through the integer one, against small hand-worked
 * contents. The tests distinguish a slot, a position in the allocated storage that may be free,
 * from an index, which counts occupied slots only. The trailing bool of calls such as Supprimer,
 * Echanger or Comparer selects between them: true for a slot, false for an index. Elements shows
 * what is seen by index and Emplacements shows the raw slots, so comparing both reveals holes.
 * Later tests cover sorting, searching, assignment, traces and the other element types.
 */
#include "core/ArrayOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/ArrayOfBooleen.h"
#include "core/ArrayOfCardinal.h"
#include "core/ArrayOfClasses.h"
#include "core/ArrayOfDouble.h"
#include "core/ArrayOfInteger.h"
#include "core/ArrayOfInterface.h"
#include "core/ArrayOfObject.h"
#include "core/ArrayOfString.h"
#include "core/ArrayOfTDateTime.h"
#include "core/ArrayOfWideString.h"
#include "platform/Exceptions.h"

namespace ArrayOf_test_detail {

using ValeursAO = std::vector<int32_t>;

// Reads by index, so holes are skipped and two containers with different slot layouts can give the
// same result.
ValeursAO Elements(const TArrayOfInteger& a)
{
  ValeursAO r;
  for (int32_t i = 0; i < a.NombreElements; ++i)
    r.push_back(a.GetElement(i));
  return r;
}

// Slot contents, "." for a free slot.
std::string Emplacements(const TArrayOfInteger& a)
{
  // Values are joined without a separator, so slots holding 1, 8, 3 and 10 read as "18310". The
  // whole capacity is walked, which is why most callers keep only the first characters.
  std::string r;
  for (int32_t s = 0; s < a.NombreTotalElements; ++s)
    r += a.EmplacementVide(s) ? std::string(".") : std::to_string(a.GetValeur(s));
  return r;
}

// The caller owns the returned container. Values go in through Ajouter before any sorting or
// duplicate rule is set, so they occupy slots 0, 1, 2 and so on in the given order.
TArrayOfInteger* Avec(std::initializer_list<int32_t> aValeurs, int32_t aParPage = 32, bool aDynamique = true)
{
  auto* a = new TArrayOfInteger(aParPage, aDynamique);
  for (int32_t v : aValeurs)
    a->Ajouter(v);
  return a;
}

}  // namespace ArrayOf_test_detail

using ArrayOf_test_detail::Avec;
using ArrayOf_test_detail::Elements;
using ArrayOf_test_detail::Emplacements;
using ArrayOf_test_detail::ValeursAO;

TEST(ArrayOf, NewContainerAndGrowthByPages)
{
  TArrayOfInteger a(32, true);
  EXPECT_EQ(a.NombreTotalElements, 0);
  EXPECT_EQ(a.NombreElements, 0);
  // No page exists yet, but the first free slot is already 0, the place the first Ajouter will
  // use.
  EXPECT_EQ(a.PremierEmplacementLibre(), 0);
  EXPECT_EQ(a.EmplacementElement(0), -1);
  // Slots outside the capacity, negative ones included, must answer as free rather than fail.
  for (int32_t s : {-1, 0, 5, 1000})
    EXPECT_TRUE(a.EmplacementVide(s));
  a.Vider();
  EXPECT_EQ(a.NombreTotalElements, 0);

  EXPECT_EQ(a.Ajouter(7), 0);
  EXPECT_EQ(a.NombreTotalElements, 32);
  for (int i = 1; i < 32; ++i)
    a.Ajouter(i);
  EXPECT_EQ(a.NombreTotalElements, 32);
  // The 33rd element no longer fits in the first page of 32, so it takes slot 32 and the capacity
  // becomes 64.
  EXPECT_EQ(a.Ajouter(99), 32);
  EXPECT_EQ(a.NombreTotalElements, 64);
  EXPECT_EQ(a.EmplacementElement(40), 64) << "beyond the elements: the capacity";

  // A page size that is no multiple of 32: freed pages never come back occupied.
  TArrayOfInteger b(10, true);
  for (int i = 0; i < 15; ++i)
    b.Ajouter(i);
  EXPECT_EQ(b.NombreTotalElements, 20);
  // Deleting from the top down empties slots 10 to 14, the only occupied ones of the second page,
  // so the capacity falls back from 20 to 10.
  for (int32_t s = 14; s >= 10; --s)
    b.Supprimer(s, true);
  EXPECT_EQ(b.NombreTotalElements, 10);
  b.SetCapacite(20);
  EXPECT_EQ(b.NombreElements, 10);
  // Slot 12 held a value before its page was freed; growing again must not make that value
  // reappear.
  EXPECT_TRUE(b.EmplacementVide(12));
}

TEST(ArrayOf, DuplicatesRefused)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({4, 4}));
  a->SetAvecDoublons(false);
  EXPECT_TRUE(a->AvecDoublons) << "refused while two elements are equal";
  // Removing one of the two 4s makes the values distinct, so the same setting is now accepted.
  a->Supprimer(1, false);
  a->SetAvecDoublons(false);
  EXPECT_FALSE(a->AvecDoublons);
  // A refused duplicate returns -1 and leaves the count as it was.
  EXPECT_EQ(a->Ajouter(4), -1);
  EXPECT_EQ(a->NombreElements, 1);
  EXPECT_EQ(a->Ajouter(5), 1);
}

TEST(ArrayOf, UnsortedDeleteLeavesAHoleThatTheNextAddFills)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({1, 2, 3}));  // A, B, C
  a->Supprimer(1, false);
  EXPECT_EQ(Emplacements(*a).substr(0, 3), "1.3");
  EXPECT_EQ(a->NombreElements, 2);
  EXPECT_EQ(a->GetElement(1), 3);
  // With slot 1 free, the element in slot 2 is the second occupied one and therefore has index 1.
  EXPECT_EQ(a->IndiceEmplacement(2), 1);
  EXPECT_EQ(a->EmplacementLibreSuivant(0), 1);
  // The hole is reused before the end, so 4 lands between 1 and 3 instead of after them.
  EXPECT_EQ(a->Ajouter(4), 1);
  EXPECT_EQ(Elements(*a), (ValeursAO{1, 4, 3}));
}

TEST(ArrayOf, CompactingAndShiftingDeletes)
{
  // The container is not dynamic here, so the deletions leave holes for the following steps to
  // close. The two zeros sit in slots 1 and 3.
  std::unique_ptr<TArrayOfInteger> a(Avec({1, 0, 2, 0, 3}, 32, false));
  a->Supprimer(1, true);
  a->Supprimer(3, true);
  EXPECT_EQ(Emplacements(*a).substr(0, 5), "1.2.3");
  // Deleting a free slot below the last element: False, but the gap closes.
  EXPECT_FALSE(a->SupprimerEtDecaler(1, true));
  // Slot 1 was free, so nothing is deleted, but the slots above it move down one: the 2 goes to
  // slot 1 and the 3 to slot 3. The other hole moves along with them.
  EXPECT_EQ(Emplacements(*a).substr(0, 5), "12.3.");
  a->Compacter();
  EXPECT_EQ(Emplacements(*a).substr(0, 4), "123.");
  EXPECT_EQ(a->NombreElements, 3);
  EXPECT_TRUE(a->SupprimerEtDecaler(0, false));
  EXPECT_EQ(Elements(*a), (ValeursAO{2, 3}));
  EXPECT_FALSE(a->SupprimerEtDecaler(5, false));
  // Beyond the last element: nothing.
  EXPECT_FALSE(a->SupprimerEtDecaler(10, true));
  EXPECT_EQ(Elements(*a), (ValeursAO{2, 3}));

  // A dynamic container shrinks to its last occupied page.
  TArrayOfInteger d(4, true);
  for (int i = 0; i < 9; ++i)
    d.Ajouter(i);
  // Nine elements need three pages of 4, hence 12 slots. Deleting the ninth empties the third page
  // and leaves 8.
  EXPECT_EQ(d.NombreTotalElements, 12);
  d.Supprimer(8, false);
  EXPECT_EQ(d.NombreTotalElements, 8);
}

TEST(ArrayOf, SortedContainer)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({}));
  a->SetToujoursTrie(true);
  for (int32_t v : {5, 1, 3})
    a->Ajouter(v);
  EXPECT_EQ(Elements(*a), (ValeursAO{1, 3, 5}));
  // The starting value differs from every expected answer, which proves that the search writes the
  // index even when it fails.
  int32_t i = 99;
  EXPECT_FALSE(a->Chercher(4, i, DEBUT_RECHERCHE));
  // A failed search in a sorted container gives the insertion position: 4 would go between 3 and
  // 5, at index 2.
  EXPECT_EQ(i, 2);
  // Start 77 lies far past the three elements and the value is still found, so a sorted search
  // does not depend on the start.
  EXPECT_TRUE(a->Chercher(3, i, 77));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(a->PositionInsertion(0), 0);
  EXPECT_EQ(a->PositionInsertion(9), 3);
  a->SetTriInverse(true);
  EXPECT_EQ(Elements(*a), (ValeursAO{5, 3, 1}));
  EXPECT_TRUE(a->ChercherDernier(1, i, DEBUT_RECHERCHE));
  EXPECT_EQ(i, 2);
  // The order is now descending and element 0 is 5, so 4 comes after it and the result is 1. There
  // are no holes, so slot 0 gives the same answer.
  EXPECT_EQ(a->Comparer(4, 0, false), 1);
  EXPECT_EQ(a->Comparer(4, 0, true), 1);

  // Switching sorting on compacts then sorts.
  std::unique_ptr<TArrayOfInteger> b(Avec({9, 0, 4, 0, 6}));
  b->Supprimer(1, true);
  b->Supprimer(3, true);
  b->SetToujoursTrie(true);
  EXPECT_EQ(Emplacements(*b).substr(0, 4), "469.");

  // Deleting by index closes the gap when dynamic; Retirer only frees the slot,
  // and the next write that leaves a hole switches sorting off.
  b->Supprimer(0, false);
  // Index 0 held the 4; the 6 and the 9 move down, which keeps the sorted slots contiguous.
  EXPECT_EQ(Emplacements(*b).substr(0, 3), "69.");
  EXPECT_TRUE(b->ToujoursTrie);
  b->Ajouter(4);
  EXPECT_TRUE(b->Retirer(9));
  EXPECT_TRUE(b->ToujoursTrie) << "the last element: no hole";
  EXPECT_TRUE(b->Retirer(4));
  EXPECT_TRUE(b->ToujoursTrie);
  // Removing the 9 only shortened the list, whereas removing the 4 leaves slot 0 free in front of
  // the 6.
  EXPECT_EQ(Emplacements(*b).substr(0, 2), ".6");
  b->Ajouter(7);
  EXPECT_FALSE(b->ToujoursTrie);
}

TEST(ArrayOf, SortMatchesStdSort)
{
  // The fixed seed makes each run use the same sequences, so a failure can be reproduced.
  std::mt19937 lAlea(7);
  for (int lTour = 0; lTour < 20; ++lTour) {
    TArrayOfInteger a(32, true);
    ValeursAO lModele;
    // Sizes run from 0 to 299, which covers the empty container and growth over several pages.
    int n = int(lAlea() % 300);
    for (int i = 0; i < n; ++i) {
      // Only 50 values are possible, from -25 to 24, so larger rounds contain duplicates.
      int32_t v = int32_t(lAlea() % 50) - 25;
      a.Ajouter(v);
      lModele.push_back(v);
    }
    a.Trier();
    std::sort(lModele.begin(), lModele.end());
    EXPECT_EQ(Elements(a), lModele);
    int32_t lIndice;
    a.SetToujoursTrie(true);
    if (n > 0) {
      EXPECT_TRUE(a.Chercher(lModele[size_t(n / 2)], lIndice, DEBUT_RECHERCHE));
      // Equal values may sit at several indexes, so the value found is compared, not its index.
      EXPECT_EQ(a.GetElement(lIndice), lModele[size_t(n / 2)]);
    }
  }
}

TEST(ArrayOf, LinearSearchesFromAStart)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({7, 2, 7}));
  struct Cas { bool dernier; int32_t debut; bool trouve; int32_t indice; };
  // The start itself is excluded: going forward from 0 finds the 7 at index 2, and going backward
  // from 2 finds the one at index 0. A start just outside the list, -1 forward or 3 backward,
  // searches all of it.
  const Cas lCas[] = {{false, DEBUT_RECHERCHE, true, 0}, {false, 0, true, 2},  {false, 2, false, -1},
                      {false, -1, true, 0},              {true, DEBUT_RECHERCHE, true, 2}, {true, 2, true, 0},
                      {true, 0, false, -1},              {true, 3, true, 2}};
  for (const Cas& c : lCas) {
    // A failed linear search must overwrite 42 with -1, unlike a sorted search, which gives an
    // insertion position.
    int32_t i = 42;
    bool r = c.dernier ? a->ChercherDernier(7, i, c.debut) : a->Chercher(7, i, c.debut);
    EXPECT_EQ(r, c.trouve) << c.dernier << " " << c.debut;
    EXPECT_EQ(i, c.indice) << c.dernier << " " << c.debut;
  }
  EXPECT_TRUE(a->Contient(2));
  EXPECT_FALSE(a->Contient(3));
  // A hole does not count as an index.
  a->Supprimer(0, true);
  int32_t i;
  EXPECT_TRUE(a->Chercher(7, i, DEBUT_RECHERCHE));
  EXPECT_EQ(i, 1);
}

TEST(ArrayOf, CompareFreeSlot)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({1, 2}));
  a->Supprimer(0, true);
  // A free slot gives -2 in both sort directions, which keeps it apart from the ordinary results
  // -1 and 1.
  EXPECT_EQ(a->Comparer(5, 0, true), -2);
  a->SetTriInverse(true);
  EXPECT_EQ(a->Comparer(5, 0, true), -2);
  // Slot 1 holds 2; 5 is greater, and the descending order turns that into -1.
  EXPECT_EQ(a->Comparer(5, 1, true), -1);
}

TEST(ArrayOf, InsertMoveAndExchange)
{
  // Inserting at index 0 with the last slot taken grows by a page.
  TArrayOfInteger a(4, false);
  for (int32_t v : {1, 2, 3, 4})
    a.Ajouter(v);
  a.Inserer(0, 0, false);
  EXPECT_EQ(Elements(a), (ValeursAO{0, 1, 2, 3, 4}));
  EXPECT_EQ(a.NombreTotalElements, 8);
  // Past the end: the first slot of a new page, leaving free slots free.
  a.Supprimer(4, true);
  // The value comes first and the index second: 9 is inserted at index 99. Slots 4 to 7 are free
  // but stay so, and the 9 takes slot 8, the first of a third page.
  a.Inserer(9, 99, false);
  EXPECT_EQ(Emplacements(a), "0123....9...");

  std::unique_ptr<TArrayOfInteger> b(Avec({1, 2, 3, 4}));
  // The target index is read before the element is taken out: 1 goes in front of the 4 that was at
  // index 3, and so ends at index 2.
  b->Deplacer(0, 3, false);
  EXPECT_EQ(Elements(*b), (ValeursAO{2, 3, 1, 4}));
  b->Deplacer(3, 0, false);
  EXPECT_EQ(Elements(*b), (ValeursAO{4, 2, 3, 1}));
  b->Echanger(0, 3, false);
  EXPECT_EQ(Elements(*b), (ValeursAO{1, 2, 3, 4}));
  // Exchanging an occupied slot with a free one moves the element.
  b->Echanger(1, 6, true);
  EXPECT_EQ(Emplacements(*b).substr(0, 7), "1.34..2");
}

TEST(ArrayOf, AssignFromTheSameInstanceOnly)
{
  std::unique_ptr<TArrayOfInteger> a(Avec({1, 2, 3}));
  a->Supprimer(1, true);
  a->SetTriInverse(true);
  std::unique_ptr<TArrayOfInteger> b(Avec({7, 8, 9, 10}));
  TArrayOfCardinal c(32, true);
  c.Ajouter(5);
  // A container of another class is refused before anything is copied, so both the elements and
  // the sort direction stay as they were.
  EXPECT_THROW(b->Assigner(&c, nullptr), EInvalidCast);
  EXPECT_EQ(Elements(*b), (ValeursAO{7, 8, 9, 10})) << "unchanged";
  EXPECT_FALSE(b->TriInverse);
  b->Assigner(a.get(), nullptr);
  // Slots 0 and 2 take 1 and 3 from the source, while slots 1 and 3 keep their own 8 and 10.
  EXPECT_EQ(Emplacements(*b).substr(0, 5), "18310") << "the source's free slot keeps the target's element";
  EXPECT_TRUE(b->TriInverse);
}

TEST(ArrayOf, Traces)
{
  EXPECT_EQ(TCustomArrayOf::EnTexte(nullptr, true), "NULL");
  TArrayOfCardinal a(32, true);
  a.Ajouter(7);
  EXPECT_EQ(a.GetDelegueTracable()->EnTexte(), "");
  TCustomTraceur t;
  std::string p = a.TracerProprietes(&t);
  EXPECT_NE(p.find("Dynamique = True"), std::string::npos);
  TArrayOfCardinal vide(32, true);
  std::string lProprietes = vide.TracerProprietes(&t);
  size_t lPos = 0;
  for (const char* l : {"Dynamique = True", "AvecDoublons = True", "ToujoursTrie = False", "TriInverse = False",
                        "ElementsParPage = 32", "NombreTotalElements = 0", "NombreElements = 0"}) {
    // Each search starts where the previous label was found, so the labels must also appear in
    // this order.
    size_t q = lProprietes.find(l, lPos);
    ASSERT_NE(q, std::string::npos) << l;
    lPos = q;
  }
  std::string lTout = a.Tracer(false, &t);
  EXPECT_NE(lTout.find("TArrayOfCardinal"), std::string::npos);
  EXPECT_NE(lTout.find("CARDINAL"), std::string::npos);
  EXPECT_NE(lTout.find("Valeur = 7"), std::string::npos);
  EXPECT_EQ(a.EnTexte(true).find("TArrayOfCardinal") != std::string::npos, true);
  // Once tracing is switched off on the delegate, the trace methods return an empty string.
  a.GetDelegueTracable()->SetTraceActive(false);
  EXPECT_EQ(a.Tracer(false, &t), "");
  EXPECT_EQ(a.TracerElements(true, &t), "");
}

TEST(ArrayOf, BasicInstances)
{
  TArrayOfString s(32, true);
  s.SetToujoursTrie(true);
  for (const char* v : {"b", "A", "\xE9t\xE9", "c"})
    s.Ajouter(v);
  EXPECT_EQ(s.GetElement(0), "A");
  EXPECT_EQ(s.GetElement(3), "\xE9t\xE9") << "locale order, not bytes";
  int32_t i;
  EXPECT_TRUE(s.Chercher("B", i, DEBUT_RECHERCHE)) << "case ignored";
  EXPECT_EQ(i, 1);

  TArrayOfWideString w(32, true);
  w.SetToujoursTrie(true);
  w.Ajouter(u"z\u00E9");
  w.Ajouter(u"Ab");
  EXPECT_EQ(w.GetElement(0), u"Ab");
  TCustomTraceur t;
  // The wide string is traced in a single-byte form, where U+00E9 becomes the byte E9.
  EXPECT_NE(w.Tracer(false, &t).find("z\xE9"), std::string::npos);

  TArrayOfBooleen b(32, true);
  b.SetToujoursTrie(true);
  b.Ajouter(true);
  b.Ajouter(false);
  EXPECT_FALSE(b.GetElement(0));
  EXPECT_TRUE(b.GetElement(1));

  TArrayOfDouble d(32, true);
  d.Ajouter(1.5);
  EXPECT_NE(d.Tracer(false, &t).find("Valeur = 1,50"), std::string::npos);
  TArrayOfTDateTime dt(32, true);
  dt.Ajouter(2.0);
  // Day 0 of a TDateTime is 30 December 1899, so 2.0 is 1 January 1900.
  EXPECT_NE(dt.Tracer(false, &t).find("Valeur = 01/01/1900"), std::string::npos);

  TArrayOfCardinal c(32, true);
  c.SetToujoursTrie(true);
  c.Ajouter(4294967295u);
  c.Ajouter(1);
  // Compared as signed 32-bit numbers, this value would be -1 and would sort before 1.
  EXPECT_EQ(c.GetElement(1), 4294967295u);

  // Any two interfaces compare equal: at most one without duplicates, and
  // Retirer frees the first whatever the value.
  TArrayOfIInterface f(32, true);
  f.SetAvecDoublons(false);
  TObjetInterfacable o1, o2;
  EXPECT_EQ(f.Ajouter(&o1), 0);
  EXPECT_EQ(f.Ajouter(&o2), -1);
  EXPECT_TRUE(f.Retirer(&o2));
  EXPECT_EQ(f.NombreElements, 0);

  TArrayOfClasses k(32, true);
  k.SetToujoursTrie(true);
  k.Ajouter(TArrayOfInteger::StaticClass());
  k.Ajouter(TArrayOfBooleen::StaticClass());
  // The classes were added in the opposite order, so this shows that they are sorted.
  EXPECT_EQ(k.GetElement(0), TArrayOfBooleen::StaticClass());
  EXPECT_NE(k.Tracer(false, &t).find("Classe = TArrayOfBooleen"), std::string::npos);

  // Objects without IComparable compare by address.
  TArrayOfTObject ob(32, true);
  ob.SetAvecDoublons(false);
  EXPECT_EQ(ob.Ajouter(&o1), 0);
  EXPECT_EQ(ob.Ajouter(&o2), 1);
  EXPECT_EQ(ob.Ajouter(&o1), -1);
}
