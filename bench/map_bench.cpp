// zna_map on one thread against the exported driver it stands for, on the
// drivers' benchmark scenes, both in this run: the library's surfaces are the
// driver's (blocks of cells over one compact copy) plus each cell's local
// support and status, so the ratio should stay near 1.
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/scene.hpp"
#include "grid_scenes.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::bench {

namespace {

using test::Scene;

// The single-variable drivers map the scene's first variable (a codominant
// one: its first allele).
test::Inputs inputs(const Scene& s, const test::Driver& driver) {
  test::Inputs in = s.inputs(driver);
  in.number = 1;
  in.allele = 1;
  return in;
}

void run_driver(benchmark::State& state, const Scene& (*scene)(), const test::Driver* driver) {
  const Scene& s = scene();
  const test::Inputs in = inputs(s, *driver);
  test::Surfaces out(s.mask.size(), 4);
  const test::Outputs surfaces = out.outputs();
  for (auto _ : state) {
    driver->library(in, surfaces);
    benchmark::DoNotOptimize(surfaces[0]);
    benchmark::ClobberMemory();
  }
}

void run_map(benchmark::State& state, const Scene& (*scene)(), const test::Driver* driver) {
  const Scene& s = scene();
  test::MapCall call(*driver, inputs(s, *driver));
  zna_run_options one;
  zna_run_options_defaults(&one);
  one.threads = 1;
  zna_error error;
  for (auto _ : state) {
    if (call.run(&one, &error) != ZNA_OK) {
      state.SkipWithError(error.message);
      break;
    }
    benchmark::DoNotOptimize(call.m.data());
    benchmark::ClobberMemory();
  }
}

void pair(const char* name, const char* label, const Scene& (*scene)()) {
  const test::Driver* driver = &test::driver(name);
  const std::string base = std::string("map_") + name + "/" + label;
  benchmark::RegisterBenchmark((base + "/driver").c_str(), [=](benchmark::State& st) {
    run_driver(st, scene, driver);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((base + "/zna_map").c_str(), [=](benchmark::State& st) {
    run_map(st, scene, driver);
  })->Unit(benchmark::kMillisecond);
}

const int registered = [] {
  const struct {
    const char* driver;
    const char* label;
    const Scene& (*scene)();
  } runs[] = {
      {"wombling_codo", "a_microsat", scene_a},
      {"wombling_codo_rg", "a_microsat", scene_a},
      {"wombling_codo", "b_snp", scene_b},
      {"wombling_quantit", "c_quantit", scene_c},
      {"wombling_aflp", "d_dominant", scene_d},
      {"wombling_aflp_rg", "d_dominant", scene_d},
      {"systemic_allelic_codom", "a_microsat", scene_a},
      {"systemic_allelic_quantit", "c_quantit", scene_c},
      {"systemic_allelic_dom", "d_dominant", scene_d},
  };
  for (const auto& r : runs) pair(r.driver, r.label, r.scene);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
