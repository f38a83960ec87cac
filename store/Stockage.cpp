/*
 * Keeps the entries in one contiguous block, resized a page at a time as Ajouter and Extraire
 * cross a page boundary. Stack and queue share the storage and differ only in the end Extraire
 * takes from.
 */
#include "store/Stockage.h"

#include <cstring>

#include "store/Memoire.h"

VESTRAL_CLASSE_IMPL(TStockage, TObject)
VESTRAL_CLASSE_IMPL(TPile, TStockage)

TStockage::TStockage(bool aPile) : FPile(aPile) {}

TStockage::~TStockage()
{
  MemoireLiberer(FEntrees);
}

void TStockage::AjouterPage()
{
  void* lBloc = FEntrees;
  size_t lTaille = size_t(FNombrePages) * kEntreesParPage * sizeof(TypeEntreeStockage);
  MemoireRedimensionner(lBloc, lTaille, lTaille + kEntreesParPage * sizeof(TypeEntreeStockage));
  FEntrees = static_cast<TypeEntreeStockage*>(lBloc);
  ++FNombrePages;
}

void TStockage::RetirerPage()
{
  if (FNombrePages == 0)
    return;
  void* lBloc = FEntrees;
  size_t lTaille = size_t(FNombrePages) * kEntreesParPage * sizeof(TypeEntreeStockage);
  MemoireRedimensionner(lBloc, lTaille, lTaille - kEntreesParPage * sizeof(TypeEntreeStockage));
  FEntrees = static_cast<TypeEntreeStockage*>(lBloc);
  --FNombrePages;
}

void TStockage::Ajouter(TypeEntreeStockage aEntree)
{
  // With one page, the 11th entry gives 11 > 10 and adds the second.
  if (FNombre + 1 > FNombrePages * kEntreesParPage)
    AjouterPage();
  FEntrees[FNombre++] = aEntree;
}

TypeEntreeStockage TStockage::Extraire()
{
  if (FNombre == 0)
    return 0;
  TypeEntreeStockage lEntree;
  if (FPile) {
    lEntree = FEntrees[FNombre - 1];
  } else {
    lEntree = FEntrees[0];
    // A queue shifts the remaining entries down, so the oldest stays at index 0 and extraction
    // costs time proportional to the count.
    std::memmove(FEntrees, FEntrees + 1, size_t(FNombre - 1) * sizeof(TypeEntreeStockage));
  }
  --FNombre;
  FEntrees[FNombre] = 0;
  // Going from 11 entries to 10 gives 10 <= 10 and drops the second page; extracting the last
  // entry drops the first.
  if (FNombre <= (FNombrePages - 1) * kEntreesParPage)
    RetirerPage();
  return lEntree;
}

void TStockage::Vider()
{
  if (FNombre == 0)
    return;
  MemoireLiberer(FEntrees);
  FNombre = 0;
  FNombrePages = 0;
}
