// A codominant description's genotypes one locus or one allele copy at a
// time, the same codes from the caller's doubles or from a compact form: what
// every part of the library that reads genotypes calls, so that no part
// needs a matrix of doubles.
#ifndef ZONARIS_SRC_ANALYSIS_GENOTYPES_LOCI_HPP
#define ZONARIS_SRC_ANALYSIS_GENOTYPES_LOCI_HPP

#include <vector>

#include "analysis/description.hpp"
#include "analysis/genotypes/panel.hpp"
#include "arrays.hpp"
#include "blocks/compact.hpp"

namespace zonaris::analysis::genotypes {

// Locus l's two genotype columns (2 n_ind codes): in the data, or decoded
// into `scratch`, which must have room for 2 n_ind doubles.
inline const double* locus_columns(const Description& d, Index l, double* scratch) noexcept {
  if (d.genotypes == nullptr) return d.data + 2 * widen(d.n_ind) * l;
  d.genotypes->columns(l, scratch);
  return scratch;
}

// Copy `copy` (0 or 1) of individual k at locus l.
inline double genotype(const Description& d, Index l, int copy, Index k) noexcept {
  if (d.genotypes == nullptr) return d.data[k + widen(d.n_ind) * (2 * l + copy)];
  return d.genotypes->code(l, copy, k);
}

// The core's lists of the carriers of each allele of loci first .. first +
// count - 1, each locus decoded in turn where the genotypes are compact; false
// (the lists holding nothing) when memory is short.
inline bool make_allele_lists(blocks::CompactLists& lists, const Description& d, Index first,
                              Index count) noexcept {
  const Index n = widen(d.n_ind);
  const int* n_alleles = d.n_alleles + first;
  // Allele codes run on across loci: the block's first is 1 past the codes
  // of the loci before it.
  Index first_code = 1;
  for (Index l = 0; l < first; ++l) first_code += d.n_alleles[l];
  if (d.genotypes == nullptr && first == 0)
    return lists.make_alleles(d.data, n, count, d.n_alleles);
  const Owned scratch(allocate_doubles(2 * n));
  if (!scratch || !lists.start_alleles(n, count, n_alleles, first_code)) return false;
  for (Index l = first; l < first + count; ++l) {
    // A locus without alleles has no codes to decode.
    lists.add_alleles(d.n_alleles[l] > 0 ? locus_columns(d, l, scratch.get()) : nullptr);
  }
  lists.finish_alleles();
  return true;
}

// The lists of the first n_loci loci.
inline bool make_allele_lists(blocks::CompactLists& lists, const Description& d,
                              Index n_loci) noexcept {
  return make_allele_lists(lists, d, 0, n_loci);
}

// One locus's columns held apart from the data (a selected locus, decoded
// once): at the data where there are doubles.
class HeldLocus {
 public:
  HeldLocus(const Description& d, Index l)
      : held_(d.genotypes != nullptr ? 2 * static_cast<std::size_t>(d.n_ind) : 0),
        columns_(locus_columns(d, l, held_.data())) {}
  HeldLocus(const HeldLocus&) = delete;
  HeldLocus& operator=(const HeldLocus&) = delete;
  // The first column; the second follows n_ind later.
  const double* columns() const noexcept { return columns_; }

 private:
  std::vector<double> held_;
  const double* columns_;
};

}  // namespace zonaris::analysis::genotypes

#endif
