#include "analysis/genotypes/passes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "analysis/refusal.hpp"
#include "blocks/compact.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::genotypes {

LociBlocks::LociBlocks(const Description& d, std::size_t budget) {
  const Index n_loci = d.n_col / 2;
  const Index n = widen(d.n_ind);
  const Index limit = static_cast<Index>(std::min<std::size_t>(budget, INT64_MAX));
  Index block = 0;
  starts_.push_back(0);
  for (Index l = 0; l < n_loci; ++l) {
    const Index bytes = blocks::CompactLists::locus_bytes(n, d.n_alleles[l]);
    if (budget > 0 && bytes > limit) {
      throw Refusal(ZNA_ERR_ARGUMENT, "memory_bytes",
                    "memory_bytes: " + std::to_string(budget) + " bytes is less than the " +
                        std::to_string(bytes) + " bytes of the carrier lists of locus " +
                        std::to_string(l + 1) + " alone",
                    l);
    }
    if (budget > 0 && block + bytes > limit) {
      starts_.push_back(l);
      block = 0;
    }
    block += bytes;
    total_ += bytes;
    largest_ = std::max(largest_, block);
  }
  starts_.push_back(n_loci);
}

}  // namespace zonaris::analysis::genotypes
