// Permutation k of the individuals over the fixed sampling locations, derived
// from (seed, k) alone so that any split of the permutations over threads,
// tiles or processes draws exactly the same ones.
//
// The generator is defined in include/zonaris_analysis.h (section
// "Permutation significance"), and tests/fixtures/permutations/golden.tsv
// holds permutations written from that text alone: a change here that the
// table does not follow is a new generator, which needs a new name.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_GENERATOR_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_GENERATOR_HPP

#include <cstdint>
#include <vector>

namespace zonaris::analysis::permutation {

inline constexpr const char* kGeneratorName = "splitmix64-fisher-yates-v1";

// The SplitMix64 output function (state increment included).
std::uint64_t mix(std::uint64_t z) noexcept;

// The 64-bit draw for individual i, attempt t, of permutation k.
std::uint64_t draw(std::uint64_t seed, std::uint64_t k, std::uint32_t i, std::uint32_t t) noexcept;

// A uniform integer in [0, bound) from the draws of (seed, k, i), bound >= 1.
std::uint32_t uniform_below(std::uint64_t seed, std::uint64_t k, std::uint32_t i,
                            std::uint32_t bound) noexcept;

// The two steps of uniform_below, for generators that key their draws
// further (the concordance null's per block): key(k) = mix(mix(seed) + k),
// and a uniform integer in [0, bound) from the draws mix(key + t 2^32 + i).
std::uint64_t replicate_key(std::uint64_t seed, std::uint64_t k) noexcept;
std::uint32_t below_key(std::uint64_t key, std::uint32_t i, std::uint32_t bound) noexcept;

// The exchangeable groups of individuals, fixed for a whole run.
class Shuffler {
 public:
  // One group of all n_ind individuals.
  explicit Shuffler(int n_ind);
  // Individuals with equal stratum values form a group.
  Shuffler(int n_ind, const int* strata);

  int n_ind() const noexcept { return static_cast<int>(members_.size()); }

  // source[location] = the individual whose observations stand at that
  // location in permutation k (k = 0 is not special: every k is drawn).
  void permutation(std::uint64_t seed, std::uint64_t k, int* source) const noexcept;

 private:
  std::vector<int> members_;         // individuals, grouped, ascending within a group
  std::vector<std::size_t> starts_;  // group g is members_[starts_[g] .. starts_[g + 1])
};

}  // namespace zonaris::analysis::permutation

#endif
