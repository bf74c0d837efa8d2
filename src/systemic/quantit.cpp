// Systemic summary of quantitative traits.
#include <cmath>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

double* quantitative(const double* data, int n_ind, int n_var, const double* slopes) noexcept {
  double* pair = allocate_doubles(2);
  if (pair == nullptr) return nullptr;
  pair[0] = 0.0;
  pair[1] = 0.0;
  const Index n = widen(n_ind);
  for (Index v = 0; v < widen(n_var); ++v) {
    const double* trait = data + n * v;
    double sx = 0.0;
    double sy = 0.0;
    for (Index k = 0; k < n; ++k) {
      const double z = trait[k];
      // A missing value drops the individual's term, not the individual: the
      // operator was fitted on everyone.
      if (z == -1.0) continue;
      sx += slopes[2 * k] * z;
      sy += slopes[2 * k + 1] * z;
    }
    pair[0] += std::sqrt(sx * sx + sy * sy);
    pair[1] += regression::direction(sx, sy);
  }
  pair[1] /= static_cast<double>(2 * widen(n_var));
  return pair;
}

}  // namespace zonaris::systemic

extern "C" double* systemic_quantit(const double* data, const int* n_ind, const int* n_var,
                                    const double* slopes) {
  return zonaris::systemic::quantitative(data, *n_ind, *n_var, slopes);
}
