/*
 * Tests the element operations of the kernel arrays through small containers filled by hand. The
 * container tests add elements in a chosen order and check which additions are refused as
 * duplicates and, for the sorted lists, where the others land. The structure copy, the traces and
 * the order of references are checked too, partly by calling the element operations directly.
 */
#include <gtest/gtest.h>

#include "core/Trace.h"
#include "platform/Exceptions.h"
#include "store/ArrayOfArticle.h"
#include "store/ArrayOfBaseEtTable.h"
#include "store/ArrayOfChamp.h"
#include "store/ArrayOfIndex.h"
#include "store/ArrayOfReferenceArticle.h"
#include "store/ArrayOfTableDeTransitoires.h"
#include "store/Base.h"
#include "store/NoyauArticles.h"
#include "store/TableDeTransitoires.h"
#include "store/testsupport/ArticlesEssai.h"

namespace ArrayOfNoyau_test_detail {

TEST(ArrayOfTableDeTransitoires, TrieParNomDeClasseUneTableParClasse) {
  auto* l = new TArrayOfTableDeTransitoires();
  auto* tb = new TTableDeTransitoires(&TEssaiValeur::Classe(), 16);
  auto* ta = new TTableDeTransitoires(&TEssaiCible::Classe(), 16);
  EXPECT_TRUE(l->AjouterTable(&TEssaiValeur::Classe(), tb));
  EXPECT_TRUE(l->AjouterTable(&TEssaiCible::Classe(), ta));
  // The class already has a table, so the list refuses the pair and tb stays listed once.
  EXPECT_FALSE(l->AjouterTable(&TEssaiCible::Classe(), tb));
  ASSERT_EQ(l->NombreElements, 2);
  // ta was added second but comes first, since TEssaiCible sorts before TEssaiValeur by name.
  EXPECT_EQ(l->GetElement(0).Table, ta);
  EXPECT_EQ(l->GetElement(1).Table, tb);
  EXPECT_EQ(l->TrouverTable(&TEssaiValeur::Classe()), tb);
  EXPECT_EQ(l->TrouverTable(&TEssaiTrou::Classe()), nullptr);
  EXPECT_FALSE(l->RetirerClasse(&TEssaiTrou::Classe()));
  delete l;  // frees both tables
  CollecterNoyauArticles();
}

TEST(ArrayOfChamp, Mode1SeulLeMemeObjetEstUnDoublon) {
  TArrayOfChamp l(32, true);
  l.SetAvecDoublons(false);
  l.SetModeComparaison(1);
  TChampString a, b;
  a.Nom = b.Nom = "Meme";
  EXPECT_NE(l.Ajouter(&a), -1);
  EXPECT_NE(l.Ajouter(&b), -1);
  EXPECT_EQ(l.Ajouter(&a), -1);
  // The two fields differ by address but share the name, so the same content holds duplicates once
  // names are compared.
  l.SetModeComparaison(0);
  EXPECT_TRUE(l.ContientDoublons());

  // A structure copy needs its own parameter class.
  TArrayOfChamp lCopie(32, true);
  TParametreAssignationIndex lMauvais;
  EXPECT_THROW(lCopie.Assigner(&l, &lMauvais), EInvalidCast);
  TParametreAssignationChamp lBon;
  lCopie.Assigner(&l, &lBon);
  ASSERT_EQ(lCopie.NombreElements, 2);
  EXPECT_NE(lCopie.GetElement(0), &a);
  EXPECT_EQ(lCopie.GetElement(0)->ClassName(), "TChampString");
  EXPECT_EQ(lCopie.GetElement(0)->Nom, "Meme");
  // The copies are new objects and the list does not own its elements, so the test frees them.
  for (int32_t i = 0; i < lCopie.NombreElements; ++i) delete lCopie.GetElement(i);
}

TEST(ArrayOfArticle, Mode1OrdreDeCreation) {
  TArrayOfArticle l(32, true);
  l.SetModeComparaison(1);
  l.SetAvecDoublons(false);
  l.SetToujoursTrie(true);
  std::vector<TArticle*> a;
  for (int i = 0; i < 3; ++i) a.push_back(TArticle::Construire(TEssaiValeur::Classe(), nullptr, nullptr, AucuneLigne, GA_Reference));
  // Added as 2, 0, 1, the articles must come out as 0, 1, 2, the order of their handles.
  for (int i : {2, 0, 1}) l.Ajouter(a[i]);
  EXPECT_EQ(l.Ajouter(a[1]), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.GetElement(i), a[i]);
  for (TArticle* x : a) delete x;
}

TEST(ArrayOfBaseEtTable, ComparaisonParBaseSeulement) {
  TBase b1, b2;
  TTable t1, t2;
  TArrayOfBaseEtTable l(32, true);
  l.SetAvecDoublons(false);
  EXPECT_NE(l.Ajouter({&b1, &t1}), -1);
  EXPECT_EQ(l.Ajouter({&b1, &t2}), -1);
  EXPECT_NE(l.Ajouter({&b2, nullptr}), -1);
  // A null base is a value of its own, taken once like the others.
  EXPECT_NE(l.Ajouter({nullptr, &t1}), -1);
  EXPECT_EQ(l.Ajouter({nullptr, &t2}), -1);

  TCustomTraceur lTraceur;
  const std::string lTexte = TMethodesBaseEtTable::Tracer({&b1, nullptr}, false, &lTraceur);
  EXPECT_NE(lTexte.find("Table = NIL"), std::string::npos) << lTexte;
  EXPECT_NE(lTexte.find("Base = TBase contenant 0 tables(s)"), std::string::npos) << lTexte;
}

TEST(ArrayOfReferenceArticle, OrdreParTablePuisLigne) {
  TTable a, b;
  // The addresses of the two locals have no fixed order, so the table cases are built on whichever
  // is lower.
  TTable* lPremiere = &a < &b ? &a : &b;
  TTable* lSeconde = &a < &b ? &b : &a;
  struct Cas {
    TypeReferenceArticle x, y;
    int8_t attendu;
  } lCas[] = {
      {{1, lPremiere}, {2, lPremiere}, -1},
      {{2, lPremiere}, {2, lPremiere}, 0},
      {{9, lPremiere}, {0, lSeconde}, -1},
      {{AucuneLigne, nullptr}, {0, lPremiere}, -1},
      {{-1, lPremiere}, {5, lPremiere}, 1},  // rows compare unsigned
  };
  for (const Cas& c : lCas) EXPECT_EQ(TMethodesReferenceArticle::Comparer(c.x, c.y, 0, 0), c.attendu);
  // A reference without a row traces as empty text before the tracer is touched, so a null one
  // will do.
  EXPECT_EQ(TMethodesReferenceArticle::Tracer({AucuneLigne, lPremiere}, false, nullptr), "");
}

}  // namespace ArrayOfNoyau_test_detail
