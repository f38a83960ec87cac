/*
 * Registers the relay as a system service, removes it and reports its state, by writing files and
 * running systemctl. ParDefaut picks a back end; both check the service name, build the unit
 * through AvecReglages and TexteUniteService, and write through the base class's EcrireFichier,
 * which collects writes that are not guaranteed durable. The presence of the unit file decides
 * whether a service is already registered, so each Creer tests it before writing. Configuration
 * reads back the keys that TexteUniteService wrote, so the two must change together.
 * LireCredentialService is the other end of the credential: the running service calls it to get
 * what Creer stored.
 */
#include "platform/ServiceManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "platform/RegistreFichier.h"

// Handed to posix_spawnp so that started programs inherit this process's environment.
extern char** environ;

namespace ServiceManager_detail {

namespace fs = std::filesystem;

// Used as the file suffix, as the name in LoadCredential= and as the file name
// LireCredentialService opens. The last two must stay equal or the service finds no password.
const char* const kNomCredential = "motdepasse";
// The service's own account, state and runtime folders when root registers it.
const char* const kCompteService = "vestral-relais";
// Open descriptors the service may hold: one per post and per connection before its login, far
// past the 1,024 a session starts with (the relay's loop polls, so high descriptors serve).
const int kLimiteDescripteurs = 65536;
// The final slash matters: it keeps "/var/library" from passing as a subfolder, and cutting this
// prefix off leaves a relative name for StateDirectory=.
const char* const kRacineEtats = "/var/lib/";

// A settings store folder of the registering account (that of a named service's account).
std::string ReglagesParDefaut(const DescriptionService& d) {
  if (!d.RepertoireReglages.empty()) return d.RepertoireReglages;
  return fs::path(TRegistreFichier::Chemin()).parent_path().string();
}

// Nothing means the file could not be opened; an existing empty file gives an empty string.
std::optional<std::string> LireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The key must start the line, so looking for "User" skips "DynamicUser=yes". The first match wins
// whatever its section, and a missing key looks the same as an empty value. It serves for unit
// files and for the output of systemctl show alike.
std::string ValeurCle(const std::string& texte, const std::string& cle) {
  std::istringstream lignes(texte);
  std::string ligne;
  const std::string prefixe = cle + "=";
  while (std::getline(lignes, ligne)) {
    if (ligne.rfind(prefixe, 0) == 0) return ligne.substr(prefixe.size());
  }
  return {};
}

std::optional<ConfigurationService> ConfigurationDepuisUnite(const std::string& texte) {
  ConfigurationService c;
  c.Compte = ValeurCle(texte, "User");
  // systemd runs a system unit without User= as root.
  if (c.Compte.empty()) c.Compte = "root";
  // A dynamic account exists only while the manager runs the service: root,
  // who registered it, is the account that may also start it by hand.
  if (ValeurCle(texte, "DynamicUser") == "yes" && NomUtilisateurCourant() == "root") c.Compte = "root";
  c.LigneCommande = ValeurCle(texte, "ExecStart");
  return c;
}

// A service under a named account keeps the settings store of that account: it
// is made now (0700, by that account), since the service may not create folders in a home.
DescriptionService AvecReglages(DescriptionService d) {
  // Root's description passes unchanged: under a dynamic account, TexteUniteService puts the
  // settings inside the data folder instead.
  if (d.Utilisateur.empty() || d.Utilisateur == "root") return d;
  d.RepertoireReglages = ReglagesParDefaut(d);
  std::error_code ec;
  // create_directories returns true only when it made the folder, so an existing one keeps its
  // permissions. The 0700 mode goes to the last folder of the path, not to parents created on the
  // way.
  if (fs::create_directories(d.RepertoireReglages, ec)) fs::permissions(d.RepertoireReglages, fs::perms::owner_all, ec);
  return d;
}

// The name becomes part of file paths and of a unit name, so a slash or a space is refused. At the
// limit of 200, adding ".motdepasse" gives 211 characters, within the 255 that Linux file systems
// commonly allow.
bool NomServiceValide(const std::string& nom) {
  if (nom.empty() || nom.size() > 200) return false;
  for (char c : nom) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return nom != "." && nom != "..";
}

// Keeps three files per service in one folder: unit, credential and state word. It starts nothing,
// and it writes the state only at a first registration; after that it just reads it.
class ServiceManagerDossier : public ServiceManager {
 public:
  explicit ServiceManagerDossier(std::string repertoire) : repertoire_(std::move(repertoire)) {}

  bool Disponible() const override { return true; }

  bool Creer(const DescriptionService& d, std::string& erreur) override {
    if (!NomServiceValide(d.Nom)) {
      erreur = "nom de service invalide";
      return false;
    }
    // Emptied here so that the list describes this registration and not an earlier one made with
    // the same object.
    FNonGaranties.clear();
    std::error_code ec;
    fs::create_directories(repertoire_, ec);
    // Over an existing registration the configuration is replaced; its state stays.
    const bool existait = fs::exists(Unite(d.Nom), ec);
    const DescriptionService u = AvecReglages(d);
    // The chain stops at the first failure. The credential comes before the unit that names it,
    // and "inactive" is written only for a new service, so registering again does not make a
    // running relay look stopped.
    return EcrireFichier(FichierCredential(d.Nom), d.MotDePasseCode, 0600, erreur) &&
           EcrireFichier(Unite(d.Nom), TexteUniteService(u, FichierCredential(d.Nom)), 0644, erreur) &&
           (existait || EcrireFichier(Etats(d.Nom), "inactive\n", 0644, erreur));
  }

  bool Supprimer(const std::string& nom, std::string& erreur) override {
    if (!NomServiceValide(nom) || !fs::exists(Unite(nom))) {
      erreur = "le service " + nom + " n'existe pas";
      return false;
    }
    std::error_code ec;
    // The unit goes last because it is what marks the service as existing: if its removal fails,
    // Supprimer can be called again and still passes the check above.
    fs::remove(FichierCredential(nom), ec);
    fs::remove(Etats(nom), ec);
    if (!fs::remove(Unite(nom), ec) || ec) {
      erreur = "suppression impossible : " + ec.message();
      return false;
    }
    return true;
  }

  int Etat(const std::string& nom) const override {
    if (!NomServiceValide(nom) || !fs::exists(Unite(nom))) return 0;
    auto texte = LireFichier(Etats(nom));
    // A registered service without a readable state file counts as stopped (1), whereas one
    // without a unit gives 0.
    if (!texte) return 1;
    std::string mot = *texte;
    while (!mot.empty() && (mot.back() == '\n' || mot.back() == '\r' || mot.back() == ' ')) mot.pop_back();
    // The comparison is exact, hence the trimming: "inactive\n" becomes "inactive" and gives 1.
    return EtatDepuisActiveState(mot);
  }

  std::optional<ConfigurationService> Configuration(const std::string& nom) const override {
    if (!NomServiceValide(nom)) return std::nullopt;
    auto texte = LireFichier(Unite(nom));
    if (!texte) return std::nullopt;
    return ConfigurationDepuisUnite(*texte);
  }

  std::string FichierCredential(const std::string& nom) const override {
    return repertoire_ + "/" + nom + "." + kNomCredential;
  }

 private:
  std::string Unite(const std::string& nom) const { return repertoire_ + "/" + nom + ".service"; }
  std::string Etats(const std::string& nom) const { return repertoire_ + "/" + nom + ".state"; }

  std::string repertoire_;
};

// Drives the real service manager. Writing its folders and enabling units needs root's rights;
// failures come back as a reason in erreur.
class ServiceManagerSystemd : public ServiceManager {
 public:
  bool Disponible() const override {
    std::error_code ec;
    // The folder exists only when systemd is the running init; the command then shows that
    // systemctl itself can be started.
    return fs::exists("/run/systemd/system", ec) && ExecuterProgramme({"systemctl", "--version"}) == 0;
  }

  bool Creer(const DescriptionService& d, std::string& erreur) override {
    if (!NomServiceValide(d.Nom)) {
      erreur = "nom de service invalide";
      return false;
    }
    // Tested before anything is written, so a refusal leaves an existing registration untouched.
    // When the description is accepted, this also empties erreur.
    if (erreur = RefusDescriptionService(d); !erreur.empty()) return false;
    FNonGaranties.clear();
    std::error_code ec;
    // Over an existing registration the configuration is replaced (and kept on failure).
    const bool existait = fs::exists(Unite(d.Nom), ec);
    // The mode is set on each call, so a folder that already existed is closed to other accounts
    // too. The manager, running as root, reads the credential and passes it on, so the service's
    // account needs no access here.
    fs::create_directories(kRepertoireCredentials, ec);
    ::chmod(kRepertoireCredentials, 0700);
    if (!EcrireFichier(FichierCredential(d.Nom), d.MotDePasseCode, 0600, erreur)) return false;
    const DescriptionService u = AvecReglages(d);
    if (!EcrireFichier(Unite(d.Nom), TexteUniteService(u, FichierCredential(d.Nom)), 0644, erreur)) {
      // With an earlier registration the credential stays, because the unit still in place names
      // the same path.
      if (!existait) fs::remove(FichierCredential(d.Nom), ec);
      return false;
    }
    // The reload makes systemd reread the unit file, and enable links it into the boot target.
    // Neither starts the service.
    if (ExecuterProgramme({"systemctl", "daemon-reload"}) != 0 ||
        ExecuterProgramme({"systemctl", "enable", d.Nom + ".service"}) != 0) {
      erreur = "systemctl n'a pas pu activer le service " + d.Nom;
      if (!existait) {
        // Undoes a first registration only; the second reload makes systemd forget the unit just
        // deleted.
        fs::remove(Unite(d.Nom), ec);
        fs::remove(FichierCredential(d.Nom), ec);
        ExecuterProgramme({"systemctl", "daemon-reload"});
      }
      return false;
    }
    return true;
  }

  bool Supprimer(const std::string& nom, std::string& erreur) override {
    std::error_code ec;
    if (!NomServiceValide(nom) || !fs::exists(Unite(nom), ec)) {
      erreur = "le service " + nom + " n'existe pas";
      return false;
    }
    // Removes the boot link while the unit file is still there. The result is ignored so that a
    // failure here does not block the removal, and a running service is not stopped by it.
    ExecuterProgramme({"systemctl", "disable", nom + ".service"});
    if (!fs::remove(Unite(nom), ec) || ec) {
      erreur = "suppression impossible : " + ec.message();
      return false;
    }
    // Deleted after the unit: if the unit could not be removed, the service it describes still has
    // its password.
    fs::remove(FichierCredential(nom), ec);
    ExecuterProgramme({"systemctl", "daemon-reload"});
    return true;
  }

  int Etat(const std::string& nom) const override {
    if (!NomServiceValide(nom)) return 0;
    std::string sortie;
    // systemctl show also succeeds for a unit it does not know, reporting LoadState=not-found, so
    // the exit status alone proves nothing. For example, "LoadState=loaded" with
    // "ActiveState=active" gives 4.
    if (ExecuterProgramme({"systemctl", "show", "-p", "LoadState", "-p", "ActiveState", nom + ".service"},
                          &sortie) != 0)
      return 0;
    if (ValeurCle(sortie, "LoadState") != "loaded") return 0;
    return EtatDepuisActiveState(ValeurCle(sortie, "ActiveState"));
  }

  std::optional<ConfigurationService> Configuration(const std::string& nom) const override {
    if (!NomServiceValide(nom)) return std::nullopt;
    // Read from the file and not asked of systemd, so it shows the text on disk even if no reload
    // has followed.
    auto texte = LireFichier(Unite(nom));
    if (!texte) return std::nullopt;
    return ConfigurationDepuisUnite(*texte);
  }

  std::string FichierCredential(const std::string& nom) const override {
    return std::string(kRepertoireCredentials) + "/" + nom + "." + kNomCredential;
  }

 private:
  static constexpr const char* kRepertoireCredentials = "/etc/vestral-relais";
  static std::string Unite(const std::string& nom) { return "/etc/systemd/system/" + nom + ".service"; }
};

}  // namespace ServiceManager_detail

bool ServiceManager::EcrireFichier(const std::string& chemin, const std::string& octets, mode_t mode,
                                   std::string& erreur) {
  std::string lAvertissement;
  // Two outcomes are kept apart: an error means failure and returns false, while a warning means
  // the file was replaced without a durability guarantee, so it is noted and the call succeeds.
  if (!RemplacerFichierAtomique(chemin, octets, mode, &erreur, &lAvertissement)) return false;
  if (!lAvertissement.empty()) FNonGaranties.push_back({Utf8VersCp1252(chemin), Utf8VersCp1252(lAvertissement)});
  return true;
}

std::unique_ptr<ServiceManager> ServiceManager::Dossier(const std::string& repertoire) {
  return std::make_unique<ServiceManager_detail::ServiceManagerDossier>(repertoire);
}

std::unique_ptr<ServiceManager> ServiceManager::Systemd() {
  return std::make_unique<ServiceManager_detail::ServiceManagerSystemd>();
}

std::unique_ptr<ServiceManager> ServiceManager::ParDefaut() {
  const char* dossier = std::getenv("VESTRAL_SERVICE_DIR");
  // An empty variable counts as unset and leads to systemd.
  if (dossier != nullptr && *dossier != '\0') return Dossier(dossier);
  return Systemd();
}

// Percent and dollar signs are doubled because systemd would expand them: 50%$A becomes "50%%$$A"
// with its quotes. An empty word gives a pair of quotes, so it survives as an argument.
std::string MotExecStart(const std::string& mot) {
  std::string r = "\"";
  for (char c : mot) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '%': r += "%%"; break;
      case '$': r += "$$"; break;
      // A raw line break would end the ExecStart= setting in the middle of the word.
      case '\n': r += "\\n"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

namespace ServiceManager_detail {

// A path as the whole value of a setting (WorkingDirectory=): specifiers escaped.
std::string CheminBrut(const std::string& chemin) {
  std::string r;
  for (char c : chemin) {
    // "/srv/50%" becomes "/srv/50%%". No quotes are added, since the setting takes the rest of the
    // line as one path.
    if (c == '%') r += '%';
    r += c;
  }
  return r;
}

// One path of a list setting: quoted, specifiers escaped.
std::string CheminUnite(const std::string& chemin) {
  std::string r = "\"";
  for (char c : chemin) {
    // The escape goes in before the character itself. A dollar sign is left alone, unlike in
    // MotExecStart, because Environment= and the path lists do not expand variables.
    if (c == '"' || c == '\\') r += '\\';
    if (c == '%') r += '%';
    r += c;
  }
  return r + "\"";
}

// "/var/lib/x//" becomes "/var/lib/x", while "/" and an empty path stay as they are. "/var/lib/"
// loses its slash too and so no longer counts as a folder under that root.
std::string SansBarreFinale(std::string chemin) {
  while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
  return chemin;
}

// Compares text without reading the disk; racine must end with a slash. The path must be longer
// than the root, and one with a component starting with ".." or equal to "." in its middle is
// rejected: "/var/lib/../etc" is not under "/var/lib/".
bool SousDossier(const std::string& chemin, const std::string& racine) {
  return chemin.size() > racine.size() && chemin.compare(0, racine.size(), racine) == 0 &&
         chemin.find("/..") == std::string::npos && chemin.find("/./") == std::string::npos;
}

}  // namespace ServiceManager_detail

std::string RefusDescriptionService(const DescriptionService& d) {
  using namespace ServiceManager_detail;
  const bool racine = d.Utilisateur.empty() || d.Utilisateur == "root";
  const std::string donnees = SansBarreFinale(d.RepertoireDonnees);
  // An empty folder is accepted because TexteUniteService then chooses one under /var/lib itself.
  if (!racine || donnees.empty() || SousDossier(donnees, kRacineEtats)) return {};
  // The literals are split after \xE9 where an "e" follows: a hex escape takes in every hex digit
  // after it, so "\xE9es" would not be the intended byte.
  return "enregistr\xE9 par root, le service tourne sous un compte \xE0 lui, qui ne peut avoir ses donn\xE9"
         "es que sous /var/lib : choisir un dossier de donn\xE9"
         "es sous /var/lib (VESTRAL_DATA_DIR) ou enregistrer le service sous un autre compte (" +
         donnees + " refus\xE9)";
}

// Three values steer the text: etat, the folder name relative to /var/lib, is set when systemd
// manages the data folder; dynamique when root registers such a service; reglages is the settings
// folder. Root with no data folder gives etat "vestral-relais", data in /var/lib/vestral-relais
// and settings in its "reglages" subfolder. A named account with /srv/d leaves etat empty, so that
// folder must be opened by ReadWritePaths= below.
std::string TexteUniteService(const DescriptionService& d, const std::string& fichierCredential) {
  using namespace ServiceManager_detail;
  std::string execStart;
  for (const auto& a : d.Arguments) {
    if (!execStart.empty()) execStart += ' ';
    execStart += MotExecStart(a);
  }
  const bool racine = d.Utilisateur.empty() || d.Utilisateur == "root";
  // The data folder: a state folder the manager makes and gives to the service's
  // account, unless an account other than root gave a folder of its own (root's
  // folder elsewhere than under /var/lib is refused before this text is written).
  std::string donnees = SansBarreFinale(d.RepertoireDonnees), etat;
  if (donnees.empty()) {
    etat = kCompteService;
    donnees = kRacineEtats + etat;
  } else if (racine && SousDossier(donnees, kRacineEtats)) {
    // StateDirectory= wants a path relative to /var/lib: "/var/lib/relais/a" gives "relais/a".
    etat = donnees.substr(std::string(kRacineEtats).size());
  }
  const bool dynamique = racine && !etat.empty();
  std::string reglages = dynamique ? donnees + "/reglages" : SansBarreFinale(d.RepertoireReglages);
  const std::string programme = d.Arguments.empty() ? std::string() : d.Arguments[0];
  // ProtectHome=yes hides /home and /root, so a program stored there could not be launched; this
  // case falls back to read-only.
  const bool programmeDansHome = SousDossier(programme, "/home/") || SousDossier(programme, "/root/");

  std::string t;
  t += "[Unit]\n";
  t += "Description=" + d.NomAffiche + "\n";
  t += "After=network-online.target\n";
  t += "Wants=network-online.target\n\n";
  t += "[Service]\n";
  t += "Type=simple\n";
  t += "ExecStart=" + execStart + "\n";
  // Soft and hard alike: the system-call filter below keeps the relay from raising its own.
  t += "LimitNOFILE=" + std::to_string(kLimiteDescripteurs) + "\n";
  t += "LoadCredential=" + std::string(kNomCredential) + ":" + fichierCredential + "\n";
  if (dynamique) {
    t += "DynamicUser=yes\n";
    t += "User=" + std::string(kCompteService) + "\n";
  } else {
    t += "User=" + (racine ? std::string("root") : d.Utilisateur) + "\n";
  }
  if (!etat.empty()) {
    t += "StateDirectory=" + CheminUnite(etat) + "\n";
    t += "StateDirectoryMode=0750\n";
  }
  t += "RuntimeDirectory=" + std::string(kCompteService) + "\n";
  t += "RuntimeDirectoryMode=0700\n";
  t += "WorkingDirectory=" + CheminBrut(donnees) + "\n";
  t += "Environment=" + CheminUnite("VESTRAL_DATA_DIR=" + donnees) + "\n";
  if (!reglages.empty()) t += "Environment=" + CheminUnite("VESTRAL_CONFIG_DIR=" + reglages) + "\n";
  t += "Environment=" + CheminUnite("VESTRAL_RUNTIME_DIR=/run/" + std::string(kCompteService)) + "\n";
  t += "UMask=0027\n";
  // Confinement: what the relay does is read its program, write its folders,
  // listen and connect over IP, and resolve names.
  t += "NoNewPrivileges=yes\n";
  // An empty value clears the set, leaving the service no capability at all.
  t += "CapabilityBoundingSet=\n";
  t += "AmbientCapabilities=\n";
  t += "ProtectSystem=strict\n";
  std::string ecriture;
  if (etat.empty()) ecriture += " " + CheminUnite(donnees);
  // The leading dash tells systemd to ignore the path if it does not exist; otherwise a missing
  // settings folder would keep the service from starting.
  if (!dynamique && !reglages.empty()) ecriture += " " + CheminUnite("-" + reglages);
  // substr(1) drops the first separator. State and runtime folders need no entry, since systemd
  // keeps them writable under ProtectSystem=strict.
  if (!ecriture.empty()) t += "ReadWritePaths=" + ecriture.substr(1) + "\n";
  // A named account may keep its data, settings or program in a home: read-only there.
  t += std::string("ProtectHome=") + (dynamique && !programmeDansHome ? "yes" : "read-only") + "\n";
  t += "PrivateTmp=yes\n";
  t += "PrivateDevices=yes\n";
  t += "PrivateMounts=yes\n";
  t += "PrivateUsers=yes\n";
  t += "ProtectClock=yes\n";
  t += "ProtectHostname=yes\n";
  t += "ProtectKernelTunables=yes\n";
  t += "ProtectKernelModules=yes\n";
  t += "ProtectKernelLogs=yes\n";
  t += "ProtectControlGroups=yes\n";
  t += "ProtectProc=invisible\n";
  t += "ProcSubset=pid\n";
  t += "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n";
  t += "RestrictNamespaces=yes\n";
  t += "RestrictRealtime=yes\n";
  t += "RestrictSUIDSGID=yes\n";
  t += "LockPersonality=yes\n";
  t += "MemoryDenyWriteExecute=yes\n";
  t += "RemoveIPC=yes\n";
  t += "SystemCallArchitectures=native\n";
  t += "SystemCallFilter=@system-service\n";
  // The tilde subtracts these groups from the list allowed just above, so the order of the two
  // lines matters.
  t += "SystemCallFilter=~@privileged @resources\n";
  // A blocked call fails with EPERM instead of killing the process.
  t += "SystemCallErrorNumber=EPERM\n";
  t += "Restart=on-failure\n\n";
  t += "[Install]\n";
  // Without this target, systemctl enable would have nothing to link.
  t += "WantedBy=multi-user.target\n";
  return t;
}

// A failed unit counts as stopped and a reloading one as running, since it still serves. An empty
// or unknown word gives 0.
int EtatDepuisActiveState(const std::string& etat) {
  if (etat == "inactive" || etat == "failed") return 1;
  if (etat == "activating") return 2;
  if (etat == "deactivating") return 3;
  if (etat == "active" || etat == "reloading") return 4;
  return 0;
}

std::string NomUtilisateurCourant() {
  struct passwd pw{};
  struct passwd* resultat = nullptr;
  std::vector<char> tampon(4096);
  // Uses the effective user. If the account has no entry, or the entry does not fit the buffer,
  // the numeric id is returned as text. pw_name points into tampon, so it is copied into the
  // result before the buffer goes away.
  if (getpwuid_r(geteuid(), &pw, tampon.data(), tampon.size(), &resultat) == 0 && resultat != nullptr)
    return pw.pw_name;
  return std::to_string(geteuid());
}

std::optional<std::string> LireCredentialService() {
  const char* dossier = std::getenv("CREDENTIALS_DIRECTORY");
  if (dossier == nullptr || *dossier == '\0') return std::nullopt;
  auto texte = ServiceManager_detail::LireFichier(std::string(dossier) + "/" + ServiceManager_detail::kNomCredential);
  // An empty credential is returned as an empty string, distinct from having none. Line endings
  // are dropped so that a file ending in a newline gives the same password.
  if (!texte) return std::nullopt;
  while (!texte->empty() && (texte->back() == '\n' || texte->back() == '\r')) texte->pop_back();
  return texte;
}

int ExecuterProgramme(const std::vector<std::string>& arguments, std::string* sortie) {
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  // These pointers refer to the caller's strings, which outlive the call; the cast only satisfies
  // the signature of posix_spawnp.
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int tube[2] = {-1, -1};
  // Close-on-exec keeps the child from holding stray pipe ends; the copy that dup2 makes onto
  // standard output loses that flag and stays open.
  if (::pipe2(tube, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (sortie != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, tube[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[1]);
  if (rc != 0) {
    ::close(tube[0]);
    return -1;
  }
  char tampon[4096];
  ssize_t n;
  // read returns 0 once all write ends are closed, which is why the parent closed its own first.
  // Reading comes before waitpid because a child that fills the pipe would block and never exit.
  while ((n = ::read(tube[0], tampon, sizeof tampon)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Appended, so whatever the caller's string already held stays in front.
    if (sortie != nullptr) sortie->append(tampon, static_cast<std::size_t>(n));
  }
  ::close(tube[0]);
  int statut = 0;
  while (::waitpid(pid, &statut, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A program ended by a signal also gives -1, the same as one that did not start.
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}
