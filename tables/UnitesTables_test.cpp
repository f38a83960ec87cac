#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tables/ModeleTable.h"

// Every table the program's unit list registers owns its table number: two
// units on one number would leave links and sections to whichever came first.
TEST(UnitesTables, EachTableNumberHasOneUnit)
{
  std::map<int32_t, std::string> lParNumero;
  for (const TUniteTable* u : UnitesTables()) {
    const int32_t n = u->Description().NumeroTable;
    if (n < 0) continue;
    auto [it, lNouveau] = lParNumero.emplace(n, u->Description().Nom);
    EXPECT_TRUE(lNouveau) << "table " << n << ": " << it->second << " and " << u->Description().Nom;
  }
  EXPECT_GT(lParNumero.size(), 20u);
}
