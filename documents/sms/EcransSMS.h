// What the SMS screens decide, apart from their widgets: the 160-character
// rule (a line break counts as CR LF), the recipient set of the edit-and-send
// dialog and its information lines, the preview's text, and the saving of a
// model's text. The selection kind and the live-spelling option outlive the
// dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "store/LongSet.h"

extern uint8_t OrthographeDirecteSMS;  // 1: spelling checked while typing (default)
extern uint8_t GenreSelectionSMS;      // 0 the pupils selected in the view, 1 the marked pupils

// "" when the message may go, else the key of the refusal shown.
std::string ControlerMessageSMS(const std::string& aTexte);

// Captions of the two choices ("(n)" after the key's text).
std::string LibelleChoixSelectionnesSMS(int32_t aNombreSelectionnes);
std::string LibelleChoixExtraitsSMS(uint32_t aNombreMarques);

// The recipient set: a copy of the view's selection (kind 0), or the marked
// pupils that are not archived (kind 1).
void CalculerDestinatairesSMS(uint8_t aGenre, const TypeLongSet& aSelectionVue, TypeLongSet& aDestinataires);

struct TypeInfosSelectionSMS {
  bool PanelVisible = false;
  std::string TexteEleves;
  bool ErreurVisible = false;
  std::string TexteErreur;
};
// Information lines of a recipient set (counts of Part's pupils-table queries).
TypeInfosSelectionSMS InfosSelectionSMS(bool aExtraits, int32_t aNombre, int32_t aJoignables, int32_t aSansSMS,
                                        int32_t aMauvaisNumero);
TypeInfosSelectionSMS InfosDestinatairesSMS(bool aExtraits, const TypeLongSet& aDestinataires);

// The preview: its title and the model's text for pupil record aEleve.
std::string TitreApercuSMS(uint32_t aEleve);
std::string MessageApercuSMS(uint32_t aEleve, uint32_t aModele);

// Saves the editor's text (cut to 160) into model record aModele when it differs.
bool SauverTexteModeleSMS(uint32_t aModele, const std::string& aTexte);
