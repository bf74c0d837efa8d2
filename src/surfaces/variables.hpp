// The variables of the single-variable drivers: one trait, the count of one
// allele at one codominant locus, or the two score indicators of one dominant
// locus. Each writes its magnitude and direction at a cell from the cell's
// slope operator, or marks the cell as failed.
#ifndef ZONARIS_SRC_SURFACES_VARIABLES_HPP
#define ZONARIS_SRC_SURFACES_VARIABLES_HPP

#include "arrays.hpp"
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

// Adds individual k's operator column to a slope.
inline void add_column(Slope& slope, const double* slopes, Index k) noexcept {
  slope.x += slopes[2 * k];
  slope.y += slopes[2 * k + 1];
}

class Trait {
 public:
  Trait(Surface out, const double* values, int n_ind) noexcept
      : out_(out), values_(values), n_(widen(n_ind)) {}

  void zero(Index c) const noexcept { out_.zero(c); }
  void fail(Index c) const noexcept { out_.fail(c); }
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
  Surface out_;
  const double* values_;
  Index n_;
};

class AlleleCount {
 public:
  AlleleCount(Surface out, const double* genotypes, int n_ind, int allele) noexcept
      : out_(out), genotypes_(genotypes), n_(widen(n_ind)), code_(static_cast<double>(allele)) {}

  void zero(Index c) const noexcept { out_.zero(c); }
  void fail(Index c) const noexcept { out_.fail(c); }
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
  Surface out_;
  const double* genotypes_;
  Index n_;
  double code_;
};

class BandStates {
 public:
  BandStates(Surface present, Surface absent, const double* scores, int n_ind) noexcept
      : present_(present), absent_(absent), scores_(scores), n_(widen(n_ind)) {}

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

// Column `number` (1-based) of an n_ind-row matrix, or nullptr when there is
// none before it to point at. With no rows nothing is read, and no offset may
// be formed from `data` (which may then be null).
inline const double* column(const double* data, int n_ind, Index number) noexcept {
  if (number < 1) return nullptr;
  return n_ind > 0 ? data + widen(n_ind) * (number - 1) : data;
}

}  // namespace zonaris::surfaces

#endif
