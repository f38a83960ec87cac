// Per-base general parameters, the process-wide parameters, the per-base
// counter blocks and the read-only calendar and hour-grid queries built on
// them. The state lives here, below the base layer, because the table units
// and the place arithmetic read it; the routines that change it (start-up
// reset, change orders, hour-grid orders) live in base/.
// Every per-base value has four slots chosen by BaseCourante; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/ShortString.h"

constexpr int32_t NombreSlotsBase = 4;
constexpr int32_t NombreNumerosTables = 148;

// Index (0 to 3) of the base slot in use; 0 from start-up.
extern int32_t BaseCourante;
// BaseCourante, or 0 when it names no slot.
int32_t SlotBaseCourant();

// One entry of the daily hour grid; its image is 24 bytes.
struct TypeEntreeGrilleHoraire {
  static constexpr uint32_t TailleImage = 24;
  ShortString<5> Libelle;
  TDateTime Heure = 0;
  uint8_t VisibleEcran = 0;
  uint8_t VisibleImpression = 0;

  void Ecrire(uint8_t* aImage) const;  // 24 bytes
  void Lire(const uint8_t* aImage);    // length byte clamped
};

struct TypeCreneauSuspension {
  uint8_t Actif = 0;
  TDateTime De = 0;
  TDateTime A = 0;
};

constexpr uint32_t TailleInfosLogo = 624;
static_assert(TypeEntreeGrilleHoraire::TailleImage == 24);

struct TypeParametresBase {
  ShortString<40> NomBase;
  std::array<uint8_t, 16> Reserve1{};
  TDateTime PremiereDate = 0;
  TDateTime DateNotationDebut = 0;
  TDateTime DateNotationFin = 0;
  std::array<TDateTime, 5> TableauDate{};
  std::array<uint8_t, 14> DemiJourneesOuvertes{};  // Monday..Sunday, (morning, afternoon)
  ShortString<255> NomInfosEtablissement;
  ShortString<255> AdresseEtablissement;
  ShortString<10> CPEtablissement;
  ShortString<30> VilleEtablissement;
  ShortString<30> AcademieEtablissement;
  ShortString<40> DepartementEtablissement;
  ShortString<20> TelSecretariat;
  ShortString<20> TelScolarite;
  ShortString<20> FaxEtablissement;
  ShortString<8> NumeroEtablissement;
  ShortString<50> EmailEtablissement;
  ShortString<200> AdresseHttpEtablissement;
  ShortString<255> NomEtablissement;
  std::array<int32_t, 5> ChoixParNotation{};
  std::array<uint8_t, 7> JoursOuvres{};  // Monday..Sunday
  int32_t MinutesParPlace = 30;
  int32_t PlacesParHeure = 2;
  int32_t HeuresParJour = 10;
  int32_t PlacesParJour = 20;
  int32_t JoursParSemaine = 6;
  int32_t PlacesParSemaine = 120;
  int32_t PlacesParSemaineComplete = 140;
  int32_t PlaceDemiJournee = 10;
  std::array<uint8_t, 52> AlternanceSemaines{};  // [w - 1] for week w
  std::vector<TypeEntreeGrilleHoraire> LibellesHeuresDebut;
  std::vector<TypeEntreeGrilleHoraire> LibellesHeuresFin;
  std::array<uint8_t, TailleInfosLogo> InfosLogo{};
  std::array<uint8_t, 88> EnregistrementAcces{};
  ShortString<12> AnneeScolaire;
  std::array<uint8_t, 16> Reserve2{};
  std::array<uint8_t, 24> OptionsAbsencesBase{};
  TDateTime DateFinSuspensionImport = 0;
  std::array<TypeCreneauSuspension, 2> CreneauxSuspensionImport{};  // entries 1 and 2
  TDateTime DateReservee = 0;
  std::array<TDateTime, 2> DatesSauvegarde{};
  uint32_t LettreTypeAbsenceDeMotifInconnu = 0;
  uint32_t LettreTypeRetardDeMotifInconnu = 0;
  uint32_t SMSTypeAbsenceDeMotifInconnu = 0;
  uint32_t SMSTypeRetardDeMotifInconnu = 0;
  std::array<uint8_t, 7> Reserve3{};
};

extern std::array<TypeParametresBase, NombreSlotsBase> ParametresBase;
// The current base's record.
TypeParametresBase& Parametres();

// Process-wide parameters (start-up values in comments).
extern int32_t PremierJourDeLaSemaine;        // 1 Sunday .. 7 Saturday [2]
extern uint8_t GeleParametreGrille;           // [0]
extern uint8_t NomFichierDos;                 // [0]
extern uint8_t OptionCompressionFichierDeNotes;  // [1]
extern uint8_t AfficherMoyenneGenerale;       // [1]
extern uint8_t ImpMoyenneGenerale;            // [1]
extern uint8_t DJBruteBulletin;               // [0]
extern uint8_t ReglementAbsenceAuto;          // [0]
extern uint8_t ActiviteFiliere;               // [0]
extern uint8_t BrevetMoyenne;                 // [0]
extern uint8_t BrevetApp;                     // [0]
extern uint8_t ArrondiGeneralBrevet;          // [1]
extern uint8_t GenreCorvixParDefaut;          // [2]
extern int32_t EcartCorvixHaut;               // [2]
extern int32_t EcartCorvixBas;                // [2]
extern int32_t DureeRetardDefaut;             // [5]
extern uint8_t GenreNotationParDefaut;        // [1]
extern std::array<uint8_t, 19> ParamImpBulletin;     // [all 1]
extern std::array<uint8_t, 9> ParamServiceParDefaut;  // int32, int32, byte
extern std::array<uint8_t, 6> ParametreReleve;        // int32, int16 [0]
extern uint8_t AfficherResultatRegroupement;  // [0]
extern uint8_t ActiviteEntreprise;            // [1]
extern uint8_t ActiviteENT;                   // [0]
extern std::array<uint8_t, 344> ParamImportAutoKal;  // ShortString[255] from byte 20
extern int16_t AlerteImportAutoKal;           // [0]
extern uint8_t ModeAcces;                     // 1 modification, 2 consultation [1]
extern uint8_t ModeSMS;                       // [2]
extern std::array<uint8_t, 24> PreferencesVueAbsences;
extern std::array<TDateTime, NombreSlotsBase> DebutPremiereSemaine;
// The base's own number, per slot (attached-document folders); set by the base layer.
extern std::array<uint16_t, NombreSlotsBase> NumerosBase;
extern TDateTime DebutSemaineCourante, FinSemaineCourante;
extern TDateTime DebutSemaineCouranteDemarrage, FinSemaineCouranteDemarrage;

// Next-ident counters, thresholds and record counts, per base slot, by table number.
using TypeBlocCompteurs = std::array<int32_t, NombreNumerosTables>;
extern std::array<TypeBlocCompteurs, NombreSlotsBase> CompteursArticles;
extern std::array<TypeBlocCompteurs, NombreSlotsBase> SeuilsArticles;
extern std::array<TypeBlocCompteurs, NombreSlotsBase> NombresArticles;

// Holiday test of the holidays table (another unit); false until it is set.
extern bool (*ProcedureEstJourFerie)(TDateTime aDate);
bool EstJourFerie(TDateTime aDate);

// Calendar queries on the current base.
// Weekday index 0 Monday .. 6 Sunday of a date.
int32_t IndexJourDeDate(TDateTime aDate);
bool EstJourOuvre(bool aAvecFeries, TDateTime aDate);
int32_t NombreJoursOuvres();

// Hour grid queries on the current base.
std::string FormaterHeure(TDateTime aHeure);  // "08h30"
void DecomposerLibelleHeure(const std::string& aLibelle, int32_t& aHeures, int32_t& aMinutes);
TDateTime HeureDeLibelle(const std::string& aLibelle);  // 0 when it does not parse
std::string LibelleHeure(int32_t aNumero);
std::string LibelleHeureDePlace(int32_t aPlace);
int32_t PlaceDeHeure(TDateTime aHeure);
void NormaliserLibelleHeure(std::string& aLibelle, std::string& aCopie);
