/*
 * Builds a repeatable test base in the current slot by writing records straight into each table's
 * record buffer. ConstruireBaseEssai empties the slot, then makes two passes: Remplir fills texts
 * and bytes and leaves links at zero, and Lier sets the links once the target tables have their
 * records. The teacher is deleted last: gone earlier, it would lower its table's count and links
 * to record 3 would become 0.
 */
#include "base/testsupport/FixtureBase.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/InfosLogo.h"
#include "base/RegistreTables.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"

namespace FixtureBase_detail {
// Values depend only on the record number, the table number and the byte's place, so two runs give
// the same base.
void Remplir(TUniteTable& u, uint32_t n, std::vector<uint8_t>& e) {
  const TypeDescriptionTable& d = u.Description();
  std::fill(e.begin(), e.end(), 0);
  for (const TypeChampImage& c : d.Champs) {
    if (c.OffsetMemoire >= e.size()) continue;
    switch (c.Genre) {
      case GenreChampImage::Copie:
        // The mask keeps each byte within 0 to 63: record 2 of table 7 starts a field with 14 + 0
        // + 7 = 21.
        for (uint16_t k = 0; k < c.Taille && c.OffsetMemoire + k < e.size(); ++k)
          e[c.OffsetMemoire + k] = static_cast<uint8_t>((n * 7 + k + d.NumeroTable) & 0x3F);
        break;
      case GenreChampImage::Texte:
      case GenreChampImage::Caracteres: {
        const std::string lNom = d.Nom ? d.Nom : "";
        // A name of 8 characters keeps its last 3, then the record number.
        std::string t = (lNom.size() > 5 ? lNom.substr(5, 6) : lNom) + std::to_string(n);
        if (c.Genre == GenreChampImage::Caracteres) t.resize(c.Taille, 'x');
        t.resize(std::min<size_t>(t.size(), c.Taille));
        // A text that would overrun the record is left out, its length byte staying 0.
        if (c.OffsetMemoire + 1 + t.size() > e.size()) break;
        e[c.OffsetMemoire] = static_cast<uint8_t>(t.size());
        std::memcpy(e.data() + c.OffsetMemoire + 1, t.data(), t.size());
        break;
      }
      default:
        break;
    }
  }
}

// Links: record (n mod 3) + 1 of the linked table, when it has one.
void Lier(TUniteTable& u, uint32_t n, uint8_t* e) {
  for (const TypeChampImage& c : u.Description().Champs) {
    if (c.Genre != GenreChampImage::Lien && c.Genre != GenreChampImage::LienDirect) continue;
    TUniteTable* lCible = UniteDeNumero(c.TableLiee);
    uint32_t lNumero = (n % 3) + 1;
    // Record 1 links to 2, 2 to 3 and 3 to 1; a missing or too short target gives 0, no link.
    if (!lCible || !lCible->Existe() || lCible->Nombre() < lNumero) lNumero = 0;
    std::memcpy(e + c.OffsetMemoire, &lNumero, 4);
  }
}
}  // namespace FixtureBase_detail

// The fraction .4375 of a day is 10.5 hours.
TDateTime HorlogeEssai() { return 46447.4375; }

void ViderBaseEssai() {
  LibererToutesLesTables();
  // The tables the free-all leaves alone (absence sequences) go too: no table is left.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  EffacerLogo();
  CompteursArticles[static_cast<size_t>(SlotBaseCourant())].fill(0);
}

void ConstruireBaseEssai(uint32_t aParTable) {
  using namespace FixtureBase_detail;
  ViderBaseEssai();
  std::vector<TUniteTable*> lTables;
  for (TUniteTable* u : UnitesTables())
    if (u->Description().NumeroTable >= 0 && u->Description().NumeroTable < NombreNumerosTables) lTables.push_back(u);
  for (TUniteTable* u : lTables) {
    u->CreerTable();
    if (!u->Existe()) continue;
    std::vector<uint8_t> e(u->Description().TailleMemoire);
    for (uint32_t n = 1; n <= aParTable; ++n) {
      Remplir(*u, n, e);
      std::memcpy(e.data() + 4, &n, 4);  // ident (data in tables without ident)
      std::memcpy(u->Enregistrement(), e.data(), e.size());
      XiInserer(u->Handle());
    }
    // Idents were written by hand, so the counter is set to the last one used.
    CompteursArticles[static_cast<size_t>(SlotBaseCourant())][static_cast<size_t>(u->Description().NumeroTable)] =
        static_cast<int32_t>(aParTable);
  }
  // Links once every table holds its records.
  for (TUniteTable* u : lTables) {
    void* h = u->Handle();
    if (!h) continue;
    for (uint32_t r = 1; r <= XiNombre(h); ++r) {
      if (!XiAllerA(h, r)) continue;
      Lier(*u, r, u->Enregistrement());
      // Lier changed only the record buffer; this stores it.
      XiModifier(h);
    }
  }
  // A deleted teacher still linked from the records that pointed to it.
  if (TUniteTable* p = UniteDeNumero(7); p && p->Existe() && p->Trouver(3)) XiSupprimer(p->Handle());
  // 1 x 1 pixel, 24-bit BMP.
  const uint8_t lBmp[58] = {'B', 'M', 58,   0,    0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1,    0,
                            0,   0,   1,    0,    0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0,    0,    0, 0x13, 0x0B,
                            0,   0,   0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0x20, 0x40, 0x60, 0};
  TMemoryStream lLogo;
  lLogo.WriteBuffer(lBmp, sizeof lBmp);
  // Writing left the position at byte 58.
  lLogo.SetPosition(0);
  ChangerBitmapLogo(lLogo, true);
}
