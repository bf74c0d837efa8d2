// The displacement of one block: draws 0 and 1 of the block's key give the
// shift, draw 2 the flips, draws 3 + cell the fallbacks.
#include "analysis/permutation/torus.hpp"

#include "analysis/permutation/generator.hpp"

namespace zonaris::analysis::permutation {

Displacement::Displacement(std::uint64_t seed, std::uint64_t k, std::uint64_t block,
                           std::uint32_t n_x, std::uint32_t n_y) noexcept
    : key_(mix(replicate_key(seed, k) + block)), n_x_(n_x), n_y_(n_y), dx_(below_key(key_, 0, n_x)),
      dy_(below_key(key_, 1, n_y)) {
  const std::uint64_t flips = mix(key_ + 2);
  flip_x_ = (flips & 1) != 0;
  flip_y_ = (flips & 2) != 0;
}

std::uint64_t Displacement::source(std::uint32_t i, std::uint32_t j) const noexcept {
  const std::uint64_t x = ((flip_x_ ? n_x_ - 1 - i : i) + std::uint64_t{dx_}) % n_x_;
  const std::uint64_t y = ((flip_y_ ? n_y_ - 1 - j : j) + std::uint64_t{dy_}) % n_y_;
  return x + std::uint64_t{n_x_} * y;
}

std::uint32_t Displacement::fallback(std::uint32_t i, std::uint32_t j,
                                     std::uint32_t family) const noexcept {
  const std::uint64_t cell = i + std::uint64_t{n_x_} * j;
  return below_key(key_, static_cast<std::uint32_t>(3 + cell), family);
}

}  // namespace zonaris::analysis::permutation
