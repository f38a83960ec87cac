/*
 * Finds and starts the desktop's page opener, and keeps one record of the help environment that
 * can be written out as a report. Opening a page looks the viewer up in PATH on first use, then
 * starts it as a separate process that a detached thread waits for. InitialiserEnvironnementAide
 * fills the record behind EnvAide in a fixed order: folders first, then the debug flag and the
 * versions, and the report last, because EcrireRapportAide takes its folder from that same record.
 * Paths are kept in Windows-1252 and converted to UTF-8 where they reach the system.
 */
#include "ui/AideHtml.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/RepertoireApplication.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"

extern char** environ;

namespace {
bool AideChargee = false;
// Windows-1252 path of the viewer; filled only while AideChargee is true.
std::string CheminVisionneur;

bool Existe(const std::string& aChemin) {
  struct stat st {};
  return ::stat(Cp1252VersUtf8(aChemin).c_str(), &st) == 0;
}

std::string Majuscules(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Version numbers compared as one tuple.
struct Version {
  // The defaulted comparison follows the order of declaration, so these fields must stay from
  // major to build: 4.74.9272.9 is below 4.74.9273.0.
  int a, b, c, d;
  auto operator<=>(const Version&) const = default;
};
}  // namespace

// ---- loader ----

std::string CheminControleAideHtml() {
  const char* path = std::getenv("PATH");
  std::string chemins = path ? path : "/usr/bin:/bin";
  size_t debut = 0;
  // The test is <= so that an empty last entry still ends the loop normally: "a:" gives "a", then
  // an empty piece at position 2, then stops.
  while (debut <= chemins.size()) {
    size_t fin = chemins.find(':', debut);
    if (fin == std::string::npos) fin = chemins.size();
    std::string dossier = chemins.substr(debut, fin - debut);
    // By POSIX an empty PATH entry means the current folder; skipping it keeps the viewer from
    // being picked up there.
    if (!dossier.empty()) {
      std::string candidat = dossier + "/xdg-open";
      if (::access(candidat.c_str(), X_OK) == 0) return Utf8VersCp1252(candidat);
    }
    debut = fin + 1;
  }
  return {};
}

void ChargerAideHtml() {
  // Once a viewer is kept, later changes of PATH have no effect until LibererAideHtml. A failed
  // search changes nothing, so the next call searches again.
  if (AideChargee) return;
  std::string c = CheminControleAideHtml();
  if (c.empty() || !Existe(c)) return;
  CheminVisionneur = c;
  AideChargee = true;
}

void LibererAideHtml() {
  CheminVisionneur.clear();
  AideChargee = false;
}

bool AideHtmlChargee() { return AideChargee; }

// True means that the viewer was started, not that the page was found or shown.
bool AfficherPageAide(const std::string& aPage) {
  ChargerAideHtml();
  if (!AideChargee || aPage.empty()) return false;
  const std::string prog = Cp1252VersUtf8(CheminVisionneur);
  // A page that looks like an option must not be taken for one.
  std::string page = Cp1252VersUtf8(aPage);
  if (page[0] == '-') page = "./" + page;
  // These pointers lead into prog and page, which must therefore outlive the posix_spawn call. The
  // list ends with a null pointer, and the page stays one argument whatever blanks or quotes it
  // holds.
  char* argv[] = {const_cast<char*>(prog.c_str()), const_cast<char*>(page.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself rather than -1, hence the test against 0. It takes
  // prog as a path and does not search PATH again.
  if (::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Some viewers stay until the browser closes: the program does not wait for them.
  std::thread([pid] {
    // Waiting for the child lets the system discard its entry, which would otherwise remain as a
    // zombie. The pid is captured by value because the calling function has returned by then.
    int etat = 0;
    while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// ---- environment ----

void VersionFichier(const std::string& aFichier, uint16_t& aMajeur, uint16_t& aMineur, uint16_t& aRelease,
                    uint16_t& aBuild, std::string& aTexte) {
  (void)aFichier;  // programs here carry no version resource
  aMajeur = aMineur = aRelease = aBuild = 0;
  aTexte.clear();
}

// Removes the whole run of final characters, not just one: "/data//" becomes "/data", and "/"
// alone becomes empty.
void SupprimerFinale(std::string& aTexte, char aCaractere) {
  while (!aTexte.empty() && aTexte.back() == aCaractere) aTexte.pop_back();
}

std::string RepertoireSysteme() { return "/usr/lib"; }

std::string RepertoireTemporaire() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string base = t && *t ? t : "/tmp";
  SupprimerFinale(base, '/');
  std::string dossier = base + "/vestral-" + std::to_string(::getuid());
  // An existing entry is accepted here because an earlier run may have left the folder; the checks
  // below then decide whether it can be used. A folder of mode 0755, for instance, is refused, as
  // 0755 & 077 is not 0.
  if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // Someone else's folder, a link or an open folder is not private.
  if (::lstat(dossier.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return Utf8VersCp1252(dossier);
}

// Tries a real file creation, which also reveals a read-only file system or a missing folder, then
// removes the file.
bool RepertoireModifiable(const std::string& aRepertoire) {
  if (aRepertoire.empty()) return false;
  std::string f = Cp1252VersUtf8(aRepertoire) + "/$_Temp_$.$$$";
  // O_EXCL keeps the probe from opening a file that already exists; one of the same name makes the
  // folder count as not writable.
  int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(f.c_str());
  return true;
}

// Only the newest known version needs an exact match for its name; anything above it gets ">
// 1.33", and lower ones take the nearest threshold at or below them.
std::string VersionAideConviviale(int aMajeur, int aMineur, int aRelease, int aBuild) {
  const Version v{aMajeur, aMineur, aRelease, aBuild};
  if (v > Version{4, 74, 9273, 0}) return "> 1.33";
  if (v == Version{4, 74, 9273, 0}) return "1.33";
  static const struct {
    Version v;
    const char* nom;
  } seuils[] = {{{4, 74, 8857, 0}, "1.32"}, {{4, 74, 8793, 0}, "1.31"}, {{4, 74, 8702, 0}, "1.3"},
                {{4, 73, 8561, 0}, "1.22"}, {{4, 73, 8474, 0}, "1.21a"}, {{4, 73, 8412, 0}, "1.21"},
                {{4, 73, 8252, 0}, "1.2"},  {{4, 72, 8164, 0}, "1.1b"}, {{4, 72, 7325, 0}, "1.1a"},
                {{4, 72, 7323, 0}, "1.1"},  {{4, 72, 7290, 0}, "1.0"}};
  // The rows must run from highest to lowest, since the first one reached wins: 4.74.9272.9 is
  // below 9273 but not below 8857, so it gives "1.32".
  for (const auto& s : seuils)
    if (v >= s.v) return s.nom;
  return "< 1.0";
}

std::string NavigateurConvivial(int aMajeur, int aMineur, int aRelease, int aBuild) {
  const Version v{aMajeur, aMineur, aRelease, aBuild};
  // The first row is also the upper limit: 6.0.2600.0 is named by the table, 6.0.2600.1 stops
  // here. A newer row at the top needs this limit raised with it.
  if (v > Version{6, 0, 2600, 0}) return "> Internet Explorer 6";
  static const struct {
    Version v;
    const char* nom;
  } lignes[] = {
      {{6, 0, 2600, 0}, "Internet Explorer 6 (Windows XP)"},
      {{6, 0, 2479, 6}, "Internet Explorer 6 Public Preview (Beta) Refresh"},
      {{6, 0, 2462, 0}, "Internet Explorer 6 Public Preview (Beta)"},
      {{5, 50, 4807, 2300}, "Internet Explorer 5.5 Service Pack 2"},
      {{5, 50, 4522, 1800}, "Internet Explorer 5.5 Service Pack 1"},
      {{5, 50, 4308, 2900}, "Internet Explorer 5.5 Advanced Security Privacy Beta"},
      {{5, 50, 4134, 600}, "Internet Explorer 5.5"},
      {{5, 50, 4134, 100}, "Internet Explorer 5.5 for Windows Me (4.90.3000)"},
      {{5, 50, 4030, 2400}, "Internet Explorer 5.5 & Internet Tools Beta"},
      {{5, 50, 3825, 1300}, "Internet Explorer 5.5 Developer Preview"},
      {{5, 0, 2919, 6307}, "Internet Explorer 5.01"},
      {{5, 0, 2919, 3800}, "Internet Explorer 5.01 (Windows 2000 RC2, build 5.00.2128)"},
      {{5, 0, 2919, 800}, "Internet Explorer 5.01 (Windows 2000 RC1, build 5.00.2072)"},
      {{5, 0, 2721, 1400}, "Internet Explorer 5.0 updated"},
      {{5, 0, 2614, 0}, "Internet Explorer 5.0b"},
      {{5, 0, 2314, 0}, "Internet Explorer 5.0a"},
      {{5, 0, 2014, 0}, "Internet Explorer 5.0"},
      {{5, 0, 910, 0}, "Internet Explorer 5 Beta (Beta 2)"},
      {{5, 0, 518, 0}, "Internet Explorer 5 Developer Preview (Beta 1)"},
      {{4, 72, 3612, 0}, "Internet Explorer 4.01 Service Pack 2 (SP2)"},
      {{4, 72, 3110, 0}, "Internet Explorer 4.01 Service Pack 1 (SP1)"},
      {{4, 72, 2106, 0}, "Internet Explorer 4.01"},
      {{4, 71, 1712, 0}, "Internet Explorer 4.0"},
      {{4, 71, 1008, 0}, "Internet Explorer 4.0 Platform Preview 2.0 (PP2)"},
      {{4, 71, 544, 0}, "Internet Explorer 4.0 Platform Preview 1.0 (PP1)"},
      {{4, 70, 1300, 0}, "Internet Explorer 3.02"},
      {{4, 70, 1215, 0}, "Internet Explorer 3.01"},
      {{4, 70, 1158, 0}, "Internet Explorer 3.0 (OSR2)"},
      {{4, 70, 1155, 0}, "Internet Explorer 3.0"},
      {{4, 40, 520, 0}, "Internet Explorer 2.0"},
      {{4, 40, 308, 0}, "Internet Explorer 1.0 (Plus!)"},
  };
  // Same descending search: 5.0.2723.2900 passes over the 5.0.2919 rows and stops at
  // 5.0.2721.1400, "Internet Explorer 5.0 updated".
  for (const auto& l : lignes)
    if (v >= l.v) return l.nom;
  return "< Internet Explorer 1.0 (Plus!)";
}

// The one record of the process, built on the first call; callers share it by reference.
EnvironnementAide& EnvAide() {
  static EnvironnementAide e;
  return e;
}

// Does not look at the Debug flag: callers decide whether to report. An empty RepertoireDebug
// silences it.
void EcrireRapportAide(std::string_view aFormat, std::initializer_list<FormatArg> aArguments) {
  const EnvironnementAide& e = EnvAide();
  if (e.RepertoireDebug.empty()) return;
  std::string ligne;
  // The raw format is compared, so a rule is recognised before any argument is put in.
  if (aFormat == "-" || aFormat == "=") {
    ligne.assign(80, aFormat[0]);
  } else {
    ligne = Format(aFormat, aArguments);
    // Here the formatted text decides. The mark is only a sign to leave out the time, so "!Date:
    // ..." is written as "Date: ...".
    if (!ligne.empty() && (ligne[0] == '!' || ligne[0] == '-' || ligne[0] == '='))
      ligne.erase(0, 1);
    else
      ligne = TimeToStr(Now()) + "   " + ligne;
  }
  ligne += "\r\n";
  // FichierRapport begins with "/" and RepertoireDebug has no final one, so they join directly.
  const std::string chemin = Cp1252VersUtf8(e.RepertoireDebug + e.FichierRapport);
  // The file is opened and closed for each line, and O_APPEND puts the line at the end. O_NOFOLLOW
  // refuses a link in place of the report. The mode given here applies only to a new file, hence
  // the fchmod that follows for an existing one.
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // an input/output error loses the line, nothing more
  ::fchmod(fd, 0600);
  // write may take only part of the line, so the loop resumes at the first byte not yet written;
  // an interrupted call is repeated.
  size_t fait = 0;
  while (fait < ligne.size()) {
    ssize_t n = ::write(fd, ligne.data() + fait, ligne.size() - fait);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    fait += static_cast<size_t>(n);
  }
  ::close(fd);
}

void InitialiserEnvironnementAide(const std::vector<std::string>& aArguments) {
  EnvironnementAide& e = EnvAide();
  // Starts from the defaults, so that a second call keeps nothing from the first.
  e = EnvironnementAide{};
  // 1. module and program folders, without the final separator
  e.RepertoireProgramme = RepertoireApplication();
  SupprimerFinale(e.RepertoireProgramme, '/');
  {
    char chemin[4096];
    // readlink adds no final zero, so the length it returns bounds the text.
    ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    e.NomCompletModule = n > 0 ? Utf8VersCp1252(std::string(chemin, static_cast<size_t>(n))) : std::string();
  }
  // "/opt/x/prog" gives the folder "/opt/x" and the name "prog"; without a slash the folder stays
  // empty.
  size_t p = e.NomCompletModule.rfind('/');
  e.RepertoireModule = p == std::string::npos ? std::string() : e.NomCompletModule.substr(0, p);
  e.NomModule = p == std::string::npos ? e.NomCompletModule : e.NomCompletModule.substr(p + 1);
  // 2. the program's data folder when it can be written to, else a private temporary one
  std::string dossier = e.RepertoireModule;
  if (const char* d = std::getenv("VESTRAL_DATA_DIR"); d && *d) dossier = Utf8VersCp1252(d);
  SupprimerFinale(dossier, '/');
  // Empty when neither folder can be had, which means no report at all.
  e.RepertoireDebug = RepertoireModifiable(dossier) ? dossier : RepertoireTemporaire();
  // 3. debug flag
  e.Debug = Existe(e.RepertoireModule + "/debug.debug");
  // The whole argument must match, in any case: "/Debug" counts, "/nodebug" does not.
  for (const std::string& a : aArguments)
    if (Majuscules(a) == "/DEBUG" || Majuscules(a) == "-DEBUG") e.Debug = true;
  // 4. help viewer version
  VersionFichier(CheminControleAideHtml(), e.VersionAide[0], e.VersionAide[1], e.VersionAide[2],
                 e.VersionAide[3], e.TexteVersionAide);
  // The version text, not the presence of a viewer, decides this: with VersionFichier leaving it
  // empty, the result is false even when xdg-open was found.
  e.AideInstallee = !e.TexteVersionAide.empty();
  e.VersionAideAffichee =
      e.AideInstallee ? VersionAideConviviale(e.VersionAide[0], e.VersionAide[1], e.VersionAide[2], e.VersionAide[3])
                      : std::string();
  // 5. browser component
  uint16_t v[4] = {0, 0, 0, 0};
  VersionFichier(RepertoireSysteme() + "/Shdocvw.dll", v[0], v[1], v[2], v[3], e.TexteVersionNavigateur);
  if (v[0] == 4 && v[1] <= 70 && v[2] == 0) {
    v[2] = v[3];
    v[3] = 0;
    e.TexteVersionNavigateur = Format("%d.%d.%d.%d", {v[0], v[1], v[2], v[3]});
  }
  e.NavigateurInstalle = !e.TexteVersionNavigateur.empty();
  e.NomNavigateur = e.NavigateurInstalle ? NavigateurConvivial(v[0], v[1], v[2], v[3]) : std::string();
  // 6. report
  if (e.RepertoireDebug.empty()) return;
  ::unlink(Cp1252VersUtf8(e.RepertoireDebug + e.FichierRapport).c_str());
  // The old report is removed before this test, so a run without debugging leaves no outdated one
  // behind.
  if (!e.Debug) return;
  struct utsname u {};
  int maj = 0, min = 0, build = 0;
  std::string systeme = "Linux";
  if (::uname(&u) == 0) {
    systeme = u.sysname;
    // "6.1.0-18-amd64" gives 6, 1 and 0; numbers that cannot be read stay 0.
    std::sscanf(u.release, "%d.%d.%d", &maj, &min, &build);
  }
  const std::string t = "\t";
  EcrireRapportAide("!Filename:             %s", {t + e.RepertoireDebug + e.FichierRapport});
  EcrireRapportAide("!Date:                 %s", {t + DateTimeToStr(Now())});
  EcrireRapportAide("!Operating System:      %s %d.%d.%d", {t + systeme, maj, min, build});
  // The program formats as in France whatever the process locale.
  EcrireRapportAide("!SysLocale.DefaultLCID: %s", {t + "0x040C"});
  EcrireRapportAide("!SysLocale.PriLangID:   %s", {t + "0x000C"});
  EcrireRapportAide("!SysLocale.SubLangID:   %s", {t + "0x0001"});
  EcrireRapportAide("!DecimalSeparator:      %s", {t + ","});
  EcrireRapportAide("-");
  EcrireRapportAide("!EXE Path =          %s", {t + e.NomCompletModule});
  // Values stay out: a service's command line carries its password.
  EcrireRapportAide("!Cmdline Param(s) =  %s", {t + std::to_string(aArguments.size())});
  EcrireRapportAide("!_RunDir =           %s", {t + e.RepertoireProgramme});
  EcrireRapportAide("!_ModuleName =       %s", {t + e.NomModule});
  EcrireRapportAide("!_ModuleDir =        %s", {t + e.RepertoireModule});
  EcrireRapportAide("-");
  EcrireRapportAide("!_hhInstalled =      %s", {t + (e.AideInstallee ? "YES" : "NO")});
  EcrireRapportAide("!_hhVerStr =         %s", {t + e.TexteVersionAide});
  EcrireRapportAide("!_hhFriendlyVerStr = %s", {t + e.VersionAideAffichee});
  EcrireRapportAide("-");
  EcrireRapportAide("!_ieInstalled =      %s", {t + (e.NavigateurInstalle ? "YES" : "NO")});
  EcrireRapportAide("!_ieVerStr =         %s", {t + e.TexteVersionNavigateur});
  EcrireRapportAide("!_ieFriendlyVerStr = %s", {t + e.NomNavigateur});
  EcrireRapportAide("=");
}

// The system separates the arguments with zero bytes, so blanks inside one are kept. The result is
// empty when the list cannot be opened.
std::vector<std::string> ArgumentsLigneCommande() {
  std::vector<std::string> v;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return v;
  std::string brut;
  char tampon[4096];
  for (ssize_t n; (n = ::read(fd, tampon, sizeof tampon)) > 0;) brut.append(tampon, static_cast<size_t>(n));
  ::close(fd);
  size_t debut = 0;
  // With < the zero byte after the last argument adds no empty entry, while an empty argument
  // between two others is kept.
  while (debut < brut.size()) {
    size_t fin = brut.find('\0', debut);
    if (fin == std::string::npos) fin = brut.size();
    v.push_back(Utf8VersCp1252(brut.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  if (!v.empty()) v.erase(v.begin());
  return v;
}

void InitialiserEnvironnementAideProcessus() { InitialiserEnvironnementAide(ArgumentsLigneCommande()); }
