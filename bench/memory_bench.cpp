// Peak heap use of one driver call against the grid size: the counting
// allocator records the bytes live at the high-water mark, above what was live
// when the call began. A driver keeps one cell's working set at a time, so the
// figure must not grow with the grid.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "counting_malloc.hpp"
#include "scenes.hpp"
#include "zonaris.h"

namespace zonaris::bench {

namespace {

enum class Driver { wombling_codo, wombling_codo_rg, wombling_quantit, allelic_dom_rg };

void call(Driver driver, const Scene& s, std::vector<double>& m, std::vector<double>& a,
          std::vector<double>& m0, std::vector<double>& a0) {
  const double* d = s.data.data();
  const double* xy = s.coords.data();
  const double* gx = s.grid_x.data();
  const double* gy = s.grid_y.data();
  const double* mask = s.mask.data();
  const int locus = 1;
  switch (driver) {
    case Driver::wombling_codo:
      wombling_codo(d, xy, &s.n_ind, &s.n_col, s.n_alleles.data(), gx, &s.n_x, gy, &s.n_y, mask,
                    &s.bandwidth, m.data(), a.data());
      return;
    case Driver::wombling_codo_rg:
      wombling_codo_rg(s.dist.data(), d, xy, &s.n_ind, &s.n_col, s.n_alleles.data(), gx, &s.n_x,
                       gy, &s.n_y, mask, &s.bandwidth, m.data(), a.data());
      return;
    case Driver::wombling_quantit:
      wombling_quantit(d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask, &s.bandwidth,
                       m.data(), a.data());
      return;
    case Driver::allelic_dom_rg:
      systemic_allelic_dom_rg(m.data(), a.data(), m0.data(), a0.data(), xy, s.dist.data(), d,
                              &s.bandwidth, &locus, gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
      return;
  }
}

void peak(benchmark::State& state, Driver driver, Scene (*make)(int)) {
  const Scene s = make(static_cast<int>(state.range(0)));
  // Output surfaces belong to the caller: allocated before the watch starts.
  std::vector<double> m(s.mask.size()), a(s.mask.size()), m0(s.mask.size()), a0(s.mask.size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t before = heap_watch_start();
    call(driver, s, m, a, m0, a0);
    bytes = heap_watch_peak() - before;
  }
  state.counters["cells"] = s.n_x * s.n_y;
  state.counters["peak_bytes"] = static_cast<double>(bytes);
  // The bound a driver promises: one cell's nine n_ind-long arrays and twenty
  // small ones; the summaries' scratch is a few allele slots.
  state.counters["cell_set_bytes"] = 8.0 * (9.0 * s.n_ind + 20.0);
}

Scene microsatellites_grid(int grid) { return microsatellites(grid); }
Scene quantitative_grid(int grid) { return quantitative(grid); }
Scene dominant_grid(int grid) { return dominant(grid); }

const int registered = [] {
  const auto grids = [](benchmark::internal::Benchmark* b) {
    b->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  grids(benchmark::RegisterBenchmark("peak/wombling_codo/a_microsat", peak,
                                     Driver::wombling_codo, microsatellites_grid));
  grids(benchmark::RegisterBenchmark("peak/wombling_codo_rg/a_microsat", peak,
                                     Driver::wombling_codo_rg, microsatellites_grid));
  grids(benchmark::RegisterBenchmark("peak/wombling_quantit/c_quantit", peak,
                                     Driver::wombling_quantit, quantitative_grid));
  grids(benchmark::RegisterBenchmark("peak/allelic_dom_rg/d_dominant", peak,
                                     Driver::allelic_dom_rg, dominant_grid));
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
