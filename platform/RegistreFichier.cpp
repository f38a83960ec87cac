/*
 * Keeps settings as sections of named values in one text file and carries out each read or change
 * as a short session. TSession takes the lock, reads the file and has Analyser turn it into a
 * TContenu; the operation then searches or edits that copy in memory. A change reaches the disk
 * only through Enregistrer, which writes out the whole text made by Produire. Keys pass through
 * NormaliserCle before a session looks them up, and Echapper and Desechapper convert between
 * program text and file text. The count of skipped lines outlives the session so that
 * LignesIgnorees can report it.
 */
#include "platform/RegistreFichier.h"

#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "platform/VerrouEnregistrement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<void()> TRegistreFichier::SurTemporaireEcrit;

TValeurRegistre TValeurRegistre::DeChaine(std::string aTexte) {
  TValeurRegistre v;
  v.Type = TTypeValeurRegistre::Chaine;
  v.Octets = std::move(aTexte);
  return v;
}

// Stores the lowest byte first whatever the machine's byte order: 5418 is 0x0000152A and becomes
// 2A 15 00 00. Produire puts the bytes together again in the same order.
TValeurRegistre TValeurRegistre::DEntier(std::uint32_t aValeur) {
  TValeurRegistre v;
  v.Type = TTypeValeurRegistre::Entier;
  v.Octets.resize(4);
  for (int i = 0; i < 4; ++i) v.Octets[i] = static_cast<char>((aValeur >> (8 * i)) & 0xFF);
  return v;
}

namespace RegistreFichier_detail {

// When Brute is not empty, Produire writes it and ignores Nom and Valeur, so code that changes
// Valeur must also clear or replace Brute.
struct TEntree {
  std::string Nom;
  TValeurRegistre Valeur;
  std::string Brute;  // the line as read, written back as is: text the program's letters cannot hold
};

struct TSection {
  std::string Cle;
  std::vector<TEntree> Entrees;
  std::string Brute;  // likewise for its header line
};

struct TContenu {
  std::vector<TSection> Sections;
  int LignesIgnorees = 0;
  bool Lu = false;  // false when the file could not be read (missing is fine)
};

// Set by each session that loads the file. Saving does not reset it, so after a change it still
// tells what was skipped before that change, until the next load.
int DernieresLignesIgnorees = 0;

std::string Dossier() {
  // A variable that is set but empty counts as unset. The environment is read again on each call,
  // so a change of folder takes effect at the next operation.
  if (const char* d = std::getenv("VESTRAL_CONFIG_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/vestral";
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    struct passwd pw{};
    struct passwd* res = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) h = res->pw_dir;
  }
  return h + "/.config/vestral";
}

// Creates each prefix of the path in turn: "/a/b" gives "" (skipped), "/a", then "/a/b". EEXIST is
// accepted, but it is also what mkdir answers for a plain file of that name, so the final stat
// checks that the path really is a folder.
bool CreerDossiers(const std::string& aChemin) {
  if (aChemin.empty()) return false;
  std::string partiel;
  std::size_t pos = 0;
  while (pos <= aChemin.size()) {
    std::size_t fin = aChemin.find('/', pos);
    if (fin == std::string::npos) fin = aChemin.size();
    partiel = aChemin.substr(0, fin);
    if (!partiel.empty() && ::mkdir(partiel.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = fin + 1;
  }
  struct stat st{};
  return ::stat(aChemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Key path as stored: no leading or trailing backslash. False for an empty
// component ("a\\b").
bool NormaliserCle(const std::string& aCle, std::string& aSortie) {
  // "\A\B\" becomes "A\B". An empty key, or one made of backslashes alone, gives an empty result
  // and true: it stands for the root.
  std::size_t debut = 0, fin = aCle.size();
  while (debut < fin && aCle[debut] == '\\') ++debut;
  while (fin > debut && aCle[fin - 1] == '\\') --fin;
  aSortie = aCle.substr(debut, fin - debut);
  return aSortie.find("\\\\") == std::string::npos;
}

bool EstSousCle(const std::string& aCle, const std::string& aParent) {
  if (aParent.empty()) return true;
  // Requiring a backslash right after the parent's length keeps a mere common beginning from
  // matching: "Software\Tarvelle Soft" is not under "Software\Tarvelle", since a space stands
  // there. A key is not under itself either.
  if (aCle.size() <= aParent.size() || aCle[aParent.size()] != '\\') return false;
  return AnsiSameText(std::string_view(aCle).substr(0, aParent.size()), aParent);
}

// Escapes byte by byte while the text is still Windows-1252 and converts at the end; the escapes
// are plain ASCII, so the conversion leaves them alone. '=' needs an escape in names only, because
// the first bare '=' ends the name, while data runs to the end of the line.
std::string Echapper(std::string_view aTexte, bool aNom) {
  std::string s;
  for (unsigned char c : aTexte) {
    // A name opening its line with one of these would read back as a section or a comment.
    const bool debutAmbigu = aNom && s.empty() && (c == '[' || c == ';' || c == '#');
    if (c == '\\') s += "\\\\";
    else if (aNom && c == '=') s += "\\=";
    else if (c < 0x20 || debutAmbigu) {
      // Writes the byte as two hexadecimal digits. A line feed becomes "\x0a" and so cannot cut
      // the line in two, and the name "[Base 1]" starts with "\x5b".
      static const char hexa[] = "0123456789abcdef";
      s += "\\x";
      s += hexa[c >> 4];
      s += hexa[c & 15];
    } else s += static_cast<char>(c);
  }
  return Cp1252VersUtf8(s);
}

int ValeurHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EstUtf8(std::string_view aTexte) {
  char32_t c;
  for (std::size_t p = 0; p < aTexte.size();)
    if (!LireUtf8(aTexte, p, c)) return false;
  return true;
}

// Undoes Echapper on a UTF-8 text; stops at an unescaped '=' when aArret is
// set (aPos then points at it). False on a malformed escape. Bytes that are not
// UTF-8 are Windows-1252, as an older editor wrote the file; aPerte is set when
// the text holds characters Windows-1252 has not.
bool Desechapper(std::string_view aUtf8, std::string& aSortie, std::size_t& aPos, bool aArret, bool* aPerte = nullptr) {
  std::string brut;
  while (aPos < aUtf8.size()) {
    char c = aUtf8[aPos];
    // The '=' is not consumed: the caller finds it at aPos, or finds aPos at the end when the line
    // has none.
    if (aArret && c == '=') break;
    if (c != '\\') {
      brut += c;
      ++aPos;
      continue;
    }
    // A lone backslash at the end has nothing to escape, so the text is malformed.
    if (aPos + 1 >= aUtf8.size()) return false;
    char e = aUtf8[aPos + 1];
    if (e == '\\' || e == '=') {
      brut += e;
      aPos += 2;
    } else if (e == 'x' && aPos + 3 < aUtf8.size() && ValeurHexa(aUtf8[aPos + 2]) >= 0 &&
               ValeurHexa(aUtf8[aPos + 3]) >= 0) {
      brut += static_cast<char>(ValeurHexa(aUtf8[aPos + 2]) * 16 + ValeurHexa(aUtf8[aPos + 3]));
      aPos += 4;
    } else {
      return false;
    }
  }
  // The choice is made for the whole text at once: a single invalid sequence makes all of it
  // Windows-1252. In "\xC9l\xE8ves" the byte C9 announces a second byte that 'l' cannot be, so the
  // bytes are kept as they are.
  if (!EstUtf8(brut)) {
    aSortie = brut;
    return true;
  }
  aSortie = Utf8VersCp1252(brut);
  // Converting back and comparing reveals characters that did not survive. The flag is only ever
  // raised here, so one variable can serve for a name and then its data.
  if (aPerte && Cp1252VersUtf8(aSortie) != brut) *aPerte = true;
  return true;
}

bool AnalyserValeur(std::string_view aLigne, TEntree& aEntree) {
  std::size_t pos = 0;
  bool lPerte = false;
  // Reaching the end without a bare '=' means there is no value on this line. An empty name is
  // accepted.
  if (!Desechapper(aLigne, aEntree.Nom, pos, true, &lPerte) || pos >= aLigne.size()) return false;
  std::string_view reste = aLigne.substr(pos + 1);
  if (reste.substr(0, 3) == "sz:") {
    std::size_t p = 0;
    std::string texte;
    if (!Desechapper(reste.substr(3), texte, p, false, &lPerte)) return false;
    aEntree.Valeur = TValeurRegistre::DeChaine(std::move(texte));
    if (lPerte) aEntree.Brute = std::string(aLigne);
    return true;
  }
  if (reste.substr(0, 6) == "dword:") {
    std::string_view h = reste.substr(6);
    // Exactly 8 digits are required, which also means v cannot overflow 32 bits; "0000152a" gives
    // 5418.
    if (h.size() != 8) return false;
    std::uint32_t v = 0;
    for (char c : h) {
      int d = ValeurHexa(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    aEntree.Valeur = TValeurRegistre::DEntier(v);
    return true;
  }
  return false;
}

// Reads line by line and never fails as a whole: a bad line is counted and skipped. Comments and
// blank lines are neither counted nor stored, so Produire cannot write them back.
TContenu Analyser(const std::string& aTexte) {
  TContenu c;
  c.Lu = true;
  TSection* courante = nullptr;
  std::size_t pos = 0;
  while (pos < aTexte.size()) {
    std::size_t fin = aTexte.find('\n', pos);
    if (fin == std::string::npos) fin = aTexte.size();
    std::string_view ligne(aTexte.data() + pos, fin - pos);
    pos = fin + 1;
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (ligne.empty() || ligne[0] == ';' || ligne[0] == '#') continue;
    if (ligne[0] == '[') {
      // The last ']' closes the header, so a key may itself contain one: "[a]b]" names the key
      // "a]b".
      std::size_t ferme = ligne.rfind(']');
      std::string cle, norm;
      std::size_t p = 0;
      bool lPerte = false;
      if (ferme == std::string_view::npos || ferme == 0 ||
          !Desechapper(ligne.substr(1, ferme - 1), cle, p, false, &lPerte) || !NormaliserCle(cle, norm)) {
        ++c.LignesIgnorees;
        // Without a current section, the values under a refused header are counted as skipped
        // instead of landing in the section before it.
        courante = nullptr;
        continue;
      }
      courante = nullptr;
      // A second header for the same key, in whatever letter case, continues the first section,
      // which keeps one section per key.
      for (auto& s : c.Sections)
        if (AnsiSameText(s.Cle, norm)) courante = &s;
      if (!courante) {
        c.Sections.push_back({norm, {}, lPerte ? std::string(ligne) : std::string()});
        // Taken again after push_back, which may move the sections and leave older pointers
        // dangling.
        courante = &c.Sections.back();
      }
      continue;
    }
    TEntree e;
    if (!courante || !AnalyserValeur(ligne, e)) {
      ++c.LignesIgnorees;
      continue;
    }
    bool remplace = false;
    // For a repeated name the last value wins, while the first position and spelling stay. Names
    // are therefore unique within a section.
    for (auto& x : courante->Entrees)
      if (AnsiSameText(x.Nom, e.Nom)) {
        x.Valeur = e.Valeur;
        x.Brute = e.Brute;
        remplace = true;
      }
    if (!remplace) courante->Entrees.push_back(std::move(e));
  }
  return c;
}

std::string Produire(const TContenu& aContenu) {
  std::string s = "; VESTRAL per-user settings\r\n";
  for (const auto& sec : aContenu.Sections) {
    s += sec.Brute.empty() ? "[" + Echapper(sec.Cle, false) + "]\r\n" : sec.Brute + "\r\n";
    for (const auto& e : sec.Entrees) {
      if (!e.Brute.empty()) {
        s += e.Brute + "\r\n";
        continue;
      }
      s += Echapper(e.Nom, true);
      if (e.Valeur.Type == TTypeValeurRegistre::Entier) {
        std::uint32_t v = 0;
        // Fewer than 4 bytes are accepted, the missing high ones counting as 0.
        for (std::size_t i = 0; i < 4 && i < e.Valeur.Octets.size(); ++i)
          v |= static_cast<std::uint32_t>(static_cast<unsigned char>(e.Valeur.Octets[i])) << (8 * i);
        char h[9];
        std::snprintf(h, sizeof h, "%08x", v);
        s += "=dword:";
        s += h;
      } else {
        s += "=sz:" + Echapper(e.Valeur.Octets, false);
      }
      s += "\r\n";
    }
  }
  return s;
}

// A missing file is a success with aExiste false, which lets a first write start from an empty
// store; any other failure to open or read answers false. The text is appended to aTexte, so
// callers pass an empty string.
bool LireFichier(const std::string& aChemin, std::string& aTexte, bool& aExiste) {
  aExiste = false;
  int fd = ::open(aChemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  aExiste = true;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) aTexte.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return n == 0;
}

bool EcrireTout(int aFd, const std::string& aTexte) {
  std::size_t fait = 0;
  while (fait < aTexte.size()) {
    ssize_t n = ::write(aFd, aTexte.data() + fait, aTexte.size() - fait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data; the loop goes on from the first byte not yet taken.
    fait += static_cast<std::size_t>(n);
  }
  return true;
}

bool CopierFichier(const std::string& aSource, const std::string& aCible) {
  std::string texte;
  bool existe;
  if (!LireFichier(aSource, texte, existe) || !existe) return false;
  // O_TRUNC makes a new copy replace an earlier one, and O_NOFOLLOW refuses a target that is a
  // symbolic link.
  int fd = ::open(aCible.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = EcrireTout(fd, texte);
  ::close(fd);
  return ok;
}

// The store opened under its lock for one operation.
class TSession {
public:
  // Holds the lock until destruction, so a change reads, edits and saves with no other locked
  // writer in between. Early returns leave Utilisable_ false, which callers must check before they
  // rely on Contenu.
  explicit TSession(bool aExclusif) {
    Dossier_ = Dossier();
    Fichier_ = Dossier_ + "/registre.ini";
    // Only a change creates the folder. A reader that finds none fails to open the lock, goes on
    // without it, and sees an empty store.
    if (aExclusif && !CreerDossiers(Dossier_)) return;
    // The lock is a file of its own because saving renames a new file over registre.ini: a lock
    // held on that one would stay with the replaced file.
    const std::string lVerrou = Fichier_ + ".lock";
    Verrou_ = ::open(lVerrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Verrou_ >= 0) {
      int r;
      while ((r = Verrouiller(aExclusif ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {}
      // A file system that keeps no locks: a change goes on, and says so once written.
      if (r != 0) SansVerrou_ = true;
    } else if (aExclusif) {
      // Never changed unlocked past a lock file that is there but not ours to open.
      if (errno != ENOENT)
        std::fprintf(stderr, "Impossible d'\xC3\xA9" "crire les r\xC3\xA9glages %s : leur verrou %s ne peut pas \xC3\xAA" "tre ouvert (%s).\n",
                     Fichier_.c_str(), lVerrou.c_str(), std::strerror(errno));
      return;
    }
    std::string texte;
    bool existe;
    if (!LireFichier(Fichier_, texte, existe)) return;
    Contenu = Analyser(texte);
    DernieresLignesIgnorees = Contenu.LignesIgnorees;
    Utilisable_ = true;
  }
  ~TSession() {
    if (Verrou_ >= 0) ::close(Verrou_);  // releases the flock
  }
  bool Utilisable() const { return Utilisable_; }

  // The pointer leads into Contenu.Sections and must not be used after Creer has added a section.
  TSection* Trouver(const std::string& aCle) {
    for (auto& s : Contenu.Sections)
      if (AnsiSameText(s.Cle, aCle)) return &s;
    return nullptr;
  }
  // The root exists even in an empty store. Otherwise a key exists through its own section or
  // through one below it: "Software\A" is enough for "Software".
  bool Existe(const std::string& aCle) {
    if (aCle.empty() || Trouver(aCle)) return true;
    for (auto& s : Contenu.Sections)
      if (EstSousCle(s.Cle, aCle)) return true;
    return false;
  }
  // Expects a normalised key and adds it in memory only; nothing is kept unless Enregistrer
  // follows.
  TSection& Creer(const std::string& aCle) {
    if (TSection* s = Trouver(aCle)) return *s;
    Contenu.Sections.push_back({aCle, {}, {}});
    return Contenu.Sections.back();
  }

  // Needs an exclusive session that is Utilisable, since it replaces the whole file with Contenu.
  // Until the rename, each failure leaves registre.ini as it was.
  bool Enregistrer() {
    if (Contenu.LignesIgnorees > 0) {
      // Keep what we could not read before it disappears from the file, and say where, once:
      // the next file no longer holds those lines.
      const std::string lCopie = Fichier_ + ".corrompu";
      if (!CopierFichier(Fichier_, lCopie)) {
        std::fprintf(stderr,
                     "Les r\xC3\xA9glages %s ne sont pas enregistr\xC3\xA9s : %d de leurs lignes sont illisibles, et "
                     "le fichier ne peut pas \xC3\xAA" "tre gard\xC3\xA9 tel qu'il est dans %s (%s).\n",
                     Fichier_.c_str(), Contenu.LignesIgnorees, lCopie.c_str(), std::strerror(errno));
        return false;
      }
      std::fprintf(stderr,
                   "%d lignes illisibles des r\xC3\xA9glages %s n'y sont plus reprises : le fichier tel qu'il "
                   "\xC3\xA9tait est gard\xC3\xA9 dans %s.\n",
                   Contenu.LignesIgnorees, Fichier_.c_str(), lCopie.c_str());
    }
    // A unique temporary, locked while this save lives; those of killed saves go first
    // (with the single name earlier versions used).
    SupprimerTemporaireAbandonne(Fichier_ + ".tmp");
    std::string temp;
    int fd = CreerTemporaireDeSauvegarde(Fichier_, temp, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    // The data must be on the disk before the rename; otherwise a power cut could leave the final
    // name on a file whose content never arrived.
    bool ok = EcrireTout(fd, Produire(Contenu)) && ::fsync(fd) == 0;
    if (!ok) {
      ::unlink(temp.c_str());
      ::close(fd);
      return false;
    }
    if (TRegistreFichier::SurTemporaireEcrit) TRegistreFichier::SurTemporaireEcrit();
    OterMarqueTemporaire(fd);  // the file itself from now on
    const bool lRenomme = ::rename(temp.c_str(), Fichier_.c_str()) == 0;
    if (!lRenomme) ::unlink(temp.c_str());
    ::close(fd);  // the temporary's lock held until now
    if (!lRenomme) return false;
    // Syncing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here does not turn the save into an error.
    int dfd = ::open(Dossier_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    Contenu.LignesIgnorees = 0;
    if (SansVerrou_)
      std::fprintf(stderr,
                   "Les r\xC3\xA9glages %s sont enregistr\xC3\xA9s, mais sans la protection de leur verrou : ce "
                   "dossier n'accepte pas les verrous, et un autre programme qui les enregistrerait en m\xC3\xAAme "
                   "temps ne serait pas vu.\n",
                   Fichier_.c_str());
    return true;
  }

  TContenu Contenu;

private:
  std::string Dossier_, Fichier_;
  int Verrouiller(int aOperation) const {
    // ProcedureVerrouFichier takes the place of flock when set, and must report as flock does: 0
    // for success, otherwise nonzero with errno, which the constructor tests for EINTR.
    return ProcedureVerrouFichier ? ProcedureVerrouFichier(Verrou_, aOperation) : ::flock(Verrou_, aOperation);
  }
  int Verrou_ = -1;
  bool SansVerrou_ = false;
  bool Utilisable_ = false;
};

}  // namespace RegistreFichier_detail

using namespace RegistreFichier_detail;

std::string TRegistreFichier::Chemin() { return Dossier() + "/registre.ini"; }

int TRegistreFichier::LignesIgnorees() { return DernieresLignesIgnorees; }

// Works without a session, so it takes no lock and leaves the count given by LignesIgnorees
// unchanged.
std::string TRegistreFichier::Reecrire(const std::string& aTexte, int* aIgnorees) {
  const TContenu c = Analyser(aTexte);
  if (aIgnorees) *aIgnorees = c.LignesIgnorees;
  return Produire(c);
}

// Sets aValeur only when the result is Ok. A malformed key is reported as missing, and a key that
// exists only through its subkeys gives ValeurAbsente.
TRegistreFichier::TResultat TRegistreFichier::Lire(const std::string& aCle, const std::string& aNom,
                                                  TValeurRegistre& aValeur) {
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return TResultat::CleAbsente;
  TSession s(false);
  if (!s.Utilisable() || !s.Existe(cle)) return TResultat::CleAbsente;
  if (TSection* sec = s.Trouver(cle))
    for (const auto& e : sec->Entrees)
      if (AnsiSameText(e.Nom, aNom)) {
        aValeur = e.Valeur;
        return TResultat::Ok;
      }
  return TResultat::ValeurAbsente;
}

TRegistreFichier::TResultat TRegistreFichier::Ecrire(const std::string& aCle, const std::string& aNom,
                                                    const TValeurRegistre& aValeur) {
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return TResultat::EchecCreation;
  TSession s(true);
  if (!s.Utilisable()) return TResultat::EchecCreation;
  TSection& sec = s.Creer(cle);
  bool trouve = false;
  for (auto& e : sec.Entrees)
    if (AnsiSameText(e.Nom, aNom)) {
      e.Valeur = aValeur;
      // Without this, Produire would write the old line again and the new value would be lost.
      e.Brute.clear();
      trouve = true;
    }
  if (!trouve) sec.Entrees.push_back({aNom, aValeur, {}});
  return s.Enregistrer() ? TResultat::Ok : TResultat::EchecEcriture;
}

TRegistreFichier::TResultat TRegistreFichier::CreerCle(const std::string& aCle) {
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return TResultat::EchecCreation;
  TSession s(true);
  if (!s.Utilisable()) return TResultat::EchecCreation;
  // An existing key, even an implicit parent, is success without rewriting the file.
  if (s.Existe(cle)) return TResultat::Ok;
  s.Creer(cle);
  // A failed save is EchecCreation here, while Ecrire reports it as EchecEcriture.
  return s.Enregistrer() ? TResultat::Ok : TResultat::EchecCreation;
}

bool TRegistreFichier::CleExiste(const std::string& aCle) {
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return false;
  TSession s(false);
  return s.Utilisable() && s.Existe(cle);
}

TRegistreFichier::TResultat TRegistreFichier::SupprimerValeur(const std::string& aCle, const std::string& aNom) {
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return TResultat::CleAbsente;
  TSession s(true);
  if (!s.Utilisable() || !s.Existe(cle)) return TResultat::CleAbsente;
  TSection* sec = s.Trouver(cle);
  if (!sec) return TResultat::ValeurAbsente;
  for (auto it = sec->Entrees.begin(); it != sec->Entrees.end(); ++it)
    if (AnsiSameText(it->Nom, aNom)) {
      // Erasing invalidates the iterator, so the loop must end here; names are unique, so nothing
      // is left to find. The section stays even when empty, and the key goes on existing.
      sec->Entrees.erase(it);
      return s.Enregistrer() ? TResultat::Ok : TResultat::EchecEcriture;
    }
  return TResultat::ValeurAbsente;
}

// Names come in file order. A malformed key, an unusable store and a key without values all give
// the same empty list.
std::vector<std::string> TRegistreFichier::NomsValeurs(const std::string& aCle) {
  std::vector<std::string> noms;
  std::string cle;
  if (!NormaliserCle(aCle, cle)) return noms;
  TSession s(false);
  if (TSection* sec = s.Utilisable() ? s.Trouver(cle) : nullptr)
    for (const auto& e : sec->Entrees) noms.push_back(e.Nom);
  return noms;
}
