#include "ui/Raccourcis.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"

namespace Raccourcis_detail {

std::string Env(const char* n) {
  const char* v = std::getenv(n);
  return v ? v : "";
}

// The desktop folder named in user-dirs.dirs, else ~/Desktop.
std::string RepertoireBureau() {
  std::string home = Env("HOME");
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  std::ifstream f(config + "/user-dirs.dirs");
  std::string ligne;
  while (std::getline(f, ligne)) {
    const std::string cle = "XDG_DESKTOP_DIR=";
    if (ligne.compare(0, cle.size(), cle) != 0) continue;
    std::string v = ligne.substr(cle.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return home.empty() ? std::string() : home + "/Desktop";
}

bool EstRepertoire(const std::string& c) {
  struct stat s;
  return ::stat(c.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// One line value: line breaks would start new keys.
std::string Valeur(const std::string& t) {
  std::string s = Cp1252VersUtf8(t);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// An argument of the Exec key, quoted by the desktop entry rules.
std::string ArgumentExec(const std::string& a) {
  std::string s = "\"";
  for (char c : Valeur(a)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') s += '\\';
    if (c == '%') s += '%';
    s += c;
  }
  return s + "\"";
}

}  // namespace Raccourcis_detail

std::string RepertoireEmplacementRaccourci(int aEmplacement) {
  using namespace Raccourcis_detail;
  if (aEmplacement == 0) return RepertoireBureau();
  if (aEmplacement == 3) {
    std::string data = Env("XDG_DATA_HOME");
    if (data.empty() && !Env("HOME").empty()) data = Env("HOME") + "/.local/share";
    return data.empty() ? std::string() : data + "/applications";
  }
  return {};
}

int CreerRaccourci(const std::string& aNom, const std::string& aCible, const std::string& aArguments,
                   const std::string& aFichierIcone, const std::string& aDescription,
                   const std::string& aRepertoireTravail, int aEmplacement, const std::string& aSousRepertoire) {
  using namespace Raccourcis_detail;
  std::string dossier = RepertoireEmplacementRaccourci(aEmplacement);
  if (dossier.empty() || !EstRepertoire(dossier)) return 1;
  if (!aSousRepertoire.empty()) {
    // The sub-folder stays inside the place's folder.
    std::string sous = Cp1252VersUtf8(aSousRepertoire);
    for (char& c : sous)
      if (c == '\\') c = '/';
    std::stringstream parties(sous);
    std::string p;
    while (std::getline(parties, p, '/'))
      if (p == "..") return 1;
    if (sous[0] == '/') return 1;
    dossier += "/" + sous;
    if (!EstRepertoire(dossier)) return 1;
  }
  // The file-name part of the name: nothing before the last separator of either kind.
  std::string nom = Cp1252VersUtf8(aNom);
  size_t p = nom.find_last_of("/\\");
  if (p != std::string::npos) nom = nom.substr(p + 1);
  if (nom.empty() || nom == "." || nom == "..") return 1;
  std::string fichier = dossier + "/" + nom + ".desktop";
  struct stat s;
  if (::lstat(fichier.c_str(), &s) == 0) return 2;

  std::string contenu = "[Desktop Entry]\r\nType=Application\r\nName=" + Valeur(aNom.substr(aNom.find_last_of("/\\") + 1)) +
                        "\r\nComment=" + Valeur(aDescription) + "\r\nExec=" + ArgumentExec(aCible);
  std::stringstream args(aArguments);
  std::string a;
  while (args >> a) contenu += " " + ArgumentExec(a);
  contenu += "\r\nIcon=" + Valeur(aFichierIcone) + "\r\nPath=" + Valeur(aRepertoireTravail) + "\r\n";
  // Written under a temporary name (locked while it lives, a killed writer's removed first) and
  // linked into place only if the name is still free.
  std::string temp;
  int fd = CreerTemporaireDeSauvegarde(fichier, temp, 0644);
  if (fd < 0) return 1;
  const int garde = ::dup(fd);  // keeps the lock once the bytes are closed
  bool ok = ::write(fd, contenu.data(), contenu.size()) == static_cast<ssize_t>(contenu.size());
  ok = ::close(fd) == 0 && ok;
  int reponse = 1;
  if (ok) {
    if (::link(temp.c_str(), fichier.c_str()) == 0) reponse = 0;
    else if (errno == EEXIST) reponse = 2;
  }
  ::unlink(temp.c_str());
  if (garde >= 0) ::close(garde);
  return reponse;
}
