// The atomic file writer on real files: links, modes and groups, the folder's sync.
#include "platform/FichierAtomique.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/VerrouEnregistrement.h"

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

namespace {
// Two savers of one file in one process (threads, one process id): each save
// comes through whole, the last one's bytes stand, no temporary is left.
TEST_F(FichierAtomique, TwoSaversOfOneFileEachComeThroughWhole) {
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  const std::string lOctets[2] = {std::string(64 * 1024, 'a'), std::string(48 * 1024, 'b')};
  std::atomic<int> lEchecs{0};
  std::string lPremiereErreur;
  std::mutex lVerrou;
  auto lSauveur = [&](int aQui) {
    for (int i = 0; i < 150; ++i) {
      std::string lErreur;
      if (!RemplacerFichierAtomique(lCible.string(), lOctets[aQui], 0600, &lErreur)) {
        std::lock_guard lGarde(lVerrou);
        if (lEchecs++ == 0) lPremiereErreur = lErreur;
      }
    }
  };
  std::thread lPremier(lSauveur, 0), lSecond(lSauveur, 1);
  lPremier.join();
  lSecond.join();
  EXPECT_EQ(lEchecs.load(), 0) << lPremiereErreur;
  const std::string lLu = Lire(lCible);
  EXPECT_TRUE(lLu == lOctets[0] || lLu == lOctets[1]) << lLu.size() << " bytes";
  EXPECT_EQ(Noms(FDossier / "partage"), std::vector<std::string>{"reglages.ini"});
}

// Whatever stands at a temporary's name is never written through: a link
// planted at the name the process id gives leaves the file it names untouched,
// and the saved file stays a plain file.
TEST_F(FichierAtomique, AnythingAtTheTemporarysNameIsLeftAlone) {
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  const fs::path lVictime = FDossier / "victime";
  const std::string lPiege = "reglages.ini.tmp" + std::to_string(::getpid());
  Ecrire(lVictime, "intact");
  Ecrire(lCible, "ancien");
  fs::create_symlink(lVictime, FDossier / "partage" / lPiege);
  std::string lErreur;
  ASSERT_TRUE(RemplacerFichierAtomique(lCible.string(), "nouveau", 0600, &lErreur)) << lErreur;
  EXPECT_EQ(Lire(lVictime), "intact");
  EXPECT_FALSE(fs::is_symlink(lCible));
  EXPECT_EQ(Lire(lCible), "nouveau");
  EXPECT_TRUE(fs::is_symlink(FDossier / "partage" / lPiege));
  EXPECT_EQ(Noms(FDossier / "partage"), (std::vector<std::string>{"reglages.ini", lPiege}));
}

// A save that fails after its temporary was made removes it, and leaves the file as it was.
TEST_F(FichierAtomique, AFailedSaveLeavesNothingBehind) {
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  Ecrire(lCible, "ancien");
  // A folder at the file's name: everything goes well up to the rename.
  fs::create_directory(FDossier / "partage" / "dossier.ini");
  std::string lErreur;
  EXPECT_FALSE(RemplacerFichierAtomique((FDossier / "partage" / "dossier.ini").string(), "nouveau", 0600, &lErreur));
  EXPECT_NE(lErreur.find("dossier.ini"), std::string::npos) << lErreur;
  EXPECT_EQ(Noms(FDossier / "partage"), (std::vector<std::string>{"dossier.ini", "reglages.ini"}));
  EXPECT_EQ(Lire(lCible), "ancien");
}
}  // namespace

namespace {
// A save killed after making its temporary (a process that ends there) leaves it; the next save of
// that file removes it and an old one of the older kind ("<name>.tmp<pid>", which records no
// creator: its age tells), and leaves a live save's, a recent one of the older kind and other names.
TEST_F(FichierAtomique, AKilledSavesTemporaryGoesWithTheNextSave) {
  const fs::path lCible = FDossier / "partage" / "reglages.ini";
  Ecrire(lCible, "ancien");
  std::string lVivant;
  const int lTenu = CreerTemporaireDeSauvegarde(lCible.string(), lVivant, 0600);
  ASSERT_GE(lTenu, 0);
  const pid_t p = ::fork();
  ASSERT_GE(p, 0);
  if (p == 0) {
    std::string n;
    ::_exit(CreerTemporaireDeSauvegarde(lCible.string(), n, 0600) >= 0 ? 0 : 1);
  }
  int lStatut = 0;
  ASSERT_EQ(::waitpid(p, &lStatut, 0), p);
  ASSERT_TRUE(WIFEXITED(lStatut) && WEXITSTATUS(lStatut) == 0);
  ASSERT_EQ(Noms(FDossier / "partage").size(), 3u);
  Ecrire(FDossier / "partage" / "reglages.ini.tmp12345", "ancien genre");
  const timespec lVieux[2] = {{std::time(nullptr) - AgeTemporaireAbandonneS - 60, 0},
                              {std::time(nullptr) - AgeTemporaireAbandonneS - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (FDossier / "partage" / "reglages.ini.tmp12345").c_str(), lVieux, 0), 0);
  Ecrire(FDossier / "partage" / "reglages.ini.tmp23456", "ancien genre, récent");
  Ecrire(FDossier / "partage" / "reglages.ini.tmpx", "autre nom");
  Ecrire(FDossier / "partage" / "autre.ini.tmp12345", "autre fichier");
  std::string lErreur;
  ASSERT_TRUE(RemplacerFichierAtomique(lCible.string(), "nouveau", 0600, &lErreur)) << lErreur;
  EXPECT_EQ(Lire(lCible), "nouveau");
  EXPECT_LT(::getxattr(lCible.c_str(), "user.vestral.createur", nullptr, 0), 0);  // a temporary's record only
  std::vector<std::string> lAttendus{"autre.ini.tmp12345", "reglages.ini", "reglages.ini.tmp23456",
                                     fs::path(lVivant).filename().string(), "reglages.ini.tmpx"};
  std::sort(lAttendus.begin(), lAttendus.end());
  EXPECT_EQ(Noms(FDossier / "partage"), lAttendus);
  ::close(lTenu);
}
}  // namespace
