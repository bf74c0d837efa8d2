// Systemic summary of dominant markers: each locus gives the band-absent and
// the band-present indicator, two slope vectors.
#include <cmath>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

double* dominant(const double* data, int n_ind, int n_var, const double* slopes) noexcept {
  double* pair = allocate_doubles(2);
  if (pair == nullptr) return nullptr;
  pair[0] = 0.0;
  pair[1] = 0.0;
  const Index n = widen(n_ind);
  for (Index v = 0; v < widen(n_var); ++v) {
    const double* scores = data + n * v;
    double sx0 = 0.0, sy0 = 0.0, sx1 = 0.0, sy1 = 0.0;
    for (Index k = 0; k < n; ++k) {
      const double s = scores[k];
      // Any score other than exactly 0.0 or 1.0 (a missing code, NaN) is in
      // neither class.
      if (s == 0.0) {
        sx0 += slopes[2 * k];
        sy0 += slopes[2 * k + 1];
      } else if (s == 1.0) {
        sx1 += slopes[2 * k];
        sy1 += slopes[2 * k + 1];
      }
    }
    const double m0 = std::sqrt(sx0 * sx0 + sy0 * sy0);
    const double m1 = std::sqrt(sx1 * sx1 + sy1 * sy1);
    // The locus's two terms are added to each other before the running sum.
    pair[0] = (m0 + m1) + pair[0];
    const double d0 = regression::direction(sx0, sy0);
    const double d1 = regression::direction(sx1, sy1);
    pair[1] = (d1 + d0) + pair[1];
  }
  pair[1] /= static_cast<double>(4 * widen(n_var));
  return pair;
}

}  // namespace zonaris::systemic

extern "C" double* systemic_aflp(const double* data, const int* n_ind, const int* n_var,
                                 const double* slopes) {
  return zonaris::systemic::dominant(data, *n_ind, *n_var, slopes);
}
