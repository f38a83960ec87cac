// Subjects (code, label) and the meta-subjects they point to (the subject
// under the name shared across schools and exams, with colour and display order).
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionMetaMatiere {
constexpr uint16_t Nom = 8, Libelle = 39, DrapeauE = 90, Couleur = 92, Ordre = 96, DrapeauF = 100, Taille = 104;
}
namespace DispositionMatiere {
constexpr uint16_t Code = 8, Libelle = 25, Listee = 56, ValeurG = 60, MetaMatiere = 64, Taille = 68;
}

class TUniteMatiere : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  void AvantEcritureListee() override;  // listed subjects are marked so
};

extern TUniteTable UniteMetaMatiere;
extern TUniteMatiere UniteMatiere;
VESTRAL_ROUTINES_TABLE(MetaMatiere, UniteMetaMatiere)
VESTRAL_ROUTINES_TABLE(Matiere, UniteMatiere)
inline bool TrouverMetaMatiere(uint32_t aIdent) { return UniteMetaMatiere.Trouver(aIdent); }
inline bool TrouverMatiere(uint32_t aIdent) { return UniteMatiere.Trouver(aIdent); }

bool PourChaqueMetaMatiere(TypeRappelTable aRappel, void* aDonnees);
// Local rewrites of the current meta-subject: no order, no notice.
bool DefinirOrdreMetaMatiere(int32_t aValeur);
bool DefinirDrapeauMetaMatiere(uint8_t aValeur);
void InitialiserOrdresMetaMatieres();
void InitialiserDrapeauxMetaMatieres();
bool PourChaqueMetaMatiereDeProfesseurDansClasse(TypeRappelTable aRappel, void* aDonnees, uint32_t aProfesseur,
                                                 uint32_t aClasse);
bool MetaMatiereDeProfesseurDansClasse();  // current meta-subject, teacher and class
bool AjouterIdentMetaMatiere(void* aEnsemble);

int32_t CouleurMatiere();
bool PourChaqueMatiereDeMetaMatiere(TypeRappelTable aRappel, void* aDonnees);
void LibelleMatiere(std::string& aTexte);
void LibelleMatiereDe(uint32_t aMatiere, bool aAvecCode, std::string& aTexte);
bool AjouterIdentMatiere(void* aEnsemble);
