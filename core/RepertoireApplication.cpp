/*
 * Finds the program's folder from the /proc/self/exe link, or gives "./" when that fails.
 */
#include "core/RepertoireApplication.h"

#include <unistd.h>

#include "platform/Cp1252.h"

const std::string& RepertoireApplication() {
  static const std::string repertoire = [] {
    char chemin[4096];
    // readlink adds no terminator; n gives the length.
    const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) return std::string("./");
    std::string s = Utf8VersCp1252(std::string(chemin, static_cast<std::size_t>(n)));
    return s.substr(0, s.rfind('/') + 1);
  }();
  return repertoire;
}
