// Classes: name, level, principal teachers, notation kind, council and period
// dates. The memory record is the file image behind the tag word, value X
// (memory only) standing where the image keeps 8 reserved bytes.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionClasse {
constexpr uint16_t DrapeauV = 8, Marque = 9, Nom = 10, GenreNotation = 41, Niveau = 44, ProfesseurPrincipal1 = 48,
                   ProfesseurPrincipal2 = 52, DrapeauW = 56, DatesConseil = 60, Masquee = 84, ExamenScolaire = 88,
                   ValeurX = 92, DatesY = 100, ValeurZ = 148, DrapeauZ2 = 150, DatesPeriodes = 156,
                   DrapeauxDatesPeriodes = 180, Taille = 188;
}

class TUniteClasse : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  // In a teacher file flag V says whether the class is shown.
  void AvantEcritureListee() override;
};

extern TUniteClasse UniteClasse;
VESTRAL_ROUTINES_TABLE(Classe, UniteClasse)
inline bool TrouverClasse(uint32_t aIdent) { return UniteClasse.Trouver(aIdent); }

// Default date of period aNumero (1..3) of notation kind aGenre, from the base's calendar.
TDateTime DatePeriodeParDefaut(uint8_t aGenre, int32_t aNumero);
// A new class record (memory record of DispositionClasse::Taille bytes).
void InitialiserClasse(uint8_t* aEnregistrement);
void InitialiserDatesPeriodesClasse(uint8_t* aEnregistrement);

bool ClasseMasquee();
// Stores the mark of the current (or given) class locally: no order, no notice.
bool DefinirMarqueClasse(uint8_t aValeur);
bool DefinirMarqueClasseDe(uint32_t aClasse, uint8_t aValeur);
int32_t NombreClassesAvantMarquees();
// Classes of the current teacher as principal teacher 1, then as principal teacher 2.
bool PourChaqueClasseDeProfesseurPrincipal(TypeRappelTable aRappel, void* aDonnees);
// The teacher record aProfesseur is a principal teacher of the current / given class.
bool EstProfesseurPrincipalDeClasseCourante(uint32_t aProfesseur);
bool EstProfesseurPrincipalDeClasse(uint32_t aProfesseur, uint32_t aClasse);

// Walk callbacks: data is a TypeLongSet* (ident, record number, index-2 position of the current class).
bool AjouterIdentClasse(void* aEnsemble);
bool AjouterNumeroClasse(void* aEnsemble);
bool AjouterPositionClasse(void* aEnsemble);
// Data is a TypeNiveauCommun: the common level (record number) of the classes
// walked, 0 (and the walk stopped) at the first class of another level.
struct TypeNiveauCommun {
  uint32_t Niveau = 0;
  bool Premier = true;
};
bool NiveauCommunClasse(void* aNiveau);
