// Block summaries: the kernels give every variable's slope vectors for all
// cells of the block, a run of variables at a time; each cell's pair then
// takes them in the variables' order with the arithmetic of the cell-by-cell
// summaries (quantit.cpp, aflp.cpp, codo.cpp).
#include "systemic/block_summaries.hpp"

#include <utility>

#include "systemic/lanes.hpp"
#include "systemic/systemic.hpp"

namespace zonaris::systemic {

namespace {

// Variables (or loci) per kernel call: their slope rows stay in the
// second-level cache until the pairs take them.
constexpr Index kRun = 256;

Index run_end(Index first, Index count) noexcept {
  return count - first > kRun ? first + kRun : count;
}

void zero_pairs(double* pairs, int cells) noexcept {
  for (int e = 0; e < 2 * cells; ++e) pairs[e] = 0.0;
}

}  // namespace

bool TraitBlocks::make(const double* data, int n_ind, int n_var,
                       const blocks::Kernels& kernels) noexcept {
  if (n_ind <= 0 || n_var <= 0) return false;
  kernels_ = &kernels;
  n_ = widen(n_ind);
  n_var_ = widen(n_var);
  out_.allocate(kRun * 2 * kernels.cells);
  if (!out_ || !traits_.make(data, n_, n_var_)) {
    out_.reset();
    return false;
  }
  values_ = traits_.values.get();
  return true;
}

bool TraitBlocks::share(const TraitBlocks& made) noexcept {
  if (made.values_ == nullptr) return false;
  out_.allocate(kRun * 2 * made.kernels_->cells);
  if (!out_) return false;
  kernels_ = made.kernels_;
  n_ = made.n_;
  n_var_ = made.n_var_;
  values_ = made.values_;
  return true;
}

bool TraitBlocks::accepts(const double* slopes) const noexcept {
  // v * 0.0 is a zero for every finite v and NaN for infinities and NaN, and
  // a NaN stays in a sum: four running sums of those products, each pair of
  // lanes an (x, y) column, are all zeros exactly when every entry is finite.
  using lanes::Pair;
  const Pair zero = lanes::zero();
  Pair probe[4] = {zero, zero, zero, zero};
  Index k = 0;
  for (; k + 4 <= n_; k += 4) {
    for (Index j = 0; j < 4; ++j) {
      probe[j] = lanes::add(probe[j], lanes::mul(lanes::load(slopes + 2 * (k + j)), zero));
    }
  }
  for (; k < n_; ++k)
    probe[0] = lanes::add(probe[0], lanes::mul(lanes::load(slopes + 2 * k), zero));
  const Pair all = lanes::add(lanes::add(probe[0], probe[1]), lanes::add(probe[2], probe[3]));
  return lanes::x_of(all) == 0.0 && lanes::y_of(all) == 0.0;
}

void TraitBlocks::summarize(const double* t, double* pairs) const noexcept {
  const int cells = kernels_->cells;
  const Index row = 2 * cells;
  double* out = out_.get();
  zero_pairs(pairs, cells);
  for (Index v = 0; v < n_var_; v = run_end(v, n_var_)) {
    const Index count = run_end(v, n_var_) - v;
    kernels_->traits(t, n_, values_ + n_ * v, count, out);
    for (int b = 0; b < cells; ++b) {
      double* pair = pairs + 2 * b;
      for (Index e = 0; e < count; ++e) {
        add_variable(pair, out[row * e + 2 * b], out[row * e + 2 * b + 1]);
      }
    }
  }
  for (int b = 0; b < cells; ++b) pairs[2 * b + 1] /= static_cast<double>(2 * n_var_);
}

bool ListBlocks::hold(const blocks::Kernels& kernels, Index n, bool bands,
                      double divisor) noexcept {
  kernels_ = &kernels;
  n_ = n;
  bands_ = bands;
  divisor_ = divisor;
  if (scratch(lists_)) {
    data_ = &lists_;
    return true;
  }
  lists_ = blocks::CompactLists{};
  return false;
}

bool ListBlocks::share(const ListBlocks& made) noexcept {
  if (made.data_ == nullptr) return false;
  kernels_ = made.kernels_;
  if (!scratch(*made.data_)) return false;
  n_ = made.n_;
  bands_ = made.bands_;
  divisor_ = made.divisor_;
  data_ = made.data_;
  return true;
}

bool ListBlocks::scratch(const blocks::CompactLists& lists) noexcept {
  out_.allocate(lists.rows_needed * 2 * kernels_->cells);
  cursors_.reset(allocate_array<std::uint32_t>(lists.rows_needed));
  if (out_ && cursors_) return true;
  out_.reset();
  cursors_.reset();
  return false;
}

void ListBlocks::summarize(const double* t, double* pairs) const noexcept {
  zero_pairs(pairs, kernels_->cells);
  accumulate(t, pairs, true);
}

void ListBlocks::release() noexcept {
  data_ = nullptr;
  lists_ = blocks::CompactLists{};
  out_.reset();
  cursors_.reset();
}

void ListBlocks::accumulate(const double* t, double* pairs, bool last) const noexcept {
  const int cells = kernels_->cells;
  const Index row = 2 * cells;
  double* out = out_.get();
  const blocks::CompactLists& lists = *data_;
  const blocks::LocusCodes* loci = lists.loci.get();
  for (Index l = 0; l < lists.n_loci; l = lists.run_end(l)) {
    const Index end = lists.run_end(l);
    kernels_->alleles(t, n_, loci + l, end - l, out, cursors_.get());
    for (int b = 0; b < cells; ++b) {
      double* pair = pairs + 2 * b;
      for (Index locus = l; locus < end; ++locus) {
        const double* slots = out + row * loci[locus].out + 2 * b;
        if (bands_) {
          add_band_locus(pair, slots[0], slots[1], slots[row], slots[row + 1]);
          continue;
        }
        // Every slot counts, also one nobody carries (see add_locus in codo.cpp).
        for (Index a = 0; a < loci[locus].n_slots; ++a) {
          add_variable(pair, slots[row * a], slots[row * a + 1]);
        }
      }
    }
  }
  if (!last) return;
  for (int b = 0; b < cells; ++b) pairs[2 * b + 1] /= divisor_;
}

bool BandBlocks::make(const double* data, int n_ind, int n_var,
                      const blocks::Kernels& kernels) noexcept {
  if (n_ind <= 0 || n_var <= 0) return false;
  const Index n_loci = widen(n_var);
  return lists_.make_bands(data, widen(n_ind), n_loci) &&
         hold(kernels, widen(n_ind), true, static_cast<double>(4 * n_loci));
}

bool AlleleBlocks::make(const double* data, int n_ind, int n_col, int n_alleles_total,
                        const int* n_alleles, const blocks::Kernels& kernels) noexcept {
  const Index n_loci = n_col >= 2 ? widen(n_col / 2) : 0;
  if (n_ind <= 0 || n_loci == 0) return false;
  // A negative allele count fails the summary as a whole: left to the cells.
  for (Index l = 0; l < n_loci; ++l) {
    if (n_alleles[l] < 0) return false;
  }
  return lists_.make_alleles(data, widen(n_ind), n_loci, n_alleles) &&
         hold(kernels, widen(n_ind), false, static_cast<double>(2 * widen(n_alleles_total)));
}

bool AlleleBlocks::take(blocks::CompactLists&& lists, int n_ind, int n_alleles_total,
                        const blocks::Kernels& kernels) noexcept {
  lists_ = std::move(lists);
  return lists_.n_loci > 0 &&
         hold(kernels, widen(n_ind), false, static_cast<double>(2 * widen(n_alleles_total)));
}

}  // namespace zonaris::systemic
