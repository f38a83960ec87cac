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

// The establishment's 5-character customer code, as the main server gives it.
extern std::string CodeClientSMS;
// The SMS header the grid sends with: customer code, establishment number, product and version.
TypeEnteteSMS EnteteSMSGrille();
// -1: no recipient could be built; -2: the sending failed (the prepared
// messages are deleted again); otherwise the number of messages sent.
int32_t EnvoyerSMSEleveGrille(uint32_t aEleve, uint32_t aSMSType, const std::string& aTexte);
// Merges the letter of the current absence's (or lateness's) letter type for
// pupil record aEleve: the letter document read from the server, the pupil's
// fields and the record's block filled. False when the document cannot be read.
class TZelCourrier;
bool FusionnerCourrierGrille(bool aAbsence, uint32_t aEleve, TZelCourrier& aLettre);
// Receives each merged letter with the kind of record it was merged for and
// its window title; the programs that print hand it to the mail-merge launch
// screen. By default the letter is dropped.
extern std::function<void(TZelCourrier& aLettre, bool aAbsence, uint32_t aEleve, const std::string& aTitre)>
    ProcedureCourrierFusionneGrille;
// The geometry the photo window's default positions follow: the desktop for
// the monitor, the window's reference area and its header for the main window.
struct TypeGeometriePhoto;
TypeGeometriePhoto GeometriePhotoGrille();
void ReinitialiserProcedureCourrierFusionneGrille();
// The event list's popup under a cell: 0 absence reasons, 1 lateness reasons,
// 3 absence letter types, 5 lateness letter types, 6 SMS types; the chosen
// record number (0 for the empty choice), false when cancelled.
bool ChoisirDansListeGrille(int32_t aGenre, const TRect& aCellule, uint32_t& aChoix);
void RelierGrilleEtDocuments();
