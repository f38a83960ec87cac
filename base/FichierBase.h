// The base file: a whole school base (or, in teacher-file mode, the records of
// one teacher) as one binary file: a header (version, parameters, record
// counts, two copies of the next-ident counters, logo) and then one section
// per table, the record images back to back in the fixed order of
// SectionsBase. The writer and the reader walk that order over the registry
// of table units: a table number with no registered unit counts 0 and has an
// empty section, so a table joins the file by registering.
//
// EnregistrerBase puts a file in place safely: a temporary file beside the
// target, up to five attempts checked against the estimated size, then a
// rename over the target and a sync of its folder (the previous file is kept
// as a backup first, under a name that fits the folder, or the save is refused
// aloud; it is never deleted before the new file is in place). The new file
// takes the mode and group of the one it replaces; a target that is a symbolic
// link is written through, the link stays.
// A save holds the lock of its target's saves (platform/VerrouEnregistrement)
// from start to end: a second saver of the same file waits
// DelaiVerrouEnregistrementMs at most, and is refused aloud when the first one
// still holds it or has replaced the file meanwhile. A lock file that exists
// but cannot be opened (another account's) refuses the save, naming it; a file
// system that keeps no locks saves, then says the file went without the
// protection of its lock. Its temporary is created exclusively and locked while
// it lives, and so is the work folder of a zipped teacher file ("ZIPxxxxxx");
// a save removes the temporaries of its own names proven abandoned (their
// creator's record or their age, never a free lock alone), and the holder of the
// lock the work folders that no live save owns (a killed save's); when every
// name is taken the save is refused naming the files. A temporary is put in place
// only while its name still names this save's own open file: on a share whose
// locks stay with each machine another machine's save may have taken the name,
// and the save is then refused aloud. A zipped teacher file takes
// the mode and group the plain one had (0600 for a new one), never wider.
//
// Handler of the server orders of family 0x70000 (ExecuterOrdreImportBaseProfesseur):
// the generic-appreciation import and the wait bracketing the integration of a
// teacher-side base; that wait also ends when the upstream link is lost and
// after DelaiAttenteImportBaseProfesseurMs.
#pragma once

#include <cstdint>
#include <string>

#include "link/CodeTraitement.h"
#include "platform/DateTime.h"
#include "platform/Streams.h"

struct TypeSectionBase {
  int16_t NumeroTable;
  uint16_t TailleImage;  // bytes of one record image in the file
};
constexpr int32_t NombreSectionsBase = 138;
extern const TypeSectionBase SectionsBase[NombreSectionsBase];

// Fixed parts of the header around the hour labels (base file / teacher file).
constexpr int32_t TailleFixeFichierBase = 4264;
constexpr int32_t TailleFixeFichierProfesseur = 4240;
constexpr int32_t DebutLibellesHeures = 1520;

// Clock of the header's dates (null: the system clock).
extern TDateTime (*HorlogeFichierBase)();
TDateTime MaintenantFichierBase();

// Creates the temporary file of an attempt (null: a TFileStream created on the
// name). May throw EFCreateError; tests replace it to make writes fail.
extern TStream* (*ProcedureCreerFichierTemporaire)(const std::string& aNom);

extern bool EchecEcritureBase;
extern bool AnnulationEcritureBase;
// Set when a save starts while the connected teacher is record 1; never cleared.
extern bool PremierProfesseurFichierBase;
extern bool ProfesseurSuivantFichierBase;
// Mail-merge option byte of the mail-merge launch screen (version word 11).
extern uint8_t OptionPublipostage;
// Pattern (shell wildcards, file name only) of a teacher's earlier files in
// the destination folder; used in teacher-file mode only.
extern std::string MotifFichiersProfesseur;
// Version of the file being written (the program's during a save).
extern int32_t VersionEcritureBase[4];

// Removable-drive road: the destination's drive is removable (by default from
// sysfs; null: never) and its free bytes (null: statvfs of the folder).
extern bool (*ProcedureLecteurAmovible)(const std::string& aFichier);
extern int64_t (*ProcedureEspaceLibre)(const std::string& aDossier);
// The zip copy of a teacher file too big for its removable drive (CompacterFichier,
// base/EcnZipAb.h): set by the zip unit ("CompactageBase", EnregistrerUniteCompactageBase,
// library vestral_base_zip) of the programs that write teacher files; null in a program
// without it (the relay, which writes none): such a file is then refused as too big.
extern std::string (*ProcedureCompacterFichier)(std::string& aZip, const std::string& aSource);
// Work folder of a save to a removable drive: the program's data folder when a
// probe file "Semaphore.$$$" can be created there, else the temporary folder.
std::string DossierTravailBase();

int32_t TailleEstimeeBase();
void EcrireEnteteBase(TStream& aFlux);
// Clears EchecEcritureBase, writes header and sections; a write error sets it.
void EcrireFichierBase(TStream& aFlux);
// Saves the current base to aFichier (backup save: aSauvegarde). In teacher-file
// mode the current record of the teachers table names the teacher.
void EnregistrerBase(std::string& aFichier, bool aSauvegarde);

// Temporary and backup names of a save of aFichier (the backup's name cut to fit
// the folder's name limit).
std::string NomTemporaireBase(const std::string& aFichier);
std::string NomSauvegardeBase(const std::string& aFichier);

// Reads a base file into the current base slot: parameters, counters, logo
// and every table with a registered unit (sections of other tables skipped).
// A malformed file is refused with aErreur set and the base left untouched.
bool LireFichierBase(TStream& aFlux, std::string& aErreur);

// Generic-appreciation file of a teacher (aProfesseur: record number, 0 none).
bool ImporterFichierAppreciations(TStream& aFlux, uint32_t aProfesseur, bool aIntegration);

// Longest wait for another save of the same file to end.
extern int32_t DelaiVerrouEnregistrementMs;

extern int32_t DelaiAttenteImportBaseProfesseurMs;
// True when the upstream link is lost (null: the client link's state).
extern bool (*ProcedureLienAmontPerdu)();
bool ExecuterOrdreImportBaseProfesseur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees);

// The unit: registers family 7.
void EnregistrerUniteFichierBase();
