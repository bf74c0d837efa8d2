// Chunks outermost, so that each chunk's terms are built once per
// permutation; blocks next, so that a block's operators stay in cache while
// every variable of the chunk passes over them.
#include "analysis/permutation/evaluator.hpp"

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
  const auto slopes = [&](std::size_t v, std::size_t b, BlockSlopes& out) {
    const double* block = tile.block(b);
    if (!terms_.dense()) {
      indicator_slopes(terms_.list(chunk_, v), terms_.list_size(v), block, out);
    } else if (tile.finite(b)) {
      trait_slopes(terms_.pairs(chunk_, v), n, block, out);
    } else {
      trait_slopes_skipping(terms_.pairs(chunk_, v), terms_.missing(chunk_, v), n, block, out);
    }
  };
  for (std::size_t q = 0; q < terms_.chunks(); ++q) {
    terms_.build(q, source, chunk_);
    const std::size_t first = terms_.first_variable(q);
    const std::size_t end = terms_.first_variable(q + 1);
    for (std::size_t b = 0; b < blocks; ++b) {
      double* sum = sums_.data() + b * C;
      if (terms_.combine() == Combine::sum) {
        BlockSlopes s;
        for (std::size_t v = first; v < end; ++v) {
          slopes(v, b, s);
          for (std::size_t c = 0; c < C; ++c) sum[c] += magnitude_of(s, c);
        }
      } else {
        // A dominant locus: band absent, then band present, added to each
        // other before the running sum.
        BlockSlopes absent;
        BlockSlopes present;
        for (std::size_t v = first; v + 1 < end; v += 2) {
          slopes(v, b, absent);
          slopes(v + 1, b, present);
          for (std::size_t c = 0; c < C; ++c) {
            sum[c] = (magnitude_of(absent, c) + magnitude_of(present, c)) + sum[c];
          }
        }
      }
    }
  }
  for (std::size_t e = 0; e < tile.cells(); ++e) statistic[e] = sums_[e];
}

}  // namespace zonaris::analysis::permutation
