// What the absence grid's event list reaches in the documents layer: the
// lateness reasons, letter and SMS types, the SMS preview and the sending of
// a pupil's SMS through the SMS service; the mail-merge field names of the
// week view's markers and the photo window's default positions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "documents/sms/GestionSMS.h"
#include "platform/Graphics.h"

// The SMS header the grid sends with: the customer number setting, the
// establishment number, product and version.
TypeEnteteSMS EnteteSMSGrille();
// -1: no recipient could be built; -2: the sending failed (the prepared
// messages are kept, marked as failed); otherwise the number of messages sent.
int32_t EnvoyerSMSEleveGrille(uint32_t aEleve, uint32_t aSMSType, const std::string& aTexte);
// Opens the mail-merge launch screen on the current absence's (aAbsence) or
// lateness's row of pupil record aEleve, under the grid's title. Installed by
// the programs that print (unit "DocumentsImpression"); empty elsewhere.
extern std::function<void(bool aAbsence, uint32_t aEleve, const std::string& aTitre)> ProcedurePublipostageGrille;
// The SMS window the grid opens before sending for pupil record aEleve: the
// preview of the row's SMS type, else the edit-and-send dialog, which gives
// the type. True with the text confirmed. Installed by the programs with the
// SMS screens (unit "EcransSMS"); empty elsewhere.
extern std::function<bool(uint32_t aEleve, uint32_t& aSMSType, std::string& aTexte)> ProcedureTexteSMSGrille;
// The geometry the photo window's default positions follow: the desktop for
// the monitor, the window's reference area and its header for the main window.
struct TypeGeometriePhoto;
TypeGeometriePhoto GeometriePhotoGrille();
// The event list's popup under a cell: 0 absence reasons, 1 lateness reasons,
// 3 absence letter types, 5 lateness letter types, 6 SMS types; the chosen
// record number (0 for the empty choice), false when cancelled.
bool ChoisirDansListeGrille(int32_t aGenre, const TRect& aCellule, uint32_t& aChoix);
void RelierGrilleEtDocuments();
