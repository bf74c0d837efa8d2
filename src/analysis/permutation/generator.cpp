// The counter-based generator and the stratified Fisher-Yates shuffle.
#include "analysis/permutation/generator.hpp"

#include <algorithm>
#include <numeric>

namespace zonaris::analysis::permutation {

std::uint64_t mix(std::uint64_t z) noexcept {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace {

std::uint64_t key(std::uint64_t seed, std::uint64_t k) noexcept { return mix(mix(seed) + k); }

std::uint64_t draw_from_key(std::uint64_t key_k, std::uint32_t i, std::uint32_t t) noexcept {
  return mix(key_k + ((static_cast<std::uint64_t>(t) << 32) | i));
}

// Lemire's method: the high word of draw * bound is uniform in [0, bound)
// once the draws whose low word falls below 2^64 mod bound are rejected.
std::uint32_t below(std::uint64_t key_k, std::uint32_t i, std::uint32_t bound) noexcept {
  const std::uint64_t b = bound;
  const std::uint64_t threshold = (0 - b) % b;
  for (std::uint32_t t = 0;; ++t) {
    // The 128-bit product from 32-bit halves (bound < 2^32, so no carry is lost).
    const std::uint64_t d = draw_from_key(key_k, i, t);
    const std::uint64_t low_part = (d & 0xffffffffULL) * b;
    const std::uint64_t high_part = (d >> 32) * b;
    const std::uint64_t low = (high_part << 32) + low_part;
    if (low >= threshold) {
      return static_cast<std::uint32_t>((high_part + (low_part >> 32)) >> 32);
    }
  }
}

}  // namespace

std::uint64_t draw(std::uint64_t seed, std::uint64_t k, std::uint32_t i, std::uint32_t t) noexcept {
  return draw_from_key(key(seed, k), i, t);
}

std::uint32_t uniform_below(std::uint64_t seed, std::uint64_t k, std::uint32_t i,
                            std::uint32_t bound) noexcept {
  return below(key(seed, k), i, bound);
}

std::uint64_t replicate_key(std::uint64_t seed, std::uint64_t k) noexcept { return key(seed, k); }

std::uint32_t below_key(std::uint64_t key_k, std::uint32_t i, std::uint32_t bound) noexcept {
  return below(key_k, i, bound);
}

Shuffler::Shuffler(int n_ind) : members_(static_cast<std::size_t>(std::max(n_ind, 0))) {
  std::iota(members_.begin(), members_.end(), 0);
  starts_ = {0, members_.size()};
}

Shuffler::Shuffler(int n_ind, const int* strata) : Shuffler(n_ind) {
  // Stable: within a stratum the members keep ascending index order.
  std::stable_sort(members_.begin(), members_.end(),
                   [strata](int a, int b) { return strata[a] < strata[b]; });
  starts_ = {0};
  for (std::size_t p = 1; p < members_.size(); ++p) {
    if (strata[members_[p]] != strata[members_[p - 1]]) starts_.push_back(p);
  }
  starts_.push_back(members_.size());
}

void Shuffler::permutation(std::uint64_t seed, std::uint64_t k, int* source) const noexcept {
  const std::uint64_t key_k = key(seed, k);
  for (const int m : members_) source[m] = m;
  for (std::size_t g = 0; g + 1 < starts_.size(); ++g) {
    const int* group = members_.data() + starts_[g];
    const std::size_t size = starts_[g + 1] - starts_[g];
    // source[group[p]] is the shuffled list; it starts as the group itself.
    for (std::size_t p = size; p-- > 1;) {
      const std::uint32_t j =
          below(key_k, static_cast<std::uint32_t>(group[p]), static_cast<std::uint32_t>(p + 1));
      std::swap(source[group[p]], source[group[j]]);
    }
  }
}

}  // namespace zonaris::analysis::permutation
