#include "platform/VerrouEnregistrement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

int (*ProcedureVerrouFichier)(int aDescripteur, int aOperation) = nullptr;

bool EstLeFichierNomme(int aDescripteur, const std::string& aNom) {
  struct stat a {
  }, b{};
  return ::fstat(aDescripteur, &a) == 0 && ::lstat(aNom.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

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

// The creator of a temporary, recorded on it: host (name, machine, process
// namespace), boot, process and the process's start, one a line.
constexpr char AttributCreateur[] = "user.vestral.createur";

std::string PremiereLigne(const char* aChemin) {
  const int fd = ::open(aChemin, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char b[256];
  const ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  const std::string r(b, n > 0 ? static_cast<size_t>(n) : 0);
  return r.substr(0, r.find('\n'));
}

std::string Hote() {
  char h[256] = {};
  ::gethostname(h, sizeof h - 1);
  char ns[64] = {};
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  return std::string(h) + "|" + PremiereLigne("/etc/machine-id") + "|" + std::string(ns, n > 0 ? size_t(n) : 0);
}

// When process aPid started (clock ticks since boot); empty when there is no such process.
std::string DebutProcessus(pid_t aPid) {
  const std::string lStat = "/proc/" + std::to_string(aPid) + "/stat";
  const int fd = ::open(lStat.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char b[1024];
  const ssize_t n = ::read(fd, b, sizeof b - 1);
  ::close(fd);
  const std::string_view s(b, n > 0 ? static_cast<size_t>(n) : 0);
  size_t p = s.rfind(')');
  if (p == std::string_view::npos) return {};
  // Fields after the name start at the state (3rd); the start time is the 22nd.
  for (int lChamp = 3; lChamp < 22 && p != std::string_view::npos; ++lChamp) p = s.find(' ', p + 1);
  if (p == std::string_view::npos) return {};
  const size_t f = s.find(' ', p + 1);
  return std::string(s.substr(p + 1, f == std::string_view::npos ? std::string_view::npos : f - p - 1));
}

std::string MarqueCreateur() {
  const pid_t p = ::getpid();
  return Hote() + "\n" + PremiereLigne("/proc/sys/kernel/random/boot_id") + "\n" + std::to_string(p) + "\n" +
         DebutProcessus(p);
}

// Whether this process has aFichier open (aSauf, the asker's descriptor, aside):
// its own saves' temporaries are held open while the save lives.
bool OuvertIci(const struct stat& aFichier, int aSauf) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), lFin; !ec && it != lFin; it.increment(ec)) {
    const int fd = std::atoi(it->path().filename().c_str());
    if (fd == aSauf) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == aFichier.st_dev && st.st_ino == aFichier.st_ino) return true;
  }
  return false;
}

enum class TCreateur { Vivant, Parti, Inconnu };

// What the record says of the creator: gone (or started again) on this host,
// alive, or not to be checked from here (another host's, or no record).
TCreateur CreateurDe(int aDescripteur, const struct stat& aFichier) {
  char b[1024];
  const ssize_t n = ::fgetxattr(aDescripteur, AttributCreateur, b, sizeof b);
  if (n <= 0) return TCreateur::Inconnu;
  std::vector<std::string> l;
  const std::string s(b, static_cast<size_t>(n));
  for (size_t p = 0; p <= s.size();) {
    const size_t f = std::min(s.find('\n', p), s.size());
    l.push_back(s.substr(p, f - p));
    p = f + 1;
  }
  if (l.size() != 4 || l[0] != Hote()) return TCreateur::Inconnu;
  if (l[1] != PremiereLigne("/proc/sys/kernel/random/boot_id")) return TCreateur::Parti;  // started again since
  char* lFin = nullptr;
  const long lPid = std::strtol(l[2].c_str(), &lFin, 10);
  if (lPid <= 0 || *lFin != '\0') return TCreateur::Inconnu;
  if (lPid == ::getpid()) return OuvertIci(aFichier, aDescripteur) ? TCreateur::Vivant : TCreateur::Parti;
  const std::string lDebut = DebutProcessus(static_cast<pid_t>(lPid));
  if (!lDebut.empty()) return lDebut == l[3] ? TCreateur::Vivant : TCreateur::Parti;  // a number used again
  // Nothing to read in /proc: gone only when no such process exists.
  return ::kill(static_cast<pid_t>(lPid), 0) != 0 && errno == ESRCH ? TCreateur::Parti : TCreateur::Vivant;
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
  if (EstLeFichierNomme(FDescripteur, FNom)) ::unlink(FNom.c_str());
  ::close(FDescripteur);
  FDescripteur = -1;
  FNom.clear();
}

int CreerTemporaireVerrouille(const std::string& aNom, mode_t aMode) {
  using namespace VerrouEnregistrement_detail;
  const std::string lMarque = MarqueCreateur();
  auto lMarquer = [&](int aFd) {
    if (::fsetxattr(aFd, AttributCreateur, lMarque.data(), lMarque.size(), 0) != 0) {
      // No extended attributes here: only its age will tell it abandoned.
    }
  };
  // Made unnamed and recorded, then named: a save killed at any point leaves no
  // temporary without its record. Where that cannot be, created at its name.
  const std::string::size_type lBarre = aNom.rfind('/');
  const std::string lDossier = lBarre == std::string::npos ? "." : aNom.substr(0, lBarre == 0 ? 1 : lBarre);
  int fd = ::open(lDossier.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, aMode);
  if (fd >= 0) {
    lMarquer(fd);
    const std::string lLien = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, lLien.c_str(), AT_FDCWD, aNom.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int e = errno;
      ::close(fd);
      fd = -1;
      if (e == EEXIST) {
        errno = e;
        return -1;
      }
    } else {
      // Held through its name from now on, as a file created there would be (what watches the
      // folder sees it by that name).
      const int lNomme = ::open(aNom.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      struct stat a {}, b{};
      const bool lMeme = lNomme >= 0 && ::fstat(fd, &a) == 0 && ::fstat(lNomme, &b) == 0 && a.st_dev == b.st_dev &&
                         a.st_ino == b.st_ino;
      ::close(fd);
      if (!lMeme) {
        if (lNomme >= 0) ::close(lNomme);
        errno = EEXIST;
        return -1;
      }
      fd = lNomme;
    }
  }
  if (fd < 0) {
    fd = ::open(aNom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, aMode);
    if (fd < 0) return -1;
    lMarquer(fd);
  }
  const bool lVerrouille = Verrouiller(fd, LOCK_EX | LOCK_NB) == 0;
  if ((!lVerrouille && errno == EWOULDBLOCK) || !EstLeFichierNomme(fd, aNom)) {
    // A cleaner took it between its creation and now: it is removing it, or has.
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  // Locked, or on a file system without locks (where its record and age protect it).
  return fd;
}

bool SupprimerTemporaireAbandonne(const std::string& aNom) {
  using namespace VerrouEnregistrement_detail;
  const int fd = ::open(aNom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool r = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Locked here: live. Free, or no locks at all: a lock proves nothing of another machine's save.
  r = r && (Verrouiller(fd, LOCK_EX | LOCK_NB) == 0 || VerrouRefuse(errno));
  if (r) {
    const TCreateur c = CreateurDe(fd, st);
    r = c == TCreateur::Parti ||
        (c == TCreateur::Inconnu && std::time(nullptr) - st.st_mtim.tv_sec >= AgeTemporaireAbandonneS);
  }
  r = r && EstLeFichierNomme(fd, aNom) && ::unlink(aNom.c_str()) == 0;
  ::close(fd);
  return r;
}

void OterMarqueTemporaire(int aDescripteur) {
  if (::fremovexattr(aDescripteur, VerrouEnregistrement_detail::AttributCreateur) != 0) {
    // None, or none possible here.
  }
}

int CreerDossierTemporaireVerrouille(std::string& aModele) {
  using namespace VerrouEnregistrement_detail;
  const std::string lModele = aModele;
  for (int lEssai = 0; lEssai < 100; ++lEssai) {
    aModele = lModele;
    if (!::mkdtemp(aModele.data())) {
      const int e = errno;
      aModele = lModele;
      errno = e;
      return -1;
    }
    const int fd = ::open(aModele.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Not left behind: gone, or named to the caller by aModele.
      const int e = errno;
      if (::rmdir(aModele.c_str()) == 0) aModele = lModele;
      errno = e;
      return -1;
    }
    const bool lVerrouille = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!lVerrouille && errno == EWOULDBLOCK) || (lVerrouille && !EstLeFichierNomme(fd, aModele))) {
      ::close(fd);  // a cleaner's: it goes, another name is taken
      continue;
    }
    return fd;
  }
  aModele = lModele;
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
