// Vocabulary and history around the follow-ups: follow-up actions (found by
// their translated labels for letters, mail and SMS), letters sent, follow-up
// categories, their events, and the events recorded for pupils.
#pragma once

#include <cstdint>

#include "tables/ModeleTable.h"

namespace DispositionActionDeSuivi {
constexpr uint16_t Ordre = 8, Code = 12, Libelle = 18, Envoi = 44, Taille = 48;
}
// The letters sent keep their file layout in memory: the ident at 4, the
// reference word at 0 written as zero bytes.
namespace DispositionCourrierEnvoye {
constexpr uint16_t GenreDestinataire = 8, Destinataire = 12, Valeur = 16, LettreType = 24, Texte1 = 28, Texte2 = 79,
                   Taille = 96;
constexpr uint8_t Eleve = 0, Professeur = 1, Responsable = 2, MaitreDeStage = 3;
}  // namespace DispositionCourrierEnvoye
namespace DispositionCategorieSuivi {
constexpr uint16_t Libelle = 8, Couleur = 52, Taille = 56;
}
namespace DispositionEvenement {
constexpr uint16_t Categorie = 8, Libelle = 12, Taille = 64;
}
namespace DispositionEvenementEleve {
constexpr uint16_t Eleve = 8, Evenement = 12, Agent = 16, Valeur = 24, Drapeau1 = 32, Drapeau2 = 33, Commentaire = 34,
                   Taille = 88;
}

class TUniteCourrierEnvoye : public TUniteTable {
 public:
  TUniteCourrierEnvoye();
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
  uint16_t OffsetIdentImage() const override { return 4; }

 protected:
  // The recipient's table follows the recipient kind.
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
};

extern TUniteTable UniteActionDeSuivi;
extern TUniteCourrierEnvoye UniteCourrierEnvoye;
extern TUniteTable UniteCategorieSuivi;
extern TUniteTable UniteEvenement;
extern TUniteTable UniteEvenementEleve;
VESTRAL_ROUTINES_TABLE(ActionDeSuivi, UniteActionDeSuivi)
VESTRAL_ROUTINES_TABLE(CourrierEnvoye, UniteCourrierEnvoye)
VESTRAL_ROUTINES_TABLE(CategorieSuivi, UniteCategorieSuivi)
VESTRAL_ROUTINES_TABLE(Evenement, UniteEvenement)
VESTRAL_ROUTINES_TABLE(EvenementEleve, UniteEvenementEleve)

// Every action in record order, current during the call; stops when the callback answers true.
bool PourChaqueActionDeSuivi(TypeRappelTable aRappel, void* aDonnees);
// Record number of the first action (record order) whose label is one of the
// translated texts of the kind; 0 when none.
uint32_t TrouverActionDeSuiviCourrier();
uint32_t TrouverActionDeSuiviMail();
uint32_t TrouverActionDeSuiviSMS();

// Registers the five tables.
void EnregistrerUniteActionsDeSuivi();
