#include "tables/personnes/Bulletins.h"

#include "tables/personnes/NumerosTables.h"

namespace Bulletins_detail {
TypeDescriptionTable Description()
{
  std::vector<TypeChampImage> c;
  // Image offsets; the memory record holds the same field 4 bytes further on.
  auto Copie = [&](uint16_t o, uint16_t n) { c.push_back({GenreChampImage::Copie, static_cast<uint16_t>(o + 4), o, n}); };
  auto Texte = [&](uint16_t o, uint16_t n) { c.push_back({GenreChampImage::Texte, static_cast<uint16_t>(o + 4), o, n}); };
  // A text with its flag, then a 16-bit setting or (headers) two reserved bytes.
  auto Bloc = [&](uint16_t o, bool aReglage) {
    Texte(o, 127);
    Copie(static_cast<uint16_t>(o + 128), aReglage ? 3 : 1);
  };
  Texte(4, 20);
  Copie(28, 4);
  for (uint16_t i = 0; i < 3; ++i) Bloc(static_cast<uint16_t>(32 + i * 131), false);
  Copie(428, 8);
  for (uint16_t i = 0; i < 7; ++i) Bloc(static_cast<uint16_t>(436 + i * 131), true);
  Copie(1353, 45);
  Copie(1400, 4);
  Texte(1404, 40);
  Texte(1445, 30);
  Bloc(1476, true);
  Copie(1607, 5);
  Bloc(1612, true);
  Copie(1743, 1);
  // Index 2: the listing order (by name).
  return {"TableBulletin", NumeroTable::Bulletin, 0x10, DispositionBulletin::Taille, 1744, std::move(c),
          {{false, {{DispositionBulletin::Nom, 21, &ComparaisonString}}}}};
}
}  // namespace Bulletins_detail

TUniteTable UniteBulletin(Bulletins_detail::Description());
