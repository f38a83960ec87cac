// The fixture program vestral-base-essai, run as a process: it starts the
// program's units, documents' included, so that every table of the registry is
// written with records, and the access records have their defaults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/FichierBase.h"
#include "base/FluxBase.h"
#include "platform/VerrouEnregistrement.h"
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

// The program run as a shell would start it (SIGXFSZ at its default), with at most
// aLimiteFichier bytes per file written (0: no limit), its standard error kept;
// killed when it has not ended within a minute.
struct TExecution {
  int Code = -1;   // exit code, -1 when ended by a signal
  int Signal = 0;  // the signal that ended it
  std::string Erreur;
};
// The program started; Terminer waits for its end (a minute at most) and gives its outcome.
struct TProcessus {
  pid_t Pid = -1;
  std::string Erreurs;  // where its standard error goes
};
// aPermissionsAppliquees: the program cannot pass over file permissions, even as root (its
// bounding set loses the capabilities that would let it).
TProcessus Lancer(const std::vector<std::string>& aArguments, rlim_t aLimiteFichier = 0,
                  const std::vector<std::string>& aEnvironnement = {}, bool aPermissionsAppliquees = false) {
  static int sNumero = 0;
  TProcessus r;
  r.Erreurs = (fs::temp_directory_path() /
               ("vestral-essai-err-" + std::to_string(::getpid()) + "-" + std::to_string(++sNumero)))
                  .string();
  std::vector<char*> lArgv;
  for (const std::string& a : aArguments) lArgv.push_back(const_cast<char*>(a.c_str()));
  lArgv.push_back(nullptr);
  std::vector<char*> lEnv;
  for (const std::string& e : aEnvironnement) lEnv.push_back(const_cast<char*>(e.c_str()));  // first found wins
  for (char** e = environ; *e; ++e) lEnv.push_back(*e);
  lEnv.push_back(nullptr);
  r.Pid = ::fork();
  if (r.Pid == 0) {
    const int e = ::open(r.Erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (e >= 0) ::dup2(e, 2);
    ::signal(SIGXFSZ, SIG_DFL);
    if (aPermissionsAppliquees)
      for (const int c : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) ::prctl(PR_CAPBSET_DROP, c, 0, 0, 0);
    if (aLimiteFichier) {
      const rlimit l{aLimiteFichier, aLimiteFichier};
      ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ::execve(lArgv[0], lArgv.data(), lEnv.data());
    ::_exit(127);
  }
  return r;
}

TExecution Terminer(const TProcessus& aProcessus) {
  TExecution r;
  int lStatut = 0;
  const auto lFin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(aProcessus.Pid, &lStatut, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > lFin) {
      ::kill(aProcessus.Pid, SIGKILL);
      ::waitpid(aProcessus.Pid, &lStatut, 0);
      ADD_FAILURE() << "the program did not end within a minute";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(lStatut)) r.Code = WEXITSTATUS(lStatut);
  if (WIFSIGNALED(lStatut)) r.Signal = WTERMSIG(lStatut);
  r.Erreur = LireFichier(aProcessus.Erreurs);
  fs::remove(aProcessus.Erreurs);
  return r;
}

TExecution Executer(const std::vector<std::string>& aArguments, rlim_t aLimiteFichier = 0,
                    const std::vector<std::string>& aEnvironnement = {}, bool aPermissionsAppliquees = false) {
  return Terminer(Lancer(aArguments, aLimiteFichier, aEnvironnement, aPermissionsAppliquees));
}

// Waits (aDelai at most) for an inotify event of aInotify whose name is aNom (any
// name when empty) and whose mask meets aMasque.
bool AttendreEvenementPendant(int aInotify, const std::string& aNom, uint32_t aMasque,
                              std::chrono::milliseconds aDelai) {
  const auto lFin = std::chrono::steady_clock::now() + aDelai;
  alignas(inotify_event) char b[4096];
  while (std::chrono::steady_clock::now() < lFin) {
    pollfd p{aInotify, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(aInotify, b, sizeof b);
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(b + i);
      if ((e->mask & aMasque) && (aNom.empty() || (e->len && aNom == e->name))) return true;
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return false;
}
// The same, a minute at most: a loaded machine starts the program late.
bool AttendreEvenement(int aInotify, const std::string& aNom, uint32_t aMasque) {
  return AttendreEvenementPendant(aInotify, aNom, aMasque, std::chrono::seconds(60));
}

std::vector<std::string> NomsDans(const fs::path& aDossier) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(aDossier)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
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

// A save that fails is said on the standard error and the program ends with 1: it
// has no screen, and no message box may wait for an answer nobody gives.
TEST(ProgrammeBaseEssai, AFailedSaveIsReportedOnStandardErrorWithExitOne) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-echec-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  const std::string B = (lDossier / "absent" / "base.zvs").string();
  const TExecution r = Executer({VESTRAL_BASE_ESSAI, B});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Erreur.find(B), std::string::npos) << r.Erreur;
  EXPECT_FALSE(fs::exists(lDossier));
}

// A write past the file-size limit (ulimit -f) fails like a full disk: the save is
// refused aloud, the previous file stays as it was and no temporary file is left.
TEST(ProgrammeBaseEssai, AWritePastTheFileSizeLimitFailsLikeAFullDisk) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-limite-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string();
  std::ofstream(B, std::ios::binary) << "ancien";
  const TExecution r = Executer({VESTRAL_BASE_ESSAI, B}, 4096);
  EXPECT_EQ(r.Signal, 0);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Erreur.find(B), std::string::npos) << r.Erreur;
  EXPECT_EQ(LireFichier(B), "ancien");
  std::vector<std::string> lNoms;
  for (const auto& e : fs::directory_iterator(lDossier)) lNoms.push_back(e.path().filename().string());
  EXPECT_EQ(lNoms, std::vector<std::string>{"base.zvs"});
  fs::remove_all(lDossier);
}

// Once the new file is renamed into place, its folder is synced: after a power cut
// the old file does not come back under a save reported done.
TEST(ProgrammeBaseEssai, TheFolderIsSyncedAfterTheRename) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-sync-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string(), lTrace = (lDossier / "trace").string();
  const TExecution r = Executer({"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat,rename,renameat,renameat2,fsync",
                                 "-o", lTrace, VESTRAL_BASE_ESSAI, B},
                                0, {"ASAN_OPTIONS=detect_leaks=0"});  // the leak check cannot run under a tracer
  if (r.Code != 0 && r.Erreur.find("ptrace") != std::string::npos) GTEST_SKIP() << "no ptrace here: " << r.Erreur;
  ASSERT_EQ(r.Code, 0) << r.Erreur;
  // After the rename onto the base file, an fsync of a descriptor opened on its folder.
  std::ifstream t(lTrace);
  std::string l;
  bool lRenomme = false, lSynchronise = false;
  std::vector<std::string> lDescripteursDossier;
  while (std::getline(t, l)) {
    if (l.find("rename") != std::string::npos && l.find("\"" + B + "\"") != std::string::npos &&
        l.find("= 0") != std::string::npos)
      lRenomme = true;
    const std::string lOuverture = "\"" + lDossier.string() + "\", O_RDONLY";
    if (l.find("openat(") != std::string::npos && l.find(lOuverture) != std::string::npos &&
        l.find("O_DIRECTORY") != std::string::npos) {
      const size_t e = l.rfind("= ");
      if (e != std::string::npos) lDescripteursDossier.push_back(l.substr(e + 2));
    }
    for (const std::string& d : lDescripteursDossier)
      if (lRenomme && l.find("fsync(" + d + ")") != std::string::npos && l.find("= 0") != std::string::npos)
        lSynchronise = true;
  }
  EXPECT_TRUE(lRenomme);
  EXPECT_TRUE(lSynchronise);
  fs::remove_all(lDossier);
}

// Two programs saving one file: vestral-base-essai saves while this test, another
// process, holds the file's save lock as a saver would. It waits for the lock; it
// saves once the lock is given back with the file as it was, and is refused (exit
// 1, the file named) when the other saver replaced the file meanwhile or kept the
// lock past its wait. Neither's file is torn, and nothing is left beside it.
TEST(ProgrammeBaseEssai, TwoProgramsSavingOneFileNeverLoseEitherOnesWorkSilently) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-deux-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string();
  struct TCas {
    const char* Nom;
    bool Libere, Remplace;
  };
  for (const TCas c : {TCas{"released unchanged", true, false}, TCas{"replaced, then released", true, true},
                       TCas{"held past the wait", false, false}}) {
    SCOPED_TRACE(c.Nom);
    std::ofstream(B, std::ios::binary) << "ancien";
    TVerrouEnregistrement lAutre;
    ASSERT_EQ(lAutre.Prendre(B, 0), TVerrouEnregistrement::TResultat::Pris);
    const int lInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(lInotify, 0);
    ASSERT_GE(::inotify_add_watch(lInotify, TVerrouEnregistrement::NomVerrou(B).c_str(), IN_OPEN), 0);
    const TProcessus p = Lancer({VESTRAL_BASE_ESSAI, "--attente-verrou", c.Libere ? "50000" : "500", B});
    if (c.Libere) {
      // It is waiting once it has opened the lock file.
      EXPECT_TRUE(AttendreEvenement(lInotify, "", IN_OPEN));
      if (c.Remplace) {
        std::ofstream((lDossier / "autre.tmp").string(), std::ios::binary) << "autre";
        fs::rename(lDossier / "autre.tmp", B);
      }
      lAutre.Liberer();
    }
    const TExecution r = Terminer(p);
    lAutre.Liberer();
    ::close(lInotify);
    if (c.Libere && !c.Remplace) {
      EXPECT_EQ(r.Code, 0) << r.Erreur;
      EXPECT_EQ(Mot(LireFichier(B), 0), 0xFFFF);
    } else {
      EXPECT_EQ(r.Code, 1);
      EXPECT_NE(r.Erreur.find(B), std::string::npos) << r.Erreur;
      EXPECT_EQ(LireFichier(B), c.Remplace ? "autre" : "ancien");
    }
    EXPECT_EQ(NomsDans(lDossier), std::vector<std::string>{"base.zvs"});
  }
  fs::remove_all(lDossier);
}

// The folder's sync after the rename fails (injected by strace at that very call):
// the new file is in place and the program says done, and its output says that a
// power cut may still lose the file, naming it.
TEST(ProgrammeBaseEssai, AFolderThatCannotBeSyncedIsToldByTheProgram) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-nonsync-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string(), lTrace = (lDossier.string() + ".trace");
  const std::vector<std::string> lEnv = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under a tracer
  TExecution r = Executer({"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat,rename,renameat,renameat2,fsync", "-o",
                           lTrace, VESTRAL_BASE_ESSAI, B},
                          0, lEnv);
  if (r.Code != 0 && r.Erreur.find("ptrace") != std::string::npos) GTEST_SKIP() << "no ptrace here: " << r.Erreur;
  ASSERT_EQ(r.Code, 0) << r.Erreur;
  // Which fsync of the run is the folder's after the rename onto the file.
  int lRang = 0, lRangDossier = 0;
  {
    std::ifstream t(lTrace);
    std::vector<std::string> lDescripteursDossier;
    bool lRenomme = false;
    for (std::string l; std::getline(t, l);) {
      if (l.find("rename") != std::string::npos && l.find("\"" + B + "\"") != std::string::npos &&
          l.find("= 0") != std::string::npos)
        lRenomme = true;
      if (l.find("openat(") != std::string::npos && l.find("\"" + lDossier.string() + "\", O_RDONLY") != std::string::npos &&
          l.find("O_DIRECTORY") != std::string::npos && l.rfind("= ") != std::string::npos)
        lDescripteursDossier.push_back(l.substr(l.rfind("= ") + 2));
      if (l.find("fsync(") == std::string::npos) continue;
      ++lRang;
      for (const std::string& d : lDescripteursDossier)
        if (lRenomme && lRangDossier == 0 && l.find("fsync(" + d + ")") != std::string::npos) lRangDossier = lRang;
    }
  }
  fs::remove(lTrace);
  ASSERT_GT(lRangDossier, 0) << "no sync of the folder after the rename";
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  r = Executer({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                "inject=fsync:error=EIO:when=" + std::to_string(lRangDossier), VESTRAL_BASE_ESSAI, B},
               0, lEnv);
  EXPECT_EQ(r.Code, 0) << r.Erreur;
  EXPECT_EQ(Mot(LireFichier(B), 0), 0xFFFF);
  EXPECT_NE(r.Erreur.find(B), std::string::npos) << r.Erreur;
  EXPECT_NE(r.Erreur.find("coupure de courant"), std::string::npos) << r.Erreur;
  EXPECT_EQ(NomsDans(lDossier), std::vector<std::string>{"base.zvs"});
  fs::remove_all(lDossier);
}

// Two programs saving one file at once, each its own base: the first is stopped
// while it writes its temporary and the second starts its save meanwhile. The
// first one's save is done; the second is refused aloud (exit 1, the file named),
// since the file it would replace is no longer the one it found. Never do both
// say done while one's work is gone, and nothing is left beside the file.
TEST(ProgrammeBaseEssai, TwoProgramsSavingAtOnceTheLaterIsRefused) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-ensemble-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier / "references");
  const std::string B = (lDossier / "base.zvs").string();
  // Each program's own base, saved alone, to tell whose file stands.
  const std::string lReference = (lDossier / "references" / "premier.zvs").string();
  ASSERT_EQ(Executer({VESTRAL_BASE_ESSAI, "--enregistrements", "60", lReference}).Code, 0);
  std::ofstream(B, std::ios::binary) << "ancien";
  const int lInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(lInotify, 0);
  ASSERT_GE(::inotify_add_watch(lInotify, lDossier.c_str(), IN_CREATE | IN_OPEN), 0);
  const TProcessus lPremier = Lancer({VESTRAL_BASE_ESSAI, "--enregistrements", "60", B});
  EXPECT_TRUE(AttendreEvenement(lInotify, "baseSAV.$$$", IN_CREATE));
  ::kill(lPremier.Pid, SIGSTOP);
  // From now on only the second opens anything here. It runs until it ends, or until it
  // opens the file's save lock (the first holds it): it then waits for the first one.
  const TProcessus lSecond = Lancer({VESTRAL_BASE_ESSAI, B});
  const std::string lVerrou = fs::path(B).filename().string() + ".lck";
  const auto lFin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int lStatutSecond = 0;
  bool lSecondFini = false;
  while (std::chrono::steady_clock::now() < lFin) {
    if (::waitpid(lSecond.Pid, &lStatutSecond, WNOHANG) == lSecond.Pid) {
      lSecondFini = true;
      break;
    }
    if (AttendreEvenementPendant(lInotify, lVerrou, IN_OPEN, std::chrono::milliseconds(50))) break;
  }
  ::close(lInotify);
  ::kill(lPremier.Pid, SIGCONT);
  const TExecution lRPremier = Terminer(lPremier);
  TExecution lRSecond;
  if (lSecondFini) {
    lRSecond.Code = WIFEXITED(lStatutSecond) ? WEXITSTATUS(lStatutSecond) : -1;
    lRSecond.Erreur = LireFichier(lSecond.Erreurs);
    fs::remove(lSecond.Erreurs);
  } else {
    lRSecond = Terminer(lSecond);
  }
  EXPECT_EQ(lRPremier.Code, 0) << lRPremier.Erreur;
  EXPECT_EQ(lRSecond.Code, 1) << "the second said done: the first one's work or its own is gone";
  EXPECT_NE(lRSecond.Erreur.find(B), std::string::npos) << lRSecond.Erreur;
  EXPECT_EQ(LireFichier(B).size(), LireFichier(lReference).size());
  EXPECT_EQ(NomsDans(lDossier), (std::vector<std::string>{"base.zvs", "references"}));
  fs::remove_all(lDossier);
}

// A save killed at any point leaves at most its temporary (and its lock file), and
// the next save removes them: killed saves do not pile up.
TEST(ProgrammeBaseEssai, AKilledSavesLeftoversGoWithTheNextSave) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-tue-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string();
  for (const uint32_t lMoment : {uint32_t(IN_CREATE), uint32_t(IN_MODIFY)}) {
    SCOPED_TRACE(lMoment == IN_CREATE ? "killed once its temporary is made" : "killed while writing it");
    for (int i = 0; i < 2; ++i) {
      const int lInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(lInotify, 0);
      ASSERT_GE(::inotify_add_watch(lInotify, lDossier.c_str(), lMoment), 0);
      const TProcessus p = Lancer({VESTRAL_BASE_ESSAI, "--enregistrements", "200", B});
      EXPECT_TRUE(AttendreEvenement(lInotify, "baseSAV.$$$", lMoment));
      ::kill(p.Pid, SIGKILL);
      EXPECT_EQ(Terminer(p).Signal, SIGKILL);
      ::close(lInotify);
    }
    EXPECT_GT(NomsDans(lDossier).size(), 1u);
    const TExecution r = Executer({VESTRAL_BASE_ESSAI, B});
    EXPECT_EQ(r.Code, 0) << r.Erreur;
    EXPECT_EQ(NomsDans(lDossier), std::vector<std::string>{"base.zvs"});
  }
  fs::remove_all(lDossier);
}

// The lock of a save that cannot be had, through the program: a lock file that is there but
// cannot be opened (another account's, mode 0600) refuses the base's and the teacher file's
// saves (exit 1, each file and its lock named, nothing written); a file system that refuses
// locks (flock answering ENOLCK or EOPNOTSUPP, injected by strace) saves both and says, for
// each, that it was saved without the protection of its lock.
TEST(ProgrammeBaseEssai, ASaveWhoseLockCannotBeHadIsRefusedOrToldAsUnprotected) {
  const fs::path lDossier = fs::temp_directory_path() / ("vestral-essai-verrou-" + std::to_string(::getpid()));
  fs::remove_all(lDossier);
  fs::create_directories(lDossier);
  const std::string B = (lDossier / "base.zvs").string(), P = (lDossier / "prof1.znp").string();
  for (const std::string& f : {B, P}) {
    std::ofstream(f, std::ios::binary) << "ancien";
    std::ofstream(TVerrouEnregistrement::NomVerrou(f), std::ios::binary) << "";
    ASSERT_EQ(::chmod(TVerrouEnregistrement::NomVerrou(f).c_str(), 0), 0);
  }
  const TExecution lSonde = Executer({"/bin/cat", TVerrouEnregistrement::NomVerrou(B)}, 0, {}, true);
  if (lSonde.Code == 0) {
    fs::remove_all(lDossier);
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  TExecution r = Executer({VESTRAL_BASE_ESSAI, B, P}, 0, {}, true);
  EXPECT_EQ(r.Code, 1) << r.Erreur;
  for (const std::string& f : {B, P}) {
    EXPECT_EQ(LireFichier(f), "ancien");
    EXPECT_NE(r.Erreur.find(f + " !"), std::string::npos) << r.Erreur;
    EXPECT_NE(r.Erreur.find("Son verrou " + TVerrouEnregistrement::NomVerrou(f) + " existe mais ne peut pas"),
              std::string::npos)
        << r.Erreur;
  }
  fs::remove_all(lDossier);

  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> lEnv = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under a tracer
  for (const char* lErreur : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(lErreur);
    fs::create_directories(lDossier);
    r = Executer({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e",
                  std::string("inject=flock:error=") + lErreur, VESTRAL_BASE_ESSAI, B, P},
                 0, lEnv);
    if (r.Code != 0 && r.Erreur.find("ptrace") != std::string::npos) GTEST_SKIP() << "no ptrace here: " << r.Erreur;
    EXPECT_EQ(r.Code, 0) << r.Erreur;
    EXPECT_EQ(Mot(LireFichier(B), 0), 0xFFFF);
    EXPECT_GT(LireFichier(P).size(), 100u);
    for (const std::string& f : {B, P})
      EXPECT_NE(r.Erreur.find("Le fichier " + f + " est enregistr\xC3\xA9, mais sans la protection de son verrou"),
                std::string::npos)
          << r.Erreur;
    EXPECT_EQ(NomsDans(lDossier), (std::vector<std::string>{"base.zvs", "prof1.znp"}));
    fs::remove_all(lDossier);
  }
}
