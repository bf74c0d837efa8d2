// The observations of one permutation in the form the slope sums need.
//
// A statistic is a sequence of variables (traits, band indicators, allele
// counts) whose magnitudes are added up in a fixed order. Indicator variables
// (dominant bands, allele counts) are held as the ascending list of the
// locations whose permuted individual carries the class, which is exactly the
// order in which the grid drivers add operator columns: a term that does not
// apply adds +0.0 there, which leaves a sum started at +0.0 unchanged, so
// leaving it out gives the same bits. For genotypes the list of an allele is
// the first column's locations followed by the second column's, as the
// summary adds them. Traits are held densely as (z, z) pairs, a missing value
// as 0.0 (see kernels.hpp for why that is exact).
//
// The class counts do not depend on the permutation, so the lists' offsets are
// fixed once; variables are taken in chunks whose terms fit a fixed budget.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/permutation/statistic.hpp"

namespace zonaris::analysis::permutation {

// How the magnitudes of consecutive variables enter a cell's statistic.
enum class Combine {
  sum,    // statistic += magnitude, one variable after the other
  pairs,  // statistic = (m0 + m1) + statistic, the two bands of a dominant locus
};

// One chunk's permuted terms: the buffers a worker thread fills.
struct Chunk {
  std::size_t first = 0;  // first variable
  std::size_t base = 0;   // its first list entry
  std::vector<std::int32_t> entries;
  std::vector<std::size_t> cursor;
  std::vector<double> pairs;
  std::vector<std::uint8_t> missing;
};

// The class codes and chunking of a run, shared read-only by every worker.
class Terms {
 public:
  // budget: the most terms (list entries, or pairs of doubles) held at once;
  // a chunk always takes at least one locus or trait.
  Terms(const Statistic& statistic, std::size_t budget);

  bool dense() const noexcept { return dense_; }
  Combine combine() const noexcept { return combine_; }
  std::size_t chunks() const noexcept { return chunk_groups_.size() - 1; }
  // Variables of chunk q: [first_variable(q), first_variable(q + 1)).
  std::size_t first_variable(std::size_t q) const noexcept;

  std::size_t n_ind() const noexcept { return n_; }

  // Fills `out` with the terms of chunk q for the permutation `source`
  // (source[location] = individual).
  void build(std::size_t q, const int* source, Chunk& out) const;

  // Indicator variable v of a built chunk: its ascending locations.
  const std::int32_t* list(const Chunk& chunk, std::size_t v) const noexcept {
    return chunk.entries.data() + (list_offset_[v] - chunk.base);
  }
  std::size_t list_size(std::size_t v) const noexcept {
    return list_offset_[v + 1] - list_offset_[v];
  }
  // Dense variable v of a built chunk: n_ind (z, z) pairs and missing flags.
  const double* pairs(const Chunk& chunk, std::size_t v) const noexcept {
    return chunk.pairs.data() + 2 * n_ * (v - chunk.first);
  }
  const std::uint8_t* missing(const Chunk& chunk, std::size_t v) const noexcept {
    return chunk.missing.data() + n_ * (v - chunk.first);
  }

 private:
  struct Group {  // the columns that feed a run of variables (one locus or trait)
    std::size_t first_column;
    std::size_t columns;
    std::size_t first_variable;
    std::size_t variables;
  };

  void add_group(std::size_t columns, std::size_t variables);
  void make_chunks(std::size_t budget);

  std::size_t n_ = 0;
  bool dense_ = false;
  Combine combine_ = Combine::sum;
  const double* data_ = nullptr;
  std::vector<const double*> dense_columns_;  // per trait (dense statistics)

  std::size_t variables_ = 0;
  std::vector<std::int32_t> codes_;  // indicator: variable of each (column, individual), or -1
  std::vector<Group> groups_;
  std::vector<std::size_t> list_offset_;   // indicator: prefix of the class counts
  std::vector<std::size_t> chunk_groups_;  // chunk q: groups [chunk_groups_[q], chunk_groups_[q + 1])
};

}  // namespace zonaris::analysis::permutation

#endif
