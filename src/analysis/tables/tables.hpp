// The table rules every host shares, besides the genotypes (genotypes.hpp):
// values and coordinates read from text, the kind check, centring and
// standardising traits, and the strata.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_TABLES_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_TABLES_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/tables/text_table.hpp"

namespace zonaris::analysis::tables {

struct ValueOptions {
  bool dominant = false;  // scores 0 and 1, else trait values
  bool minus_one_as_missing = false;
  double missing = 0.0;  // what a missing cell becomes
  unsigned threads = 1;
};

// Every cell as a finite number (dominant: 0 or 1), empty and NA missing,
// into `values` (column-major); `missing_counts` (may be NULL) gets each
// column's missing cells, -1 values included when they are accepted. The
// first refused cell in column order is reported on any thread count; a -1
// value is refused only in a table with no other refusal, all of them counted.
void read_values(const TextTable& table, const ValueOptions& options, double* values,
                 int* missing_counts);

// Two columns, x then y, as coordinates: finite numbers whose squares do not
// overflow; none may be missing.
void read_coordinates(const TextTable& table, double* coords);

// Quantitative data whose columns all pair as the two alleles of loci (L1_a
// and L1_b...) and hold whole numbers only: a genotype table read with the
// wrong kind. NaN cells are missing.
void check_quantitative_kind(const std::vector<std::string>& names, const double* data,
                             std::size_t n_rows);

// Subtracts from each column the mean of its observed values (not NaN, not -1
// when `minus_one_as_missing`), summed in row order; with `standardise`, then
// divides by the sample standard deviation of those values, refusing a column
// where it is 0. A value that lands on exactly -1, the core's missing code,
// becomes the nearest double above it.
void centre_traits(double* data, std::size_t n_rows, std::size_t n_columns,
                   bool minus_one_as_missing, bool standardise);

// One code per label, numbering the distinct labels in text (byte) order. An
// empty or NA label, and labels that leave nobody anyone to be exchanged with,
// are refused.
std::vector<int> code_strata(const TextTable& labels);

}  // namespace zonaris::analysis::tables

#endif
