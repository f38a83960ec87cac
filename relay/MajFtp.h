// The update check over FTP. When the main server is newer than the relay,
// the update service's folder of that version is listed; the package of
// exactly the server's version is looked for. Nothing downloaded is ever run
// unless the operator agrees and the updater's SHA-256 matches the value
// pinned in the settings; the service never checks (no operator). The
// service's account, hosts and pinned digest are settings, never built in.
// The updater is started with an argument vector, without a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// 7.2.3.15 gives 720315; as text on 7 digits "0720315".
int32_t VersionCompacte(int aMajeure, int aMineure, int aRelease, int aBuild);
std::string TexteVersionCompacte(int32_t aVersion);
// The 7 characters after code and language (from aPosition + 5) when all are digits, else 0.
int32_t VersionDuPaquet(const std::string& aLigne, std::size_t aPosition);

struct TResultatListing {
  bool Trouve = false;  // a package was chosen
  int32_t Version = 0;
  std::string Nom, Date, Taille;  // package file name, "dd/mm", 10-character size
  bool MajFtpListe = false;       // the updater is in the folder
  std::string TailleMajFtp;
};
// Reads listing lines (Unix long format, name at column 56, or the
// month-day-year format). Exact mode: only aCible; else the newest above it.
TResultatListing AnalyserListing(const std::string& aListing, const std::string& aCodePaquet,
                                 const std::string& aLangue, int32_t aCible, bool aVersionExacte);

struct TReglagesMaj {
  std::string Serveur1, Serveur2;  // "host" or "host:port"
  std::string Utilisateur, MotDePasse;
  std::string EmpreinteMajFtp;  // SHA-256 of "majftp.dll", 64 hex digits
  std::string Dossier;          // private folder of the downloads (created 0700)
  // Section "Software\Tarvelle Soft\MiseAJour" of the settings store; the
  // folder is "maj/" in the relay's data folder.
  static TReglagesMaj DepuisParametres();
};

// SHA-256 of a file as 64 lower-case hex digits; empty when unreadable.
std::string EmpreinteSha256Fichier(const std::string& aChemin);

enum TResultatMaj {
  RM_NonVerifie,    // not run (service, nothing configured)
  RM_Inaccessible,  // no listing from either host
  RM_AJour,         // nothing newer found
  RM_Disponible,    // found, not started (refused, or no updater to trust)
  RM_Refuse,        // the updater's digest does not match: not started
  RM_Lance,         // the updater was started
};

class TEcranMaj : public TForm {
  VESTRAL_CLASSE(TEcranMaj)
 public:
  explicit TEcranMaj(TComponent* AOwner);
  TLabel *AffVersion, *AffDateMaj, *Label4;
  TCheckBox* AlerteMaj;
  TButton *Button1, *Button2;
  char EtatMaj = '0';
  bool VersionExacte = true;
  void Afficher(const std::string& aVersionTexte, const std::string& aDate);
};

// Starts the program (argv, no shell); the process id, or -1. Tests replace it.
extern std::function<int(const std::vector<std::string>&)> LancerProgrammeMaj;

// The check (aLancer false: nothing, RM_NonVerifie). Asks the operator
// through the update window before anything is started.
TResultatMaj VerifierMiseAJour(bool aLancer, bool aAutomatique, const std::string& aCodeDossier,
                               const std::string& aCodePaquet, const std::string& aLangue, int aMajeure, int aMineure,
                               int aRelease, int aBuild, bool aVersionExacte, const TReglagesMaj& aReglages);
