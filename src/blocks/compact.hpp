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
  // The same a locus at a time, for codes that are not one matrix of doubles
  // (each locus decoded in turn): start_alleles (false, holding nothing, when
  // memory is short), then add_alleles with the 2 n codes of loci 0, 1, ...
  // n_loci - 1 in order (unread for a locus without alleles), then
  // finish_alleles. `first_code` is the code of slot 0 of the first locus
  // (later than 1 where the loci are a block from inside a longer panel).
  bool start_alleles(Index n, Index n_loci, const int* n_alleles, Index first_code = 1) noexcept;
  // The bytes start_alleles allocates for one locus of n individuals and
  // n_alleles alleles: the lists of n_loci loci take the sum over them.
  static Index locus_bytes(Index n, int n_alleles) noexcept;
  void add_alleles(const double* codes) noexcept;
  void finish_alleles() noexcept;
  bool make_bands(const double* data, Index n, Index n_loci) noexcept;
  // The end of the run of loci starting at `first` whose accumulators fit in
  // rows_needed rows (at least one locus).
  Index run_end(Index first) const noexcept;

 private:
  // Room for `carried` carrier indices.
  bool allocate(Index n, Index count, Index carried, Index lists) noexcept;
  // Where start_alleles and add_alleles are: the next locus, its allele
  // code and where its lists go, and the scratch of a locus's lists.
  struct Building {
    Index n = 0;
    const int* n_alleles = nullptr;
    int width = 2;
    Index locus = 0;
    Index first = 1;
    Index offset = 0;  // bytes of carriers so far
    Index start = 0;
    Index row = 0;
    OwnedArray<Index> slots;
    OwnedArray<std::uint8_t> scratch;
  };
  Building building_;
  void release() noexcept;
  // Records locus l, whose lists were written at `at` and `locus_starts`, and
  // moves the run on.
  void place(Index l, void* at, std::uint32_t* locus_starts, Index n_slots, int columns, int width,
             Index& row) noexcept;
};

}  // namespace zonaris::blocks

#endif
