// The block kernels, written once over a vector policy P and compiled once per
// instruction set (kernels_portable.cpp, kernels_sse2.cpp, kernels_avx2.cpp,
// kernels_avx512.cpp).
//
// P gives the vector type V of kWidth doubles, kCells cells per block, and
// load, store, add, mul and splat; load_once is a load the compiler may not
// repeat as the memory operand of each instruction that uses it (the loads,
// not the arithmetic, would then bound the loop). Only these operations touch the data, lane
// by lane, so every path performs the same IEEE operations in the same order.
//
// Everything here has internal linkage on purpose: each instruction set's file
// gets its own copy, so no function compiled for AVX2 or AVX-512 can be picked
// by the linker for code that runs on a processor without it.
//
// Individuals are taken in chunks whose operator rows stay in the first-level
// cache while every variable passes over them; the sums live in the output
// between chunks, so each still runs over the individuals in ascending order.
#ifndef ZONARIS_SRC_BLOCKS_KERNEL_TEMPLATES_HPP
#  define ZONARIS_SRC_BLOCKS_KERNEL_TEMPLATES_HPP

#  include <cstddef>
#  include <cstdint>

#  include "blocks/blocks.hpp"

namespace {

// 192 rows of 128 bytes (AVX2) fill three quarters of a 32 KB first-level
// cache: larger chunks spill it, smaller ones pay each chunk's setup more
// often. Wider rows (AVX-512's 256 bytes) take as many bytes in fewer rows.
constexpr long kChunkRows = 192;
constexpr long kChunkBytes = 192 * 128;
// Loci ahead whose carriers are fetched early.
constexpr long kAhead = 4;

template <class P>
struct Row {
  static constexpr long kDoubles = 2 * P::kCells;
  static constexpr long kVectors = kDoubles / P::kWidth;
  static constexpr long kBytes = kDoubles * static_cast<long>(sizeof(double));
  static constexpr long kChunk =
      kBytes * kChunkRows > kChunkBytes ? kChunkBytes / kBytes : kChunkRows;
  using V = typename P::V;

  static void zero(double* out, long rows) noexcept {
    for (long e = 0; e < rows * kDoubles; ++e) out[e] = 0.0;
  }
  static void load(V* acc, const double* row) noexcept {
    for (long r = 0; r < kVectors; ++r) acc[r] = P::load(row + r * P::kWidth);
  }
  static void store(double* row, const V* acc) noexcept {
    for (long r = 0; r < kVectors; ++r) P::store(row + r * P::kWidth, acc[r]);
  }
};

// The end of the chunk from k0: kChunk individuals, or all that are left
// when they are at most a quarter more, rather than a short last chunk that
// pays every list's setup for a few individuals.
template <class P>
long chunk_end(long k0, long n) noexcept {
  constexpr long kChunk = Row<P>::kChunk;
  return n - k0 > kChunk + kChunk / 4 ? k0 + kChunk : n;
}

// Traits v .. v + Count - 1 over individuals k0 .. k1 - 1. Two traits at
// once give each addition another's to overlap with: one trait's four sums
// alone would wait on the adder's latency at every individual.
template <class P, std::size_t Count>
void trait_pass(const double* t, long n, long k0, long k1, const double* values, long v,
                double* out) noexcept {
  using R = Row<P>;
  using V = typename P::V;
  V acc[Count][R::kVectors];
  double* rows[Count];
  const double* z[Count];
  for (std::size_t b = 0; b < Count; ++b) {
    const long trait = v + static_cast<long>(b);
    rows[b] = out + trait * R::kDoubles;
    z[b] = values + trait * n;
    R::load(acc[b], rows[b]);
  }
  for (long k = k0; k < k1; ++k) {
    V zk[Count];
    for (std::size_t b = 0; b < Count; ++b) zk[b] = P::splat(z[b][k]);
    const double* tk = t + k * R::kDoubles;
    for (long r = 0; r < R::kVectors; ++r) {
      const V column = P::load_once(tk + r * P::kWidth);
      for (std::size_t b = 0; b < Count; ++b) acc[b][r] = P::add(acc[b][r], P::mul(column, zk[b]));
    }
  }
  for (std::size_t b = 0; b < Count; ++b) R::store(rows[b], acc[b]);
}

template <class P>
void trait_kernel(const double* t, long n, const double* values, long count, double* out) noexcept {
  Row<P>::zero(out, count);
  for (long k0 = 0; k0 < n; k0 = chunk_end<P>(k0, n)) {
    const long k1 = chunk_end<P>(k0, n);
    long v = 0;
    for (; v + 2 <= count; v += 2) trait_pass<P, 2>(t, n, k0, k1, values, v, out);
    if (v < count) trait_pass<P, 1>(t, n, k0, k1, values, v, out);
  }
}

// Two slots' sums over one column's carriers below individual k1, from
// where their cursors stand: the operator rows of the carriers, added in
// list order. Two slots at once give each addition another's to overlap with.
template <class P, class Carrier>
void slot_pair(const double* t, long k1, const Carrier* carriers, std::uint32_t& first,
               std::uint32_t first_end, std::uint32_t& second, std::uint32_t second_end,
               double* out_first, double* out_second) noexcept {
  using R = Row<P>;
  using V = typename P::V;
  V a[R::kVectors];
  V b[R::kVectors];
  R::load(a, out_first);
  R::load(b, out_second);
  std::uint32_t p = first;
  std::uint32_t q = second;
  while (p != first_end && q != second_end && carriers[p] < k1 && carriers[q] < k1) {
    const double* ta = t + static_cast<long>(carriers[p++]) * R::kDoubles;
    const double* tb = t + static_cast<long>(carriers[q++]) * R::kDoubles;
    for (long r = 0; r < R::kVectors; ++r) {
      a[r] = P::add(a[r], P::load(ta + r * P::kWidth));
      b[r] = P::add(b[r], P::load(tb + r * P::kWidth));
    }
  }
  for (; p != first_end && carriers[p] < k1; ++p) {
    const double* ta = t + static_cast<long>(carriers[p]) * R::kDoubles;
    for (long r = 0; r < R::kVectors; ++r) a[r] = P::add(a[r], P::load(ta + r * P::kWidth));
  }
  for (; q != second_end && carriers[q] < k1; ++q) {
    const double* tb = t + static_cast<long>(carriers[q]) * R::kDoubles;
    for (long r = 0; r < R::kVectors; ++r) b[r] = P::add(b[r], P::load(tb + r * P::kWidth));
  }
  R::store(out_first, a);
  R::store(out_second, b);
  first = p;
  second = q;
}

// One column's carriers below k1 of every slot of a locus. A lone last slot
// runs with itself as an empty partner (its cursor at its end).
template <class P, class Carrier>
void locus_slots(const double* t, long column, long k1, const zonaris::blocks::LocusCodes& locus,
                 double* out, std::uint32_t* cursors) noexcept {
  using R = Row<P>;
  const auto* carriers = static_cast<const Carrier*>(locus.carriers);
  const std::uint32_t* starts = locus.starts;
  for (long a = 0; a < locus.n_slots; a += 2) {
    const long b = a + 1 < locus.n_slots ? a + 1 : a;
    const std::uint32_t first_end = starts[locus.columns * a + column + 1];
    std::uint32_t lone = first_end;
    std::uint32_t& second = b != a ? cursors[b] : lone;
    const std::uint32_t second_end = b != a ? starts[locus.columns * b + column + 1] : first_end;
    double spare[R::kDoubles] = {};
    slot_pair<P>(t, k1, carriers, cursors[a], first_end, second, second_end, out + a * R::kDoubles,
                 b != a ? out + b * R::kDoubles : spare);
  }
}

template <class P>
void allele_kernel(const double* t, long n, const zonaris::blocks::LocusCodes* loci, long count,
                   double* out, std::uint32_t* cursors) noexcept {
  using R = Row<P>;
  for (long l = 0; l < count; ++l) R::zero(out + loci[l].out * R::kDoubles, loci[l].n_slots);
  // A slot's sums run over its first column, then its second; within a
  // column the individuals come in chunks, every locus passing over each.
  for (long column = 0; column < 2; ++column) {
    for (long l = 0; l < count; ++l) {
      if (column >= loci[l].columns) continue;
      for (long a = 0; a < loci[l].n_slots; ++a) {
        cursors[loci[l].out + a] = loci[l].starts[loci[l].columns * a + column];
      }
    }
    for (long k0 = 0; k0 < n; k0 = chunk_end<P>(k0, n)) {
      const long k1 = chunk_end<P>(k0, n);
      for (long l = 0; l < count; ++l) {
        if (column >= loci[l].columns) continue;
        // Each locus's lists lie apart from the last one's: ask for a later
        // locus's next carriers while this one is added up.
        if (l + kAhead < count && column < loci[l + kAhead].columns) {
          const zonaris::blocks::LocusCodes& later = loci[l + kAhead];
          const auto* bytes = static_cast<const char*>(later.carriers);
          for (long a = 0; a < later.n_slots && a < 4; ++a) {
            const char* at = bytes + later.width * static_cast<long>(cursors[later.out + a]);
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
          }
        }
        double* rows = out + loci[l].out * R::kDoubles;
        std::uint32_t* at = cursors + loci[l].out;
        if (loci[l].width == 2) {
          locus_slots<P, std::uint16_t>(t, column, k1, loci[l], rows, at);
        } else {
          locus_slots<P, std::uint32_t>(t, column, k1, loci[l], rows, at);
        }
      }
    }
  }
}

}  // namespace

#endif

// The definitions of one instruction set's kernels (blocks.hpp), in the
// namespace of that name.
#define ZONARIS_DEFINE_BLOCK_KERNELS(isa, Policy)                                                \
  namespace zonaris::blocks::isa {                                                               \
  static_assert(Policy::kCells == cells, "the block size blocks.hpp states");                    \
  static_assert(Policy::kCells <= kMaxCells, "blocks of every path fit kMaxCells");              \
  void traits(const double* t, long n, const double* values, long count, double* out) noexcept { \
    trait_kernel<Policy>(t, n, values, count, out);                                              \
  }                                                                                              \
  void alleles(const double* t, long n, const LocusCodes* loci, long count, double* out,         \
               std::uint32_t* cursors) noexcept {                                                \
    allele_kernel<Policy>(t, n, loci, count, out, cursors);                                      \
  }                                                                                              \
  }
