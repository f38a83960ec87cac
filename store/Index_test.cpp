/*
 * Exercises sorted indexes through a real table: a test adds rows, declares an index, then reads
 * rows back by position, searches by value or inspects the index itself. An index declared over
 * existing rows keeps them in ATrier until a read places them in Tries, which is why some tests
 * check the pending count first. Rows count from 0 and positions from 1; in the key lists, column
 * 0 is the value and column 1 the name.
 */
#include "store/Index.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "store/NoyauArticles.h"
#include "store/Table.h"
#include "store/testsupport/ArticlesEssai.h"

namespace Index_test_detail {

struct Indexes : ::testing::Test {
  TTable t{&TEssaiValeur::Classe(), 1024, true, nullptr};
  // gtest calls TearDown before destroying the fixture, so the collection runs while t still
  // exists.
  void TearDown() override { CollecterNoyauArticles(); }
  void Ajouter(int32_t aValeur, const std::string& aNom) {
    auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
    a->SetValeur(aValeur);
    a->SetNom(aNom);
    ASSERT_NE(TTable::CreerArticle(&t, a), AucuneLigne);
    TArticle::RendreTransitoire(a);
  }
  std::vector<int32_t> Lignes(int32_t aIndex) {
    std::vector<int32_t> v;
    // LigneDePosition answers the row number plus one, hence the - 1.
    for (int32_t p = 1; p <= t.NombreArticles; ++p) v.push_back(t.LigneDePosition(p, aIndex) - 1);
    return v;
  }
  // Searches an unbound transient holding the value; answers {status, position}.
  std::pair<int, int32_t> Chercher(int32_t aIndex, int32_t aValeur) {
    auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
    a->SetValeur(aValeur);
    uint8_t s;
    int32_t p = t.ChercherDansIndex(a, aIndex, s);
    TArticle::RendreTransitoire(a);
    return {s, p};
  }
};

TEST_F(Indexes, IndexCreeSurUneTableRemplie) {
  const int32_t lValeurs[] = {5, 3, 5, 1, 3, 9, 0, 5, 2, 3};
  for (int32_t v : lValeurs) Ajouter(v, "");
  int32_t i = t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiSansRegle);
  EXPECT_EQ(t.GetIndex(i)->ATrier.NombreElements, 10);  // nothing placed before the first read
  // Equal keys come out in ascending row order: value 3 sits in rows 1, 4, 9 and value 5 in rows
  // 0, 2, 7.
  EXPECT_EQ(Lignes(i), (std::vector<int32_t>{6, 3, 8, 1, 4, 9, 0, 2, 7, 5}));
}

TEST_F(Indexes, RechercheEtPositions) {
  for (int32_t v : {10, 20, 20, 30, 40, 20}) Ajouter(v, "");
  int32_t i = t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiSansRegle);
  struct Cas {
    int32_t valeur;
    int statut;
    int32_t position;
  } lCas[] = {
      {20, 0, 2},           // first of the equal keys (rows 1, 2, 5)
      {25, 1, 5},           // between two keys: the greater one's position
      {99, 2, AucuneLigne}, // beyond every key
      {5, 1, 1},
  };
  // Sorted, rows 0, 1, 2, 5, 3, 4 hold 10, 20, 20, 20, 30, 40, so 25 stops at position 5, where 30
  // is.
  for (const Cas& c : lCas) {
    auto [s, p] = Chercher(i, c.valeur);
    EXPECT_EQ(s, c.statut) << c.valeur;
    EXPECT_EQ(p, c.position) << c.valeur;
  }
  EXPECT_EQ(t.GetIndex(i)->PositionDeLigne(5), 4);
  // Row 77 does not exist; the answer is one past the six placed rows.
  EXPECT_EQ(t.GetIndex(i)->PositionDeLigne(77), 7);
}

TEST_F(Indexes, SensDecroissantSurUnePartieSeulement) {
  Ajouter(1, "b");
  Ajouter(2, "a");
  Ajouter(1, "a");
  Ajouter(2, "b");
  int32_t i = t.AjouterIndexParChamps("NomPuisValeur", {{1, 0, 0}, {0, 1, 0}}, ruiSansRegle);
  // Name ascending comes first, then value descending: a2, a1, b2, b1 are rows 1, 2, 3, 0.
  EXPECT_EQ(Lignes(i), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(Indexes, UniqueSaufNul) {
  int32_t i = t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiCleUniqueSiNonNulle);
  // A value of 0 counts as a null key, so the uniqueness rule lets both rows in.
  Ajouter(0, "x");
  Ajouter(0, "y");
  Ajouter(4, "z");
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
  a->SetValeur(4);
  EXPECT_EQ(TTable::CreerArticle(&t, a), AucuneLigne);
  EXPECT_EQ(t.IndexEnErreur, i);
  TArticle::RendreTransitoire(a);
  // The refused second 4 leaves no entry behind: two zeros and one 4 remain.
  EXPECT_EQ(t.GetIndex(i)->NombreTries(), 3);
}

TEST_F(Indexes, LigneSupprimeeEnAttenteNEstJamaisPlacee) {
  Ajouter(3, "");
  int32_t i = t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiSansRegle);
  TIndex* x = t.GetIndex(i);
  ASSERT_EQ(x->ATrier.NombreElements, 1);
  ASSERT_EQ(x->ATrier.Valeur(1), 0u);
  // The row is still pending, so the removal has to take it out of ATrier; otherwise the next sort
  // would place a deleted row.
  x->Retirer(0, TypeEnsembleChamps{}, true);
  EXPECT_EQ(x->ATrier.NombreElements, 0);
  EXPECT_TRUE(x->ToutTrier());
  EXPECT_EQ(x->NombreTries(), 0);
}

TEST_F(Indexes, ExportSeulementEnModeSchema) {
  int32_t i = t.AjouterIndexParChamps("V", {{0, 1, 4}}, ruiCleUnique);
  pugi::xml_document d;
  pugi::xml_node n = d.append_child("x");
  // Starting from a non-empty node makes it visible that mode 2 resets lFils.
  pugi::xml_node lFils = n;
  t.GetIndex(i)->ExporterXML(n, 2, &lFils);
  EXPECT_TRUE(n.first_child().empty());
  EXPECT_TRUE(lFils.empty());
  t.GetIndex(i)->ExporterXML(n, 1, &lFils);
  EXPECT_STREQ(lFils.attribute("unicite").value(), "unique");
  EXPECT_STREQ(lFils.first_child().attribute("sens").value(), "decroissant");
  EXPECT_STREQ(lFils.first_child().attribute("mode").value(), "4");
}

TEST_F(Indexes, IndexRefuses) {
  EXPECT_EQ(t.AjouterIndexParChamps("X", {{7, 0, 0}}, ruiSansRegle), AucuneLigne);  // no such column
  EXPECT_EQ(t.AjouterIndexParChamps("index0", {{0, 0, 0}}, ruiSansRegle), AucuneLigne);  // name taken
  // The table already had one index at the start; neither refusal adds another.
  EXPECT_EQ(t.Indexes.size(), 1u);
}

TEST_F(Indexes, TraceDesProprietes) {
  int32_t i = t.AjouterIndexParChamps("V", {{0, 0, 0}, {1, 0, 0}}, ruiCleUnique);
  const std::string lTexte = t.GetIndex(i)->TracerProprietes();
  EXPECT_NE(lTexte.find("RegleUnicite = ruiCleUnique"), std::string::npos);
  EXPECT_NE(lTexte.find("ChampsConcernes = [0..1]"), std::string::npos);
  EXPECT_NE(lTexte.find("Table de classe = TEssaiValeur"), std::string::npos);
}

}  // namespace Index_test_detail
