// The observations of one permutation in the compact forms the core's block
// kernels read (blocks/blocks.hpp), so that a permuted sample is summed by the
// same kernels as the grid drivers' samples:
//  - a trait as its n values, location by location, a missing value as 0.0
//    (exact against finite operators, see blocks/compact.hpp);
//  - a band state or an allele as, for each genotype or score column, the
//    ascending list of the locations whose permuted individual carries it.
//
// A permutation only relabels the individuals, so each list keeps its length:
// the lists' starts are fixed once per test, and a permutation rewrites only
// their contents, one sweep over the locations in ascending order per locus
// and column, reading each individual's class from a table of class codes
// (also fixed once per test).
//
// A statistic is a sequence of variables (traits, band states, alleles) whose
// magnitudes are added up in a fixed order. Variables are taken in chunks of
// whole loci or traits whose permuted observations fit a budget of bytes, so
// that a chunk stays in the second-level cache while every block of cells of
// a tile passes over it.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_TERMS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/description.hpp"
#include "arrays.hpp"
#include "blocks/blocks.hpp"
#include "blocks/compact.hpp"

namespace zonaris::analysis::permutation {

// How the magnitudes of consecutive variables enter a cell's statistic.
enum class Combine {
  sum,    // statistic += magnitude, one variable after the other
  pairs,  // statistic = (m0 + m1) + statistic, the two bands of a dominant locus
};

// One chunk's permuted observations: the buffers a worker thread fills.
struct Chunk {
  std::size_t variables = 0;
  // Traits: n values per trait of the chunk.
  std::vector<double> values;
  // Lists: the chunk's loci, their carriers (locations) and out rows counted
  // from the chunk's first slot.
  std::vector<blocks::LocusCodes> loci;
  OwnedArray<std::uint8_t> carriers;
  std::size_t carrier_bytes = 0;       // allocated
  std::vector<std::uint32_t> cursors;  // one per slot of a locus, while it is listed
};

// The class codes and chunking of a test, shared read-only by every worker.
class Terms {
 public:
  // budget: the most bytes of permuted observations held at once; a chunk
  // always takes at least one locus or trait.
  Terms(const Description& analysis, std::size_t budget);

  std::size_t n_ind() const noexcept { return n_; }
  bool dense() const noexcept { return dense_; }
  Combine combine() const noexcept { return combine_; }
  std::size_t chunks() const noexcept { return chunk_groups_.size() - 1; }
  // Variables of chunk q: [first_variable(q), first_variable(q + 1)).
  std::size_t first_variable(std::size_t q) const noexcept;
  // Kernel output rows the largest chunk needs (one per variable).
  std::size_t rows_needed() const noexcept { return rows_needed_; }

  // Fills `out` with the observations of chunk q under the permutation
  // `source` (source[location] = individual).
  void build(std::size_t q, const int* source, Chunk& out) const;

  // Traits: trait v's value of individual k as the caller gave it (-1.0
  // missing), for blocks whose operators the kernels cannot take.
  double raw(std::size_t v, std::size_t k) const noexcept { return dense_columns_[v][k]; }

 private:
  // The variables fed by one locus or trait.
  struct Group {
    std::size_t first_variable;
    std::size_t variables;  // slots of a locus, 1 for a trait
    int columns;            // lists: genotype or score columns
    std::size_t codes;      // lists: offset of column 0's codes (n per column)
    std::size_t starts;     // lists: offset of the columns * slots + 1 list starts
  };

  void add_list_group(std::size_t slots, int columns);
  void make_chunks(std::size_t budget);
  std::size_t group_bytes(const Group& g) const noexcept;
  template <class Carrier, class Code>
  void build_lists(const Code* codes, std::size_t q, const int* source, Chunk& out) const;

  std::size_t n_ = 0;
  bool dense_ = false;
  Combine combine_ = Combine::sum;
  std::vector<const double*> dense_columns_;  // per trait
  blocks::CompactTraits dense_values_;        // per trait n values, missing as 0.0

  // Class codes: the slot of each individual in each column of a locus, or
  // kNoSlot (narrow: a byte each, 0xFF for none; then codes_ is empty); and
  // each list's start within the locus's carriers.
  std::vector<std::uint32_t> codes_;
  std::vector<std::uint8_t> narrow_codes_;
  std::vector<std::uint32_t> starts_;
  int width_ = 2;  // bytes of a location on a list

  std::vector<Group> groups_;
  std::vector<std::size_t>
      chunk_groups_;  // chunk q: groups [chunk_groups_[q], chunk_groups_[q + 1])
  std::size_t rows_needed_ = 0;
};

}  // namespace zonaris::analysis::permutation

#endif
