/*
 * Defines six table descriptors and registers them when their unit starts. Each one maps a record
 * in memory to its image field by field: kind, position in the record, position in the image,
 * length and, for a link, the table pointed to. Record positions come from the layout constants
 * while image positions are written out here, so a layout change has to be made in both places.
 */
#include "tables/references/TablesPortees.h"

#include "platform/Unites.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/NumerosTables.h"

namespace TablesPortees_detail {
using G = GenreChampImage;
}
using TablesPortees_detail::G;

// Fields start at 8 in the record and at 4 in the image. Libelle needs one byte more than its 255,
// so it fills 5 to 260, and Eleve is then aligned to 264, which gives an image of 264 + 4 = 268
// bytes.
TUniteTable UniteCommentaireOrientation({"TableCommentaireOrientation",
                                         NumeroTable::CommentaireOrientation,
                                         0x52,
                                         DispositionCommentaireOrientation::Taille,
                                         268,
                                         {{G::Copie, DispositionCommentaireOrientation::Drapeau, 4, 1},
                                          {G::Texte, DispositionCommentaireOrientation::Libelle, 5, 255},
                                          {G::Lien, DispositionCommentaireOrientation::Eleve, 264, 4,
                                           NumeroTable::Eleve}},
                                         {}});

// Blocs does not follow the shift of 4 between record and image. It sits at 95 in the record,
// right after Drapeaux (80 + 15), but at 92 in the image, where byte 91 stays unused; the image
// then ends at 92 + 600 = 692.
TUniteTable UniteModeleOrientation({"TableModeleOrientation",
                                    NumeroTable::ModeleOrientation,
                                    0x5D,
                                    DispositionModeleOrientation::Taille,
                                    692,
                                    {{G::Texte, DispositionModeleOrientation::Nom, 4, 10},
                                     {G::Copie, DispositionModeleOrientation::Valeurs, 16, 60},
                                     {G::Copie, DispositionModeleOrientation::Drapeaux, 76, 15},
                                     {G::Copie, DispositionModeleOrientation::Blocs, 92, 600}},
                                    {}});

TUniteTable UniteRelationNiveauPeriode({"TableRelationNiveauPeriode",
                                        NumeroTable::RelationNiveauPeriode,
                                        0,
                                        DispositionRelationNiveauPeriode::Taille,
                                        12,
                                        {{G::Lien, DispositionRelationNiveauPeriode::Niveau, 4, 4, NumeroTable::Niveau},
                                         {G::Lien, DispositionRelationNiveauPeriode::Periode, 8, 4,
                                          NumeroTable::Periode}},
                                        {}});

// The two bytes copied from Affichee are Affichee (11) and Drapeau (12), so both have to stay
// adjacent and in this order.
TUniteTable UniteSequenceGrille({"TableSequenceGrille",
                                 NumeroTable::SequenceGrille,
                                 0x4A,
                                 DispositionSequenceGrille::Taille,
                                 12,
                                 {{G::Texte, DispositionSequenceGrille::Code, 4, 2},
                                  {G::Copie, DispositionSequenceGrille::Affichee, 7, 2}},
                                 {}});

TUniteTable UniteValeurEleve({"TableValeurEleve",
                              NumeroTable::ValeurEleve,
                              0,
                              DispositionValeurEleve::Taille,
                              12,
                              {{G::Copie, DispositionValeurEleve::Valeur, 4, 4},
                               {G::Lien, DispositionValeurEleve::Eleve, 8, 4, NumeroTable::Eleve}},
                              {}});

// The index key spans 17 bytes, the name's 16 plus one, which is also why Chemin starts at 4 + 17
// = 21 in the image. A longer Nom changes all of these.
TUniteTable UniteFamille({"TableFamille",
                          NumeroTable::Famille,
                          0x0D,
                          DispositionFamille::Taille,
                          280,
                          {{G::Texte, DispositionFamille::Nom, 4, 16}, {G::Texte, DispositionFamille::Chemin, 21, 255}},
                          {{false, {{DispositionFamille::Nom, 17, &ComparaisonString}}}}});

void EnregistrerUniteTablesPortees() {
  EnregistrerUnite(
      "TablesPortees",
      [] {
        for (TUniteTable* u : {&UniteCommentaireOrientation, &UniteModeleOrientation, &UniteRelationNiveauPeriode,
                               &UniteSequenceGrille, &UniteValeurEleve, &UniteFamille})
          EnregistrerUniteTable(*u);
      },
      [] {});
}
