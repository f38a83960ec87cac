// Bursts of refused requests on a driven clock: one line a kind per 10 s, written when the burst's
// 10 s are over, with that burst's count.
#include "link/JournalRefus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/ConnexionLien.h"
#include "link/testsupport/PairesTest.h"
#include "platform/BoucleEvenements.h"

namespace JournalRefus_test_detail {
class JournalRefus : public ::testing::Test {
 protected:
  void SetUp() override {
    TBoucleEvenements::Instance();
    ancien = JournalLien;
    JournalLien = [this](const std::string& t) { lignes.push_back(t); };
    journal.Horloge = [this] { return horloge; };
    journal.Pas = [] { return 10; };
  }
  void TearDown() override { JournalLien = ancien; }
  bool Contient(size_t i, const std::string& aTexte) const {
    return i < lignes.size() && lignes[i].find(aTexte) != std::string::npos;
  }
  std::function<void(const std::string&)> ancien;
  std::vector<std::string> lignes;
  uint64_t horloge = 5000000;
  TJournalRefus journal;
};
}  // namespace JournalRefus_test_detail
using JournalRefus_test_detail::JournalRefus;

TEST_F(JournalRefus, EachBurstIsReportedWithItsOwnCount) {
  const std::string inconnue =
      "requ\xEAtes pour une connexion inconnue ignor\xE9"
      "es : ";
  // A burst of 30 over 9 s: nothing yet.
  for (int i = 0; i < 30; ++i) {
    journal.Signaler(TJournalRefus::ConnexionInconnue, 0x80960202, 999999);
    horloge += 300;
  }
  journal.Echeance();
  EXPECT_TRUE(lignes.empty());
  // Its 10 s are over: one line with the burst's 30, found by the timer on the driven clock.
  horloge += 1000;
  ASSERT_TRUE(AttendreCondition([&] { return lignes.size() == 1; }, 5000));
  EXPECT_TRUE(Contient(0, inconnue + "30 (code 0x80960202, connexion 999999, 30 fois)")) << lignes[0];
  // A later burst of one is reported as one, not with the previous burst's rest.
  horloge += 60000;
  journal.Signaler(TJournalRefus::ConnexionInconnue, 0x80960202, 999998);
  horloge += 10000;
  ASSERT_TRUE(AttendreCondition([&] { return lignes.size() == 2; }, 5000));
  EXPECT_TRUE(Contient(1, inconnue + "1 (code 0x80960202, connexion 999998)")) << lignes[1];
}

TEST_F(JournalRefus, KindsHaveTheirOwnBurstsAndExamplesAreBounded) {
  for (uint32_t c = 1; c <= 7; ++c) journal.Signaler(TJournalRefus::OrdreRefuse, 0x80010000 + c, 12, "non appliqu\xE9");
  horloge += 4000;
  journal.Signaler(TJournalRefus::RequeteMalformee, 0x80030001, 0, "trop courte");
  horloge += 6000;
  journal.Echeance();
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_TRUE(Contient(0, "ordres refus\xE9s : 7 (code 0x80010001, connexion 12 : non appliqu\xE9; code 0x80010002"));
  EXPECT_TRUE(Contient(0, "code 0x80010005, connexion 12 : non appliqu\xE9; ...)")) << lignes[0];
  EXPECT_FALSE(Contient(0, "0x80010006"));
  // The link closes: the open burst is written at once.
  journal.Vider();
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_TRUE(Contient(1,
                       "requ\xEAtes malform\xE9"
                       "es refus\xE9"
                       "es : 1 (code 0x80030001, connexion 0 : trop courte)"))
      << lignes[1];
  journal.Vider();
  EXPECT_EQ(lignes.size(), 2u);
}
