// The observations of one permutation in the form the slope sums need.
//
// A statistic is a sequence of variables (traits, band indicators, allele
// counts) whose magnitudes are added up in a fixed order. An indicator
// variable (a dominant band, an allele count) is held as the locations whose
// permuted individual carries its class, in the order in which the grid
// drivers add operator columns: locations ascending, for genotypes the first
// column's pass before the second's. A term that does not apply adds +0.0
// there, which leaves a sum started at +0.0 unchanged, so leaving it out gives
// the same bits. Traits are held densely as (z, z) pairs, a missing value as
// 0.0 (see kernels.hpp for why that is exact).
//
// Everything is laid out segment by segment of kSegment locations, pass by
// pass: the kernels then read the terms of a chunk strictly in order while a
// block's operators for one segment stay in cache. An indicator's locations in
// a segment are stored as one byte each, their offset in the segment.
//
// Variables are taken in chunks whose terms fit a fixed budget of bytes.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/permutation/kernels.hpp"
#include "analysis/permutation/statistic.hpp"

namespace zonaris::analysis::permutation {

// How the magnitudes of consecutive variables enter a cell's statistic.
enum class Combine {
  sum,    // statistic += magnitude, one variable after the other
  pairs,  // statistic = (m0 + m1) + statistic, the two bands of a dominant locus
};

// One chunk's permuted terms: the buffers a worker thread fills.
struct Chunk {
  std::size_t variables = 0;
  std::vector<std::uint8_t> offsets;  // indicator: kSegment bytes per (pass, segment, variable)
  std::vector<std::uint8_t> counts;   // indicator: entries used of each
  std::vector<double> pairs;          // dense: kSegment (z, z) pairs per (segment, variable)
  std::vector<std::uint8_t> missing;  // dense: kSegment flags per (segment, variable)
};

// The class codes and chunking of a run, shared read-only by every worker.
class Terms {
 public:
  // budget: the most bytes of terms held at once; a chunk always takes at
  // least one locus or trait.
  Terms(const Statistic& statistic, std::size_t budget);

  std::size_t n_ind() const noexcept { return n_; }
  bool dense() const noexcept { return dense_; }
  Combine combine() const noexcept { return combine_; }
  // Passes over the locations: two for genotypes (one per column), else one.
  std::size_t passes() const noexcept { return passes_; }
  std::size_t segments() const noexcept { return segments_; }
  std::size_t chunks() const noexcept { return chunk_groups_.size() - 1; }
  // Variables of chunk q: [first_variable(q), first_variable(q + 1)).
  std::size_t first_variable(std::size_t q) const noexcept;

  // Fills `out` with the terms of chunk q for the permutation `source`
  // (source[location] = individual).
  void build(std::size_t q, const int* source, Chunk& out) const;

  // Slot of variable v (counted within the chunk) in pass p and segment s.
  std::size_t slot(const Chunk& chunk, std::size_t p, std::size_t s, std::size_t v) const noexcept {
    return (p * segments_ + s) * chunk.variables + v;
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
  std::size_t segments_ = 0;
  std::size_t passes_ = 1;
  bool dense_ = false;
  Combine combine_ = Combine::sum;
  std::vector<const double*> dense_columns_;  // per trait (dense statistics)

  std::size_t columns_ = 0;
  std::vector<std::int32_t> codes_;  // indicator: variable of each (individual, column), or -1
  std::vector<Group> groups_;
  std::vector<std::size_t> chunk_groups_;  // chunk q: groups [chunk_groups_[q], chunk_groups_[q + 1])
};

}  // namespace zonaris::analysis::permutation

#endif
