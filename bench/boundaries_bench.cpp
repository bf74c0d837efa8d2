// What the boundary objects add to a permutation test: a whole test of 199
// permutations of the dominant scene on a 200 x 200 grid, without and with
// the second pass's record of each permutation's raised cells and largest
// mass, in this run. The ratio of the two is the objects' cost (at most
// 1.1 is the aim). Six threads, one iteration each: each test takes minutes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/boundaries/replicate_masses.hpp"
#include "analysis/permutation/engine.hpp"
#include "support/analysis_description.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

namespace permutation = zonaris::analysis::permutation;

const test::Scene& scene() {
  static const test::Scene s = test::dominant(200);
  return s;
}

void run_test(benchmark::State& state, bool objects) {
  const test::Scene& s = scene();
  std::vector<permutation::Cell> family;
  std::vector<std::size_t> grid_cell;
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) {
      const auto c = static_cast<std::size_t>(i + s.n_x * j);
      if (s.mask[c] != 1.0) continue;
      family.push_back({i, j});
      grid_cell.push_back(c);
    }
  }
  const analysis::Description st = test::description_of(s, s.kind);
  const permutation::Shuffler shuffler(s.n_ind);
  const permutation::GaussianOperators operators(s.coords.data(), s.n_ind, s.grid_x.data(),
                                                 s.grid_y.data(), s.bandwidth);
  permutation::Settings settings;
  settings.seed = 1;
  settings.permutations = 199;
  settings.threads = 6;
  for (auto _ : state) {
    std::unique_ptr<analysis::boundaries::ReplicateMasses> masses;
    if (objects) {
      masses = std::make_unique<analysis::boundaries::ReplicateMasses>(
          s.n_x, s.n_y, grid_cell, 3.0, nullptr, analysis::boundaries::RaisedSink{});
      settings.observer = masses.get();
    }
    permutation::Outcome outcome;
    permutation::run(st, shuffler, operators, family, settings, outcome);
    benchmark::DoNotOptimize(outcome.p.data());
  }
  state.counters["cells"] = static_cast<double>(family.size());
}

const int registered = [] {
  for (const bool objects : {false, true}) {
    benchmark::RegisterBenchmark(
        objects ? "boundaries/d_dominant_200/with_objects" : "boundaries/d_dominant_200/test",
        [=](benchmark::State& st) { run_test(st, objects); })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
