/*
 * Splits a run of loci into consecutive blocks whose carrier lists each fit a byte budget, and
 * turns away work that needs the lists of all loci at once. One walk over the loci fixes where
 * each block starts and adds up the sizes. The second function builds the same blocks only to
 * learn whether one is enough, and quotes the total when it is not.
 */
#include "analysis/genotypes/passes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "analysis/refusal.hpp"
#include "blocks/compact.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::genotypes {

LociBlocks::LociBlocks(Index n, const int* n_alleles, Index n_loci, std::size_t budget) {
  const Index limit = static_cast<Index>(std::min<std::size_t>(budget, INT64_MAX));
  Index block = 0;
  starts_.push_back(0);
  for (Index l = 0; l < n_loci; ++l) {
    const Index bytes = blocks::CompactLists::locus_bytes(n, n_alleles[l]);
    if (budget > 0 && bytes > limit) {
      throw Refusal(ZNA_ERR_ARGUMENT, "memory_bytes",
                    "memory_bytes: " + std::to_string(budget) + " bytes is less than the " +
                        std::to_string(bytes) + " bytes of the carrier lists of locus " +
                        std::to_string(l + 1) + " alone",
                    l);
    }
    // No block closes empty here: a lone locus is known to fit, so block is above zero at a split.
    // Sizes 40, 50 and 30 under a budget of 100 give starts 0, 2, 3.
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

void require_single_pass(const Description& d, std::size_t budget, const char* what) {
  if (budget == 0 || d.kind != Kind::codominant || d.selection.single) return;
  const LociBlocks blocks(d.n_ind, d.n_alleles, d.n_col / 2, budget);
  if (blocks.count() == 1) return;
  throw Refusal(ZNA_ERR_ARGUMENT, "memory_bytes",
                "memory_bytes: " + std::string(what) +
                    " holds the carrier lists of every locus at once, " +
                    std::to_string(blocks.total_bytes()) + " bytes, more than the " +
                    std::to_string(budget) + " allowed; only zna_map runs in passes");
}

}  // namespace zonaris::analysis::genotypes
