#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it (created
// exclusively, under a name no other saver picks, locked while its save lives so
// that the next save of the file removes a killed one's), are flushed to disk, the
// temporary file is renamed over the target and the folder is synced, so that
// the previous version survives any failure and the new one a power cut. A symbolic link is written through: its target gets the
// new bytes and the link stays a link.

#include <sys/types.h>

#include <cstdint>
#include <string>

// The mode the new file gets.
enum class TDroitsRemplacement : std::uint8_t {
  Imposes,  // aMode, whatever the replaced file had
  Repris,   // the replaced file's mode and group (aMode for a new file)
};

// False (with a reason in *aErreur when given) when anything failed; the target is then untouched.
// True with a reason in *aAvertissement (cleared otherwise) when the new file is in place but its
// folder could not be synced: a power cut may still bring the old file back.
bool RemplacerFichierAtomique(const std::string& aChemin, const std::string& aOctets, mode_t aMode = 0644,
                              std::string* aErreur = nullptr, std::string* aAvertissement = nullptr,
                              TDroitsRemplacement aDroits = TDroitsRemplacement::Imposes);

// The temporary of a save of aCible: "<aCible>.tmp<pid>-<random>", created
// exclusively and locked while its save lives (keep the descriptor open until
// the rename), once the temporaries of aCible that no live save owns (a killed
// save's, "<aCible>.tmp<digits>" with or without its random part) are removed.
// Its descriptor, or -1 with errno set; aNom gets the name.
int CreerTemporaireDeSauvegarde(const std::string& aCible, std::string& aNom, mode_t aMode);

// Where the bytes of aChemin live: symbolic links followed (a dangling one to the
// file it names), aChemin itself otherwise.
std::string CibleDesLiens(const std::string& aChemin);

// Syncs the folder that holds aFichier: a rename in it is durable only then.
// False, errno set, when the folder could not be opened or synced.
bool SynchroniserDossierDe(const std::string& aFichier);

// Test seam: stands in for fsync(2) on a folder's descriptor (null: fsync itself).
extern int (*ProcedureSynchroniserDossier)(int aDescripteur);
