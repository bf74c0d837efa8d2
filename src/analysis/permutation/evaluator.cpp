// Chunks outermost, so that each chunk's terms are built once per
// permutation; blocks next, so that a block's operators stay in cache while
// every variable of the chunk passes over them.
#include "analysis/permutation/evaluator.hpp"

#include <algorithm>

#include "analysis/permutation/kernels.hpp"
#include "regression/regression.hpp"

namespace zonaris::analysis::permutation {

namespace {

constexpr std::size_t C = kBlockCells;

double magnitude_of(const BlockSlopes& s, std::size_t c) noexcept {
  return regression::magnitude(s.v[2 * c], s.v[2 * c + 1]);
}

}  // namespace

void Evaluator::evaluate(const TileOperators& tile, const int* source, double* statistic) {
  const std::size_t blocks = tile.blocks();
  const std::size_t n = terms_.n_ind();
  // Every statistic starts at +0.0, as the summaries' pair does.
  sums_.assign(blocks * C, 0.0);
  for (std::size_t q = 0; q < terms_.chunks(); ++q) {
    terms_.build(q, source, chunk_);
    const std::size_t first = terms_.first_variable(q);
    const std::size_t variables = terms_.first_variable(q + 1) - first;
    slopes_.resize(variables);
    for (std::size_t b = 0; b < blocks; ++b) {
      const double* block = tile.block(b);
      for (BlockSlopes& s : slopes_) s = BlockSlopes{};
      for (std::size_t p = 0; p < terms_.passes(); ++p) {
        for (std::size_t s = 0; s < terms_.segments(); ++s) {
          const double* segment = block + 2 * C * kSegment * s;
          const std::size_t length = std::min(kSegment, n - kSegment * s);
          if (!terms_.dense()) {
            const auto terms = [&](std::size_t v) {
              const std::size_t at = terms_.slot(chunk_, p, s, v);
              return IndicatorTerms{chunk_.offsets.data() + kSegment * at, chunk_.counts[at]};
            };
            std::size_t v = 0;
            for (; v + 1 < variables; v += 2) {
              kernels_.indicator_pair(terms(v), terms(v + 1), segment, slopes_[v], slopes_[v + 1]);
            }
            if (v < variables) {
              const IndicatorTerms last = terms(v);
              kernels_.indicator(last.offsets, last.count, segment, slopes_[v]);
            }
            continue;
          }
          const auto pairs = [&](std::size_t v) {
            return chunk_.pairs.data() + 2 * kSegment * terms_.slot(chunk_, p, s, v);
          };
          if (tile.finite(b)) {
            std::size_t v = 0;
            for (; v + 1 < variables; v += 2) {
              kernels_.trait_pair(pairs(v), pairs(v + 1), length, segment, slopes_[v], slopes_[v + 1]);
            }
            if (v < variables) trait_slopes(pairs(v), length, segment, slopes_[v]);
            continue;
          }
          for (std::size_t v = 0; v < variables; ++v) {
            const std::size_t at = terms_.slot(chunk_, p, s, v);
            trait_slopes_skipping(pairs(v), chunk_.missing.data() + kSegment * at, length, segment,
                                  slopes_[v]);
          }
        }
      }
      double* sum = sums_.data() + b * C;
      if (terms_.combine() == Combine::sum) {
        for (const BlockSlopes& s : slopes_) {
          for (std::size_t c = 0; c < C; ++c) sum[c] += magnitude_of(s, c);
        }
      } else {
        // A dominant locus: band absent, then band present, added to each
        // other before the running sum.
        for (std::size_t v = 0; v + 1 < variables; v += 2) {
          for (std::size_t c = 0; c < C; ++c) {
            sum[c] = (magnitude_of(slopes_[v], c) + magnitude_of(slopes_[v + 1], c)) + sum[c];
          }
        }
      }
    }
  }
  for (std::size_t e = 0; e < tile.cells(); ++e) statistic[e] = sums_[e];
}

}  // namespace zonaris::analysis::permutation
