// Orders pushed by the main server, dispatched by family (code & 0x0FFF0000).
// A family outside the table is answered as done; a family in the table with
// a code its handler does not know (or a parameter too short for it) as not
// done. The families of the base's own tables are slots the base layers fill;
// an empty slot answers as for an unknown code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

using TGestionnaireOrdreServeur =
    std::function<bool(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre)>;

inline constexpr uint32_t CodeCompteursArticles = 0x800B0000;
inline constexpr uint32_t CodeImageInternetCategorieModifiee = 0x80720003;
inline constexpr uint32_t CodePublicationAutreSite = 0x80990500;
inline constexpr uint32_t TailleCompteursArticles = 592;  // 148 int32

// Slots of the families 0x01..0x07, 0x09, 0x46, 0x94 and 0x96 (index: family >> 16).
TGestionnaireOrdreServeur& GestionnaireOrdreServeur(uint32_t aFamille);
// Copies the 148 counters over the open base's; unset: no base open.
extern std::function<void(const std::array<int32_t, 148>&)> ProcedureAppliquerCompteursArticles;

bool ExecuterRequeteServeur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre);
bool ExecuterOrdreCompteurs(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre);

// Fills the slots of the base parameter families (0x01 to 0x06).
void InstallerGestionnairesOrdresBase();
