// Calls of zna_map on a zonaris::test::Sample, shared by the analysis tests.
#ifndef ZONARIS_TESTS_ANALYSIS_SCENE_HPP
#define ZONARIS_TESTS_ANALYSIS_SCENE_HPP

#include <cstdint>
#include <vector>

#include "support/samples.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

// Outputs of one zna_map call, every surface requested.
struct Maps {
  std::vector<double> m, a, m0, a0, n_eff, sites_eff, rcond;
  std::vector<std::int32_t> status;
};

// The library's view of a systemic quantitative sample (traits, NaN as
// missing), for tests that do not care which analysis runs.
inline int map_traits(const Sample& s, const zna_map_options* options, const zna_run_options* run,
                      Maps& out, zna_error* error) {
  zna_samples samples;
  zna_samples_defaults(&samples);
  samples.n_ind = s.n_ind;
  samples.n_col = s.n_var;
  samples.coords = s.coords.data();
  samples.data = s.traits.data();
  samples.minus_one_as_missing = 1;
  zna_grid grid;
  zna_grid_defaults(&grid);
  grid.n_x = s.n_x;
  grid.n_y = s.n_y;
  grid.grid_x = s.grid_x.data();
  grid.grid_y = s.grid_y.data();
  grid.mask = s.mask.data();
  zna_map_options o;
  zna_map_options_defaults(&o);
  if (options != nullptr) o = *options;
  o.bandwidth = s.bandwidth;
  const std::size_t cells = s.cells();
  for (auto* v : {&out.m, &out.a, &out.n_eff, &out.sites_eff, &out.rcond}) v->assign(cells, 7.0);
  out.status.assign(cells, 99);
  zna_surfaces sf;
  zna_surfaces_defaults(&sf);
  sf.magnitude = out.m.data();
  sf.angle = out.a.data();
  sf.status = out.status.data();
  sf.n_eff = out.n_eff.data();
  sf.sites_eff = out.sites_eff.data();
  sf.rcond = out.rcond.data();
  return zna_map(&samples, &grid, &o, run, &sf, error);
}

}  // namespace zonaris::test

#endif
