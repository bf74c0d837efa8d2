// The genotypes zonaris-map reads, held as the analysis library's compact
// codes rather than as doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zonaris_analysis.h"

namespace zmap {

// Codominant genotypes in the analysis library's compact form
// (zna_genotypes): per locus the first allele copies of the individuals, then
// their second; 0 missing, else the allele's number at its locus (its code
// minus the locus's first_code, plus one). A byte per copy, where doubles
// took eight; words once a locus has 255 alleles or more.
struct GenotypeCodes {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> words;  // in place of `bytes` once one is needed

  // Appends one locus's numbers, 2 n of them, at most n_alleles each.
  void append_locus(const std::uint32_t* numbers, std::size_t count, int n_alleles);
  bool empty() const { return bytes.empty() && words.empty(); }
  // The view the library reads, pointing at these codes (kept here so that
  // it lives as long as they do).
  const zna_genotypes* view(int n_ind, const std::vector<int>& n_alleles) const;

 private:
  mutable zna_genotypes view_{};
};

}  // namespace zmap
