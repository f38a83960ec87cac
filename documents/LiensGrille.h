// What the absence grid's event list reaches in the documents layer: the
// lateness reasons, letter and SMS types, the SMS preview and the sending of
// a pupil's SMS through the SMS service.
#pragma once

#include <cstdint>
#include <string>

#include "documents/sms/GestionSMS.h"

// The establishment's 5-character customer code, as the main server gives it.
extern std::string CodeClientSMS;
// The SMS header the grid sends with: customer code, establishment number, product and version.
TypeEnteteSMS EnteteSMSGrille();
// -1: no recipient could be built; -2: the sending failed (the prepared
// messages are deleted again); otherwise the number of messages sent.
int32_t EnvoyerSMSEleveGrille(uint32_t aEleve, uint32_t aSMSType, const std::string& aTexte);
void RelierGrilleEtDocuments();
