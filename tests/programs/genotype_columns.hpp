// A codominant sample's compact genotypes as the double form's columns (0.0
// missing, else the allele's code), for tests that state codes or hand them
// to the core's drivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/samples.hpp"

inline std::vector<double> genotype_columns(const zmap::Samples& s) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  std::vector<double> columns;
  for (std::size_t l = 0; l < s.loci.size(); ++l) {
    for (std::size_t e = 2 * n * l; e < 2 * n * (l + 1); ++e) {
      const std::uint32_t number =
          s.genotypes.words.empty() ? s.genotypes.bytes[e] : s.genotypes.words[e];
      columns.push_back(number == 0 ? 0.0
                                    : s.loci[l].first_code + static_cast<double>(number) - 1.0);
    }
  }
  return columns;
}
