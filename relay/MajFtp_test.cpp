// The update check: listing lines of both formats, the version choice, and a
// loopback FTP responder serving a listing and the updater.
#include "relay/MajFtp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "platform/BoucleEvenements.h"
#include "relay/ControleurRelais.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"

namespace MajFtpTest_detail {
// Right-aligns in n columns; a longer text is returned whole and would shift what follows it.
std::string Droite(const std::string& t, std::size_t n) {
  return std::string(n > t.size() ? n - t.size() : 0, ' ') + t;
}

// "ls -l" line: size in columns 32-41, month at 43, day at 47, name at 56.
std::string LigneUnix(const std::string& aTaille, const char* aMois, const char* aJour, const std::string& aNom) {
  // The fixed start is 31 characters, so the size fills indexes 31 to 40, the month begins at 42,
  // the day at 46 and the name at 55, the offsets AnalyserListing reads.
  return "-rw-r--r--    1 ftp      ftp   " + Droite(aTaille, 10) + " " + aMois + " " + Droite(aJour, 2) + " 10:20 " +
         aNom;
}
// Month-day-year line: the size ends one blank before the name.
std::string LigneDos(const char* aMoisJourAn, const std::string& aTaille, const std::string& aNom) {
  // An eight-character date and 16 fixed characters put the size at index 24 and the name at 35,
  // which is the distance of 11 the parser steps back.
  return std::string(aMoisJourAn) + "  10:20AM       " + Droite(aTaille, 10) + " " + aNom;
}

// A small FTP responder on loopback: one control connection at a time, passive data.
class TServeurFtpTest {
 public:
  // Read by the server thread without a lock, so it must be filled before a check connects.
  std::map<std::string, std::string> Fichiers;  // path -> content; a path ending in "/" is a listing
  // Atomic because the server thread counts while the test thread reads. Retr counts only
  // downloads that are really served, not those answered 550.
  std::atomic<int> Connexions{0}, Retr{0};
  std::atomic<int> DelaiListeMs{0};  // a slow host: the listing comes after this
  uint16_t Port = 0;

  // The socket listens and Port is known before the thread starts, so a test can connect as soon
  // as the object exists.
  TServeurFtpTest() {
    ecoute_ = Ecouter(Port);
    fil_ = std::thread([this] { Boucle(); });
  }
  // The order ends the thread: fin_ is set, then shutdown wakes a blocked accept, whose error
  // makes Boucle return, and join waits for that. A session still open ends once its client hangs
  // up.
  ~TServeurFtpTest() {
    fin_ = true;
    ::shutdown(ecoute_, SHUT_RDWR);
    ::close(ecoute_);
    fil_.join();
  }

 private:
  // The zeroed address asks for port 0, so the system picks a free one and getsockname reads it
  // back. Serves for the control port and for each data port.
  static int Ecouter(uint16_t& aPort) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    aPort = ntohs(a.sin_port);
    return s;
  }
  // MSG_NOSIGNAL turns a client that has gone into an ignored error; otherwise SIGPIPE would end
  // the test program.
  static void Envoyer(int s, const std::string& t) { (void)!::send(s, t.data(), t.size(), MSG_NOSIGNAL); }
  // Reads byte by byte so that nothing after the line feed is taken. Returns false when the
  // connection closes or fails, and an unfinished line is then not acted on.
  static bool LireLigne(int s, std::string& aLigne) {
    aLigne.clear();
    char c;
    while (::recv(s, &c, 1, 0) == 1) {
      if (c == '\n') {
        if (!aLigne.empty() && aLigne.back() == '\r') aLigne.pop_back();
        return true;
      }
      aLigne += c;
    }
    return false;
  }
  // A session runs to its end before the next accept; further clients wait in the listen queue.
  void Boucle() {
    while (!fin_) {
      const int c = ::accept(ecoute_, nullptr, nullptr);
      if (c < 0) return;
      ++Connexions;
      Session(c);
      ::close(c);
    }
  }
  // Holds one FTP dialogue: dossier follows the folder changes and donnees is the listening socket
  // of the next transfer, -1 when none is prepared.
  void Session(int c) {
    Envoyer(c, "220 pret\r\n");
    std::string dossier = "/", ligne;
    int donnees = -1;
    while (LireLigne(c, ligne)) {
      const std::string cmd = ligne.substr(0, ligne.find(' '));
      const std::string arg = ligne.find(' ') == std::string::npos ? "" : ligne.substr(ligne.find(' ') + 1);
      if (cmd == "USER")
        Envoyer(c, "331 mot de passe\r\n");
      else if (cmd == "PASS")
        Envoyer(c, "230 ok\r\n");
      else if (cmd == "PWD")
        Envoyer(c, "257 \"/\"\r\n");
      else if (cmd == "CWD") {
        // curl by default changes folder one level at a time, so "vs" then "v8.0" build
        // "/vs/v8.0/", the form of the keys in Fichiers. Any folder is accepted here; a missing
        // one shows only at the transfer.
        dossier += arg + "/";
        Envoyer(c, "250 ok\r\n");
      } else if (cmd == "TYPE")
        Envoyer(c, "200 ok\r\n");
      else if (cmd == "EPSV" || cmd == "PASV") {
        uint16_t p = 0;
        donnees = Ecouter(p);
        // EPSV names the port alone, PASV splits it into two bytes: port 50000 is sent as 195,80,
        // since 195 * 256 + 80 = 50000.
        if (cmd == "EPSV")
          Envoyer(c, "229 passif (|||" + std::to_string(p) + "|)\r\n");
        else
          Envoyer(c, "227 passif (127,0,0,1," + std::to_string(p >> 8) + "," + std::to_string(p & 255) + ")\r\n");
      } else if (cmd == "SIZE") {
        auto it = Fichiers.find(dossier + arg);
        Envoyer(c, it == Fichiers.end() ? "550 absent\r\n" : "213 " + std::to_string(it->second.size()) + "\r\n");
      } else if (cmd == "LIST" || cmd == "NLST" || cmd == "RETR") {
        // A listing is looked up under the folder itself, whose name ends with "/"; a download
        // adds the file name to it.
        const std::string chemin = cmd == "RETR" ? dossier + arg : dossier;
        auto it = Fichiers.find(chemin);
        if (it == Fichiers.end() || donnees < 0) {
          Envoyer(c, "550 absent\r\n");
          continue;
        }
        if (cmd == "RETR") ++Retr;
        // The pause comes before the 150 reply, so the client sits waiting with no data, as with a
        // slow host.
        if (cmd != "RETR" && DelaiListeMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DelaiListeMs));
        Envoyer(c, "150 envoi\r\n");
        const int d = ::accept(donnees, nullptr, nullptr);
        // In FTP's stream mode the closing of the data connection marks the end of the file, so d
        // is closed before the 226 reply.
        Envoyer(d, it->second);
        ::close(d);
        ::close(donnees);
        // Each transfer needs its own EPSV or PASV; a second one without it is answered 550.
        donnees = -1;
        Envoyer(c, "226 fini\r\n");
      } else if (cmd == "QUIT") {
        Envoyer(c, "221 au revoir\r\n");
        return;
      } else {
        // An unknown command is refused but the session goes on, which lets the client try
        // another.
        Envoyer(c, "500 inconnu\r\n");
      }
    }
  }
  int ecoute_ = -1;
  std::atomic<bool> fin_{false};
  std::thread fil_;
};

// Only the bytes and their digest matter: the fixture replaces the launcher, so this script is not
// run.
const char* const ContenuMajFtp = "#!/bin/sh\nexit 0\n";
}  // namespace MajFtpTest_detail

using namespace MajFtpTest_detail;

TEST(MajFtp, VersionCompacteEtPaquet) {
  // "8", "0", "01" and "04" joined; the text form below gets back a leading zero to reach seven
  // digits.
  EXPECT_EQ(VersionCompacte(8, 0, 1, 4), 800104);
  EXPECT_EQ(TexteVersionCompacte(800104), "0800104");
  // A two-digit major already fills the seven digits.
  EXPECT_EQ(VersionCompacte(11, 0, 1, 0), 1100100);
  const std::string l = "vsrfr0800104.zip";
  EXPECT_EQ(VersionDuPaquet(l, 0), 800104);
  // One letter among the digits makes the whole version unreadable.
  EXPECT_EQ(VersionDuPaquet("vsrfr08x0104.zip", 0), 0);
  // Seven characters where twelve are needed: the length test answers before anything is cut out.
  EXPECT_EQ(VersionDuPaquet("vsrfr08", 0), 0);
}

TEST(MajFtp, LignesDeListing) {
  struct Cas {
    std::string listing;
    bool exact;
    bool trouve;
    int32_t version;
    std::string date, taille, tailleMajFtp;
  };
  // The third line has a greater number but another code, so the newest-version mode must still
  // choose 800107.
  const std::string unix = LigneUnix("1234567", "Mar", "5", "vsrfr0800104.zip") + "\r\n" +
                           LigneUnix("2000000", "Nov", "21", "vsrfr0800107.zip") + "\r\n" +
                           LigneUnix("999", "Jan", "1", "vsnfr0800109.zip") + "\r\n" +
                           LigneUnix("45056", "Feb", "2", "majftp.dll") + "\r\n";
  // The last line has the right code and language but a letter among its digits; it must be passed
  // over without hiding the others.
  const std::string dos =
      LigneDos("03-05-24", "1234567", "vsrfr0800104.zip") + "\n" + LigneDos("11-21-24", "2000000", "vsrfr0800107.zip") +
      "\n" + LigneDos("02-02-24", "45056", "majftp.dll") + "\n" + LigneDos("02-02-24", "1", "vsrfr08A0199.zip") + "\n";
  // The target is 800104 throughout. Version 800103 is older, so neither mode takes it, and the
  // German package fails on its language alone.
  const Cas cas[] = {
      {unix, true, true, 800104, "05/03", "   1234567", "45056"},
      {unix, false, true, 800107, "21/11", "   2000000", "45056"},
      {dos, true, true, 800104, "05/03", "   1234567", "45056"},
      {dos, false, true, 800107, "21/11", "   2000000", "45056"},
      {LigneUnix("1", "Jan", "1", "vsrfr0800103.zip"), true, false, 0, "", "", ""},
      {LigneUnix("1", "Jan", "1", "vsrfr0800103.zip"), false, false, 0, "", "", ""},
      {LigneUnix("1", "Jan", "1", "vsrde0800104.zip"), true, false, 0, "", "", ""},
      // Lines holding the code and language but shorter than a package name are passed over.
      {"vsrfr\r\nx vsrfr08\r\n" + unix, true, true, 800104, "05/03", "   1234567", "45056"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.listing);
    const TResultatListing r = AnalyserListing(c.listing, "vsr", "fr", 800104, c.exact);
    EXPECT_EQ(r.Trouve, c.trouve);
    // The cases without a package list no updater either, so there is nothing more to compare.
    if (!c.trouve) continue;
    EXPECT_EQ(r.Version, c.version);
    // The added "0" fits because the versions in these cases have six digits.
    EXPECT_EQ(r.Nom, "vsrfr0" + std::to_string(c.version) + ".zip");
    EXPECT_EQ(r.Date, c.date);
    EXPECT_EQ(r.Taille, c.taille);
    EXPECT_TRUE(r.MajFtpListe);
    EXPECT_EQ(r.TailleMajFtp, c.tailleMajFtp);
  }
}

// Gives each test its own FTP responder and temporary folder, and replaces the launcher, message
// box and modal window hooks so that nothing waits for a person or starts a program.
class MajFtpBouclage : public ::testing::Test {
 protected:
  std::filesystem::path dossier;
  TServeurFtpTest ftp;
  // One entry per start, holding the full argument list; empty means that nothing was started.
  std::vector<std::vector<std::string>> lances;
  std::function<int(const std::vector<std::string>&)> ancienLanceur;
  TProcMessageKal ancienMessage = nullptr;
  int fenetres = 0;
  // What the hook answers for the operator; a test changes it before calling the check.
  int reponse = mrYes;

  // Stands in for the message box and returns at once, so a test that reaches a message does not
  // wait for a click.
  static int MessageMuet(bool, const std::string&, const std::string&, uint8_t, uint8_t, TControl*, int, int, int,
                         bool) {
    return mrOk;
  }
  void SetUp() override {
    AssurerApplicationGraphique();
    // The process id keeps test programs running side by side apart; the removal below clears what
    // an earlier run with the same id left.
    dossier = std::filesystem::temp_directory_path() / ("majftp_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dossier);
    std::filesystem::create_directories(dossier);
    // The path is what VerifierMiseAJour builds from code "vs" and version 8.0, with the slash
    // that marks a listing.
    ftp.Fichiers["/vs/v8.0/"] = LigneUnix("1234567", "Mar", "5", "vsrfr0800104.zip") + "\r\n" +
                                LigneUnix(std::to_string(std::strlen(ContenuMajFtp)), "Feb", "2", "majftp.dll") +
                                "\r\n";
    ftp.Fichiers["/vs/v8.0/majftp.dll"] = ContenuMajFtp;
    ancienLanceur = LancerProgrammeMaj;
    // Records the arguments and returns a positive number, which the check takes for a process id
    // and reports as RM_Lance.
    LancerProgrammeMaj = [this](const std::vector<std::string>& a) {
      lances.push_back(a);
      return 4242;
    };
    ancienMessage = CrochetMessageKal;
    CrochetMessageKal = &MessageMuet;
    // Called for modal windows, so fenetres does not count the window while it only says that it
    // searches.
    DefinirCrochetFicheModale([this](TCustomForm* f) {
      ++fenetres;
      SauverPngSiDemande(f, "relais_mise_a_jour");
      f->SetModalResult(reponse);
    });
  }
  // These hooks and the operator mode are global and outlive the fixture, so they are put back for
  // the tests that follow.
  void TearDown() override {
    LancerProgrammeMaj = ancienLanceur;
    CrochetMessageKal = ancienMessage;
    DefinirCrochetFicheModale(nullptr);
    DefinirModeSansOperateur(false);
    std::filesystem::remove_all(dossier);
  }
  // Serveur2 stays empty and is skipped. The "maj" folder is not created here: the check must do
  // it with its own rights.
  TReglagesMaj Reglages(const std::string& aEmpreinte) {
    TReglagesMaj r;
    r.Serveur1 = "127.0.0.1:" + std::to_string(ftp.Port);
    r.Utilisateur = "maj";
    r.MotDePasse = "secret";
    r.EmpreinteMajFtp = aEmpreinte;
    r.Dossier = (dossier / "maj").string() + "/";
    return r;
  }
  std::string EmpreinteAttendue() {
    const auto f = dossier / "ref";
    // The temporary stream closes at the end of this statement, so the file is complete when it is
    // hashed on the next line.
    std::ofstream(f, std::ios::binary) << ContenuMajFtp;
    return EmpreinteSha256Fichier(f.string());
  }
};

// Follows the whole path twice: a first check that fetches and starts the updater, then one that
// finds the file in place.
TEST_F(MajFtpBouclage, AccordEtEmpreinteJuste) {
  const std::string e = EmpreinteAttendue();
  ASSERT_EQ(e.size(), 64u);
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages(e)), RM_Lance);
  EXPECT_EQ(fenetres, 1);
  ASSERT_EQ(lances.size(), 1u);
  ASSERT_EQ(lances[0].size(), 3u);
  EXPECT_EQ(lances[0][0], (dossier / "maj" / "majftp.dll").string());
  EXPECT_EQ(lances[0][1], "vsrfr0800104.zip");
  // The listing's ten-character size column arrives with its blanks.
  EXPECT_EQ(lances[0][2], "   1234567");
  struct stat st {};
  ASSERT_EQ(::stat((dossier / "maj").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Already there and trusted: not fetched again.
  const int retr = ftp.Retr;
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages(e)), RM_Lance);
  // The listing was asked again, but that is a LIST; an unchanged Retr shows that the updater on
  // disk was reused.
  EXPECT_EQ(ftp.Retr, retr);
}

TEST_F(MajFtpBouclage, EmpreinteFausseRefusee) {
  // 64 letters pass the length test, so the updater is really fetched and only the digest
  // comparison can refuse it.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages(std::string(64, 'a'))),
            RM_Refuse);
  EXPECT_TRUE(lances.empty());
  EXPECT_EQ(ftp.Retr, 1);
  // A file that does not match must not stay behind, not even without the execute right.
  EXPECT_FALSE(std::filesystem::exists(dossier / "maj" / "majftp.dll"));
  // No digest pinned: only told that an update exists.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages("")), RM_Disponible);
  EXPECT_TRUE(lances.empty());
}

TEST_F(MajFtpBouclage, AnnulerNeTelechargeRien) {
  reponse = mrNo;
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages(EmpreinteAttendue())),
            RM_Disponible);
  // The listing has been read by then, but the updater is asked for only after a yes.
  EXPECT_EQ(ftp.Retr, 0);
  EXPECT_TRUE(lances.empty());
  // Another version is not the exact one: nothing to offer.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 5, true, Reglages(EmpreinteAttendue())),
            RM_AJour);
}

TEST_F(MajFtpBouclage, JamaisEnService) {
  DefinirModeSansOperateur(true);
  // The digest and host are valid, so the operator mode alone stops the check.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages(EmpreinteAttendue())),
            RM_NonVerifie);
  // The mode is tested before any window or transfer, so the host sees no connection.
  EXPECT_EQ(ftp.Connexions, 0);
  EXPECT_EQ(fenetres, 0);
  EXPECT_TRUE(lances.empty());
  // The headless controller has no update hook at all.
  TControleurRelais c;
  EXPECT_FALSE(c.SurServeurPlusRecent);
}

TEST_F(MajFtpBouclage, LePaquetVientDuServeurQuiARepondu) {
  // The first host refuses connections: the second answers the listing, and the updater comes from it.
  const int ferme = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bound but not listening: connections to this port are refused, and holding the socket keeps
  // another program from taking the port.
  ASSERT_EQ(::bind(ferme, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t l = sizeof a;
  ::getsockname(ferme, reinterpret_cast<sockaddr*>(&a), &l);
  TReglagesMaj r = Reglages(EmpreinteAttendue());
  // The working host moves to second place, then the refusing one takes the first.
  r.Serveur2 = r.Serveur1;
  r.Serveur1 = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, r), RM_Lance);
  // One download, served by the host that gave the listing.
  EXPECT_EQ(ftp.Retr, 1);
  EXPECT_EQ(lances.size(), 1u);
  ::close(ferme);
}

TEST_F(MajFtpBouclage, LaRechercheSAfficheSansBloquer) {
  // A slow host: while it is asked, the loop runs and the window says it searches.
  ftp.DelaiListeMs = 800;
  bool tick = false, recherche = false;
  TMinuterie m;
  // 100 ms falls well inside the 800 ms pause, so the first tick comes while the listing is still
  // awaited.
  m.SetInterval(100);
  m.OnTimer = [&] {
    // Only the first tick looks; later ones could find the window in another state.
    if (tick) return;
    tick = true;
    for (TCustomForm* f : Screen().Forms())
      if (auto* e = dynamic_cast<TEcranMaj*>(f))
        recherche =
            recherche || (e->Visible() && e->AffVersion->Caption() == TraduireCle("MajFtpRecherchePresenceFtp"));
  };
  m.SetEnabled(true);
  const auto debut = std::chrono::steady_clock::now();
  // With no digest set the check ends after the operator's yes, so the test needs no updater
  // transfer.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, Reglages("")), RM_Disponible);
  // Shows that the check waited for the slow listing and did not give up early.
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(800));
  EXPECT_TRUE(tick);
  EXPECT_TRUE(recherche);
  // Only the modal question is counted, not the searching display before it.
  EXPECT_EQ(fenetres, 1);
}

// The program quits while a host that never answers is asked: the transfer is cancelled
// and its thread has ended when the check returns (none is left to touch the loop later).
TEST_F(MajFtpBouclage, QuitterPendantLaRechercheArreteLeTransfert) {
  // A host that takes the connection and never greets.
  const int muet = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(muet, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The system completes the connection by itself, and as nobody accepts it no 220 greeting comes;
  // curl connects and then waits.
  ASSERT_EQ(::listen(muet, 4), 0);
  socklen_t l = sizeof a;
  ::getsockname(muet, reinterpret_cast<sockaddr*>(&a), &l);
  TReglagesMaj r = Reglages("");
  r.Serveur1 = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  // On Linux this folder has one entry per thread of the process, so its length is the thread
  // count.
  auto fils = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
  };
  // Taken with the fixture's own server thread already running, so only a thread left by the check
  // could raise the later count.
  const auto avant = fils();
  TMinuterie quitter;
  quitter.SetInterval(300);
  quitter.OnTimer = [&] {
    // Stops the timer first so that the loop is told to terminate only once.
    quitter.SetEnabled(false);
    TBoucleEvenements::Instance().Terminate();
  };
  quitter.SetEnabled(true);
  // The cancelled transfer counts as a host that did not answer, and no second host is set.
  EXPECT_EQ(VerifierMiseAJour(true, true, "vs", "vsr", "fr", 8, 0, 1, 4, true, r), RM_Inaccessible);
  EXPECT_LE(fils(), avant);
  // The loop is one instance for the whole process, so the Terminate above must not carry over to
  // later tests.
  TBoucleEvenements::Instance().Relancer();
  ::close(muet);
}
