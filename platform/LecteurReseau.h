#pragma once
// Tells whether a folder lies on a network file system (the relay refuses to
// run from one). Decided from the file-system type that statfs reports.

#include <cstdint>
#include <string>

// True for the network file-system magic numbers (NFS, SMB/CIFS, AFS, Ceph, 9P, ...).
bool EstTypeSystemeFichiersReseau(std::int64_t typeSystemeFichiers);

// True when `chemin` is on a network file system. A path that cannot be
// examined counts as local. VESTRAL_LECTEUR_RESEAU=1 forces the answer to true
// (tests cannot mount a network share).
bool EstSurLecteurReseau(const std::string& chemin);
