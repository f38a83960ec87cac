// The temporaries of saves on real files, seen from a cleaner on this machine, from one
// whose lock table is another (a share whose locks stay with each machine), and from
// one where locks are refused.
#include "platform/VerrouEnregistrement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Another machine's lock table: it holds only the locks taken through it.
struct TVerrouTable {
  int Descripteur;
  dev_t Disque;
  ino_t Noeud;
};
std::vector<TVerrouTable> TableAutrePoste;

int VerrouAutrePoste(int aDescripteur, int aOperation) {
  struct stat st {};
  if (::fstat(aDescripteur, &st) != 0) return -1;
  std::vector<TVerrouTable> lEncore;
  for (const TVerrouTable& t : TableAutrePoste) {
    struct stat u {};
    // A lock goes with its descriptor.
    if (::fstat(t.Descripteur, &u) == 0 && u.st_dev == t.Disque && u.st_ino == t.Noeud &&
        !((aOperation & LOCK_UN) && t.Descripteur == aDescripteur))
      lEncore.push_back(t);
  }
  TableAutrePoste.swap(lEncore);
  if (aOperation & LOCK_UN) return 0;
  for (const TVerrouTable& t : TableAutrePoste)
    if (t.Disque == st.st_dev && t.Noeud == st.st_ino && t.Descripteur != aDescripteur) {
      errno = EWOULDBLOCK;
      return -1;
    }
  TableAutrePoste.push_back({aDescripteur, st.st_dev, st.st_ino});
  return 0;
}

int SansVerrous(int, int) {
  errno = ENOLCK;
  return -1;
}

// A save of another process of this machine, alive until Finir, or ended at once.
struct TSauveurEnfant {
  pid_t Pid = -1;
  int Fin = -1;
  bool Creer(const std::string& aNom, bool aVivant) {
    int lPret[2], lFin[2];
    if (::pipe(lPret) != 0 || ::pipe(lFin) != 0) return false;
    Pid = ::fork();
    if (Pid == 0) {
      ::close(lPret[0]);
      ::close(lFin[1]);
      const int fd = CreerTemporaireVerrouille(aNom, 0600);
      char c = fd >= 0 ? 'o' : 'n';
      if (::write(lPret[1], &c, 1) != 1) ::_exit(2);
      if (aVivant && ::read(lFin[0], &c, 1) < 0) ::_exit(3);
      ::_exit(0);
    }
    ::close(lPret[1]);
    ::close(lFin[0]);
    Fin = lFin[1];
    char c = 0;
    const bool r = ::read(lPret[0], &c, 1) == 1 && c == 'o';
    ::close(lPret[0]);
    if (!aVivant) Finir();
    return r;
  }
  void Finir() {
    if (Fin >= 0) ::close(Fin);
    Fin = -1;
    if (Pid > 0) ::waitpid(Pid, nullptr, 0);
    Pid = -1;
  }
  ~TSauveurEnfant() { Finir(); }
};

void Vieillir(const std::string& aNom) {
  const std::time_t t = std::time(nullptr) - AgeTemporaireAbandonneS - 60;
  const timespec lTemps[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, aNom.c_str(), lTemps, 0);
}

class VerrouEnregistrement : public ::testing::Test {
 protected:
  fs::path FDossier;
  void SetUp() override {
    FDossier = fs::temp_directory_path() / ("vestral-verrou-" + std::to_string(::getpid()));
    fs::remove_all(FDossier);
    fs::create_directories(FDossier);
  }
  void TearDown() override {
    ProcedureVerrouFichier = nullptr;
    TableAutrePoste.clear();
    fs::remove_all(FDossier);
  }
};

// A free lock never makes a temporary abandoned: what its creator's record says does (gone from
// this host, or alive), and for one whose creator cannot be checked from here (another host's, or
// none recorded), its age. The same on this machine's lock table, another machine's, and none.
TEST_F(VerrouEnregistrement, ATemporaryGoesOnlyWhenItsRecordOrItsAgeProvesItAbandoned) {
  enum TCreateurCas { EnfantVivant, EnfantParti, CeProcessusOuvert, CeProcessusFerme, AutrePoste, SansFiche };
  struct TCas {
    const char* Nom;
    TCreateurCas Createur;
    bool Vieux;
    bool GardeIci;   // kept by a cleaner on this machine's lock table
    bool GardeAilleurs;  // kept by one on another machine's table, or where locks are refused
  };
  const TCas lCas[] = {
      {"live save of this host", EnfantVivant, false, true, true},
      {"live save of this host, long unchanged", EnfantVivant, true, true, true},
      {"killed save of this host", EnfantParti, false, false, false},
      {"this process's live save", CeProcessusOuvert, false, true, true},
      {"this process's ended save", CeProcessusFerme, false, false, false},
      {"another host's save", AutrePoste, false, true, true},
      {"another host's save, long unchanged", AutrePoste, true, true, false},
      {"no record", SansFiche, false, true, true},
      {"no record, long unchanged", SansFiche, true, false, false},
  };
  const std::pair<const char*, int (*)(int, int)> lTables[] = {
      {"this machine's locks", nullptr}, {"another machine's locks", &VerrouAutrePoste}, {"no locks", &SansVerrous}};
  for (const auto& [lTable, lVerrou] : lTables) {
    for (const TCas& c : lCas) {
      SCOPED_TRACE(std::string(lTable) + ": " + c.Nom);
      const std::string lNom = (FDossier / "ecolSAV.$$$").string();
      ProcedureVerrouFichier = nullptr;  // each save locks on its own machine's table
      TableAutrePoste.clear();  // a descriptor number and an inode both used again would look held
      TSauveurEnfant lEnfant;
      int lTenu = -1;
      switch (c.Createur) {
        case EnfantVivant:
        case EnfantParti:
          ASSERT_TRUE(lEnfant.Creer(lNom, c.Createur == EnfantVivant));
          break;
        case CeProcessusOuvert:
        case CeProcessusFerme:
        case AutrePoste:
          lTenu = CreerTemporaireVerrouille(lNom, 0600);
          ASSERT_GE(lTenu, 0);
          if (c.Createur == AutrePoste) {
            const std::string lFiche = "autre-poste|0123|pid:[1]\nboot\n4321\n99";
            ASSERT_EQ(::fsetxattr(lTenu, "user.vestral.createur", lFiche.data(), lFiche.size(), 0), 0);
          }
          if (c.Createur == CeProcessusFerme) {
            ::close(lTenu);
            lTenu = -1;
          }
          break;
        case SansFiche:
          std::ofstream(lNom) << "x";
          break;
      }
      if (c.Vieux) Vieillir(lNom);
      ProcedureVerrouFichier = lVerrou;
      const bool lGarde = lVerrou ? c.GardeAilleurs : c.GardeIci;
      EXPECT_EQ(SupprimerTemporaireAbandonne(lNom), !lGarde);
      EXPECT_EQ(fs::exists(lNom), lGarde);
      lEnfant.Finir();
      if (lTenu >= 0) ::close(lTenu);
      fs::remove(lNom);
    }
  }
}

// A work folder whose lock cannot be taken is not left behind.
TEST_F(VerrouEnregistrement, AWorkFolderThatCannotBeOpenedIsNotLeftBehind) {
  for (int lEssai = 0; lEssai < 2; ++lEssai) {
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
      // Every descriptor taken: mkdtemp makes the folder, its open fails (EMFILE).
      int lLibre = ::dup(0);
      ::close(lLibre);
      struct rlimit lAvant {};
      ::getrlimit(RLIMIT_NOFILE, &lAvant);
      struct rlimit lPeu = lAvant;
      lPeu.rlim_cur = static_cast<rlim_t>(lLibre);
      ::setrlimit(RLIMIT_NOFILE, &lPeu);
      std::string lModele = (FDossier / "ZIPXXXXXX").string();
      const int fd = CreerDossierTemporaireVerrouille(lModele);
      const int e = errno;
      ::setrlimit(RLIMIT_NOFILE, &lAvant);
      if (fd >= 0 || e != EMFILE) ::_exit(10);
      if (lModele != (FDossier / "ZIPXXXXXX").string()) ::_exit(11);
      ::_exit(0);
    }
    int lStatut = 0;
    ASSERT_EQ(::waitpid(p, &lStatut, 0), p);
    ASSERT_TRUE(WIFEXITED(lStatut));
    EXPECT_EQ(WEXITSTATUS(lStatut), 0);
    EXPECT_TRUE(fs::is_empty(FDossier));
  }
}
}  // namespace
