// Text messages prepared for recipients (table 57): identifier, recipient,
// phone, text, model and the status the sending left. A pupil's messages are
// prepared (one record each), sent through the SMS service, then their
// statuses are stored, or the failure when the sending failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "documents/sms/GestionSMS.h"
#include "tables/ModeleTable.h"

namespace DispositionSMS {
constexpr uint16_t Identifiant = 8, DateCreation = 24, GenreDestinataire = 32, Destinataire = 36, Modele = 40,
                   Message = 44, NomDestinataire = 205, Telephone = 247, Etat = 268, TexteEtat = 272, DateEtat = 376,
                   Taille = 384;
constexpr uint32_t TailleImage = 384, TailleCreation = 376, TailleEtat = 120;
}  // namespace DispositionSMS

class TUniteSMS : public TUniteTable {
 public:
  TUniteSMS();
  // The create order: the file image without the ident and the reserved word.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;

 protected:
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
};

extern TUniteSMS UniteSMS;
VESTRAL_ROUTINES_TABLE(SMS, UniteSMS)
inline bool TrouverSMS(uint32_t aIdent) { return UniteSMS.Trouver(aIdent); }
// Zeros, status -1.
void ViderEnregistrementSMS(uint8_t* aEnregistrement);

// Texts are cut to their field (identifier 15, message 160, name 41, phone 20,
// status text 100). aDestinataire and aModele are record numbers (0 = none).
bool CreerSMS(const std::string& aIdentifiant, uint8_t aGenre, uint32_t aDestinataire, TDateTime aDateCreation,
              uint32_t aModele, const std::string& aMessage, const std::string& aNom, const std::string& aTelephone);
bool ModifierSMSTypeSMS(uint32_t aModele);
bool ModifierEtatSMS(int32_t aEtat, const std::string& aTexteEtat, TDateTime aDateEtat);
void SupprimerSMS();
// Makes current the record of a message identifier (index 3).
bool TrouverSMSParIdentifiant(const std::string& aIdentifiant);

// Records and list elements of pupil record aEleve's message (guardian persons
// who accept SMS and have a valid mobile, then the contacts' SMS numbers),
// appended after aNombre; stops at the list's capacity. True when aNombre > 0.
bool PreparerSMSEleve(uint32_t aEleve, uint32_t aModele, const std::string& aMessage, uint32_t& aNombre,
                      TypeListeSMS& aListe);
void EnregistrerEtatsSMS(uint32_t aNombre, const TypeListeSMS& aListe);
void SupprimerSMSListe(uint32_t aNombre, const TypeListeSMS& aListe);
// A sending that failed: each message of the list keeps its record, marked
// as not sent (rejected, with the reason "Echec de l'envoi" unless it was
// rejected before sending).
void EnregistrerEchecSMS(uint32_t aNombre, const TypeListeSMS& aListe);
uint32_t NombreSMSEnvoyes(uint32_t aNombre, const TypeListeSMS& aListe);

constexpr size_t MaxDestinatairesSMS = 20;
// Names of the current pupil's SMS recipients, at most 20.
void NomsDestinatairesSMSEleve(std::array<std::string, MaxDestinatairesSMS>& aNoms, int32_t& aNombre);
