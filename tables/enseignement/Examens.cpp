/*
 * Describes three tables to the shared table code: how each record is laid out, which bytes go
 * into its written image and which indexes sort it. Each description builds one global table unit.
 * The two walks then start from whichever exam or pupil is current, look up the matching records
 * by index and call back for each. The callback is handed just its own data pointer, so it reads
 * the records through the units' current positions.
 */
#include "tables/enseignement/Examens.h"

#include "store/Xi.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"

namespace Examens_detail {
namespace DE = DispositionExamenScolaire;
namespace DR = DispositionRelationExamenScolaireMetaMatiere;
namespace DO = DispositionOrientationEleve;

// An image offset is the record offset less 4. A text takes one byte more than its length: Code at
// 8 with length 20 ends where Nom starts, 8 + 21 = 29, and the key covers all 21 bytes.
TypeDescriptionTable DescriptionExamen() {
  using G = GenreChampImage;
  return {"TableExamenScolaire",
          NumeroTable::ExamenScolaire,
          0x0F,
          DE::Taille,
          208,
          {{G::Texte, DE::Code, 4, 20},
           {G::Texte, DE::Nom, 25, 50},
           {G::Texte, DE::TexteA, 76, 80},
           {G::Texte, DE::TexteB, 157, 50}},
          {{false, {{DE::Code, 21, &ComparaisonString}}}}};
}

// The four bytes copied from ValeurW at 24 also carry DrapeauX at 26 and DrapeauY at 27. Indexes
// count from 2 in the order listed, so the exam walk's index 3 is the one on Examen then ValeurV;
// reordering them would break that walk.
TypeDescriptionTable DescriptionRelation() {
  using G = GenreChampImage;
  return {"TableRelationExamenScolaireMetaMatiere",
          NumeroTable::RelationExamenScolaireMetaMatiere,
          0x1A,
          DR::Taille,
          24,
          {{G::Lien, DR::Examen, 4, 4, NumeroTable::ExamenScolaire},
           {G::Lien, DR::MetaMatiere, 8, 4, NumeroTable::MetaMatiere},
           {G::Copie, DR::ValeurV, 12, 4},
           {G::Texte, DR::Code, 16, 3},
           {G::Copie, DR::ValeurW, 20, 4}},
          {{false, {{DR::MetaMatiere, 4, &ComparaisonCardinaux}}},
           {false, {{DR::Examen, 4, &ComparaisonCardinaux}, {DR::ValeurV, 4, &ComparaisonEntiers}}}}};
}

// The index on Eleve is number 2, the one the pupil walk asks for, and it accepts several wishes
// for one pupil.
TypeDescriptionTable DescriptionOrientation() {
  using G = GenreChampImage;
  // The links load the linked record as it stands: writing moves those tables.
  return {"TableOrientationEleve",
          NumeroTable::OrientationEleve,
          0x56,
          DO::Taille,
          48,
          {{G::Copie, DO::OctetA, 4, 1},
           {G::LienDirect, DO::Eleve, 8, 4, NumeroTable::Eleve},
           {G::Copie, DO::OctetB, 12, 1},
           {G::Copie, DO::ValeurC, 16, 4},
           {G::LienDirect, DO::Orientation, 20, 4, NumeroTable::Orientation},
           {G::LienDirect, DO::Specialite, 24, 4, NumeroTable::Specialite},
           {G::LienDirect, DO::EtablissementAccueil, 28, 4, NumeroTable::EtablissementAccueil},
           {G::LienDirect, DO::Option, 32, 4, NumeroTable::Option},
           {G::LienDirect, DO::Commentaire, 36, 4, NumeroTable::CommentaireOrientation},
           {G::LienDirect, DO::Zone, 40, 4, NumeroTable::Zone},
           {G::Copie, DO::OctetD, 44, 1}},
          {{false, {{DO::Eleve, 4, &ComparaisonCardinaux}}}}};
}
}  // namespace Examens_detail

TUniteTable UniteExamenScolaire(Examens_detail::DescriptionExamen());
TUniteTable UniteRelationExamenScolaireMetaMatiere(Examens_detail::DescriptionRelation());
TUniteTable UniteOrientationEleve(Examens_detail::DescriptionOrientation());

bool PourChaqueMetaMatiereDExamenScolaire(TypeRappelTable aRappel, void* aDonnees) {
  namespace DR = DispositionRelationExamenScolaireMetaMatiere;
  const uint32_t lExamen = UniteExamenScolaire.NumeroCourant();
  if (lExamen == 0) return false;
  // The numbers are collected before any cursor moves, in ValeurV order within the exam.
  const std::vector<uint32_t> n = UniteRelationExamenScolaireMetaMatiere.NumerosAvecCle(3, {{DR::Examen, 4, lExamen}});
  if (n.empty()) return false;
  bool r = false;
  // Pushed after the early returns, so each push meets its pop below.
  UniteRelationExamenScolaireMetaMatiere.EmpilerPosition();
  UniteMetaMatiere.EmpilerPosition();
  for (uint32_t i : n) {
    if (!UniteRelationExamenScolaireMetaMatiere.AllerA(i)) continue;
    // A deleted meta-subject leaves the table on no record.
    if (!UniteMetaMatiere.AllerA(UniteRelationExamenScolaireMetaMatiere.Valeur32(DR::MetaMatiere)))
      UniteMetaMatiere.ViderEnregistrement();
    // A true from the callback ends the walk and becomes the result.
    if ((r = aRappel(aDonnees))) break;
  }
  UniteMetaMatiere.DepilerPosition();
  UniteRelationExamenScolaireMetaMatiere.DepilerPosition();
  return r;
}

// False with no current pupil, without reading the index.
bool PourChaqueOrientationDEleve(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  return lEleve != 0 && UniteOrientationEleve.PourChaqueAvecCle(2, {{DispositionOrientationEleve::Eleve, 4, lEleve}},
                                                                aRappel, aDonnees);
}
