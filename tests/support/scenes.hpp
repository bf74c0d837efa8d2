// Scenes: georeferenced individuals with observations of every kind, a grid
// over them, a mask and per-cell distances, as every suite feeds the drivers.
// One Scene type and its generators, each with its own fixed draws:
//  - random_sample: small maps salted with the special values the drivers
//    must carry through (missing codes, -0.0, NaN, far grid points);
//  - random_scene: every size the drivers take, from nothing (no individual,
//    an empty or negative grid) to a few dozen individuals on a 10 x 10 grid;
//  - microsatellites, snps, quantitative, dominant: field-sized samples with
//    spatially structured observations, as the benchmarks run them.
#ifndef ZONARIS_TESTS_SUPPORT_SCENES_HPP
#define ZONARIS_TESTS_SUPPORT_SCENES_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/drivers.hpp"

namespace zonaris::test {

struct Scene {
  std::string label;  // a field sample's short name, e.g. "b_snp"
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
// (c) quantitative: 1,000 individuals, 50 traits.
Scene quantitative(int grid);
// (d) dominant: 2,000 individuals, 500 loci.
Scene dominant(int grid);

}  // namespace zonaris::test

#endif
