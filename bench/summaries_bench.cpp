// The three systemic summaries at one grid point, library against reference.
#include <benchmark/benchmark.h>

#include <string>

#include "counters.hpp"
#include "reference/reference.hpp"
#include "scenes.hpp"
#include "zonaris.h"

namespace zonaris::bench {

namespace {

const Scene& scene_a() { static const Scene s = microsatellites(1); return s; }
const Scene& scene_b() { static const Scene s = snps(1); return s; }
const Scene& scene_c() { static const Scene s = quantitative(1); return s; }
const Scene& scene_d() { static const Scene s = dominant(1); return s; }

template <bool Library>
double* summarise(const Scene& s) {
  const double* d = s.data.data();
  const double* op = s.slopes.data();
  switch (s.kind) {
    case Kind::quantitative:
      return Library ? systemic_quantit(d, &s.n_ind, &s.n_var, op)
                     : reference::systemic_quantit(d, s.n_ind, s.n_var, op);
    case Kind::dominant:
      return Library ? systemic_aflp(d, &s.n_ind, &s.n_var, op)
                     : reference::systemic_aflp(d, s.n_ind, s.n_var, op);
    case Kind::codominant:
      return Library ? systemic_codo(d, &s.n_ind, &s.n_col, s.n_alleles_total,
                                     s.n_alleles.data(), op)
                     : reference::systemic_codo(d, s.n_ind, s.n_col, s.n_alleles_total,
                                                s.n_alleles.data(), op);
  }
  return nullptr;
}

template <bool Library>
void summary(benchmark::State& state, const Scene& (*scene)()) {
  const Scene& s = scene();
  for (auto _ : state) release(summarise<Library>(s));
  per_unit(state, 1.0, s.n_ind, s.n_var);
}

// Each pair is registered side by side so that both run under the same
// conditions; scripts/bench divides their times.
template <class Scene>
void pair(const char* name, Scene scene) {
  const std::string base = std::string("summary_") + name;
  benchmark::RegisterBenchmark((base + "/reference").c_str(), summary<false>, scene);
  benchmark::RegisterBenchmark((base + "/library").c_str(), summary<true>, scene);
}

const int registered = [] {
  pair("codo/a_microsat", scene_a);
  pair("codo/b_snp", scene_b);
  pair("quantit/c_quantit", scene_c);
  pair("aflp/d_dominant", scene_d);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
