// The fixture program vestral-base-essai, run as a process: it starts the
// program's units, documents' included, so that every table of the registry is
// written with records, and the access records have their defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/FichierBase.h"
#include "base/FluxBase.h"
#include "tables/ModeleTable.h"

namespace BaseEssai_test_detail {
namespace fs = std::filesystem;

std::string LireFichier(const std::string& aNom) {
  std::ifstream f(aNom, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
uint32_t Long(const std::string& s, size_t o) {
  uint32_t v = 0;
  if (o + 4 <= s.size()) std::memcpy(&v, s.data() + o, 4);
  return v;
}
uint16_t Mot(const std::string& s, size_t o) { return static_cast<uint16_t>(uint8_t(s[o]) | uint8_t(s[o + 1]) << 8); }
// The stream's blocks, each announced by its length.
std::vector<std::string> Blocs(const std::string& s) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i + 4 <= s.size()) {
    const uint32_t n = Long(s, i);
    if (n > s.size() - i - 4) return {};
    r.push_back(s.substr(i + 4, n));
    i += 4 + n;
  }
  return i == s.size() ? r : std::vector<std::string>{};
}
}  // namespace BaseEssai_test_detail
using namespace BaseEssai_test_detail;

TEST(ProgrammeBaseEssai, EveryRegisteredTableIsWrittenWithRecords) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-" + std::to_string(::getpid()));
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string(), P = (lDossier / "prof.znp").string();
  EXPECT_EQ(std::system((std::string(VESTRAL_BASE_ESSAI) + " --help >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("'" + std::string(VESTRAL_BASE_ESSAI) + "' '" + B + "' '" + P + "'").c_str()), 0);
  const std::string b = LireFichier(B), p = LireFichier(P);
  fs::remove_all(lDossier);
  ASSERT_GT(b.size(), 5272u);
  EXPECT_EQ(b.substr(0, 4), std::string("\xFF\xFF\x08\x00", 4));
  EXPECT_EQ(p.substr(10, 2), std::string("\x10\x00", 2));  // a teacher file
  const size_t L = 1520 + 48 * 21;
  for (const TypeSectionBase& s : SectionsBase)
    if (UniteDeNumero(s.NumeroTable))
      EXPECT_GT(Long(b, L + 900 + 4 * static_cast<size_t>(s.NumeroTable)), 0u) << s.NumeroTable;
  // The documents' tables are in this process's registry, as in the program's.
  for (int32_t n : {54, 56, 57, 62}) EXPECT_NE(UniteDeNumero(n), nullptr) << n;
  // The two access records (coded password, options and values) are not left zeroed.
  const std::string lAcces = b.substr(L + 624, 80);
  EXPECT_NE(lAcces, std::string(80, '\0'));
}

TEST(ProgrammeBaseEssai, WritesTheStream) {
  namespace fs = std::filesystem;
  const std::string F = (fs::temp_directory_path() / ("vestral-flux-" + std::to_string(::getpid()))).string();
  ASSERT_EQ(std::system(("'" + std::string(VESTRAL_BASE_ESSAI) + "' --flux '" + F + "'").c_str()), 0);
  const std::string s = LireFichier(F);
  fs::remove(F);
  const std::vector<std::string> b = Blocs(s);
  ASSERT_EQ(b.size(), 140u);
  EXPECT_EQ(Mot(b[0], 0), 8);
  EXPECT_EQ(Mot(b[0], 6), 4);
  for (size_t k = 0; k < 139; ++k) {
    const size_t T = DescripteursTables()[k].TailleImage();
    EXPECT_EQ(b[k + 1].substr(0, T), std::string(T, '\xFF'));
    EXPECT_EQ(b[k + 1].size() % T, 0u);
  }
  EXPECT_GT(b[PositionDescripteur("TableGroupe") + 1].size(), DescripteursTables()[10].TailleImage());
  // A stream file and a base file at once is a usage error.
  EXPECT_NE(std::system(("'" + std::string(VESTRAL_BASE_ESSAI) + "' --flux x y 2>/dev/null").c_str()), 0);
}
