// Systemic summaries of a block of cells: the same pairs as systemic.hpp's,
// one per cell, from the block's interleaved operators (see blocks.hpp). Each
// holds the compact copy of the data for the whole driver call; `make` returns
// false, holding nothing, when memory is short or when the inputs are of a
// kind only the cell-by-cell summary handles.
//
// A summary writes into scratch of its own, so threads cannot share one; a
// caller that runs blocks on several threads makes the compact copy once and
// gives each thread a summary that `share`s it: the thread's own scratch over
// the made summary's data, which must outlive it. `share` returns false,
// holding nothing, when the made one holds nothing or memory is short.
#ifndef ZONARIS_SRC_SYSTEMIC_BLOCK_SUMMARIES_HPP
#define ZONARIS_SRC_SYSTEMIC_BLOCK_SUMMARIES_HPP

#include <cstdint>

#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"
#include "blocks/compact.hpp"

namespace zonaris::systemic {

class TraitBlocks {
 public:
  static constexpr int kValues = 2;
  bool make(const double* data, int n_ind, int n_var, const blocks::Kernels& kernels) noexcept;
  bool share(const TraitBlocks& made) noexcept;
  // Only finite operators: against them a zero in place of a missing value
  // adds nothing.
  bool accepts(const double* slopes) const noexcept;
  // pairs: 2 per cell of the block.
  void summarize(const double* t, double* pairs) const noexcept;

 private:
  const blocks::Kernels* kernels_ = nullptr;
  blocks::CompactTraits traits_;
  const double* values_ = nullptr;  // traits_'s, or the shared summary's
  blocks::AlignedDoubles out_;
  Index n_ = 0;
  Index n_var_ = 0;
};

// Dominant or codominant data as lists of carriers (see compact.hpp).
class ListBlocks {
 public:
  static constexpr int kValues = 2;
  ListBlocks() = default;
  // data_ may point into the summary itself.
  ListBlocks(const ListBlocks&) = delete;
  ListBlocks& operator=(const ListBlocks&) = delete;
  bool accepts(const double*) const noexcept { return true; }
  void summarize(const double* t, double* pairs) const noexcept;
  // The same sums continued: each cell's pair holds on entry the sums of the
  // loci before these lists' (a block of a longer panel), and the direction
  // sum is divided only when `last`, so blocks taken in order give the bits
  // of summarize over all loci at once.
  void accumulate(const double* t, double* pairs, bool last) const noexcept;
  bool share(const ListBlocks& made) noexcept;
  // Frees the lists and scratch held, before the next block's are made.
  void release() noexcept;

 protected:
  // Takes the lists made, and the memory of the kernels' output; false (and
  // nothing held) when that memory is short.
  bool hold(const blocks::Kernels& kernels, Index n, bool bands, double divisor) noexcept;
  blocks::CompactLists lists_;

 private:
  // Allocates the scratch for `lists`; false (and none held) when short.
  bool scratch(const blocks::CompactLists& lists) noexcept;

  const blocks::Kernels* kernels_ = nullptr;
  const blocks::CompactLists* data_ = nullptr;  // lists_, or the shared summary's
  blocks::AlignedDoubles out_;
  OwnedArray<std::uint32_t> cursors_;
  Index n_ = 0;
  bool bands_ = false;    // a dominant locus's two slots are its band states
  double divisor_ = 1.0;  // of the direction sum
};

class BandBlocks : public ListBlocks {
 public:
  bool make(const double* data, int n_ind, int n_var, const blocks::Kernels& kernels) noexcept;
};

class AlleleBlocks : public ListBlocks {
 public:
  bool make(const double* data, int n_ind, int n_col, int n_alleles_total, const int* n_alleles,
            const blocks::Kernels& kernels) noexcept;
  // The same over lists made elsewhere (CompactLists::start_alleles), taken.
  bool take(blocks::CompactLists&& lists, int n_ind, int n_alleles_total,
            const blocks::Kernels& kernels) noexcept;
};

}  // namespace zonaris::systemic

#endif
