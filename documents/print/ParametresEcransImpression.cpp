/*
 * Holds the print settings of the screens as raw byte blocks, together with the global state that
 * goes with printing. At unit start each block is allocated and filled with zeros; the Initialiser
 * functions then write default values at fixed offsets when called, and the Lire functions refill
 * a block from a stream. Both leave an absent block alone, so they can be called outside the
 * unit's lifetime. The rest manages the history purge table with its stack of positions, the
 * results context and the list of fixed-width fonts. Unit end frees what unit start created and
 * sets the pointers to null.
 */
#include "documents/print/ParametresEcransImpression.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <cstring>

#include "documents/print/ZelRepImpression.h"
#include "platform/Cp1252.h"
#include "platform/Unites.h"
#include "store/Stockage.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "ui/KoStream.h"

// These pointers are null until the unit starts and again after it ends. While it runs, each one
// shares its vector with the matching row of Blocs().
std::vector<uint8_t>* ParametresPrApr = nullptr;
std::vector<uint8_t>* ParametresPrCat = nullptr;
std::vector<uint8_t>* ParametresPrDev = nullptr;
std::vector<uint8_t>* ParametresPrEle = nullptr;
std::vector<uint8_t>* ParametresPrAbsCumul1 = nullptr;
std::vector<uint8_t>* ParametresPrAbsCumul2 = nullptr;
std::vector<uint8_t>* ParametresPrAbsCumul3 = nullptr;
std::vector<uint8_t>* ParametresPrRes = nullptr;
std::vector<uint8_t>* ParametresPrSim = nullptr;
std::vector<uint8_t>* ParametresPrSer = nullptr;
std::vector<uint8_t>* ParametresImpressionSansTitre = nullptr;
std::vector<uint8_t>* ParametresImpressionHorsFlux = nullptr;
std::vector<uint8_t>* ParametresPrLst = nullptr;

uint8_t ModeleImpression = 9;
uint8_t OptionModeleImpression = 0;

TypeEnregistrementPurgeHistorique* TablePurgeHistorique = nullptr;
std::vector<uint32_t> TableauPurgeHistorique;
int32_t CompteursPurgeHistorique[2] = {0, 0};
TypeContexteResultats* ContexteResultats = nullptr;
void** TableDeTravail = nullptr;
std::vector<std::string>* PolicesChasseFixe = nullptr;
std::array<uint8_t, 104> EnregistrementOptionsResultats{};
ShortString<255> TexteOptionsResultats;
std::array<uint8_t, 5> OptionsResultats{};
uint8_t OptionTitresImpression = 0, OptionTitresImpression2 = 0;
std::array<uint8_t, 4> OptionsInfosUtilisateurImpression{};
std::array<uint8_t, 2> OctetsInfosUtilisateurImpression{};
int32_t ValeurVueJourneeEleve = 0;
TClassAffInternetCompositionSitePublication* AffInternetCompositionSitePublication = nullptr;
TPile* PilesEcransImpression[NombrePilesEcransImpression] = {};
TypeLongSet EnsemblesEcransImpression[NombreEnsemblesEcransImpression] = {};

namespace ParametresEcransImpression_detail {

TPile* PilePurgeHistorique = nullptr;
TPile* PileTableDeTravail = nullptr;
// The lists screen's second block and its two values, which nothing else uses.
std::vector<uint8_t>* SecondBlocPrLst = nullptr;
int32_t ValeursPrLst[2] = {0, 0};

// A block with several sets stores them field by field: all sets' values for one field lie side by
// side. This writes one byte per set. Neither this nor the two helpers below check the block's
// size, so offsets must fit it.
void Octets(std::vector<uint8_t>* b, int aOffset, int aSets, uint8_t aValeur) {
  for (int i = 0; i < aSets; ++i) (*b)[aOffset + i] = aValeur;
}
// Four bytes per set: offset 16 with 4 sets writes at 16, 20, 24 and 28.
void Entiers(std::vector<uint8_t>* b, int aOffset, int aSets, int32_t aValeur) {
  for (int i = 0; i < aSets; ++i) EcrireEntierImpression(b->data(), aOffset + 4 * i, aValeur);
}
// Each text takes a slot of 256 bytes for at most 255 characters, so four sets cover 1024 bytes.
void Textes(std::vector<uint8_t>* b, int aOffset, int aSets, const std::string& aTexte) {
  for (int i = 0; i < aSets; ++i) EcrireTexteImpression(b->data(), aOffset + 256 * i, 255, aTexte);
}

// The single-set layout at an offset of its block.
void UnJeu(std::vector<uint8_t>* b, int o, const char* aCleTitre) {
  // Relative to o: two bytes, a gap up to 4, four integers up to 19, one integer at 20, then texts
  // at 24, 280 and 536. The layout ends at 792, the size of the blocks that start at 0.
  if (!b) return;
  (*b)[o + 0] = 1;
  (*b)[o + 1] = 0;
  Entiers(b, o + 4, 4, 10);
  EcrireEntierImpression(b->data(), o + 20, 6);
  Textes(b, o + 24, 1, TraduireCle(aCleTitre));
  Textes(b, o + 280, 1, "");
  Textes(b, o + 536, 1, "Arial");
}

// Four sets: bytes from 0 to 15, integers from 16 to 95, then texts at 96, 1120 and 2144. The last
// text field ends at 2144 + 1024 = 3168, the size of both blocks that use this layout.
void Resultats(std::vector<uint8_t>* b, uint8_t aOctet4, const char* aCleTitre) {
  if (!b) return;
  Octets(b, 0, 4, 0);
  // Apart from the title, this is the only field that differs between the two callers: 1 for
  // ParametresPrRes, 0 for ParametresPrSim.
  Octets(b, 4, 4, aOctet4);
  Octets(b, 8, 4, 1);
  Octets(b, 12, 4, 0);
  for (int o : {16, 32, 48, 64}) Entiers(b, o, 4, 10);
  Entiers(b, 80, 4, 6);
  Textes(b, 96, 4, TraduireCle(aCleTitre));
  Textes(b, 1120, 4, "");
  Textes(b, 2144, 4, "Arial");
}

// The length requested is the vector's size, so the sizes in Blocs() decide how many bytes a
// screen takes from the stream. Changing one shifts everything read after it. An absent block
// gives false without touching the stream.
bool LireBlocEcran(TStream* aFlux, std::vector<uint8_t>* b) {
  return b && TKoStream::LireBloc(aFlux, b->data(), static_cast<int32_t>(b->size()));
}

std::vector<TBlocParametresEcran>& Blocs() {
  // Built on first use, so the table exists even before the unit starts; the block pointers stay
  // null until then. The four rows marked false are the blocks that have no Lire function below.
  static std::vector<TBlocParametresEcran> l = {
      {"ParametresPrApr", 792, true, nullptr, &InitialiserParametresPrApr},
      {"ParametresPrCat", 792, true, nullptr, &InitialiserParametresPrCat},
      {"ParametresPrDev", 792, true, nullptr, &InitialiserParametresPrDev},
      {"ParametresPrEle", 804, true, nullptr, &InitialiserParametresPrEle},
      {"ParametresPrAbsCumul1", 792, false, nullptr, &InitialiserParametresPrAbsCumul1},
      {"ParametresPrAbsCumul2", 792, false, nullptr, &InitialiserParametresPrAbsCumul2},
      {"ParametresPrAbsCumul3", 792, false, nullptr, &InitialiserParametresPrAbsCumul3},
      {"ParametresPrRes", 3168, true, nullptr, &InitialiserParametresPrRes},
      {"ParametresPrSim", 3168, true, nullptr, &InitialiserParametresPrSim},
      {"ParametresPrSer", 3208, true, nullptr, &InitialiserParametresPrSer},
      {"ParametresImpressionSansTitre", 3180, true, nullptr, &InitialiserParametresImpressionSansTitre},
      {"ParametresImpressionHorsFlux", 3208, false, nullptr, &InitialiserParametresImpressionHorsFlux},
      {"ParametresPrLst", 5532, true, nullptr, &InitialiserParametresPrLst},
  };
  return l;
}

// Must list the variables in the same order as the rows of Blocs(), since start and end walk both
// with one index. A new block needs an entry at the same place in each, otherwise a variable gets
// a block of the wrong size or the index runs past this array.
std::vector<uint8_t>** Variables[] = {&ParametresPrApr,
                                      &ParametresPrCat,
                                      &ParametresPrDev,
                                      &ParametresPrEle,
                                      &ParametresPrAbsCumul1,
                                      &ParametresPrAbsCumul2,
                                      &ParametresPrAbsCumul3,
                                      &ParametresPrRes,
                                      &ParametresPrSim,
                                      &ParametresPrSer,
                                      &ParametresImpressionSansTitre,
                                      &ParametresImpressionHorsFlux,
                                      &ParametresPrLst};

// Blocks are only zeroed here, not given their defaults. Counters, options and sets are assigned
// again, so a restart after UniteFinaliserEcrans does not inherit values from the previous run.
void UniteInitialiserEcrans() {
  auto& l = Blocs();
  for (size_t i = 0; i < l.size(); ++i) {
    *Variables[i] = new std::vector<uint8_t>(static_cast<size_t>(l[i].Taille), 0);
    // The row and the variable point to the same vector; the variable is the one used to delete
    // it.
    l[i].Octets = *Variables[i];
  }
  SecondBlocPrLst = new std::vector<uint8_t>(5532, 0);
  ValeursPrLst[0] = ValeursPrLst[1] = 0;
  InitialiserParametresImpressionGeneraux();
  TablePurgeHistorique = nullptr;
  PilePurgeHistorique = new TPile();
  TableauPurgeHistorique.clear();
  CompteursPurgeHistorique[0] = CompteursPurgeHistorique[1] = 0;
  ContexteResultats = nullptr;
  TableDeTravail = nullptr;
  PileTableDeTravail = new TPile();
  PolicesChasseFixe = new std::vector<std::string>();
  // The list must be allocated first, because this call returns at once when the pointer is null.
  RemplirPolicesChasseFixe();
  EnregistrementOptionsResultats.fill(0);
  EnregistrementOptionsResultats[39] = EnregistrementOptionsResultats[52] = 1;
  TexteOptionsResultats = "1";
  OptionsResultats = {1, 0, 0, 0, 0};
  OptionTitresImpression = OptionTitresImpression2 = 0;
  OptionsInfosUtilisateurImpression.fill(1);
  OctetsInfosUtilisateurImpression.fill(0);
  ValeurVueJourneeEleve = 0;
  AffInternetCompositionSitePublication = new TClassAffInternetCompositionSitePublication();
  for (TPile*& p : PilesEcransImpression) p = new TPile();
  for (TypeLongSet& e : EnsemblesEcransImpression) e = TypeLongSet{};
  // The statement's parameter starts at 1 (its 32-bit value).
  EcrireEntierImpression(ParametreReleve.data(), 0, 1);
}

void UniteFinaliserEcrans() {
  for (TPile*& p : PilesEcransImpression) {
    delete p;
    p = nullptr;
  }
  for (TypeLongSet& e : EnsemblesEcransImpression) LongSetLiberer(e);
  delete AffInternetCompositionSitePublication;
  AffInternetCompositionSitePublication = nullptr;
  delete PolicesChasseFixe;
  PolicesChasseFixe = nullptr;
  delete PileTableDeTravail;
  PileTableDeTravail = nullptr;
  // Runs before the context is deleted: it frees the table, sets and note list that the context
  // owns, which the delete below is not left to deal with.
  ReinitialiserContexteResultats();
  delete ContexteResultats;
  ContexteResultats = nullptr;
  // Comes before the stack is deleted, because it empties that stack through PilePurgeHistorique.
  LibererTablePurgeHistorique();
  delete PilePurgeHistorique;
  PilePurgeHistorique = nullptr;
  TableauPurgeHistorique.clear();
  delete SecondBlocPrLst;
  SecondBlocPrLst = nullptr;
  auto& l = Blocs();
  // Each vector is deleted once, through its variable; the row's pointer is only cleared.
  for (size_t i = 0; i < l.size(); ++i) {
    delete *Variables[i];
    *Variables[i] = nullptr;
    l[i].Octets = nullptr;
  }
}

}  // namespace ParametresEcransImpression_detail

using namespace ParametresEcransImpression_detail;

const std::vector<TBlocParametresEcran>& BlocsParametresEcrans() { return Blocs(); }

void InitialiserParametresPrApr() { UnJeu(ParametresPrApr, 0, "EcnPrAprListeDesAppreciations"); }
void InitialiserParametresPrCat() { UnJeu(ParametresPrCat, 0, "EcnPrCatListeDesAppreciations"); }
void InitialiserParametresPrDev() { UnJeu(ParametresPrDev, 0, "EcnPrDevListeDesDevoirs"); }
// This layout starts at 12, and 12 + 792 gives the block's 804 bytes. The first 12 bytes are left
// as they are.
void InitialiserParametresPrEle() { UnJeu(ParametresPrEle, 12, "EcnPrEleListeDesEleves"); }
void InitialiserParametresPrAbsCumul1() { UnJeu(ParametresPrAbsCumul1, 0, "EcnPrAbsCumul1CumulDesAbsenceEtRetards"); }
void InitialiserParametresPrAbsCumul2() { UnJeu(ParametresPrAbsCumul2, 0, "EcnPrAbsCumul2CumulDesAbsencesEtRetards"); }
void InitialiserParametresPrAbsCumul3() { UnJeu(ParametresPrAbsCumul3, 0, "EcnPrAbsCumul3CumulDesAbsencesEtRetards"); }
void InitialiserParametresPrRes() { Resultats(ParametresPrRes, 1, "EcnPrResResultats"); }
void InitialiserParametresPrSim() { Resultats(ParametresPrSim, 0, "EcnPrSimListeDesSimulations"); }

void InitialiserParametresPrSer() {
  std::vector<uint8_t>* b = ParametresPrSer;
  if (!b) return;
  // Twelve fields of four bytes, at 0, 4, up to 44.
  for (int o = 0; o < 48; o += 4) Octets(b, o, 4, 1);
  Octets(b, 48, 4, 1);
  Octets(b, 52, 4, 0);
  // The integers run from 56 to 135, so the texts start at 136 and end at 2184 + 1024 = 3208, the
  // block's size.
  for (int o : {56, 72, 88, 104}) Entiers(b, o, 4, 10);
  Entiers(b, 120, 4, 6);
  Textes(b, 136, 4, TraduireCle("EcnPrSerListeDesServices"));
  Textes(b, 1160, 4, "");
  Textes(b, 2184, 4, "Arial");
}

void InitialiserParametresImpressionSansTitre() {
  std::vector<uint8_t>* b = ParametresImpressionSansTitre;
  if (!b) return;
  // Three byte fields fill 0 to 11, integers follow from 12 to 107, and texts from 108 to 3180,
  // the block's size. Title and second text start empty; only the font name has a value.
  for (int o : {0, 4, 8}) Octets(b, o, 4, 0);
  for (int o : {12, 28, 44, 60}) Entiers(b, o, 4, 10);
  Entiers(b, 76, 4, 20);
  Entiers(b, 92, 4, 6);
  Textes(b, 108, 4, "");
  Textes(b, 1132, 4, "");
  Textes(b, 2156, 4, "Arial");
}

void InitialiserParametresImpressionHorsFlux() {
  std::vector<uint8_t>* b = ParametresImpressionHorsFlux;
  if (!b) return;
  Octets(b, 0, 4, 1);
  Octets(b, 4, 4, 0);
  // This block is as long as ParametresPrSer, 3208 bytes, and its texts have the same offsets, but
  // the fields before 136 are arranged differently. The two blocks cannot be exchanged.
  for (int o : {8, 24, 40, 56}) Entiers(b, o, 4, 0);
  Entiers(b, 72, 4, 15);
  Entiers(b, 88, 4, 10);
  Entiers(b, 104, 4, 6);
  Entiers(b, 120, 4, 6);
  Textes(b, 136, 4, "");
  Textes(b, 1160, 4, "");
  Textes(b, 2184, 4, "Arial");
}

void InitialiserParametresPrLst() {
  std::vector<uint8_t>* b = ParametresPrLst;
  if (!b) return;
  static const char* const lTitres[7] = {
      "EcnPrLstListedesmatieres",        "EcnPrLstListedesprofesseurs", "EcnPrLstListedesgroupes",
      "EcnPrLstListedesclasses",         "EcnPrLstListeEleves",         "EcnPrLstListedeseleves",
      "EcnPrLstListedeselevesDeLaClasse"};
  // Seven sets here, so integer fields are 28 bytes apart and text fields 1792. Byte 7 is a gap
  // that brings the integers to 8. The last byte field covers 5524 to 5530, within the block's
  // 5532 bytes.
  Octets(b, 0, 7, 1);
  for (int o : {8, 36, 64, 92}) Entiers(b, o, 7, 10);
  Entiers(b, 120, 7, 6);
  // Written one by one because each set has its own title; the order of lTitres is the order of
  // the sets.
  for (int i = 0; i < 7; ++i) EcrireTexteImpression(b->data(), 148 + 256 * i, 255, TraduireCle(lTitres[i]));
  Textes(b, 1940, 7, "");
  Textes(b, 3732, 7, "Arial");
  Octets(b, 5524, 7, 0);
}

bool LireParametresPrApr(TStream* f) { return LireBlocEcran(f, ParametresPrApr); }
bool LireParametresPrCat(TStream* f) { return LireBlocEcran(f, ParametresPrCat); }
bool LireParametresPrDev(TStream* f) { return LireBlocEcran(f, ParametresPrDev); }
bool LireParametresPrEle(TStream* f) { return LireBlocEcran(f, ParametresPrEle); }
bool LireParametresPrRes(TStream* f) { return LireBlocEcran(f, ParametresPrRes); }
bool LireParametresPrSim(TStream* f) { return LireBlocEcran(f, ParametresPrSim); }
bool LireParametresPrSer(TStream* f) { return LireBlocEcran(f, ParametresPrSer); }
bool LireParametresImpressionSansTitre(TStream* f) { return LireBlocEcran(f, ParametresImpressionSansTitre); }
bool LireParametresPrLst(TStream* f) { return LireBlocEcran(f, ParametresPrLst); }

// Puts back the same values as the declarations, so that both variables can be reset while the
// program runs.
void InitialiserParametresImpressionGeneraux() {
  ModeleImpression = 9;
  OptionModeleImpression = 0;
}

void CreerTablePurgeHistorique() {
  // Releasing first lets the function be called again: the old records, saved positions and
  // counters go before the new table is made.
  LibererTablePurgeHistorique();
  XiCreer(TablePurgeHistorique, 0, sizeof(TypeEnregistrementPurgeHistorique), 0);
}

void LibererTablePurgeHistorique() {
  if (TablePurgeHistorique) {
    // Each record owns two sets. They must be released while the records can still be walked,
    // before the table itself is freed.
    for (bool b = XiPremier(TablePurgeHistorique, 0); b; b = XiSuivant(TablePurgeHistorique, 0)) {
      LongSetLiberer(TablePurgeHistorique->Ensembles[0]);
      LongSetLiberer(TablePurgeHistorique->Ensembles[1]);
    }
    XiLiberer(TablePurgeHistorique);
    TablePurgeHistorique = nullptr;
  }
  // Outside the test on purpose of order: stack, list and counters are emptied even when there is
  // no table, so no saved position outlives the records it named.
  if (PilePurgeHistorique) PilePurgeHistorique->Vider();
  TableauPurgeHistorique.clear();
  CompteursPurgeHistorique[0] = CompteursPurgeHistorique[1] = 0;
}

// Pairs with DepilerPositionPurgeHistorique; the last position saved is the first restored, so
// calls can nest.
void EmpilerPositionPurgeHistorique() {
  if (TablePurgeHistorique && PilePurgeHistorique) PilePurgeHistorique->Ajouter(XiNumeroCourant(TablePurgeHistorique));
}

void DepilerPositionPurgeHistorique() {
  // An empty stack leaves the current record where it is.
  if (!TablePurgeHistorique || !PilePurgeHistorique || !PilePurgeHistorique->NonVide()) return;
  XiAllerA(TablePurgeHistorique, static_cast<uint32_t>(PilePurgeHistorique->Extraire()));
}

// Calls the action on the records in the order of index 0. A non-zero result stops the walk and is
// returned; otherwise the result is 0, also for an empty table, a missing table or a null action.
int32_t PourChaquePurgeHistorique(TypeActionPurgeHistorique aAction, void* aDonnees) {
  if (!TablePurgeHistorique || !aAction) return 0;
  int32_t lResultat = 0;
  XiSauverPosition(TablePurgeHistorique);
  // Record number 0 stands for "no record" and ends the loop.
  uint32_t lNumero = XiPremier(TablePurgeHistorique, 0) ? XiNumeroCourant(TablePurgeHistorique) : 0;
  while (lNumero != 0) {
    // The next record is taken first: the action may delete the one it is given.
    uint32_t lSuivant = XiSuivant(TablePurgeHistorique, 0) ? XiNumeroCourant(TablePurgeHistorique) : 0;
    // Looking up the next record moved the table, so it goes back before the action runs. With
    // records 4 and 7, 7 is noted, 4 is made current and handled, then 7 is reached by its number.
    XiAllerA(TablePurgeHistorique, lNumero);
    lResultat = aAction(aDonnees);
    if (lResultat != 0 || lSuivant == 0) break;
    XiAllerA(TablePurgeHistorique, lSuivant);
    lNumero = lSuivant;
  }
  // Reached after an early stop too, so the caller finds its own position again.
  XiRestaurerPosition(TablePurgeHistorique);
  return lResultat;
}

void LibererTableDeTravail() {
  // TableDeTravail is the address of a pointer held elsewhere. Clearing that pointer tells its
  // holder that the table is gone and makes a second call harmless.
  if (TableDeTravail && *TableDeTravail) {
    XiLiberer(*TableDeTravail);
    *TableDeTravail = nullptr;
  }
}

// Returns the context to its starting values without deleting it. Freed pointers are set to null,
// so the function can run again, as it does at unit end.
void ReinitialiserContexteResultats() {
  TypeContexteResultats* c = ContexteResultats;
  if (!c) return;
  if (c->Table) {
    // The sets inside the lines are released first; after the table is deleted they could no
    // longer be reached.
    for (auto& l : *c->Table) LongSetLiberer(l.Ensemble);
    delete c->Table;
    c->Table = nullptr;
  }
  LibererTableDeTravail();
  // The first eleven values restart at -2 and the last two at 0.
  for (int i = 0; i < 11; ++i) c->Valeurs[i] = -2;
  c->Valeurs[11] = c->Valeurs[12] = 0;
  c->Drapeau = 0;
  c->Valeurs2[1] = c->Valeurs2[2] = c->Valeurs2[3] = 256;
  delete c->ListeNotes;
  c->ListeNotes = nullptr;
}

void RemplirPolicesChasseFixe() {
  if (!PolicesChasseFixe) return;
  // Cleared before the application test, so without a GUI the list ends up empty rather than
  // keeping old names.
  PolicesChasseFixe->clear();
  // Fonts are known only to a GUI application (none in service mode).
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  const QStringList lFamilles = QFontDatabase::families();
  for (const QString& f : lFamilles)
    if (QFontDatabase::isFixedPitch(f)) PolicesChasseFixe->push_back(Utf8VersCp1252(f.toStdString()));
}

// Hands over the start and end functions as a pair: what the first allocates, the second frees.
void EnregistrerUniteParametresEcransImpression() {
  EnregistrerUnite("ParametresEcransImpression", &UniteInitialiserEcrans, &UniteFinaliserEcrans);
}
