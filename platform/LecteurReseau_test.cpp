/*
 * Checks the type numbers on their own, then the answer for real paths; no case here mounts a
 * network share or reaches the FUSE subtype lookup.
 */
#include "platform/LecteurReseau.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LecteurReseau, NetworkFileSystemTypesAreRecognised) {
  for (std::int64_t type : {0x6969LL, 0x517BLL, 0xFF534D42LL, 0xFE534D42LL, 0x00C36400LL, 0x01021997LL})
    EXPECT_TRUE(EstTypeSystemeFichiersReseau(type)) << std::hex << type;
  for (std::int64_t type : {0xEF53LL /* ext4 */, 0x01021994LL /* tmpfs */, 0x58465342LL /* xfs */, 0LL})
    EXPECT_FALSE(EstTypeSystemeFichiersReseau(type)) << std::hex << type;
}

TEST(LecteurReseau, LocalFoldersAndMissingPathsAreLocal) {
  ::unsetenv("VESTRAL_LECTEUR_RESEAU");
  // /proc is examined and has a type outside the list, while the missing folder makes statfs fail;
  // both end as local, by different routes.
  EXPECT_FALSE(EstSurLecteurReseau("/proc"));
  EXPECT_FALSE(EstSurLecteurReseau("/nonexistent/folder"));
  ::setenv("VESTRAL_LECTEUR_RESEAU", "1", 1);
  EXPECT_TRUE(EstSurLecteurReseau("/tmp"));
  ::unsetenv("VESTRAL_LECTEUR_RESEAU");
}
