// Grid drivers end to end, library against reference, on grids small enough
// for one benchmark iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "counters.hpp"
#include "reference/reference.hpp"
#include "scenes.hpp"
#include "zonaris.h"

namespace zonaris::bench {

namespace {

const Scene& scene_a() { static const Scene s = microsatellites(100); return s; }
const Scene& scene_b() { static const Scene s = snps(8); return s; }
const Scene& scene_c() { static const Scene s = quantitative(20); return s; }
const Scene& scene_d() { static const Scene s = dominant(8); return s; }

struct Surfaces {
  std::vector<double> m1, a1, m0, a0;
  explicit Surfaces(const Scene& s)
      : m1(s.mask.size()), a1(s.mask.size()), m0(s.mask.size()), a0(s.mask.size()) {}
};

// One call of a driver on a scene; Library selects the exported entry point,
// otherwise the reference transcription.
using Driver = void (*)(const Scene&, Surfaces&, bool library);

void wombling(const Scene& s, Surfaces& o, bool library) {
  const double* d = s.data.data();
  const double* xy = s.coords.data();
  const double* gx = s.grid_x.data();
  const double* gy = s.grid_y.data();
  const double* mask = s.mask.data();
  switch (s.kind) {
    case Kind::quantitative:
      if (library) {
        wombling_quantit(d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask, &s.bandwidth,
                         o.m1.data(), o.a1.data());
      } else {
        reference::wombling_quantit(d, xy, s.n_ind, s.n_var, gx, s.n_x, gy, s.n_y, mask,
                                    s.bandwidth, o.m1.data(), o.a1.data());
      }
      return;
    case Kind::dominant:
      if (library) {
        wombling_aflp(d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask, &s.bandwidth,
                      o.m1.data(), o.a1.data());
      } else {
        reference::wombling_aflp(d, xy, s.n_ind, s.n_var, gx, s.n_x, gy, s.n_y, mask,
                                 s.bandwidth, o.m1.data(), o.a1.data());
      }
      return;
    case Kind::codominant:
      if (library) {
        wombling_codo(d, xy, &s.n_ind, &s.n_col, s.n_alleles.data(), gx, &s.n_x, gy, &s.n_y,
                      mask, &s.bandwidth, o.m1.data(), o.a1.data());
      } else {
        reference::wombling_codo(d, xy, s.n_ind, s.n_col, s.n_alleles.data(), gx, s.n_x, gy,
                                 s.n_y, mask, s.bandwidth, o.m1.data(), o.a1.data());
      }
      return;
  }
}

void wombling_rg(const Scene& s, Surfaces& o, bool library) {
  const double* d = s.data.data();
  const double* xy = s.coords.data();
  const double* gx = s.grid_x.data();
  const double* gy = s.grid_y.data();
  const double* mask = s.mask.data();
  const double* dist = s.dist.data();
  if (s.kind == Kind::dominant) {
    if (library) {
      wombling_aflp_rg(dist, d, xy, &s.n_ind, &s.n_var, gx, &s.n_x, gy, &s.n_y, mask,
                       &s.bandwidth, o.m1.data(), o.a1.data());
    } else {
      reference::wombling_aflp_rg(dist, d, xy, s.n_ind, s.n_var, s.n_x, s.n_y, mask,
                                  s.bandwidth, o.m1.data(), o.a1.data());
    }
  } else if (library) {
    wombling_codo_rg(dist, d, xy, &s.n_ind, &s.n_col, s.n_alleles.data(), gx, &s.n_x, gy,
                     &s.n_y, mask, &s.bandwidth, o.m1.data(), o.a1.data());
  } else {
    reference::wombling_codo_rg(dist, d, xy, s.n_ind, s.n_col, s.n_alleles.data(), s.n_x,
                                s.n_y, mask, s.bandwidth, o.m1.data(), o.a1.data());
  }
}

// The single-variable drivers map the scene's middle variable.
template <bool Distance>
void allelic(const Scene& s, Surfaces& o, bool library) {
  const double* d = s.data.data();
  const double* xy = s.coords.data();
  const double* gx = s.grid_x.data();
  const double* gy = s.grid_y.data();
  const double* mask = s.mask.data();
  const double* dist = Distance ? s.dist.data() : nullptr;
  const int number = s.n_var / 2 + 1;
  switch (s.kind) {
    case Kind::quantitative:
      if (library) {
        systemic_allelic_quantit(o.m1.data(), o.a1.data(), xy, d, &s.bandwidth, &number, gx, gy,
                                 &s.n_x, &s.n_y, &s.n_ind, mask);
      } else {
        reference::allelic_quantit(o.m1.data(), o.a1.data(), xy, d, s.bandwidth, number, gx, gy,
                                   s.n_x, s.n_y, s.n_ind, mask);
      }
      return;
    case Kind::dominant:
      if (library && Distance) {
        systemic_allelic_dom_rg(o.m1.data(), o.a1.data(), o.m0.data(), o.a0.data(), xy, dist, d,
                                &s.bandwidth, &number, gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
      } else if (library) {
        systemic_allelic_dom(o.m1.data(), o.a1.data(), o.m0.data(), o.a0.data(), xy, d,
                             &s.bandwidth, &number, gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
      } else {
        reference::allelic_dom(o.m1.data(), o.a1.data(), o.m0.data(), o.a0.data(), xy, dist, d,
                               s.bandwidth, number, gx, gy, s.n_x, s.n_y, s.n_ind, mask);
      }
      return;
    case Kind::codominant: {
      int first = 1;
      for (int l = 0; l + 1 < number; ++l) first += s.n_alleles[l];
      if (library && Distance) {
        systemic_allelic_codom_rg(o.m1.data(), o.a1.data(), xy, dist, d, &s.bandwidth, &first,
                                  &number, gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
      } else if (library) {
        systemic_allelic_codom(o.m1.data(), o.a1.data(), xy, d, &s.bandwidth, &first, &number,
                               gx, gy, &s.n_x, &s.n_y, &s.n_ind, mask);
      } else {
        reference::allelic_codom(o.m1.data(), o.a1.data(), xy, dist, d, s.bandwidth, first,
                                 number, gx, gy, s.n_x, s.n_y, s.n_ind, mask);
      }
      return;
    }
  }
}

void run(benchmark::State& state, const Scene& (*scene)(), Driver driver, bool library,
         int variables) {
  const Scene& s = scene();
  Surfaces out(s);
  for (auto _ : state) {
    driver(s, out, library);
    benchmark::DoNotOptimize(out.m1.data());
    benchmark::ClobberMemory();
  }
  per_unit(state, s.admitted_cells, s.n_ind, variables);
}

void pair(const std::string& name, const Scene& (*scene)(), Driver driver, bool single) {
  for (const bool library : {false, true}) {
    const std::string full = name + (library ? "/library" : "/reference");
    benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State& state) {
      run(state, scene, driver, library, single ? 1 : scene().n_var);
    })->Unit(benchmark::kMillisecond);
  }
}

const int registered = [] {
  pair("driver_wombling_codo/a_microsat", scene_a, wombling, false);
  pair("driver_wombling_codo_rg/a_microsat", scene_a, wombling_rg, false);
  pair("driver_wombling_codo/b_snp", scene_b, wombling, false);
  pair("driver_wombling_codo_rg/b_snp", scene_b, wombling_rg, false);
  pair("driver_wombling_quantit/c_quantit", scene_c, wombling, false);
  pair("driver_wombling_aflp/d_dominant", scene_d, wombling, false);
  pair("driver_wombling_aflp_rg/d_dominant", scene_d, wombling_rg, false);
  pair("driver_allelic_codom/a_microsat", scene_a, allelic<false>, true);
  pair("driver_allelic_codom_rg/a_microsat", scene_a, allelic<true>, true);
  pair("driver_allelic_quantit/c_quantit", scene_c, allelic<false>, true);
  pair("driver_allelic_dom/d_dominant", scene_d, allelic<false>, true);
  pair("driver_allelic_dom_rg/d_dominant", scene_d, allelic<true>, true);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
