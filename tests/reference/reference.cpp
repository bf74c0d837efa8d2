#include "reference/reference.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "zonaris.h"

namespace zonaris::reference {

namespace {

using Index = std::int64_t;

// Written to these digits and no further; a more precise constant would change the angle that
// allelic_dom stores in failed cells.
const double kHalfTurn = 3.1415926;

// Slot 0 accumulates magnitude and slot 1 angle, so both must start at zero. The caller owns the
// pair and releases it with std::free.
double* new_pair() {
  double* q = static_cast<double*>(std::malloc(2 * sizeof(double)));
  if (q != nullptr) q[0] = q[1] = 0.0;
  return q;
}

}  // namespace

// Data is stored column by column, one column of n_ind values per variable, and slopes holds an x,
// y pair per individual. A value of exactly -1 is skipped, so that individual adds nothing to the
// variable's slope.
double* systemic_quantit(const double* data, int n_ind, int n_var, const double* slopes) {
  double* q = new_pair();
  if (q == nullptr) return nullptr;
  for (Index v = 0; v < n_var; ++v) {
    double sx = 0.0, sy = 0.0;
    for (Index k = 0; k < n_ind; ++k) {
      const double z = data[k + Index{n_ind} * v];
      if (z == -1.0) continue;
      sx = sx + slopes[2 * k] * z;
      sy = sy + slopes[2 * k + 1] * z;
    }
    // Lengths are summed, not averaged, so magnitude grows with the number of variables; only the
    // angle is divided at the end.
    q[0] = q[0] + std::sqrt(sx * sx + sy * sy);
    q[1] = q[1] + direction(sx, sy);
  }
  // This is half the mean direction: three variables divide the sum by 6. Widening to Index keeps
  // the doubling from overflowing int, and zero variables give 0/0, a NaN.
  q[1] = q[1] / static_cast<double>(2 * Index{n_var});
  return q;
}

// Individuals scoring 0 and those scoring 1 form two separate slopes per variable, each adding
// coefficients unweighted by the score. Any other value joins neither group.
double* systemic_aflp(const double* data, int n_ind, int n_var, const double* slopes) {
  double* q = new_pair();
  if (q == nullptr) return nullptr;
  for (Index v = 0; v < n_var; ++v) {
    double sx0 = 0.0, sy0 = 0.0, sx1 = 0.0, sy1 = 0.0;
    for (Index k = 0; k < n_ind; ++k) {
      const double s = data[k + Index{n_ind} * v];
      if (s == 0.0) {
        sx0 = sx0 + slopes[2 * k];
        sy0 = sy0 + slopes[2 * k + 1];
      }
      if (s == 1.0) {
        sx1 = sx1 + slopes[2 * k];
        sy1 = sy1 + slopes[2 * k + 1];
      }
    }
    const double m0 = std::sqrt(sx0 * sx0 + sy0 * sy0);
    const double m1 = std::sqrt(sx1 * sx1 + sy1 * sy1);
    // The two lengths are added to each other before joining the running total. Writing (q[0] +
    // m0) + m1 instead could round differently; the angle line below keeps the same grouping.
    q[0] = (m0 + m1) + q[0];
    const double d0 = direction(sx0, sy0);
    const double d1 = direction(sx1, sy1);
    q[1] = (d1 + d0) + q[1];
  }
  // Each variable contributed two directions, so the divisor is twice that of systemic_quantit:
  // three variables give 12.
  q[1] = q[1] / static_cast<double>(4 * Index{n_var});
  return q;
}

double* systemic_codo(const double* data, int n_ind, int n_col, int n_alleles_total,
                      const int* n_alleles, const double* slopes) {
  double* q = new_pair();
  if (q == nullptr) return nullptr;
  if (n_col >= 2) {
    Index first = 1;
    for (Index l = 0; l < n_col / 2; ++l) {
      const int na = n_alleles[l];
      if (na < 0) {
        std::free(q);
        return nullptr;
      }
      double* acc =
          static_cast<double*>(std::malloc(2 * static_cast<std::size_t>(na) * sizeof(double) + 1));
      if (acc == nullptr) {
        std::free(q);
        return nullptr;
      }
      for (Index a = 0; a < 2 * Index{na}; ++a) acc[a] = 0.0;
      for (Index column = 0; column < 2; ++column) {
        for (Index k = 0; k < n_ind; ++k) {
          const double c = data[k + 2 * Index{n_ind} * l + Index{n_ind} * column];
          if (c == 0.0) continue;
          // Codes without a whole-number slot inside the locus are ignored.
          const double d = c - static_cast<double>(first);
          if (!(d >= 0.0 && d < static_cast<double>(na)) || d != std::trunc(d)) continue;
          const Index slot = static_cast<Index>(d);
          acc[2 * slot] = acc[2 * slot] + slopes[2 * k];
          acc[2 * slot + 1] = acc[2 * slot + 1] + slopes[2 * k + 1];
        }
      }
      for (Index a = 0; a < na; ++a) {
        q[0] = q[0] + std::sqrt(acc[2 * a] * acc[2 * a] + acc[2 * a + 1] * acc[2 * a + 1]);
        q[1] = q[1] + direction(acc[2 * a], acc[2 * a + 1]);
      }
      std::free(acc);
      first += na;
    }
  }
  q[1] = q[1] / static_cast<double>(2 * Index{n_alleles_total});
  return q;
}

// Builds p with 3 rows and n_ind columns, multiplies it by x into a 3 by 3 matrix, inverts that
// and applies the inverse to p again. The return value names the first stage that gave null, and
// every earlier product is freed on that path. x and w stay with the caller.
int slope_chain(const double* x, const double* w, int n_ind, double** slopes) {
  *slopes = nullptr;
  if (x == nullptr || w == nullptr) return 1;
  const int three = 3;
  double* p = produit_diag_transp(x, &n_ind, &three, w);
  if (p == nullptr) return 2;
  double* m = produit(p, &three, &n_ind, x, &n_ind, &three);
  if (m == nullptr) {
    std::free(p);
    return 3;
  }
  double* m_inv = inverse(m, &three, &three);
  std::free(m);
  if (m_inv == nullptr) {
    std::free(p);
    return 4;
  }
  double* s = produit_restr(m_inv, &three, &three, p, &three, &n_ind);
  std::free(m_inv);
  std::free(p);
  if (s == nullptr) return 5;
  *slopes = s;
  return 0;
}

namespace {

enum class Kind { quantit, aflp, codo };

// Borrows all its pointers. n_var_or_col counts variables for quantit and aflp but columns, two
// per locus, for codo; the allele fields are read only for codo.
struct SystemicData {
  Kind kind;
  const double* data;
  int n_ind;
  int n_var_or_col;
  const int* n_alleles;
  int n_alleles_total;
};

double* summarise(const SystemicData& d, const double* s) {
  switch (d.kind) {
    case Kind::quantit: return systemic_quantit(d.data, d.n_ind, d.n_var_or_col, s);
    case Kind::aflp: return systemic_aflp(d.data, d.n_ind, d.n_var_or_col, s);
    case Kind::codo:
      return systemic_codo(d.data, d.n_ind, d.n_var_or_col, d.n_alleles_total, d.n_alleles, s);
  }
  return nullptr;
}

// Success writes both outputs; failure writes only a negative magnitude and leaves the angle as it
// was. x and w may be null, which becomes stage 1, and are not freed here.
void systemic_cell(const SystemicData& d, const double* x, const double* w, double* magnitude,
                   double* angle, Index c) {
  double* s = nullptr;
  const int failed = slope_chain(x, w, d.n_ind, &s);
  if (failed != 0) {
    // Stages 1 to 5 become -1 to -5, and -6 below marks a failed summary. A sum of square roots
    // cannot be negative, so the codes do not collide with results.
    magnitude[c] = -failed;
    return;
  }
  double* q = summarise(d, s);
  std::free(s);
  if (q == nullptr) {
    magnitude[c] = -6.0;
    return;
  }
  magnitude[c] = q[0];
  angle[c] = q[1];
  std::free(q);
}

void wombling_gaussian(const SystemicData& d, const double* coords, const double* grid_x, int n_x,
                       const double* grid_y, int n_y, const double* mask, double bandwidth,
                       double* magnitude, double* angle) {
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) {
      const Index c = i + Index{n_x} * j;
      // Masked cells are left untouched, so the caller's initial values survive there. The x index
      // runs fastest: with n_x = 4, i = 1 and j = 2 give cell 9.
      if (mask[c] != 1.0) continue;
      double* x = calc_X(coords, &d.n_ind, &grid_x[i], &grid_y[j]);
      double* w = calc_W(coords, &d.n_ind, &grid_x[i], &grid_y[j], &bandwidth);
      systemic_cell(d, x, w, magnitude, angle, c);
      std::free(x);
      std::free(w);
    }
  }
}

void wombling_distance(const SystemicData& d, const double* dist, const double* coords, int n_x,
                       int n_y, const double* mask, double bandwidth, double* magnitude,
                       double* angle) {
  // This matrix depends on the coordinates alone, so one copy serves every cell and is freed after
  // the loops. If it is null, each unmasked cell gets -1.
  double* x = calc_X_ps(coords, &d.n_ind);
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) {
      const Index c = i + Index{n_x} * j;
      if (mask[c] != 1.0) continue;
      double* w = calc_W_rg(dist, &d.n_ind, i, j, &bandwidth, n_x);
      systemic_cell(d, x, w, magnitude, angle, c);
      std::free(w);
    }
  }
  std::free(x);
}

// Formed as an int; it wraps rather than overflowing.
int total_alleles(int n_col, const int* n_alleles) {
  // Unsigned addition also takes a negative count without overflow: 3 and -1 sum to 2.
  // systemic_codo still rejects that locus when it reaches it.
  std::uint32_t total = 0;
  for (int l = 0; l < n_col / 2; ++l) total += static_cast<std::uint32_t>(n_alleles[l]);
  return static_cast<int>(total);
}

}  // namespace

void wombling_quantit(const double* data, const double* coords, int n_ind, int n_var,
                      const double* grid_x, int n_x, const double* grid_y, int n_y,
                      const double* mask, double bandwidth, double* magnitude, double* angle) {
  const SystemicData d{Kind::quantit, data, n_ind, n_var, nullptr, 0};
  wombling_gaussian(d, coords, grid_x, n_x, grid_y, n_y, mask, bandwidth, magnitude, angle);
}

void wombling_aflp(const double* data, const double* coords, int n_ind, int n_var,
                   const double* grid_x, int n_x, const double* grid_y, int n_y, const double* mask,
                   double bandwidth, double* magnitude, double* angle) {
  const SystemicData d{Kind::aflp, data, n_ind, n_var, nullptr, 0};
  wombling_gaussian(d, coords, grid_x, n_x, grid_y, n_y, mask, bandwidth, magnitude, angle);
}

void wombling_codo(const double* data, const double* coords, int n_ind, int n_col,
                   const int* n_alleles, const double* grid_x, int n_x, const double* grid_y,
                   int n_y, const double* mask, double bandwidth, double* magnitude,
                   double* angle) {
  const SystemicData d{Kind::codo, data, n_ind, n_col, n_alleles, total_alleles(n_col, n_alleles)};
  wombling_gaussian(d, coords, grid_x, n_x, grid_y, n_y, mask, bandwidth, magnitude, angle);
}

void wombling_aflp_rg(const double* dist, const double* data, const double* coords, int n_ind,
                      int n_var, int n_x, int n_y, const double* mask, double bandwidth,
                      double* magnitude, double* angle) {
  const SystemicData d{Kind::aflp, data, n_ind, n_var, nullptr, 0};
  wombling_distance(d, dist, coords, n_x, n_y, mask, bandwidth, magnitude, angle);
}

void wombling_codo_rg(const double* dist, const double* data, const double* coords, int n_ind,
                      int n_col, const int* n_alleles, int n_x, int n_y, const double* mask,
                      double bandwidth, double* magnitude, double* angle) {
  const SystemicData d{Kind::codo, data, n_ind, n_col, n_alleles, total_alleles(n_col, n_alleles)};
  wombling_distance(d, dist, coords, n_x, n_y, mask, bandwidth, magnitude, angle);
}

namespace {

// The slope operator of cell (i, j) for the single-variable drivers: centred X,
// Gaussian or distance weights. Null on failure.
double* allelic_operator(const double* coords, const double* dist, int n_ind, double bandwidth,
                         const double* grid_x, const double* grid_y, int i, int j, int n_x) {
  // X is centred on the cell even when distances supply the weights, unlike wombling_distance, so
  // the grid coordinates are needed in both modes.
  double* x = calc_X(coords, &n_ind, &grid_x[i], &grid_y[j]);
  double* w = dist == nullptr ? calc_W(coords, &n_ind, &grid_x[i], &grid_y[j], &bandwidth)
                              : calc_W_rg(dist, &n_ind, i, j, &bandwidth, n_x);
  double* s = nullptr;
  // The stage number is dropped because s stays null on failure, which is why the allelic drivers
  // report every failure as -1.
  slope_chain(x, w, n_ind, &s);
  std::free(x);
  std::free(w);
  return s;
}

}  // namespace

void allelic_quantit(double* magnitude, double* angle, const double* coords, const double* data,
                     double bandwidth, int trait, const double* grid_x, const double* grid_y,
                     int n_x, int n_y, int n_ind, const double* mask) {
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) {
      const Index c = i + Index{n_x} * j;
      magnitude[c] = 0.0;
      angle[c] = 0.0;
      if (mask[c] != 1.0) continue;
      double* s = trait >= 1 ? allelic_operator(coords, nullptr, n_ind, bandwidth, grid_x, grid_y,
                                                i, j, n_x)
                             : nullptr;
      double sx = 0.0, sy = 0.0;
      if (s == nullptr) {
        magnitude[c] = -1.0;
        angle[c] = direction(0.0, 0.0);
        continue;
      }
      for (Index k = 0; k < n_ind; ++k) {
        const double v = data[k + Index{n_ind} * (trait - 1)];
        if (v == -1.0) continue;
        sx = sx + s[2 * k] * v;
        sy = sy + s[2 * k + 1] * v;
      }
      std::free(s);
      magnitude[c] = std::sqrt(sx * sx + sy * sy);
      angle[c] = direction(sx, sy);
    }
  }
}

void allelic_codom(double* magnitude, double* angle, const double* coords, const double* dist,
                   const double* data, double bandwidth, int allele, int locus,
                   const double* grid_x, const double* grid_y, int n_x, int n_y, int n_ind,
                   const double* mask) {
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) {
      const Index c = i + Index{n_x} * j;
      magnitude[c] = 0.0;
      angle[c] = 0.0;
      if (mask[c] != 1.0) continue;
      double* s = locus >= 1
                      ? allelic_operator(coords, dist, n_ind, bandwidth, grid_x, grid_y, i, j, n_x)
                      : nullptr;
      if (s == nullptr) {
        magnitude[c] = -1.0;
        angle[c] = direction(0.0, 0.0);
        continue;
      }
      const double code = allele;
      double sx = 0.0, sy = 0.0;
      for (Index k = 0; k < n_ind; ++k) {
        if (data[k + 2 * Index{n_ind} * (locus - 1)] == code) {
          sx = sx + s[2 * k];
          sy = sy + s[2 * k + 1];
        }
      }
      for (Index k = 0; k < n_ind; ++k) {
        if (data[k + 2 * Index{n_ind} * (locus - 1) + n_ind] == code) {
          sx = sx + s[2 * k];
          sy = sy + s[2 * k + 1];
        }
      }
      std::free(s);
      magnitude[c] = std::sqrt(sx * sx + sy * sy);
      angle[c] = direction(sx, sy);
    }
  }
}

void allelic_dom(double* magnitude_1, double* angle_1, double* magnitude_0, double* angle_0,
                 const double* coords, const double* dist, const double* data, double bandwidth,
                 int locus, const double* grid_x, const double* grid_y, int n_x, int n_y, int n_ind,
                 const double* mask) {
  for (int i = 0; i < n_x; ++i) {
    for (int j = 0; j < n_y; ++j) {
      const Index c = i + Index{n_x} * j;
      magnitude_0[c] = 0.0;
      angle_0[c] = 0.0;
      magnitude_1[c] = 0.0;
      angle_1[c] = 0.0;
      if (mask[c] != 1.0) continue;
      double* s = locus >= 1
                      ? allelic_operator(coords, dist, n_ind, bandwidth, grid_x, grid_y, i, j, n_x)
                      : nullptr;
      if (s == nullptr) {
        magnitude_0[c] = -1.0;
        angle_0[c] = -kHalfTurn;
        magnitude_1[c] = -1.0;
        angle_1[c] = -kHalfTurn;
        continue;
      }
      double sx0 = 0.0, sy0 = 0.0, sx1 = 0.0, sy1 = 0.0;
      for (Index k = 0; k < n_ind; ++k) {
        const double v = data[k + Index{n_ind} * (locus - 1)];
        if (v == 0.0) {
          sx0 = sx0 + s[2 * k];
          sy0 = sy0 + s[2 * k + 1];
        }
        if (v == 1.0) {
          sx1 = sx1 + s[2 * k];
          sy1 = sy1 + s[2 * k + 1];
        }
      }
      std::free(s);
      magnitude_0[c] = std::sqrt(sx0 * sx0 + sy0 * sy0);
      angle_0[c] = direction(sx0, sy0);
      magnitude_1[c] = std::sqrt(sx1 * sx1 + sy1 * sy1);
      angle_1[c] = direction(sx1, sy1);
    }
  }
}

}  // namespace zonaris::reference
