// The variables of the single-variable drivers: one trait, the count of one
// allele at one codominant locus, or the two score indicators of one dominant
// locus. Each writes its magnitude and direction at a cell from the cell's
// slope operator, or marks the cell as failed; for a block of cells it gives
// every cell's slope vectors in one pass over the variable (block_slopes) and
// writes one cell's from them (write).
#ifndef ZONARIS_SRC_SURFACES_VARIABLES_HPP
#define ZONARIS_SRC_SURFACES_VARIABLES_HPP

#include <type_traits>

#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "regression/regression.hpp"

namespace zonaris::surfaces {

struct Slope {
  double x = 0.0;
  double y = 0.0;
};

struct Surface {
  double* magnitude;
  double* angle;

  void zero(Index c) const noexcept {
    magnitude[c] = 0.0;
    angle[c] = 0.0;
  }
  void fail(Index c) const noexcept {
    magnitude[c] = -1.0;
    angle[c] = regression::direction(0.0, 0.0);
  }
  void write(Index c, Slope s) const noexcept {
    magnitude[c] = regression::magnitude(s.x, s.y);
    angle[c] = regression::direction(s.x, s.y);
  }
};

// A block's sums: for every individual k in ascending order, term(width,
// sums, row) with row k of the block's operators (see blocks.hpp; two doubles
// per cell). Each lane of the sums is one cell's x or y sum in the cell's own
// order; the width (the row's doubles) is a compile-time constant so that the
// lanes vectorise. Blocks hold 4, 8 or 16 cells, the sizes the kernels take.
template <class Term>
void block_sums(const double* t, Index n, int cells, const Term& term) noexcept {
  if (cells == 16) {
    for (Index k = 0; k < n; ++k) term(std::integral_constant<Index, 32>{}, k, t + 32 * k);
  } else if (cells == 8) {
    for (Index k = 0; k < n; ++k) term(std::integral_constant<Index, 16>{}, k, t + 16 * k);
  } else {
    for (Index k = 0; k < n; ++k) term(std::integral_constant<Index, 8>{}, k, t + 8 * k);
  }
}

// Adds individual k's operator column to a slope.
inline void add_column(Slope& slope, const double* slopes, Index k) noexcept {
  slope.x += slopes[2 * k];
  slope.y += slopes[2 * k + 1];
}

// What a variable of one surface pair does with a cell besides mapping it.
class OneSurface {
 public:
  static constexpr int kValues = 2;  // a block's slope vector of a cell

  explicit OneSurface(Surface out) noexcept : out_(out) {}
  void zero(Index c) const noexcept { out_.zero(c); }
  void fail(Index c) const noexcept { out_.fail(c); }
  void write(Index c, const double* slope) const noexcept { out_.write(c, {slope[0], slope[1]}); }

 protected:
  Surface out_;
};

class Trait : public OneSurface {
 public:
  Trait(Surface out, const double* values, int n_ind) noexcept
      : OneSurface(out), values_(values), n_(widen(n_ind)) {}

  // The block's slope vectors, cell b's at 2b of `out`.
  void block_slopes(const double* t, int cells, double* out) const noexcept {
    double sum[2 * blocks::kMaxCells] = {};
    const double* values = values_;
    block_sums(t, n_, cells, [&](auto width, Index k, const double* row) {
      const double v = values[k];
      if (v == -1.0) return;
      for (Index e = 0; e < decltype(width)::value; ++e) sum[e] += row[e] * v;
    });
    for (int e = 0; e < 2 * cells; ++e) out[e] = sum[e];
  }

  void map(Index c, const double* slopes) const noexcept {
    Slope s;
    for (Index k = 0; k < n_; ++k) {
      const double v = values_[k];
      if (v == -1.0) continue;  // missing: the term drops, the individual stays fitted
      s.x += slopes[2 * k] * v;
      s.y += slopes[2 * k + 1] * v;
    }
    out_.write(c, s);
  }

 private:
  const double* values_;
  Index n_;
};

class AlleleCount : public OneSurface {
 public:
  AlleleCount(Surface out, const double* genotypes, int n_ind, int allele) noexcept
      : OneSurface(out), genotypes_(genotypes), n_(widen(n_ind)),
        code_(static_cast<double>(allele)) {}

  void block_slopes(const double* t, int cells, double* out) const noexcept {
    double sum[2 * blocks::kMaxCells] = {};
    for (Index column = 0; column < 2; ++column) {
      const double* codes = genotypes_ + n_ * column;
      const double code = code_;
      block_sums(t, n_, cells, [&](auto width, Index k, const double* row) {
        if (codes[k] != code) return;
        for (Index e = 0; e < decltype(width)::value; ++e) sum[e] += row[e];
      });
    }
    for (int e = 0; e < 2 * cells; ++e) out[e] = sum[e];
  }

  void map(Index c, const double* slopes) const noexcept {
    // One pass per genotype column: a homozygote counts twice, once in each.
    Slope s;
    for (Index column = 0; column < 2; ++column) {
      const double* codes = genotypes_ + n_ * column;
      for (Index k = 0; k < n_; ++k) {
        if (codes[k] == code_) add_column(s, slopes, k);
      }
    }
    out_.write(c, s);
  }

 private:
  const double* genotypes_;
  Index n_;
  double code_;
};

class BandStates {
 public:
  static constexpr int kValues = 4;

  BandStates(Surface present, Surface absent, const double* scores, int n_ind) noexcept
      : present_(present), absent_(absent), scores_(scores), n_(widen(n_ind)) {}

  // Cell b's band-absent slope at 4b, its band-present slope at 4b + 2.
  void block_slopes(const double* t, int cells, double* out) const noexcept {
    double absent[2 * blocks::kMaxCells] = {};
    double present[2 * blocks::kMaxCells] = {};
    const double* scores = scores_;
    block_sums(t, n_, cells, [&](auto width, Index k, const double* row) {
      const double s = scores[k];
      for (Index e = 0; e < decltype(width)::value; ++e) {
        absent[e] += s == 0.0 ? row[e] : 0.0;
        present[e] += s == 1.0 ? row[e] : 0.0;
      }
    });
    for (int b = 0; b < cells; ++b) {
      out[4 * b] = absent[2 * b];
      out[4 * b + 1] = absent[2 * b + 1];
      out[4 * b + 2] = present[2 * b];
      out[4 * b + 3] = present[2 * b + 1];
    }
  }
  void write(Index c, const double* slopes) const noexcept {
    absent_.write(c, {slopes[0], slopes[1]});
    present_.write(c, {slopes[2], slopes[3]});
  }

  void zero(Index c) const noexcept {
    absent_.zero(c);
    present_.zero(c);
  }
  // Both pairs of surfaces are marked: 0.0 in the band-present magnitude would
  // read as a flat cell rather than a failed one.
  void fail(Index c) const noexcept {
    absent_.fail(c);
    present_.fail(c);
  }
  void map(Index c, const double* slopes) const noexcept {
    Slope s0;
    Slope s1;
    // Scores of 0.0 and 1.0 alternate at random, so a branch per score is
    // mispredicted about every other individual. Both classes take a term at
    // every k, +0.0 where the score is not theirs: a sum started at +0.0 is
    // never -0.0, so adding +0.0 leaves its bits as skipping would.
    for (Index k = 0; k < n_; ++k) {
      const double s = scores_[k];
      const double x = slopes[2 * k];
      const double y = slopes[2 * k + 1];
      s0.x += s == 0.0 ? x : 0.0;
      s0.y += s == 0.0 ? y : 0.0;
      s1.x += s == 1.0 ? x : 0.0;
      s1.y += s == 1.0 ? y : 0.0;
    }
    absent_.write(c, s0);
    present_.write(c, s1);
  }

 private:
  Surface present_;
  Surface absent_;
  const double* scores_;
  Index n_;
};

// A variable's block summary for a cell queue (cell_blocks.hpp): every
// operator will do, and the variable is read as it is, with no compact copy.
template <class Variable>
struct VariableBlocks {
  static constexpr int kValues = Variable::kValues;
  const Variable& variable;
  int cells;

  bool accepts(const double*) const noexcept { return true; }
  void summarize(const double* t, double* values) const noexcept {
    variable.block_slopes(t, cells, values);
  }
};

// Column `number` (1-based) of an n_ind-row matrix, or nullptr when there is
// none before it to point at. With no rows nothing is read, and no offset may
// be formed from `data` (which may then be null).
inline const double* column(const double* data, int n_ind, Index number) noexcept {
  if (number < 1) return nullptr;
  return n_ind > 0 ? data + widen(n_ind) * (number - 1) : data;
}

}  // namespace zonaris::surfaces

#endif
