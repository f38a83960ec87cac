/*
 * Exercises service registration through a back end kept in a temporary folder, so the unit,
 * credential and state files can be read back and compared. Relais supplies a base description;
 * tests alter it and hand it to Creer, which writes the files, or to TexteUniteService, which only
 * renders the text. Directives and Une turn such a text into keys and values that can be checked
 * one by one. Further tests cover ExecStart quoting, state numbers, credential reading, running
 * programs and the list of writes that could not be synced.
 */
#include "platform/ServiceManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/FichierAtomique.h"

namespace ServiceManager_test_detail {

namespace fs = std::filesystem;

// Owns a fresh directory and deletes it with its whole content on destruction. Tests declare it
// before the manager, so the manager is destroyed first and the folder exists for as long as the
// manager does.
class DossierTemporaire {
 public:
  DossierTemporaire() {
    // mkdtemp overwrites the six X characters in place, which is why this is a writable array and
    // not a pointer to the literal.
    char modele[] = "/tmp/vestral-service-XXXXXX";
    chemin_ = ::mkdtemp(modele);
  }
  ~DossierTemporaire() { fs::remove_all(chemin_); }
  const std::string& Chemin() const { return chemin_; }

 private:
  std::string chemin_;
};

// A file that cannot be opened reads as an empty string, so a missing file appears as a failed
// comparison and not as an error.
std::string Lire(const std::string& chemin) {
  std::ifstream f(chemin);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The program path contains a space, so every ExecStart built from it also exercises quoting.
// Utilisateur and RepertoireReglages keep their defaults; tests that need them set them
// afterwards.
DescriptionService Relais(const std::string& donnees) {
  DescriptionService d;
  d.Nom = "RelaisZELT80Service";
  d.NomAffiche = "Tarvelle - Relais ZELT80";
  d.Arguments = {"/opt/mon relais/vestral-relais", "127.0.0.1", "49200"};
  d.MotDePasseCode = "0A1B2C3D4E5F";
  d.RepertoireDonnees = donnees;
  return d;
}

TEST(ServiceManager, FolderBackEndInstallsQueriesAndRemoves) {
  DossierTemporaire dossier;
  auto sm = ServiceManager::Dossier(dossier.Chemin());
  std::string erreur;

  // 0 stands for a name that is not registered; after Creer the same call gives 1, registered but
  // not running.
  EXPECT_EQ(sm->Etat("RelaisZELT80Service"), 0);
  ASSERT_TRUE(sm->Creer(Relais("/var/lib/vestral"), erreur)) << erreur;
  EXPECT_EQ(sm->Etat("RelaisZELT80Service"), 1);

  // The password lives only in the 0600 credential file, never in the unit.
  const std::string unite = Lire(dossier.Chemin() + "/RelaisZELT80Service.service");
  // An empty unit would pass this check too, but the searches below would then fail and reveal it.
  EXPECT_EQ(unite.find("0A1B2C3D4E5F"), std::string::npos);
  // Each word has its own pair of quotes, so the space in the path does not split it. The newline
  // closing the pattern proves that no further argument follows the port.
  EXPECT_NE(unite.find("ExecStart=\"/opt/mon relais/vestral-relais\" \"127.0.0.1\" \"49200\"\n"), std::string::npos);
  EXPECT_NE(unite.find("LoadCredential=motdepasse:" + sm->FichierCredential("RelaisZELT80Service")),
            std::string::npos);
  EXPECT_NE(unite.find("Description=Tarvelle - Relais ZELT80\n"), std::string::npos);
  // The leading newline ties the key to the start of a line, so a longer key that merely ends in
  // LimitNOFILE cannot match.
  EXPECT_NE(unite.find("\nLimitNOFILE=65536\n"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat(sm->FichierCredential("RelaisZELT80Service").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions: read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Lire(sm->FichierCredential("RelaisZELT80Service")), "0A1B2C3D4E5F");

  auto config = sm->Configuration("RelaisZELT80Service");
  ASSERT_TRUE(config.has_value());
  // The expected account depends on who runs the test: root gets "root", while another user gets
  // the account name written in the unit.
  EXPECT_EQ(config->Compte, NomUtilisateurCourant() == "root" ? "root" : "vestral-relais");

  // A second registration replaces the configuration and keeps the state.
  { std::ofstream(dossier.Chemin() + "/RelaisZELT80Service.state") << "active\n"; }
  // The same Nom makes the next Creer a replacement. Address, port and password all differ from
  // the first registration, so a value left over from it would show.
  auto autre = Relais("/var/lib/vestral");
  autre.Arguments = {"/opt/mon relais/vestral-relais", "127.0.0.2", "49300"};
  autre.MotDePasseCode = "FFEE";
  ASSERT_TRUE(sm->Creer(autre, erreur)) << erreur;
  EXPECT_NE(Lire(dossier.Chemin() + "/RelaisZELT80Service.service").find("\"127.0.0.2\" \"49300\""), std::string::npos);
  EXPECT_EQ(Lire(sm->FichierCredential("RelaisZELT80Service")), "FFEE");
  // 4 is the number for "active", the word put in the state file above; had Creer rewritten that
  // file as for a new service, this would be 1.
  EXPECT_EQ(sm->Etat("RelaisZELT80Service"), 4);

  ASSERT_TRUE(sm->Supprimer("RelaisZELT80Service", erreur)) << erreur;
  EXPECT_EQ(sm->Etat("RelaisZELT80Service"), 0);
  EXPECT_FALSE(fs::exists(sm->FichierCredential("RelaisZELT80Service")));
  // A second removal finds nothing registered and has to report failure, not succeed silently.
  EXPECT_FALSE(sm->Supprimer("RelaisZELT80Service", erreur));
}

TEST(ServiceManager, UserIsWrittenAndReadBack) {
  DossierTemporaire dossier;
  auto sm = ServiceManager::Dossier(dossier.Chemin());
  auto d = Relais("");
  d.Utilisateur = "vestral";
  std::string erreur;
  // Nothing in the test creates this folder, so its presence at the end proves that Creer did.
  // Being inside the temporary folder, it is deleted along with it.
  d.RepertoireReglages = dossier.Chemin() + "/reglages";
  ASSERT_TRUE(sm->Creer(d, erreur)) << erreur;
  EXPECT_EQ(sm->Configuration("RelaisZELT80Service")->Compte, "vestral");
  // The settings store of the account exists before the service first runs (it may not create it).
  EXPECT_TRUE(fs::is_directory(d.RepertoireReglages));
}

// The directives of a rendered unit, one value a line for each key.
std::multimap<std::string, std::string> Directives(const std::string& aUnite) {
  // A multimap, because keys such as Environment occur several times, and equal keys keep the
  // order in which they were inserted. Only the first '=' splits a line: Environment="A=b" gives
  // the key Environment and the value "A=b" with its quotes. Section headers are dropped, so the
  // section a key stands in is not checked.
  std::multimap<std::string, std::string> r;
  std::istringstream lignes(aUnite);
  std::string l;
  while (std::getline(lignes, l))
    if (auto p = l.find('='); p != std::string::npos && l[0] != '[') r.emplace(l.substr(0, p), l.substr(p + 1));
  return r;
}

// Demands exactly one value for the key. With none or several it returns a text such as "<0
// valeurs>" or "<2 valeurs>", which matches no expected value and puts the count into the failure
// message.
std::string Une(const std::multimap<std::string, std::string>& aDirectives, const std::string& aCle) {
  auto [debut, fin] = aDirectives.equal_range(aCle);
  if (debut == fin || std::next(debut) != fin) return "<" + std::to_string(std::distance(debut, fin)) + " valeurs>";
  return debut->second;
}

TEST(ServiceManager, TheUnitRunsConfinedUnderAnAccountOfItsOwn) {
  // Confinement common to every render.
  const std::map<std::string, std::string> communes = {{"NoNewPrivileges", "yes"},
                                                       {"CapabilityBoundingSet", ""},
                                                       {"AmbientCapabilities", ""},
                                                       {"ProtectSystem", "strict"},
                                                       {"PrivateTmp", "yes"},
                                                       {"UMask", "0027"},
                                                       {"RestrictAddressFamilies", "AF_INET AF_INET6 AF_UNIX"},
                                                       {"PrivateDevices", "yes"},
                                                       {"ProtectKernelTunables", "yes"},
                                                       {"ProtectControlGroups", "yes"},
                                                       {"RestrictSUIDSGID", "yes"},
                                                       {"SystemCallArchitectures", "native"},
                                                       {"RuntimeDirectory", "vestral-relais"},
                                                       {"Environment", ""}};  // checked apart
  // Keys in attendues must occur exactly once with the given value, keys in absentes must not
  // occur at all, and environnement lists the Environment values in the order the unit writes
  // them.
  struct TCas {
    const char* nom;
    std::string utilisateur, donnees;
    std::map<std::string, std::string> attendues;
    std::vector<std::string> absentes;
    std::vector<std::string> environnement;
  };
  // In the second case the trailing slash has to vanish: "/var/lib/relais ecole/" gives the state
  // folder "relais ecole" and a data path without the slash. In ReadWritePaths, the "-" before a
  // path tells systemd to ignore it when it does not exist.
  const std::vector<TCas> cas = {
      {"root: a dynamic account, its state folder",
       "",
       "",
       {{"DynamicUser", "yes"},
        {"User", "vestral-relais"},
        {"StateDirectory", "\"vestral-relais\""},
        {"ProtectHome", "yes"},
        {"WorkingDirectory", "/var/lib/vestral-relais"}},
       {"ReadWritePaths"},
       {"\"VESTRAL_DATA_DIR=/var/lib/vestral-relais\"", "\"VESTRAL_CONFIG_DIR=/var/lib/vestral-relais/reglages\"",
        "\"VESTRAL_RUNTIME_DIR=/run/vestral-relais\""}},
      {"root, a data folder under /var/lib",
       "root",
       "/var/lib/relais ecole/",
       {{"DynamicUser", "yes"}, {"StateDirectory", "\"relais ecole\""}},
       {"ReadWritePaths"},
       {"\"VESTRAL_DATA_DIR=/var/lib/relais ecole\"", "\"VESTRAL_CONFIG_DIR=/var/lib/relais ecole/reglages\"",
        "\"VESTRAL_RUNTIME_DIR=/run/vestral-relais\""}},
      {"a plain account: its own, its data folder and settings writable",
       "vestral",
       "/home/vestral/relais",
       {{"User", "vestral"},
        {"ProtectHome", "read-only"},
        {"ReadWritePaths", "\"/home/vestral/relais\" \"-/home/vestral/.config/vestral\""}},
       {"DynamicUser", "StateDirectory"},
       {"\"VESTRAL_DATA_DIR=/home/vestral/relais\"", "\"VESTRAL_CONFIG_DIR=/home/vestral/.config/vestral\"",
        "\"VESTRAL_RUNTIME_DIR=/run/vestral-relais\""}},
      {"a plain account without a data folder: a state folder",
       "vestral",
       "",
       {{"User", "vestral"},
        {"StateDirectory", "\"vestral-relais\""},
        {"ReadWritePaths", "\"-/home/vestral/.config/vestral\""}},
       {"DynamicUser"},
       {"\"VESTRAL_DATA_DIR=/var/lib/vestral-relais\"", "\"VESTRAL_CONFIG_DIR=/home/vestral/.config/vestral\"",
        "\"VESTRAL_RUNTIME_DIR=/run/vestral-relais\""}},
  };
  for (const auto& c : cas) {
    auto d = Relais(c.donnees);
    d.Utilisateur = c.utilisateur;
    // Only a plain account gets a settings folder of its own. For an empty or root user it stays
    // unset, and the expected VESTRAL_CONFIG_DIR is then "reglages" below the state folder.
    if (!c.utilisateur.empty() && c.utilisateur != "root") d.RepertoireReglages = "/home/vestral/.config/vestral";
    const auto unite = Directives(TexteUniteService(d, "/etc/vestral-relais/RelaisZELT80Service.motdepasse"));
    for (const auto& [cle, valeur] : communes)
      if (cle != "Environment") EXPECT_EQ(Une(unite, cle), valeur) << c.nom << ": " << cle;
    for (const auto& [cle, valeur] : c.attendues) EXPECT_EQ(Une(unite, cle), valeur) << c.nom << ": " << cle;
    for (const auto& cle : c.absentes) EXPECT_EQ(unite.count(cle), 0u) << c.nom << ": " << cle;
    std::vector<std::string> env;
    // Equal keys come out in insertion order, so the comparison with the expected vector checks
    // the order of the lines as well as their content.
    for (auto [i, f] = unite.equal_range("Environment"); i != f; ++i) env.push_back(i->second);
    EXPECT_EQ(env, c.environnement) << c.nom;
    EXPECT_EQ(Une(unite, "LoadCredential"), "motdepasse:/etc/vestral-relais/RelaisZELT80Service.motdepasse") << c.nom;
    // This key is written on two lines, so Une, which accepts a single value, cannot check it;
    // only the number of lines is compared.
    EXPECT_EQ(unite.count("SystemCallFilter"), 2u) << c.nom;
  }
}

// Root giving a data folder a dynamic account cannot own would make a systemd service that
// runs as root: refused with the reason; under /var/lib, or given by another account, the
// unit runs under an account that is not root.
TEST(ServiceManager, RootDataFolderOutsideVarLibIsRefused) {
  struct TCas {
    std::string utilisateur, donnees;
    bool accepte;
  };
  // "/var/lib" itself is refused because it names no folder below it, and "/var/lib/../srv/x"
  // because a matching prefix is not enough once ".." leads out again. A trailing slash does no
  // harm, and the restriction does not apply to the plain account.
  const TCas cas[] = {{"", "/srv/relais", false},       {"root", "/var/lib", false},
                      {"", "/var/lib/../srv/x", false}, {"", "/var/lib/relais/", true},
                      {"vestral", "/srv/relais", true}, {"", "", true}};
  for (const auto& c : cas) {
    auto d = Relais(c.donnees);
    d.Utilisateur = c.utilisateur;
    // An empty string means accepted; otherwise it holds the reason, which must mention /var/lib
    // so that the reader learns where a data folder may be.
    const std::string refus = RefusDescriptionService(d);
    EXPECT_EQ(refus.empty(), c.accepte) << c.utilisateur << " " << c.donnees;
    if (c.accepte)
      EXPECT_EQ(TexteUniteService(d, "/etc/vestral-relais/x.motdepasse").find("User=root"), std::string::npos)
          << c.utilisateur << " " << c.donnees;
    else
      EXPECT_NE(refus.find("/var/lib"), std::string::npos) << refus;
  }
}

TEST(ServiceManager, RootRunsByHandTheServiceItsDynamicAccountRuns) {
  // Registered by root, the unit names its dynamic account; root, who registered it, may start it by hand.
  DossierTemporaire dossier;
  auto sm = ServiceManager::Dossier(dossier.Chemin());
  std::string erreur;
  ASSERT_TRUE(sm->Creer(Relais(""), erreur)) << erreur;
  // The unit names the dynamic account whoever runs the test; only the Compte checked next varies
  // with the current user.
  EXPECT_NE(Lire(dossier.Chemin() + "/RelaisZELT80Service.service").find("User=vestral-relais\n"), std::string::npos);
  EXPECT_EQ(sm->Configuration("RelaisZELT80Service")->Compte,
            NomUtilisateurCourant() == "root" ? "root" : "vestral-relais");
}

TEST(ServiceManager, NamesThatCouldLeaveTheFolderAreRefused) {
  DossierTemporaire dossier;
  auto sm = ServiceManager::Dossier(dossier.Chemin());
  std::string erreur;
  for (const char* nom : {"../evil", "a/b", "", ".."}) {
    auto d = Relais("");
    d.Nom = nom;
    EXPECT_FALSE(sm->Creer(d, erreur)) << nom;
    // Querying such a name has to answer "not registered" as well, so the name check cannot live
    // in Creer alone.
    EXPECT_EQ(sm->Etat(nom), 0) << nom;
  }
}

TEST(ServiceManager, ExecStartWordsAreQuotedBySystemdRules) {
  // Quotes and backslashes take a backslash. '%' and '$' are doubled instead, since systemd
  // expands specifiers and variables even between quotes: 100% is written "100%%".
  const struct {
    const char* mot;
    const char* attendu;
  } cas[] = {
      {"simple", "\"simple\""},
      {"avec blanc", "\"avec blanc\""},
      {"gu\"illemet", "\"gu\\\"illemet\""},
      {"barre\\oblique", "\"barre\\\\oblique\""},
      {"100%", "\"100%%\""},
      {"$HOME", "\"$$HOME\""},
  };
  for (const auto& c : cas) EXPECT_EQ(MotExecStart(c.mot), c.attendu) << c.mot;
}

TEST(ServiceManager, ActiveStatesMapToServiceStates) {
  EXPECT_EQ(EtatDepuisActiveState("inactive"), 1);
  EXPECT_EQ(EtatDepuisActiveState("failed"), 1);
  EXPECT_EQ(EtatDepuisActiveState("activating"), 2);
  EXPECT_EQ(EtatDepuisActiveState("deactivating"), 3);
  EXPECT_EQ(EtatDepuisActiveState("active"), 4);
  // An unknown word gives 0, the same number Etat returns for a service that is not registered.
  EXPECT_EQ(EtatDepuisActiveState("n'importe quoi"), 0);
}

TEST(ServiceManager, CredentialIsReadFromTheManagersFolder) {
  DossierTemporaire dossier;
  { std::ofstream(dossier.Chemin() + "/motdepasse") << "ABCDEF\n"; }
  ::setenv("CREDENTIALS_DIRECTORY", dossier.Chemin().c_str(), 1);
  // The file ends with a newline and the value does not, so the line end is stripped on reading.
  // The "?" makes a missing credential fail the comparison without dereferencing an empty
  // optional.
  EXPECT_EQ(LireCredentialService().value_or("?"), "ABCDEF");
  ::unsetenv("CREDENTIALS_DIRECTORY");
  EXPECT_FALSE(LireCredentialService().has_value());
}

TEST(ServiceManager, ProgramsRunWithoutAShell) {
  std::string sortie;
  // A shell would end the command at ';' and expand $x. Both arriving unchanged shows that the
  // words go straight to the program.
  EXPECT_EQ(ExecuterProgramme({"echo", "a;b", "$x"}, &sortie), 0);
  EXPECT_EQ(sortie, "a;b $x\n");
  // -1 reports a program that could not be started, as distinct from the exit status of one that
  // ran, such as the 1 of "false".
  EXPECT_EQ(ExecuterProgramme({"/nonexistent/program"}), -1);
  EXPECT_EQ(ExecuterProgramme({"false"}), 1);
}

// A registration whose folder cannot be synced is made, and names each file
// written that a power cut may still lose; the next registration that syncs names none.
TEST(ServiceManager, FilesNotMadeDurableAreNamed) {
  DossierTemporaire dossier;
  auto sm = ServiceManager::Dossier(dossier.Chemin());
  std::string erreur;
  // Replaces the folder sync for the whole process. It sets errno as a failing system call would,
  // because the reason checked below must contain the text for EIO.
  ProcedureSynchroniserDossier = [](int) {
    errno = EIO;
    return -1;
  };
  const bool cree = sm->Creer(Relais("/var/lib/vestral"), erreur);
  // Reset before the ASSERT, which leaves the test at once on failure; the failing procedure would
  // otherwise stay in place for later tests.
  ProcedureSynchroniserDossier = nullptr;
  ASSERT_TRUE(cree) << erreur;
  EXPECT_EQ(sm->Etat("RelaisZELT80Service"), 1);
  std::vector<std::string> fichiers;
  for (const EcritureNonGarantie& e : sm->EcrituresNonGaranties()) {
    fichiers.push_back(e.Fichier);
    EXPECT_NE(e.Raison.find(dossier.Chemin()), std::string::npos) << e.Raison;
    EXPECT_NE(e.Raison.find(std::strerror(EIO)), std::string::npos) << e.Raison;
  }
  const std::string base = dossier.Chemin() + "/RelaisZELT80Service.";
  // The vector also fixes the order: credential first, then the unit, then the state file.
  EXPECT_EQ(fichiers, (std::vector<std::string>{base + "motdepasse", base + "service", base + "state"}));
  ASSERT_TRUE(sm->Creer(Relais("/var/lib/vestral"), erreur)) << erreur;
  EXPECT_TRUE(sm->EcrituresNonGaranties().empty());
}

}  // namespace ServiceManager_test_detail
