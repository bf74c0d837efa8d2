// Systemic summaries of a block of cells: the same pairs as systemic.hpp's,
// one per cell, from the block's interleaved operators (see blocks.hpp). Each
// holds the compact copy of the data for the whole driver call; `make` returns
// false, holding nothing, when memory is short or when the inputs are of a
// kind only the cell-by-cell summary handles.
#ifndef ZONARIS_SRC_SYSTEMIC_BLOCK_SUMMARIES_HPP
#define ZONARIS_SRC_SYSTEMIC_BLOCK_SUMMARIES_HPP

#include <cstdint>

#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "blocks/compact.hpp"

namespace zonaris::systemic {

class TraitBlocks {
 public:
  static constexpr int kValues = 2;
  bool make(const double* data, int n_ind, int n_var, const blocks::Kernels& kernels) noexcept;
  // Only finite operators: against them a zero in place of a missing value
  // adds nothing.
  bool accepts(const double* slopes) const noexcept;
  // pairs: 2 per cell of the block.
  void summarize(const double* t, double* pairs) const noexcept;

 private:
  const blocks::Kernels* kernels_ = nullptr;
  blocks::CompactTraits traits_;
  Owned out_;
  Index n_ = 0;
  Index n_var_ = 0;
};

class BandBlocks {
 public:
  static constexpr int kValues = 2;
  bool make(const double* data, int n_ind, int n_var, const blocks::Kernels& kernels) noexcept;
  bool accepts(const double*) const noexcept { return true; }
  void summarize(const double* t, double* pairs) const noexcept;

 private:
  const blocks::Kernels* kernels_ = nullptr;
  blocks::CompactLists bands_;
  Owned out_;
  OwnedArray<std::uint32_t> cursors_;
  Index n_ = 0;
  Index n_loci_ = 0;
};

class AlleleBlocks {
 public:
  static constexpr int kValues = 2;
  bool make(const double* data, int n_ind, int n_col, int n_alleles_total, const int* n_alleles,
            const blocks::Kernels& kernels) noexcept;
  bool accepts(const double*) const noexcept { return true; }
  void summarize(const double* t, double* pairs) const noexcept;

 private:
  const blocks::Kernels* kernels_ = nullptr;
  blocks::CompactLists alleles_;
  Owned out_;
  OwnedArray<std::uint32_t> cursors_;
  Index n_ = 0;
  int n_alleles_total_ = 0;
};

}  // namespace zonaris::systemic

#endif
