// Compact copies of the data, made once per driver call so that each block of
// cells reads far fewer bytes than the caller's doubles take: traits as
// doubles with the missing value made harmless, genotypes and dominant scores
// as lists of the individuals carrying each allele or band state. Every code
// the summaries treat specially keeps its meaning. Each `make` returns false
// (and holds nothing) when memory is short.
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

// Where make_alleles reads each locus's two genotype columns: n codes of the
// first allele copies, then n of the second, as the core codes them (the
// caller's doubles, or a compact form decoded one locus at a time). A plain
// function and its context rather than a virtual call, so that the core
// holds no polymorphic type for a C host's sanitizer runtime to check.
struct LocusColumns {
  // Locus l's 2 n codes: in the caller's data, or written into `scratch`
  // (room for 2 n doubles) and returned.
  using Read = const double* (*)(const void* context, Index l, double* scratch) noexcept;
  Read read;
  const void* context;
  const double* columns(Index l, double* scratch) const noexcept {
    return read(context, l, scratch);
  }
};

// The caller's doubles, two columns of n per locus; `view` lives as long as
// this does.
struct DataColumns {
  const double* data;
  Index n;
  LocusColumns view() const noexcept;
};

// Genotypes or dominant scores as lists of carriers (see LocusCodes), the
// individual indices in two bytes, or four beyond 65,536 individuals.
//  - Genotypes: a slot per allele, two columns; a code with no slot, the
//    missing 0.0 among them, is on no list.
//  - Scores: slot 0 holds the scores equal to 0.0 (-0.0 among them), slot 1
//    those equal to 1.0, one column; any other score is on no list.
// loci[l].out is the locus's first accumulator row counted from the start of
// its run (see `run_end`).
struct CompactLists {
  OwnedArray<std::uint8_t> carriers;
  OwnedArray<std::uint32_t> starts;
  OwnedArray<LocusCodes> loci;
  Index n_loci = 0;
  Index rows_needed = 0;  // accumulator rows of the largest run

  // n_alleles must hold no negative count.
  bool make_alleles(const double* data, Index n, Index n_loci, const int* n_alleles) noexcept;
  bool make_alleles(const LocusColumns& loci, Index n, Index n_loci, const int* n_alleles) noexcept;
  bool make_bands(const double* data, Index n, Index n_loci) noexcept;
  // The end of the run of loci starting at `first` whose accumulators fit in
  // rows_needed rows (at least one locus).
  Index run_end(Index first) const noexcept;

 private:
  // Room for `carried` carrier indices.
  bool allocate(Index n, Index count, Index carried, Index lists) noexcept;
  void release() noexcept;
  // Records locus l, whose lists were written at `at` and `locus_starts`, and
  // moves the run on.
  void place(Index l, void* at, std::uint32_t* locus_starts, Index n_slots, int columns, int width,
             Index& row) noexcept;
};

}  // namespace zonaris::blocks

#endif
