// Rights of the user groups: the 256-bit set stored with each group, the
// flags record the screens read field by field, the bits each kind of group
// may hold, the rights of the logged-in user and the small rights queries.
//
// The bit numbers and the masks are fixed (the set travels with the groups);
// the flags record is internal: booleans by field number (1-52, 55-79) and
// the two week counts (fields 53 and 54). Main thread only; the lookups save
// and restore the current records of the users and groups tables.
#pragma once

#include <array>
#include <cstdint>

#include "link/Utilisateurs.h"

struct TypeDroitsUtilisateur {
  static constexpr int NombreChamps = 79;
  static constexpr int ChampSemainesAvant = 53;
  static constexpr int ChampSemainesApres = 54;
  std::array<uint8_t, NombreChamps + 1> Booleens{};  // by field number; 0, 53 and 54 unused
  int32_t SemainesAvant = 0;                         // field 53
  int32_t SemainesApres = 0;                         // field 54

  bool Champ(int aChamp) const { return aChamp > 0 && aChamp <= NombreChamps && Booleens[aChamp] != 0; }
  void DefinirChamp(int aChamp, bool aValeur);
  bool operator==(const TypeDroitsUtilisateur&) const = default;
};

// Bit of the set shown by a boolean field (-1 for 0, 53, 54 and out of range).
int BitDuChamp(int aChamp);
// Boolean field of a bit (0 when the bit is none of the table's).
int ChampDuBit(int aBit);

bool DroitDans(const TypeDroits& aDroits, int aBit);
void AjouterDroit(TypeDroits& aDroits, int aBit);
TypeDroits Intersection(const TypeDroits& a, const TypeDroits& b);

// Kind masks.
const TypeDroits& MasqueDroitsModification();    // 1-48, 50-71
const TypeDroits& MasqueDroitsSaisieAbsences();  // 24-27, 34, 120-123
const TypeDroits& MasqueDroitsConsultation();    // 50-71, 100-114
const TypeDroits& MasqueDuGenre(uint8_t aGenre);

TypeDroits CoderDroits(const TypeDroitsUtilisateur& aFlags);
TypeDroitsUtilisateur DecoderDroits(const TypeDroits& aDroits);
TypeDroits CoderNombreSemainesAvant(int32_t aNombre);
TypeDroits CoderNombreSemainesApres(int32_t aNombre);
int32_t DecoderNombreSemainesAvant(const TypeDroits& aDroits);
int32_t DecoderNombreSemainesApres(const TypeDroits& aDroits);

// Rights of the current group (all rights of kind 0 when there is no groups table).
TypeDroitsUtilisateur DroitsGroupeCourant();
// Rights of the logged-in user (CodeUtilisateurCourant), for the server profile "Bidon".
TypeDroitsUtilisateur DroitsUtilisateurCourant();
// Stores the rights into the current group and sends it (refused for kind 0 and when unchanged).
bool EnregistrerDroitsGroupeCourant(const TypeDroitsUtilisateur& aFlags);

// What the queries read of the base and of the teacher who logged in. The
// school-data layers register their readers at start-up; unset: access mode 1,
// no teacher login, SMS off, ENT off.
enum class TPermissionProfesseur : uint8_t { AccesPhotos, SaisiePunitions, SaisieSanctions };
struct TSourcesDroits {
  uint8_t (*ModeAcces)() = nullptr;
  bool (*ConnexionProfesseur)() = nullptr;
  bool (*PermissionProfesseur)(TPermissionProfesseur) = nullptr;
  uint8_t (*ParametreSMSBase)() = nullptr;
  bool (*ActiviteENT)() = nullptr;
};
void DefinirSourcesDroits(const TSourcesDroits& aSources);

bool DroitModificationFichesEleves();
bool DroitAccesPhotosEleves();
bool DroitAccesToutesAbsences();
bool DroitPublipostageAbsences();
bool DroitAccesAbsencesSemaine();
int32_t NombreSemainesAvantAbsences();
int32_t NombreSemainesApresAbsences();
bool DroitSaisieAbsences();
bool DroitSaisiePunitions();
bool DroitSaisieSanctions();
bool DroitEnvoiSMS();
bool DroitEnvoiSMSAbsences();
bool UtilisateurCourantEstAdministrateur();
bool AdministrateurPourENT();
bool AdministrateurEtActiviteENT();
