// vestral-base-essai: writes the fixture base as a base file and as the teacher
// file of its first teacher, or as the upload stream, for tests and for
// checking the files from outside. It starts the program's units, documents'
// included, so that every table of the registry gets records.
//   vestral-base-essai [--enregistrements N] [--attente-verrou MS] BASE_FILE [TEACHER_FILE]
//   vestral-base-essai [--enregistrements N] --flux STREAM_FILE
// Exit 0 when every file asked for is written, 1 when a save failed (said on the
// standard error: the program has no screen), 2 on bad usage.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/FichierBase.h"
#include "base/FluxBase.h"
#include "base/UnitesBase.h"
#include "base/testsupport/FixtureBase.h"
#include "documents/UnitesDocuments.h"
#include "platform/BoucleEvenements.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Streams.h"
#include "platform/Unites.h"
#include "tables/ModeleTable.h"
#include "tables/UnitesTables.h"

namespace {
void Aide(FILE* f) {
  std::fputs(
      "usage: vestral-base-essai [options] BASE_FILE [TEACHER_FILE]\n"
      "Builds a fixture base (every table with a few records, links between them,\n"
      "a deleted teacher still linked, a logo) with a fixed clock, and writes it as\n"
      "BASE_FILE and, when given, as TEACHER_FILE for its first teacher.\n"
      "  --enregistrements N   records per table (default 3, at least 3)\n"
      "  --attente-verrou MS   longest wait for another save of the same file (default 10000)\n"
      "  --flux FILE           write the base's upload stream to FILE instead of the base file\n"
      "  --help                this text\n",
      f);
}
}  // namespace

int main(int argc, char** argv) {
  uint32_t lParTable = 3;
  std::string lBase, lProfesseur, lFlux;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Aide(stdout);
      return 0;
    }
    if (a == "--enregistrements" && i + 1 < argc) {
      lParTable = static_cast<uint32_t>(std::max(3L, std::strtol(argv[++i], nullptr, 10)));
    } else if (a == "--attente-verrou" && i + 1 < argc) {
      DelaiVerrouEnregistrementMs = static_cast<int32_t>(std::clamp(std::strtol(argv[++i], nullptr, 10), 0L, 3600000L));
    } else if (a == "--flux" && i + 1 < argc) {
      lFlux = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      Aide(stderr);
      return 2;
    } else if (lBase.empty()) {
      lBase = a;
    } else if (lProfesseur.empty()) {
      lProfesseur = a;
    } else {
      Aide(stderr);
      return 2;
    }
  }
  if (lBase.empty() == lFlux.empty() || (!lFlux.empty() && !lProfesseur.empty())) {
    Aide(stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A write past the file-size limit fails (and is reported) rather than killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  TBoucleEvenements::Instance();
  // No screen: the save's messages go to the standard error and answer at once.
  DefinirModeSansOperateur(true);
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  EnregistrerUnitesDocuments();
  InitialiserUnites();
  HorlogeFichierBase = &HorlogeEssai;
  ConstruireBaseEssai(lParTable);
  int lCode = 0;
  if (!lFlux.empty()) {
    try {
      TMemoryStream lMemoire;
      EcrireFluxBase(lMemoire);
      TFileStream f(lFlux, fmCreate, 0644);
      f.WriteBuffer(lMemoire.Memory(), static_cast<int32_t>(lMemoire.Size()));
    } catch (const Exception& e) {
      std::fprintf(stderr, "vestral-base-essai: %s\n", e.what());
      lCode = 1;
    }
    FinaliserUnites();
    return lCode;
  }
  auto Echec = [&](const std::string& aFichier) {
    std::fprintf(stderr, "vestral-base-essai: %s not saved\n", aFichier.c_str());
    lCode = 1;
  };
  const std::string lNomBase = lBase;
  EnregistrerBase(lBase, true);
  if (EchecEcritureBase) Echec(lNomBase);
  if (!lProfesseur.empty()) {
    TUniteTable* p = UniteDeNumero(7);
    if (p && p->Existe()) p->Trouver(1);
    ModeFichierProfesseur = true;
    const std::string lNomProfesseur = lProfesseur;
    EnregistrerBase(lProfesseur, false);
    ModeFichierProfesseur = false;
    if (EchecEcritureBase) Echec(lNomProfesseur);
  }
  FinaliserUnites();
  return lCode;
}
