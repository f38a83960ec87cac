// Lesson log: per course and set of weeks, what was done in class, with its
// homework items, entry categories, teachers' homework templates and the
// chained text blocks that hold long texts. Entries and items are deleted
// with their homework and attached-document relations.
#pragma once

#include <cstdint>

#include "store/LongSet.h"
#include "tables/references/UniteOrdreEnregistrement.h"

namespace DispositionCahierDeTexte {
constexpr uint16_t Titre = 8, Categorie = 264, Contenu = 268, Cours = 272, Semaines = 276, Publie = 283, Taille = 284;
}
namespace DispositionCategorieCahierDeTexte {
constexpr uint16_t Nom = 8, Taille = 160;
}
namespace DispositionTravailAFaire {
constexpr uint16_t Valeur1 = 12, Valeur2 = 16, Libelle = 20, Drapeau = 276, CahierDeTexte = 280, Taille = 284;
}
namespace DispositionModeleTravailAFaire {
constexpr uint16_t Professeur = 8, Texte = 12, Drapeau = 213, Taille = 216;
}
namespace DispositionTexte {
constexpr uint16_t Bloc = 8, Suivant = 264, Taille = 268;
}

// Registry kind of the lesson-log entries in selection buffers.
constexpr int32_t GenreTableCahierDeTexte = 129;

class TUniteCahierDeTexte : public TUniteOrdreEnregistrement {
 public:
  TUniteCahierDeTexte();

 protected:
  void CascadeSuppression() override;
};
class TUniteTravailAFaire : public TUniteOrdreEnregistrement {
 public:
  TUniteTravailAFaire();

 protected:
  void CascadeSuppression() override;
};

extern TUniteCahierDeTexte UniteCahierDeTexte;
extern TUniteTable UniteCategorieCahierDeTexte;
extern TUniteTravailAFaire UniteTravailAFaire;
extern TUniteTable UniteModeleTravailAFaire;
extern TUniteTable UniteTexte;
VESTRAL_ROUTINES_TABLE(CahierDeTexte, UniteCahierDeTexte)
VESTRAL_ROUTINES_TABLE(CategorieCahierDeTexte, UniteCategorieCahierDeTexte)
VESTRAL_ROUTINES_TABLE(TravailAFaire, UniteTravailAFaire)
VESTRAL_ROUTINES_TABLE(ModeleTravailAFaire, UniteModeleTravailAFaire)
VESTRAL_ROUTINES_TABLE(Texte, UniteTexte)

void ViderEnregistrementCahierDeTexte(uint8_t* aEnregistrement);
// The current entry with its homework items and document relations (the
// content's text blocks stay).
bool SupprimerCahierDeTexte();
// Record number; true when the entry existed. Position kept.
bool SupprimerCahierDeTexteDeRecord(uint32_t aNumero);
// Record numbers. Afterwards the list holds the records that were not deleted:
// here those that no longer existed, on the server road those its answer names.
void SupprimerCahierDeTexteDuTableau(TypeLongSet& aListe);
bool PourChaqueCahierDeTexteDeCours(TypeRappelTable aRappel, uint32_t aCours, void* aDonnees);
void SupprimerCahiersDeTexteDeCours(uint32_t aCours);
// An entry of that course with exactly that week set becomes current.
bool TrouverCahierDeTexteDeCours(uint32_t aCours, const uint8_t aSemaines[7]);
// Published, or its course's first occurrence in its weeks has ended.
bool CahierDeTexteVisible();

bool SupprimerTravailAFaire();
bool PourChaqueTravailAFaireDeCahier(TypeRappelTable aRappel, uint32_t aCahier, void* aDonnees);

// Registers the five tables, the lesson-log selection kind and the course hooks.
void EnregistrerUniteCahierDeTexte();
