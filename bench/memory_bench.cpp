// Peak heap use of one driver call against the grid size: the allocation seam
// records the bytes held at the high-water mark, above what was held when the
// call began. A driver keeps one cell's working set at a time, so the figure
// must not grow with the grid.
#include <benchmark/benchmark.h>

#include <string>

#include "support/allocation_seam.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

using test::Scene;

void peak(benchmark::State& state, const char* name, Scene (*make)(int)) {
  const Scene s = make(static_cast<int>(state.range(0)));
  const test::Driver& driver = test::driver(name);
  const test::Inputs in = s.inputs(driver);  // locus 1 for the single-variable one
  // Output surfaces belong to the caller: allocated before the watch starts.
  test::Surfaces out(s.mask.size(), 4);
  long long bytes = 0;
  for (auto _ : state) {
    const long long before = test::footprint().bytes;
    test::reset_peak();
    driver.library(in, out.outputs());
    bytes = test::peak_bytes() - before;
  }
  state.counters["cells"] = s.n_x * s.n_y;
  state.counters["peak_bytes"] = static_cast<double>(bytes);
  // The bound a driver promises: one cell's nine n_ind-long arrays and twenty
  // small ones; the summaries' scratch is a few allele slots.
  state.counters["cell_set_bytes"] = 8.0 * (9.0 * s.n_ind + 20.0);
}

const int registered = [] {
  const auto grids = [](benchmark::internal::Benchmark* b) {
    b->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  grids(benchmark::RegisterBenchmark("peak/wombling_codo/a_microsat", peak, "wombling_codo",
                                     test::microsatellites));
  grids(benchmark::RegisterBenchmark("peak/wombling_codo_rg/a_microsat", peak, "wombling_codo_rg",
                                     test::microsatellites));
  grids(benchmark::RegisterBenchmark("peak/wombling_quantit/c_quantit", peak, "wombling_quantit",
                                     test::quantitative));
  grids(benchmark::RegisterBenchmark("peak/allelic_dom_rg/d_dominant", peak,
                                     "systemic_allelic_dom_rg", test::dominant));
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
