// Folder of the relay's own files ("Relais.cfg", "Client.cfg", "relais.txt",
// "journaux/..."): VESTRAL_DATA_DIR when set, else the program's folder.
// Windows-1252 path with a final separator; read at each call so tests can move it.
//
// The files hold client addresses: they are written 0640 and the folders the
// relay creates are 0750. A file that cannot be written is said once in the
// relay's log (again only after a write of it succeeded); the relay goes on
// with what it holds in memory.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

std::string RepertoireDonneesRelais();
// Path for the C library and Qt (UTF-8) of a Windows-1252 path.
std::string CheminSysteme(const std::string& aChemin);

inline constexpr mode_t ModeFichiersRelais = 0640;
inline constexpr mode_t ModeDossiersRelais = 0750;

// Where the file messages go (the relay's log); Windows-1252 lines.
extern std::function<void(const std::string& aTexte)> JournalFichiersRelais;
// The outcome of a write of aChemin: a failure is logged the first time only; a write
// done but not made durable (aAvertissement, the reason) each time.
void SignalerEcritureFichier(const std::string& aChemin, bool aReussie, const std::string& aRaison = {},
                             const std::string& aAvertissement = {});
// Creates the folder (0750) when missing; false with the reason otherwise.
bool CreerDossierRelais(const std::string& aChemin, std::string* aErreur = nullptr);
// A damaged file is moved aside as "<name>.corrompu" (an older copy is
// replaced) and logged; the caller then uses the defaults.
void MettreDeCoteFichierCorrompu(const std::string& aChemin);
// One relay per data folder: an exclusive lock on the folder itself, held
// until the process ends. False when another process holds it (or the folder
// cannot be made), with the reason.
bool VerrouillerDossierRelais(std::string& aErreur, const std::string& aDossier = {});

// The write(2) of the connection log (tests make it fail).
extern ssize_t (*EcrireOctetsJournal)(int aFd, const void* aDonnees, size_t aTaille);
