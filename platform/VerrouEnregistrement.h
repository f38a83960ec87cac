#pragma once
// The lock of a file's saves, between programs, users and machines: an advisory
// lock (flock) on a lock file beside the file, "<name>.lck", held for a whole
// save sequence. The lock goes with its descriptor, so a killed holder leaves
// it free; the holder removes the lock file when it releases it, and a waiter
// that locked a removed one starts again on the new one.
// What it cannot cover: a program that saves the file without taking the lock
// (an earlier version of this one, an editor); a file system where flock is
// refused (an NFS mount without its lock service: the save then goes on
// unlocked, and says so) or kept local to each machine (NFS mounted "nolock",
// some network shares): savers on two machines then do not see each other.
// A lock file that exists but cannot be opened (another account's, left
// behind or held) refuses the save: that account's save may be live.
//
// The temporaries of a save are created exclusively and locked the same way
// while their save lives. A free lock alone never makes a temporary abandoned
// (on a share whose locks stay with each machine, another machine's live save
// holds its lock elsewhere): a temporary records its creator (host, boot,
// process; an extended attribute, where the file system keeps them), and goes
// only when that creator is gone from this host, or when it has not changed for
// AgeTemporaireAbandonneS. A save checks that its temporary's name still names
// its own open file (EstLeFichierNomme) before it renames it into place.

#include <sys/types.h>

#include <string>

class TVerrouEnregistrement {
 public:
  enum class TResultat {
    Pris,        // held until Liberer or the destruction
    Occupe,      // another save held it for the whole delay
    Remplace,    // free, but the file changed meanwhile (another save replaced it): not kept
    SansVerrou,  // no lock here (the file system refuses locks, or the folder cannot take the lock
                 // file): the save goes on unlocked, tells so, and its own steps fail where the folder does
    Refuse,      // the lock file's name is taken by something else (a folder, a link)
    Inaccessible,  // the lock file exists but cannot be opened (another account's): refused
  };

  TVerrouEnregistrement() = default;
  TVerrouEnregistrement(const TVerrouEnregistrement&) = delete;
  TVerrouEnregistrement& operator=(const TVerrouEnregistrement&) = delete;
  ~TVerrouEnregistrement() { Liberer(); }

  // Takes the lock of aFichier's saves, trying aDelaiMs at most. aFichier is the
  // file the bytes go to (a link already followed).
  TResultat Prendre(const std::string& aFichier, int aDelaiMs);
  void Liberer();
  bool Tenu() const { return FDescripteur >= 0; }
  // The lock file of aFichier ("<name>.lck", the name cut to fit the folder's limit).
  static std::string NomVerrou(const std::string& aFichier);

 private:
  std::string FNom;
  int FDescripteur = -1;
};

// Stands in for flock(2) in the lock of a file's saves and of the settings store (null: flock).
extern int (*ProcedureVerrouFichier)(int aDescripteur, int aOperation);

// aDescripteur is the file that aNom names now (not one removed or replaced since it was opened).
bool EstLeFichierNomme(int aDescripteur, const std::string& aNom);

// Unchanged for this long, a temporary whose creator cannot be checked (another
// host's, or one with no record) is taken for abandoned.
constexpr int AgeTemporaireAbandonneS = 3600;

// Creates aNom exclusively (mode aMode) and locks it as a live save's temporary:
// the descriptor, or -1 with errno (EEXIST when the name is taken, or when a
// cleaner removed it before it was locked).
int CreerTemporaireVerrouille(const std::string& aNom, mode_t aMode);
// Removes aNom when it is a temporary no live save owns: a plain file that
// nobody holds locked here and whose record or age proves abandoned. True when
// it was removed.
bool SupprimerTemporaireAbandonne(const std::string& aNom);
// Takes the creator's record off a temporary about to become the file itself.
void OterMarqueTemporaire(int aDescripteur);

// The same for a save's work folder: aModele ends with "XXXXXX" (mkdtemp), gets
// the folder's name; the descriptor that holds it locked, or -1 with errno (and
// aModele as given, or the name of the folder made that could not be removed).
int CreerDossierTemporaireVerrouille(std::string& aModele);
// Removes aNom with what it holds when it is a work folder (not a link) that no
// live save holds locked. True when it was removed.
bool SupprimerDossierTemporaireAbandonne(const std::string& aNom);
