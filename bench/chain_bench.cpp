// The slope chain of one cell: the library's chain against the exported
// building blocks called in order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "counters.hpp"
#include "reference/reference.hpp"
#include "regression/regression.hpp"
#include "support/scenes.hpp"
#include "zonaris.h"

namespace zonaris::bench {

namespace {

using test::Scene;

// The branch is fixed at compile time, so each instantiation times one implementation. Both get
// the same x and w, built before the loop and therefore left out of the time.
template <bool Library>
void chain(benchmark::State& state, const Scene& (*scene)()) {
  const Scene& s = scene();
  const double x0 = s.grid_x[0] + 40.0, y0 = s.grid_y[0] + 40.0;
  double* x = calc_X(s.coords.data(), &s.n_ind, &x0, &y0);
  double* w = calc_W(s.coords.data(), &s.n_ind, &x0, &y0, &s.bandwidth);
  for (auto _ : state) {
    if (Library) {
      // Constructed afresh on each pass, so its setup and destruction are timed, as release(op) is
      // in the other branch.
      regression::SlopeChain c;
      benchmark::DoNotOptimize(regression::run_slope_chain(x, w, s.n_ind, c));
      benchmark::DoNotOptimize(c.slopes.get());
    } else {
      double* op = nullptr;
      benchmark::DoNotOptimize(reference::slope_chain(x, w, s.n_ind, &op));
      release(op);
    }
  }
  // With one cell and one variable, per_cell is the time of a whole chain and per_ind_var is that
  // time divided by n_ind.
  per_unit(state, 1.0, s.n_ind, 1.0);
  std::free(x);
  std::free(w);
}

// Built on the first call and then reused, so registration, which passes only the function's
// address, builds no scene.
const Scene& n200() {
  static const Scene s = test::microsatellites(1);
  return s;
}
const Scene& n1000() {
  static const Scene s = test::quantitative(1);
  return s;
}
const Scene& n2000() {
  static const Scene s = test::dominant(1);
  return s;
}

const int registered = [] {
  using SceneOf = const Scene& (*)();
  const std::pair<const char*, SceneOf> scenes[] = {
      {"n200", n200}, {"n1000", n1000}, {"n2000", n2000}};
  for (const auto& [name, scene] : scenes) {
    const std::string base = std::string("chain/") + name;
    benchmark::RegisterBenchmark((base + "/reference").c_str(), chain<false>, scene);
    benchmark::RegisterBenchmark((base + "/library").c_str(), chain<true>, scene);
  }
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
