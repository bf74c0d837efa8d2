// The machine's double-precision add throughput on one core, measured with a
// loop of independent 256-bit additions (128-bit where AVX2 is missing): the
// yardstick the tables set the drivers' minimum work against.
#include <benchmark/benchmark.h>

#include <immintrin.h>

namespace zonaris::bench {

namespace {

// Twelve independent sums: more than the adders' latency times their count,
// so that every cycle can start an addition on each adder.
constexpr int kChains = 12;

__attribute__((target("avx2"))) double add_loop_256(long iterations) {
  __m256d acc[kChains];
  for (int c = 0; c < kChains; ++c) acc[c] = _mm256_set1_pd(c);
  __m256d step = _mm256_set1_pd(1e-300);
  // Hidden from the compiler: it would otherwise see that c + 1e-300 == c
  // for every c >= 1 and drop all but one chain from the loop.
  __asm__("" : "+x"(step));
  for (long i = 0; i < iterations; ++i) {
    for (int c = 0; c < kChains; ++c) acc[c] = _mm256_add_pd(acc[c], step);
  }
  double out[4];
  __m256d all = acc[0];
  for (int c = 1; c < kChains; ++c) all = _mm256_add_pd(all, acc[c]);
  _mm256_storeu_pd(out, all);
  return out[0] + out[1] + out[2] + out[3];
}

double add_loop_128(long iterations) {
  __m128d acc[kChains];
  for (int c = 0; c < kChains; ++c) acc[c] = _mm_set1_pd(c);
  __m128d step = _mm_set1_pd(1e-300);
  __asm__("" : "+x"(step));
  for (long i = 0; i < iterations; ++i) {
    for (int c = 0; c < kChains; ++c) acc[c] = _mm_add_pd(acc[c], step);
  }
  double out[2];
  __m128d all = acc[0];
  for (int c = 1; c < kChains; ++c) all = _mm_add_pd(all, acc[c]);
  _mm_storeu_pd(out, all);
  return out[0] + out[1];
}

void add_peak(benchmark::State& state) {
  constexpr long kIterations = 1 << 20;
  const bool wide = __builtin_cpu_supports("avx2");
  for (auto _ : state) {
    benchmark::DoNotOptimize(wide ? add_loop_256(kIterations) : add_loop_128(kIterations));
  }
  const double adds = static_cast<double>(kIterations) * kChains * (wide ? 4 : 2);
  state.counters["adds_per_second"] =
      benchmark::Counter(adds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(add_peak)->Name("machine/add_peak");

}  // namespace

}  // namespace zonaris::bench
