// One permutation of the permutation test against one call of the exported
// wombling_* driver on the same scene and grid, both in this run: the
// permutation's time is a whole test of m permutations (operators, observed
// statistic and both passes) divided by m, on one thread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/permutation/engine.hpp"
#include "grid_scenes.hpp"
#include "support/analysis_description.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

namespace permutation = zonaris::analysis::permutation;
using test::Scene;

const test::Driver& driver_of(const Scene& s) { return test::driver(s.kind, true, false); }

// Inputs and output surfaces are made before the loop, so an iteration times the driver call
// alone.
void run_driver(benchmark::State& state, const Scene& (*scene)()) {
  const Scene& s = scene();
  const test::Driver& d = driver_of(s);
  const test::Inputs in = s.inputs(d);
  test::Surfaces out(s.mask.size(), 4);
  const test::Outputs surfaces = out.outputs();
  for (auto _ : state) {
    d.library(in, surfaces);
    benchmark::DoNotOptimize(surfaces[0]);
    benchmark::ClobberMemory();
  }
}

void run_permutations(benchmark::State& state, const Scene& (*scene)(), long long m) {
  const Scene& s = scene();
  // Cells enter row by row with x running fastest: on a grid with n_x = 100, i = 3 and j = 2 read
  // mask[203]. Only a mask value of exactly 1.0 admits a cell.
  std::vector<permutation::Cell> family;
  for (int j = 0; j < s.n_y; ++j) {
    for (int i = 0; i < s.n_x; ++i) {
      if (s.mask[static_cast<std::size_t>(i + s.n_x * j)] == 1.0) family.push_back({i, j});
    }
  }
  const analysis::Description st = test::description_of(s, s.kind);
  const permutation::Shuffler shuffler(s.n_ind);
  const permutation::GaussianOperators operators(s.coords.data(), s.n_ind, s.grid_x.data(),
                                                 s.grid_y.data(), s.bandwidth);
  permutation::Settings settings;
  // A fixed seed makes each iteration repeat the same test.
  settings.seed = 1;
  settings.permutations = m;
  settings.threads = 1;
  for (auto _ : state) {
    // A new outcome on each pass keeps one test's results from reaching the next.
    permutation::Outcome outcome;
    permutation::run(st, shuffler, operators, family, settings, outcome);
    benchmark::DoNotOptimize(outcome.p.data());
  }
  // The time shown is that of the whole test, so it must be divided by this counter before it is
  // set against the driver's: 600 ms with m = 20 is 30 ms a permutation.
  state.counters["permutations"] = static_cast<double>(m);
}

// The lambdas capture scene and m by value because they run after this function has returned.
void pair(const std::string& name, const Scene& (*scene)(), long long m) {
  benchmark::RegisterBenchmark((name + "/driver").c_str(), [=](benchmark::State& st) {
    run_driver(st, scene);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "/permutations").c_str(), [=](benchmark::State& st) {
    run_permutations(st, scene, m);
  })->Unit(benchmark::kMillisecond);
}

// Initialising this constant registers the benchmarks. With m = 20, a twentieth of the work a test
// does only once falls on each permutation, so a smaller m would raise the quotient.
const int registered = [] {
  pair("permutation_codo/a_microsat", scene_a, 20);
  pair("permutation_codo/b_snp", scene_b, 20);
  pair("permutation_quantit/c_quantit", scene_c, 20);
  pair("permutation_aflp/d_dominant", scene_d, 20);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
