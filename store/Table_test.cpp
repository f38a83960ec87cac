/*
 * Checks how a real table behaves together with the scratch articles linked to it: row reuse,
 * error texts, index upkeep, duplicates, collection and tracing. The fixture gives each of its
 * tests a fresh table, and its Ajouter takes the whole path of a creation: obtain a transient
 * article, fill it, create the row, give the article back. The last test manages its own table,
 * because it has to delete it halfway.
 */
#include "store/Table.h"

#include <gtest/gtest.h>

#include "core/Erreur.h"
#include "store/FabriqueArticles.h"
#include "store/NoyauArticles.h"
#include "store/TableDeTransitoires.h"
#include "store/testsupport/ArticlesEssai.h"

namespace Table_test_detail {

struct Tables : ::testing::Test {
  TTable t{&TEssaiValeur::Classe(), 1024, true, nullptr};
  // Runs before t is destroyed, so the articles given back by a test are collected while t still
  // exists.
  void TearDown() override { CollecterNoyauArticles(); }
  int32_t Ajouter(int32_t aValeur, const std::string& aNom = "") {
    auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
    a->SetValeur(aValeur);
    a->SetNom(aNom);
    // Gives the new row counted from 1, or AucuneLigne when the table refuses it.
    int32_t l = TTable::CreerArticle(&t, a);
    TArticle::RendreTransitoire(a);
    return l;
  }
};

TEST_F(Tables, LignesLibereesReutiliseesDerniereLibereeDAbord) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Ajouter(i), i + 1);
  ASSERT_TRUE(t.Supprimer(3));
  ASSERT_TRUE(t.Supprimer(1));
  std::vector<int32_t> lLignes;
  for (int i = 0; i < 3; ++i) {
    int32_t l;
    ASSERT_TRUE(t.NouvelArticle(l));
    lLignes.push_back(l);
  }
  // Supprimer counts rows from 1 and NouvelArticle from 0. Rows 3 and 1 were freed in that order,
  // so row 1 returns first as 0, then row 3 as 2, and only then is the table extended with 3.
  EXPECT_EQ(lLignes, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(Tables, ErreursEtTextes) {
  ASSERT_EQ(Ajouter(1), 1);
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
  // Every operation yields false on refusal, whatever the call itself returns. Index 0 exists from
  // the constructor, so number 7 names an absent one.
  struct Cas {
    const char* nom;
    std::function<bool()> operation;
    int32_t erreur;
    const char* texte;
  } lCas[] = {
      {"ModifierArticle hors table", [&] { return t.ModifierArticle(a, 5); }, -1, "CustomTable : Article inexistant"},
      {"Supprimer hors table", [&] { return t.Supprimer(9); }, -1, "CustomTable : Article inexistant"},
      {"LigneDePosition au-del\xE0 du maximum", [&] { return t.LigneDePosition(AucuneLigne, 0) != AucuneLigne; }, -1,
       "CustomTable : Article inexistant"},
      {"LigneDePosition index absent", [&] { return t.LigneDePosition(1, 7) != AucuneLigne; }, -4,
       "Table : Index non existant"},
      {"ListeArticles index absent", [&] { return t.ListeArticles(7) != nullptr; }, -4, "Table : Index non existant"},
      {"ArticleParIndex index absent", [&] { return t.ArticleParIndex(7, 1, false) != nullptr; }, -4,
       "Table : Index non existant"},
      {"ArticleParIndex position absente", [&] { return t.ArticleParIndex(0, 2, false) != nullptr; }, -1,
       "CustomTable : Article inexistant"},
  };
  for (const Cas& c : lCas) {
    // Reset so that a code left by the previous case cannot satisfy the check.
    t.Erreur = 0;
    EXPECT_FALSE(c.operation()) << c.nom;
    EXPECT_EQ(t.Erreur, c.erreur) << c.nom;
    EXPECT_EQ(t.TexteErreur(), c.texte) << c.nom;
  }
  TArticle::RendreTransitoire(a);
  EXPECT_EQ(t.LigneDePosition(2, 0), AucuneLigne);  // beyond the count: no error
  EXPECT_EQ(t.ArticleParIndex(0, 1, false)->PositionIndex, 1);
}

TEST_F(Tables, TexteTraceDeLaTable) {
  for (int i = 0; i < 3; ++i) Ajouter(i);
  // The qualified call bypasses the override in TTable and tests the base text. The escapes are
  // accented letters in Windows-1252.
  EXPECT_EQ(t.TCustomTable::TexteTrace(), "Table de 'TEssaiValeur' (3 \xE9l\xE9ment(s))");
}

TEST_F(Tables, EcritureSansChangementNeTouchePasLesIndex) {
  int32_t lIndex = t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiCleUnique);
  Ajouter(2);
  Ajouter(1);
  TIndex* i = t.GetIndex(lIndex);
  ASSERT_EQ(i->NombreTries(), 2);
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>(&t, 1);
  // Row 0 is the one the article was loaded from as row 1, so the write brings back the values
  // already there.
  int32_t l = 0;
  EXPECT_TRUE(t.AssignerArticle(a, l));
  EXPECT_EQ(i->NombreTries(), 2);
  // An index touched by the write would leave an entry waiting in ATrier or lower the sorted
  // count.
  EXPECT_EQ(i->ATrier.NombreElements, 0);
  TArticle::RendreTransitoire(a);
}

TEST_F(Tables, DoublonAccepteEnChargement) {
  t.AjouterIndexParChamps("Valeur", {{0, 0, 0}}, ruiCleUnique);
  Ajouter(1);
  EXPECT_EQ(Ajouter(1), AucuneLigne);
  // The literal is cut in two because a hex escape swallows all hex digits after it, and the "a"
  // that follows is one.
  EXPECT_EQ(t.TexteErreur(), "Table : Cr\xE9" "ation d'un doublon");
  t.DefinirEtat(EI_EnChargement);
  // Row 2 and not 3: the refused creation above used up no row.
  EXPECT_EQ(Ajouter(1), 2);
}

TEST_F(Tables, TransitoiresSansOrigine) {
  Ajouter(1);
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
  auto* lTransitoires = static_cast<TTableDeTransitoires*>(a->Table);
  EXPECT_FALSE(lTransitoires->EcrireArticle(a->Ligne + 1, a));
  EXPECT_EQ(lTransitoires->TexteErreur(), "TableDeTransitoires : Pas d'article original");
  // Without an origin the deletion succeeds and reaches no real table, hence the unchanged count
  // below.
  EXPECT_TRUE(lTransitoires->Supprimer(a->Ligne + 1));
  EXPECT_EQ(t.NombreArticles, 1);
  TArticle::RendreTransitoire(a);
}

TEST_F(Tables, SupprimerUneLigneDetacheSesTransitoires) {
  Ajouter(1);
  Ajouter(2);
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>(&t, 2);
  auto* b = TArticle::ObtenirTransitoire<TEssaiValeur>(&t, 1);
  // References count rows from 0, so row 2 of the table is 1 here.
  ASSERT_EQ(a->Reference().IndiceArticle, 1);
  ASSERT_TRUE(t.Supprimer(2));
  EXPECT_EQ(a->Reference().Table, nullptr);
  // The link to the other row must survive the deletion.
  EXPECT_EQ(b->Reference().IndiceArticle, 0);
  EXPECT_EQ(a->Valeur(), 2);  // the scratch row keeps its values
  TArticle::RendreTransitoire(a);
  TArticle::RendreTransitoire(b);
}

TEST_F(Tables, TableDeTransitoiresVideeLibereeALaCollecteSuivante) {
  auto* a = TArticle::ObtenirTransitoire<TEssaiTrou>();
  ASSERT_NE(TGestionnaireTablesTransitoires::TrouverTable(&TEssaiTrou::Classe()), nullptr);
  TArticle::RendreTransitoire(a);
  CollecterNoyauArticles();  // frees the returned article: the table is empty
  EXPECT_NE(TGestionnaireTablesTransitoires::TrouverTable(&TEssaiTrou::Classe()), nullptr);
  CollecterNoyauArticles();  // freed at the next turn
  EXPECT_EQ(TGestionnaireTablesTransitoires::TrouverTable(&TEssaiTrou::Classe()), nullptr);

  // Used again between the two turns: it is not freed under its article.
  a = TArticle::ObtenirTransitoire<TEssaiTrou>();
  TArticle::RendreTransitoire(a);
  CollecterNoyauArticles();
  // Taking an article withdraws the mark set by the pass just before. The next pass then only
  // empties and marks the table again, so it is still listed at the end.
  auto* b = TArticle::ObtenirTransitoire<TEssaiTrou>();
  TArticle::RendreTransitoire(b);
  CollecterNoyauArticles();
  EXPECT_NE(TGestionnaireTablesTransitoires::TrouverTable(&TEssaiTrou::Classe()), nullptr);
}

TEST_F(Tables, TransitoireLieCopieEtRemplace) {
  Ajouter(4, "quatre");
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>(&t, 1);
  auto* b = TArticle::ObtenirTransitoire<TEssaiValeur>();
  // Scratch rows are recycled, so a new article must come out blank even if its row served before.
  EXPECT_EQ(b->Valeur(), 0);
  EXPECT_EQ(b->Nom(), "");
  // Copier takes the values and the origin; Assigner only the values.
  EXPECT_TRUE(b->Copier(a));
  EXPECT_EQ(b->Nom(), "quatre");
  EXPECT_EQ(b->Reference().IndiceArticle, 0);
  auto* c = TArticle::ObtenirTransitoire<TEssaiValeur>();
  EXPECT_TRUE(c->Assigner(a));
  EXPECT_EQ(c->Valeur(), 4);
  EXPECT_EQ(c->Reference().Table, nullptr);
  for (auto* x : {a, b, c}) TArticle::RendreTransitoire(x);
}

}  // namespace Table_test_detail

#include "core/Trace.h"
#include "platform/Streams.h"

namespace Table_test_detail {

TEST_F(Tables, TraceDUnArticleSurUnTraceur) {
  Ajouter(7, "sept");
  TCustomTraceur lTraceur;
  const std::string lTexte = TCustomTable::TracerArticle(&t, 0, &lTraceur);
  // The returned text puts the properties on one line, while the tracer below receives one line
  // for each.
  EXPECT_EQ(lTexte, "TEssaiValeur  Valeur = 7  Nom = sept");
  auto* lFlux = static_cast<TMemoryStream*>(lTraceur.Flux());
  // The text is taken by its size, with no reliance on a closing zero in the stream.
  std::string lEcrit(reinterpret_cast<const char*>(lFlux->Memory()), static_cast<size_t>(lFlux->Size()));
  EXPECT_EQ(lEcrit, "TEssaiValeur\r\n  Valeur = 7\r\n  Nom = sept\r\n");
  // A row that does not exist gives an empty text.
  EXPECT_EQ(TCustomTable::TracerArticle(&t, 5, &lTraceur), "");
}

}  // namespace Table_test_detail

namespace Table_test_detail {

TEST(TablesLiberees, LesTransitoiresLiesPerdentLeurOrigine) {
  auto* t = new TTable(&TEssaiValeur::Classe(), 1024, true, nullptr);
  auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
  a->SetValeur(3);
  // A null result means success, and creation also links the article to its new row.
  ASSERT_EQ(a->Creer(t), nullptr);
  ASSERT_EQ(a->Reference().Table, t);
  delete t;
  // If the link survived the table, Modifier would write through a dangling pointer.
  EXPECT_EQ(a->Reference().Table, nullptr);
  TErreur* e = a->Modifier(nullptr);
  ASSERT_NE(e, nullptr);
  // Errors are nested: the outer one holds a child, and that child's own child carries the
  // message.
  ASSERT_EQ(e->Count(), 1);
  auto* lErreur = static_cast<TErreur*>(e->Fils(0));
  ASSERT_EQ(lErreur->Count(), 1);
  EXPECT_EQ(static_cast<TErreur*>(lErreur->Fils(0))->Message, "TableDeTransitoires : Pas d'article original");
  TArticle::RendreTransitoire(a);
  CollecterNoyauArticles();
}

}  // namespace Table_test_detail
