/*
 * Describes the table of teacher absences, with its links to a reason and a teacher, and opens it
 * when the matching order arrives.
 */
#include "tables/enseignement/AbsencesProfesseurs.h"

#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/NumerosTables.h"

namespace AbsencesProfesseurs_detail {
TypeDescriptionTable Description() {
  using namespace DispositionAbsenceProfesseur;
  using G = GenreChampImage;
  // The image fields follow one another from byte 4: 8 bytes, then two 4-byte links at 12 and 16,
  // ending at the 20 bytes given above them.
  TypeDescriptionTable d{
      "TableAbsenceProfesseur",
      NumeroTable::AbsenceProfesseur,
      0x96,
      Taille,
      20,
      {{G::Copie, Valeur1, 4, 8},
       {G::Lien, Motif, 12, 4, NumeroTable::MotifAbsenceProfesseur},
       {G::Lien, Professeur, 16, 4, NumeroTable::Professeur}},
      {{false, {{0, 4, &ComparaisonEntiers}}},
       {true,
        {{Professeur, 4, &ComparaisonCardinaux}, {Motif, 4, &ComparaisonCardinaux}, {Valeur1, 4, &ComparaisonEntiers}}},
       {false, {{Professeur, 4, &ComparaisonCardinaux}, {Valeur1, 4, &ComparaisonEntiers}}}}};
  d.PositionsSurPileXi = true;
  return d;
}
}  // namespace AbsencesProfesseurs_detail

TUniteTable UniteAbsenceProfesseur(AbsencesProfesseurs_detail::Description());

bool OuvrirAbsenceProfesseur() { return UniteAbsenceProfesseur.Ouvrir(CM_OUVRIR_ABSENCE_PROFESSEUR); }

bool ExecuterOrdreAbsenceProfesseur(uint32_t aCode) {
  // False thus means either another order's code or an opening that returned false.
  if (aCode != CM_OUVRIR_ABSENCE_PROFESSEUR) return false;
  return OuvrirAbsenceProfesseur();
}
