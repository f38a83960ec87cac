// Orders pushed by the main server, routed by family (code & 0x0FFF0000).
// Each table unit (or base module) registers its family with the codes it
// knows, the least parameter size of each, and their handlers; the dispatcher
// checks the size once and calls the handler, so the program that receives
// the orders names no table.
//
// Answers: a family nobody registered is answered as done (true). A
// registered family answers false, reading nothing, for a code it does not
// list or a parameter shorter than the code's minimum (a missing parameter
// counts as empty). A declared family is registered with no code: every code
// of it answers false until its table registers. The families the server
// pushes with a closed code list start declared (see OrdresServeur.cpp).
// Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/Format.h"

using TExecuterOrdreServeur = bool (*)(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);

struct TOrdreServeur {
  uint32_t Code;
  uint32_t TailleMinimale;  // bytes the handler reads at least
  TExecuterOrdreServeur Executer;
};

// The family as code & 0x0FFF0000 (0x00720000) or as its module number (0x72).
// The table is copied; codes of another family are ignored. A later
// registration of the same family replaces the earlier one.
void EnregistrerOrdresServeur(uint32_t aFamille, std::span<const TOrdreServeur> aOrdres);
// Registers the family with no code (every order of it answers false).
void DeclarerFamilleOrdresServeur(uint32_t aFamille);
// Puts the family back as it was at start (declared or unregistered); for tests.
void RetirerOrdresServeur(uint32_t aFamille);
bool FamilleOrdresServeurEnregistree(uint32_t aFamille);

// On false, aRefus (when given) says why: a code its family does not list, a parameter too short,
// or the reason its handler gave (RefuserOrdre), else that it did not apply it. An order answered
// as done without being applied (a family nobody registered, dispatch suspended) also leaves its
// reason there: aRefus is empty exactly when the order was applied.
bool ExecuterOrdreServeur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre,
                          std::string* aRefus = nullptr);

// For a handler that does not apply an order as sent (an index out of range, a text longer than
// its field, a value outside its bounds...): keeps why, the translated text of aCle with its %s
// filled from aValeurs (numbers or texts, at most 3), for the dispatcher's caller, and answers false.
bool RefuserOrdre(const char* aCle, std::initializer_list<FormatArg> aValeurs = {});

// While 0, pushed orders reach no handler (answered as done, nothing applied):
// the closing of a base clears it so that orders arriving after its tables
// were freed touch nothing. 1 from start-up, so a program that never closes a
// base dispatches as before; set again when a base is held again.
extern uint8_t DistributionMessagesActive;
