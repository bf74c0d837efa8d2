// Systemic summary of quantitative traits.
//
// Each trait's two sums are one chain of dependent additions over the
// individuals; several traits are carried at once, each in its own register and
// in its own order, so that the adder is kept busy instead of waiting on the
// previous sum. A missing value contributes +0.0 instead of being skipped,
// which leaves the sum's bits unchanged (see lanes.hpp).
#include <cstddef>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "systemic/lanes.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

namespace {

using lanes::Pair;

// Traits carried together: enough independent chains to cover the adder's
// latency, few enough to stay in registers.
constexpr std::size_t kBlock = 8;

// Slope vectors of traits first .. first + Count - 1.
template <std::size_t Count>
void trait_slopes(const double* data, Index n, Index first, const double* slopes,
                  Pair* out) noexcept {
  const double* trait[Count];
  Pair sum[Count];
  for (std::size_t b = 0; b < Count; ++b) {
    trait[b] = data + n * (first + static_cast<Index>(b));
    sum[b] = lanes::zero();
  }
  const Pair missing = lanes::splat(-1.0);
  for (Index k = 0; k < n; ++k) {
    const Pair column = lanes::load(slopes + 2 * k);
    for (std::size_t b = 0; b < Count; ++b) {
      const Pair z = lanes::splat(trait[b][k]);
      sum[b] = lanes::add(sum[b], lanes::drop(lanes::equal(z, missing), lanes::mul(column, z)));
    }
  }
  for (std::size_t b = 0; b < Count; ++b) out[b] = sum[b];
}

// Hands the slope vector of each trait first .. end - 1 to each(v, slope),
// in trait order, carrying kBlock traits at once where that many remain.
template <class Each>
void for_each_trait(const double* data, Index n, Index first, Index end, const double* slopes,
                    Each&& each) noexcept {
  for (Index v = first; v < end;) {
    Pair slope[kBlock];
    const std::size_t count = end - v >= static_cast<Index>(kBlock) ? kBlock : 1;
    if (count == kBlock) {
      trait_slopes<kBlock>(data, n, v, slopes, slope);
    } else {
      trait_slopes<1>(data, n, v, slopes, slope);
    }
    for (std::size_t b = 0; b < count; ++b) each(v + static_cast<Index>(b), slope[b]);
    v += static_cast<Index>(count);
  }
}

}  // namespace

double* quantitative(const double* data, int n_ind, int n_var, const double* slopes) noexcept {
  double* pair = allocate_doubles(2);
  if (pair == nullptr) return nullptr;
  pair[0] = 0.0;
  pair[1] = 0.0;
  // A negative count has no rows: no offset may then be formed from data.
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  const Index n_traits = widen(n_var);
  // Traits enter the pair in their own order.
  for_each_trait(data, n, 0, n_traits, slopes, [&](Index, Pair slope) {
    add_variable(pair, lanes::x_of(slope), lanes::y_of(slope));
  });
  pair[1] /= static_cast<double>(2 * n_traits);
  return pair;
}

void trait_sums(const double* data, int n_ind, int first, int count, const double* pairs,
                double* out) noexcept {
  const Index n = n_ind > 0 ? widen(n_ind) : 0;
  for_each_trait(data, n, widen(first), widen(first) + widen(count), pairs,
                 [&](Index v, Pair sum) { lanes::store(out + 2 * (v - first), sum); });
}

}  // namespace zonaris::systemic

extern "C" double* systemic_quantit(const double* data, const int* n_ind, const int* n_var,
                                    const double* slopes) {
  return zonaris::systemic::quantitative(data, *n_ind, *n_var, slopes);
}
