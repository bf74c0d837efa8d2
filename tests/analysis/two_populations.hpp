// A seeded simulated sample with a known boundary: two populations of
// diploid individuals on either side of the line x = 5 of a 10 x 10 map,
// genotyped at microsatellite-like loci whose allele frequencies differ
// between them. Drawn with the permutation generator's own hash, so the
// sample is the same on every platform.
#ifndef ZONARIS_TESTS_ANALYSIS_TWO_POPULATIONS_HPP
#define ZONARIS_TESTS_ANALYSIS_TWO_POPULATIONS_HPP

#include <cstdint>
#include <vector>

#include "analysis/permutation/generator.hpp"

namespace zonaris::test {

struct TwoPopulations {
  static constexpr int kLoci = 12;
  static constexpr int kAlleles = 4;
  int n_ind = 0;
  std::vector<double> coords;     // all x, then all y
  std::vector<double> genotypes;  // n_ind x 2 kLoci
  std::vector<int> n_alleles = std::vector<int>(kLoci, kAlleles);
  std::vector<int> population;    // 0 west of x = 5, 1 east

  // The coordinates handed out again at random among the individuals: no
  // spatial structure is left.
  void shuffle_coordinates(std::uint64_t seed) {
    const analysis::permutation::Shuffler shuffler(n_ind);
    std::vector<int> source(static_cast<std::size_t>(n_ind));
    shuffler.permutation(seed, 0, source.data());
    const std::vector<double> before = coords;
    const auto n = static_cast<std::size_t>(n_ind);
    for (std::size_t k = 0; k < n; ++k) {
      coords[k] = before[static_cast<std::size_t>(source[k])];
      coords[k + n] = before[static_cast<std::size_t>(source[k]) + n];
    }
  }
};

inline TwoPopulations two_populations(int n_ind, std::uint64_t seed) {
  std::uint64_t counter = seed * 0x100000000ULL;
  const auto uniform = [&counter] {
    return static_cast<double>(analysis::permutation::mix(counter++) >> 11) * 0x1.0p-53;
  };
  // Allele frequencies, cumulative, of the west and of the east population.
  const double cumulative[2][TwoPopulations::kAlleles] = {{0.55, 0.85, 0.95, 1.0},
                                                          {0.05, 0.15, 0.45, 1.0}};
  TwoPopulations s;
  s.n_ind = n_ind;
  const auto n = static_cast<std::size_t>(n_ind);
  s.coords.resize(2 * n);
  s.genotypes.resize(n * 2 * TwoPopulations::kLoci);
  for (std::size_t k = 0; k < n; ++k) {
    s.coords[k] = 10.0 * uniform();
    s.coords[k + n] = 10.0 * uniform();
    s.population.push_back(s.coords[k] < 5.0 ? 0 : 1);
  }
  for (std::size_t l = 0; l < TwoPopulations::kLoci; ++l) {
    for (std::size_t column = 0; column < 2; ++column) {
      for (std::size_t k = 0; k < n; ++k) {
        const double* f = cumulative[s.population[k]];
        const double u = uniform();
        int a = 0;
        while (a + 1 < TwoPopulations::kAlleles && u >= f[a]) ++a;
        s.genotypes[k + n * (2 * l + column)] =
            static_cast<double>(1 + TwoPopulations::kAlleles * static_cast<int>(l) + a);
      }
    }
  }
  return s;
}

}  // namespace zonaris::test

#endif
