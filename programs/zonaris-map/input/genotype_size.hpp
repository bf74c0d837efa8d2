// The size of a genotype file known before its genotypes are read, so that a
// run too large for the machine is refused at once: PLINK's .fam and .bim
// list the individuals and the sites a line each. A VCF, BCF or genepop
// file tells its sites only as it is read.
#pragma once

#include <cstddef>
#include <optional>

#include "input/genotype_file.hpp"

namespace zmap {

struct GenotypeSize {
  std::size_t individuals = 0;  // at most: those without coordinates are left out
  std::size_t sites = 0;
};

// None for a format that does not list its sites, and with site filters
// (--min-maf, --max-missing, --pass-only), which keep an unknown share.
std::optional<GenotypeSize> genotype_size(const GenotypeFileOptions& options);

}  // namespace zmap
