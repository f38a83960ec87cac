/*
 * Checks the linked list through its public functions, with nodes pointing at local characters.
 * Contenu reads each list in both directions, so a wrong back link fails a test even when the
 * forward order looks right. The second test moves one node between two lists to show that
 * operations on the wrong list change nothing.
 */
#include "core/ListeCha.h"

#include <gtest/gtest.h>

#include <string>

namespace ListeCha_test_detail {

// "A B N" from the nodes' data (single characters).
std::string Contenu(const TListeChainee* l) {
  std::string s, inverse;
  for (TNoeud* n = l->Tete; n; n = n->Suivant) s += *static_cast<char*>(n->Donnee);
  // Walking back from Queue and inserting at the front rebuilds the forward order, so both strings
  // must match.
  for (TNoeud* n = l->Queue; n; n = n->Precedent) inverse.insert(inverse.begin(), *static_cast<char*>(n->Donnee));
  EXPECT_EQ(s, inverse) << "links disagree";
  return s;
}

TNoeud* Noeud(char* c) {
  TNoeud* n = CreerNoeud();
  n->Donnee = c;
  return n;
}

}  // namespace ListeCha_test_detail

using namespace ListeCha_test_detail;

TEST(ListeCha, InsertionPositions) {
  char a = 'A', b = 'B', n = 'N';
  for (auto [position, attendu] : {std::pair{1, "NAB"}, {2, "ANB"}, {3, "ABN"}, {10, "ABN"}}) {
    TListeChainee* l = CreerListe();
    InsererNoeud(Noeud(&a), 1, l);
    InsererNoeud(Noeud(&b), 2, l);
    TNoeud* nouveau = Noeud(&n);
    InsererNoeud(nouveau, position, l);
    EXPECT_EQ(Contenu(l), attendu) << position;
    // find counts from 0 and positions from 1: in "ANB" the N is at index 1, hence position 2.
    EXPECT_EQ(PositionNoeud(nouveau, l), std::string(attendu).find('N') + 1);
    EXPECT_EQ(NombreNoeuds(l), 3);
    LibererListe(l);
    EXPECT_EQ(l, nullptr);
  }
}

TEST(ListeCha, ExtractDetachAndForeignNodes) {
  char a = 'A', b = 'B', c = 'C';
  TListeChainee* l = CreerListe();
  TNoeud* na = Noeud(&a);
  InsererNoeud(na, 1, l);
  EXPECT_EQ(ExtraireNoeud(1, l), na);
  EXPECT_EQ(l->Tete, nullptr);
  EXPECT_EQ(l->Queue, nullptr);

  InsererNoeud(na, 1, l);
  // Position 5 is past the end, so B and then C are appended.
  InsererNoeud(Noeud(&b), 5, l);
  InsererNoeud(Noeud(&c), 5, l);
  EXPECT_EQ(NoeudA(0, l), na);
  EXPECT_EQ(NoeudA(4, l), nullptr);
  TNoeud* milieu = ExtraireNoeud(2, l);
  EXPECT_EQ(Contenu(l), "AC");
  EXPECT_EQ(milieu->Suivant, nullptr);
  EXPECT_EQ(milieu->Precedent, nullptr);

  // A node of another list is not here: nothing moves.
  TListeChainee* autre = CreerListe();
  InsererNoeud(milieu, 1, autre);
  EXPECT_EQ(PositionNoeud(milieu, l), 0);
  EXPECT_FALSE(ListeContientNoeud(milieu, l));
  DetacherNoeud(milieu, l);
  EXPECT_EQ(Contenu(l), "AC");
  EXPECT_EQ(Contenu(autre), "B");

  // Queue is passed by value, so the call keeps its node while detaching moves the list's own
  // Queue.
  LibererNoeud(l->Queue, l);
  EXPECT_EQ(Contenu(l), "A");
  LibererListe(l);
  LibererListe(autre);
  LibererListe(autre);  // nil: nothing
  EXPECT_EQ(a, 'A');    // the data are left alone
}
