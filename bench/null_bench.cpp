// The two nulls of the permutation test on 2,000 individuals x 1,000 SNPs and
// a 100 x 100 grid: one replicate of each (the cost of m2 - m1 more
// replicates of a whole test, divided by m2 - m1, so that what every test
// pays once drops out) and the concordance null's fit (its blocks' maps,
// once per test), on the same threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "analysis/permutation/concordance.hpp"
#include "analysis/permutation/engine.hpp"
#include "support/analysis_description.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

namespace permutation = zonaris::analysis::permutation;
using test::Scene;

constexpr int kThreads = 6;
constexpr long long kFewer = 2, kMore = 6;

struct Setup {
  Scene s = test::snps(100);
  analysis::Description d = test::description_of(s, s.kind);
  std::vector<permutation::Cell> family;
  permutation::GaussianOperators operators{s.coords.data(), s.n_ind, s.grid_x.data(),
                                           s.grid_y.data(), s.bandwidth};
  Setup() {
    for (int j = 0; j < s.n_y; ++j) {
      for (int i = 0; i < s.n_x; ++i) {
        if (s.mask[static_cast<std::size_t>(i + s.n_x * j)] == 1.0) family.push_back({i, j});
      }
    }
  }
  permutation::ConcordanceMaps fit() const {
    analysis::run::Settings threads;
    threads.threads = kThreads;
    return {d, operators, family, permutation::blocks_of_loci(d, nullptr), threads};
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

permutation::Settings settings(long long m) {
  permutation::Settings s;
  s.seed = 1;
  s.permutations = m;
  s.threads = kThreads;
  return s;
}

// Seconds of one replicate: whole tests of kMore and of kFewer replicates,
// their difference over kMore - kFewer.
template <class Test>
double replicate_seconds(const Test& test) {
  double seconds = 0.0;
  for (const long long m : {kFewer, kMore}) {
    const auto start = std::chrono::steady_clock::now();
    test(m);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += m == kFewer ? -t : t;
  }
  return seconds / static_cast<double>(kMore - kFewer);
}

void free_replicate(benchmark::State& state) {
  const Setup& s = setup();
  const permutation::Shuffler shuffler(s.s.n_ind);
  for (auto _ : state) {
    state.SetIterationTime(replicate_seconds([&](long long m) {
      permutation::Outcome outcome;
      permutation::run(s.d, shuffler, s.operators, s.family, settings(m), outcome);
    }));
  }
}

void concordance_replicate(benchmark::State& state) {
  const Setup& s = setup();
  const permutation::ConcordanceMaps maps = s.fit();
  const permutation::ConcordanceNull null(maps, s.family, s.s.n_x, s.s.n_y, 1);
  for (auto _ : state) {
    state.SetIterationTime(replicate_seconds([&](long long m) {
      permutation::Outcome outcome;
      permutation::run(null, s.family, settings(m), outcome);
    }));
  }
}

void concordance_fit(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) {
    const permutation::ConcordanceMaps maps = s.fit();
    benchmark::DoNotOptimize(maps.value(0, 0, 0));
  }
}

const int registered = [] {
  benchmark::RegisterBenchmark("null/free/replicate", free_replicate)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("null/concordance/replicate", concordance_replicate)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("null/concordance/fit", concordance_fit)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
