// The block kernels, on the core's SSE2 pairs (plain doubles elsewhere).
#include "analysis/permutation/kernels.hpp"

#include "systemic/lanes.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZONARIS_PORTABLE_LANES)
#include <immintrin.h>
// Adds selected or weighted operator columns to the running slope sums of a block's eight cells,
// one segment of locations per call. Each routine loads the caller's sums, continues them over the
// segment and writes them back, so a variable's segments must be passed in ascending order with
// the same sums, zeroed before the first. kernels() picks between the AVX2 routines, present only
// where this macro is defined, and the pair-based ones. Both keep one addition chain per cell in
// the same order, since regrouping the terms would change the rounding.
#define ZONARIS_PERMUTATION_AVX2 1
#endif

namespace zonaris::analysis::permutation {

namespace lanes = zonaris::systemic::lanes;
using lanes::Pair;

namespace {

// A location's column is 2 * C = 16 doubles, an (x, y) pair per cell, so the column at offset 3
// starts at double 48 and cell 2's pair in it is at 52 and 53.
constexpr std::size_t C = kBlockCells;

// Works on local copies, so the loops need not write to memory that could overlap the segment; the
// caller's sums change only in store().
void load(const BlockSlopes& in, Pair (&sum)[C]) noexcept {
  for (std::size_t c = 0; c < C; ++c) sum[c] = lanes::load(in.v + 2 * c);
}

void store(const Pair (&sum)[C], BlockSlopes& out) noexcept {
  for (std::size_t c = 0; c < C; ++c) lanes::store(out.v + 2 * c, sum[c]);
}

}  // namespace

// Offsets count from the start of the segment and are added in list order, so they must ascend for
// the sums to match a walk over all locations. A count of zero leaves the sums as they were.
void indicator_slopes(const std::uint8_t* offsets, std::size_t count, const double* segment,
                      BlockSlopes& sums) noexcept {
  Pair sum[C];
  load(sums, sum);
  for (std::size_t e = 0; e < count; ++e) {
    const double* column = segment + 2 * C * offsets[e];
    for (std::size_t c = 0; c < C; ++c) sum[c] = lanes::add(sum[c], lanes::load(column + 2 * c));
  }
  store(sum, sums);
}

#if ZONARIS_PERMUTATION_AVX2
// Two cells' pairs per register. The additions are the same IEEE additions,
// lane by lane, as the SSE2 form's.
__attribute__((target("avx2"))) void indicator_slopes_avx2(const std::uint8_t* offsets,
                                                           std::size_t count,
                                                           const double* segment,
                                                           BlockSlopes& sums) noexcept {
  // The steps 0, 4, 8 and 12 are written out for 16 doubles per column. The two AVX2 pair routines
  // below use the same layout and rely on this check, so another kBlockCells means rewriting all
  // three.
  static_assert(C == 8, "four registers of two cells each");
  // s0 carries x and y of cells 0 and 1, s1 those of cells 2 and 3, and so on. The unaligned loads
  // ask for no 32-byte alignment of the sums or the segment.
  __m256d s0 = _mm256_loadu_pd(sums.v);
  __m256d s1 = _mm256_loadu_pd(sums.v + 4);
  __m256d s2 = _mm256_loadu_pd(sums.v + 8);
  __m256d s3 = _mm256_loadu_pd(sums.v + 12);
  for (std::size_t e = 0; e < count; ++e) {
    const double* column = segment + 2 * C * offsets[e];
    s0 = _mm256_add_pd(s0, _mm256_loadu_pd(column));
    s1 = _mm256_add_pd(s1, _mm256_loadu_pd(column + 4));
    s2 = _mm256_add_pd(s2, _mm256_loadu_pd(column + 8));
    s3 = _mm256_add_pd(s3, _mm256_loadu_pd(column + 12));
  }
  _mm256_storeu_pd(sums.v, s0);
  _mm256_storeu_pd(sums.v + 4, s1);
  _mm256_storeu_pd(sums.v + 8, s2);
  _mm256_storeu_pd(sums.v + 12, s3);
}
#endif

#if ZONARIS_PERMUTATION_AVX2
// Two variables side by side: eight independent chains cover the adder's
// latency, where one variable's four would leave it waiting.
__attribute__((target("avx2"))) void indicator_pair_avx2(const IndicatorTerms& a,
                                                         const IndicatorTerms& b,
                                                         const double* segment, BlockSlopes& sums_a,
                                                         BlockSlopes& sums_b) noexcept {
  // sums_a and sums_b must be different objects: both are read here and written back only after
  // the loop, so with a shared one b's result would overwrite a's.
  __m256d a0 = _mm256_loadu_pd(sums_a.v), a1 = _mm256_loadu_pd(sums_a.v + 4);
  __m256d a2 = _mm256_loadu_pd(sums_a.v + 8), a3 = _mm256_loadu_pd(sums_a.v + 12);
  __m256d b0 = _mm256_loadu_pd(sums_b.v), b1 = _mm256_loadu_pd(sums_b.v + 4);
  __m256d b2 = _mm256_loadu_pd(sums_b.v + 8), b3 = _mm256_loadu_pd(sums_b.v + 12);
  // With counts 5 and 3, three rounds serve both lists and the last two offsets of a are left for
  // the tail.
  const std::size_t both = a.count < b.count ? a.count : b.count;
  for (std::size_t e = 0; e < both; ++e) {
    const double* ca = segment + 2 * C * a.offsets[e];
    const double* cb = segment + 2 * C * b.offsets[e];
    a0 = _mm256_add_pd(a0, _mm256_loadu_pd(ca));
    b0 = _mm256_add_pd(b0, _mm256_loadu_pd(cb));
    a1 = _mm256_add_pd(a1, _mm256_loadu_pd(ca + 4));
    b1 = _mm256_add_pd(b1, _mm256_loadu_pd(cb + 4));
    a2 = _mm256_add_pd(a2, _mm256_loadu_pd(ca + 8));
    b2 = _mm256_add_pd(b2, _mm256_loadu_pd(cb + 8));
    a3 = _mm256_add_pd(a3, _mm256_loadu_pd(ca + 12));
    b3 = _mm256_add_pd(b3, _mm256_loadu_pd(cb + 12));
  }
  // The sums must be back in memory before the tail calls, which load them again as their starting
  // values.
  _mm256_storeu_pd(sums_a.v, a0);
  _mm256_storeu_pd(sums_a.v + 4, a1);
  _mm256_storeu_pd(sums_a.v + 8, a2);
  _mm256_storeu_pd(sums_a.v + 12, a3);
  _mm256_storeu_pd(sums_b.v, b0);
  _mm256_storeu_pd(sums_b.v + 4, b1);
  _mm256_storeu_pd(sums_b.v + 8, b2);
  _mm256_storeu_pd(sums_b.v + 12, b3);
  // The longer list goes on alone.
  if (a.count > both) indicator_slopes_avx2(a.offsets + both, a.count - both, segment, sums_a);
  // At most one of the two tails runs, because `both` equals the smaller count; with equal counts
  // neither does.
  if (b.count > both) indicator_slopes_avx2(b.offsets + both, b.count - both, segment, sums_b);
}
#endif

#if ZONARIS_PERMUTATION_AVX2
// Two traits side by side over the same locations, for eight chains.
__attribute__((target("avx2"))) void trait_pair_avx2(const double* pairs_a, const double* pairs_b,
                                                     std::size_t length, const double* segment,
                                                     BlockSlopes& sums_a, BlockSlopes& sums_b) noexcept {
  __m256d a0 = _mm256_loadu_pd(sums_a.v), a1 = _mm256_loadu_pd(sums_a.v + 4);
  __m256d a2 = _mm256_loadu_pd(sums_a.v + 8), a3 = _mm256_loadu_pd(sums_a.v + 12);
  __m256d b0 = _mm256_loadu_pd(sums_b.v), b1 = _mm256_loadu_pd(sums_b.v + 4);
  __m256d b2 = _mm256_loadu_pd(sums_b.v + 8), b3 = _mm256_loadu_pd(sums_b.v + 12);
  for (std::size_t k = 0; k < length; ++k) {
    // Copies the location's two doubles into both halves of the register, so the first multiplies
    // x and the second y of both cells.
    const __m256d za = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(pairs_a + 2 * k));
    const __m256d zb = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(pairs_b + 2 * k));
    const double* column = segment + 2 * C * k;
    const __m256d c0 = _mm256_loadu_pd(column), c1 = _mm256_loadu_pd(column + 4);
    const __m256d c2 = _mm256_loadu_pd(column + 8), c3 = _mm256_loadu_pd(column + 12);
    // Product and sum are rounded separately, as in trait_slopes; a fused multiply-add would round
    // once and could give other bits.
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(c0, za));
    b0 = _mm256_add_pd(b0, _mm256_mul_pd(c0, zb));
    a1 = _mm256_add_pd(a1, _mm256_mul_pd(c1, za));
    b1 = _mm256_add_pd(b1, _mm256_mul_pd(c1, zb));
    a2 = _mm256_add_pd(a2, _mm256_mul_pd(c2, za));
    b2 = _mm256_add_pd(b2, _mm256_mul_pd(c2, zb));
    a3 = _mm256_add_pd(a3, _mm256_mul_pd(c3, za));
    b3 = _mm256_add_pd(b3, _mm256_mul_pd(c3, zb));
  }
  _mm256_storeu_pd(sums_a.v, a0);
  _mm256_storeu_pd(sums_a.v + 4, a1);
  _mm256_storeu_pd(sums_a.v + 8, a2);
  _mm256_storeu_pd(sums_a.v + 12, a3);
  _mm256_storeu_pd(sums_b.v, b0);
  _mm256_storeu_pd(sums_b.v + 4, b1);
  _mm256_storeu_pd(sums_b.v + 8, b2);
  _mm256_storeu_pd(sums_b.v + 12, b3);
}
#endif

// The two traits share no sums, so running them one after the other gives the same result as
// interleaving them.
void trait_pair(const double* pairs_a, const double* pairs_b, std::size_t length,
                const double* segment, BlockSlopes& sums_a, BlockSlopes& sums_b) noexcept {
  trait_slopes(pairs_a, length, segment, sums_a);
  trait_slopes(pairs_b, length, segment, sums_b);
}

void indicator_pair(const IndicatorTerms& a, const IndicatorTerms& b, const double* segment,
                    BlockSlopes& sums_a, BlockSlopes& sums_b) noexcept {
  indicator_slopes(a.offsets, a.count, segment, sums_a);
  indicator_slopes(b.offsets, b.count, segment, sums_b);
}

Kernels kernels(bool allow_wide) noexcept {
#if ZONARIS_PERMUTATION_AVX2
  // The function attribute lets the AVX2 routines be built even when the rest of the program
  // targets plain x86-64, so the processor has to be asked at run time; without AVX2 they would
  // stop on an illegal instruction.
  if (allow_wide && __builtin_cpu_supports("avx2")) {
    return {indicator_slopes_avx2, indicator_pair_avx2, trait_pair_avx2};
  }
#endif
  (void)allow_wide;
  return {indicator_slopes, indicator_pair, trait_pair};
}

void trait_slopes(const double* pairs, std::size_t length, const double* segment,
                  BlockSlopes& sums) noexcept {
  Pair sum[C];
  load(sums, sum);
  for (std::size_t k = 0; k < length; ++k) {
    const Pair z = lanes::load(pairs + 2 * k);
    const double* column = segment + 2 * C * k;
    for (std::size_t c = 0; c < C; ++c) {
      // With a column pair (0.5, -2.0) and z = (3.0, 3.0), the cell's sum moves by (1.5, -6.0).
      sum[c] = lanes::add(sum[c], lanes::mul(lanes::load(column + 2 * c), z));
    }
  }
  store(sum, sums);
}

void trait_slopes_skipping(const double* pairs, const std::uint8_t* missing, std::size_t length,
                           const double* segment, BlockSlopes& sums) noexcept {
  Pair sum[C];
  load(sums, sum);
  for (std::size_t k = 0; k < length; ++k) {
    // Leaves out the product altogether, since 0.0 times an infinite or NaN operator is NaN and
    // would stay in the cell's sum. The column is still found by k, so a skipped location shifts
    // nothing.
    if (missing[k] != 0) continue;
    const Pair z = lanes::load(pairs + 2 * k);
    const double* column = segment + 2 * C * k;
    for (std::size_t c = 0; c < C; ++c) {
      sum[c] = lanes::add(sum[c], lanes::mul(lanes::load(column + 2 * c), z));
    }
  }
  store(sum, sums);
}

}  // namespace zonaris::analysis::permutation
