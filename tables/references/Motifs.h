// Pupil and teacher absence reasons, boarding statuses and the sequences of
// the whole-base routines.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionMotifAbsence {
constexpr uint16_t Code = 8, Nom = 11, Couleur = 40, Sante = 44, Recevable = 45, Exterieur = 46, LettreType = 48,
                   NonComptee = 52, SMSType = 56, Taille = 60;
}
namespace DispositionMotifAbsenceProfesseur {
constexpr uint16_t Couleur = 8, Drapeau = 12, Nom = 13, Taille = 40;
}
namespace DispositionRegimeEleve {
constexpr uint16_t Nom = 8, Drapeaux = 44, Taille = 48;
}
namespace DispositionSequence {
constexpr uint16_t Code = 8, Valeur1 = 12, Valeur2 = 16, Taille = 20;
}

class TUniteSequence : public TUniteTable {
public:
  TUniteSequence();
  // The list holds record numbers; an absent one gives a zeroed record.
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override;
};

extern TUniteTable UniteMotifAbsence;
extern TUniteTable UniteMotifAbsenceProfesseur;
extern TUniteTable UniteRegimeEleve;
extern TUniteSequence UniteSequence;
VESTRAL_ROUTINES_TABLE(MotifAbsence, UniteMotifAbsence)
VESTRAL_ROUTINES_TABLE(MotifAbsenceProfesseur, UniteMotifAbsenceProfesseur)
VESTRAL_ROUTINES_TABLE(RegimeEleve, UniteRegimeEleve)
VESTRAL_ROUTINES_TABLE(Sequence, UniteSequence)

// SMS type (record number of the SMS-type table, 0 = none) of the current
// reason; a type that cannot be found fails before anything is sent.
bool ModifierSMSTypeMotifAbsence(uint32_t aSMSType);
// The current status's name; with aInternesSeulement only when it starts with
// "INTERNE" in any case.
std::string LibelleRegimeCourant(bool aInternesSeulement);
