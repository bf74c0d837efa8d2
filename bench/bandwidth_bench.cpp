// One bandwidth score against one systemic surface over a grid of as many
// cells as individuals, on each benchmark scene, one thread each. The score
// fits one local intercept per site and shares it across every variable, as
// the surface fits one slope operator per cell; their ratio is the cost of an
// evaluation in surfaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"
#include "support/analysis_description.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

namespace bw = zonaris::analysis::bandwidth;

using test::Kind;
using test::Scene;

// A scene on a square grid of about n_ind cells, every cell admitted.
Scene with_n_cells(Scene (*make)(int), int n_ind) {
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n_ind))));
  Scene s = make(side);
  s.mask.assign(s.mask.size(), 1.0);
  s.admitted_cells = side * side;
  return s;
}

void register_scene(Scene (*make)(int), int n_ind) {
  const Scene* s = new Scene(with_n_cells(make, n_ind));  // lives as long as the benchmarks
  const std::string name = "bandwidth/" + s->label;
  benchmark::RegisterBenchmark((name + "/surface").c_str(), [s](benchmark::State& state) {
    const test::Driver& driver = test::driver(s->kind, true, false);
    const test::Inputs in = s->inputs(driver);
    test::Surfaces out(s->mask.size(), 2);
    const test::Outputs surfaces = out.outputs();
    for (auto _ : state) {
      driver.library(in, surfaces);
      benchmark::DoNotOptimize(surfaces[0]);
      benchmark::ClobberMemory();
    }
    state.counters["cells"] = s->admitted_cells;
    state.counters["n_ind"] = s->n_ind;
  })->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark((name + "/score").c_str(), [s](benchmark::State& state) {
    const bw::Variables variables(test::description_of(*s, s->kind));
    const bw::Sites sites(s->coords.data(), s->n_ind);
    bw::Problem p;
    p.coords = s->coords.data();
    p.n_ind = s->n_ind;
    p.sites = &sites;
    p.variables = &variables;
    bw::Kernel kernel;
    kernel.bandwidth = s->bandwidth;
    bw::Run run;
    run.threads = 1;
    bw::Evaluation e;
    for (auto _ : state) {
      bw::evaluate(p, kernel, run, e);
      benchmark::DoNotOptimize(e.score);
    }
    state.counters["unsupported"] = static_cast<double>(e.unsupported);
  })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  register_scene(test::microsatellites, 200);
  register_scene(test::snps, 2000);
  register_scene(test::quantitative, 1000);
  register_scene(test::dominant, 2000);
  return true;
}();

}  // namespace

}  // namespace zonaris::bench
