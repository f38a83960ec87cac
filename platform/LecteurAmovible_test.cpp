#include "platform/LecteurAmovible.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace LecteurAmovible_test_detail {
namespace fs = std::filesystem;

// A small sysfs: a removable stick with one partition, a fixed disk with one, a disk without flag.
struct TSysfs {
  fs::path Racine = fs::temp_directory_path() / ("vestral-sysfs-" + std::to_string(::getpid()));
  TSysfs() {
    fs::remove_all(Racine);
    Disque("sdb", "1", "8:16", "sdb1", "8:17");
    Disque("sda", "0", "8:0", "sda1", "8:1");
    fs::create_directories(Racine / "devices/nvme0n1");
    fs::create_directories(Racine / "dev/block");
    fs::create_directory_symlink(Racine / "devices/nvme0n1", Racine / "dev/block/259:0");
  }
  ~TSysfs() { fs::remove_all(Racine); }
  void Disque(const std::string& d, const std::string& drapeau, const std::string& n, const std::string& p,
              const std::string& np) {
    const fs::path lDisque = Racine / "devices" / d;
    fs::create_directories(lDisque / p);
    std::ofstream(lDisque / "removable") << drapeau << "\n";
    std::ofstream(lDisque / p / "partition") << "1\n";
    fs::create_directories(Racine / "dev/block");
    fs::create_directory_symlink(lDisque, Racine / "dev/block" / n);
    fs::create_directory_symlink(lDisque / p, Racine / "dev/block" / np);
  }
};
}  // namespace LecteurAmovible_test_detail
using namespace LecteurAmovible_test_detail;

TEST(LecteurAmovible, DisksAndPartitionsFromSysfs) {
  TSysfs s;
  const std::string r = s.Racine.string();
  const struct {
    unsigned Majeur, Mineur;
    bool Amovible;
  } kCas[] = {{8, 16, true}, {8, 17, true},    // the stick and its partition
              {8, 0, false}, {8, 1, false},    // the fixed disk and its partition
              {259, 0, false},                 // no flag at all
              {8, 99, false}, {0, 42, false}};  // unknown device, no block device (tmpfs)
  for (const auto& c : kCas)
    EXPECT_EQ(PeripheriqueAmovible(c.Majeur, c.Mineur, r), c.Amovible) << c.Majeur << ":" << c.Mineur;
}

TEST(LecteurAmovible, AFileNotYetWrittenIsJudgedByItsFolder) {
  TSysfs s;
  struct stat st {};
  ASSERT_EQ(::stat(fs::temp_directory_path().c_str(), &st), 0);
  const std::string lDev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  // Make the temporary folder's own device look removable in the fake sysfs.
  fs::create_directories(s.Racine / "devices/ici");
  std::ofstream(s.Racine / "devices/ici/removable") << "1\n";
  fs::remove(s.Racine / "dev/block" / lDev);
  fs::create_directory_symlink(s.Racine / "devices/ici", s.Racine / "dev/block" / lDev);
  const bool lAttendu = major(st.st_dev) != 0;  // a tmpfs has no block device: fixed
  EXPECT_EQ(EstSurLecteurAmovible((fs::temp_directory_path() / "pas/encore/cree.znp").string(), s.Racine.string()),
            lAttendu);
  EXPECT_FALSE(EstSurLecteurAmovible("/proc/self/status"));
}
