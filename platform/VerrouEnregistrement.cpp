#include "platform/VerrouEnregistrement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

int (*ProcedureVerrouFichier)(int aDescripteur, int aOperation) = nullptr;

namespace VerrouEnregistrement_detail {
int Verrouiller(int aDescripteur, int aOperation) {
  return ProcedureVerrouFichier ? ProcedureVerrouFichier(aDescripteur, aOperation) : ::flock(aDescripteur, aOperation);
}

// What tells one version of a file from the next: a save puts a new file in place.
struct TIdentite {
  bool Existe = false;
  dev_t Disque = 0;
  ino_t Noeud = 0;
  off_t Taille = 0;
  timespec Modification{}, Changement{};
  bool operator==(const TIdentite& a) const {
    return Existe == a.Existe && Disque == a.Disque && Noeud == a.Noeud && Taille == a.Taille &&
           Modification.tv_sec == a.Modification.tv_sec && Modification.tv_nsec == a.Modification.tv_nsec &&
           Changement.tv_sec == a.Changement.tv_sec && Changement.tv_nsec == a.Changement.tv_nsec;
  }
};

TIdentite IdentiteDe(const std::string& aFichier) {
  TIdentite r;
  struct stat st {};
  if (::stat(aFichier.c_str(), &st) != 0) return r;
  r.Existe = true;
  r.Disque = st.st_dev;
  r.Noeud = st.st_ino;
  r.Taille = st.st_size;
  r.Modification = st.st_mtim;
  r.Changement = st.st_ctim;
  return r;
}

// aDescripteur is the file that aNom names now (not one removed or replaced since it was opened).
bool EstLeFichierNomme(int aDescripteur, const std::string& aNom) {
  struct stat a {
  }, b{};
  return ::fstat(aDescripteur, &a) == 0 && ::lstat(aNom.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The file system keeps no locks (or not for this descriptor): nothing to wait for.
bool VerrouRefuse(int aErreur) {
  return aErreur == ENOLCK || aErreur == EOPNOTSUPP || aErreur == ENOSYS || aErreur == EBADF || aErreur == EINVAL;
}

// The lock file, created when missing. A new one takes the mode and group of the
// file it guards, so that whoever may save that file may lock it too; one made by
// another account and not writable for us is locked through a read descriptor.
int OuvrirVerrou(const std::string& aNom, const std::string& aFichier, bool& aCree) {
  constexpr int lDrapeaux = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(aNom.c_str(), O_RDWR | O_CREAT | O_EXCL | lDrapeaux, 0666);
  aCree = fd >= 0;
  if (fd >= 0) {
    struct stat st {};
    if (::stat(aFichier.c_str(), &st) == 0) {
      if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not one of our groups: the lock file keeps ours.
      }
      ::fchmod(fd, st.st_mode & 0666);
    }
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = ::open(aNom.c_str(), O_RDWR | lDrapeaux);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(aNom.c_str(), O_RDONLY | lDrapeaux);
  return fd;
}
}  // namespace VerrouEnregistrement_detail

std::string TVerrouEnregistrement::NomVerrou(const std::string& aFichier) {
  const std::string::size_type lBarre = aFichier.rfind('/');
  const std::string lDossier = lBarre == std::string::npos ? "." : aFichier.substr(0, lBarre + 1);
  std::string lNom = lBarre == std::string::npos ? aFichier : aFichier.substr(lBarre + 1);
  long lMax = ::pathconf(lDossier.c_str(), _PC_NAME_MAX);
  if (lMax <= 0) lMax = 255;
  const std::string lSuite = ".lck";
  if (lNom.size() + lSuite.size() > static_cast<size_t>(lMax)) {
    size_t n = static_cast<size_t>(lMax) - lSuite.size();
    while (n > 0 && (static_cast<unsigned char>(lNom[n]) & 0xC0) == 0x80) --n;  // never inside a UTF-8 character
    lNom.resize(n);
  }
  return (lBarre == std::string::npos ? std::string() : lDossier) + lNom + lSuite;
}

TVerrouEnregistrement::TResultat TVerrouEnregistrement::Prendre(const std::string& aFichier, int aDelaiMs) {
  using namespace VerrouEnregistrement_detail;
  Liberer();
  const std::string lNom = NomVerrou(aFichier);
  const TIdentite lAvant = IdentiteDe(aFichier);
  const auto lFin = std::chrono::steady_clock::now() + std::chrono::milliseconds(aDelaiMs > 0 ? aDelaiMs : 0);
  for (;;) {
    bool lCree = false;
    const int fd = OuvrirVerrou(lNom, aFichier, lCree);
    if (fd < 0) {
      const int e = errno;
      if (e == ELOOP || e == EISDIR || e == ENXIO || e == EWOULDBLOCK) return TResultat::Refuse;
      // There, but not ours to open: another account's save may hold it.
      struct stat st {};
      if (::lstat(lNom.c_str(), &st) == 0) return TResultat::Inaccessible;
      return TResultat::SansVerrou;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return TResultat::Refuse;
    }
    if (Verrouiller(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before us may have removed this lock file as it released it.
      if (!EstLeFichierNomme(fd, lNom)) {
        ::close(fd);
        if (std::chrono::steady_clock::now() >= lFin) return TResultat::Occupe;
        continue;
      }
      if (!(IdentiteDe(aFichier) == lAvant)) {
        ::unlink(lNom.c_str());
        ::close(fd);
        return TResultat::Remplace;
      }
      FNom = lNom;
      FDescripteur = fd;
      return TResultat::Pris;
    }
    const int e = errno;
    ::close(fd);
    if (e != EWOULDBLOCK) {
      if (!VerrouRefuse(e)) return TResultat::Refuse;
      if (lCree) ::unlink(lNom.c_str());  // of no use where nobody can lock it
      return TResultat::SansVerrou;
    }
    if (std::chrono::steady_clock::now() >= lFin) return TResultat::Occupe;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TVerrouEnregistrement::Liberer() {
  if (FDescripteur < 0) return;
  // Removed while still held: a waiter that opened it sees it gone and takes the next one.
  if (VerrouEnregistrement_detail::EstLeFichierNomme(FDescripteur, FNom)) ::unlink(FNom.c_str());
  ::close(FDescripteur);
  FDescripteur = -1;
  FNom.clear();
}

int CreerTemporaireVerrouille(const std::string& aNom, mode_t aMode) {
  using namespace VerrouEnregistrement_detail;
  const int fd = ::open(aNom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, aMode);
  if (fd < 0) return -1;
  const bool lVerrouille = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if ((!lVerrouille && errno == EWOULDBLOCK) || (lVerrouille && !EstLeFichierNomme(fd, aNom))) {
    // A cleaner took it between its creation and now: it is removing it, or has.
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  // Locked, or on a file system without locks (where no cleaner removes anything).
  return fd;
}

bool SupprimerTemporaireAbandonne(const std::string& aNom) {
  using namespace VerrouEnregistrement_detail;
  const int fd = ::open(aNom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool r = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 EstLeFichierNomme(fd, aNom) && ::unlink(aNom.c_str()) == 0;
  ::close(fd);
  return r;
}

int CreerDossierTemporaireVerrouille(std::string& aModele) {
  using namespace VerrouEnregistrement_detail;
  const std::string lModele = aModele;
  for (int lEssai = 0; lEssai < 100; ++lEssai) {
    aModele = lModele;
    if (!::mkdtemp(aModele.data())) return -1;
    const int fd = ::open(aModele.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool lVerrouille = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!lVerrouille && errno == EWOULDBLOCK) || (lVerrouille && !EstLeFichierNomme(fd, aModele))) {
      ::close(fd);  // a cleaner's: it goes, another name is taken
      continue;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool SupprimerDossierTemporaireAbandonne(const std::string& aNom) {
  using namespace VerrouEnregistrement_detail;
  const int fd = ::open(aNom.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool r = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && EstLeFichierNomme(fd, aNom);
  if (r) {
    std::error_code ec;
    std::filesystem::remove_all(aNom, ec);
    r = !ec;
  }
  ::close(fd);
  return r;
}
