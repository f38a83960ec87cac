/*
 * Checks how server orders are routed by family and how the article counters are guarded by code,
 * size and pointer. The handler slots and the counter procedure are process-wide, so each test
 * installs its own and clears it at the end, leaving the empty state behind.
 */
#include "relay/RequetesServeurRelais.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RequetesServeurRelais, FamillesEtCodes) {
  struct Cas {
    uint32_t code;
    bool attendu;
  };
  const Cas cas[] = {
      {0x80500000, true},   // family outside the table
      {0x80720003, true},   // internet category image: accepted
      {0x80720004, false},
      {0x80990500, true},   // publication on another site
      {0x80990400, false},
      {0x80460202, false},  // courses: no table in this program
      {0x80010000, false},  // base parameters: slot empty
  };
  for (const Cas& c : cas) EXPECT_EQ(ExecuterRequeteServeur(c.code, 0, 0, nullptr), c.attendu) << std::hex << c.code;

  // One filled slot is enough: 0x80010003 & 0x0FFF0000 gives 0x00010000, and the handler's own
  // result becomes the answer for each code of that family.
  GestionnaireOrdreServeur(0x00010000) = [](uint32_t aCode, uint32_t, uint32_t, const uint8_t*) {
    return aCode == 0x80010003;
  };
  EXPECT_TRUE(ExecuterRequeteServeur(0x80010003, 0, 0, nullptr));
  EXPECT_FALSE(ExecuterRequeteServeur(0x80010099, 0, 0, nullptr));
  GestionnaireOrdreServeur(0x00010000) = nullptr;
}

TEST(RequetesServeurRelais, CompteursTailleVerifiee) {
  std::array<int32_t, 148> recus{};
  int appels = 0;
  ProcedureAppliquerCompteursArticles = [&](const std::array<int32_t, 148>& c) {
    recus = c;
    ++appels;
  };
  std::vector<uint8_t> p(592);
  // Marks the first and last counters only: bytes 588 to 591 hold the 148th, read little-endian as
  // 0x80000001.
  p[0] = 7;
  p[588] = 0x01;
  p[591] = 0x80;
  // A short parameter changes nothing.
  EXPECT_FALSE(ExecuterRequeteServeur(0x800B0000, 0, 591, p.data()));
  EXPECT_FALSE(ExecuterRequeteServeur(0x800B0000, 0, 592, nullptr));
  EXPECT_FALSE(ExecuterRequeteServeur(0x800B0001, 0, 592, p.data()));
  EXPECT_EQ(appels, 0);
  EXPECT_TRUE(ExecuterRequeteServeur(0x800B0000, 0, 592, p.data()));
  EXPECT_EQ(appels, 1);
  EXPECT_EQ(recus[0], 7);
  EXPECT_EQ(recus[147], int32_t(0x80000001u));
  ProcedureAppliquerCompteursArticles = nullptr;
}
