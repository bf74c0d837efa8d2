// Random samples for the driver tests: individuals on a map, a grid over it,
// a mask and observations of each kind, salted with the special values the
// drivers must carry through (missing codes, -0.0, NaN, far grid points).
#ifndef ZONARIS_TESTS_SUPPORT_SAMPLES_HPP
#define ZONARIS_TESTS_SUPPORT_SAMPLES_HPP

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace zonaris::test {

struct Sample {
  int n_ind = 0;
  int n_x = 0;
  int n_y = 0;
  int n_var = 0;  // traits or dominant loci
  int n_col = 0;  // codominant columns, possibly odd
  double bandwidth = 1.0;
  std::vector<double> coords, grid_x, grid_y, mask, dist;
  std::vector<double> traits, scores, genotypes;
  std::vector<int> n_alleles;

  std::size_t cells() const { return static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y); }
};

inline Sample random_sample(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  Sample s;
  s.n_ind = pick(1, 25);
  s.n_x = pick(1, 5);
  s.n_y = pick(1, 5);
  s.n_var = pick(1, 4);
  s.bandwidth = 0.2 + unit(random);
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t k = 0; k < 2 * n; ++k) s.coords.push_back(3.0 * unit(random));
  for (int i = 0; i < s.n_x; ++i) s.grid_x.push_back(3.0 * unit(random));
  for (int j = 0; j < s.n_y; ++j) s.grid_y.push_back(3.0 * unit(random));
  // A far grid position: every weight there underflows to 0.0.
  if (pick(0, 2) == 0) s.grid_x[0] = 1e4;

  const double excluded[] = {0.0, 0.5, 2.0, nan, std::nextafter(1.0, 0.0)};
  for (std::size_t c = 0; c < s.cells(); ++c) {
    s.mask.push_back(pick(0, 3) == 0 ? excluded[pick(0, 4)] : 1.0);
  }
  for (std::size_t e = 0; e < n * s.cells(); ++e) s.dist.push_back(4.0 * unit(random));

  for (std::size_t e = 0; e < n * static_cast<std::size_t>(s.n_var); ++e) {
    const int r = pick(0, 19);
    s.traits.push_back(r == 0 ? -1.0 : r == 1 ? -0.0 : r == 2 && seed % 5 == 0 ? nan
                                                     : 10.0 * unit(random) - 5.0);
    const double kinds[] = {0.0, 1.0, 0.0, 1.0, -0.0, -1.0, 2.0, 0.5, nan};
    s.scores.push_back(kinds[pick(0, 8)]);
  }

  const int loci = pick(0, 3);
  s.n_col = 2 * loci + pick(0, 1);  // an odd last column is never read
  int first = 1;
  for (int l = 0; l < loci; ++l) s.n_alleles.push_back(pick(1, 4));
  s.n_alleles.push_back(pick(1, 4));  // allele count of the odd column, not read
  s.genotypes.assign(n * static_cast<std::size_t>(s.n_col), 0.0);
  for (std::size_t l = 0; l < static_cast<std::size_t>(loci); ++l) {
    for (std::size_t column = 0; column < 2; ++column) {
      for (std::size_t k = 0; k < n; ++k) {
        // Codes of the locus, some missing; the last allele is sometimes
        // carried by nobody.
        const int code = pick(0, 6) == 0 ? 0 : first + pick(0, s.n_alleles[l] - 1);
        s.genotypes[k + n * (2 * l + column)] = code;
      }
    }
    first += s.n_alleles[l];
  }
  for (std::size_t k = 0; k < n && s.n_col % 2 == 1; ++k) {
    s.genotypes[k + n * static_cast<std::size_t>(s.n_col - 1)] = nan;
  }
  return s;
}

}  // namespace zonaris::test

#endif
