#pragma once
// Per-user settings store standing in for the current user's registry hive.
//
// Location: $VESTRAL_CONFIG_DIR/registre.ini when VESTRAL_CONFIG_DIR is set,
// else $XDG_CONFIG_HOME/vestral/registre.ini, else ~/.config/vestral/registre.ini.
// The folder is created with mode 0700, the file with mode 0600.
//
// File format (UTF-8 text, lines end with CR LF; LF alone is accepted):
//   ; comment (lines starting with ';' or '#', and blank lines, are skipped)
//   [Software\Tarvelle Soft\VESTRAL Monoposte\8.0\Session]
//   Base 1=sz:/home/prof/bases/college.zel
//   Port=dword:0000152a
// - A section line holds a full key path (backslash-separated, as the
//   program gives it, without leading or trailing backslash) between '[' and
//   the last ']'. Parent keys exist implicitly.
// - A value line is name '=' type ':' data. Types: "sz" (REG_SZ: the text)
//   and "dword" (REG_DWORD: 8 hexadecimal digits of the 32-bit value).
// - In names, key paths and sz data, '\' is written "\\", '=' in a name
//   "\=", and bytes below 0x20 "\xHH". Program text is Windows-1252 and is
//   stored converted to UTF-8 (losslessly). A line whose bytes are not UTF-8
//   (an older editor's) is read as Windows-1252; one whose UTF-8 holds
//   characters Windows-1252 has not is written back as it was read until the
//   program writes that value.
// - Key paths and value names compare without regard to letter case
//   (Windows-1252 rules); the spelling of the first write is kept.
// - Lines that do not parse are skipped and counted; before such a file is
//   rewritten, its original is kept as registre.ini.corrompu (said on the
//   standard error; the change is refused when it cannot be kept).
//
// Concurrency and safety: every operation takes flock on registre.ini.lock
// (shared to read, exclusive to change); a change re-reads the file, applies
// itself and rewrites the whole file to a temporary of the shared writer's kind
// (registre.ini.tmp<pid>-<random>, locked while it lives, fsync) which is then
// renamed over registre.ini, so a crash leaves either the old or the new file,
// never a partial one; the next change removes a killed one's temporary. A lock
// file that cannot be opened refuses a change; a file system that keeps no locks
// lets it through. Both are said on the standard error (the store has no screen).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TTypeValeurRegistre : std::uint8_t { Chaine, Entier };

struct TValeurRegistre {
  TTypeValeurRegistre Type = TTypeValeurRegistre::Chaine;
  // Chaine: the 1252 text; Entier: the 4 bytes of the value, little-endian.
  std::string Octets;

  static TValeurRegistre DeChaine(std::string aTexte);
  static TValeurRegistre DEntier(std::uint32_t aValeur);
};

class TRegistreFichier {
public:
  enum class TResultat {
    Ok,
    CleAbsente,      // the key does not exist, or the store cannot be read
    ValeurAbsente,   // the key exists, the value does not
    EchecCreation,   // the key cannot be created (bad path, store unusable)
    EchecEcriture,   // the store could not be rewritten
  };

  // Full path of the settings file.
  static std::string Chemin();

  static TResultat Lire(const std::string& aCle, const std::string& aNom, TValeurRegistre& aValeur);
  // Creates the key (and its parents) when missing, then sets the value.
  static TResultat Ecrire(const std::string& aCle, const std::string& aNom, const TValeurRegistre& aValeur);
  static TResultat CreerCle(const std::string& aCle);
  static bool CleExiste(const std::string& aCle);
  static TResultat SupprimerValeur(const std::string& aCle, const std::string& aNom);
  static std::vector<std::string> NomsValeurs(const std::string& aCle);

  // Lines skipped as unreadable by the last load.
  static int LignesIgnorees();

  // The file text a store holding what aTexte holds would write (parse and
  // write back, without touching the disk); aIgnorees gets the lines skipped.
  static std::string Reecrire(const std::string& aTexte, int* aIgnorees = nullptr);

  // Test seam: called after the temporary file is written, before the rename.
  static std::function<void()> SurTemporaireEcrit;
};
