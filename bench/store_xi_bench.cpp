// Xi record tables against a reference built on std::map doing the same work:
// records kept by number in a vector, one ordered map per index keyed by
// (key, record number). Three indexes: a uint32 ident, a link plus the ident,
// a 30-character name. Inserted in random order, then 10^6 searches by ident,
// by link and ident (composite) and by name, a full walk in each index (each
// step loads the record), modifying every record's link and name, and deleting
// half. Sizes 10^4, 10^5 and 10^6 tell n log n from worse (ns_par_op should
// grow with log n only); the run time follows --benchmark_min_time.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "store/Xi.h"

namespace store_xi_bench_detail {

#pragma pack(push, 1)
// Packing keeps the layout at 3 x 4 + 30 = 42 bytes; with normal alignment it would be padded to
// 44. The record size and the field addresses given to Xi both come from this struct.
struct Enreg
{
  // No index covers this field and the generated records leave it at 0. It places Ident at byte 4.
  uint32_t Travail;
  uint32_t Ident;
  uint32_t Lien;
  char Nom[30];
};
#pragma pack(pop)
static_assert(sizeof(Enreg) == 42);

using Nom = std::array<char, 30>;

struct Donnees
{
  std::vector<Enreg> Enregs;        // in insertion order
  std::vector<uint32_t> Recherches;  // idents to search
  std::vector<uint32_t> ASupprimer;  // record numbers to delete (half)
  std::vector<uint32_t> ParLien;     // indexes into Enregs: the composite key to search
  std::vector<uint32_t> ParNom;      // indexes into Enregs: the name to search
  std::vector<Enreg> Modifies;       // per record number - 1: new link and name
};

// Builds the data for one size on the first request and returns the cached set afterwards. The
// seed is the size itself, so the Xi and the reference benchmarks work on identical records. The
// reference stays valid when other sizes are added, because std::map does not move its nodes.
const Donnees& Jeu(uint32_t aNombre)
{
  static std::map<uint32_t, Donnees> lJeux;
  auto& d = lJeux[aNombre];
  if (!d.Enregs.empty())
    return d;
  std::mt19937 lAlea(aNombre);
  std::vector<uint32_t> lIdents(aNombre);
  std::iota(lIdents.begin(), lIdents.end(), 1);
  std::shuffle(lIdents.begin(), lIdents.end(), lAlea);
  d.Enregs.resize(aNombre);
  for (uint32_t i = 0; i < aNombre; ++i) {
    Enreg& e = d.Enregs[i];
    e = Enreg{};
    // At 10^6 records the product passes 2^32 (from 542363 x 7919 on) and wraps. The idents still
    // stay distinct, because multiplying by an odd number is one-to-one modulo 2^32; an even
    // factor would break this.
    e.Ident = lIdents[i] * 7919u;  // spread, still unique
    // Links are shared by about 16 records: for 10000 records the value runs from 0 to 625. The
    // composite index therefore has to use the ident to tell them apart.
    e.Lien = lAlea() % (aNombre / 16 + 1);
    for (char& c : e.Nom)
      c = char('A' + lAlea() % 26);
  }
  d.Recherches.resize(1000000);
  // Idents are drawn from existing records, with repeats possible, so these searches look for keys
  // that are present.
  for (auto& r : d.Recherches)
    r = d.Enregs[lAlea() % aNombre].Ident;
  std::vector<uint32_t> lNumeros(aNombre);
  std::iota(lNumeros.begin(), lNumeros.end(), 1);
  std::shuffle(lNumeros.begin(), lNumeros.end(), lAlea);
  // Taking the front of a shuffled permutation gives distinct numbers, so no record is deleted
  // twice. For 10000 records this is 5000 numbers between 1 and 10000.
  d.ASupprimer.assign(lNumeros.begin(), lNumeros.begin() + aNombre / 2);
  d.ParLien.resize(1000000);
  for (auto& r : d.ParLien)
    r = lAlea() % aNombre;
  d.ParNom.resize(1000000);
  for (auto& r : d.ParNom)
    r = lAlea() % aNombre;
  // Starting from a copy keeps Ident unchanged, which TableRef::Modifier relies on since it leaves
  // ParIdent alone. Entry n - 1 belongs to record n, as records are numbered from 1 in insertion
  // order.
  d.Modifies = d.Enregs;
  for (Enreg& e : d.Modifies) {
    e.Lien = lAlea() % (aNombre / 16 + 1);
    for (char& c : e.Nom)
      c = char('A' + lAlea() % 26);
  }
  return d;
}

// Owns one Xi table through E, which also serves as the current record: callers write fields or
// search keys into *E and then call Xi. Copying is forbidden because two copies would both release
// the same table in their destructors.
struct TableXi
{
  Enreg* E = nullptr;
  TableXi(const TableXi&) = delete;
  TableXi& operator=(const TableXi&) = delete;
  TableXi()
  {
    // This must come first: the segment definitions below take addresses inside the record E
    // points to, and E is null until the table is created.
    XiCreer(E, 0, sizeof(Enreg), 3);
    XiDefinirIndex(E, 1, 1, true);
    XiDefinirSegment(E, 1, 1, &E->Ident, 4, ComparaisonCardinaux);
    // The second segment orders records that share a link by ident, so a search in this index
    // needs both fields filled in.
    XiDefinirIndex(E, 2, 2, false);
    XiDefinirSegment(E, 2, 1, &E->Lien, 4, ComparaisonCardinaux);
    XiDefinirSegment(E, 2, 2, &E->Ident, 4, ComparaisonCardinaux);
    XiDefinirIndex(E, 3, 1, false);
    XiDefinirSegment(E, 3, 1, E->Nom, 30, ComparaisonCaracteres);
  }
  ~TableXi() { XiLiberer(E); }
  void Charger(const Donnees& d)
  {
    // The record is copied into the buffer before the call because XiInserer is given only E and
    // takes the fields from there.
    for (const Enreg& e : d.Enregs) {
      *E = e;
      XiInserer(E);
    }
  }
};

// The reference table. Records live in a vector indexed by record number, and each map entry leads
// from a key to that number. Inserer, Modifier and Supprimer must keep the three maps in step with
// the vector, since the maps are searched by keys rebuilt from the stored record.
struct TableRef
{
  TableRef() = default;
  TableRef(const TableRef&) = delete;
  // The 1 cannot convert to an Enreg, so it is taken as a count and yields one zeroed record. The
  // first inserted record then gets number 1.
  std::vector<Enreg> Enregs{1};  // number 0 unused
  // Searches and walks copy the record here so that the reference also pays for loading it, as Xi
  // does.
  Enreg Tampon{};
  // The record number closes the key in all three maps, so equal links or names remain separate
  // entries.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> ParIdent;
  std::map<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>, uint32_t> ParLien;
  std::map<std::pair<Nom, uint32_t>, uint32_t> ParNom;

  static Nom NomDe(const Enreg& e)
  {
    Nom n;
    std::memcpy(n.data(), e.Nom, 30);
    return n;
  }
  // Refuses a record whose ident is already present and leaves everything unchanged. Otherwise the
  // new number is the vector size before the push: with records 0 to 4 stored, the next one is 5.
  bool Inserer(const Enreg& e)
  {
    if (ParIdent.lower_bound({e.Ident, 0}) != ParIdent.end() && ParIdent.lower_bound({e.Ident, 0})->first.first == e.Ident)
      return false;
    uint32_t n = uint32_t(Enregs.size());
    Enregs.push_back(e);
    ParIdent.emplace(std::make_pair(e.Ident, n), n);
    ParLien.emplace(std::make_pair(std::make_pair(e.Lien, e.Ident), n), n);
    ParNom.emplace(std::make_pair(NomDe(e), n), n);
    return true;
  }
  void Charger(const Donnees& d)
  {
    for (const Enreg& e : d.Enregs)
      Inserer(e);
  }
  // Number 0 is below any used number, so lower_bound lands on the first entry whose ident is
  // equal or greater. That record is loaded even when the ident differs, and the result is true
  // only for an exact match. Past the last key, Tampon keeps its former content.
  bool Chercher(uint32_t aIdent)
  {
    auto it = ParIdent.lower_bound({aIdent, 0});
    if (it == ParIdent.end())
      return false;
    Tampon = Enregs[it->second];
    return it->first.first == aIdent;
  }
  bool ChercherLien(uint32_t aLien, uint32_t aIdent)
  {
    auto it = ParLien.lower_bound({{aLien, aIdent}, 0});
    if (it == ParLien.end())
      return false;
    Tampon = Enregs[it->second];
    return it->first.first == std::make_pair(aLien, aIdent);
  }
  bool ChercherNom(const Nom& aNom)
  {
    auto it = ParNom.lower_bound({aNom, 0});
    if (it == ParNom.end())
      return false;
    Tampon = Enregs[it->second];
    return it->first.first == aNom;
  }
  // Moves the link and name entries of record n and leaves ParIdent untouched, so aNouveau must
  // carry the same ident. The record must be live: for a key that is not found, extract returns an
  // empty handle whose key cannot be accessed. Extracting and reinserting reuses the map node
  // instead of allocating a new one.
  void Modifier(uint32_t n, const Enreg& aNouveau)
  {
    const Enreg& e = Enregs[n];
    auto l = ParLien.extract({{e.Lien, e.Ident}, n});
    l.key() = {{aNouveau.Lien, aNouveau.Ident}, n};
    ParLien.insert(std::move(l));
    auto m = ParNom.extract({NomDe(e), n});
    m.key() = {NomDe(aNouveau), n};
    ParNom.insert(std::move(m));
    // This has to stay last: e refers to this very slot, and the old link and name are needed
    // above to find the entries.
    Enregs[n] = aNouveau;
  }
  // Erases the three map entries while e still holds their keys, then zeroes the slot. The slot is
  // kept in the vector because removing it would shift the numbers of the records behind it.
  void Supprimer(uint32_t n)
  {
    const Enreg& e = Enregs[n];
    ParIdent.erase({e.Ident, n});
    ParLien.erase({{e.Lien, e.Ident}, n});
    ParNom.erase({NomDe(e), n});
    Enregs[n] = Enreg{};
  }
};

// The counter multiplies the operations by the iterations, divides by the elapsed time and inverts
// the result, giving time per operation. For example, 10^6 searches in 0.5 s give 5e-7 s, shown as
// 500n.
void Compter(benchmark::State& aEtat, size_t aOperations)
{
  aEtat.SetItemsProcessed(int64_t(aEtat.iterations() * aOperations));
  aEtat.counters["ns_par_op"] = benchmark::Counter(double(aOperations),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs aCorps on a table freshly loaded with d at each iteration; loading and
// freeing the table are not timed.
template <class Table, class Corps>
void SurTableChargee(benchmark::State& aEtat, const Donnees& d, Corps aCorps)
{
  // The bodies change the table, so each iteration needs a new one; on a reused table the records
  // to delete would already be gone after the first pass.
  for (auto _ : aEtat) {
    aEtat.PauseTiming();
    auto* t = new Table;
    t->Charger(d);
    aEtat.ResumeTiming();
    aCorps(*t);
    aEtat.PauseTiming();
    delete t;
    aEtat.ResumeTiming();
  }
}

}  // namespace store_xi_bench_detail

using namespace store_xi_bench_detail;

static void BM_Xi_Inserer(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  // Creating the table and defining its indexes are timed together with the insertions; the
  // destruction is not.
  for (auto _ : aEtat) {
    auto* t = new TableXi;
    t->Charger(d);
    benchmark::DoNotOptimize(XiNombre(t->E));
    aEtat.PauseTiming();
    delete t;
    aEtat.ResumeTiming();
  }
  Compter(aEtat, d.Enregs.size());
}

static void BM_Ref_Inserer(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  for (auto _ : aEtat) {
    auto* t = new TableRef;
    t->Charger(d);
    benchmark::DoNotOptimize(t->ParIdent.size());
    aEtat.PauseTiming();
    delete t;
    aEtat.ResumeTiming();
  }
  Compter(aEtat, d.Enregs.size());
}

static void BM_Xi_Chercher(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableXi t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t lIdent : d.Recherches) {
      // The key goes into the record buffer, at the address declared for the index segment. The
      // outcome is then read from the global StatutXi, so it must be tested before another Xi
      // call. The buffer is rewritten on each turn because a search may have loaded a record into
      // it.
      t.E->Ident = lIdent;
      XiChercher(t.E, 1);
      lTrouves += StatutXi == 1;
    }
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.Recherches.size());
}

static void BM_Ref_Chercher(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableRef t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t lIdent : d.Recherches)
      lTrouves += t.Chercher(lIdent);
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.Recherches.size());
}

static void BM_Xi_Parcourir(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableXi t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint64_t lSomme = 0;
    // The three indexes are walked in full, hence 3 x the record count in Compter. The walk ends
    // when StatutXi is no longer positive.
    for (uint32_t i = 1; i <= 3; ++i)
      for (XiPremier(t.E, i); StatutXi > 0; XiSuivant(t.E, i))
        lSomme += t.E->Ident;
    benchmark::DoNotOptimize(lSomme);
  }
  Compter(aEtat, 3 * d.Enregs.size());
}

static void BM_Ref_Parcourir(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableRef t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint64_t lSomme = 0;
    // A generic lambda, because the three maps have different key types. The explicit copy and
    // DoNotOptimize keep the record load from being dropped when only Ident is read.
    auto Parcourir = [&](const auto& aIndex) {
      for (const auto& [k, n] : aIndex) {
        t.Tampon = t.Enregs[n];
        benchmark::DoNotOptimize(t.Tampon);
        lSomme += t.Tampon.Ident;
      }
    };
    Parcourir(t.ParIdent);
    Parcourir(t.ParLien);
    Parcourir(t.ParNom);
    benchmark::DoNotOptimize(lSomme);
  }
  Compter(aEtat, 3 * d.Enregs.size());
}

static void BM_Xi_SupprimerMoitie(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  SurTableChargee<TableXi>(aEtat, d, [&](TableXi& t) {
    for (uint32_t n : d.ASupprimer) {
      // XiSupprimer takes no record number, so the table must first be positioned on the record to
      // delete.
      XiAllerA(t.E, n);
      XiSupprimer(t.E);
    }
    benchmark::DoNotOptimize(XiNombre(t.E));
  });
  Compter(aEtat, d.ASupprimer.size());
}

static void BM_Ref_SupprimerMoitie(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  SurTableChargee<TableRef>(aEtat, d, [&](TableRef& t) {
    for (uint32_t n : d.ASupprimer) {
      // Supprimer does not need this copy; it stands for the record load that goes with XiAllerA
      // on the other side.
      t.Tampon = t.Enregs[n];
      t.Supprimer(n);
    }
    benchmark::DoNotOptimize(t.ParIdent.size());
  });
  Compter(aEtat, d.ASupprimer.size());
}

static void BM_Xi_ChercherComposite(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableXi t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t i : d.ParLien) {
      t.E->Lien = d.Enregs[i].Lien;
      t.E->Ident = d.Enregs[i].Ident;
      XiChercher(t.E, 2);
      lTrouves += StatutXi == 1;
    }
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.ParLien.size());
}

static void BM_Ref_ChercherComposite(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableRef t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t i : d.ParLien)
      lTrouves += t.ChercherLien(d.Enregs[i].Lien, d.Enregs[i].Ident);
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.ParLien.size());
}

static void BM_Xi_ChercherNom(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableXi t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t i : d.ParNom) {
      std::memcpy(t.E->Nom, d.Enregs[i].Nom, 30);
      XiChercher(t.E, 3);
      // A status of 1 or more counts as found in this search, while the ident and composite
      // searches count exactly 1.
      lTrouves += StatutXi >= 1;
    }
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.ParNom.size());
}

static void BM_Ref_ChercherNom(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  TableRef t;
  t.Charger(d);
  for (auto _ : aEtat) {
    uint32_t lTrouves = 0;
    for (uint32_t i : d.ParNom)
      lTrouves += t.ChercherNom(TableRef::NomDe(d.Enregs[i]));
    benchmark::DoNotOptimize(lTrouves);
  }
  Compter(aEtat, d.ParNom.size());
}

// Every record gets a new link and name: two of its three index entries move.
static void BM_Xi_Modifier(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  SurTableChargee<TableXi>(aEtat, d, [&](TableXi& t) {
    for (uint32_t n = 1; n <= d.Modifies.size(); ++n) {
      // Positioning first loads record n, so its ident stays in place while the link and the name
      // are overwritten; XiModifier then works from the buffer.
      XiAllerA(t.E, n);
      t.E->Lien = d.Modifies[n - 1].Lien;
      std::memcpy(t.E->Nom, d.Modifies[n - 1].Nom, 30);
      XiModifier(t.E);
    }
    benchmark::DoNotOptimize(XiNombre(t.E));
  });
  Compter(aEtat, d.Modifies.size());
}

static void BM_Ref_Modifier(benchmark::State& aEtat)
{
  const Donnees& d = Jeu(uint32_t(aEtat.range(0)));
  SurTableChargee<TableRef>(aEtat, d, [&](TableRef& t) {
    for (uint32_t n = 1; n <= d.Modifies.size(); ++n) {
      t.Tampon = t.Enregs[n];
      t.Modifier(n, d.Modifies[n - 1]);
    }
    benchmark::DoNotOptimize(t.ParIdent.size());
  });
  Compter(aEtat, d.Modifies.size());
}

// The text begins with an arrow so that it chains onto the pointer returned by BENCHMARK, giving
// each benchmark the same three sizes. Each Xi run is registered just before its reference, so
// their results appear next to each other.
#define XI_TAILLES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Xi_Inserer) XI_TAILLES;
BENCHMARK(BM_Ref_Inserer) XI_TAILLES;
BENCHMARK(BM_Xi_Chercher) XI_TAILLES;
BENCHMARK(BM_Ref_Chercher) XI_TAILLES;
BENCHMARK(BM_Xi_ChercherComposite) XI_TAILLES;
BENCHMARK(BM_Ref_ChercherComposite) XI_TAILLES;
BENCHMARK(BM_Xi_ChercherNom) XI_TAILLES;
BENCHMARK(BM_Ref_ChercherNom) XI_TAILLES;
BENCHMARK(BM_Xi_Parcourir) XI_TAILLES;
BENCHMARK(BM_Ref_Parcourir) XI_TAILLES;
BENCHMARK(BM_Xi_Modifier) XI_TAILLES;
BENCHMARK(BM_Ref_Modifier) XI_TAILLES;
BENCHMARK(BM_Xi_SupprimerMoitie) XI_TAILLES;
BENCHMARK(BM_Ref_SupprimerMoitie) XI_TAILLES;
