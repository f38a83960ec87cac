/*
 * Checks how the class tree orders and numbers its nodes, how it records tables and bases, and how
 * it words the inconsistencies it finds. The tests work on the process-wide root, mostly by
 * building tables and bases and then looking up the nodes that result. Since that root outlives a
 * test, whatever a test adds to it or takes from it by hand must be put back before the test ends.
 */
#include "store/Referentiel.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>

#include "store/Base.h"
#include "store/ChampReference.h"
#include "store/NoyauArticles.h"
#include "store/Table.h"
#include "store/testsupport/ArticlesEssai.h"

namespace Referentiel_test_detail {

struct Referentiel : ::testing::Test {
  // Runs once the test body has returned, so the tables and bases declared there as locals are
  // already destroyed.
  void TearDown() override { CollecterNoyauArticles(); }
  static TNoeudReferentiel* Noeud(const TClasseArticle& c) { return TReferentiel::Racine()->NoeudDeClasse(&c); }
};

TEST_F(Referentiel, ClasseReferenceeNumeroteeAvantCelleQuiLaReference) {
  // Only the source table is built, yet both nodes must exist: the field referring to TEssaiCible
  // is enough to bring in that class, numbered ahead of the class that refers to it.
  TTable lSources(&TEssaiSource::Classe(), 1024, true, nullptr);
  TNoeudReferentiel* c = Noeud(TEssaiSource::Classe());
  TNoeudReferentiel* d = Noeud(TEssaiCible::Classe());
  ASSERT_TRUE(c && d);
  EXPECT_LT(d->Numero, c->Numero);
  EXPECT_EQ(TNoeudReferentiel::Comparer(d, c), 1);
  EXPECT_EQ(c->Adresse(), "0." + std::to_string(c->Numero));
  EXPECT_TRUE(TReferentiel::Verifier().empty());
  EXPECT_FALSE(TReferentiel::VerificationActive());

  // A subclass's node hangs under its parent's node and holds only its own fields.
  TTable lDerivees(&TEssaiSourceDerivee::Classe(), 1024, true, nullptr);
  TNoeudReferentiel* e = Noeud(TEssaiSourceDerivee::Classe());
  ASSERT_EQ(e->Parent, c);
  EXPECT_EQ(e->Profondeur, 2);
  EXPECT_EQ(e->ChampsPublies.size(), 1u);
  // Inherited fields count here: Nom and Cible from TEssaiSource plus the one field of the
  // subclass, whereas ChampsPublies above holds just that one.
  EXPECT_EQ(TReferentiel::ListeChampsPublies(&TEssaiSourceDerivee::Classe()).NombreElements(), 3);
  // The walk goes down the subtree, so lDerivees is listed under the parent class together with
  // lSources.
  EXPECT_EQ(TReferentiel::ListeTables(&TEssaiSource::Classe(), nullptr).size(), 2u);
}

TEST_F(Referentiel, TexteDeLaRacineEtRenumerotation) {
  TNoeudReferentiel* r = TReferentiel::Racine();
  EXPECT_EQ(r->EnTexte(), "Classe = TArticle; Adresse = 0; Nombre champs = 0; Nombre tables = 0");
  const auto lAvant = r->Fils.size();
  auto a = std::make_unique<TNoeudReferentiel>(&TEssaiTrou::Classe(), r);
  auto b = std::make_unique<TNoeudReferentiel>(&TEssaiValeur::Classe(), r);
  TNoeudReferentiel* lB = b.get();
  TNoeudReferentiel* lA = a.get();
  r->Ajouter(std::move(a));
  r->Ajouter(std::move(b));
  // Numbers start at 0 among siblings: with 4 children beforehand, a takes 4 and b takes 5, then b
  // drops to 4 once a is withdrawn.
  EXPECT_EQ(lB->Numero, static_cast<int32_t>(lAvant) + 1);
  // Retirer gives ownership back, so the withdrawn node lives until lRetire goes out of scope.
  auto lRetire = r->Retirer(lA);
  EXPECT_EQ(lB->Numero, static_cast<int32_t>(lAvant));
  EXPECT_EQ(lB->Profondeur, r->Profondeur + 1);
  // Leaves the shared root with the children it had before the test.
  auto lRetireB = r->Retirer(lB);
}

TEST_F(Referentiel, MessagesDeVerification) {
  // Classes that refer to each other: one of them necessarily points forward.
  TTable a(&TEssaiBoucleA::Classe(), 1024, true, nullptr);
  TTable b(&TEssaiBoucleB::Classe(), 1024, true, nullptr);
  // Building a placed the node of TEssaiBoucleB first, because TEssaiBoucleA refers to it. The
  // reference from B back to A therefore names a later class, which gives the single message.
  std::vector<std::string> m = TReferentiel::Verifier();
  ASSERT_EQ(m.size(), 1u);
  // The literal is cut after \xE9 because a hex escape swallows the hex digits that follow it, and
  // f is one.
  EXPECT_EQ(m[0], "Erreur d'ordonnancement des tables dans le r\xE9" "f\xE9rentiel : TEssaiBoucleB --> TEssaiBoucleA");

  // A base recorded on a node but not on its parent; a pair without table nor base.
  TBase lBase;
  TTable* t = lBase.CreerTable(&TEssaiCible::Classe());
  TNoeudReferentiel* n = Noeud(TEssaiCible::Classe());
  TNoeudReferentiel* r = TReferentiel::Racine();
  // The table was created for TEssaiCible, but its base must also be recorded on the parent node,
  // here the root.
  int32_t i = r->PaireDeBase(&lBase);
  ASSERT_GE(i, 0);
  // Copied before removal so that the same pair can be put back while lBase is still alive.
  const TypeBaseEtTable lPaire = r->BasesEtTables.GetElement(i);
  r->BasesEtTables.SupprimerEtDecaler(i, false);
  ASSERT_NE(n->BasesEtTables.Ajouter({nullptr, nullptr}), -1);
  m = TReferentiel::Verifier();
  // Taken before the repairs, so that it describes the node in the state Verifier saw.
  const std::string lTexte = n->EnTexte();
  n->BasesEtTables.Retirer({nullptr, nullptr});
  r->BasesEtTables.Ajouter(lPaire);
  // Searched for rather than matched by position, since the looping tables a and b are still alive
  // and may add their own message.
  EXPECT_NE(std::find(m.begin(), m.end(), "Le p\xE8re du noeud devrait avoir la m\xEAme base : " + lTexte), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "Table et Base \xE0 NIL pour le noeud : " + lTexte), m.end());
  EXPECT_EQ(lBase.TableDeClasse(&TEssaiCible::Classe()), t);
}

TEST_F(Referentiel, BaseTablesCopieEtTexte) {
  TBase lBase;
  lBase.CreerTable(&TEssaiCible::Classe());
  EXPECT_EQ(lBase.TexteTrace(), "TBase contenant 1 tables(s)");
  TTable* lSources = lBase.CreerTable(&TEssaiSource::Classe());
  EXPECT_EQ(lBase.NombreTables(), 2);
  EXPECT_EQ(TReferentiel::ListeTables(&TArticle::Classe(), &lBase).size(), 2u);
  // A second table of a class in the same base is not recorded.
  TTable lEnTrop(&TEssaiSource::Classe(), 1024, true, &lBase);
  EXPECT_EQ(lBase.TableDeClasse(&TEssaiSource::Classe()), lSources);

  TTable* lCibles = lBase.TableDeClasse(&TEssaiCible::Classe());
  auto* c = TArticle::ObtenirTransitoire<TEssaiCible>();
  c->SetNom("c");
  ASSERT_EQ(c->Creer(lCibles), nullptr);
  auto* s = TArticle::ObtenirTransitoire<TEssaiSource>();
  s->SetNom("s");
  // The target is stored first, so the reference is set on an article that already has its row.
  s->SetCible(c);
  ASSERT_EQ(s->Creer(lSources), nullptr);
  TArticle::RendreTransitoire(c);
  TArticle::RendreTransitoire(s);

  // The copy's references point to the copy's own tables.
  TBase lCopie;
  lCopie.Assigner(&lBase);
  EXPECT_EQ(lCopie.NombreTables(), 2);
  TTable* lSourcesCopie = lCopie.TableDeClasse(&TEssaiSource::Classe());
  ASSERT_NE(lSourcesCopie, nullptr);
  ASSERT_NE(lSourcesCopie, lSources);
  // Column 1 is Cible, after Nom in column 0; the row number is zero-based.
  TypeReferenceArticle r = static_cast<TChampReference*>(lSourcesCopie->GetChamp(1))->Valeur(0);
  EXPECT_EQ(r.Table, lCopie.TableDeClasse(&TEssaiCible::Classe()));
  EXPECT_EQ(TCustomTable::TexteArticle(lSourcesCopie, 0), "s | c");
  EXPECT_TRUE(TReferentiel::Verifier().empty());

  pugi::xml_document d;
  pugi::xml_node x = d.append_child("x");
  // The three parts add up to 7, so one string covers the whole export.
  TReferentiel::ExporterXML(x, 1 | 2 | 4, &lCopie);
  std::ostringstream o;
  d.save(o, "", pugi::format_raw | pugi::format_no_declaration);
  // Tables come out in tree order, the referenced class first, and zero-based row 0 is written as
  // article number 1.
  EXPECT_EQ(o.str(),
            "<x><referentiel><noeud classe=\"TArticle\">"
            "<noeud classe=\"TEssaiCible\"><champ nom=\"Nom\" type=\"STRING\"/></noeud>"
            "<noeud classe=\"TEssaiSource\"><champ nom=\"Nom\" type=\"STRING\"/>"
            "<champ nom=\"Cible\" type=\"TESSAICIBLE\"/></noeud></noeud></referentiel>"
            "<schema><base classe=\"TBase\"><table classe=\"TEssaiCible\"/><table classe=\"TEssaiSource\"/></base></schema>"
            "<data><base classe=\"TBase\"><table classe=\"TEssaiCible\"><article numero=\"1\">"
            "<champ nom=\"Nom\">c</champ></article></table><table classe=\"TEssaiSource\"><article numero=\"1\">"
            "<champ nom=\"Nom\">s</champ><champ nom=\"Cible\">c</champ></article></table></base></data></x>");
}

}  // namespace Referentiel_test_detail
