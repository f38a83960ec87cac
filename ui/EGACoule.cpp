/*
 * Draws stretched images and rectangle sides, and turns a selection of table records into a buffer
 * and back. Writing replaces record numbers by the references read from the records; reading looks
 * each reference up again with the routine registered for the table kind, so that routine must be
 * registered beforehand. Both directions move the table's current record and put its position back
 * afterwards.
 */
#include "ui/EGACoule.h"

#include <cstring>
#include <map>

#include "store/Memoire.h"
#include "store/Xi.h"

const TColor CouleursEGA[16] = {0x000000, 0x800000, 0x008000, 0xFFFF00, 0x0000FF, 0x800080, 0x000080, 0xC0C0C0,
                                0x808080, 0xFF0000, 0x00FF00, 0xFFFF80, 0x8080FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

void DessinerImageEtiree(TCanvas& aCanvas, const TRect& aRect, const TBitmap* aImage) {
  if (aImage && !aImage->Empty()) aCanvas.StretchDraw(aRect, *aImage);
}

void DessinerCotesRectangle(TCanvas& aCanvas, const TRect& aRect, uint8_t aCotes) {
  const int l = aRect.Left, t = aRect.Top, r = aRect.Right, b = aRect.Bottom;
  if (aCotes & 8) { aCanvas.MoveTo(l, t); aCanvas.LineTo(r, t); }
  if (aCotes & 4) { aCanvas.MoveTo(r, t); aCanvas.LineTo(r, b); }
  if (aCotes & 2) { aCanvas.MoveTo(r, b); aCanvas.LineTo(l, b); }
  if (aCotes & 1) { aCanvas.MoveTo(l, b); aCanvas.LineTo(l, t); }
}

namespace EGACoule_detail {
// A function-local static is built on first use, so registering works even during the static
// initialisation of another source file.
std::map<int32_t, TTrouverParReference>& Registre() {
  static std::map<int32_t, TTrouverParReference> r;
  return r;
}
uint32_t ReferenceCourante(void* aTable) {
  uint32_t v = 0;
  // Copying avoids reading a 32-bit word through a pointer that may not be aligned.
  std::memcpy(&v, aTable, 4);
  return v;
}
}  // namespace EGACoule_detail

void EnregistrerGenreTable(int32_t aGenre, TTrouverParReference aRoutine) { EGACoule_detail::Registre()[aGenre] = aRoutine; }

TTrouverParReference RoutineGenreTable(int32_t aGenre) {
  auto& r = EGACoule_detail::Registre();
  auto it = r.find(aGenre);
  return it == r.end() ? nullptr : it->second;
}

void EcrireSelectionDansTampon(const TypeLongSet& aSelection, void* aTable, int32_t& aTaille, void*& aTampon) {
  TypeLongSet temp;
  LongSetInitialiser(temp);
  if (aTable) {
    XiSauverPosition(aTable);
    for (int32_t i = 0; i < aSelection.Nombre; ++i)
      if (XiAllerA(aTable, aSelection.Elements[i]))
        LongSetAjouterEnFin(EGACoule_detail::ReferenceCourante(aTable), temp);
    XiRestaurerPosition(aTable);
  }
  LongSetVersTampon(temp, aTaille, aTampon);
  LongSetLiberer(temp);
}

void LibererTamponSelection(void*& aTampon) {
  MemoireLiberer(aTampon, 0);
}

const void* LireSelectionDuTampon(const void* aTampon, int32_t aTaille, void* aTable, int32_t aGenreTable,
                                  TypeLongSet& aSelection) {
  LongSetReinitialiser(aSelection);
  if (!aTampon || aTaille < 4) return nullptr;
  int32_t nombre = 0;
  std::memcpy(&nombre, aTampon, 4);
  // LongSetDepuisTampon is not given the size, so the count is checked first: 12 bytes leave room
  // for (12 - 4) / 4 = 2 references, and a count of 3 is refused.
  if (nombre < 0 || nombre > (aTaille - 4) / 4) return nullptr;
  TypeLongSet references;  // initialised by LongSetDepuisTampon
  const void* fin = LongSetDepuisTampon(aTampon, references);
  TTrouverParReference trouver = RoutineGenreTable(aGenreTable);
  // With no table or no registered routine the selection stays empty, yet the end address is still
  // returned.
  if (aTable && trouver) {
    XiSauverPosition(aTable);
    for (int32_t i = 0; i < references.Nombre; ++i)
      if (trouver(aTable, references.Elements[i])) LongSetAjouterEnFin(XiNumeroCourant(aTable), aSelection);
    XiRestaurerPosition(aTable);
  }
  LongSetLiberer(references);
  return fin;
}
