#include "core/Erreur.h"

#include <gtest/gtest.h>

#include <vector>

namespace Erreur_test_detail {

class TVisiteur : public ITraiterInstance {
public:
  std::int32_t Traiter(TObject* aInstance) override {
    Vus.push_back(aInstance);
    return Vus.size() == 2 ? 5 : 0;
  }
  std::vector<TObject*> Vus;
};

class TDestructeur : public ITraiterInstance {
public:
  std::int32_t Traiter(TObject* aInstance) override {
    delete aInstance;
    return 0;
  }
};

int gDetruits = 0;
class TNoeudCompte : public TCustomArbre {
public:
  ~TNoeudCompte() override { ++gDetruits; }
};


TEST(CustomArbre, AddMoveAndCycles) {
  auto* racine = new TCustomArbre;
  auto* a = new TCustomArbre;
  auto* b = new TCustomArbre;
  auto* c = new TCustomArbre;
  EXPECT_EQ(racine->Ajouter(a), 0);
  EXPECT_EQ(racine->Ajouter(b), 1);
  EXPECT_EQ(racine->Ajouter(a), -1);  // already a child: order unchanged
  EXPECT_EQ(racine->Ajouter(nullptr), -1);
  EXPECT_EQ(racine->Fils(0), a);
  EXPECT_EQ(a->Ajouter(a), -1);  // never its own child
  EXPECT_EQ(a->Parent(), racine);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(a->Ajouter(c), 0);
  EXPECT_TRUE(racine->Contient(c));
  EXPECT_FALSE(b->Contient(c));
  // Adding an ancestor under its descendant: c takes a's place first.
  EXPECT_EQ(c->Ajouter(a), 0);
  EXPECT_EQ(c->Parent(), racine);
  EXPECT_EQ(a->Parent(), c);
  EXPECT_FALSE(a->Contient(c));
  EXPECT_EQ(a->Count(), 0);
  EXPECT_TRUE(racine->Retirer(b));
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_FALSE(racine->Retirer(b));
  delete b;
  delete racine;
}

TEST(CustomArbre, FreeingFreesTheSubtreeAndWalkStops) {
  gDetruits = 0;
  auto* racine = new TNoeudCompte;
  auto* milieu = new TNoeudCompte;
  racine->Ajouter(milieu);
  milieu->Ajouter(new TNoeudCompte);
  racine->Ajouter(new TNoeudCompte);
  racine->Ajouter(new TNoeudCompte);
  TVisiteur v;
  EXPECT_EQ(racine->Parcourir(&v), 5);
  EXPECT_EQ(v.Vus.size(), 2u);  // stopped at the second child, no descent
  auto* seul = new TNoeudCompte;
  racine->Ajouter(seul);
  delete seul;  // freed on its own: leaves its parent's list
  EXPECT_EQ(racine->Count(), 3);
  delete racine;
  EXPECT_EQ(gDetruits, 6);

  // A visitor that frees what it visits reaches every child.
  gDetruits = 0;
  auto* arbre = new TNoeudCompte;
  for (int i = 0; i < 4; ++i) arbre->Ajouter(new TNoeudCompte);
  TDestructeur d;
  EXPECT_EQ(arbre->Parcourir(&d), 0);
  EXPECT_EQ(arbre->Count(), 0);
  EXPECT_EQ(gDetruits, 4);
  delete arbre;
}

TEST(Erreur, ReportsAndCurrentRoot) {
  TErreur vide;
  EXPECT_EQ(vide.Message, "Erreur globale");

  TErreur* racine = nullptr;
  TErreur* e1 = TErreur::CreateDansRacine("premier", racine);
  ASSERT_NE(racine, nullptr);
  EXPECT_EQ(racine->Message, "Erreur globale");
  EXPECT_EQ(racine->Count(), 1);
  EXPECT_EQ(racine->Fils(0), e1);
  EXPECT_EQ(RacineErreurCourante(), racine);
  TErreur::CreateDansRacine("", racine);
  EXPECT_EQ(static_cast<TErreur*>(racine->Fils(1))->Message, "");  // kept empty here

  // A second report started with a nil root frees the first tree.
  TErreur* autre = nullptr;
  TErreur::CreateDansRacine("second", autre);
  EXPECT_EQ(RacineErreurCourante(), autre);

  // Freeing the current root clears it.
  delete autre;
  EXPECT_EQ(RacineErreurCourante(), nullptr);
}

TEST(Erreur, GatheredErrorsAndTrace) {
  TErreur* locale = nullptr;
  TErreur::CreateDansRacine("fils", locale);
  TErreur* globale = nullptr;
  TErreur::AjouterErreur(locale, globale);
  EXPECT_EQ(RacineErreurCourante(), globale);
  EXPECT_EQ(locale->Parent(), globale);
  TCustomTraceur t;
  EXPECT_EQ(globale->Tracer(false, &t),
            "TErreur  Message = Erreur globale  TErreur    Message = Erreur globale    TErreur      "
            "Message = fils");
  delete globale;
  EXPECT_EQ(RacineErreurCourante(), nullptr);
}

TEST(Erreur, ACurrentTreeHungInAnotherIsNotFreedTwice) {
  TErreur* locale = nullptr;
  TErreur::CreateDansRacine("fils", locale);  // current root
  TErreur* existante = new TErreur("existante");
  TErreur::AjouterErreur(locale, existante);  // the current tree now hangs in another
  EXPECT_EQ(RacineErreurCourante(), locale);
  TErreur::CreateDansRacine("suite", existante);
  EXPECT_EQ(RacineErreurCourante(), existante);
  ASSERT_EQ(existante->Count(), 2);
  EXPECT_EQ(existante->Fils(0), locale);  // still alive, still in its tree
  delete existante;
  EXPECT_EQ(RacineErreurCourante(), nullptr);
}

}  // namespace Erreur_test_detail
