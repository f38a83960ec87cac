// Saved import/export formats are files a user picks: any bytes must load
// without fault, give positions the model can use (export columns contiguous
// from 1, no column held twice), and what is saved must load back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "importexport/CatalogueImportExport.h"
#include "importexport/FichierIni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aDonnees, std::size_t aTaille) {
  static TListeDonneesImportExportZEL* sListe = [] {
    ListeDonneesImportExport = new TListeDonneesImportExportZEL();
    RemplirListeDonneesImportExport();
    return ListeDonneesImportExport;
  }();
  const std::string texte(reinterpret_cast<const char*>(aDonnees), aTaille);
  TFichierIni f("");
  f.Analyser(texte);
  const std::string premier = f.Texte();
  TFichierIni g("");
  g.Analyser(premier);
  if (g.Texte() != premier) std::abort();

  for (uint8_t lSens : {SensImport, SensExport}) {
    sListe->Lire(lSens, f);
    for (const auto& d : sListe->Donnees) {
      std::set<int32_t> lVues;
      for (const auto& c : *d->Champs) {
        const int32_t p = c->Position(lSens, 0);
        if (p <= 0) continue;
        if (!c->Disponible(lSens) || !lVues.insert(p).second) std::abort();
      }
      if (lSens == SensExport && !lVues.empty() &&
          (*lVues.begin() != 1 || *lVues.rbegin() != static_cast<int32_t>(lVues.size())))
        std::abort();
    }
    // What is saved loads back to the same settings (a value's outer blanks are
    // not kept by the file, so the texts themselves may differ).
    TFichierIni h("");
    sListe->Ecrire(lSens, h);
    TFichierIni k("");
    k.Analyser(h.Texte());
    sListe->Lire(lSens, k);
    TFichierIni h2("");
    sListe->Ecrire(lSens, h2);
    if (h2.Texte() != h.Texte()) std::abort();
  }
  return 0;
}
