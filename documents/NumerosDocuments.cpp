/*
 * Tells whether a record of one table links a given record of another, by collecting the matching
 * link fields from the table's description and then testing them on its records.
 */
#include "documents/NumerosDocuments.h"

#include <vector>

#include "tables/ModeleTable.h"

namespace NumerosDocuments_detail {
struct TRecherche {
  TUniteTable* Unite;
  std::vector<uint16_t> Offsets;
  uint32_t Numero;
};

bool Lie(void* aDonnees) {
  auto* r = static_cast<TRecherche*>(aDonnees);
  for (uint16_t o : r->Offsets)
    if (r->Unite->Valeur32(o) == r->Numero) return true;
  return false;
}
}  // namespace NumerosDocuments_detail

bool EnregistrementLieDansTable(int16_t aTable, int16_t aTableLiee, uint32_t aNumero) {
  TUniteTable* u = UniteDeNumero(aTable);
  // An unset link holds 0, so a search for 0 would match records that link nothing.
  if (!u || !u->Existe() || aNumero == 0) return false;
  NumerosDocuments_detail::TRecherche r{u, {}, aNumero};
  for (const TypeChampImage& c : u->Description().Champs)
    if ((c.Genre == GenreChampImage::Lien || c.Genre == GenreChampImage::LienDirect) && c.TableLiee == aTableLiee)
      r.Offsets.push_back(c.OffsetMemoire);
  if (r.Offsets.empty()) return false;
  return u->PourChaque(1, &NumerosDocuments_detail::Lie, &r);
}
