// The kind check: a genotype table read as quantitative traits.
#include <cmath>

#include "analysis/tables/genotype_names.hpp"
#include "analysis/tables/tables.hpp"

namespace zonaris::analysis::tables {

void check_quantitative_kind(const std::vector<std::string>& names, const double* data,
                             std::size_t n_rows) {
  // Each early return accepts the data: one pair not named as alleles, or one fractional value
  // such as 2.5, is enough.
  if (names.size() < 2 || names.size() % 2 != 0) return;
  for (std::size_t p = 0; p < names.size(); p += 2) {
    if (!allele_pair_names(names[p], names[p + 1])) return;
  }
  // NaN cells count neither way, so with no rows or only NaN cells the names alone lead to the
  // refusal.
  for (std::size_t e = 0; e < n_rows * names.size(); ++e) {
    if (!std::isnan(data[e]) && data[e] != std::floor(data[e])) return;
  }
  refuse_column(0, "the columns '" + names[0] + "' and '" + names[1] +
                       "' (and every other pair) are named as the two alleles of one locus and "
                       "hold whole numbers only, as a genotype table written two columns per "
                       "locus does; is {--kind} right?");
}

}  // namespace zonaris::analysis::tables
