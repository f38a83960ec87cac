#pragma once
// Replaces a file whole: the bytes go to a temporary file beside it, are
// flushed to disk, and the temporary file is renamed over the target, so the
// previous version survives any failure.

#include <sys/types.h>

#include <string>

// False (with a reason in *aErreur when given) when anything failed; the target is then untouched.
bool RemplacerFichierAtomique(const std::string& aChemin, const std::string& aOctets, mode_t aMode = 0644,
                              std::string* aErreur = nullptr);
