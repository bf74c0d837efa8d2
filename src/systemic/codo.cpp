// Systemic summary of codominant genotypes: every allele of every locus is a
// variable, its count (0, 1 or 2 copies) the observation.
//
// Each allele slot's sums run over the first genotype column and then the
// second, individuals in ascending order. Two kernels keep that order while
// carrying several loci at once:
//  - loci with few alleles (SNPs above all) hold every slot in a register and
//    add each individual's operator column to all of them, masked to +0.0
//    where the code does not match; written plainly, consecutive individuals
//    hit the same slot so often that each addition waits on the last one
//    through memory;
//  - loci with many alleles add into slot arrays at an index chosen without a
//    branch, a code with no slot going to a spare slot that is never read; on
//    SSE2 the indices of four loci's codes are found together in packed lanes.
#include <cstddef>
#include <cstdint>

#include "arrays.hpp"
#include "blocks/slot_of.hpp"
#include "regression/regression.hpp"
#include "systemic/lanes.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

namespace {

using lanes::Pair;

// Loci with up to this many alleles use the register kernel.
constexpr int kFewAlleles = 3;
// Slots carried in registers at once, over one or more loci.
constexpr std::size_t kRegisterSlots = 8;
// Loci carried at once by the slot-array kernel.
constexpr std::size_t kArrayLoci = 4;

struct Locus {
  const double* codes;  // first genotype column; the second follows n_ind later
  Index first;          // code of slot 0
  int n_slots;
};

// A code c matches slot a exactly when c == first + a: for the codes whose
// difference c - first lies in [0, n_slots) that subtraction is exact, so this
// is the same as testing that the difference is the whole number a; every
// other code (missing 0.0, out of range, fractional, NaN) matches none.
template <std::size_t Alleles, std::size_t Count>
void few_allele_slopes(const Locus* loci, Index n, const double* slopes, Pair* out) noexcept {
  Pair code[Count][Alleles];
  Pair sum[Count][Alleles];
  for (std::size_t b = 0; b < Count; ++b) {
    for (std::size_t a = 0; a < Alleles; ++a) {
      code[b][a] = lanes::splat(static_cast<double>(loci[b].first + static_cast<Index>(a)));
      sum[b][a] = lanes::zero();
    }
  }
  for (Index column = 0; column < 2; ++column) {
    const double* codes[Count];
    for (std::size_t b = 0; b < Count; ++b) codes[b] = loci[b].codes + n * column;
    for (Index k = 0; k < n; ++k) {
      const Pair operator_column = lanes::load(slopes + 2 * k);
      for (std::size_t b = 0; b < Count; ++b) {
        const Pair c = lanes::splat(codes[b][k]);
        for (std::size_t a = 0; a < Alleles; ++a) {
          sum[b][a] =
              lanes::add(sum[b][a], lanes::keep(lanes::equal(c, code[b][a]), operator_column));
        }
      }
    }
  }
  for (std::size_t b = 0; b < Count; ++b) {
    for (std::size_t a = 0; a < Alleles; ++a) out[b * Alleles + a] = sum[b][a];
  }
}

#if ZONARIS_LANES_SSE2
// slot_of for four loci's codes at once, doubled: the offset in doubles of
// each slot's pair (at most 2 * INT_MAX, so it fits in 32 unsigned bits).
// Packed conversions take the offsets to int32 and back, anything beyond the
// int32 range (NaN included) giving INT32_MIN, which fails the unsigned range
// test like every other negative slot. Done one code at a time, the tests cost
// twice as many instructions and the compiler turns the choice into branches
// that mispredict at every missing code.
class FourSlots {
 public:
  explicit FourSlots(const Locus* loci) noexcept
      : first_01_(
            _mm_set_pd(static_cast<double>(loci[1].first), static_cast<double>(loci[0].first))),
        first_23_(
            _mm_set_pd(static_cast<double>(loci[3].first), static_cast<double>(loci[2].first))),
        spare_(_mm_set_epi32(loci[3].n_slots, loci[2].n_slots, loci[1].n_slots, loci[0].n_slots)),
        biased_spare_(_mm_xor_si128(spare_, _mm_set1_epi32(INT32_MIN))) {}

  __m128i operator()(const double* c0, const double* c1, const double* c2,
                     const double* c3) const noexcept {
    const __m128d offset_01 = _mm_sub_pd(_mm_loadh_pd(_mm_load_sd(c0), c1), first_01_);
    const __m128d offset_23 = _mm_sub_pd(_mm_loadh_pd(_mm_load_sd(c2), c3), first_23_);
    const __m128i slot_01 = _mm_cvttpd_epi32(offset_01);
    const __m128i slot_23 = _mm_cvttpd_epi32(offset_23);
    const __m128d whole_01 = _mm_cmpeq_pd(_mm_cvtepi32_pd(slot_01), offset_01);
    const __m128d whole_23 = _mm_cmpeq_pd(_mm_cvtepi32_pd(slot_23), offset_23);
    const __m128i whole = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(whole_01), _mm_castpd_ps(whole_23), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i slot = _mm_unpacklo_epi64(slot_01, slot_23);
    // Unsigned slot < n_slots, as a signed compare with both sides biased.
    const __m128i below =
        _mm_cmplt_epi32(_mm_xor_si128(slot, _mm_set1_epi32(INT32_MIN)), biased_spare_);
    const __m128i keep = _mm_and_si128(whole, below);
    const __m128i chosen = _mm_xor_si128(spare_, _mm_and_si128(keep, _mm_xor_si128(slot, spare_)));
    return _mm_slli_epi32(chosen, 1);
  }

 private:
  __m128d first_01_;  // first codes of loci 0 and 1
  __m128d first_23_;  // and of loci 2 and 3
  __m128i spare_;
  __m128i biased_spare_;
};

inline std::size_t lowest_lane(__m128i v) noexcept {
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}
#endif

// Slot arrays of 2 * (n_slots + 1) doubles each, zeroed by the caller; the
// last pair is the spare slot.
template <std::size_t Count>
void many_allele_slopes(const Locus* loci, Index n, const double* slopes,
                        double* const* slots) noexcept {
#if ZONARIS_LANES_SSE2
  if constexpr (Count == 4) {
    const FourSlots slot_pairs(loci);
    for (Index column = 0; column < 2; ++column) {
      const double* codes[Count];
      for (std::size_t b = 0; b < Count; ++b) codes[b] = loci[b].codes + n * column;
      for (Index k = 0; k < n; ++k) {
        const __m128i at = slot_pairs(codes[0] + k, codes[1] + k, codes[2] + k, codes[3] + k);
        const std::size_t offset[Count] = {lowest_lane(at), lowest_lane(_mm_srli_si128(at, 4)),
                                           lowest_lane(_mm_srli_si128(at, 8)),
                                           lowest_lane(_mm_srli_si128(at, 12))};
        const Pair operator_column = lanes::load(slopes + 2 * k);
        for (std::size_t b = 0; b < Count; ++b) {
          double* slot = slots[b] + offset[b];
          lanes::store(slot, lanes::add(lanes::load(slot), operator_column));
        }
      }
    }
    return;
  }
#endif
  double first[Count];
  Index spare[Count];
  for (std::size_t b = 0; b < Count; ++b) {
    first[b] = static_cast<double>(loci[b].first);
    spare[b] = loci[b].n_slots;
  }
  for (Index column = 0; column < 2; ++column) {
    const double* codes[Count];
    for (std::size_t b = 0; b < Count; ++b) codes[b] = loci[b].codes + n * column;
    for (Index k = 0; k < n; ++k) {
      const Pair operator_column = lanes::load(slopes + 2 * k);
      for (std::size_t b = 0; b < Count; ++b) {
        double* slot = slots[b] + 2 * blocks::slot_of(codes[b][k] - first[b], spare[b], spare[b]);
        lanes::store(slot, lanes::add(lanes::load(slot), operator_column));
      }
    }
  }
}

// Adds a locus's slots to the pair, in slot order. Every slot counts, also one
// nobody carries: (0, 0) adds magnitude 0.0 and direction -3.1415926.
void add_locus(double* pair, const double* slots, int n_slots) noexcept {
  for (Index a = 0; a < widen(n_slots); ++a) {
    add_variable(pair, slots[2 * a], slots[2 * a + 1]);
  }
}

// The loci from l on that one kernel call can carry together: up to `limit`
// consecutive loci of the same allele count for the register kernel, or of
// more than kFewAlleles alleles each for the slot-array kernel.
std::size_t gather(const double* data, Index n, const int* n_alleles, Index l, Index n_loci,
                   Index first, std::size_t limit, Locus* out) noexcept {
  const int slots = n_alleles[l];
  const bool few = slots <= kFewAlleles;
  std::size_t count = 0;
  while (count < limit && l < n_loci) {
    const int next = n_alleles[l];
    if (count > 0 && (few ? next != slots : next <= kFewAlleles)) break;
    out[count++] = {data + 2 * n * l, first, next};
    first += next;
    ++l;
  }
  return count;
}

// Runs the register kernel on a full block of loci of Alleles slots each, or
// on a single one, leaving each locus's slope vectors in its accumulator.
template <std::size_t Alleles>
void few_alleles(const Locus* loci, std::size_t count, Index n, const double* slopes,
                 double* const* accumulators) noexcept {
  constexpr std::size_t kBlock = kRegisterSlots / Alleles;
  Pair slope[kRegisterSlots];
  for (Pair& p : slope) p = lanes::zero();
  if (count == kBlock) {
    few_allele_slopes<Alleles, kBlock>(loci, n, slopes, slope);
  } else {
    few_allele_slopes<Alleles, 1>(loci, n, slopes, slope);
  }
  for (std::size_t b = 0; b < count; ++b) {
    for (std::size_t a = 0; a < Alleles; ++a) {
      lanes::store(accumulators[b] + 2 * a, slope[b * Alleles + a]);
    }
  }
}

void many_alleles(const Locus* loci, std::size_t count, Index n, const double* slopes,
                  double* const* accumulators) noexcept {
  for (std::size_t b = 0; b < count; ++b) {
    for (Index e = 0; e < 2 * (widen(loci[b].n_slots) + 1); ++e) accumulators[b][e] = 0.0;
  }
  if (count == kArrayLoci) {
    many_allele_slopes<kArrayLoci>(loci, n, slopes, accumulators);
  } else {
    many_allele_slopes<1>(loci, n, slopes, accumulators);
  }
}

// Runs the kernels over loci l .. end - 1 (first_code the code of slot 0 of
// locus l), in blocks the kernels carry together, and hands each locus with
// its slope vectors, slot by slot, to `each`, in locus order. Returns false
// when an accumulator cannot be allocated. Allele counts must not be negative.
template <class Each>
bool for_each_block(const double* data, Index n, const int* n_alleles, Index l, Index end,
                    Index first_code, const double* slopes, Each&& each) noexcept {
  Index first = first_code;
  while (l < end) {
    const int slots = n_alleles[l];
    Locus block[kRegisterSlots];
    const std::size_t full = slots == 0 ? 1
                             : slots <= kFewAlleles
                                 ? kRegisterSlots / static_cast<std::size_t>(slots)
                                 : kArrayLoci;
    std::size_t count = gather(data, n, n_alleles, l, end, first, full, block);
    // A short run is done one locus at a time.
    if (count != full) count = 1;

    // One accumulator per locus, with room for the spare slot.
    Owned accumulator[kRegisterSlots];
    double* accumulators[kRegisterSlots];
    for (std::size_t b = 0; b < count; ++b) {
      accumulator[b].reset(allocate_doubles(2 * (widen(block[b].n_slots) + 1)));
      if (!accumulator[b]) return false;
      accumulators[b] = accumulator[b].get();
    }
    switch (slots) {
      case 0: break;  // no slot to add to, nothing to count
      case 1: few_alleles<1>(block, count, n, slopes, accumulators); break;
      case 2: few_alleles<2>(block, count, n, slopes, accumulators); break;
      case 3: few_alleles<3>(block, count, n, slopes, accumulators); break;
      default: many_alleles(block, count, n, slopes, accumulators); break;
    }
    for (std::size_t b = 0; b < count; ++b) {
      each(block[b], accumulators[b]);
      first += block[b].n_slots;
    }
    l += static_cast<Index>(count);
  }
  return true;
}

}  // namespace

double* codominant(const double* data, int n_ind, int n_col, int n_alleles_total,
                   const int* n_alleles, const double* slopes) noexcept {
  Owned pair(allocate_doubles(2));
  if (!pair) return nullptr;
  double* q = pair.get();
  q[0] = 0.0;
  q[1] = 0.0;
  // A negative count has no rows: no offset may then be formed from data.
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  const Index n_loci = n_col >= 2 ? widen(n_col / 2) : 0;

  // A locus with a negative allele count has no accumulator: the summary
  // fails as a whole, whatever loci come before it.
  for (Index l = 0; l < n_loci; ++l) {
    if (n_alleles[l] < 0) return nullptr;
  }

  const bool counted = for_each_block(
      data, n, n_alleles, 0, n_loci, 1, slopes,
      [&](const Locus& locus, const double* slots) { add_locus(q, slots, locus.n_slots); });
  if (!counted) return nullptr;
  q[1] /= static_cast<double>(2 * widen(n_alleles_total));
  return pair.release();
}

bool allele_sums(const double* data, int n_ind, const int* n_alleles, int first, int count,
                 Index first_code, const double* pairs, double* out) noexcept {
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  for (Index l = widen(first); l < widen(first) + widen(count); ++l) {
    if (n_alleles[l] < 0) return false;
  }
  return for_each_block(data, n, n_alleles, widen(first), widen(first) + widen(count), first_code,
                        pairs, [&](const Locus& locus, const double* slots) {
                          for (Index e = 0; e < 2 * widen(locus.n_slots); ++e) *out++ = slots[e];
                        });
}

}  // namespace zonaris::systemic

extern "C" double* systemic_codo(const double* data, const int* n_ind, const int* n_col,
                                 int n_alleles_total, const int* n_alleles, const double* slopes) {
  return zonaris::systemic::codominant(data, *n_ind, *n_col, n_alleles_total, n_alleles, slopes);
}
