// The machine's double-precision add throughput on one core, measured with a
// loop of independent additions as wide as the processor takes: 512-bit
// (machine/add_peak_avx512, where AVX-512F is reported), 256-bit
// (machine/add_peak; 128-bit where AVX2 is missing). The yardstick the tables
// set the drivers' minimum work against.
#include <benchmark/benchmark.h>

namespace zonaris::bench {

namespace {

// Twelve independent sums: more than the adders' latency times their count,
// so that every cycle can start an addition on each adder.
constexpr int kChains = 12;

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

// Inlined into each width's function below, which carries the instructions.
template <class V>
[[gnu::always_inline]] inline double add_chains(long iterations) {
  V acc[kChains];
  for (int c = 0; c < kChains; ++c) acc[c] = V{} + static_cast<double>(c);
  V step = V{} + 1e-300;
  // Hidden from the compiler: it would otherwise see that c + 1e-300 == c
  // for every c >= 1 and drop all but one chain from the loop.
  __asm__("" : "+v"(step));
  for (long i = 0; i < iterations; ++i) {
    for (int c = 0; c < kChains; ++c) acc[c] += step;
  }
  V all = acc[0];
  for (int c = 1; c < kChains; ++c) all += acc[c];
  double sum = 0.0;
  for (unsigned e = 0; e < sizeof(V) / sizeof(double); ++e) sum += all[e];
  return sum;
}

__attribute__((target("avx512f"))) double add_loop_512(long iterations) {
  return add_chains<Lanes8>(iterations);
}
__attribute__((target("avx2"))) double add_loop_256(long iterations) {
  return add_chains<Lanes4>(iterations);
}
double add_loop_128(long iterations) { return add_chains<Lanes2>(iterations); }

void add_peak(benchmark::State& state, double (*loop)(long), int lanes) {
  constexpr long kIterations = 1 << 20;
  for (auto _ : state) {
    // Seen as changed at every pass: the loop has no side effects, and a
    // compiler that knows which one it calls may otherwise run it only once.
    long iterations = kIterations;
    benchmark::DoNotOptimize(iterations);
    benchmark::DoNotOptimize(loop(iterations));
  }
  const double adds = static_cast<double>(kIterations) * kChains * lanes;
  state.counters["adds_per_second"] =
      benchmark::Counter(adds, benchmark::Counter::kIsIterationInvariantRate);
}

const int registered = [] {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  benchmark::RegisterBenchmark("machine/add_peak", [=](benchmark::State& state) {
    add_peak(state, avx2 ? add_loop_256 : add_loop_128, avx2 ? 4 : 2);
  });
  if (__builtin_cpu_supports("avx512f")) {
    benchmark::RegisterBenchmark("machine/add_peak_avx512",
                                 [](benchmark::State& state) { add_peak(state, add_loop_512, 8); });
  }
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
