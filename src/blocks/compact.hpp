// Compact copies of the data, made once per driver call so that each block of
// cells reads a fraction of the bytes the caller's doubles take: genotypes as
// slot indices, dominant scores as one byte each, traits as doubles with the
// missing value made harmless. Every code the summaries treat specially keeps
// its meaning. Each returns false (and holds nothing) when memory is short.
#ifndef ZONARIS_SRC_BLOCKS_COMPACT_HPP
#define ZONARIS_SRC_BLOCKS_COMPACT_HPP

#include <cstdint>

#include "arrays.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::blocks {

// n_ind x n_var traits with every missing -1.0 made 0.0: against a finite
// operator its product is a zero, which leaves a sum that started at +0.0 as
// it was, exactly as dropping the term does.
struct CompactTraits {
  Owned values;
  bool make(const double* data, Index n, Index n_var) noexcept;
};

// Scores as 0 (exactly 0.0, -0.0 included), 1 (exactly 1.0) or 2 (anything
// else, which counts in neither class).
struct CompactBands {
  OwnedArray<std::uint8_t> codes;
  bool make(const double* data, Index n, Index n_loci) noexcept;
};

// Genotypes as lists of the carriers of each allele slot (see LocusCodes):
// individual indices in two bytes, or four beyond 65,536 individuals; a code
// with no slot, the missing 0.0 among them, is on no list. loci[l].out is the
// locus's first accumulator row counted from the start of its run (see
// `run_end`).
struct CompactAlleles {
  OwnedArray<std::uint8_t> carriers;
  OwnedArray<std::uint32_t> starts;
  OwnedArray<LocusCodes> loci;
  Index n_loci = 0;
  Index rows_needed = 0;  // accumulator rows of the largest run
  // n_alleles must hold no negative count.
  bool make(const double* data, Index n, Index n_loci, const int* n_alleles) noexcept;
  // The end of the run of loci starting at `first` whose accumulators fit in
  // rows_needed rows (at least one locus).
  Index run_end(Index first) const noexcept;
};

}  // namespace zonaris::blocks

#endif
