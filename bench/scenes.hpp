// Synthetic samples at the sizes the benchmarks run: georeferenced
// individuals with spatially structured observations, a few percent missing,
// a grid over the sampled area and the slope operator of its centre cell.
#ifndef ZONARIS_BENCH_SCENES_HPP
#define ZONARIS_BENCH_SCENES_HPP

#include <string>
#include <vector>

namespace zonaris::bench {

enum class Kind { quantitative, dominant, codominant };

struct Scene {
  std::string label;  // short name used in benchmark names, e.g. "b_snp"
  Kind kind;
  int n_ind = 0;
  int n_var = 0;  // traits, dominant loci, or codominant loci
  int n_col = 0;  // genotype columns (codominant only)
  std::vector<int> n_alleles;
  int n_alleles_total = 0;
  std::vector<double> coords;
  std::vector<double> data;

  int n_x = 0;
  int n_y = 0;
  std::vector<double> grid_x;
  std::vector<double> grid_y;
  std::vector<double> mask;
  std::vector<double> dist;  // n_ind distances per cell, for the distance drivers
  double bandwidth = 0.0;
  int admitted_cells = 0;

  std::vector<double> slopes;  // operator of the grid's centre cell
};

// (a) codominant microsatellites: 200 individuals, 20 loci of 10 alleles.
Scene microsatellites(int grid);
// (b) codominant SNPs: 2,000 individuals, 1,000 biallelic loci.
Scene snps(int grid);
// Biallelic SNPs at any size, with the structure of (b), for the timing of a
// whole bandwidth search.
Scene snp_panel(int n_ind, int n_loci, int grid);
// (c) quantitative: 1,000 individuals, 50 traits.
Scene quantitative(int grid);
// (d) dominant: 2,000 individuals, 500 loci.
Scene dominant(int grid);

}  // namespace zonaris::bench

#endif
