/*
 * Settles where the relay keeps its files and handles the trouble they can bring: a folder to
 * create, a write that fails, a damaged file, a second relay on the same data. Paths travel as
 * Windows-1252 text and go through CheminSysteme just before a system call. Messages leave through
 * JournalFichiersRelais and are dropped while it is unset. The set of failing paths and the lock
 * descriptor last as long as the process and have no mutex.
 */
#include "relay/DossierRelais.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/RepertoireApplication.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace DossierRelais_detail {
std::set<std::string>& FichiersEnEchec() {
  static std::set<std::string> s;
  return s;
}
// -1 while no folder is locked; closing this descriptor releases the lock.
int VerrouDossier = -1;
}  // namespace DossierRelais_detail

std::function<void(const std::string& aTexte)> JournalFichiersRelais;
ssize_t (*EcrireOctetsJournal)(int aFd, const void* aDonnees, size_t aTaille) = ::write;

std::string RepertoireDonneesRelais() {
  const char* lDossier = std::getenv("VESTRAL_DATA_DIR");
  if (lDossier && *lDossier) {
    std::string s = Utf8VersCp1252(lDossier);
    if (s.back() != '/') s += '/';
    return s;
  }
  return RepertoireApplication();
}

std::string CheminSysteme(const std::string& aChemin) { return Cp1252VersUtf8(aChemin); }

void SignalerEcritureFichier(const std::string& aChemin, bool aReussie, const std::string& aRaison,
                             const std::string& aAvertissement) {
  auto& lEnEchec = DossierRelais_detail::FichiersEnEchec();
  if (aReussie) {
    lEnEchec.erase(aChemin);
    if (!aAvertissement.empty() && JournalFichiersRelais)
      JournalFichiersRelais(Format(TraduireCle("ZelFichierEcritureNonGarantie"), {aChemin, aAvertissement}));
    return;
  }
  // insert reports false for a path already in the set, so two failures in a row give one line,
  // while failure, success, failure gives two. The path is recorded even when no journal is set.
  if (!lEnEchec.insert(aChemin).second) return;
  if (JournalFichiersRelais) JournalFichiersRelais(Format(TraduireCle("RelaisFichierNonEcrit"), {aChemin, aRaison}));
}

bool CreerDossierRelais(const std::string& aChemin, std::string* aErreur) {
  // EEXIST also covers a plain file of that name; VerrouillerDossierRelais then refuses it through
  // O_DIRECTORY.
  if (::mkdir(CheminSysteme(aChemin).c_str(), ModeDossiersRelais) == 0 || errno == EEXIST) return true;
  if (aErreur) *aErreur = Utf8VersCp1252(std::strerror(errno));
  return false;
}

void MettreDeCoteFichierCorrompu(const std::string& aChemin) {
  const std::string lCopie = aChemin + ".corrompu";
  std::string lTexte = Format(TraduireCle("RelaisFichierCorrompu"), {aChemin, lCopie});
  if (std::rename(CheminSysteme(aChemin).c_str(), CheminSysteme(lCopie).c_str()) != 0)
    lTexte += " (" + Utf8VersCp1252(std::strerror(errno)) + ")";
  if (JournalFichiersRelais) JournalFichiersRelais(lTexte);
}

bool VerrouillerDossierRelais(std::string& aErreur, const std::string& aDossier) {
  const std::string lDossier = aDossier.empty() ? RepertoireDonneesRelais() : aDossier;
  if (!CreerDossierRelais(lDossier, &aErreur)) return false;
  // The folder itself is locked: it works on a read-only folder too, and
  // whatever runtime folder each relay was given.
  const int fd = ::open(CheminSysteme(lDossier).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    aErreur = Utf8VersCp1252(std::strerror(errno));
    return false;
  }
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  if (r != 0) {
    // The reason is copied before close, which can change errno.
    aErreur = Utf8VersCp1252(std::strerror(errno));
    ::close(fd);
    return false;
  }
  // The former folder is let go only once the new one is locked, so a failed call keeps the old
  // lock.
  if (DossierRelais_detail::VerrouDossier >= 0) ::close(DossierRelais_detail::VerrouDossier);
  DossierRelais_detail::VerrouDossier = fd;
  return true;
}
