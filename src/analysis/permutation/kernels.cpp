// The block kernels, on the core's SSE2 pairs (plain doubles elsewhere).
#include "analysis/permutation/kernels.hpp"

#include "systemic/lanes.hpp"

namespace zonaris::analysis::permutation {

namespace lanes = zonaris::systemic::lanes;
using lanes::Pair;

namespace {

constexpr std::size_t C = kBlockCells;

void store(const Pair (&sum)[C], BlockSlopes& out) noexcept {
  for (std::size_t c = 0; c < C; ++c) lanes::store(out.v + 2 * c, sum[c]);
}

}  // namespace

void indicator_slopes(const std::int32_t* locations, std::size_t count, const double* block,
                      BlockSlopes& out) noexcept {
  Pair sum[C];
  for (Pair& s : sum) s = lanes::zero();
  for (std::size_t e = 0; e < count; ++e) {
    const double* column = block + 2 * C * static_cast<std::size_t>(locations[e]);
    for (std::size_t c = 0; c < C; ++c) sum[c] = lanes::add(sum[c], lanes::load(column + 2 * c));
  }
  store(sum, out);
}

void trait_slopes(const double* pairs, std::size_t n, const double* block, BlockSlopes& out) noexcept {
  Pair sum[C];
  for (Pair& s : sum) s = lanes::zero();
  for (std::size_t k = 0; k < n; ++k) {
    const Pair z = lanes::load(pairs + 2 * k);
    const double* column = block + 2 * C * k;
    for (std::size_t c = 0; c < C; ++c) {
      sum[c] = lanes::add(sum[c], lanes::mul(lanes::load(column + 2 * c), z));
    }
  }
  store(sum, out);
}

void trait_slopes_skipping(const double* pairs, const std::uint8_t* missing, std::size_t n,
                           const double* block, BlockSlopes& out) noexcept {
  Pair sum[C];
  for (Pair& s : sum) s = lanes::zero();
  for (std::size_t k = 0; k < n; ++k) {
    if (missing[k] != 0) continue;
    const Pair z = lanes::load(pairs + 2 * k);
    const double* column = block + 2 * C * k;
    for (std::size_t c = 0; c < C; ++c) {
      sum[c] = lanes::add(sum[c], lanes::mul(lanes::load(column + 2 * c), z));
    }
  }
  store(sum, out);
}

}  // namespace zonaris::analysis::permutation
