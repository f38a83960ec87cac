/*
 * Exercises tables of articles end to end: rows are created, found, changed, deleted, exported and
 * traced, mostly through transient articles obtained from their class and given back afterwards.
 * The fixture holds one table, and its helpers turn index orders and error trees into plain
 * strings, so a test can compare the whole table before and after an operation. Row numbers passed
 * to the table start at 1, while the indices kept inside articles and references start at 0.
 * Kernel state is shared by the process, so each fixture test ends with a collection, and tests
 * that replace the kernel's trace hook put the old one back.
 */
#include "store/Article.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <algorithm>
#include <sstream>

#include "core/Erreur.h"
#include "core/Trace.h"
#include "store/CustomTable.h"
#include "store/FabriqueArticles.h"
#include "store/NoyauArticles.h"
#include "store/Referentiel.h"
#include "store/Table.h"
#include "store/TableDeTransitoires.h"
#include "store/testsupport/ArticlesEssai.h"

namespace Article_test_detail {

// The kernel's process-wide tables go at the end of the run, as at program end.
struct FinNoyau : ::testing::Environment {
  void TearDown() override { FinaliserNoyauArticles(); }
};
// Registered while globals are initialised, hence before the tests run. GoogleTest takes ownership
// of the environment, so nothing here deletes it.
const auto* const gFinNoyau = ::testing::AddGlobalTestEnvironment(new FinNoyau);

// GoogleTest builds a new fixture for each test, so every test starts with an empty table.
// TearDown runs before the members are destroyed, which means the collection takes place while the
// table still exists.
struct Entrees : ::testing::Test {
  TTable t{&TEntreeEssai::Classe(), 1024, true, nullptr};
  void TearDown() override { CollecterNoyauArticles(); }

  // The usual way to add a row: an unbound transient article, its columns set, Creer.
  TErreur* Creer(const std::string& aCle, int32_t aId, uint32_t aModule) {
    auto* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
    a->SetCle(aCle);
    a->SetIdRessource(aId);
    a->SetModule(aModule);
    TErreur* e = a->Creer(&t);
    // The transient goes back whether or not the row was accepted, otherwise the next collection
    // would report it as forgotten. The error tree is still readable afterwards.
    TArticle::RendreTransitoire(a);
    return e;
  }
  // "key/id/module" of every row in the order of an index.
  std::vector<std::string> Ordre(int32_t aIndex) {
    std::vector<std::string> v;
    for (int32_t p = 1; p <= t.NombreArticles; ++p) {
      // Positions and the rows they lead to count from 1, but field objects count rows from 0. If
      // row 2 comes first in the index, position 1 gives 2 and the values are read at 1.
      int32_t l = t.LigneDePosition(p, aIndex) - 1;
      v.push_back(t.GetChamp(0)->TexteValeur(l) + "/" + t.GetChamp(1)->TexteValeur(l) + "/" +
                  t.GetChamp(2)->TexteValeur(l));
    }
    return v;
  }
  // Follows the first child at each level and collects messages from the outermost to the
  // innermost. The root's own message is left out, siblings after the first are ignored, and a
  // null root gives an empty vector.
  static std::vector<std::string> Messages(TErreur* aRacine) {
    std::vector<std::string> v;
    for (TErreur* e = aRacine; e && e->Count() > 0;) {
      e = static_cast<TErreur*>(e->Fils(0));
      v.push_back(e->Message);
    }
    return v;
  }
};

TEST_F(Entrees, CreerChercherModifierSupprimerParTransitoires) {
  ASSERT_EQ(t.Indexes.size(), 3u);
  EXPECT_EQ(Creer("Bonjour", 10, 1), nullptr);
  EXPECT_EQ(Creer("Au revoir", 11, 1), nullptr);
  EXPECT_EQ(t.NombreArticles, 2);

  // Found by key without regard to case; the transient takes the row's values.
  auto* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
  a->SetCle("BONJOUR");
  EXPECT_EQ(TArticle::ChercherParIndex(a, &t, TEntreeEssai::IndexCle), 0);
  EXPECT_EQ(a->Cle(), "Bonjour");
  EXPECT_EQ(a->IdRessource(), 10);
  a->SetCle("Salut");
  // The search linked the transient to the row it found, so Modifier(nullptr) writes the changed
  // columns back to that row. Row 1 becomes "Salut" and keeps resource 10.
  EXPECT_EQ(a->Modifier(nullptr), nullptr);
  TArticle::RendreTransitoire(a);
  // "Au revoir" is row 2 but comes first: the index follows the new key, not the order of
  // creation.
  EXPECT_EQ(Ordre(TEntreeEssai::IndexCle), (std::vector<std::string>{"Au revoir/11/1", "Salut/10/1"}));

  // Deleting through a transient deletes its origin row, not its scratch row.
  auto* b = TArticle::ObtenirTransitoire<TEntreeEssai>(&t, 2);
  EXPECT_EQ(b->Cle(), "Au revoir");
  EXPECT_EQ(b->Supprimer(), nullptr);
  EXPECT_TRUE(b->EstVivant());
  // The transient outlives the row it deleted and is merely unlinked, so it must still be given
  // back.
  EXPECT_EQ(b->Reference().Table, nullptr);
  TArticle::RendreTransitoire(b);
  EXPECT_EQ(t.NombreArticles, 1);
  EXPECT_EQ(Ordre(TEntreeEssai::IndexCle), (std::vector<std::string>{"Salut/10/1"}));
  EXPECT_EQ(Ordre(TEntreeEssai::IndexRessource), (std::vector<std::string>{"Salut/10/1"}));

  auto* c = TArticle::ObtenirTransitoire<TEntreeEssai>();
  c->SetCle("absent");  // before "Salut": positioned on it
  EXPECT_EQ(TArticle::ChercherParIndex(c, &t, TEntreeEssai::IndexCle), 1);
  EXPECT_EQ(c->PositionIndex, 1);
  TArticle::RendreTransitoire(c);
  c = TArticle::ObtenirTransitoire<TEntreeEssai>();
  c->SetCle("zzz");  // past the end
  EXPECT_EQ(TArticle::ChercherParIndex(c, &t, TEntreeEssai::IndexCle), 2);
  EXPECT_EQ(c->PositionIndex, AucuneLigne);
  // Index 9 does not exist, which yields the same code 2 as a key past the end.
  EXPECT_EQ(TArticle::ChercherParIndex(c, &t, 9), 2);
  TArticle::RendreTransitoire(c);
}

TEST_F(Entrees, DoublonRefuseAvecLesTextesEtTableInchangee) {
  ASSERT_EQ(Creer("A", 5, 1), nullptr);
  ASSERT_EQ(Creer("B", 6, 1), nullptr);
  const auto lAvant = Ordre(TEntreeEssai::IndexCle);

  // The key "C" is new, but the pair resource 5, module 1 already belongs to "A", and the
  // Ressource index is the one that refuses it.
  TErreur* e = Creer("C", 5, 1);
  ASSERT_NE(e, nullptr);
  // The literals are split after \xE9 because a hexadecimal escape takes in every hex digit that
  // follows: the "e" of "er" or the "a" of "ation" would otherwise become part of the character.
  EXPECT_EQ(Messages(e), (std::vector<std::string>{"TEntreeEssai.Creer : Impossible de cr\xE9" "er l'article",
                                                   "Table : Cr\xE9" "ation d'un doublon"}));
  // -2 is the code of the duplicate check made before writing; a refusal by the index itself gives
  // -3, as a later test shows.
  EXPECT_EQ(t.Erreur, -2);
  EXPECT_EQ(t.IndexEnErreur, TEntreeEssai::IndexRessource);
  EXPECT_EQ(t.NombreArticles, 2);
  EXPECT_EQ(Ordre(TEntreeEssai::IndexCle), lAvant);

  // The same refusal on a modification through a transient.
  auto* b = TArticle::ObtenirTransitoire<TEntreeEssai>(&t, 2);
  // Row 2 would go from 6/1 to 5/1, the pair held by row 1. The change stays in the transient, and
  // the row still reads B/6/1 after the refusal.
  b->SetIdRessource(5);
  e = b->Modifier(nullptr);
  TArticle::RendreTransitoire(b);
  EXPECT_EQ(Messages(e), (std::vector<std::string>{"TEntreeEssai.Creer : Impossible de modifier l'article",
                                                   "Table : Cr\xE9" "ation d'un doublon"}));
  EXPECT_EQ(Ordre(TEntreeEssai::IndexRessource), (std::vector<std::string>{"A/5/1", "B/6/1"}));

  // Keys whose columns are all null never collide under "unique unless null".
  EXPECT_EQ(Creer("D", 0, 0), nullptr);
  // This second row is the real check: both have the pair 0/0, which a strictly unique index would
  // refuse.
  EXPECT_EQ(Creer("E", 0, 0), nullptr);
  // A change of a column no unique index uses never reports a duplicate.
  auto* d = TArticle::ObtenirTransitoire<TEntreeEssai>(&t, 1);
  // Row 2 already has the key "B", but the Cle index allows equal keys, so two rows may share it.
  d->SetCle("B");
  EXPECT_EQ(d->Modifier(nullptr), nullptr);
  TArticle::RendreTransitoire(d);
}

TEST_F(Entrees, EcritureRefuseeParUnIndexRemetLaTableEnEtat) {
  // Copying row 1 onto row 2 under the unique index: the check passes (the
  // source row is not its own duplicate) and the index refuses the row.
  ASSERT_EQ(Creer("A", 5, 1), nullptr);
  ASSERT_EQ(Creer("B", 6, 1), nullptr);
  ASSERT_EQ(Creer("C", 7, 1), nullptr);
  const auto lCle = Ordre(TEntreeEssai::IndexCle);
  const auto lRessource = Ordre(TEntreeEssai::IndexRessource);
  const auto lPrincipal = Ordre(0);

  TArticle* lLigne2 = t.Article(2, false);
  // With true the table hands out a transient that has to be given back, as is done below; with
  // false it gives its own cached article, which is not given back.
  TArticle* lSource = t.Article(1, true);
  EXPECT_FALSE(lLigne2->Assigner(lSource));
  EXPECT_EQ(t.IndexEnErreur, TEntreeEssai::IndexRessource);
  // The strings hold column values as well as order, so these three comparisons would reveal both
  // a row left half copied and an index left out of step.
  EXPECT_EQ(Ordre(TEntreeEssai::IndexCle), lCle);
  EXPECT_EQ(Ordre(TEntreeEssai::IndexRessource), lRessource);
  EXPECT_EQ(Ordre(0), lPrincipal);

  // A new row refused the same way is not kept, and its number is not spent.
  int32_t lNouvelle = AucuneLigne;
  // AucuneLigne asks for a new row. Copying row 3 would repeat the pair 7/1, so the row is
  // refused.
  EXPECT_FALSE(t.AssignerArticle(t.Article(3, false), lNouvelle));
  EXPECT_EQ(t.Erreur, -3);
  EXPECT_EQ(t.TexteErreur(), "Table : Erreur sur indexation");
  EXPECT_EQ(t.NombreArticles, 3);
  EXPECT_TRUE(t.LignesLibres.empty());
  EXPECT_EQ(Ordre(TEntreeEssai::IndexRessource), lRessource);
  TArticle::RendreTransitoire(lSource);
  EXPECT_EQ(Creer("D", 8, 1), nullptr);
  // "D" gets row 4, directly after the three existing rows, which shows that the refused attempt
  // did not use up a number.
  EXPECT_EQ(t.LigneDePosition(4, 0), 4);
}

TEST_F(Entrees, ChargementEnBlocPuisOrdreALaPremiereLecture) {
  t.DefinirEtat(EI_EnChargement);
  // All four rows share the pair 1/1, so the second would be refused if the Ressource index were
  // checked at this stage.
  for (const char* c : {"delta", "alpha", "Charlie", "bravo"}) ASSERT_EQ(Creer(c, 1, 1), nullptr);
  // Nothing is placed, duplicates are not checked while loading.
  EXPECT_EQ(t.Indexes[TEntreeEssai::IndexCle]->NombreTries(), 0);
  EXPECT_EQ(t.Indexes[TEntreeEssai::IndexCle]->ATrier.NombreElements, 4);
  t.DefinirEtat(EI_Valide);
  // Reading by position is what gets the waiting rows sorted. "Charlie" falls between "bravo" and
  // "delta" because case is ignored; in byte order its capital would put it first.
  EXPECT_EQ(Ordre(TEntreeEssai::IndexCle),
            (std::vector<std::string>{"alpha/1/1", "bravo/1/1", "Charlie/1/1", "delta/1/1"}));
  EXPECT_EQ(Ordre(0), (std::vector<std::string>{"delta/1/1", "alpha/1/1", "Charlie/1/1", "bravo/1/1"}));
}

TEST_F(Entrees, ExportXmlDuSchemaEtDesDonnees) {
  ASSERT_EQ(Creer("K<&>", 3, 7), nullptr);
  // The key is given in Latin-1, where the accented letters are the single bytes C9 and E9. The
  // export must turn them into the UTF-8 pairs C3 89 and C3 A9.
  ASSERT_EQ(Creer("\xC9t\xE9", 4, 7), nullptr);
  pugi::xml_document d;
  pugi::xml_node n = d.append_child("x");
  // Mode 1 writes the indexes with their columns, mode 2 the rows. Index 0 does not appear in the
  // schema, although the table counts three indexes.
  t.ExporterXML(n, 1);
  t.ExporterXML(n, 2);
  std::ostringstream s;
  // Raw output without a declaration adds no indentation or header, so the result can be compared
  // as one exact string.
  d.save(s, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(s.str(),
            "<x><table classe=\"TEntreeEssai\">"
            "<index nom=\"Cle\" unicite=\"sans\"><champ nom=\"Cle\" type=\"STRING\" sens=\"croissant\" mode=\"0\"/></index>"
            "<index nom=\"Ressource\" unicite=\"saufzero\">"
            "<champ nom=\"IdRessource\" type=\"INTEGER\" sens=\"croissant\" mode=\"0\"/>"
            "<champ nom=\"Module\" type=\"CARDINAL\" sens=\"croissant\" mode=\"0\"/></index></table>"
            "<table classe=\"TEntreeEssai\">"
            "<article numero=\"1\"><champ nom=\"Cle\">K&lt;&amp;&gt;</champ><champ nom=\"IdRessource\">3</champ>"
            "<champ nom=\"Module\">7</champ><champ nom=\"Objet\">objet</champ></article>"
            "<article numero=\"2\"><champ nom=\"Cle\">\xC3\x89t\xC3\xA9</champ><champ nom=\"IdRessource\">4</champ>"
            "<champ nom=\"Module\">7</champ><champ nom=\"Objet\">objet</champ></article></table></x>");

  // A table article gives its row; one that is not live gives 2147483647 and no column.
  pugi::xml_document d2;
  pugi::xml_node n2 = d2.append_child("x");
  TArticle* a = t.Article(2, false);
  a->ExporterXML(n2, 1);
  EXPECT_STREQ(n2.first_child().attribute("numero").value(), "2");
  EXPECT_STREQ(n2.first_child().first_child().attribute("type").value(), "STRING");
  a->Invalider();
  a->ExporterXML(n2, 1);
  EXPECT_STREQ(n2.last_child().attribute("numero").value(), "2147483647");
  EXPECT_TRUE(n2.last_child().first_child().empty());
}

TEST_F(Entrees, GenresEtLiens) {
  ASSERT_EQ(Creer("A", 1, 1), nullptr);
  ASSERT_EQ(Creer("B", 2, 1), nullptr);
  ASSERT_EQ(Creer("C", 3, 1), nullptr);

  // Handles grow by one at every construction and never repeat.
  auto* x = TArticle::ObtenirTransitoire<TEntreeEssai>();
  // Built directly, outside the table's cache, so the test owns this article and deletes it. The
  // handles are consecutive only because no other article is constructed between the two.
  TArticle* y = TArticle::Construire(TEntreeEssai::Classe(), &t, nullptr, 1, GA_Reference);
  EXPECT_EQ(y->Handle, x->Handle + 1);

  // A reference article is rebound by Assigner, no table changes.
  EXPECT_TRUE(y->Assigner(t.Article(3, false)));
  // Ligne counts from 0, so the table's row 3 is stored as 2.
  EXPECT_EQ(y->Ligne, 2);
  EXPECT_EQ(Ordre(0), (std::vector<std::string>{"A/1/1", "B/2/1", "C/3/1"}));
  delete y;

  // Creer on a transient linked to a row makes a new row and links to it.
  auto* z = TArticle::ObtenirTransitoire<TEntreeEssai>(&t, 2);
  // The transient starts with the values of row 2, B/2/1. Without a new resource number, Creer
  // would be refused as a duplicate of that row.
  z->SetIdRessource(9);
  EXPECT_EQ(z->Creer(&t), nullptr);
  // The new row is the fourth, index 3. Row 2 keeps its old values because the change was made
  // only in the transient.
  EXPECT_EQ(z->Reference().IndiceArticle, 3);
  EXPECT_EQ(Ordre(0), (std::vector<std::string>{"A/1/1", "B/2/1", "C/3/1", "B/9/1"}));

  // Modifier(nil) on a table article changes nothing.
  EXPECT_EQ(t.Article(1, false)->Modifier(nullptr), nullptr);
  EXPECT_EQ(Ordre(0).front(), "A/1/1");

  // Comparer: same object 0; by columns within a class; by class name across classes.
  TArticle* a1 = t.Article(1, false);
  TArticle* a2 = t.Article(2, false);
  EXPECT_EQ(TArticle::Comparer(a1, a1), 0);
  // The sign tells where the second argument stands relative to the first: "B" comes after "A", so
  // the result is positive.
  EXPECT_GT(TArticle::Comparer(a1, a2), 0);
  EXPECT_LT(TArticle::Comparer(a2, a1), 0);
  auto* v = TArticle::ObtenirTransitoire<TEssaiValeur>();
  EXPECT_GT(TArticle::Comparer(a1, v), 0);  // "TEntreeEssai" sorts before "TEssaiValeur"
  EXPECT_LT(TArticle::Comparer(v, a1), 0);
  TArticle::RendreTransitoire(v);
  TArticle::RendreTransitoire(x);
  TArticle::RendreTransitoire(z);
}

TEST_F(Entrees, ArticlesDeTableRenouvelesAChaqueCollecte) {
  ASSERT_EQ(Creer("A", 1, 1), nullptr);
  TArticle* a = t.Article(1, false);
  EXPECT_EQ(t.Article(1, false), a);
  // Copied before the collection, since the article itself may not be read after it.
  const int32_t lHandle = a->Handle;
  CollecterNoyauArticles();
  // Handles are compared rather than pointers, because a new article could be allocated at the old
  // address while a handle never comes back.
  EXPECT_NE(t.Article(1, false)->Handle, lHandle);
}

TEST_F(Entrees, TransitoireOublieALaCollecteEstSignale) {
  std::vector<std::string> lLignes;
  // The hook is a plain function pointer, so the lambda cannot capture anything and reaches the
  // local vector through this static pointer.
  static std::vector<std::string>* sLignes;
  sLignes = &lLignes;
  auto* lAncien = TraceurNoyau;
  TraceurNoyau = [](const std::string& l) { sLignes->push_back(l); };
  auto* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
  const int32_t lHandle = a->Handle;
  CollecterNoyauArticles();
  // Restored before the assertions: a failing ASSERT leaves the test at once, and the hook would
  // then write to a destroyed vector.
  TraceurNoyau = lAncien;
  ASSERT_EQ(lLignes.size(), 1u);
  EXPECT_EQ(lLignes[0], "Attention : Collecter d'une instance valide : Class = TEntreeEssai; Handle = " +
                            std::to_string(lHandle));
}

TEST_F(Entrees, ListesEtVisiteurs) {
  // Keys run from "B" to "E" with resources 1 to 4, as i starts at 1 and is added to 'A'.
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(Creer(std::string(1, static_cast<char>('A' + i)), i, 1), nullptr);
  TListeArticles* l = t.ListeArticles(TEntreeEssai::IndexCle);
  ASSERT_EQ(l->NombreElements, 4);
  // A reference to a deleted row is dropped from the walk, which goes on.
  ASSERT_TRUE(t.Supprimer(2));
  TTracerArticle lTexte(false, true);
  EXPECT_EQ(l->Parcourir(&lTexte, 0), 0);
  EXPECT_EQ(lTexte.TexteAccumule, "B | 1 | 1 | objet\r\nD | 3 | 1 | objet\r\nE | 4 | 1 | objet");
  // The walk removed the dead reference from the list itself, so the count fell from 4 to 3.
  EXPECT_EQ(l->NombreElements, 3);

  TListeArticles lCopie;
  lCopie.CopierDepuis(l, 1);
  EXPECT_EQ(lCopie.NombreElements, 2);
  // Starting at 3 in a list of three leaves nothing to copy. The count drops from 2 to 0, so a
  // copy replaces the previous content instead of adding to it.
  lCopie.CopierDepuis(l, 3);
  EXPECT_EQ(lCopie.NombreElements, 0);

  EXPECT_EQ(t.TexteTrace(), "B | 1 | 1 | objet\r\nD | 3 | 1 | objet\r\nE | 4 | 1 | objet");
}

// Records the fields a tracer is asked to lay out.
struct TTraceurNoms : TCustomTraceur {
  std::vector<std::string> Noms;
  std::string TracerValeur(std::string_view aNom, std::string_view aValeur) override {
    // The view is copied into a string because it may not outlive the call. The base class still
    // produces the text, so recording does not alter the trace.
    Noms.emplace_back(aNom);
    return TCustomTraceur::TracerValeur(aNom, aValeur);
  }
};

TEST_F(Entrees, LesTracesPassentParLeTraceurDonne) {
  ASSERT_EQ(Creer("A", 5, 1), nullptr);
  ASSERT_EQ(Creer("B", 6, 1), nullptr);
  std::vector<std::string> lChamps;
  for (int32_t i = 0; i < t.NombreChamps(); ++i) lChamps.push_back(t.GetChamp(i)->Nom);
  // Lines of the rows' fields that reached a tracer (containers add their own lines).
  auto lignesChamps = [&](const TTraceurNoms& aTraceur) {
    size_t n = 0;
    for (const auto& nom : aTraceur.Noms) n += std::count(lChamps.begin(), lChamps.end(), nom);
    return n;
  };
  const int64_t lAvantDefaut = TraceurParDefaut() ? TraceurParDefaut()->Flux()->Size() : 0;

  TTraceurNoms lArticle;
  const std::string lTexte = t.Article(1, false)->Tracer(true, &lArticle);
  EXPECT_EQ(lArticle.Noms, lChamps);
  EXPECT_NE(lTexte.find("A"), std::string::npos);

  TTraceurNoms lTable;
  t.Tracer(true, &lTable);
  // Two rows of four columns give 8 lines; a row traced elsewhere would lower the count.
  EXPECT_EQ(lignesChamps(lTable), 2 * lChamps.size()) << "every row through the table's tracer";

  TTraceurNoms lListe;
  TListeArticles* l = t.ListeArticles(TEntreeEssai::IndexCle);
  l->Tracer(true, &lListe);
  EXPECT_EQ(lignesChamps(lListe), 2 * lChamps.size()) << "every reference through the list's tracer";

  TTraceurNoms lVisiteur;
  TTracerArticle v(true, false, &lVisiteur);
  l->Parcourir(&v, 0);
  EXPECT_EQ(lignesChamps(lVisiteur), 2 * lChamps.size());

  // Checks all the traces above together: had one of them fallen back to the default tracer, its
  // stream would have grown.
  if (TraceurParDefaut()) EXPECT_EQ(TraceurParDefaut()->Flux()->Size(), lAvantDefaut) << "nothing to the default tracer";
}

TEST(ArticlesSupprimables, LesArticlesInterditsSontEcartes) {
  TTable t(&TEssaiValeur::Classe(), 1024, true, nullptr);
  TListeArticles l;
  for (int v : {12, 13, 14}) {
    auto* a = TArticle::ObtenirTransitoire<TEssaiValeur>();
    a->SetValeur(v);
    ASSERT_EQ(a->Creer(&t), nullptr);
    // After Creer the transient is linked to its new row. The list keeps a reference to that row,
    // which stays usable once the transient is given back.
    l.AjouterArticle(a);
    TArticle::RendreTransitoire(a);
  }
  // The list passed in supplies the rows, so an unbound temporary article is enough to make the
  // call.
  TListeArticles* r = TArticle().ListeArticlesSupprimables(&l);
  ASSERT_EQ(r->NombreElements, 2);
  EXPECT_EQ(r->GetElement(0).IndiceArticle, 0);
  // Indices 0 and 2 remain, the rows of 12 and 14; the row of 13 is the one whose deletion is
  // forbidden.
  EXPECT_EQ(r->GetElement(1).IndiceArticle, 2);
  // There is no fixture here to collect at the end, so it is done by hand, after the last use of
  // the result and while the table still exists.
  CollecterNoyauArticles();
}

}  // namespace Article_test_detail

#include "core/ApplicationTarvelle.h"

namespace Article_test_detail {

TEST(NoyauEtApplication, CollecteEtVerificationParLesPassesDeLApplication) {
  TApplicationTarvelle* lApplication = ApplicationTarvelleCourante();
  lApplication->CommeCollectable()->SetCollecteActive(true);  // as its loop does
  lApplication->SetVerificationActive(true);
  std::vector<std::string> lLignes;
  static std::vector<std::string>* sLignes;
  sLignes = &lLignes;
  auto* lAncien = TraceurNoyau;
  TraceurNoyau = [](const std::string& l) { sLignes->push_back(l); };
  {
    // The inner block destroys the three tables before the application is finalised and the last
    // collection runs.
    TTable t(&TEntreeEssai::Classe(), 1024, true, nullptr);
    TArticle::ObtenirTransitoire<TEntreeEssai>();  // never given back
    TErreur* lRacine = nullptr;
    lApplication->Collecter(TypeOptionsCollecte{OC_Globale, OC_AvecTrace, OC_AvecMessage}, lRacine);
    // Exactly one line is expected, so a transient left over from an earlier test would also make
    // this fail.
    EXPECT_EQ(lLignes.size(), 1u);

    // Classes that refer to each other: the application's verification pass reports it.
    TTable a(&TEssaiBoucleA::Classe(), 1024, true, nullptr);
    TTable b(&TEssaiBoucleB::Classe(), 1024, true, nullptr);
    ASSERT_TRUE(TReferentiel::VerificationActive());
    TErreur* lErreurs = nullptr;
    lApplication->Verifier(lApplication->GetOptions(), lErreurs);
    // One verification pass clears the request, so it has to be set again before another.
    EXPECT_FALSE(TReferentiel::VerificationActive());
    ASSERT_NE(lErreurs, nullptr);
    // The message may sit at any depth, so every child is visited, unlike in Messages. A named
    // std::function is used because the lambda has to call itself.
    std::function<bool(TErreur*)> lContient = [&](TErreur* e) {
      if (e->Message.find("Erreur d'ordonnancement") != std::string::npos) return true;
      for (int32_t i = 0; i < e->Count(); ++i)
        if (lContient(static_cast<TErreur*>(e->Fils(i)))) return true;
      return false;
    };
    EXPECT_TRUE(lContient(lErreurs));
  }
  TraceurNoyau = lAncien;
  TInstanceApplicationTarvelle::Finaliser();
  CollecterNoyauArticles();
}

}  // namespace Article_test_detail
