// Grid drivers end to end, library against reference, on grids small enough
// for one benchmark iteration; the systemic SNP and dominant drivers also on
// the AVX2 and on the AVX-512 kernels alone (names ending /avx2, /avx512).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "counters.hpp"
#include "grid_scenes.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "wide_paths.hpp"

namespace zonaris::bench {

namespace {

using test::Scene;

// The single-variable drivers map the scene's middle variable (a codominant
// one: the first allele of that locus).
test::Inputs inputs(const Scene& s, const test::Driver& driver) {
  test::Inputs in = s.inputs(driver);
  in.number = s.n_var / 2 + 1;
  in.allele = 1;
  for (int l = 0; l + 1 < in.number && s.kind == test::Kind::codominant; ++l) {
    in.allele += s.n_alleles[static_cast<std::size_t>(l)];
  }
  return in;
}

// The fewest additions a systemic driver can make per cell: an x and a y sum
// term for every observation that counts (a trait value that is not missing,
// a score of 0 or 1, a genotype copy with an allele slot).
double minimum_additions(const Scene& s) {
  double terms = 0;
  switch (s.kind) {
    case test::Kind::quantitative:
      for (double v : s.traits) terms += v != -1.0;
      break;
    case test::Kind::dominant:
      for (double v : s.scores) terms += v == 0.0 || v == 1.0;
      break;
    case test::Kind::codominant:
      for (double v : s.genotypes) terms += v != 0.0;  // the scenes' codes are valid or 0
      break;
  }
  return 2 * terms;
}

void run(benchmark::State& state, const Scene& (*scene)(), const test::Driver* driver,
         bool library) {
  const Scene& s = scene();
  const test::Inputs in = inputs(s, *driver);
  test::Surfaces out(s.mask.size(), 4);
  const test::Outputs surfaces = out.outputs();
  for (auto _ : state) {
    (library ? driver->library : driver->reference)(in, surfaces);
    benchmark::DoNotOptimize(surfaces[0]);
    benchmark::ClobberMemory();
  }
  per_unit(state, s.admitted_cells, s.n_ind, driver->systemic ? s.n_var : 1);
  if (driver->systemic) state.counters["min_adds"] = minimum_additions(s);
}

// The library on one kernel path, which the whole run is held to.
void on_path(benchmark::State& state, const Scene& (*scene)(), const test::Driver* driver,
             blocks::Path path) {
  blocks::force_path(path);
  run(state, scene, driver, true);
  blocks::use_default_path();
}

void paths(const char* name, const char* label, const Scene& (*scene)()) {
  const test::Driver* driver = &test::driver(name);
  for (const auto& named : wide_paths()) {
    const char* path_name = named.first;
    const blocks::Path path = named.second;
    const std::string full = std::string("driver_") + name + "/" + label + "/" + path_name;
    benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State& state) {
      on_path(state, scene, driver, path);
    })->Unit(benchmark::kMillisecond);
  }
}

void pair(const char* name, const char* label, const Scene& (*scene)()) {
  const test::Driver* driver = &test::driver(name);
  // The benchmarks' own short names drop the systemic_ of the single-variable drivers.
  std::string shown = name;
  if (!driver->systemic) shown = shown.substr(std::string("systemic_").size());
  for (const bool library : {false, true}) {
    const std::string full =
        "driver_" + shown + "/" + label + (library ? "/library" : "/reference");
    benchmark::RegisterBenchmark(full.c_str(), [=](benchmark::State& state) {
      run(state, scene, driver, library);
    })->Unit(benchmark::kMillisecond);
  }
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
      {"wombling_codo_rg", "b_snp", scene_b},
      {"wombling_quantit", "c_quantit", scene_c},
      {"wombling_aflp", "d_dominant", scene_d},
      {"wombling_aflp_rg", "d_dominant", scene_d},
      {"systemic_allelic_codom", "a_microsat", scene_a},
      {"systemic_allelic_codom_rg", "a_microsat", scene_a},
      {"systemic_allelic_quantit", "c_quantit", scene_c},
      {"systemic_allelic_dom", "d_dominant", scene_d},
      {"systemic_allelic_dom_rg", "d_dominant", scene_d},
  };
  for (const auto& r : runs) pair(r.driver, r.label, r.scene);
  paths("wombling_codo", "b_snp", scene_b);
  paths("wombling_aflp", "d_dominant", scene_d);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
