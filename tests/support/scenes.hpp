// Scenes: georeferenced individuals with observations of every kind, a grid
// over them, a mask and per-cell distances, as every suite feeds the drivers.
// One Scene type and its generators, each with its own fixed draws:
//  - random_sample: small maps salted with the special values the drivers
//    must carry through (missing codes, -0.0, NaN, far grid points);
//  - random_scene: every size the drivers take, from nothing (no individual,
//    an empty or negative grid) to a few dozen individuals on a 10 x 10 grid;
//  - microsatellites, snps, quantitative, dominant: field-sized samples with
//    spatially structured observations, as the benchmarks run them;
//  - two_populations: a sample with a known boundary;
//  - special_map and SpecialDraws: maps and observations for the fast
//    kernels, mostly ordinary values with, at a chosen rate, every special
//    value a kernel must mask or carry (signed zeros, NaN, infinities,
//    subnormals, codes out of range or not whole).
#ifndef ZONARIS_TESTS_SUPPORT_SCENES_HPP
#define ZONARIS_TESTS_SUPPORT_SCENES_HPP

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/drivers.hpp"

namespace zonaris::test {

struct Scene {
  std::string label;               // a field sample's short name, e.g. "b_snp"
  Kind kind = Kind::quantitative;  // a field sample's kind of data
  int n_ind = 0;
  int n_x = 0;
  int n_y = 0;
  int n_var = 0;   // traits or dominant loci; a field sample's codominant loci
  int n_col = 0;   // codominant columns, possibly odd
  int number = 1;  // trait or locus of the single-variable drivers, possibly < 1
  int allele = 1;
  double bandwidth = 1.0;
  std::vector<double> coords, grid_x, grid_y, mask, dist;
  std::vector<double> traits, scores, genotypes;
  std::vector<int> n_alleles;
  int n_alleles_total = 0;     // field samples
  int admitted_cells = 0;      // field samples
  std::vector<double> slopes;  // field samples: the operator at the centre of the area

  std::size_t cells() const;
  bool any_admitted() const;
  // The same individuals and variables on a one-cell grid at (grid_x[0],
  // grid_y[0]) with the first cell's distances, admitted.
  Scene one_cell() const;
  // The observations a driver of that kind reads.
  const std::vector<double>& data(Kind of) const;
  // The arguments of a call of `driver` on this scene.
  Inputs inputs(const Driver& driver) const;
  // The arguments of a summary of this field sample's data at its centre.
  SummaryInputs summary_inputs() const;
};

Scene random_sample(std::uint64_t seed);
Scene random_scene(std::uint64_t seed);

// (a) codominant microsatellites: 200 individuals, 20 loci of 10 alleles.
Scene microsatellites(int grid);
// (b) codominant SNPs: 2,000 individuals, 1,000 biallelic loci.
Scene snps(int grid);
// Biallelic SNPs at any size, with the structure of (b): for timing a whole
// bandwidth search.
Scene snp_panel(int n_ind, int n_loci, int grid);
// (c) quantitative: 1,000 individuals, 50 traits.
Scene quantitative(int grid);
// (d) dominant: 2,000 individuals, 500 loci.
Scene dominant(int grid);

// A sample with a known boundary, for the permutation test: two populations
// meeting along x = 5 on a 10 x 10 map (population 0 west of the line),
// genotyped at 12 loci of 4 alleles whose frequencies differ between them, no
// value missing. The grid is left empty.
Scene two_populations(int n_ind, std::uint64_t seed);

constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN payloads. Which of two NaN operands an operation passes on is not
// fixed by IEEE 754, and compilers swap the operands of + and * freely, so no
// two builds promise the same payload where NaNs of different bits meet. With
// one NaN in the inputs, the very one the processor makes for 0 * inf, every
// NaN of the computation has those bits and results are compared exactly; a
// second run mixes in another NaN and then only asks NaN for NaN.
inline double made_nan() {
  volatile double zero = 0.0;
  return zero * kInf;
}
inline double other_nan() {
  const double made = made_nan();
  return std::signbit(made) ? std::numeric_limits<double>::quiet_NaN() : -made;
}

enum class Nans { one, mixed };

// Draws for the fast kernels' differential tests: ordinary values and, at a
// given rate, the special ones each kernel must mask or carry through.
class SpecialDraws {
 public:
  explicit SpecialDraws(unsigned seed, Nans nans = Nans::one) : engine_(seed), nans_(nans) {}

  double quiet_nan() { return nans_ == Nans::mixed && chance(0.5) ? other_nan() : made_nan(); }

  int count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
  double real() { return std::uniform_real_distribution<double>(-3, 3)(engine_); }

  template <class T>
  T pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(count(0, static_cast<int>(from.size()) - 1))];
  }

  // Operator entries: mostly ordinary, sometimes a value that tests the
  // masking (signed zeros, NaN, infinities, subnormals, exactly -1.0).
  std::vector<double> slopes(int n_ind, double special) {
    std::vector<double> s(2 * static_cast<std::size_t>(n_ind));
    for (double& v : s) {
      v = chance(special) ? pick<double>({0.0, -0.0, quiet_nan(), made_nan(), kInf, -kInf, 4.9e-324,
                                          -1.0, 1e308})
                          : real();
    }
    return s;
  }

  std::vector<double> traits(int n_ind, int n_var, double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_var));
    for (double& v : d) {
      v = chance(special) ? pick<double>({-1.0, -1.0, -1.0, 0.0, -0.0, quiet_nan(), made_nan(),
                                          kInf, -kInf, std::nextafter(-1.0, 0.0), -1.5, 1e300})
                          : real();
    }
    return d;
  }

  std::vector<double> scores(int n_ind, int n_var, double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_var));
    for (double& v : d) {
      v = chance(special) ? pick<double>({-1.0, 2.0, 0.5, -0.0, quiet_nan(), kInf,
                                          std::nextafter(1.0, 2.0), std::nextafter(0.0, 1.0)})
                          : (chance(0.5) ? 1.0 : 0.0);
    }
    return d;
  }

  // Allele counts drawn so that runs of equal small counts (the register
  // kernel's blocks) and of large counts both occur, broken at random.
  std::vector<int> alleles(int n_loci) {
    std::vector<int> a;
    while (static_cast<int>(a.size()) < n_loci) {
      const int value = pick<int>({0, 1, 2, 2, 3, 4, 5, 10});
      const int run = count(1, 9);
      for (int r = 0; r < run && static_cast<int>(a.size()) < n_loci; ++r) a.push_back(value);
    }
    return a;
  }

  std::vector<double> genotypes(int n_ind, int n_col, const std::vector<int>& n_alleles,
                                double special) {
    std::vector<double> d(static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(n_col));
    int first = 1;
    for (int column = 0; column < n_col; ++column) {
      const int l = column / 2;
      const int na =
          l < static_cast<int>(n_alleles.size()) ? n_alleles[static_cast<std::size_t>(l)] : 1;
      for (int k = 0; k < n_ind; ++k) {
        double code = na > 0 ? first + count(0, na - 1) : 0.0;
        if (chance(special)) {
          code = pick<double>({0.0, -0.0, first - 1.0, static_cast<double>(first + na), first + 0.5,
                               first + std::nextafter(0.0, 1.0), -3.0, quiet_nan(), kInf, -kInf,
                               1e300, -9223372036854775808.0,
                               std::nextafter(static_cast<double>(first), 0.0)});
        }
        d[static_cast<std::size_t>(k) +
          static_cast<std::size_t>(n_ind) * static_cast<std::size_t>(column)] = code;
      }
      if (column % 2 == 1) first += na;
    }
    return d;
  }

 private:
  std::mt19937 engine_;
  Nans nans_;
};

// A map for the fast kernels' driver tests, drawn from `in`: n_ind
// individuals on a grid of up to 4 x 4 (possibly empty), a mask that
// sometimes holds NaN or values near 1.0, and now and then a bandwidth so
// small that every weight underflows. Observations are drawn separately.
Scene special_map(SpecialDraws& in, int n_ind);

}  // namespace zonaris::test

#endif
