/*
 * Builds reproducible random inputs for the grid drivers and gives those drivers one common
 * calling form. Sizes are drawn first and every array is then sized from them, so a scene's
 * pointers and counts agree even when a count is zero or negative. A scene can be cut down to a
 * single cell for comparison with its full grid. The small adapters unpack a scene and its output
 * surfaces into each driver's own argument order, and the table at the end pairs each adapter with
 * its name.
 */
#include "scenes.hpp"

#include <cmath>
#include <limits>
#include <random>

#include "zonaris.h"

namespace zonaris::stress {

// An empty or negative side gives 0. The test comes before the casts because -1 converted to
// size_t would be huge, and two negative sides would multiply to a positive count.
std::size_t Scene::cells() const {
  return n_x > 0 && n_y > 0 ? static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y) : 0;
}

bool Scene::any_admitted() const {
  for (std::size_t c = 0; c < cells(); ++c) {
    if (mask[c] == 1.0) return true;
  }
  return false;
}

// Works on a copy, so the source scene keeps its grid, mask and distances.
Scene Scene::one_cell() const {
  Scene s = *this;
  s.n_x = 1;
  s.n_y = 1;
  // An empty grid has no first coordinate, so 0.0 stands in and the result still has one cell.
  s.grid_x.assign(1, grid_x.empty() ? 0.0 : grid_x[0]);
  s.grid_y.assign(1, grid_y.empty() ? 0.0 : grid_y[0]);
  s.mask.assign(1, 1.0);
  const std::size_t n = n_ind > 0 ? static_cast<std::size_t>(n_ind) : 0;
  // Distances are stored n per cell, so the first n belong to cell 0: with n = 3 on a 2 x 2 grid,
  // entries 0 to 2 of 12 are kept. The min keeps the range inside an empty array.
  s.dist.assign(dist.begin(), dist.begin() + static_cast<std::ptrdiff_t>(std::min(n, dist.size())));
  s.dist.resize(n, 1.0);
  return s;
}

// One generator feeds every draw, so adding, removing or reordering a draw changes the rest of the
// scene for the same seed.
Scene random_scene(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  Scene s;
  // Now and then a size the drivers must shrug off: no individual, a negative
  // count, an empty or negative grid.
  s.n_ind = pick(0, 19) == 0 ? pick(-1, 0) : pick(1, 40);
  s.n_x = pick(0, 24) == 0 ? pick(-1, 0) : pick(1, 10);
  s.n_y = pick(0, 24) == 0 ? pick(-1, 0) : pick(1, 10);
  s.n_var = pick(0, 19) == 0 ? pick(-1, 0) : pick(1, 5);
  // The inner max keeps the range valid when n_var is 0 or -1, since the distribution requires lo
  // <= hi.
  s.number = pick(0, 9) == 0 ? pick(-1, 0) : pick(1, std::max(1, s.n_var));
  s.bandwidth = pick(0, 19) == 0 ? -1.5 : 0.3 + 2.0 * unit(random);

  const std::size_t n = s.n_ind > 0 ? static_cast<std::size_t>(s.n_ind) : 0;
  const std::size_t vars = s.n_var > 0 ? static_cast<std::size_t>(s.n_var) : 0;
  for (std::size_t k = 0; k < 2 * n; ++k) s.coords.push_back(5.0 * unit(random));
  for (int i = 0; i < s.n_x; ++i) s.grid_x.push_back(5.0 * unit(random));
  for (int j = 0; j < s.n_y; ++j) s.grid_y.push_back(5.0 * unit(random));
  for (std::size_t c = 0; c < s.cells(); ++c) s.mask.push_back(pick(0, 4) == 0 ? 0.0 : 1.0);
  for (std::size_t e = 0; e < n * s.cells(); ++e) s.dist.push_back(6.0 * unit(random));

  // The single-variable drivers read column `number` (codominant: the pair of
  // locus `number`), so every matrix has at least that many.
  const std::size_t columns = std::max<std::size_t>(vars, 1);
  // Scores come from a list where 0 and 1 appear twice, so each has probability 1/3, against 1/6
  // for -1 and for 2.
  for (std::size_t e = 0; e < n * columns; ++e) {
    const int r = pick(0, 29);
    s.traits.push_back(r == 0 ? -1.0 : r == 1 ? nan : 10.0 * unit(random) - 5.0);
    const double scores[] = {0.0, 1.0, 0.0, 1.0, -1.0, 2.0};
    s.scores.push_back(scores[pick(0, 5)]);
  }

  // At least `number` loci, so the requested pair exists: number = 3 with a draw of 1 gives 3 loci
  // and 6 or 7 columns.
  const int loci = std::max(pick(0, 4), s.number);
  s.n_col = 2 * loci + pick(0, 1);
  int first = 1;
  for (int l = 0; l < loci; ++l) {
    // A negative count makes the summary fail (result code -6).
    s.n_alleles.push_back(pick(0, 39) == 0 ? -1 : pick(1, 6));
  }
  // Zero-filled with one column more than n_col. The loop below fills only whole pairs, so an odd
  // last column stays zero.
  s.genotypes.assign(n * static_cast<std::size_t>(s.n_col + 1), 0.0);
  for (std::size_t l = 0; l < static_cast<std::size_t>(loci); ++l) {
    // A negative count is treated as 1 here, which keeps the draw's range valid.
    const int count = std::max(s.n_alleles[l], 1);
    for (std::size_t e = 2 * n * l; e < 2 * n * (l + 1); ++e) {
      s.genotypes[e] = pick(0, 7) == 0 ? 0.0 : first + pick(0, count - 1);
    }
    // Allele numbers run on across loci: counts 3, -1, 2 give 1 to 3, then 4, then 5 to 6, leaving
    // first at 7.
    first += count;
  }
  // The upper bound is one past the last number used, so the chosen allele may occur in no
  // genotype. With no loci the range is 1 to 2.
  s.allele = pick(1, std::max(first, 2));
  return s;
}

namespace {

void quantit(const Scene& s, Outputs& out) {
  wombling_quantit(s.traits.data(), s.coords.data(), &s.n_ind, &s.n_var, s.grid_x.data(), &s.n_x,
                   s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth, out[0], out[1]);
}
void aflp(const Scene& s, Outputs& out) {
  wombling_aflp(s.scores.data(), s.coords.data(), &s.n_ind, &s.n_var, s.grid_x.data(), &s.n_x,
                s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth, out[0], out[1]);
}
void codo(const Scene& s, Outputs& out) {
  wombling_codo(s.genotypes.data(), s.coords.data(), &s.n_ind, &s.n_col, s.n_alleles.data(),
                s.grid_x.data(), &s.n_x, s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth,
                out[0], out[1]);
}
void aflp_rg(const Scene& s, Outputs& out) {
  wombling_aflp_rg(s.dist.data(), s.scores.data(), s.coords.data(), &s.n_ind, &s.n_var,
                   s.grid_x.data(), &s.n_x, s.grid_y.data(), &s.n_y, s.mask.data(), &s.bandwidth,
                   out[0], out[1]);
}
void codo_rg(const Scene& s, Outputs& out) {
  wombling_codo_rg(s.dist.data(), s.genotypes.data(), s.coords.data(), &s.n_ind, &s.n_col,
                   s.n_alleles.data(), s.grid_x.data(), &s.n_x, s.grid_y.data(), &s.n_y,
                   s.mask.data(), &s.bandwidth, out[0], out[1]);
}
void allelic_quantit(const Scene& s, Outputs& out) {
  systemic_allelic_quantit(out[0], out[1], s.coords.data(), s.traits.data(), &s.bandwidth,
                           &s.number, s.grid_x.data(), s.grid_y.data(), &s.n_x, &s.n_y, &s.n_ind,
                           s.mask.data());
}
// `allele` and `number` are both int pointers, so swapping them would still compile; the order
// must follow the driver's.
void allelic_codom(const Scene& s, Outputs& out) {
  systemic_allelic_codom(out[0], out[1], s.coords.data(), s.genotypes.data(), &s.bandwidth,
                         &s.allele, &s.number, s.grid_x.data(), s.grid_y.data(), &s.n_x, &s.n_y,
                         &s.n_ind, s.mask.data());
}
void allelic_dom(const Scene& s, Outputs& out) {
  systemic_allelic_dom(out[0], out[1], out[2], out[3], s.coords.data(), s.scores.data(),
                       &s.bandwidth, &s.number, s.grid_x.data(), s.grid_y.data(), &s.n_x, &s.n_y,
                       &s.n_ind, s.mask.data());
}
void allelic_codom_rg(const Scene& s, Outputs& out) {
  systemic_allelic_codom_rg(out[0], out[1], s.coords.data(), s.dist.data(), s.genotypes.data(),
                            &s.bandwidth, &s.allele, &s.number, s.grid_x.data(), s.grid_y.data(),
                            &s.n_x, &s.n_y, &s.n_ind, s.mask.data());
}
void allelic_dom_rg(const Scene& s, Outputs& out) {
  systemic_allelic_dom_rg(out[0], out[1], out[2], out[3], s.coords.data(), s.dist.data(),
                          s.scores.data(), &s.bandwidth, &s.number, s.grid_x.data(),
                          s.grid_y.data(), &s.n_x, &s.n_y, &s.n_ind, s.mask.data());
}

}  // namespace

// The table is built once, on the first call, and the returned reference stays valid afterwards.
const std::vector<Driver>& drivers() {
  static const std::vector<Driver> table = {
      {"wombling_quantit", quantit},
      {"wombling_aflp", aflp},
      {"wombling_codo", codo},
      {"wombling_aflp_rg", aflp_rg},
      {"wombling_codo_rg", codo_rg},
      {"systemic_allelic_quantit", allelic_quantit},
      {"systemic_allelic_codom", allelic_codom},
      {"systemic_allelic_dom", allelic_dom},
      {"systemic_allelic_codom_rg", allelic_codom_rg},
      {"systemic_allelic_dom_rg", allelic_dom_rg},
  };
  return table;
}

}  // namespace zonaris::stress
