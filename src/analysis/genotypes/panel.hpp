// The caller's compact genotypes (zna_genotypes), checked once and read as
// the double form's codes, one locus or one allele copy at a time, so that
// whatever reads genotypes sees the same codes from either form and no
// matrix of doubles is ever made.
#ifndef ZONARIS_SRC_ANALYSIS_GENOTYPES_PANEL_HPP
#define ZONARIS_SRC_ANALYSIS_GENOTYPES_PANEL_HPP

#include <cstdint>
#include <vector>

#include "arrays.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::genotypes {

class Panel {
 public:
  // Refuses (by the argument "genotypes", its field, and the locus and
  // individual) what cannot be read for n_ind individuals; counts the
  // alleles of a bed's loci.
  Panel(const zna_genotypes& genotypes, int n_ind);

  Index loci() const noexcept { return loci_; }
  // One count per locus: the caller's, or those a bed's loci carry.
  const int* n_alleles() const noexcept { return n_alleles_; }
  // BED2, DOSAGE: locus l's numbers of A2 and A1 (0: not carried).
  int a2_number(Index l) const noexcept { return bed_numbers_[2 * static_cast<std::size_t>(l)]; }
  int a1_number(Index l) const noexcept {
    return bed_numbers_[2 * static_cast<std::size_t>(l) + 1];
  }
  bool counted() const noexcept { return !counted_.empty(); }
  // Every locus's alleles together, which fits an int.
  int total_alleles() const noexcept { return total_; }

  // Locus l's two genotype columns as the double form holds them (the first
  // copies of the individuals, then their second; 0.0 missing, else the
  // allele's code), into out[0 .. 2 n_ind - 1].
  void columns(Index l, double* out) const noexcept;
  // Copy `copy` (0 or 1) of individual k at locus l, as columns writes it.
  double code(Index l, int copy, Index k) const noexcept;

 private:
  void number_alleles(Index l, bool a2, bool a1) noexcept;
  void count_bed_alleles();
  void count_dosage_alleles();
  std::uint8_t dosage(Index l, Index k) const noexcept;
  // Individual k's genotype at locus l as a bed's two bits (BED2, DOSAGE).
  unsigned genotype_bits(Index l, Index k) const noexcept;
  // The two codes (first copy, second copy) of bed genotype `bits` at locus l.
  void bed_pair(Index l, unsigned bits, double pair[2]) const noexcept;

  zna_genotypes g_;
  Index n_ = 0;
  Index loci_ = 0;
  Index stride_ = 0;
  Index individual_stride_ = 1;  // DOSAGE
  const int* n_alleles_ = nullptr;
  int total_ = 0;
  std::vector<int> counted_;       // bed: the alleles each locus carries
  std::vector<Index> first_code_;  // per locus: the code of its allele 1
  // bed, dosage: per locus, the numbers of A2 and A1 (0: none)
  std::vector<std::uint8_t> bed_numbers_;
};

}  // namespace zonaris::analysis::genotypes

#endif
