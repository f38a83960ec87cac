#include "store/Article.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>

#include "core/Erreur.h"
#include "store/Base.h"
#include "store/CustomTable.h"
#include "store/FabriqueArticles.h"
#include "store/NoyauArticles.h"
#include "store/Referentiel.h"
#include "store/Table.h"
#include "store/TableDeTransitoires.h"

// An entry shaped like the translation table's: key, resource id, module, and an object column.
class TEntreeEssai : public TArticle {
  ARTICLE_CLASSE(TEntreeEssai, TArticle)
 public:
  std::string Cle() const { return GetChampString(0); }
  void SetCle(const std::string& v) { SetChampString(0, v); }
  int32_t IdRessource() const { return GetChampInteger(1); }
  void SetIdRessource(int32_t v) { SetChampInteger(1, v); }
  uint32_t Module() const { return GetChampCardinal(2); }
  void SetModule(uint32_t v) { SetChampCardinal(2, v); }
  TObject* Objet() const { return GetChampObject(3); }
  void SetObjet(TObject* v) { SetChampObject(3, v); }

  static constexpr int32_t IndexCle = 1;
  static constexpr int32_t IndexRessource = 2;
  static void Initialiser(TTable* aTable) {
    aTable->AjouterIndexParChamps("Cle", {{0, 0, 0}}, ruiSansRegle);
    aTable->AjouterIndexParChamps("Ressource", {{1, 0, 0}, {2, 0, 0}}, ruiCleUniqueSiNonNulle);
  }
};
ARTICLE_DEFINIR(TEntreeEssai, TArticle, PROPRIETE_STRING(Cle, 0), PROPRIETE_INTEGER(IdRessource, 1),
                PROPRIETE_CARDINAL(Module, 2), PROPRIETE_OBJET(Objet, 3, TObject))

namespace Article_test_detail {

// The kernel's process-wide tables go at the end of the run, as at program end.
struct FinNoyau : ::testing::Environment {
  void TearDown() override { FinaliserNoyauArticles(); }
};
const auto* const gFinNoyau = ::testing::AddGlobalTestEnvironment(new FinNoyau);

struct Noyau : ::testing::Test {
  void TearDown() override { CollecterNoyauArticles(); }

  // Creates a row through a transient article; answers the error tree (nil on success).
  static TErreur* Creer(TTable& t, const std::string& aCle, int32_t aId, uint32_t aModule) {
    auto* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
    a->SetCle(aCle);
    a->SetIdRessource(aId);
    a->SetModule(aModule);
    TErreur* e = a->Creer(&t);
    TArticle::RendreTransitoire(a);
    return e;
  }
  static std::vector<std::string> Cles(TTable& t, int32_t aIndex) {
    std::vector<std::string> v;
    for (int32_t p = 1; p <= t.NombreArticles; ++p) {
      int32_t l = t.LigneDePosition(p, aIndex);
      v.push_back(static_cast<TChampString*>(t.GetChamp(0))->Valeur(l - 1));
    }
    return v;
  }
};

TEST_F(Noyau, CreerChercherModifierSupprimer) {
  TTable t(&TEntreeEssai::Classe(), 1024, true, nullptr);
  ASSERT_EQ(t.Indexes.size(), 3u);
  EXPECT_EQ(Creer(t, "Bonjour", 10, 1), nullptr);
  EXPECT_EQ(Creer(t, "Au revoir", 11, 1), nullptr);
  EXPECT_EQ(t.NombreArticles, 2);

  auto* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
  a->SetCle("bonjour");
  EXPECT_EQ(TArticle::ChercherParIndex(a, &t, TEntreeEssai::IndexCle), 0);
  EXPECT_EQ(a->Cle(), "Bonjour");
  EXPECT_EQ(a->IdRessource(), 10);
  a->SetCle("Salut");
  EXPECT_EQ(a->Modifier(nullptr), nullptr);
  TArticle::RendreTransitoire(a);
  EXPECT_EQ((Cles(t, TEntreeEssai::IndexCle)), (std::vector<std::string>{"Au revoir", "Salut"}));

  auto* b = TArticle::ObtenirTransitoire<TEntreeEssai>(&t, 2);
  EXPECT_EQ(b->Cle(), "Au revoir");
  EXPECT_EQ(b->Supprimer(), nullptr);
  TArticle::RendreTransitoire(b);
  EXPECT_EQ(t.NombreArticles, 1);
  EXPECT_EQ((Cles(t, TEntreeEssai::IndexCle)), (std::vector<std::string>{"Salut"}));
}

TEST_F(Noyau, DoublonRefuseTableInchangee) {
  TTable t(&TEntreeEssai::Classe(), 1024, true, nullptr);
  ASSERT_EQ(Creer(t, "A", 5, 1), nullptr);
  ASSERT_EQ(Creer(t, "B", 6, 1), nullptr);
  TErreur* e = Creer(t, "C", 5, 1);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Count(), 1);
  auto* lErreur = static_cast<TErreur*>(e->Fils(0));
  EXPECT_EQ(lErreur->Message, "TEntreeEssai.Creer : Impossible de cr\xE9" "er l'article");
  ASSERT_EQ(lErreur->Count(), 1);
  EXPECT_EQ(static_cast<TErreur*>(lErreur->Fils(0))->Message, "Table : Cr\xE9" "ation d'un doublon");
  EXPECT_EQ(t.IndexEnErreur, TEntreeEssai::IndexRessource);
  EXPECT_EQ(t.NombreArticles, 2);
  EXPECT_EQ((Cles(t, TEntreeEssai::IndexCle)), (std::vector<std::string>{"A", "B"}));

  // Null keys (0, 0) do not collide under "unique unless null".
  EXPECT_EQ(Creer(t, "D", 0, 0), nullptr);
  EXPECT_EQ(Creer(t, "E", 0, 0), nullptr);
}

TEST_F(Noyau, ChargementPuisLectureOrdonnee) {
  TTable t(&TEntreeEssai::Classe(), 1024, true, nullptr);
  t.DefinirEtat(EI_EnChargement);
  for (const char* c : {"delta", "alpha", "Charlie", "bravo"}) ASSERT_EQ(Creer(t, c, 0, 0), nullptr);
  EXPECT_EQ(t.Indexes[TEntreeEssai::IndexCle]->NombreTries(), 0);
  t.DefinirEtat(EI_Valide);
  EXPECT_EQ((Cles(t, TEntreeEssai::IndexCle)), (std::vector<std::string>{"alpha", "bravo", "Charlie", "delta"}));
  EXPECT_EQ((Cles(t, 0)), (std::vector<std::string>{"delta", "alpha", "Charlie", "bravo"}));
}

TEST_F(Noyau, ExportXml) {
  TTable t(&TEntreeEssai::Classe(), 1024, true, nullptr);
  ASSERT_EQ(Creer(t, "K", 3, 7), nullptr);
  pugi::xml_document d;
  pugi::xml_node n = d.append_child("racine");
  t.ExporterXML(n, 1);
  t.ExporterXML(n, 2);
  std::ostringstream s;
  d.save(s, "", pugi::format_raw);
  std::cout << s.str() << "\n";
  std::cout << TReferentiel::Verifier().size() << "\n";
}

}  // namespace Article_test_detail
