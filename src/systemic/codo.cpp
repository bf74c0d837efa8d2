// Systemic summary of codominant genotypes: every allele of every locus is a
// variable, its count (0, 1 or 2 copies) the observation.
#include <cmath>

#include "arrays.hpp"
#include "regression/regression.hpp"
#include "systemic/systemic.hpp"
#include "zonaris.h"

namespace zonaris::systemic {

namespace {

// Adds each individual's operator column to the slot of its allele code in
// one genotype column. Codes run on from locus to locus, so the slot is
// code - first. A code with no slot in this locus (out of range, not a whole
// number, NaN, infinite) is ignored; the range is tested on the double before
// any conversion, which could otherwise overflow.
void add_column(const double* codes, Index n_ind, double first, int n_slots,
                const double* slopes, double* slots) noexcept {
  for (Index k = 0; k < n_ind; ++k) {
    const double c = codes[k];
    if (c == 0.0) continue;  // missing allele
    const double offset = c - first;
    if (!(offset >= 0.0 && offset < static_cast<double>(n_slots))) continue;
    const Index slot = static_cast<Index>(offset);
    if (static_cast<double>(slot) != offset) continue;
    slots[2 * slot] += slopes[2 * k];
    slots[2 * slot + 1] += slopes[2 * k + 1];
  }
}

}  // namespace

double* codominant(const double* data, int n_ind, int n_col, int n_alleles_total,
                   const int* n_alleles, const double* slopes) noexcept {
  double* pair = allocate_doubles(2);
  if (pair == nullptr) return nullptr;
  pair[0] = 0.0;
  pair[1] = 0.0;
  const Index n = widen(n_ind);
  const Index n_loci = n_col >= 2 ? widen(n_col / 2) : 0;
  Index first = 1;
  for (Index l = 0; l < n_loci; ++l) {
    const int n_slots = n_alleles[l];
    Owned slots(allocate_doubles(element_count(n_slots, 2)));
    if (!slots) {
      std::free(pair);
      return nullptr;
    }
    for (Index e = 0; e < 2 * widen(n_slots); ++e) slots.get()[e] = 0.0;

    const double* locus = data + 2 * n * l;
    const double first_code = static_cast<double>(first);
    // The whole first column before the second: a homozygote adds its column
    // twice to its allele, in two separate passes.
    add_column(locus, n, first_code, n_slots, slopes, slots.get());
    add_column(locus + n, n, first_code, n_slots, slopes, slots.get());

    // Every slot counts, also one nobody carries: (0, 0) adds magnitude 0.0
    // and direction -3.1415926.
    for (Index a = 0; a < widen(n_slots); ++a) {
      const double ax = slots.get()[2 * a];
      const double ay = slots.get()[2 * a + 1];
      pair[0] += std::sqrt(ax * ax + ay * ay);
      pair[1] += regression::direction(ax, ay);
    }
    first += n_slots;
  }
  pair[1] /= static_cast<double>(2 * widen(n_alleles_total));
  return pair;
}

}  // namespace zonaris::systemic

extern "C" double* systemic_codo(const double* data, const int* n_ind, const int* n_col,
                                 int n_alleles_total, const int* n_alleles,
                                 const double* slopes) {
  return zonaris::systemic::codominant(data, *n_ind, *n_col, n_alleles_total, n_alleles, slopes);
}
