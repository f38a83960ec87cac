/*
 * Exercises the language change end to end: which pack Config.lng selects for a locale, how a
 * subscriber or the dictionary accepts or refuses a module, and how a pack is refreshed over HTTP.
 * A test sets up a temporary program folder, writes packs into it, sets the locale variables, then
 * triggers a change and inspects the installed module, the translated texts or the files on disk.
 * Environment variables, the dictionary and the installed module are shared by the whole process.
 * Tests that install a module therefore finalise the dictionary first, release the module, and
 * where translations were in use initialise the dictionary again.
 */
#include "store/ChangementDeLangue.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "store/Traduction.h"

namespace ChangementDeLangue_test {

namespace fs = std::filesystem;

// The text goes in unchecked, so a caller can build a well-formed pack whose "CHAINES" holds no
// row, as "rien" does further down.
std::string Paquet(const std::string& aChaines) { return ConstruirePaquetRessources({{"RCDATA", "CHAINES", aChaines}}); }

// Binary mode keeps the bytes exact for comparison with a pack held in memory. A file that cannot
// be opened gives an empty string.
std::string Lire(const fs::path& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A program folder of its own (VESTRAL_DATA_DIR) with a "Config.lng".
class DossierProgramme {
public:
  // The variable is set and the files written before FinaliserChangementDeLangue runs, so whatever
  // a test asks for next is worked out with this folder in place.
  explicit DossierProgramme(const std::string& aConfig) {
    // The process id separates parallel test runs and the counter separates folders within one
    // run: process 1234 gets "langue1234_1", then "langue1234_2".
    mDossier = fs::temp_directory_path() / ("langue" + std::to_string(::getpid()) + "_" + std::to_string(++sNumero));
    fs::create_directories(mDossier);
    ::setenv("VESTRAL_DATA_DIR", mDossier.c_str(), 1);
    // An empty text means no Config.lng at all, not an empty one. The tests that count the files
    // in the folder rely on this.
    if (!aConfig.empty()) Ecrire("Config.lng", aConfig);
    FinaliserChangementDeLangue();
  }
  ~DossierProgramme() {
    // Finalised while the folder and the variable still exist; only then are they taken away.
    FinaliserChangementDeLangue();
    ::unsetenv("VESTRAL_DATA_DIR");
    fs::remove_all(mDossier);
  }
  // The temporary stream is closed at the end of the statement, so the bytes can be read back at
  // once. Binary mode leaves "\r\n" as given.
  void Ecrire(const std::string& aNom, const std::string& aOctets) const {
    std::ofstream(mDossier / aNom, std::ios::binary) << aOctets;
  }
  fs::path Chemin(const std::string& aNom) const { return mDossier / aNom; }
  std::string Prefixe() const { return mDossier.string() + "/"; }

private:
  // Shared by all instances, so two folders alive at the same time still get different names.
  static inline int sNumero = 0;
  fs::path mDossier;
};

// LC_ALL and LC_MESSAGES win over LANG, so they are cleared first; otherwise a value from the
// developer's shell would decide the result. LANG stays set after the test, which is why each test
// that depends on it calls this again.
void Locale(const char* aLang) {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", aLang, 1);
}

// File order decides, not how exact the match is: for fr_FR, a "Defaut" line placed first wins
// over the "fr-FR" line below it.
TEST(ChangementDeLangue, PremiereLigneCorrespondanteDansLOrdreDuFichier) {
  struct Cas {
    const char* Lang;
    const char* Config;
    const char* Attendu;  // file name, "" for none
  };
  // In turn: "Defaut" matches any locale; the ".UTF-8@euro" suffix is dropped; fr_BE skips "fr-FR"
  // but takes "fr"; "C" and "POSIX" match no language line, only "Defaut"; a line with no equals
  // sign is passed over; and with no Config.lng there is no file.
  const Cas cas[] = {
      {"fr_FR.UTF-8", "Defaut=d.pack\r\nfr=f.pack\r\nfr-FR=ff.pack\r\n", "d.pack"},
      {"fr_FR.UTF-8@euro", "en=e.pack\r\nfr-FR=ff.pack\r\nDefaut=d.pack", "ff.pack"},
      {"fr_BE", "fr-FR=ff.pack\nfr=f.pack\n", "f.pack"},
      {"C", "fr=f.pack\r\nDefaut=d.pack\r\n", "d.pack"},
      {"POSIX", "fr=f.pack\r\n", ""},
      {"de_DE.UTF-8", "fr=f.pack\r\nsans egal\r\n", ""},
      {"fr_FR", "", ""},
  };
  for (const Cas& c : cas) {
    DossierProgramme d(c.Config);
    Locale(c.Lang);
    // The folder is put in front only when a file is expected, since "no match" is an empty string
    // and not the bare folder.
    std::string attendu = *c.Attendu ? d.Prefixe() + c.Attendu : "";
    EXPECT_EQ(TImplChangementDeLangue::FichierLangue(0), attendu) << c.Lang << " / " << c.Config;
  }
  ::setenv("LC_MESSAGES", "en_US", 1);
  ::setenv("LANG", "fr_FR", 1);
  std::string langue, pays;
  LocaleUtilisateur(langue, pays);
  EXPECT_EQ(langue + "-" + pays, "en-US");  // LC_MESSAGES before LANG
  ::setenv("LC_ALL", "de_CH.UTF-8", 1);
  // LC_MESSAGES still says en_US here, so de-CH shows that LC_ALL comes before it.
  LocaleUtilisateur(langue, pays);
  EXPECT_EQ(langue + "-" + pays, "de-CH");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  {
    // A language id other than 0 replaces the locale: LANG is still fr_FR, yet 0x0409 finds
    // nothing because the only line is for "fr".
    DossierProgramme d("fr=f.pack\r\n");
    EXPECT_EQ(TImplChangementDeLangue::FichierLangue(0x040C), d.Prefixe() + "f.pack");  // fr-FR
    EXPECT_EQ(TImplChangementDeLangue::FichierLangue(0x0409), "");                     // en-US
  }
}

TEST(ChangementDeLangue, CheminMiseAJourJamaisSurLaPremiereLigne) {
  {
    // The key is there but on the first line, so it is not taken as an update path and the result
    // is empty.
    DossierProgramme d("CheminMiseAJour=http://a/\r\nfr=f.pack\r\n");
    EXPECT_EQ(TImplChangementDeLangue::LireCheminMiseAJour(), "");
  }
  {
    // The same key on the second line counts, and its value comes back without the line ending.
    DossierProgramme d("fr=f.pack\r\nCheminMiseAJour=http://serveur/langues\r\nDefaut=d.pack");
    EXPECT_EQ(TImplChangementDeLangue::LireCheminMiseAJour(), "http://serveur/langues");
  }
}

// A subscriber that records the two steps of a change: Preparer may refuse, Appliquer can only
// follow. The counters are not reset, so the expected values add up over the changes of a test.
class Abonne : public INotifiableChangementDeLangue {
public:
  bool Accepter = true;
  int Preparations = 0, Applications = 0;
  bool Preparer(HModule) override {
    ++Preparations;
    return Accepter;
  }
  void Appliquer(HModule) override { ++Applications; }
};

TEST(ChangementDeLangue, UnSeulAbonneEtRefusAvantInstallation) {
  FinaliserDictionnaire();  // the dictionary would hold the only place
  Abonne a, b;
  // There is one place: a second request is turned down whether it comes from the subscriber
  // already held or from another.
  EXPECT_TRUE(TChangementDeLangue::Abonner(&a));
  EXPECT_FALSE(TChangementDeLangue::Abonner(&a));
  EXPECT_FALSE(TChangementDeLangue::Abonner(&b));

  DossierProgramme d("Defaut=langue.pack\r\n");
  d.Ecrire("langue.pack", Paquet("<chaine cle=\"K\">v</chaine>"));
  Locale("fr_FR.UTF-8");
  // A refusal in Preparer must stop the change before Appliquer and before the main module is
  // given another resource module.
  a.Accepter = false;
  EXPECT_FALSE(TChangementDeLangue::ChangerLangueSelonLocale(0));
  EXPECT_EQ(a.Preparations, 1);
  EXPECT_EQ(a.Applications, 0);
  EXPECT_EQ(ModuleDeRessourcesDe(ModulePrincipal()), ModulePrincipal());  // nothing installed

  a.Accepter = true;
  EXPECT_TRUE(TChangementDeLangue::ChangerLangueSelonLocale(0));
  EXPECT_EQ(a.Applications, 1);
  // Kept in a variable because the test has to release this module itself further down.
  HModule installe = ModuleDeRessourcesDe(ModulePrincipal());
  EXPECT_NE(installe, ModulePrincipal());
  std::string_view chaines;
  EXPECT_TRUE(TrouverRessource(installe, "RCDATA", "CHAINES", chaines));

  TChangementDeLangue::Desabonner(&b);  // removes the one held, whoever asks
  EXPECT_TRUE(TChangementDeLangue::Abonner(&b));
  // The place is emptied before the end of the test because a and b are locals and the
  // subscription works on their addresses.
  TChangementDeLangue::Desabonner(&b);
  LibererModule(installe);

  d.Ecrire("langue.pack", "<!DOCTYPE html>");  // not a pack: not loaded
  EXPECT_FALSE(TChangementDeLangue::ChangerLangueSelonLocale(0));
}

TEST(ChangementDeLangue, LeDictionnairePrendLeModuleDeLangue) {
  DossierProgramme d("Defaut=langue.pack\r\n");
  d.Ecrire("langue.pack", Paquet("<chaine cle=\"EcnPrincipalRelaisArrete\">Stopped</chaine>"
                                 "<chaine cle=\"ApplicationZelt_RS_ModuleDeRessources\">Resources</chaine>"));
  // A pack that loads but whose "CHAINES" text holds no row, used to provoke a refusal by the
  // dictionary rather than a loading error.
  d.Ecrire("vide.pack", Paquet("rien"));
  Locale("en_GB.UTF-8");
  FinaliserDictionnaire();
  InitialiserTraduction();
  // The built-in text is noted before the change, both to prove that the pack differs from it and
  // to check at the end that it comes back.
  std::string francais = TraduireCle("EcnPrincipalRelaisArrete");
  EXPECT_FALSE(francais.empty());
  EXPECT_NE(francais, "Stopped");

  EXPECT_TRUE(TChangementDeLangue::ChangerLangueSelonLocale(0));
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), "Stopped");
  EXPECT_EQ(TraduireIdRessource(65535, ModulePrincipal()), "Resources");  // translated resource string
  // A key missing from the module gives an empty text; it does not fall back to the French one.
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisEnService"), "");              // the module lacks it

  // A module whose "CHAINES" gives no row is refused: the texts stay.
  EXPECT_TRUE(TImplChangementDeLangue::ChangerLangue(d.Chemin("langue.pack").string()));
  EXPECT_FALSE(TImplChangementDeLangue::ChangerLangue(d.Chemin("vide.pack").string()));
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), "Stopped");

  // The dictionary is finalised before the module it took its texts from is released. Initialising
  // it again afterwards brings back the built-in texts for the tests that follow.
  FinaliserDictionnaire();
  LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
  InitialiserTraduction();
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), francais);
}

// Covers the path from a text catalogue, through the resource tool named by VESTRAL_RC, to texts
// served by the dictionary.
TEST(ChangementDeLangue, ModuleDeLangueConstruitDepuisUnCatalogue) {
  DossierProgramme d("Defaut=en.pack\r\n");
  // One entry per line, key and text separated by a tab, with "#" starting a comment line. The
  // second entry carries markup characters and a backslash followed by n on both sides, to check
  // that they survive the "<chaine>" form.
  d.Ecrire("en.txt", "# English\nEcnPrincipalRelaisArrete\tRelay stopped\nA&<\"b\"\\n>\tx & y <z>\\nline 2\n");
  std::string commande = std::string(VESTRAL_RC) + " --module-langue " + d.Chemin("en.pack").string() + " " +
                         d.Chemin("en.txt").string();
  // An assertion that stops the test, since without en.pack nothing below could work.
  ASSERT_EQ(std::system(commande.c_str()), 0);
  Locale("en_US.UTF-8");
  FinaliserDictionnaire();
  InitialiserTraduction();
  ASSERT_TRUE(TChangementDeLangue::ChangerLangueSelonLocale(0));
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), "Relay stopped");
  // The backslash and n stay two characters in the key but become a CR LF line break in the text.
  EXPECT_EQ(TraduireCle("A&<\"b\"\\n>"), "x & y <z>\r\nline 2");
  FinaliserDictionnaire();
  LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
  InitialiserTraduction();
}

// Lookups running during a change must see either the old text or the new one, never an empty or
// partial one.
TEST(ChangementDeLangue, RecherchesConcurrentesPendantUnChangement) {
  DossierProgramme d("Defaut=a.pack\r\n");
  d.Ecrire("a.pack", Paquet("<chaine cle=\"EcnPrincipalRelaisArrete\">A</chaine>"));
  Locale("fr_FR.UTF-8");
  FinaliserDictionnaire();
  InitialiserTraduction();
  std::string francais = TraduireCle("EcnPrincipalRelaisArrete");
  std::atomic<int> inattendus{0};
  std::vector<std::thread> fils;
  // Four threads of 300 lookups each overlap the five changes made below by the main thread.
  for (int f = 0; f < 4; ++f)
    fils.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        std::string t = TraduireCle("EcnPrincipalRelaisArrete");
        // Both texts are valid because a lookup may fall before or after the first change. The
        // threads only count, and the verdict is given once after the join.
        if (t != "A" && t != francais) ++inattendus;
      }
    });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(TImplChangementDeLangue::ChangerLangue(d.Chemin("a.pack").string()));
  // Joined before the counter is read and before the dictionary is finalised, since the threads
  // use both, along with local variables held by reference.
  for (auto& f : fils) f.join();
  EXPECT_EQ(inattendus.load(), 0);
  EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), "A");
  FinaliserDictionnaire();
  LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
  InitialiserTraduction();
}

// A loopback HTTP server answering each connection with the next reply.
class ServeurHttp {
public:
  explicit ServeurHttp(std::vector<std::string> aReponses) : mReponses(std::move(aReponses)) {
    mEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one, so parallel
    // runs do not collide on a fixed number.
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mEcoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    ::listen(mEcoute, 4);
    // Reads back the address to learn which port the system chose; Prefixe needs it.
    socklen_t longueur = sizeof adresse;
    ::getsockname(mEcoute, reinterpret_cast<sockaddr*>(&adresse), &longueur);
    mPort = ntohs(adresse.sin_port);
    // Started last: the socket is already listening and mPort is set, so a client can connect as
    // soon as the constructor returns.
    mFil = std::thread([this] { Servir(); });
  }
  // Waits for Servir to finish before closing the socket it uses. If fewer connections come than
  // there are replies, this lasts until the ten-second wait runs out.
  ~ServeurHttp() {
    mFil.join();
    ::close(mEcoute);
  }
  // Ends with a slash because the file name is appended directly to the prefix.
  std::string Prefixe() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/modules/"; }
  // Each request is added before its reply is sent, so a client that has had its answer finds its
  // request already recorded.
  std::vector<std::string> Requetes;

private:
  // Serves one connection per reply, in order, then ends. MSG_NOSIGNAL on the send keeps a client
  // that has already hung up from ending the process with SIGPIPE.
  void Servir() {
    for (const auto& reponse : mReponses) {
      pollfd p{mEcoute, POLLIN, 0};
      // The time limit keeps a test from hanging in the destructor when the client never connects.
      if (::poll(&p, 1, 10000) != 1) return;
      int client = ::accept(mEcoute, nullptr, nullptr);
      if (client < 0) return;
      std::string requete;
      char tampon[1024];
      // Headers may arrive in several pieces, so the search for the blank line runs over
      // everything received so far. A GET has no body to wait for.
      while (requete.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 10000) != 1) break;
        ssize_t n = ::recv(client, tampon, sizeof tampon, 0);
        // On a closed connection or an error, what did arrive is still recorded and the reply
        // still sent.
        if (n <= 0) break;
        requete.append(tampon, static_cast<std::size_t>(n));
      }
      Requetes.push_back(requete);
      ::send(client, reponse.data(), reponse.size(), MSG_NOSIGNAL);
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    }
  }
  std::vector<std::string> mReponses;
  int mEcoute = -1;
  int mPort = 0;
  std::thread mFil;
};

// Builds a raw reply. For aLongueur, -2 declares the true body size, -1 leaves out Content-Length,
// and any other value is declared as given, which allows a length larger than the body sent.
std::string Reponse(const std::string& aStatut, const std::string& aCorps, long aLongueur = -2) {
  std::string r = "HTTP/1.1 " + aStatut + "\r\nConnection: close\r\n";
  if (aLongueur != -1)
    r += "Content-Length: " + std::to_string(aLongueur == -2 ? static_cast<long>(aCorps.size()) : aLongueur) + "\r\n";
  return r + "\r\n" + aCorps;
}

TEST(ChangementDeLangue, MiseAJourNeRemplaceQueParUnModuleComplet) {
  const std::string ancien = Paquet("<chaine cle=\"K\">ancien</chaine>");
  const std::string nouveau = Paquet("<chaine cle=\"K\">nouveau</chaine>");
  // A pack that is valid in form but lacks the "CHAINES" resource.
  const std::string sansChaines = ConstruirePaquetRessources({{"RCDATA", "AUTRE", "x"}});
  struct Cas {
    const char* Nom;
    std::string Reponse;
    bool Remplace;
  };
  // Each refused reply fails for one reason. The cut body announces the full size but sends half,
  // and the reply without a length is refused although its pack is whole.
  const Cas cas[] = {
      {"page d'erreur", Reponse("200 OK", "<!DOCTYPE html><html>maintenance</html>"), false},
      {"404 avec un paquet", Reponse("404 Not Found", nouveau), false},
      {"corps tronque", Reponse("200 OK", nouveau.substr(0, nouveau.size() / 2), static_cast<long>(nouveau.size())),
       false},
      {"sans longueur", Reponse("200 OK", nouveau, -1), false},
      {"pas un paquet", Reponse("200 OK", "MZ\x90\x00 binaire quelconque"), false},
      {"paquet sans CHAINES", Reponse("200 OK", sansChaines), false},
      {"paquet valide", Reponse("200 OK", nouveau), true},
  };
  for (const Cas& c : cas) {
    // No Config.lng is written, so fr.pack is the only file expected in the folder.
    DossierProgramme d("");
    d.Ecrire("fr.pack", ancien);
    ServeurHttp serveur({c.Reponse});
    TModuleDeRessources module(d.Chemin("fr.pack").string());
    EXPECT_EQ(module.MettreAJour(serveur.Prefixe()), c.Remplace) << c.Nom;
    EXPECT_EQ(Lire(d.Chemin("fr.pack")), c.Remplace ? nouveau : ancien) << c.Nom;
    // A count of 2 would mean that a download left its temporary file beside the module; this is
    // checked after successes and failures alike.
    std::size_t fichiers = std::distance(fs::directory_iterator(d.Chemin("")), fs::directory_iterator());
    EXPECT_EQ(fichiers, 1u) << c.Nom << ": temporary file left";
    // Stops the test when the request is missing, because element 0 is read just below.
    ASSERT_EQ(serveur.Requetes.size(), 1u);
    const std::string& r = serveur.Requetes[0];
    // Searching backwards from position 0 can only match at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(r.rfind("GET /modules/fr.pack HTTP/1.1\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("User-Agent: Module de traduction Tarvelle Soft\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("Cache-Control: no-cache\r\n"), std::string::npos) << r;
  }
}

TEST(ChangementDeLangue, ChangementAvecMiseAJourGardeLAncienModuleEnCasDeDoute) {
  const std::string ancien = Paquet("<chaine cle=\"K\">ancien</chaine>");
  // Declared before the folder because Config.lng has to contain the port the server was given.
  ServeurHttp serveur({Reponse("200 OK", "<!DOCTYPE html><html>erreur</html>")});
  // The prefix is joined to the file name as it stands, with no separator.
  DossierProgramme d("Defaut=fr.pack\r\nCheminMiseAJour=" + serveur.Prefixe() + "v2-\r\n");
  d.Ecrire("fr.pack", ancien);
  Locale("fr_FR.UTF-8");
  FinaliserDictionnaire();
  // A failed refresh does not fail the change: the reply is an HTML page, so the file on disk is
  // kept and loaded.
  EXPECT_TRUE(TImplChangementDeLangue::ChangerLangue(d.Chemin("fr.pack").string()));  // the old file loads
  EXPECT_EQ(Lire(d.Chemin("fr.pack")), ancien);
  ASSERT_EQ(serveur.Requetes.size(), 1u);
  // "/modules/" from the server, "v2-" from Config.lng and the file name are simply placed end to
  // end.
  EXPECT_EQ(serveur.Requetes[0].rfind("GET /modules/v2-fr.pack HTTP/1.1\r\n", 0), 0u) << serveur.Requetes[0];
  LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
}

// A module file refreshed whose folder cannot be synced: the new module is in
// place and taken, and the standard error says the file may not survive a power
// cut, in the words of the language now installed; a sync that works says nothing.
TEST(ChangementDeLangue, UnModuleRafraichiNonGarantiEstSignale) {
  const std::string ancien = Paquet("<chaine cle=\"EcnPrincipalRelaisArrete\">ancien</chaine>");
  // Only the new pack holds the warning text, so seeing its wording proves that the new language
  // was installed before the warning was written. The first %s is the file, the second the reason.
  const std::string nouveau = Paquet("<chaine cle=\"EcnPrincipalRelaisArrete\">nouveau</chaine>"
                                     "<chaine cle=\"ZelFichierEcritureNonGarantie\">%s not durable (%s)</chaine>");
  for (const int erreurSynchronisation : {EIO, 0}) {
    SCOPED_TRACE(erreurSynchronisation);
    ServeurHttp serveur({Reponse("200 OK", nouveau)});
    DossierProgramme d("Defaut=en.pack\r\nCheminMiseAJour=" + serveur.Prefixe() + "\r\n");
    d.Ecrire("en.pack", ancien);
    Locale("en_GB.UTF-8");
    FinaliserDictionnaire();
    InitialiserTraduction();
    // Static so that the lambda below can read it without a capture, since one that captures does
    // not convert to a plain function pointer. It is assigned separately because a static is
    // initialised only on the first pass.
    static int sErreur;
    sErreur = erreurSynchronisation;
    // Stands in for the folder sync and reports like a system call: -1 with errno set on failure,
    // 0 otherwise.
    ProcedureSynchroniserDossier = [](int) {
      errno = sErreur;
      return sErreur == 0 ? 0 : -1;
    };
    ::testing::internal::CaptureStderr();
    const bool changee = TImplChangementDeLangue::ChangerLangue(d.Chemin("en.pack").string());
    const std::string dit = ::testing::internal::GetCapturedStderr();
    // The hook is removed before the checks, so it cannot affect later file writes even if one of
    // them fails.
    ProcedureSynchroniserDossier = nullptr;
    EXPECT_TRUE(changee);
    EXPECT_EQ(Lire(d.Chemin("en.pack")), nouveau);
    EXPECT_EQ(TraduireCle("EcnPrincipalRelaisArrete"), "nouveau");
    if (erreurSynchronisation == 0) {
      EXPECT_EQ(dit, "");
    } else {
      // The full line expected is the path, " not durable (", the system's text for EIO, then ")"
      // and a line feed. The checks take its start, middle and end separately.
      const std::string debut = d.Chemin("en.pack").string() + " not durable (";
      EXPECT_EQ(dit.rfind(debut, 0), 0u) << dit;
      EXPECT_NE(dit.find(std::strerror(EIO)), std::string::npos) << dit;
      EXPECT_TRUE(dit.size() >= 2 && dit.compare(dit.size() - 2, 2, ")\n") == 0) << dit;
    }
    // Run on each pass, so the second one also starts from the built-in texts and not from the
    // module of the first.
    FinaliserDictionnaire();
    LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
    InitialiserTraduction();
  }
}

}  // namespace ChangementDeLangue_test
