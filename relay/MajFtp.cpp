/*
 * Looks on one or two FTP hosts for a package of the wanted version and, once the operator agrees,
 * fetches the updater and starts it with the package's name and size. VerifierMiseAJour drives it
 * all: it downloads a folder listing, lets AnalyserListing pick a package, asks through TEcranMaj,
 * then gets and hashes the updater. Transfers run on a worker thread while the caller waits in the
 * event loop; the two share one state object with a done flag and a cancel flag. The order
 * matters: agreement comes before the updater is fetched, and the digest is compared before the
 * file becomes executable.
 */
#include "relay/MajFtp.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/Registre.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "relay/DossierRelais.h"
#include "relay/fenetre/Composants.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"

// POSIX leaves this declaration to the program; LancerProgrammeMaj passes it on so the child gets
// the same environment.
extern char** environ;

VESTRAL_CLASSE_IMPL(TEcranMaj, TForm)

namespace MajFtp_detail {
constexpr std::size_t ColonneNomUnix = 55;  // the name starts in column 56

const char* const Mois[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Trims blanks at both ends; a text of blanks only gives an empty string, as find_last_not_of
// would have nothing to find.
std::string Sans(const std::string& t) {
  const auto d = t.find_first_not_of(' ');
  if (d == std::string::npos) return {};
  return t.substr(d, t.find_last_not_of(' ') - d + 1);
}

// curl may deliver one file in many calls, so each block is appended. Returning any count other
// than the one received would make curl fail the transfer.
std::size_t Ecrire(char* aDonnees, std::size_t aTaille, std::size_t aNombre, void* aSortie) {
  static_cast<std::string*>(aSortie)->append(aDonnees, aTaille * aNombre);
  return aTaille * aNombre;
}

// Aborts the transfer once asked (curl calls it about once a second even while nothing comes).
int Progression(void* aAnnule, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(aAnnule)->load() ? 1 : 0;
}

// One FTP transfer into memory (a folder listing when the path ends with "/"); it
// stops early when aAnnule becomes true.
bool Telecharger(const std::string& aServeur, const std::string& aChemin, const TReglagesMaj& r, std::string& aSortie,
                 const std::atomic<bool>& aAnnule) {
  CURL* c = curl_easy_init();
  if (!c) return false;
  const std::string lUrl = "ftp://" + aServeur + "/" + aChemin;
  curl_easy_setopt(c, CURLOPT_URL, lUrl.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, r.Utilisateur.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, r.MotDePasse.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  // The transfer runs on a worker thread, where curl's signal-based timeouts must stay off.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // 256 << 20 is 268435456 bytes (256 MiB); a larger file ends the transfer with an error.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(256) << 20);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Ecrire);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &aSortie);
  // curl calls the progress function only when this option is 0; without it a cancel would go
  // unseen.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progression);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&aAnnule));
  const CURLcode lResultat = curl_easy_perform(c);
  curl_easy_cleanup(c);
  return lResultat == CURLE_OK;
}

// The same transfer on a worker thread while the loop goes on: the windows stay
// responsive for the minute a host may take. When the program quits meanwhile the
// transfer is cancelled and the thread joined (false): nothing outlives the loop.
bool TelechargerSansBloquer(const std::string& aServeur, const std::string& aChemin, const TReglagesMaj& r,
                            std::string& aSortie) {
  // A local static runs the global set-up once, at the first transfer and before any worker
  // exists; a failure is remembered and each later call returns false.
  static const bool lInitialise = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!lInitialise) return false;
  struct TEtat {
    std::atomic<bool> fini{false}, annule{false};
    bool ok = false;
    std::string sortie;
  };
  auto lEtat = std::make_shared<TEtat>();
  // The strings and settings are captured by value, so the worker refers to nothing on the
  // caller's stack.
  std::thread lFil([lEtat, aServeur, aChemin, r] {
    lEtat->ok = Telecharger(aServeur, aChemin, r, lEtat->sortie, lEtat->annule);
    // Set last, after ok and sortie are written: whoever sees fini true finds both complete.
    lEtat->fini = true;
    if (!lEtat->annule) TBoucleEvenements::Instance().SignalerChangementEtat();
  });
  TBoucleEvenements::Instance().AttendreQue([&] { return lEtat->fini.load(); }, -1);
  // The wait can also end without fini, when the loop is told to terminate; only then is the
  // transfer cancelled.
  if (!lEtat->fini) {
    lEtat->annule = true;
    // Progression sees annule and makes curl give up, so this join is short. A std::thread
    // destroyed while still joinable would end the program.
    lFil.join();
    return false;
  }
  lFil.join();
  // The text is handed over even when the transfer failed, so it may be partial; callers go by the
  // returned value.
  aSortie = std::move(lEtat->sortie);
  return lEtat->ok;
}

// Makes one level only, so the parent must exist. A folder already there is accepted, and chmod
// then sets 0700 whatever its earlier mode or the umask.
bool CreerDossierPrive(const std::string& aDossier) {
  if (::mkdir(CheminSysteme(aDossier).c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::chmod(CheminSysteme(aDossier).c_str(), 0700) == 0;
}
}  // namespace MajFtp_detail

int32_t VersionCompacte(int aMajeure, int aMineure, int aRelease, int aBuild) {
  return std::stoi(std::to_string(aMajeure) + std::to_string(aMineure) + (aRelease < 10 ? "0" : "") +
                   std::to_string(aRelease) + (aBuild < 10 ? "0" : "") + std::to_string(aBuild));
}

std::string TexteVersionCompacte(int32_t aVersion) {
  std::string t = std::to_string(aVersion);
  return t.size() < 7 ? std::string(7 - t.size(), '0') + t : t;
}

int32_t VersionDuPaquet(const std::string& aLigne, std::size_t aPosition) {
  // 12 is the 5 characters of code and language plus the 7 digits; "vsrfr08" is too short and
  // gives 0.
  if (aPosition + 12 > aLigne.size()) return 0;
  const std::string t = aLigne.substr(aPosition + 5, 7);
  // Seven digits are at most 9999999, so the conversion below can neither fail nor overflow.
  if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return std::stoi(t);
}

// Goes through all lines, keeping the best package so far. With target 800104 and packages 800104
// and 800107 listed, exact mode returns the first and the other mode the second, since lMeilleure
// starts at the target and only a greater version replaces it.
TResultatListing AnalyserListing(const std::string& aListing, const std::string& aCodePaquet,
                                 const std::string& aLangue, int32_t aCible, bool aVersionExacte) {
  using namespace MajFtp_detail;
  TResultatListing r;
  int32_t lMeilleure = aCible;
  std::istringstream s(aListing);
  std::string lLigne;
  while (std::getline(s, lLigne)) {
    // getline removes only the line feed; listings with CRLF ends still carry the carriage return.
    if (!lLigne.empty() && lLigne.back() == '\r') lLigne.pop_back();
    // The size is ten characters wide and ends one blank before the name in the month-day-year
    // format. In the Unix format month, day and time stand between, so it is read from index 55 -
    // 23 = 32.
    if (const auto p = lLigne.find("majftp.dll"); p != std::string::npos) {
      r.MajFtpListe = true;
      if (p == ColonneNomUnix)
        r.TailleMajFtp = Sans(lLigne.substr(p - 23, 9));
      else if (p >= 11)
        r.TailleMajFtp = Sans(lLigne.substr(p - 11, 10));
      continue;
    }
    // The code may also occur earlier in the line, so each occurrence is tried until one is a
    // chosen package.
    for (std::size_t p = lLigne.find(aCodePaquet); p != std::string::npos; p = lLigne.find(aCodePaquet, p + 1)) {
      // A line too short to hold a whole package name is no package (nor an error).
      if (p + 16 > lLigne.size()) continue;
      // Offsets in "vsrfr0800104.zip": code at 0, language at 3, digits at 5, "zip" at 13. They
      // hold for a three-letter code and a two-letter language.
      if (lLigne.compare(p + 3, aLangue.size(), aLangue) != 0 || lLigne.compare(p + 13, 3, "zip") != 0) continue;
      const int32_t v = VersionDuPaquet(lLigne, p);
      const bool lChoisie = aVersionExacte ? v == aCible : v > lMeilleure;
      // 0 means the digits could not be read, so it is refused even if the target were 0.
      if (!lChoisie || v == 0) continue;
      lMeilleure = v;
      r.Trouve = true;
      r.Version = v;
      r.Nom = lLigne.substr(p, 16);
      if (p == ColonneNomUnix) {
        // An unknown month name leaves "00". "Mar" is index 2 and gives "03"; with day " 5" the
        // date becomes "05/03".
        std::string lMois = "00";
        for (int m = 0; m < 12; ++m)
          if (lLigne.compare(42, 3, Mois[m]) == 0) lMois = (m < 9 ? "0" : "") + std::to_string(m + 1);
        std::string lJour = lLigne.substr(46, 2);
        if (lJour[0] == ' ') lJour[0] = '0';
        r.Date = lJour + "/" + lMois;
        // Kept with its leading blanks: this ten-character text is later passed to the updater as
        // it is.
        r.Taille = lLigne.substr(31, 10);
      } else {
        // "03-05-24" is month first, so the two parts are swapped to "05/03". The line has at
        // least 16 characters here, so both reads are in range.
        r.Date = lLigne.substr(3, 2) + "/" + lLigne.substr(0, 2);
        r.Taille = p >= 11 ? lLigne.substr(p - 11, 10) : std::string();
      }
      break;
    }
  }
  return r;
}

TReglagesMaj TReglagesMaj::DepuisParametres() {
  TReglagesMaj r;
  TRegistre lRegistre;
  const std::string lCle = "Software\\Tarvelle Soft\\MiseAJour";
  r.Serveur1 = lRegistre.LireChaine(lCle, "Serveur1");
  r.Serveur2 = lRegistre.LireChaine(lCle, "Serveur2");
  r.Utilisateur = lRegistre.LireChaine(lCle, "Utilisateur");
  r.MotDePasse = lRegistre.LireChaine(lCle, "MotDePasse");
  // Lower case, as EmpreinteSha256Fichier writes its digits that way and the two are compared as
  // text.
  r.EmpreinteMajFtp = MinusculesCp1252(lRegistre.LireChaine(lCle, "EmpreinteMajFtp"));
  r.Dossier = RepertoireDonneesRelais() + "maj/";
  return r;
}

// Hashes in blocks of 64 KiB, so the file is never held whole in memory. The empty result for an
// unreadable file cannot equal a 64-digit digest.
std::string EmpreinteSha256Fichier(const std::string& aChemin) {
  std::ifstream f(CheminSysteme(aChemin), std::ios::binary);
  if (!f) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  char lTampon[65536];
  while (f) {
    f.read(lTampon, sizeof lTampon);
    // The last read usually comes up short and sets the stream's fail state, yet its gcount bytes
    // still belong to the digest.
    if (f.gcount() > 0) EVP_DigestUpdate(ctx, lTampon, static_cast<std::size_t>(f.gcount()));
  }
  unsigned char lEmpreinte[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx, lEmpreinte, &n);
  EVP_MD_CTX_free(ctx);
  static const char* const Hex = "0123456789abcdef";
  std::string t;
  for (unsigned int i = 0; i < n; ++i) {
    t += Hex[lEmpreinte[i] >> 4];
    t += Hex[lEmpreinte[i] & 15];
  }
  return t;
}

// The first argument is the program's path, used as it is without a PATH search, so aArgs must not
// be empty.
std::function<int(const std::vector<std::string>&)> LancerProgrammeMaj = [](const std::vector<std::string>& aArgs) {
  std::vector<char*> argv;
  // The pointers borrow the strings of aArgs, which outlive the posix_spawn call.
  for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
};

// Builds the window in its searching state: 64 pixels high, title line showing, buttons, hint and
// check box hidden until Afficher lays them out.
TEcranMaj::TEcranMaj(TComponent* AOwner) : TForm(AOwner) {
  PreparerDialogue(*this, "EcranMaj", 520);
  SetClientHeight(64);
  SetCaption(TraduireCle("MajFtpMiseAJourAutomatique"));
  AffVersion = CreerLabel(this, this, 16, 14, TraduireCle("MajFtpRecherchePresenceFtp"), 13, fsBold, clNavy);
  AffDateMaj = CreerLabel(this, this, 16, 40, "", 12);
  Label4 = CreerLabel(this, this, 16, 66, TraduireCle("MajFtpLaMAJPossibleAPartirDeLaCommande"), 11, 0, clGray);
  AlerteMaj = new TCheckBox(this);
  AlerteMaj->SetParent(this);
  AlerteMaj->SetBounds(16, 92, 300, 18);
  AlerteMaj->SetCaption(TraduireCle("MajFtpMePr\xE9venirDesMAJ"));
  // Saved at the click, whatever button closes the window later; VerifierMiseAJour reads back "1"
  // as checked and anything else as not.
  AlerteMaj->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    EcrireValeurClient("MAJ Automatique", AlerteMaj->Checked() ? "1" : " ");
  };
  Button1 = CreerBouton(this, this, 408, 0, 100, 27, TraduireCle("MajFtpAnnuler"));
  Button1->ModalResult = mrNo;
  Button1->Cancel = true;
  Button2 = CreerBouton(this, this, 220, 0, 180, 27, TraduireCle("MajFtpInstallerLaMAJ"));
  Button2->ModalResult = mrYes;
  Button1->Hide();
  Button2->Hide();
  Label4->Hide();
  AlerteMaj->Hide();
}

// Lays the window out from EtatMaj and VersionExacte, which must be set before: '2' nothing found,
// '1' found by an automatic check, '3' found by a requested one.
void TEcranMaj::Afficher(const std::string& aVersionTexte, const std::string& aDate) {
  if (EtatMaj == '2') {
    Button2->SetEnabled(false);
    AffVersion->SetCaption(TraduireCle("MajFtpVousEtesD\xE9jaEnPossession") + " " + aVersionTexte);
    AffDateMaj->Hide();
    Label4->Hide();
    // Takes the place of the date line just hidden; the button's top, 72, is the height 110 less
    // 38, as in the other layout.
    AlerteMaj->SetTop(38);
    AlerteMaj->SetVisible(!VersionExacte);
    SetClientHeight(110);
    Button1->SetTop(72);
    Button1->SetLeft(408);
    Button1->Show();
    return;
  }
  AffVersion->SetCaption(TraduireCle("MajFtpMiseAJaourDisponible") + " " + aVersionTexte);
  AffDateMaj->SetCaption(TraduireCle("MajFtpUnenouvellemise\xE0jourestdisponible") + " " + aDate + " " +
                         TraduireCle("WinMajFtpSurLeSite"));
  // The hint shows only for a package found by an automatic check outside exact mode.
  const bool lSimple = VersionExacte || EtatMaj == '3';
  Label4->SetVisible(!lSimple);
  AlerteMaj->SetVisible(!VersionExacte);
  SetClientHeight(VersionExacte ? 110 : 150);
  Button1->SetTop(ClientHeight() - 38);
  Button2->SetTop(ClientHeight() - 38);
  Button1->Show();
  Button2->Show();
}

TResultatMaj VerifierMiseAJour(bool aLancer, bool aAutomatique, const std::string& aCodeDossier,
                               const std::string& aCodePaquet, const std::string& aLangue, int aMajeure, int aMineure,
                               int aRelease, int aBuild, bool aVersionExacte, const TReglagesMaj& aReglages) {
  using namespace MajFtp_detail;
  // Never in the service: nobody could agree.
  if (!aLancer || ModeSansOperateur()) return RM_NonVerifie;
  if (aReglages.Serveur1.empty() && aReglages.Serveur2.empty()) return RM_NonVerifie;
  const int32_t lCible = VersionCompacte(aMajeure, aMineure, aRelease, aBuild);
  // For example "vs/v8.0/"; the final slash makes curl list the folder instead of fetching a file.
  const std::string lDossierDistant =
      aCodeDossier + "/v" + std::to_string(aMajeure) + "." + std::to_string(aMineure) + "/";
  // The window says it searches while the hosts are asked, and the program goes on meanwhile.
  TEcranMaj lFenetre(&Application());
  lFenetre.VersionExacte = aVersionExacte;
  // Show and not ShowModal: the code must go on to the transfers, whose wait keeps the loop
  // running.
  lFenetre.Show();
  std::string lListing, lServeur;
  // The second host is asked only when the first is empty or fails.
  for (const std::string& s : {aReglages.Serveur1, aReglages.Serveur2}) {
    if (s.empty()) continue;
    lListing.clear();
    if (TelechargerSansBloquer(s, lDossierDistant, aReglages, lListing)) {
      lServeur = s;  // the package is fetched from the host that answered
      break;
    }
  }
  lFenetre.Hide();
  // Also reached when the program quits during the search, as the cancelled transfer counts as a
  // failure.
  if (lServeur.empty()) {
    MessageKal(true, TraduireCle("WinMajFtpVerifiezLEtat"), TraduireCle("WinMajFtpImpossibleAccederServeur"),
               gmkInformation, bmkFermer);
    return RM_Inaccessible;
  }
  const TResultatListing r = AnalyserListing(lListing, aCodePaquet, aLangue, lCible, aVersionExacte);
  const std::string lTexteVersion = "VESTRAL Relais " + std::to_string(aMajeure) + "." + std::to_string(aMineure) +
                                    "." + std::to_string(aRelease) + "." + std::to_string(aBuild);
  lFenetre.AlerteMaj->SetChecked(LireValeurClient("MAJ Automatique") == "1");
  if (!r.Trouve) {
    // An automatic check that finds nothing opens no result window; only a requested one reports
    // it.
    if (aAutomatique) return RM_AJour;
    lFenetre.EtatMaj = '2';
    lFenetre.Afficher(lTexteVersion, "");
    lFenetre.ShowModal();
    return RM_AJour;
  }
  lFenetre.EtatMaj = aAutomatique ? '1' : '3';
  lFenetre.Afficher(lTexteVersion, r.Date);
  if (lFenetre.ShowModal() != mrYes) return RM_Disponible;
  // The updater is fetched only now, into the private folder, and must match the pinned digest.
  const std::string lEmpreinte = MinusculesCp1252(aReglages.EmpreinteMajFtp);
  // The tests run left to right, so the folder is created only when the updater is listed and the
  // digest has its 64 characters.
  if (!r.MajFtpListe || lEmpreinte.size() != 64 || !CreerDossierPrive(aReglages.Dossier)) {
    MessageKal(true,
               "La mise \xE0 jour est disponible sur le serveur de mise \xE0 jour ; son installateur n'est pas "
               "v\xE9rifiable ici.",
               "", gmkInformation, bmkFermer);
    return RM_Disponible;
  }
  const std::string lChemin = aReglages.Dossier + "majftp.dll";
  std::string lContenu;
  if (EmpreinteSha256Fichier(lChemin) == lEmpreinte) {
    // Already here and trusted.
  } else if (!TelechargerSansBloquer(lServeur, lDossierDistant + "majftp.dll", aReglages, lContenu)) {
    MessageKal(true, TraduireCle("WinMajFtpVerifiezLEtat"), TraduireCle("WinMajFtpImpossibleAccederServeur"),
               gmkInformation, bmkFermer);
    return RM_Inaccessible;
  } else {
    // Removing the old file first makes the stream create a new one instead of writing into
    // whatever bears that name.
    std::remove(CheminSysteme(lChemin).c_str());
    std::ofstream f(CheminSysteme(lChemin), std::ios::binary);
    f.write(lContenu.data(), static_cast<std::streamsize>(lContenu.size()));
    // f closes at the end of this block, so its buffer is on disk before the digest is taken;
    // bytes lost there would show as a mismatch.
    if (!f) return RM_Inaccessible;
  }
  ::chmod(CheminSysteme(lChemin).c_str(), 0600);
  // Reads the file back from disk, for a reused copy as well as a new one; the execute right is
  // given only after this match.
  if (EmpreinteSha256Fichier(lChemin) != lEmpreinte) {
    std::remove(CheminSysteme(lChemin).c_str());
    MessageKal(
        true,
        "L'installateur de la mise \xE0 jour ne correspond pas \xE0 l'empreinte attendue : il n'est pas lanc\xE9.", "",
        gmkInformation, bmkFermer);
    return RM_Refuse;
  }
  ::chmod(CheminSysteme(lChemin).c_str(), 0700);
  // The number lost its leading zero, so it is padded again: 800104 gives "vsrfr0800104.zip".
  const std::string lPaquet = aCodePaquet + aLangue + TexteVersionCompacte(r.Version) + ".zip";
  // A failed start (-1) is reported as RM_Disponible: the update exists but nothing runs.
  return LancerProgrammeMaj({CheminSysteme(lChemin), lPaquet, r.Taille}) > 0 ? RM_Lance : RM_Disponible;
}
