#include "store/Xi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace Xi_test_detail {

#pragma pack(push, 1)
struct Enreg
{
  uint32_t Ident;
  uint32_t Groupe;
  char Nom[8];
};
#pragma pack(pop)
static_assert(sizeof(Enreg) == 16);

// Table with index 1 = Ident (unique), index 2 = Groupe (duplicates allowed).
struct Table
{
  Enreg* E = nullptr;
  explicit Table(int32_t aMaximum = 0, bool aUnique = true)
  {
    XiCreer(E, aMaximum, sizeof(Enreg), 2);
    XiDefinirIndex(E, 1, 1, aUnique);
    XiDefinirIndex(E, 2, 1, false);
    XiDefinirSegment(E, 1, 1, &E->Ident, 4, ComparaisonCardinaux);
    XiDefinirSegment(E, 2, 1, &E->Groupe, 4, ComparaisonCardinaux);
  }
  ~Table() { XiLiberer(E); }
  bool Inserer(uint32_t aIdent, uint32_t aGroupe = 0)
  {
    std::memset(E, 0, sizeof(Enreg));
    E->Ident = aIdent;
    E->Groupe = aGroupe;
    return XiInserer(E);
  }
  uint32_t Chercher(uint32_t aIndex, uint32_t aCle)
  {
    std::memset(E, 0, sizeof(Enreg));
    (aIndex == 1 ? E->Ident : E->Groupe) = aCle;
    return XiChercher(E, aIndex);
  }
  // Record numbers in index order.
  std::vector<uint32_t> Parcours(uint32_t aIndex)
  {
    std::vector<uint32_t> lNumeros;
    for (XiPremier(E, aIndex); StatutXi > 0; XiSuivant(E, aIndex))
      lNumeros.push_back(XiNumeroCourant(E));
    return lNumeros;
  }
  std::vector<uint32_t> Idents(uint32_t aIndex)
  {
    std::vector<uint32_t> lIdents;
    for (XiPremier(E, aIndex); StatutXi > 0; XiSuivant(E, aIndex))
      lIdents.push_back(E->Ident);
    return lIdents;
  }
};

bool EstZero(const void* aBloc, size_t aTaille)
{
  const auto* p = static_cast<const uint8_t*>(aBloc);
  for (size_t i = 0; i < aTaille; ++i)
    if (p[i])
      return false;
  return true;
}

}  // namespace Xi_test_detail

using Xi_test_detail::Enreg;
using Xi_test_detail::EstZero;
using Xi_test_detail::Table;
using NumerosXi = std::vector<uint32_t>;

TEST(Xi, NumbersAreGivenInOrderAndReusedSmallestFirst)
{
  Table t;
  EXPECT_EQ(StatutXi, 0);
  EXPECT_EQ(XiNombre(t.E), 0u);
  for (uint32_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(t.Inserer(100 + i));
    EXPECT_EQ(StatutXi, 1);
    EXPECT_EQ(XiNumeroCourant(t.E), i);
    EXPECT_EQ(t.E->Ident, 100 + i) << "the buffer keeps the new record";
  }
  // Delete 4 then 2: the next inserts take 2, then 4, then 6.
  for (uint32_t n : {4u, 2u}) {
    ASSERT_TRUE(XiAllerA(t.E, n));
    ASSERT_TRUE(XiSupprimer(t.E));
    EXPECT_EQ(StatutXi, 0);
    EXPECT_TRUE(EstZero(t.E, sizeof(Enreg)));
    EXPECT_EQ(XiNumeroCourant(t.E), 0u);
  }
  for (uint32_t attendu : {2u, 4u, 6u}) {
    ASSERT_TRUE(t.Inserer(200 + attendu));
    EXPECT_EQ(XiNumeroCourant(t.E), attendu);
  }
  EXPECT_EQ(t.Parcours(0), (NumerosXi{1, 2, 3, 4, 5, 6}));
}

TEST(Xi, DeletingTheHighestKeepsNoFreeNumberAboveTheNextLive)
{
  Table t;
  for (uint32_t i = 1; i <= 3; ++i)
    t.Inserer(i);
  XiAllerA(t.E, 2);
  XiSupprimer(t.E);
  XiAllerA(t.E, 3);
  XiSupprimer(t.E);
  // 2 and 3 are gone and 1 is the highest live number: the next insert gets 2.
  t.Inserer(9);
  EXPECT_EQ(XiNumeroCourant(t.E), 2u);
  t.Inserer(10);
  EXPECT_EQ(XiNumeroCourant(t.E), 3u);
}

TEST(Xi, RefusalsLeaveTheTableAsItWas)
{
  Table t(2);
  ASSERT_TRUE(t.Inserer(1));
  // Duplicate on the unique index: -2, and the failing index is named.
  EXPECT_FALSE(t.Inserer(1, 5));
  EXPECT_EQ(StatutXi, XI_DOUBLON_INSERTION);
  EXPECT_EQ(IndexErreurXi, 1u);
  EXPECT_EQ(XiNumeroCourant(t.E), 1u) << "current number restored";
  ASSERT_TRUE(t.Inserer(2));
  EXPECT_EQ(IndexErreurXi, 0u);
  // Full table: -1 even though the key is also a duplicate.
  EXPECT_FALSE(t.Inserer(1));
  EXPECT_EQ(StatutXi, XI_TABLE_PLEINE);
  EXPECT_EQ(XiNombre(t.E), 2u);

  // Modify onto another record's unique key: -5.
  ASSERT_TRUE(XiAllerA(t.E, 2));
  t.E->Ident = 1;
  EXPECT_FALSE(XiModifier(t.E));
  EXPECT_EQ(StatutXi, XI_DOUBLON_MODIFICATION);
  EXPECT_EQ(IndexErreurXi, 1u);
  EXPECT_EQ(t.Idents(1), (NumerosXi{1, 2}));
  // Modify keeping its own key is no duplicate.
  ASSERT_TRUE(XiAllerA(t.E, 2));
  t.E->Groupe = 7;
  EXPECT_TRUE(XiModifier(t.E));
  EXPECT_EQ(StatutXi, 0);

  // No current record: -3 and -4.
  XiAllerA(t.E, 99);
  EXPECT_FALSE(XiSupprimer(t.E));
  EXPECT_EQ(StatutXi, XI_SUPPRESSION_SANS_COURANT);
  EXPECT_FALSE(XiModifier(t.E));
  EXPECT_EQ(StatutXi, XI_MODIFICATION_SANS_COURANT);
  EXPECT_EQ(XiNombre(t.E), 2u);
}

TEST(Xi, SearchLandsOnTheLowestNumberAmongEqualKeys)
{
  Table t;
  // Groups by record number: 1->20, 2->10, 3->20, 4->30, 5->20
  for (uint32_t g : {20u, 10u, 20u, 30u, 20u})
    t.Inserer(XiNombre(t.E) + 1, g);

  EXPECT_EQ(t.Chercher(2, 20), 2u);
  EXPECT_EQ(StatutXi, 1);
  EXPECT_EQ(XiNumeroCourant(t.E), 1u);
  // The run of equal keys in ascending numbers, status 1, then another key: 2.
  EXPECT_TRUE(XiSuivant(t.E, 2));
  EXPECT_EQ(StatutXi, 1);
  EXPECT_EQ(XiNumeroCourant(t.E), 3u);
  EXPECT_TRUE(XiSuivant(t.E, 2));
  EXPECT_EQ(XiNumeroCourant(t.E), 5u);
  EXPECT_EQ(StatutXi, 1);
  EXPECT_TRUE(XiSuivant(t.E, 2));
  EXPECT_EQ(XiNumeroCourant(t.E), 4u);
  EXPECT_EQ(StatutXi, 2);

  // Between two keys: the next greater, status 2.
  EXPECT_EQ(t.Chercher(2, 15), 2u);
  EXPECT_EQ(StatutXi, 2);
  EXPECT_EQ(t.E->Groupe, 20u);
  EXPECT_EQ(XiNumeroCourant(t.E), 1u);

  // Above every key: count + 1, nothing current, zeroed buffer.
  EXPECT_EQ(t.Chercher(2, 31), 6u);
  EXPECT_EQ(StatutXi, 0);
  EXPECT_EQ(XiNumeroCourant(t.E), 0u);
  EXPECT_TRUE(EstZero(t.E, sizeof(Enreg)));
  EXPECT_EQ(XiPosition(t.E, 2), 0u);
}

TEST(Xi, WalksBothWaysAndFromNoPosition)
{
  Table t;
  for (uint32_t id : {30u, 10u, 20u})
    t.Inserer(id);
  EXPECT_EQ(t.Idents(1), (NumerosXi{10, 20, 30}));
  // Past the end: nothing; the next step starts again at the first.
  EXPECT_EQ(StatutXi, 0);
  EXPECT_TRUE(XiSuivant(t.E, 1));
  EXPECT_EQ(t.E->Ident, 10u);
  // Previous without position goes to the last.
  XiPositionner(t.E, 1, 0);
  EXPECT_TRUE(XiPrecedent(t.E, 1));
  EXPECT_EQ(t.E->Ident, 30u);
  EXPECT_TRUE(XiPrecedent(t.E, 1));
  EXPECT_EQ(t.E->Ident, 20u);
  EXPECT_TRUE(XiDernier(t.E, 0));
  EXPECT_EQ(XiNumeroCourant(t.E), 3u);
  // The position of a record in another index.
  EXPECT_EQ(XiPositionEnregistrement(t.E, 1, 1), 3u);
  EXPECT_EQ(XiPositionEnregistrement(t.E, 2, 1), 1u);
  EXPECT_EQ(XiPositionEnregistrement(t.E, 9, 1), 0u);
  EXPECT_EQ(XiPositionEnregistrement(t.E, 1, 7), 0u);
  EXPECT_EQ(XiNumeroCourant(t.E), 3u) << "cursor restored";
}

TEST(Xi, NextAfterDeleteContinuesOnTheSameIndex)
{
  Table t;
  for (uint32_t id : {10u, 20u, 30u, 40u})
    t.Inserer(id);
  // The position of the deleted record is kept: the next step goes to the
  // position after it, which the record after the deleted one has left.
  t.Chercher(1, 20);
  ASSERT_TRUE(XiSupprimer(t.E));
  EXPECT_TRUE(XiSuivant(t.E, 1));
  EXPECT_EQ(t.E->Ident, 40u);
  // On another index a walk restarts from the first.
  ASSERT_TRUE(XiSupprimer(t.E));
  EXPECT_TRUE(XiSuivant(t.E, 0));
  EXPECT_EQ(t.E->Ident, 10u);
}

TEST(Xi, ModifyReordersOnlyTheIndexesWhoseKeyChanged)
{
  Table t;
  for (uint32_t i = 1; i <= 5; ++i)
    t.Inserer(i * 10, 5 - i);
  EXPECT_EQ(t.Parcours(2), (NumerosXi{5, 4, 3, 2, 1}));
  // Move ident 20 past every other ident.
  XiAllerA(t.E, 2);
  t.E->Ident = 99;
  ASSERT_TRUE(XiModifier(t.E));
  EXPECT_EQ(t.Parcours(1), (NumerosXi{1, 3, 4, 5, 2}));
  EXPECT_EQ(t.Parcours(2), (NumerosXi{5, 4, 3, 2, 1}));
  // And back before all.
  XiAllerA(t.E, 2);
  t.E->Ident = 1;
  ASSERT_TRUE(XiModifier(t.E));
  EXPECT_EQ(t.Parcours(1), (NumerosXi{2, 1, 3, 4, 5}));
  EXPECT_EQ(t.Idents(1), (NumerosXi{1, 10, 30, 40, 50}));
}

TEST(Xi, RecordsSurviveEmptiedPagesAroundThem)
{
  // 64 KiB records: pages of 4 records.
  void* h = nullptr;
  XiCreer(h, 0, 65536, 0);
  ASSERT_NE(h, nullptr);
  auto Marquer = [&](uint32_t v) { std::memset(h, 0, 65536); std::memcpy(static_cast<uint8_t*>(h) + 65532, &v, 4); };
  auto Marque = [&] { uint32_t v; std::memcpy(&v, static_cast<uint8_t*>(h) + 65532, 4); return v; };
  for (uint32_t i = 1; i <= 12; ++i) {
    Marquer(i);
    ASSERT_TRUE(XiInserer(h));
  }
  // Empty the middle page: the last page's records stay readable.
  for (uint32_t n = 5; n <= 8; ++n) {
    ASSERT_TRUE(XiAllerA(h, n));
    ASSERT_TRUE(XiSupprimer(h));
  }
  ASSERT_TRUE(XiAllerA(h, 10));
  EXPECT_EQ(Marque(), 10u);
  // Empty the last page too: both go; a new record reuses number 5 in a zeroed page.
  for (uint32_t n = 9; n <= 12; ++n) {
    ASSERT_TRUE(XiAllerA(h, n));
    ASSERT_TRUE(XiSupprimer(h));
  }
  EXPECT_FALSE(XiAllerA(h, 9));
  EXPECT_EQ(XiNombre(h), 4u);
  Marquer(55);
  ASSERT_TRUE(XiInserer(h));
  EXPECT_EQ(XiNumeroCourant(h), 5u);
  ASSERT_TRUE(XiAllerA(h, 5));
  EXPECT_EQ(Marque(), 55u);
  ASSERT_TRUE(XiAllerA(h, 4));
  EXPECT_EQ(Marque(), 4u);
  XiLiberer(h);
}

TEST(Xi, RestoringAPositionOfADeletedRecordFails)
{
  Table t;
  t.Inserer(1);
  t.Inserer(2);
  XiAllerA(t.E, 2);
  XiSauverPosition(t.E);
  XiAllerA(t.E, 1);
  XiSauverPosition(t.E);
  EXPECT_TRUE(XiRestaurerPosition(t.E));
  EXPECT_EQ(XiNumeroCourant(t.E), 1u);
  EXPECT_EQ(StatutXi, 1);
  XiAllerA(t.E, 2);
  XiSupprimer(t.E);
  t.E->Ident = 77;
  EXPECT_FALSE(XiRestaurerPosition(t.E));
  EXPECT_EQ(StatutXi, 0);
  EXPECT_TRUE(EstZero(t.E, sizeof(Enreg)));
  // Empty stack: False, nothing changes.
  XiAllerA(t.E, 1);
  EXPECT_FALSE(XiRestaurerPosition(t.E));
  EXPECT_EQ(XiNumeroCourant(t.E), 1u);
}

TEST(Xi, NullHandlesAndBadSizes)
{
  EXPECT_EQ(XiNombre(nullptr), 0u);
  XiLiberer(nullptr);
  XiSauverPosition(nullptr);
  EXPECT_FALSE(XiRestaurerPosition(nullptr));
  EXPECT_FALSE(XiPourChaque(nullptr, 0, nullptr, nullptr, nullptr, nullptr, true));
  EXPECT_FALSE(XiAllerA(nullptr, 1));
  EXPECT_FALSE(XiInserer(nullptr));

  void* h = reinterpret_cast<void*>(1);
  for (uint32_t taille : {0u, 262145u, 300000u}) {
    XiCreer(h, 0, taille, 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(StatutXi, XI_TAILLE_INVALIDE);
  }
  // Largest record: one per page; an odd size is raised to even.
  XiCreer(h, 0, 262143, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(StatutXi, 0);
  std::memset(h, 0xAB, 262144);
  EXPECT_TRUE(XiInserer(h));
  EXPECT_TRUE(XiInserer(h));
  EXPECT_TRUE(XiAllerA(h, 2));
  EXPECT_EQ(static_cast<uint8_t*>(h)[262143], 0xAB);
  XiLiberer(h);
  // An unknown index loads nothing.
  Table t;
  t.Inserer(1);
  EXPECT_FALSE(XiPremier(t.E, 3));
  EXPECT_EQ(StatutXi, 0);
}

namespace Xi_test_detail {

struct Visite
{
  Table* T;
  std::vector<uint32_t> Vus;
  uint32_t ArretSur = 0;
};

bool SupprimerLeSuivant(void* aDonnees)
{
  auto* v = static_cast<Visite*>(aDonnees);
  v->Vus.push_back(v->T->E->Ident);
  uint32_t lIdent = v->T->E->Ident;
  if (lIdent == 20) {
    XiSauverPosition(v->T->E);
    v->T->Inserer(5);  // inserted during the walk: not visited
    v->T->Chercher(1, 30);
    XiSupprimer(v->T->E);
    XiRestaurerPosition(v->T->E);
  }
  return lIdent == v->ArretSur;
}

bool Pairs(void* aDonnees)
{
  return static_cast<Table*>(aDonnees)->E->Ident % 20 == 0;
}

}  // namespace Xi_test_detail

TEST(Xi, ForEachVisitsCollectedRecordsThatStillExist)
{
  Table t;
  for (uint32_t id : {40u, 10u, 30u, 20u})
    t.Inserer(id);
  Xi_test_detail::Visite v{&t, {}, 0};
  XiAllerA(t.E, 1);
  EXPECT_FALSE(XiPourChaque(t.E, 1, Xi_test_detail::SupprimerLeSuivant, &v, nullptr, nullptr, true));
  EXPECT_EQ(v.Vus, (NumerosXi{10, 20, 40}));
  EXPECT_EQ(XiNumeroCourant(t.E), 1u) << "position kept";

  // The filter is applied when collecting and again before the action; a stop ends the walk.
  Xi_test_detail::Visite w{&t, {}, 20};
  EXPECT_TRUE(XiPourChaque(t.E, 1, Xi_test_detail::SupprimerLeSuivant, &w, Xi_test_detail::Pairs, &t, false));
  EXPECT_EQ(w.Vus, (NumerosXi{20}));
}

TEST(Xi, MatchesAReferenceUnderRandomChanges)
{
  // Random inserts, deletes and key changes against a std::multimap model,
  // enough records for several tree levels.
  Table t(0, false);
  std::mt19937 lAlea(12345);
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> lModele;  // number -> (ident, group)
  for (int lTour = 0; lTour < 30000; ++lTour) {
    uint32_t lChoix = lAlea() % 10;
    if (lChoix < 6 || lModele.empty()) {
      uint32_t lIdent = lAlea() % 5000, lGroupe = lAlea() % 50;
      ASSERT_TRUE(t.Inserer(lIdent, lGroupe));
      lModele[XiNumeroCourant(t.E)] = {lIdent, lGroupe};
    } else {
      auto lIt = lModele.lower_bound(lAlea() % (lModele.rbegin()->first + 1));
      if (lIt == lModele.end())
        lIt = lModele.begin();
      ASSERT_TRUE(XiAllerA(t.E, lIt->first));
      if (lChoix < 8) {
        ASSERT_TRUE(XiSupprimer(t.E));
        lModele.erase(lIt);
      } else {
        t.E->Groupe = lAlea() % 50;
        ASSERT_TRUE(XiModifier(t.E));
        lIt->second.second = t.E->Groupe;
      }
    }
  }
  ASSERT_EQ(XiNombre(t.E), lModele.size());
  std::multimap<std::pair<uint32_t, uint32_t>, uint32_t> lParGroupe;
  for (auto& [n, v] : lModele)
    lParGroupe.emplace(std::make_pair(v.second, n), n);
  NumerosXi lAttendu;
  for (auto& [k, n] : lParGroupe)
    lAttendu.push_back(n);
  EXPECT_EQ(t.Parcours(2), lAttendu);
  NumerosXi lNumeros;
  for (auto& [n, v] : lModele)
    lNumeros.push_back(n);
  EXPECT_EQ(t.Parcours(0), lNumeros);
  // Every record's position in index 2 matches its rank, and searches land on
  // the first of each group.
  for (size_t i = 0; i < lAttendu.size(); i += 97)
    EXPECT_EQ(XiPositionEnregistrement(t.E, lAttendu[i], 2), i + 1);
  for (uint32_t g = 0; g < 50; ++g) {
    auto lIt = lParGroupe.lower_bound({g, 0});
    uint32_t p = t.Chercher(2, g);
    EXPECT_EQ(p, uint32_t(std::distance(lParGroupe.begin(), lIt)) + 1);
    if (lIt != lParGroupe.end()) {
      EXPECT_EQ(XiNumeroCourant(t.E), lIt->second);
    }
  }
}

namespace Xi_test_detail {

uint64_t ComparaisonsComptees = 0;

int32_t ComparerEnComptant(const void* aA, const void* aB, int32_t aLongueur)
{
  ++ComparaisonsComptees;
  return ComparaisonCardinaux(aA, aB, aLongueur);
}

struct CoutsParOperation
{
  double Inserer, Chercher, Modifier, Supprimer;
};

// Key comparisons per operation on a table of n records with a unique index
// and an index holding only four distinct keys (n/4 records per key).
CoutsParOperation MesurerComparaisons(uint32_t aNombre)
{
  Enreg* E = nullptr;
  XiCreer(E, 0, sizeof(Enreg), 2);
  XiDefinirIndex(E, 1, 1, true);
  XiDefinirIndex(E, 2, 1, false);
  XiDefinirSegment(E, 1, 1, &E->Ident, 4, ComparerEnComptant);
  XiDefinirSegment(E, 2, 1, &E->Groupe, 4, ComparerEnComptant);
  std::mt19937 lAlea(aNombre);
  std::vector<uint32_t> lIdents(aNombre);
  for (uint32_t i = 0; i < aNombre; ++i)
    lIdents[i] = i * 7u;
  std::shuffle(lIdents.begin(), lIdents.end(), lAlea);
  CoutsParOperation c{};
  auto lMesurer = [](double& aCout, uint32_t aOperations, auto&& aTravail) {
    ComparaisonsComptees = 0;
    aTravail();
    aCout = double(ComparaisonsComptees) / aOperations;
  };
  lMesurer(c.Inserer, aNombre, [&] {
    for (uint32_t lIdent : lIdents) {
      std::memset(E, 0, sizeof(Enreg));
      E->Ident = lIdent;
      E->Groupe = lIdent % 4;
      XiInserer(E);
    }
  });
  lMesurer(c.Chercher, aNombre, [&] {
    for (uint32_t i = 0; i < aNombre; ++i) {
      E->Ident = lIdents[i];
      XiChercher(E, 1);
      E->Groupe = i % 4;
      XiChercher(E, 2);
    }
  });
  const uint32_t lMoitie = aNombre / 2;
  lMesurer(c.Modifier, lMoitie, [&] {
    for (uint32_t n = 1; n <= lMoitie; ++n) {
      XiAllerA(E, n);
      E->Groupe = (E->Groupe + 1) % 4;
      XiModifier(E);
    }
  });
  lMesurer(c.Supprimer, lMoitie, [&] {
    for (uint32_t n = 1; n <= aNombre; n += 2) {
      XiAllerA(E, n);
      XiSupprimer(E);
    }
  });
  XiLiberer(E);
  return c;
}

}  // namespace Xi_test_detail

TEST(Xi, KeyComparisonsPerOperationStayLogarithmic)
{
  // Among many equal keys an entry is still found by (key, number) in a
  // logarithmic number of comparisons: sixteen times more records add a few
  // comparisons per operation, never a factor.
  const auto lPetit = Xi_test_detail::MesurerComparaisons(4096);
  const auto lGrand = Xi_test_detail::MesurerComparaisons(65536);
  const struct
  {
    const char* Nom;
    double Petit, Grand;
  } lCas[] = {{"insert", lPetit.Inserer, lGrand.Inserer},
              {"search", lPetit.Chercher, lGrand.Chercher},
              {"modify", lPetit.Modifier, lGrand.Modifier},
              {"delete", lPetit.Supprimer, lGrand.Supprimer}};
  for (const auto& c : lCas) {
    RecordProperty(c.Nom, std::to_string(c.Petit) + " -> " + std::to_string(c.Grand));
    // log2 grows from 12 to 16; allow a third more plus slack for tree shape.
    EXPECT_LE(c.Grand, c.Petit * 16.0 / 12.0 * 1.25 + 4) << c.Nom << " " << c.Petit << " -> " << c.Grand;
    // Two indexes, each a binary search over the entries.
    EXPECT_LE(c.Grand, 2 * 4 * 16.0) << c.Nom;
  }
}
