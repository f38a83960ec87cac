/*
 * Defines two reference tables as data and owns the module's global list holders. A table row maps
 * a record field to its place in the file image: fields start at 8 in the record and at 4, behind
 * the ident, in the image. The list routines free the sets they are given, so they can run again
 * on lists filled in the meantime.
 */
#include "tables/references/Enumerations.h"

#include "tables/personnes/NumerosTables.h"

TUniteTable UniteEnumeration({"TableEnumeration", NumeroTable::Enumeration, 0x23, DispositionEnumeration::Taille, 44,
                              {{GenreChampImage::Texte, DispositionEnumeration::Libelle, 4, 35},
                               {GenreChampImage::Copie, DispositionEnumeration::Genre, 40, 1}},
                              {}});

// The comparison key spans 81 bytes of Texte1: its length byte and its 80 characters.
TUniteTable UniteTexteDouble({"TableTexteDouble", NumeroTable::TexteDouble, 0x03, DispositionTexteDouble::Taille, 168,
                              {{GenreChampImage::Copie, DispositionTexteDouble::Drapeau1, 4, 1},
                               {GenreChampImage::Texte, DispositionTexteDouble::Texte1, 5, 80},
                               {GenreChampImage::Texte, DispositionTexteDouble::Texte2, 86, 80},
                               {GenreChampImage::Copie, DispositionTexteDouble::Drapeau2, 167, 1}},
                              {{false, {{DispositionTexteDouble::Texte1, 81, &ComparaisonString}}}}});

TypeEnregistrementListes EnregistrementListes;
std::array<std::array<TypeLongSet, 8>, 3> TableauxListes{};
std::array<int32_t, 2> CompteursTableauxListes{};

void InitialiserEnregistrementListes()
{
  for (TypeLongSet& l : EnregistrementListes.Listes) LongSetLiberer(l);
  EnregistrementListes.Reglages = {3, 7, 15, 0, 0};
}

void LibererEnregistrementListes()
{
  for (TypeLongSet& l : EnregistrementListes.Listes) LongSetLiberer(l);
}

void ViderTableauxListes()
{
  for (auto& lBloc : TableauxListes)
    for (TypeLongSet& l : lBloc) LongSetLiberer(l);
}
