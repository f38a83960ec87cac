/*
 * Describes the answer lists, their entries, the group-to-class links and the meal links, and
 * deletes group-to-class links. A deletion acts on the current link, or first finds the link of a
 * given pair through the class-then-group index and then takes the same path.
 */
#include "tables/references/Questionnaires.h"

#include <cstring>

#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"

namespace Questionnaires_detail {
using G = GenreChampImage;
}

TUniteTable UniteInternetEnumere({"TableInternetEnumere", NumeroTable::InternetEnumere, 0x73, DispositionInternetEnumere::Taille,
                                  28,
                                  {{Questionnaires_detail::G::Texte, DispositionInternetEnumere::Nom, 4, 20},
                                   {Questionnaires_detail::G::Copie, DispositionInternetEnumere::ChoixMultiple, 25, 1}},
                                  {}});
TUniteTable UniteInternetListeReponse(
    {"TableInternetListeReponse", NumeroTable::InternetListeReponse, 0x74, DispositionInternetListeReponse::Taille, 44,
     {{Questionnaires_detail::G::Lien, DispositionInternetListeReponse::Enumere, 4, 4, NumeroTable::InternetEnumere},
      {Questionnaires_detail::G::Copie, DispositionInternetListeReponse::Rang, 8, 4},
      {Questionnaires_detail::G::Texte, DispositionInternetListeReponse::Texte, 12, 30}},
     {}});
TUniteTable UniteRelationGroupeClasse(
    {"TableRelationGroupeClasse", NumeroTable::RelationGroupeClasse, 0x36, DispositionRelationGroupeClasse::Taille, 12,
     {{Questionnaires_detail::G::Lien, DispositionRelationGroupeClasse::Groupe, 4, 4, NumeroTable::Groupe},
      {Questionnaires_detail::G::Lien, DispositionRelationGroupeClasse::Classe, 8, 4, NumeroTable::Classe}},
     // 2 by group; 3 class, then group.
     {{false, {{DispositionRelationGroupeClasse::Groupe, 4, &ComparaisonCardinaux}}},
      {false,
       {{DispositionRelationGroupeClasse::Classe, 4, &ComparaisonCardinaux},
        {DispositionRelationGroupeClasse::Groupe, 4, &ComparaisonCardinaux}}}}});
// The field and index lists are empty and -1 stands where the other tables give their number, so
// no field is mapped to an image.
TUniteTable UniteInternetRelationRepasAliment({"TableInternetRelationRepasAliment", -1, 0x7D, 16, 4, {}, {}});

void SupprimerRelationGroupeClasse()
{
  if (UniteRelationGroupeClasse.Existe()) UniteRelationGroupeClasse.Supprimer(CM_SUPPRIMER_RELATION_GROUPE_CLASSE);
}

void SupprimerRelationGroupeClasseDe(uint32_t aClasse, uint32_t aGroupe)
{
  // The current record's own buffer serves as the search key. Without one, the return comes before
  // the position is pushed, which keeps push and pop balanced.
  uint8_t* e = UniteRelationGroupeClasse.Enregistrement();
  if (!e) return;
  UniteRelationGroupeClasse.EmpilerPosition();
  std::memset(e, 0, DispositionRelationGroupeClasse::Taille);
  std::memcpy(e + DispositionRelationGroupeClasse::Classe, &aClasse, 4);
  std::memcpy(e + DispositionRelationGroupeClasse::Groupe, &aGroupe, 4);
  // Index 3 compares class, then group, and both are filled in, so only a link between exactly
  // these two can match.
  XiChercher(e, 3);
  // A successful search leaves the link current, which is the record the deletion acts on.
  if (StatutXi == XI_TROUVE) SupprimerRelationGroupeClasse();
  UniteRelationGroupeClasse.DepilerPosition();
}
