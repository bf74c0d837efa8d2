// Per-unit figures shown beside each benchmark's time: seconds per grid cell
// and per individual x variable, so that sizes can be compared.
#ifndef ZONARIS_BENCH_COUNTERS_HPP
#define ZONARIS_BENCH_COUNTERS_HPP

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace zonaris::bench {

inline void per_unit(benchmark::State& state, double cells, double individuals, double variables) {
  using benchmark::Counter;
  const auto flags = Counter::Flags(Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["per_cell"] = Counter(cells, flags);
  state.counters["per_ind_var"] = Counter(cells * individuals * variables, flags);
}

// Releases a building block's result once the timing loop has kept it alive.
inline void release(double* p) {
  benchmark::DoNotOptimize(p);
  std::free(p);
}

}  // namespace zonaris::bench

#endif
