// One grid cell of a driver, from the cell's design matrix X (n_ind x 3) and
// kernel weights W (n_ind). The exported drivers walk the grid with these; the
// analysis library calls the same code per cell, so its values are the
// drivers' values to the bit.
#ifndef ZONARIS_SRC_SURFACES_CELLS_HPP
#define ZONARIS_SRC_SURFACES_CELLS_HPP

#include <cstdint>

#include "arrays.hpp"
#include "regression/regression.hpp"

namespace zonaris::surfaces {

// Systemic value of a cell: returns 0 with the summary's pair in `magnitude`
// and `angle`, or the number 1..6 of the stage that could not allocate its
// result (1: X or W absent; 6: the summary) and writes nothing. A slope
// operator that take(slopes) accepts (a driver's block queue, which writes the
// pair later) is not summarised here.
template <class Summary, class Take>
int systemic_cell(const double* x, const double* w, int n_ind, const Summary& summary,
                  double& magnitude, double& angle, const Take& take) noexcept {
  regression::SlopeChain chain;
  const int failed_stage = regression::run_slope_chain(x, w, n_ind, chain);
  if (failed_stage != 0) return failed_stage;
  if (take(chain.slopes.get())) return 0;
  const Owned pair(summary(chain.slopes.get()));
  if (!pair) return 6;
  magnitude = pair.get()[0];
  angle = pair.get()[1];
  return 0;
}

template <class Summary>
int systemic_cell(const double* x, const double* w, int n_ind, const Summary& summary,
                  double& magnitude, double& angle) noexcept {
  return systemic_cell(x, w, n_ind, summary, magnitude, angle, [](const double*) { return false; });
}

// One variable at cell c: returns 0 with the variable's values written (or,
// when take(slopes) accepts the operator, to be written by the taker), or the
// failed stage 1..5 with nothing written.
template <class Variable, class Take>
int variable_cell(const double* x, const double* w, int n_ind, const Variable& variable, Index c,
                  const Take& take) noexcept {
  regression::SlopeChain chain;
  const int failed_stage = regression::run_slope_chain(x, w, n_ind, chain);
  if (failed_stage != 0) return failed_stage;
  if (!take(chain.slopes.get())) variable.map(c, chain.slopes.get());
  return 0;
}

template <class Variable>
int variable_cell(const double* x, const double* w, int n_ind, const Variable& variable,
                  Index c) noexcept {
  return variable_cell(x, w, n_ind, variable, c, [](const double*) { return false; });
}

// Sum of the allele counts of the n_col/2 loci, formed once per call. It is
// only a divisor; it wraps like the int it is passed as.
inline int total_alleles(int n_col, const int* n_alleles) noexcept {
  Index total = 0;
  for (Index l = 0; l < widen(n_col / 2); ++l) total += n_alleles[l];
  return static_cast<int>(static_cast<std::uint32_t>(total));
}

}  // namespace zonaris::surfaces

#endif
