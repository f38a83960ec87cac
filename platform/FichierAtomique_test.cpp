// The atomic file writer on real files: links, modes and groups, the folder's sync.
#include "platform/FichierAtomique.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string Lire(const fs::path& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Ecrire(const fs::path& aChemin, const std::string& aTexte) {
  std::ofstream(aChemin, std::ios::binary | std::ios::trunc) << aTexte;
}

std::vector<std::string> Noms(const fs::path& aDossier) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(aDossier)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

class FichierAtomique : public ::testing::Test {
 protected:
  void SetUp() override {
    FDossier = fs::temp_directory_path() / ("vestral-fa-" + std::to_string(::getpid()));
    fs::remove_all(FDossier);
    fs::create_directories(FDossier / "partage");
  }
  void TearDown() override {
    ProcedureSynchroniserDossier = nullptr;
    fs::remove_all(FDossier);
  }
  fs::path FDossier;
};

// A file that is a symbolic link (or a chain of them) is written through: the
// target gets the bytes, the links stay as they were; a dangling link gets its file.
TEST_F(FichierAtomique, ALinkIsWrittenThroughAndStaysALink) {
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  struct {
    const char* Nom;
    std::vector<std::pair<std::string, fs::path>> Liens;  // link name in the folder, what it names
    bool CibleExiste;
  } const kCas[] = {
      {"relative", {{"lien.ini", "partage/reglages.ini"}}, true},
      {"absolute", {{"lien.ini", lCible}}, true},
      {"chain", {{"lien.ini", "lien2.ini"}, {"lien2.ini", "partage/reglages.ini"}}, true},
      {"dangling", {{"lien.ini", "partage/reglages.ini"}}, false},
  };
  for (const auto& c : kCas) {
    SCOPED_TRACE(c.Nom);
    for (const auto& e : fs::directory_iterator(FDossier))
      if (e.path().filename() != "partage") fs::remove(e.path());
    fs::remove(lCible);
    if (c.CibleExiste) Ecrire(lCible, "ancien");
    for (const auto& [lNom, lVers] : c.Liens) fs::create_symlink(lVers, FDossier / lNom);
    std::string lErreur, lAvertissement = "x";
    ASSERT_TRUE(RemplacerFichierAtomique((FDossier / "lien.ini").string(), "nouveau", 0600, &lErreur, &lAvertissement))
        << lErreur;
    EXPECT_EQ(lAvertissement, "");
    for (const auto& [lNom, lVers] : c.Liens) {
      EXPECT_TRUE(fs::is_symlink(FDossier / lNom)) << lNom;
      EXPECT_EQ(fs::read_symlink(FDossier / lNom), lVers) << lNom;
    }
    EXPECT_EQ(Lire(lCible), "nouveau");
    EXPECT_EQ(Noms(FDossier / "partage"), std::vector<std::string>{"reglages.ini"});
  }
}

// A link that leads round in a circle is refused: nothing written, the links kept.
TEST_F(FichierAtomique, ALinkLoopIsRefused) {
  fs::create_symlink("b.ini", FDossier / "a.ini");
  fs::create_symlink("a.ini", FDossier / "b.ini");
  std::string lErreur;
  EXPECT_FALSE(RemplacerFichierAtomique((FDossier / "a.ini").string(), "nouveau", 0600, &lErreur));
  EXPECT_NE(lErreur.find("a.ini"), std::string::npos) << lErreur;
  EXPECT_TRUE(fs::is_symlink(FDossier / "a.ini"));
  EXPECT_TRUE(fs::is_symlink(FDossier / "b.ini"));
  EXPECT_EQ(Noms(FDossier), (std::vector<std::string>{"a.ini", "b.ini", "partage"}));
}

// Kept: the replaced file's mode and group (through a link too); a new file, or
// one written with imposed rights, gets the mode asked for, the umask aside.
TEST_F(FichierAtomique, ModeAndGroupKeptOrImposed) {
  // Another group than ours where we may give one (root may).
  const gid_t lAutreGroupe = ::geteuid() == 0 ? ::getegid() + 1 : ::getegid();
  struct {
    const char* Nom;
    TDroitsRemplacement Droits;
    bool Existe, ParLien;
    mode_t Ancien, Attendu;
    gid_t Groupe;
  } const kCas[] = {
      {"kept 0640", TDroitsRemplacement::Repris, true, false, 0640, 0640, lAutreGroupe},
      {"kept 0604", TDroitsRemplacement::Repris, true, false, 0604, 0604, ::getegid()},
      {"kept through a link", TDroitsRemplacement::Repris, true, true, 0660, 0660, lAutreGroupe},
      {"new file", TDroitsRemplacement::Repris, false, false, 0, 0600, ::getegid()},
      {"imposed", TDroitsRemplacement::Imposes, true, false, 0644, 0600, ::getegid()},
  };
  const mode_t lMasque = ::umask(077);
  for (const auto& c : kCas) {
    SCOPED_TRACE(c.Nom);
    const fs::path lCible = FDossier / "partage" / "reglages.ini";
    const fs::path lNom = c.ParLien ? FDossier / "lien.ini" : lCible;
    fs::remove(lCible);
    fs::remove(FDossier / "lien.ini");
    if (c.ParLien) fs::create_symlink(lCible, lNom);
    if (c.Existe) {
      Ecrire(lCible, "ancien");
      ASSERT_EQ(::chmod(lCible.c_str(), c.Ancien), 0);
      ASSERT_EQ(::chown(lCible.c_str(), static_cast<uid_t>(-1), c.Groupe), 0);
    }
    ASSERT_TRUE(RemplacerFichierAtomique(lNom.string(), "nouveau", 0600, nullptr, nullptr, c.Droits));
    struct stat st {};
    ASSERT_EQ(::stat(lCible.c_str(), &st), 0);
    EXPECT_EQ(Lire(lCible), "nouveau");
    EXPECT_EQ(st.st_mode & 07777, c.Attendu);
    EXPECT_EQ(st.st_gid, c.Groupe);
  }
  ::umask(lMasque);
}

namespace {
std::vector<ino_t> DossiersSynchronises;
int ResultatSynchronisation = 0;
int SynchronisationEssai(int aDescripteur) {
  struct stat st {};
  ::fstat(aDescripteur, &st);
  DossiersSynchronises.push_back(st.st_ino);
  if (ResultatSynchronisation != 0) errno = ResultatSynchronisation;
  return ResultatSynchronisation == 0 ? 0 : -1;
}
}  // namespace

// The folder that receives the file is synced after the rename; when that fails
// the file is in place and the save says so as a warning, naming the folder.
TEST_F(FichierAtomique, TheFolderIsSyncedAndAFailureIsAWarning) {
  ProcedureSynchroniserDossier = &SynchronisationEssai;
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  fs::create_symlink(lCible, FDossier / "lien.ini");
  struct stat lPartage {};
  ASSERT_EQ(::stat((FDossier / "partage").c_str(), &lPartage), 0);
  for (const int lErreurSynchronisation : {0, EIO, ENOSPC}) {
    SCOPED_TRACE(lErreurSynchronisation);
    Ecrire(lCible, "ancien");
    DossiersSynchronises.clear();
    ResultatSynchronisation = lErreurSynchronisation;
    std::string lErreur, lAvertissement;
    ASSERT_TRUE(RemplacerFichierAtomique((FDossier / "lien.ini").string(), "nouveau", 0600, &lErreur, &lAvertissement))
        << lErreur;
    EXPECT_EQ(Lire(lCible), "nouveau");
    EXPECT_EQ(DossiersSynchronises, std::vector<ino_t>{lPartage.st_ino});
    if (lErreurSynchronisation == 0) {
      EXPECT_EQ(lAvertissement, "");
    } else {
      EXPECT_NE(lAvertissement.find((FDossier / "partage").string()), std::string::npos) << lAvertissement;
      EXPECT_NE(lAvertissement.find(std::strerror(lErreurSynchronisation)), std::string::npos) << lAvertissement;
    }
  }
}
}  // namespace
