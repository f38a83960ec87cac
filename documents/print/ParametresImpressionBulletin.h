// Print parameters of the report cards and statements carried by the
// user-information stream: the 4248-byte report-card block, the statement's
// e-mail text and option record, and the statement block of streams older than
// 7.0, converted on reading into print setting 351. The screens that read them
// are elsewhere; the bytes are kept as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Streams.h"

constexpr int32_t TailleParametresBulletin = 4248;
constexpr int32_t TailleTexteMail = 1025;
constexpr int32_t TailleOptionsReleve = 17;
constexpr int32_t TailleAncienParametresReleve = 4212;
constexpr uint32_t NumeroImpressionReleve = 351;

using TypeParametresImpressionBulletin = std::array<uint8_t, TailleParametresBulletin>;
using TypeTexteMail = std::array<uint8_t, TailleTexteMail>;
using TypeAncienParametresReleve = std::array<uint8_t, TailleAncienParametresReleve>;

// Allocated zero-filled at unit start, freed at the end (null outside).
extern TypeParametresImpressionBulletin* ParametresImpressionBulletin;
extern TypeTexteMail* TexteMailReleve;
extern TypeAncienParametresReleve* AncienParametresImpressionReleve;
// The option table (17-byte records, no index); its handle is the current record.
extern uint8_t* OptionsReleve;

// Salutation, CR LF, CR LF, heading, CR LF, then the establishment's name,
// address, postal code, city and e-mail joined by " - ".
std::string TexteMailParDefaut(const char* aCleSalutation, const char* aCleEntete);

void InitialiserParametresPrBul();
bool LireParametresBulletin(TStream* aFlux);
void InitialiserTexteMailReleve();
bool LireTexteMailReleve(TStream* aFlux);
void CreerTableOptionsReleve();
void LibererTableOptionsReleve();
void InitialiserOptionsPrRel();
bool LireOptionsReleve(TStream* aFlux);
void InitialiserAncienParametresPrRel();
bool LireAnciensParametresReleve(TStream* aFlux);
void MigrerParametresReleve();

void EnregistrerUniteParametresImpressionBulletin();
