// Systemic summary of dominant markers: each locus gives the band-absent and
// the band-present indicator, two slope vectors.
//
// Scores of 0.0 and 1.0 are interleaved at random, so a test-and-branch per
// score is mispredicted about every other individual. Instead each score
// selects the operator column by mask into both classes' sums (a class that
// does not match receives +0.0, which leaves its sum's bits unchanged; see
// lanes.hpp), and several loci are carried at once, each sum in its own order.
#include <cstddef>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "systemic/lanes.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

namespace {

using lanes::Pair;

constexpr std::size_t kBlock = 4;

struct BandSlopes {
  Pair absent;
  Pair present;
};

// Slope vectors of both classes of loci first .. first + Count - 1.
template <std::size_t Count>
void band_slopes(const double* data, Index n, Index first, const double* slopes,
                 BandSlopes* out) noexcept {
  const double* scores[Count];
  BandSlopes sum[Count];
  for (std::size_t b = 0; b < Count; ++b) {
    scores[b] = data + n * (first + static_cast<Index>(b));
    sum[b] = {lanes::zero(), lanes::zero()};
  }
  // -0.0 compares equal to 0.0, as the scores' test requires.
  const Pair absent = lanes::zero();
  const Pair present = lanes::splat(1.0);
  for (Index k = 0; k < n; ++k) {
    const Pair column = lanes::load(slopes + 2 * k);
    for (std::size_t b = 0; b < Count; ++b) {
      const Pair s = lanes::splat(scores[b][k]);
      sum[b].absent = lanes::add(sum[b].absent, lanes::keep(lanes::equal(s, absent), column));
      sum[b].present = lanes::add(sum[b].present, lanes::keep(lanes::equal(s, present), column));
    }
  }
  for (std::size_t b = 0; b < Count; ++b) out[b] = sum[b];
}

// Hands both classes' slope vectors of each locus first .. end - 1 to
// each(v, slopes), in locus order, carrying kBlock loci at once where that
// many remain.
template <class Each>
void for_each_locus(const double* data, Index n, Index first, Index end, const double* slopes,
                    Each&& each) noexcept {
  for (Index v = first; v < end;) {
    BandSlopes slope[kBlock];
    const std::size_t count = end - v >= static_cast<Index>(kBlock) ? kBlock : 1;
    if (count == kBlock) {
      band_slopes<kBlock>(data, n, v, slopes, slope);
    } else {
      band_slopes<1>(data, n, v, slopes, slope);
    }
    for (std::size_t b = 0; b < count; ++b) each(v + static_cast<Index>(b), slope[b]);
    v += static_cast<Index>(count);
  }
}

}  // namespace

double* dominant(const double* data, int n_ind, int n_var, const double* slopes) noexcept {
  double* pair = allocate_doubles(2);
  if (pair == nullptr) return nullptr;
  pair[0] = 0.0;
  pair[1] = 0.0;
  // A negative count has no rows: no offset may then be formed from data.
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  const Index n_loci = widen(n_var);
  for_each_locus(data, n, 0, n_loci, slopes, [&](Index, const BandSlopes& slope) {
    add_band_locus(pair, lanes::x_of(slope.absent), lanes::y_of(slope.absent),
                   lanes::x_of(slope.present), lanes::y_of(slope.present));
  });
  pair[1] /= static_cast<double>(4 * n_loci);
  return pair;
}

void band_present_sums(const double* data, int n_ind, int first, int count, const double* pairs,
                       double* out) noexcept {
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  for_each_locus(
      data, n, widen(first), widen(first) + widen(count), pairs,
      [&](Index v, const BandSlopes& sum) { lanes::store(out + 2 * (v - first), sum.present); });
}

}  // namespace zonaris::systemic

extern "C" double* systemic_aflp(const double* data, const int* n_ind, const int* n_var,
                                 const double* slopes) {
  return zonaris::systemic::dominant(data, *n_ind, *n_var, slopes);
}
