// What a permutation test measures at a cell: the systemic magnitude of all
// variables of a sample, or the magnitude of one variable, exactly as the
// grid drivers compute it.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_STATISTIC_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_STATISTIC_HPP

namespace zonaris::analysis::permutation {

enum class Kind { quantitative, dominant, codominant };

// Which band of a single dominant locus is mapped.
enum class Band { absent, present };

struct Statistic {
  Kind kind = Kind::quantitative;
  int n_ind = 0;
  const double* data = nullptr;    // n_ind x n_var, or n_ind x n_col for genotypes
  int n_var = 0;                   // traits or dominant loci
  int n_col = 0;                   // genotype columns, two per locus
  const int* n_alleles = nullptr;  // n_col / 2 counts, none negative

  // A single variable instead of the systemic sum: the 0-based trait or
  // locus, and for genotypes the allele code counted, for dominant loci the
  // band.
  bool single = false;
  int variable = 0;
  int allele = 0;
  Band band = Band::present;
};

}  // namespace zonaris::analysis::permutation

#endif
