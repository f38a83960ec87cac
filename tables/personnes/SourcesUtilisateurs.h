// What the accounts layer reads of the school data: the connected teacher
// (login, passwords, identity changes), the base's consultation entries and
// the values the rights queries read. Registered as a unit of the people
// tables, so the accounts layer names no table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Consultation entry aIndex (0 or 1) of the current base's access records: a
// coded password (length byte clamped to 19) then 24 bytes of settings; an
// empty code is an unset entry.
constexpr uint32_t TailleEntreeConsultation = 44;
bool EntreeConsultationBase(int aIndex, std::string& aCode, std::array<uint8_t, 24>& aParametres);

// The unit: fills the accounts layer's hooks at start-up, empties them at shut-down.
void EnregistrerUniteSourcesUtilisateurs();
