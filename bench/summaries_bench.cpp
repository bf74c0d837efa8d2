// The three systemic summaries at one grid point, library against reference.
#include <benchmark/benchmark.h>

#include <string>

#include "counters.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::bench {

namespace {

using test::Scene;

const Scene& scene_a() {
  static const Scene s = test::microsatellites(1);
  return s;
}
const Scene& scene_b() {
  static const Scene s = test::snps(1);
  return s;
}
const Scene& scene_c() {
  static const Scene s = test::quantitative(1);
  return s;
}
const Scene& scene_d() {
  static const Scene s = test::dominant(1);
  return s;
}

template <bool Library>
void summary(benchmark::State& state, const Scene& (*scene)()) {
  const Scene& s = scene();
  const test::Summary& summarise = test::summary(s.kind);
  const test::SummaryInputs in = s.summary_inputs();
  for (auto _ : state) release(Library ? summarise.library(in) : summarise.reference(in));
  per_unit(state, 1.0, s.n_ind, s.n_var);
}

// Each pair is registered side by side so that both run under the same
// conditions; scripts/bench divides their times.
template <class SceneOf>
void pair(const char* name, SceneOf scene) {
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
