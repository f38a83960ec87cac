/*
 * Describes four Internet tables field by field and builds one global unit from each description.
 * A description pairs each field's offset in the memory record with its offset in the image, so a
 * change to one layout has to be matched in the other. EnregistrerUniteTablesInternet then
 * registers the four units and attaches the category order to the module number held in the
 * category description.
 */
#include "tables/TablesInternet.h"

#include "link/OrdresServeur.h"
#include "platform/Unites.h"

namespace TablesInternet_detail {
constexpr int16_t NumeroClasse = 8, NumeroGroupe = 9, NumeroTexte = 104, NumeroInternetEnumere = 105,
                  NumeroInternetCategorie = 128, NumeroInternetEvenement = 132;

// Both relations share one shape and differ in name, number, module and the table of their second
// link. Memory offsets 8 and 12 map to image offsets 4 and 8, for 16 bytes in memory and 12 in the
// image.
TypeDescriptionTable Relation(const char* aNom, int32_t aNumero, uint8_t aModule, int16_t aLiee)
{
  using namespace DispositionInternetRelation;
  return {aNom, aNumero, aModule, Taille, 12,
          {{GenreChampImage::Lien, Evenement, 4, 4, NumeroInternetEvenement}, {GenreChampImage::Lien, Lien, 8, 4, aLiee}},
          {}};
}

TypeDescriptionTable DescriptionCategorie()
{
  using namespace DispositionInternetCategorie;
  // A name of capacity 50 occupies 51 bytes, so Nom2 starts at 8 + 51 = 59 in memory and at 4 + 51
  // = 55 in the image.
  return {"TableInternetCategorie", NumeroInternetCategorie, 0x72, Taille, 108,
          {{GenreChampImage::Texte, Nom1, 4, 50},
           {GenreChampImage::Texte, Nom2, 55, 50},
           {GenreChampImage::Copie, DrapeauA, 106, 1},
           {GenreChampImage::Copie, DrapeauB, 107, 1}},
          // 2 and 3 by name (3 is the selection list's order).
          {{false, {{Nom1, 51, &ComparaisonString}}}, {false, {{Nom1, 51, &ComparaisonString}}}}};
}

TypeDescriptionTable DescriptionInformationsDiverses()
{
  using namespace DispositionInternetInformationsDiverses;
  // Up to DrapeauC the image offset is the memory offset less 4. ValeursD breaks that: 678 in
  // memory, 680 in the image, and LienTexte is then 704 against 708. Neither column can be derived
  // from the other.
  return {"TableInternetInformationsDiverses", 106, 0x76, Taille, 720,
          {{GenreChampImage::Lien, Categorie, 4, 4, NumeroInternetCategorie},
           {GenreChampImage::LienDirect, Enumere, 8, 4, NumeroInternetEnumere},
           {GenreChampImage::Texte, Texte1, 12, 254},
           {GenreChampImage::Texte, Texte2, 267, 254},
           {GenreChampImage::Texte, Texte3, 522, 150},
           {GenreChampImage::Copie, DrapeauC, 673, 1},
           {GenreChampImage::Copie, ValeursD, 680, 24},
           {GenreChampImage::Copie, DrapeauE, 704, 1},
           {GenreChampImage::LienDirect, LienTexte, 708, 4, NumeroTexte},
           {GenreChampImage::Copie, ValeurF, 712, 4}},
          {}};
}
}  // namespace TablesInternet_detail

TUniteTable UniteInternetRelationEvenementGroupe(TablesInternet_detail::Relation(
    "TableInternetRelationEvenementGroupe", 134, 0x80, TablesInternet_detail::NumeroGroupe));
TUniteTable UniteInternetRelationEvenementClasse(TablesInternet_detail::Relation(
    "TableInternetRelationEvenementClasse", 133, 0x7F, TablesInternet_detail::NumeroClasse));
TUniteTable UniteInternetCategorie(TablesInternet_detail::DescriptionCategorie());
TUniteTable UniteInternetInformationsDiverses(TablesInternet_detail::DescriptionInformationsDiverses());

bool ExecuterOrdreInternetCategorie(uint32_t aCode, const void*, uint32_t)
{
  return aCode == CM_IMAGE_INTERNETCATEGORIE_MODIFIEE;
}

namespace TablesInternet_detail {
// Adapts the handler to the signature the order table expects; the second argument is not used.
bool OrdreCategorie(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  return ExecuterOrdreInternetCategorie(aCode, aParametre, aTaille);
}
constexpr TOrdreServeur OrdresCategorie[] = {
    {CM_IMAGE_INTERNETCATEGORIE_MODIFIEE, 0, &OrdreCategorie},
};
}  // namespace TablesInternet_detail

void EnregistrerUniteTablesInternet()
{
  EnregistrerUnite("TablesInternet", [] {
    EnregistrerUniteTable(UniteInternetRelationEvenementGroupe);
    EnregistrerUniteTable(UniteInternetRelationEvenementClasse);
    EnregistrerUniteTable(UniteInternetCategorie);
    EnregistrerUniteTable(UniteInternetInformationsDiverses);
    // Reading the module from the description keeps the order and its table on the same value,
    // 0x72.
    EnregistrerOrdresServeur(UniteInternetCategorie.Description().Module, TablesInternet_detail::OrdresCategorie);
  }, nullptr);
}
