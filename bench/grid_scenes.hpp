// The four scenes of the grid benchmarks, (a) to (d), built once per process
// and shared by the driver, zna_map and permutation benchmarks so that their
// ratios stand on the same data.
#ifndef ZONARIS_BENCH_GRID_SCENES_HPP
#define ZONARIS_BENCH_GRID_SCENES_HPP

#include "support/scenes.hpp"

namespace zonaris::bench {

inline const test::Scene& scene_a() {
  static const test::Scene s = test::microsatellites(100);
  return s;
}
inline const test::Scene& scene_b() {
  static const test::Scene s = test::snps(8);
  return s;
}
inline const test::Scene& scene_c() {
  static const test::Scene s = test::quantitative(20);
  return s;
}
inline const test::Scene& scene_d() {
  static const test::Scene s = test::dominant(8);
  return s;
}

}  // namespace zonaris::bench

#endif
