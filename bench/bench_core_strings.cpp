// Core text forms: the short hash over many short names.

#include "ToolClass.nStr.h"

#include <benchmark/benchmark.h>

#include <QStringList>

static void BM_HashShort32(benchmark::State &state) {
  QStringList names;
  names.reserve(state.range(0));
  // The names are built before the timed loop, so only hashing is measured.
  for (int i = 0; i < state.range(0); ++i) names << QStringLiteral("IMG_%1_Person.jpg").arg(i);
  for (auto _ : state) {
    qsizetype total = 0;
    // Summing the hash lengths and passing the total to DoNotOptimize keeps the hashing calls from
    // being dropped.
    for (const QString &n : names) total += TnStr::HashShort32(n).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
// A multiplier of 10 between 10,000 and 1,000,000 gives the three sizes 10,000, 100,000 and
// 1,000,000.
BENCHMARK(BM_HashShort32)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
