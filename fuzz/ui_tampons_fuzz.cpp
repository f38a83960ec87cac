// Selection buffers and size-prefixed blocks read from outside data: the
// main server answers the homework book's lists with a selection buffer, and
// the user-information stream and the print parameters are made of blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SemisFuzz.h"
#include "platform/Streams.h"
#include "store/LongSet.h"
#include "store/Xi.h"
#include "ui/EGACoule.h"
#include "ui/KoStream.h"

namespace ui_tampons_fuzz_detail {
struct Enreg {
  uint32_t Reference;
  uint32_t Donnee;
};
bool Trouver(void* aTable, uint32_t aReference) {
  for (bool ok = XiPremier(aTable, 0); ok; ok = XiSuivant(aTable, 0))
    if (static_cast<Enreg*>(aTable)->Reference == aReference) return true;
  return false;
}
Enreg* Table() {
  static Enreg* table = [] {
    Enreg* t = nullptr;
    XiCreer(t, 0, sizeof(Enreg), 0);
    for (uint32_t r = 1; r <= 8; ++r) {
      t->Reference = r * 7;
      XiInserer(t);
    }
    EnregistrerGenreTable(1, &Trouver);
    return t;
  }();
  return table;
}
}  // namespace ui_tampons_fuzz_detail

// A selection of three records as the toolkit writes it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    using namespace ui_tampons_fuzz_detail;
    Enreg* t = Table();
    TypeLongSet s;
    LongSetInitialiser(s);
    for (uint32_t n : {1u, 3u, 8u}) LongSetAjouter(n, s);
    int32_t lTaille = 0;
    void* lTampon = nullptr;
    EcrireSelectionDansTampon(s, t, lTaille, lTampon);
    const auto* o = static_cast<const uint8_t*>(lTampon);
    aEcrire("selection", SemisFuzz::TOctets(o, o + lTaille));
    LibererTamponSelection(lTampon);
    LongSetLiberer(s);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  using namespace ui_tampons_fuzz_detail;
  Enreg* table = Table();
  TypeLongSet s;
  LongSetInitialiser(s);
  LireSelectionDuTampon(aDonnees, static_cast<int32_t>(aTaille), table, 1, s);
  LongSetLiberer(s);

  TMemoryStream m;
  m.Write(aDonnees, static_cast<int32_t>(aTaille));
  m.SetPosition(0);
  std::vector<uint8_t> tampon(64);
  for (int i = 0; i < 8; ++i) TKoStream::LireBloc(&m, tampon.data(), static_cast<int32_t>(tampon.size()) - i * 8);
  return 0;
}
