// User-information streams as a server hands them back: any bytes are read
// (older versions, short or oversized blocks, bad per-record sections) without
// reading past the stream or failing hard; the values read write back.
// Set up once. The program's texts are left out: a stream read translates
// every column title, and with the whole dictionary those lookups cost twenty
// times the reading itself; the titles are not what the stream carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/UnitesBase.h"
#include "documents/InfosUtilisateur.h"
#include "documents/UnitesDocuments.h"
#include "platform/Forms.h"
#include "platform/ModulesRessources.h"
#include "platform/Streams.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/UnitesTables.h"
#include "tables/references/Orientations.h"

namespace {
bool Demarrer() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static const TTableRessources sSansTextes{nullptr, 0};
  RemplacerRessourcesProgrammePourTests(&sSansTextes);
  AssurerApplicationGraphique();
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  EnregistrerUnitesDocuments();
  InitialiserUnites();
  UniteNature.CreerTable();
  for (uint32_t i = 1; i <= 4; ++i) {
    UniteNature.ViderEnregistrement();
    std::memcpy(UniteNature.Enregistrement() + 4, &i, 4);
    XiInserer(UniteNature.Handle());
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  static const bool lDemarre = Demarrer();
  (void)lDemarre;
  TMemoryStream f;
  if (aTaille) f.WriteBuffer(aDonnees, static_cast<int32_t>(aTaille));
  f.SetPosition(0);
  LireInfosUtilisateur(&f);
  TMemoryStream g;
  EcrireInfosUtilisateur(&g);
  return 0;
}
