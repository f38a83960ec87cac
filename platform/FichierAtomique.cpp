#include "platform/FichierAtomique.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/VerrouEnregistrement.h"

int (*ProcedureSynchroniserDossier)(int aDescripteur) = nullptr;

namespace FichierAtomique_detail {
namespace fs = std::filesystem;

std::string DossierDe(const std::string& aFichier) {
  const fs::path d = fs::path(aFichier).parent_path();
  return d.empty() ? std::string(".") : d.string();
}

// The new file takes the replaced one's group where we may give it, and its mode;
// a group we cannot give loses the group's rights (they were meant for the other group).
void ReprendreDroits(int aFd, const struct stat& aAncien) {
  mode_t lMode = aAncien.st_mode & 0777;
  struct stat lNouveau {};
  if (::fstat(aFd, &lNouveau) == 0 && lNouveau.st_gid != aAncien.st_gid &&
      ::fchown(aFd, static_cast<uid_t>(-1), aAncien.st_gid) != 0)
    lMode &= ~static_cast<mode_t>(070);
  ::fchmod(aFd, lMode);
}

// "<aBase>.tmp" then digits, then optionally "-" and hexadecimal digits: a temporary of a save of aBase.
bool EstTemporaireDe(const std::string& aNom, const std::string& aBase) {
  const std::string lDebut = aBase + ".tmp";
  if (aNom.size() <= lDebut.size() || aNom.compare(0, lDebut.size(), lDebut) != 0) return false;
  size_t i = lDebut.size();
  const size_t lChiffres = i;
  while (i < aNom.size() && std::isdigit(static_cast<unsigned char>(aNom[i]))) ++i;
  if (i == lChiffres) return false;
  if (i == aNom.size()) return true;
  if (aNom[i++] != '-' || i == aNom.size()) return false;
  for (; i < aNom.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(aNom[i]))) return false;
  return true;
}

void SupprimerTemporairesAbandonnes(const std::string& aCible) {
  const fs::path lDossier(DossierDe(aCible));
  const std::string lBase = fs::path(aCible).filename().string();
  std::error_code ec;
  std::vector<std::string> lNoms;
  for (fs::directory_iterator it(lDossier, ec), lFin; !ec && it != lFin; it.increment(ec))
    if (EstTemporaireDe(it->path().filename().string(), lBase)) lNoms.push_back(it->path().string());
  for (const std::string& n : lNoms) SupprimerTemporaireAbandonne(n);
}

void FermerEnGardantErreur(int aFd);
}  // namespace FichierAtomique_detail

int CreerTemporaireDeSauvegarde(const std::string& aCible, std::string& aNom, mode_t aMode) {
  using namespace FichierAtomique_detail;
  static std::atomic<std::uint32_t> sCompteur{0};
  SupprimerTemporairesAbandonnes(aCible);
  for (int lEssai = 0; lEssai < 100; ++lEssai) {
    std::uint32_t lHasard = 0;
    if (::getrandom(&lHasard, sizeof lHasard, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof lHasard))
      lHasard = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char lSuffixe[32];
    std::snprintf(lSuffixe, sizeof lSuffixe, "-%08x%04x", static_cast<unsigned>(lHasard),
                  static_cast<unsigned>(sCompteur++ & 0xFFFF));
    aNom = aCible + ".tmp" + std::to_string(::getpid()) + lSuffixe;
    // Never through what already stands at the name: another saver's temporary, or a link planted there.
    const int fd = CreerTemporaireVerrouille(aNom, aMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

namespace FichierAtomique_detail {
void FermerEnGardantErreur(int aFd) {
  const int lErreur = errno;
  ::close(aFd);
  errno = lErreur;
}
}  // namespace FichierAtomique_detail

std::string CibleDesLiens(const std::string& aChemin) {
  namespace fs = std::filesystem;
  fs::path p(aChemin);
  std::error_code ec;
  for (int i = 0; i < 40 && fs::is_symlink(p, ec); ++i) {
    const fs::path t = fs::read_symlink(p, ec);
    if (ec) break;
    p = t.is_absolute() ? t : p.parent_path() / t;
  }
  return p.string();
}

bool SynchroniserDossierDe(const std::string& aFichier) {
  const int fd = ::open(FichierAtomique_detail::DossierDe(aFichier).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = (ProcedureSynchroniserDossier ? ProcedureSynchroniserDossier(fd) : ::fsync(fd)) == 0;
  const int lErreur = errno;
  ::close(fd);
  errno = lErreur;
  return ok;
}

bool RemplacerFichierAtomique(const std::string& aChemin, const std::string& aOctets, mode_t aMode,
                              std::string* aErreur, std::string* aAvertissement, TDroitsRemplacement aDroits) {
  using namespace FichierAtomique_detail;
  if (aAvertissement != nullptr) aAvertissement->clear();
  // A link's target is replaced, beside it: a rename over the link would replace the link.
  const std::string lCible = CibleDesLiens(aChemin);
  struct stat lAncien {};
  if (::lstat(lCible.c_str(), &lAncien) == 0 && S_ISLNK(lAncien.st_mode)) {
    if (aErreur != nullptr) *aErreur = "trop de liens symboliques : " + aChemin;
    return false;
  }
  const bool lRemplace = ::stat(lCible.c_str(), &lAncien) == 0;
  // Created exclusively, never through what already stands at the name: another
  // saver's temporary, a stale one, or a link planted there.
  std::string temporaire;
  const int fd = CreerTemporaireDeSauvegarde(lCible, temporaire, aMode);
  if (fd < 0) {
    if (aErreur != nullptr)
      *aErreur =
          "impossible de cr\xE9"
          "er " +
          temporaire + " : " + std::strerror(errno);
    return false;
  }
  auto echec = [&](const std::string& quoi) {
    if (aErreur != nullptr) *aErreur = quoi + " " + temporaire + " : " + std::strerror(errno);
    const int lErreur = errno;
    ::unlink(temporaire.c_str());
    errno = lErreur;
    return false;
  };
  if (aDroits == TDroitsRemplacement::Repris && lRemplace)
    ReprendreDroits(fd, lAncien);
  else
    ::fchmod(fd, aMode);  // the umask must not change the mode asked for
  const char* p = aOctets.data();
  std::size_t reste = aOctets.size();
  while (reste > 0) {
    const ssize_t n = ::write(fd, p, reste);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      FermerEnGardantErreur(fd);
      return echec(
          "\xE9"
          "criture impossible dans");
    }
    p += n;
    reste -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    FermerEnGardantErreur(fd);
    return echec(
        "\xE9"
        "criture impossible dans");
  }
  // Its lock stays on a second descriptor until the rename: the temporary is this save's till then.
  const int lGarde = ::dup(fd);
  if (::close(fd) != 0) {
    if (lGarde >= 0) FermerEnGardantErreur(lGarde);
    return echec(
        "\xE9"
        "criture impossible dans");
  }
  if (lGarde >= 0) OterMarqueTemporaire(lGarde);  // the file itself from now on
  const bool lRenomme = ::rename(temporaire.c_str(), lCible.c_str()) == 0;
  if (lGarde >= 0) FermerEnGardantErreur(lGarde);
  if (!lRenomme) return echec("impossible de renommer");
  if (!SynchroniserDossierDe(lCible) && aAvertissement != nullptr)
    *aAvertissement = "synchronisation impossible du dossier " + DossierDe(lCible) + " : " + std::strerror(errno);
  return true;
}
