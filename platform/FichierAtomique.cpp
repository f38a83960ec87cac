#include "platform/FichierAtomique.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool RemplacerFichierAtomique(const std::string& aChemin, const std::string& aOctets, mode_t aMode,
                              std::string* aErreur) {
  const std::string temporaire = aChemin + ".tmp" + std::to_string(::getpid());
  auto echec = [&](const std::string& quoi) {
    if (aErreur != nullptr) *aErreur = quoi + " " + temporaire + " : " + std::strerror(errno);
    ::unlink(temporaire.c_str());
    return false;
  };
  const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, aMode);
  if (fd < 0) {
    if (aErreur != nullptr) *aErreur = "impossible de cr\xE9" "er " + temporaire + " : " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, aMode);  // the umask must not change the mode asked for
  const char* p = aOctets.data();
  std::size_t reste = aOctets.size();
  while (reste > 0) {
    const ssize_t n = ::write(fd, p, reste);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return echec("\xE9" "criture impossible dans");
    }
    p += n;
    reste -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    return echec("\xE9" "criture impossible dans");
  }
  if (::close(fd) != 0) return echec("\xE9" "criture impossible dans");
  if (::rename(temporaire.c_str(), aChemin.c_str()) != 0) return echec("impossible de renommer");
  return true;
}
