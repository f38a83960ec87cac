/*
 * Checks the list's growth steps, its range errors and the clearing of reused slots. The stored
 * blocks are made-up addresses that are compared and not dereferenced.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "ui/KalList.h"

namespace {
TBloc* B(intptr_t n) { return reinterpret_cast<TBloc*>(n); }

std::string MessageErreurBloc(const std::function<void()>& f) {
  try {
    f();
  } catch (const EListError& e) {
    return e.what();
  }
  // An action that raises nothing yields this text, so the comparison with the expected message
  // fails.
  return "(aucune erreur)";
}
}  // namespace

TEST(KalList, GrowthStepsByCapacity) {
  TKalList l;
  std::vector<int32_t> vues;
  // 77 additions are just enough to outgrow 76 and show the first quarter step, to 95.
  for (int i = 1; i <= 77; ++i) {
    int32_t avant = l.Capacite();
    EXPECT_EQ(l.Ajouter(B(i)), i);
    if (l.Capacite() != avant) vues.push_back(l.Capacite());
  }
  EXPECT_EQ(vues, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  EXPECT_EQ(l.Element(77), B(77));
}

TEST(KalList, OutOfRangeValuesRaiseWithTheirTextAndChangeNothing) {
  TKalList l;
  l.Ajouter(B(1));
  EXPECT_EQ(MessageErreurBloc([&] { l.Element(0); }), "Indice de liste hors limites (0)");
  EXPECT_EQ(MessageErreurBloc([&] { l.Element(2); }), "Indice de liste hors limites (2)");
  EXPECT_EQ(MessageErreurBloc([&] { l.Retirer(-1); }), "Indice de liste hors limites (-1)");
  // Zero is refused here because one block is still in the list.
  EXPECT_EQ(MessageErreurBloc([&] { l.SetCapacite(0); }), "Capacit\xE9 de liste hors limites (0)");
  // One more than CapaciteMaximale.
  EXPECT_EQ(MessageErreurBloc([&] { l.SetCapacite(134217728); }), "Capacit\xE9 de liste hors limites (134217728)");
  EXPECT_EQ(MessageErreurBloc([&] { l.SetNombre(-1); }), "Compte de liste hors limites (-1)");
  EXPECT_EQ(l.Nombre(), 1);
  EXPECT_EQ(l.Capacite(), 4);
  EXPECT_EQ(l.Element(1), B(1));
}

TEST(KalList, RemoveShiftsDownAndSetCountFillsWithNil) {
  TKalList l;
  l.SetNombre(3);
  EXPECT_EQ(l.Capacite(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(l.Element(i), nullptr);
  l.Vider();
  EXPECT_EQ(l.Capacite(), 0);
  l.Ajouter(B(1));
  l.Ajouter(B(2));
  l.Ajouter(B(3));
  l.Retirer(1);
  EXPECT_EQ(l.Nombre(), 2);
  EXPECT_EQ(l.Element(1), B(2));
  EXPECT_EQ(l.Element(2), B(3));
  // The capacity is still 4, so nothing is resized; position 3 held B(3) before the shift and must
  // now read nullptr.
  l.SetNombre(4);  // a former element does not come back
  EXPECT_EQ(l.Element(3), nullptr);
}
