// The print-setting store: one 2004-byte record per print number, kept for the
// whole process and carried by the user-information stream (older streams hold
// 1004-byte records, converted on reading; print numbers that no longer exist
// are dropped). The printer panel keeps the first half of a record; the second
// half belongs to the print screen. Also runs a print form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Streams.h"

class TForm;

constexpr int32_t TailleEnregistrementImpression = 2004;
constexpr int32_t TailleAncienEnregistrementImpression = 1004;

// Offsets of the record's fields (margins: int32 tenths of a millimetre).
namespace ChampImpression {
constexpr int Numero = 0, NoirEtBlanc = 4, Police = 5, IndexTaille = 56, Portrait = 60;
constexpr int MargeHautPortrait = 61, MargeHautPaysage = 65, MargeBasPortrait = 69, MargeBasPaysage = 73,
              MargeGauchePortrait = 77, MargeGauchePaysage = 81, MargeDroitePortrait = 85, MargeDroitePaysage = 89;
constexpr int TitreImprime = 93, Titre = 94, PiedImprime = 345, Pied = 346;
constexpr int TraitsLignes = 597, Selection = 598, Extraction = 599, Tout = 600, Date = 601, Cadre = 602,
              TraitsColonnes = 603, NumeroPage = 604, ZoneEcran = 1004;
constexpr int CapacitePolice = 50, CapaciteTexte = 250;
}  // namespace ChampImpression
static_assert(ChampImpression::Police + 1 + ChampImpression::CapacitePolice == ChampImpression::IndexTaille);
static_assert(ChampImpression::Titre + 1 + ChampImpression::CapaciteTexte == ChampImpression::PiedImprime);
static_assert(ChampImpression::Pied + 1 + ChampImpression::CapaciteTexte == ChampImpression::TraitsLignes);
static_assert(ChampImpression::ZoneEcran + 1000 == TailleEnregistrementImpression);

// The record table (its handle is its record buffer); nullptr when freed.
extern uint8_t* TableParametresImpression;

void CreerTableParametresImpression();
void ReinitialiserParametresImpression();
void LibererTableParametresImpression();
// Loads the record of a print number into the buffer; false when there is none.
bool ChercherParametresImpression(uint32_t aNumero);
// Inserts the buffer as a new record, or rewrites the current one.
bool InsererParametresImpression();
bool ModifierParametresImpression();

// A print number that the stream being read (VersionLue) no longer holds.
bool NumeroImpressionObsolete(uint32_t aNumero);
bool LireParametresImpression(TStream* aFlux);
bool EcrireParametresImpression(TStream* aFlux);

// Little-endian fields of a record image.
int32_t LireEntierImpression(const uint8_t* aEnreg, int aOffset);
void EcrireEntierImpression(uint8_t* aEnreg, int aOffset, int32_t aValeur);
std::string LireTexteImpression(const uint8_t* aEnreg, int aOffset, int aCapacite);
void EcrireTexteImpression(uint8_t* aEnreg, int aOffset, int aCapacite, const std::string& aTexte);

// Left by a print form while it is created when it cannot print.
extern std::string MessageImpressionImpossible;
// Creates the form (owned by the application), shows it modally and frees it,
// unless its creation left MessageImpressionImpossible, which is then shown.
using TFabriqueFicheImpression = std::function<TForm*()>;
bool LancerFicheImpression(bool AIgnorer, const TFabriqueFicheImpression& aFabrique, TForm*& aFiche);

void EnregistrerUniteZelRepImpression();
