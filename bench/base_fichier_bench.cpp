// A base of 10^5 pupils with 5 marks and 2 absences each (over 50 assessments) written as a
// base file and read back. EcrireEnMemoire is the table walks and image
// building alone; EcrireSurDisque is the whole save (temporary file, size
// check, flush, rename), so the difference is the share spent on the file.
// Then the fixture base with N records in every table (N pupils, their classes,
// services, orientations...; N = 200, 2,000, 5,000, 10,000) saved whole
// (BaseEssaiSurDisque) and as the teacher file of its first teacher
// (FichierProfesseurSurDisque): the teacher file, a subset, takes less time
// than the base file at every size.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/FichierBase.h"
#include "base/UnitesBase.h"
#include "base/testsupport/FixtureBase.h"
#include "platform/Streams.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/UnitesTables.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/personnes/Eleves.h"
#include "tables/viescolaire/Absences.h"

namespace base_fichier_bench_detail {
constexpr uint32_t NombreEleves = 100000, NotesParEleve = 5, NombreDevoirs = 50, AbsencesParEleve = 2;

void Inserer(TUniteTable& u, uint32_t aIdent, std::vector<uint8_t>& e) {
  std::memcpy(e.data() + 4, &aIdent, 4);
  std::memcpy(u.Enregistrement(), e.data(), e.size());
  XiInserer(u.Handle());
}

// The base in the slot: 1 the large base, else the fixture of that many records a table.
int64_t BaseChargee = 0;

void DemarrerUnites() {
  static bool lFait = false;
  if (lFait) return;
  lFait = true;
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  InitialiserUnites();
}

void Preparer() {
  if (BaseChargee == 1) return;
  DemarrerUnites();
  ViderBaseEssai();
  BaseChargee = 1;
  UniteEleve.CreerTable();
  UniteDevoir.CreerTable();
  UniteNoteDEleve.CreerTable();
  UniteAbsence.CreerTable();
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  for (uint32_t i = 1; i <= NombreEleves; ++i) {
    const std::string lNom = "ELEVE" + std::to_string(i);
    e[DispositionEleve::Nom] = static_cast<uint8_t>(lNom.size());
    std::memcpy(e.data() + DispositionEleve::Nom + 1, lNom.data(), lNom.size());
    Inserer(UniteEleve, i, e);
  }
  std::vector<uint8_t> d(UniteDevoir.Description().TailleMemoire, 0);
  for (uint32_t i = 1; i <= NombreDevoirs; ++i) Inserer(UniteDevoir, i, d);
  std::vector<uint8_t> n(DispositionNoteDEleve::Taille, 0);
  for (uint32_t i = 1; i <= NombreEleves; ++i)
    for (uint32_t k = 0; k < NotesParEleve; ++k) {
      const uint32_t lDevoir = (i + k * 7) % NombreDevoirs + 1, lNote = (i * 13 + k) % 2000;
      std::memcpy(n.data() + DispositionNoteDEleve::Eleve, &i, 4);
      std::memcpy(n.data() + DispositionNoteDEleve::Devoir, &lDevoir, 4);
      std::memcpy(n.data() + DispositionNoteDEleve::Note, &lNote, 4);
      std::memcpy(UniteNoteDEleve.Enregistrement(), n.data(), n.size());
      XiInserer(UniteNoteDEleve.Handle());
    }
  // Two absences a pupil, a week apart, of a few places each.
  std::vector<uint8_t> a(UniteAbsence.Description().TailleMemoire, 0);
  uint32_t lIdent = 0;
  for (uint32_t i = 1; i <= NombreEleves; ++i)
    for (uint32_t k = 0; k < AbsencesParEleve; ++k) {
      const int32_t lDebut = static_cast<int32_t>((i % 30) * 20 + k * 100), lFin = lDebut + 3;
      std::memcpy(a.data() + DispositionAbsence::Debut, &lDebut, 4);
      std::memcpy(a.data() + DispositionAbsence::Fin, &lFin, 4);
      std::memcpy(a.data() + DispositionAbsence::Eleve, &i, 4);
      Inserer(UniteAbsence, ++lIdent, a);
    }
}

std::string Fichier() {
  TMemoryStream f;
  EcrireFichierBase(f);
  return f.Texte();
}

void EcrireEnMemoire(benchmark::State& aEtat) {
  Preparer();
  for (auto _ : aEtat) benchmark::DoNotOptimize(Fichier());
  aEtat.counters["octets"] = static_cast<double>(Fichier().size());
}

void EcrireSurDisque(benchmark::State& aEtat) {
  Preparer();
  const std::string lNom = "/tmp/vestral-bench-base-" + std::to_string(::getpid()) + ".zvs";
  for (auto _ : aEtat) {
    std::string lFichier = lNom;
    EnregistrerBase(lFichier, true);
    if (EchecEcritureBase) aEtat.SkipWithError("save failed");
  }
  std::remove(lNom.c_str());
}

void PreparerFixture(int64_t aParTable) {
  if (BaseChargee == aParTable) return;
  DemarrerUnites();
  ViderBaseEssai();
  BaseChargee = aParTable;
  HorlogeFichierBase = &HorlogeEssai;
  ConstruireBaseEssai(static_cast<uint32_t>(aParTable));
}

void Enregistrer(benchmark::State& aEtat, bool aProfesseur) {
  PreparerFixture(aEtat.range(0));
  const std::string lNom = "/tmp/vestral-bench-fixture-" + std::to_string(::getpid()) + (aProfesseur ? ".znp" : ".zvs");
  for (auto _ : aEtat) {
    std::string lFichier = lNom;
    if (aProfesseur) UniteDeNumero(7)->Trouver(1);  // the first teacher
    ModeFichierProfesseur = aProfesseur;
    EnregistrerBase(lFichier, true);
    ModeFichierProfesseur = false;
    if (EchecEcritureBase) aEtat.SkipWithError("save failed");
  }
  struct stat st {};
  if (::stat(lNom.c_str(), &st) == 0) aEtat.counters["octets"] = static_cast<double>(st.st_size);
  std::remove(lNom.c_str());
}

void BaseEssaiSurDisque(benchmark::State& aEtat) { Enregistrer(aEtat, false); }
void FichierProfesseurSurDisque(benchmark::State& aEtat) { Enregistrer(aEtat, true); }

// The fixture base saved, then opened from its file as the program opens one.
void OuvrirBaseEssai(benchmark::State& aEtat) {
  PreparerFixture(aEtat.range(0));
  const std::string lNom = "/tmp/vestral-bench-ouvrir-" + std::to_string(::getpid()) + ".zvs";
  std::string lFichier = lNom;
  EnregistrerBase(lFichier, true);
  if (EchecEcritureBase) aEtat.SkipWithError("save failed");
  for (auto _ : aEtat) {
    TFileStream f(lNom, fmOpenRead);
    std::string lErreur;
    if (!LireFichierBase(f, lErreur)) aEtat.SkipWithError(lErreur.c_str());
  }
  std::remove(lNom.c_str());
}

void Relire(benchmark::State& aEtat) {
  Preparer();
  const std::string lOctets = Fichier();
  for (auto _ : aEtat) {
    TMemoryStream f;
    f.WriteBuffer(lOctets.data(), static_cast<int32_t>(lOctets.size()));
    f.SetPosition(0);
    std::string lErreur;
    if (!LireFichierBase(f, lErreur)) aEtat.SkipWithError(lErreur.c_str());
  }
}
}  // namespace base_fichier_bench_detail

BENCHMARK(base_fichier_bench_detail::EcrireEnMemoire)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(base_fichier_bench_detail::EcrireSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(base_fichier_bench_detail::Relire)->Unit(benchmark::kMillisecond)->Iterations(3);
// Each size's base saved whole, then as a teacher file, before the next size is built.
BENCHMARK(base_fichier_bench_detail::BaseEssaiSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(200);
BENCHMARK(base_fichier_bench_detail::FichierProfesseurSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(200);
BENCHMARK(base_fichier_bench_detail::BaseEssaiSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(2000);
BENCHMARK(base_fichier_bench_detail::FichierProfesseurSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(2000);
BENCHMARK(base_fichier_bench_detail::BaseEssaiSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000);
BENCHMARK(base_fichier_bench_detail::FichierProfesseurSurDisque)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000);
BENCHMARK(base_fichier_bench_detail::BaseEssaiSurDisque)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000);
BENCHMARK(base_fichier_bench_detail::BaseEssaiSurDisque)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(20000);
BENCHMARK(base_fichier_bench_detail::OuvrirBaseEssai)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000);
BENCHMARK(base_fichier_bench_detail::OuvrirBaseEssai)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(20000);
BENCHMARK(base_fichier_bench_detail::FichierProfesseurSurDisque)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000);
