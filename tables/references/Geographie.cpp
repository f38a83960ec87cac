/*
 * Describes three place tables and builds the display label of the current place. A place stores
 * record numbers for its departement and country, and the Lien entries name the table each one
 * points into. LibelleLieu reads the current place, then briefly moves the departement table to
 * fetch the code.
 */
#include "tables/references/Geographie.h"

#include "tables/personnes/NumerosTables.h"

namespace Geographie_detail {
using G = GenreChampImage;
}

TUniteTable UniteDepartement({"TableDepartement", NumeroTable::Departement, 0x21, DispositionDepartement::Taille, 40,
                              {{Geographie_detail::G::Texte, DispositionDepartement::Code, 4, 2},
                               {Geographie_detail::G::Texte, DispositionDepartement::Nom, 7, 30}},
                              {}});
TUniteTable UnitePays({"TablePays", NumeroTable::Pays, 0x20, DispositionPays::Taille, 72,
                       {{Geographie_detail::G::Texte, DispositionPays::Code, 4, 3},
                        {Geographie_detail::G::Texte, DispositionPays::Nom, 8, 30},
                        {Geographie_detail::G::Texte, DispositionPays::Nationalite, 39, 30}},
                       {}});
TUniteTable UniteLieu({"TableLieu", NumeroTable::Lieu, 0x22, DispositionLieu::Taille, 44,
                       {{Geographie_detail::G::Lien, DispositionLieu::Departement, 4, 4, NumeroTable::Departement},
                        {Geographie_detail::G::Lien, DispositionLieu::Pays, 8, 4, NumeroTable::Pays},
                        {Geographie_detail::G::Texte, DispositionLieu::Libelle, 12, 30}},
                       {}});

void LibelleLieu(std::string& aTexte)
{
  aTexte.clear();
  if (!UniteLieu.Existe()) return;
  aTexte = UniteLieu.Texte(DispositionLieu::Libelle, 30);
  const uint32_t lDepartement = UniteLieu.Valeur32(DispositionLieu::Departement);
  // Link 0 means no departement, and the bare label is the result.
  if (lDepartement == 0 || !UniteDepartement.Existe()) return;
  // The table's current position is shared with callers, so it is saved before AllerA and restored
  // whether or not the record is found.
  UniteDepartement.EmpilerPosition();
  if (UniteDepartement.AllerA(lDepartement)) aTexte += " (" + UniteDepartement.Texte(DispositionDepartement::Code, 2) + ")";
  UniteDepartement.DepilerPosition();
}
