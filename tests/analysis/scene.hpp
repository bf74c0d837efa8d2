// One zna_map call with every surface requested, shared by the analysis
// tests: fill the fields (or copy them from a driver call of the harness),
// call run(), read the surfaces.
#ifndef ZONARIS_TESTS_ANALYSIS_SCENE_HPP
#define ZONARIS_TESTS_ANALYSIS_SCENE_HPP

#include <cstdint>
#include <vector>

#include "support/analysis_samples.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

struct MapCall {
  zna_samples samples;
  zna_grid grid;
  zna_map_options options;
  std::vector<double> grid_x, grid_y, mask;  // mask empty: every cell

  // The outputs of the last run.
  std::vector<double> m, a, m0, a0, n_eff, sites_eff, rcond, noise_scaled, noise_scaled0;
  std::vector<std::int32_t> status;

  MapCall() {
    zna_samples_defaults(&samples);
    zna_grid_defaults(&grid);
    zna_map_options_defaults(&options);
  }

  // The analysis library's call of what `driver` computes from `in`: the
  // same samples, grid, mask, bandwidth and distances, -1 accepted as missing.
  MapCall(const Driver& driver, const Inputs& in) : MapCall() {
    samples.kind = zna_kind(driver.kind);
    samples.n_ind = in.n_ind;
    samples.n_col = in.n_columns;
    samples.coords = in.coords;
    samples.data = in.data;
    samples.n_alleles = in.n_alleles;
    samples.minus_one_as_missing = 1;
    grid_x.assign(in.grid_x, in.grid_x + in.n_x);
    grid_y.assign(in.grid_y, in.grid_y + in.n_y);
    mask.assign(in.mask, in.mask + static_cast<std::ptrdiff_t>(in.n_x) * in.n_y);
    options.analysis = driver.systemic ? ZNA_SYSTEMIC : ZNA_VARIABLE;
    options.variable = in.number;
    options.allele = in.allele;
    options.bandwidth = in.bandwidth;
    options.dist = driver.distance ? in.dist : nullptr;
  }

  // An n_x x n_y grid spanning [x_lo, x_hi] x [y_lo, y_hi].
  void span(double x_lo, double x_hi, int n_x, double y_lo, double y_hi, int n_y) {
    grid_x.clear();
    grid_y.clear();
    for (int i = 0; i < n_x; ++i) grid_x.push_back(x_lo + (x_hi - x_lo) * i / (n_x - 1));
    for (int j = 0; j < n_y; ++j) grid_y.push_back(y_lo + (y_hi - y_lo) * j / (n_y - 1));
  }

  std::size_t cells() const { return grid_x.size() * grid_y.size(); }
  // Points `grid` at the grid and mask, fills the outputs with sentinels
  // (7.0, status 99) and returns the surfaces that point at them.
  zna_surfaces prepare() {
    grid.n_x = static_cast<int>(grid_x.size());
    grid.n_y = static_cast<int>(grid_y.size());
    grid.grid_x = grid_x.data();
    grid.grid_y = grid_y.data();
    grid.mask = mask.empty() ? nullptr : mask.data();
    for (auto* v : {&m, &a, &m0, &a0, &n_eff, &sites_eff, &rcond, &noise_scaled, &noise_scaled0})
      v->assign(cells(), 7.0);
    status.assign(cells(), 99);
    zna_surfaces out;
    zna_surfaces_defaults(&out);
    out.magnitude = m.data();
    out.angle = a.data();
    out.magnitude_absent = m0.data();
    out.angle_absent = a0.data();
    out.status = status.data();
    out.n_eff = n_eff.data();
    out.sites_eff = sites_eff.data();
    out.rcond = rcond.data();
    out.noise_scaled = noise_scaled.data();
    out.noise_scaled_absent = noise_scaled0.data();
    return out;
  }

  // `given`: options to pass instead of `options` (an older caller's struct).
  int run(const zna_run_options* run_options = nullptr, zna_error* error = nullptr,
          const zna_map_options* given = nullptr) {
    zna_surfaces out = prepare();
    return zna_map(&samples, &grid, given != nullptr ? given : &options, run_options, &out, error);
  }

  long count(std::int32_t s) const {
    long k = 0;
    for (const std::int32_t v : status) k += v == s;
    return k;
  }
};

// A systemic quantitative map of a scene's traits (NaN missing, -1 accepted
// as missing), on the scene's grid and mask.
inline MapCall traits_call(const Scene& s) {
  const Driver& d = driver(Kind::quantitative, true, false);
  return MapCall(d, s.inputs(d));
}

}  // namespace zonaris::test

#endif
