/*
 * Checks the field registry, the typed columns, reference columns inside real tables, and the
 * published property lists from which tables build their columns. Field tests drive standalone
 * objects without a table, while the reference tests need articles created in two tables and a
 * kernel collection after each test. The registry is shared by the whole process, so what one test
 * registers stays visible to the next.
 */
#include "store/CustomChamp.h"

#include <gtest/gtest.h>

#include "store/ChampReference.h"
#include "store/NoyauArticles.h"
#include "store/ProprietePubliee.h"
#include "store/Table.h"
#include "store/testsupport/ArticlesEssai.h"

namespace CustomChamp_test_detail {

// A field class claiming a name another class already holds.
class TChampConcurrent : public TChampValeurs<TArrayOfInteger> {
  VESTRAL_CLASSE(TChampConcurrent)
 public:
  // "cardinal" becomes CARDINAL, which the kernel already holds, and "Concurrent" is new: one
  // registration covers both the refused and the accepted name.
  std::vector<std::string> NomsTypes() const override { return {"cardinal", "Concurrent"}; }
};
VESTRAL_CLASSE_IMPL(TChampConcurrent, TCustomChamp)

TEST(RegistreChamps, NomsEnMajusculesEtPremierEnregistrementGarde) {
  EnregistrerClassesChampsNoyau();
  // Nine classes give 13 names, since the cardinal and integer classes bring three each. The count
  // comes before TChampConcurrent is registered, which would make it 14.
  EXPECT_EQ(ClassesChampsEnregistrees().size(), 13u);
  struct Cas {
    const char* nom;
    const TClass* classe;
  } lCas[] = {{"cardinal", TChampCardinal::StaticClass()},  {"LongCard", TChampCardinal::StaticClass()},
              {"uint32", TChampCardinal::StaticClass()},    {"int32", TChampInteger::StaticClass()},
              {"typenumeroarticle", TChampInteger::StaticClass()}, {"String", TChampString::StaticClass()},
              {"TDATETIME", TChampTDateTime::StaticClass()}, {"iinterface", TChampInterface::StaticClass()},
              {"", TChampBooleen::StaticClass()}};
  for (const Cas& c : lCas) EXPECT_EQ(ClasseChampDeType(c.nom), c.classe) << c.nom;
  EnregistrerClasseChamp(TChampConcurrent::StaticClass());
  EXPECT_EQ(ClasseChampDeType("CARDINAL"), TChampCardinal::StaticClass());
  EXPECT_EQ(ClasseChampDeType("concurrent"), TChampConcurrent::StaticClass());
}

TEST(Champs, ValeursLibresNullesEtTextes) {
  TChampCardinal c;
  c.Create("C", 0, 1024, nullptr);
  EXPECT_TRUE(c.EstLibre(3));
  // Initialiser stores the null value, which occupies the row: a row can be null without being
  // free. Rows 0 to 2 stay untouched, so the first free row is still 0.
  c.Initialiser(3);
  EXPECT_FALSE(c.EstLibre(3));
  EXPECT_TRUE(c.EstNul(3));
  EXPECT_EQ(c.PremierLibre(), 0);
  // Above 2147483647, so a signed conversion on the way to text would show.
  c.SetValeur(3, 4000000000u);
  EXPECT_EQ(c.TexteValeur(3), "4000000000");
  // Starts at 0 so that the failed search is seen to overwrite it with AucuneLigne.
  int32_t l = 0;
  EXPECT_FALSE(c.ChercherValeur(7, l));
  EXPECT_EQ(l, AucuneLigne);
  EXPECT_EQ(c.Comparer(c, 3, 1, 0, 0), 254);  // row 1 is free
  EXPECT_TRUE(c.SupprimerValeur(3));
  EXPECT_FALSE(c.SupprimerValeur(3));

  TChampDouble d;
  // No Create call is needed to store values: the container is built with the object.
  d.SetValeur(0, 2.5);
  EXPECT_EQ(d.TexteValeur(0), "2,50");
  TChampBooleen b;
  b.SetValeur(0, true);
  EXPECT_EQ(b.TexteValeur(0), "True");
  TChampString s;
  s.SetValeur(0, "abc");
  s.SetValeur(1, "ABD");
  EXPECT_EQ(s.Comparer(s, 1, 0, 0, 0), 1);  // "ABD" after "abc", case ignored
  s.SetValeur(2, "ABC");
  EXPECT_EQ(s.Comparer(s, 2, 0, 0, 0), 0);
  TChampInteger i;
  EXPECT_EQ(i.NomType(), "INTEGER");
  EXPECT_EQ(TChampObject().NomType(), "TOBJECT");
}

struct References : ::testing::Test {
  // Runs after the test body, once its local tables are destroyed.
  void TearDown() override { CollecterNoyauArticles(); }
};

TEST_F(References, EffacerReferencesEtNulRefuse) {
  TTable lCibles(&TEssaiCible::Classe(), 1024, true, nullptr);
  TTable lSources(&TEssaiSource::Classe(), 1024, true, nullptr);
  auto* c = TArticle::ObtenirTransitoire<TEssaiCible>();
  c->SetNom("cible");
  ASSERT_EQ(c->Creer(&lCibles), nullptr);
  auto* s = TArticle::ObtenirTransitoire<TEssaiSource>();
  // One transient article is reused for eight rows; only rows 2 and 7 point to the target.
  for (int i = 0; i < 8; ++i) {
    s->SetNom(std::to_string(i));
    s->SetCible(i == 2 || i == 7 ? c : nullptr);
    ASSERT_EQ(s->Creer(&lSources), nullptr);
  }
  auto* lChamp = static_cast<TChampReference*>(lSources.GetChamp(1));
  EXPECT_EQ(lChamp->NomType(), "TEssaiCible");
  EXPECT_EQ(lChamp->TexteValeur(2), "cible");
  // The target is the first article of its table, hence row 0.
  const TypeReferenceArticle lRef{0, &lCibles};
  EXPECT_TRUE(lChamp->EffacerReferencesA(lRef));
  EXPECT_TRUE(EstReferenceNulle(lChamp->Valeur(2)));
  EXPECT_TRUE(EstReferenceNulle(lChamp->Valeur(7)));
  // The first call cleared both references, so the second finds nothing to clear and answers
  // false.
  EXPECT_FALSE(lChamp->EffacerReferencesA(lRef));

  // With null references refused, a reference without a table makes ApresModification answer
  // false, even though its row is 5.
  lChamp->ReferenceNulle = false;
  lChamp->SetValeur(5, TypeReferenceArticle{5, nullptr});
  EXPECT_FALSE(lChamp->ApresModification(5));
  TArticle::RendreTransitoire(c);
  TArticle::RendreTransitoire(s);
}

TEST(ProprietesPubliees, PositionsTrousEtTypes) {
  TListeChampsPublies l(&TEssaiTrou::Classe());
  ASSERT_EQ(l.NombreElements(), 4);
  // The hole keeps its position with an empty label, so "D" stays at index 3.
  EXPECT_EQ(l.Elements[2]->Libelle, "");
  EXPECT_EQ(l.Elements[2]->NomDuType, "");
  EXPECT_EQ(l.Elements[2]->Type, 14);
  EXPECT_EQ(l.Elements[3]->Libelle, "D");

  TListeChampsPublies e(&TEntreeEssai::Classe());
  ASSERT_EQ(e.NombreElements(), 4);
  const char* lTypes[] = {"STRING", "INTEGER", "CARDINAL", "TOBJECT"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e.Elements[i]->NomDuType, lTypes[i]);
  EXPECT_EQ(e.Elements[3]->Type, tkClass);
  EXPECT_EQ(e.Elements[3]->Classe, "TObject");

  // Inherited columns first.
  TListeChampsPublies d(&TEssaiSourceDerivee::Classe());
  ASSERT_EQ(d.NombreElements(), 3);
  EXPECT_EQ(d.Elements[1]->ClasseArticle, &TEssaiCible::Classe());
  EXPECT_TRUE(d.Elements[1]->ReferenceIndexee);
  EXPECT_EQ(d.Elements[2]->Libelle, "Rang");
  // A null class gives an empty list.
  EXPECT_EQ(TListeChampsPublies(nullptr).NombreElements(), 0);
}

TEST(ProprietesPubliees, TextesDesEnumerationsEtEnsembles) {
  // Builds a set from its members and returns its text. Runs of two or more neighbours are joined
  // by "..", and 255 checks a run at the upper end.
  auto e = [](std::initializer_list<int> l) {
    TypeEnsembleChamps s;
    for (int i : l) s.set(i);
    return TChaineType::TexteEnsemble(s);
  };
  EXPECT_EQ(e({0, 1, 2, 5}), "[0..2,5]");
  EXPECT_EQ(e({3}), "[3]");
  EXPECT_EQ(e({}), "[]");
  EXPECT_EQ(e({7, 8, 254, 255}), "[7..8,254..255]");
  EXPECT_EQ(TChaineType::TexteEtat(1), "EI_EnChargement");
  EXPECT_EQ(TChaineType::TexteEtat(3), "Inconnu");
  EXPECT_EQ(TChaineType::TexteRegleUnicite(2), "ruiCleUniqueSiNonNulle");
  EXPECT_EQ(TChaineType::TexteRegleUnicite(9), "Inconnu");
  // Only its address is used, as a non-null table pointer. A reference is null when either the
  // table is null or the row is AucuneLigne.
  int lTable;
  EXPECT_TRUE(EstReferenceNulle({5, nullptr}));
  EXPECT_TRUE(EstReferenceNulle({AucuneLigne, reinterpret_cast<TCustomTable*>(&lTable)}));
  EXPECT_FALSE(EstReferenceNulle({0, reinterpret_cast<TCustomTable*>(&lTable)}));
}

}  // namespace CustomChamp_test_detail
