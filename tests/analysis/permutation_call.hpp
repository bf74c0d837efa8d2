// One zna_permutation_test call on a scene, for the tests of the free and
// the concordance nulls.
#ifndef ZONARIS_TESTS_ANALYSIS_PERMUTATION_CALL_HPP
#define ZONARIS_TESTS_ANALYSIS_PERMUTATION_CALL_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "support/analysis_samples.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

// One zna_permutation_test call on a two-population sample over an n x n grid
// spanning the map: fill the fields, call run(), read the outputs.
struct PermutationCall {
  Scene sample;
  Kind kind = Kind::codominant;
  bool minus_one_as_missing = false;
  double bandwidth = 1.0;
  int n = 0;
  int rows = 0;  // grid rows, the first of the n columns' values; 0: n
  std::vector<double> grid;
  zna_samples samples;
  zna_grid g;
  zna_map_options options;
  zna_permutation_options permutation;
  zna_run_options run_options;
  zna_error error;

  std::vector<double> mask;  // empty: every cell admitted
  std::vector<double> m, a, p, p_fwer, q, maxima, studentised;
  std::vector<std::int32_t> status;
  zna_permutation_outputs outputs;
  std::size_t outputs_size = sizeof(zna_permutation_outputs);  // as the caller compiled it
  long long maxima_count = 0;                                  // 0: all m

  PermutationCall(Scene s, int grid_size, long long permutations)
      : sample(std::move(s)), n(grid_size) {
    for (int i = 0; i < n; ++i) grid.push_back(10.0 * (i + 0.5) / n);
    zna_samples_defaults(&samples);
    zna_grid_defaults(&g);
    zna_map_options_defaults(&options);
    zna_permutation_options_defaults(&permutation);
    zna_run_options_defaults(&run_options);
    permutation.permutations = permutations;
    run_options.threads = 1;
  }

  int run() {
    samples = zna_samples_of(sample, kind);
    samples.minus_one_as_missing = minus_one_as_missing;
    g.n_x = n;
    g.n_y = rows > 0 ? rows : n;
    g.grid_x = g.grid_y = grid.data();
    g.mask = mask.empty() ? nullptr : mask.data();
    options.bandwidth = bandwidth;
    const auto cells = static_cast<std::size_t>(n * g.n_y);
    for (auto* v : {&m, &a, &p, &p_fwer, &q, &studentised}) v->assign(cells, 7.0);
    status.assign(cells, 99);
    maxima.assign(
        static_cast<std::size_t>(maxima_count > 0 ? maxima_count : permutation.permutations), 7.0);
    zna_surfaces out;
    zna_surfaces_defaults(&out);
    out.magnitude = m.data();
    out.angle = a.data();
    out.status = status.data();
    zna_permutation_outputs_defaults(&outputs);
    outputs.size = outputs_size;
    outputs.p = p.data();
    outputs.p_fwer = p_fwer.data();
    outputs.q = q.data();
    outputs.null_maxima = maxima.data();
    outputs.null_maxima_count = maxima_count;
    outputs.studentised = studentised.data();
    return zna_permutation_test(&samples, &g, &options, &permutation, &run_options, &out, &outputs,
                                &error);
  }

  // The exported driver's inputs for this call's sample, grid and bandwidth
  // (the data left for the caller to point at), for a brute-force loop.
  test::Inputs driver_inputs(const std::vector<double>& every_cell) {
    test::Inputs in = test::map_inputs(sample.coords.data(), sample.n_ind, grid.data(), n,
                                       grid.data(), n, every_cell.data(), nullptr, bandwidth);
    in.n_columns = sample.n_col;
    in.n_alleles = sample.n_alleles.data();
    return in;
  }

  // How many populations (1 or 2) the k nearest individuals of cell c come
  // from; an unshuffled sample's population is its side of x = 5.
  int populations_among_nearest(std::size_t c, std::size_t k) const {
    const auto count = static_cast<std::size_t>(sample.n_ind);
    const double x0 = grid[c % static_cast<std::size_t>(n)];
    const double y0 = grid[c / static_cast<std::size_t>(n)];
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto d2 = [&](std::size_t i) {
      const double dx = sample.coords[i] - x0, dy = sample.coords[i + count] - y0;
      return dx * dx + dy * dy;
    };
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](std::size_t i, std::size_t j) { return d2(i) < d2(j); });
    int seen[2] = {0, 0};
    for (std::size_t e = 0; e < k; ++e) seen[sample.coords[order[e]] < 5.0 ? 0 : 1] = 1;
    return seen[0] + seen[1];
  }
};

}  // namespace zonaris::test

#endif
