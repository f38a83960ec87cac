/*
 * Exercises path joining, normalisation, existence checks and folder creation against the real
 * file system. The existence test works inside its own temporary folder and removes it at the end.
 */
#include "core/KODirectory.h"
#include "core/KOFile.h"
#include "core/KOPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

TEST(KOPath, CombineAndFullPath) {
  EXPECT_EQ(TPath::Combine("/A", "b.txt"), "/A/b.txt");
  EXPECT_EQ(TPath::Combine("/A/", "b.txt"), "/A/b.txt");
  EXPECT_EQ(TPath::Combine("", "b.txt"), "b.txt");
  EXPECT_EQ(TPath::Combine("rel", "b.txt"), "rel/b.txt");  // not expanded

  // The empty step and "." vanish, ".." removes "c", and the final separator is kept.
  EXPECT_EQ(TPath::GetFullPath("/a//b/./c/../d/"), "/a/b/d/");
  EXPECT_EQ(TPath::GetFullPath("/../x"), "/x");
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(TPath::GetFullPath("sous/f.txt"), cwd + "/sous/f.txt");
}

TEST(KOPath, ExistenceAndFolderCreation) {
  // A writable array is needed because mkdtemp replaces the X characters in place with the name it
  // chose.
  char modele[] = "/tmp/vestral-kopath-XXXXXX";
  ASSERT_NE(::mkdtemp(modele), nullptr);
  const std::string base = modele;
  const std::string fichier = base + "/f\xE9.txt";  // 1252 name, UTF-8 on disk
  std::ofstream(base + "/f\xC3\xA9.txt") << "x";
  EXPECT_TRUE(TFile::Exists(fichier));
  EXPECT_TRUE(TPath::Exists(fichier));
  EXPECT_FALSE(TDirectory::Exists(fichier));
  EXPECT_TRUE(TPath::Exists(base));
  EXPECT_FALSE(TFile::Exists(base));
  EXPECT_FALSE(TPath::Exists(base + "/absent"));

  EXPECT_TRUE(TDirectory::ForceDirectories(base + "/a/b/c"));
  EXPECT_TRUE(TDirectory::Exists(base + "/a/b/c"));
  EXPECT_TRUE(TDirectory::ForceDirectories(base + "/a/b/c"));  // already there
  // Here mkdir fails because a parent is a file, which is not EEXIST, so the loop stops and
  // returns false.
  EXPECT_FALSE(TDirectory::ForceDirectories(fichier + "/sous"));  // under a file
  std::filesystem::remove_all(base);
}

TEST(KOPath, CaracteresEgaux) {
  EXPECT_TRUE(TDirectory::CaracteresEgaux('\xE9', '\xC9'));  // é É
  EXPECT_TRUE(TDirectory::CaracteresEgaux('a', 'A'));
  EXPECT_FALSE(TDirectory::CaracteresEgaux('e', '\xE9'));
  EXPECT_EQ(TPath::Separateur(), '/');
}
