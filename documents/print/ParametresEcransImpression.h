// Parameter blocks of the print screens (margins, sizes, titles, font,
// options), kept for the whole process so that the user-information stream
// carries them intact, with their readers and resets; and the rest of the
// process-wide state of the print units: the general print choice, the
// history-purge table, the results work context, the work-table cell and the
// list of fixed-pitch fonts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ShortString.h"
#include "platform/Streams.h"
#include "store/LongSet.h"

class TPile;

// A block: its bytes (zero-filled at unit start, null outside the unit's life).
struct TBlocParametresEcran {
  const char* Nom;
  int32_t Taille;
  bool DansFlux;  // carried by the user-information stream
  std::vector<uint8_t>* Octets;
  void (*Initialiser)();
};

extern std::vector<uint8_t>* ParametresPrApr;
extern std::vector<uint8_t>* ParametresPrCat;
extern std::vector<uint8_t>* ParametresPrDev;
extern std::vector<uint8_t>* ParametresPrEle;
extern std::vector<uint8_t>* ParametresPrAbsCumul1;
extern std::vector<uint8_t>* ParametresPrAbsCumul2;
extern std::vector<uint8_t>* ParametresPrAbsCumul3;
extern std::vector<uint8_t>* ParametresPrRes;
extern std::vector<uint8_t>* ParametresPrSim;
extern std::vector<uint8_t>* ParametresPrSer;
extern std::vector<uint8_t>* ParametresImpressionSansTitre;
extern std::vector<uint8_t>* ParametresImpressionHorsFlux;
extern std::vector<uint8_t>* ParametresPrLst;

// The family, in the order above.
const std::vector<TBlocParametresEcran>& BlocsParametresEcrans();

void InitialiserParametresPrApr();
void InitialiserParametresPrCat();
void InitialiserParametresPrDev();
void InitialiserParametresPrEle();
void InitialiserParametresPrAbsCumul1();
void InitialiserParametresPrAbsCumul2();
void InitialiserParametresPrAbsCumul3();
void InitialiserParametresPrRes();
void InitialiserParametresPrSim();
void InitialiserParametresPrSer();
void InitialiserParametresImpressionSansTitre();
void InitialiserParametresImpressionHorsFlux();
void InitialiserParametresPrLst();

// One length-prefixed block of exactly the block's size; true when read whole.
bool LireParametresPrApr(TStream* aFlux);
bool LireParametresPrCat(TStream* aFlux);
bool LireParametresPrDev(TStream* aFlux);
bool LireParametresPrEle(TStream* aFlux);
bool LireParametresPrRes(TStream* aFlux);
bool LireParametresPrSim(TStream* aFlux);
bool LireParametresPrSer(TStream* aFlux);
bool LireParametresImpressionSansTitre(TStream* aFlux);
bool LireParametresPrLst(TStream* aFlux);

// General print choice, kept in the user-information header.
extern uint8_t ModeleImpression;
extern uint8_t OptionModeleImpression;
void InitialiserParametresImpressionGeneraux();

// History purge: records each owning two sets; nil until a purge screen creates it.
struct TypeEnregistrementPurgeHistorique {
  uint32_t Etiquette;
  uint32_t Ident;
  TypeLongSet Ensembles[2];
};
extern TypeEnregistrementPurgeHistorique* TablePurgeHistorique;
void CreerTablePurgeHistorique();
void LibererTablePurgeHistorique();
void EmpilerPositionPurgeHistorique();
void DepilerPositionPurgeHistorique();
using TypeActionPurgeHistorique = int32_t (*)(void* aDonnees);
int32_t PourChaquePurgeHistorique(TypeActionPurgeHistorique aAction, void* aDonnees);
extern std::vector<uint32_t> TableauPurgeHistorique;
extern int32_t CompteursPurgeHistorique[2];

// Results work context; nil until a results screen creates it.
struct TypeContexteResultats {
  int16_t Valeurs[13] = {};
  uint8_t Drapeau = 0;
  int16_t Valeurs2[4] = {};
  std::vector<int16_t>* ListeNotes = nullptr;
  struct TypeLigne {
    std::vector<int16_t> Notes[2];
    TypeLongSet Ensemble;
  };
  std::vector<TypeLigne>* Table = nullptr;
};
extern TypeContexteResultats* ContexteResultats;
void ReinitialiserContexteResultats();
// The shared work-table cell: the address of a record-table variable.
extern void** TableDeTravail;
void LibererTableDeTravail();

// Fixed-pitch font families of the screen.
extern std::vector<std::string>* PolicesChasseFixe;
void RemplirPolicesChasseFixe();

// Results options: a 104-byte record (bytes 39 and 52 set at start), a text
// ("1") and a five-byte option record (1, 0, 0, 0, 0) whose bytes 1 to 4 the
// user-information header keeps.
extern std::array<uint8_t, 104> EnregistrementOptionsResultats;
extern ShortString<255> TexteOptionsResultats;
extern std::array<uint8_t, 5> OptionsResultats;
// Two option bytes of the print titles, kept by the user-information header.
extern uint8_t OptionTitresImpression, OptionTitresImpression2;
// The four user-information options of the print units (1 at start) and two
// more bytes of theirs that nothing else reads (0).
extern std::array<uint8_t, 4> OptionsInfosUtilisateurImpression;
extern std::array<uint8_t, 2> OctetsInfosUtilisateurImpression;
// The one start value of the print screens' units that is read (the pupil day view).
extern int32_t ValeurVueJourneeEleve;

// The internet-publication composition object, one for the process.
class TClassAffInternetCompositionSitePublication {
public:
  virtual ~TClassAffInternetCompositionSitePublication() = default;
};
extern TClassAffInternetCompositionSitePublication* AffInternetCompositionSitePublication;
// Position stacks and sets of the print units without their screens.
constexpr int NombrePilesEcransImpression = 6, NombreEnsemblesEcransImpression = 4;
extern TPile* PilesEcransImpression[NombrePilesEcransImpression];
extern TypeLongSet EnsemblesEcransImpression[NombreEnsemblesEcransImpression];

void EnregistrerUniteParametresEcransImpression();
