// Which allele slot a genotype code belongs to, shared by the compact
// encoding of genotypes and by the codominant summary above it.
#ifndef ZONARIS_SRC_BLOCKS_SLOT_OF_HPP
#define ZONARIS_SRC_BLOCKS_SLOT_OF_HPP

#include "arrays.hpp"

// The SSE2 form wherever the summaries' lanes are SSE2 (systemic/lanes.hpp),
// so that both encodings of a code decide its slot with the same operations.
#if !defined(ZONARIS_PORTABLE_LANES) && (defined(__SSE2__) || defined(_M_X64)) && \
    (defined(__x86_64__) || defined(_M_X64))
#  include <emmintrin.h>
#  define ZONARIS_SLOT_OF_SSE2 1
#endif

namespace zonaris::blocks {

// The slot of a code's difference from the locus's first code, or `spare`
// when it has none: the difference must be a whole number in [0, n_slots).
// On x86-64 the truncating conversion is defined for every input (NaN and out
// of range give INT64_MIN), so one conversion and its way back test both
// "whole" and "in range" without a branch; elsewhere the range is tested on
// the double first, since converting an out-of-range double is undefined.
inline Index slot_of(double offset, Index n_slots, Index spare) noexcept {
#if ZONARIS_SLOT_OF_SSE2
  const long long slot = _mm_cvttsd_si64(_mm_set_sd(offset));
  const bool whole = _mm_cvtsd_f64(_mm_cvtsi64_sd(_mm_setzero_pd(), slot)) == offset;
  const bool below =
      static_cast<unsigned long long>(slot) < static_cast<unsigned long long>(n_slots);
  return (whole & below) ? static_cast<Index>(slot) : spare;
#else
  const bool in_range = (offset >= 0.0) & (offset < static_cast<double>(n_slots));
  const Index slot = static_cast<Index>(in_range ? offset : 0.0);
  return (in_range & (static_cast<double>(slot) == offset)) ? slot : spare;
#endif
}

}  // namespace zonaris::blocks

#endif
