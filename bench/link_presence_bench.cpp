// The presence limiter alone, as a server end's UDP half calls it for each
// datagram: 20,000 a second on its driven clock from 1, 4,096 or 8,192 senders
// in turn (the one sender is blocked after its fifth a second; 4,096 fill its
// table; 8,192 are twice what it follows, so that each datagram is from a sender
// it forgot). Counters: datagrams a second decided (items_per_second) and the
// share let through.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "link/BlackListageClientServeur.h"

static void LimitationPresence(benchmark::State& aState) {
  const uint32_t expediteurs = uint32_t(aState.range(0));
  TClassLimitationDemandeDePresence limiteur;
  uint64_t maintenantUs = 1000000000;
  limiteur.HorlogeMonotone = [&maintenantUs] { return maintenantUs / 1000; };
  uint32_t n = 0;
  int64_t autorises = 0;
  for (auto _ : aState) {
    maintenantUs += 50;
    // 10.x.y.z in network order, as the socket gives it.
    const uint32_t source = 10u | (n & 0xFFFFFFu) << 8;
    autorises += limiteur.EstAutorise(source);
    if (++n == expediteurs) n = 0;
  }
  aState.SetItemsProcessed(aState.iterations());
  aState.counters["autorises_pct"] = 100.0 * double(autorises) / double(aState.iterations());
}
BENCHMARK(LimitationPresence)->Arg(1)->Arg(4096)->Arg(8192);
