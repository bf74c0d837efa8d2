// Permutation k of the individuals over the fixed sampling locations, derived
// from (seed, k) alone so that any split of the permutations over threads,
// tiles or processes draws exactly the same ones.
//
// The generator, "splitmix64-fisher-yates-v1":
//   mix(z)             = the SplitMix64 output function of the state z:
//                        z += 0x9e3779b97f4a7c15; z ^= z >> 30;
//                        z *= 0xbf58476d1ce4e5b9; z ^= z >> 27;
//                        z *= 0x94d049bb133111eb; z ^= z >> 31
//   key(seed, k)       = mix(mix(seed) + k)
//   draw(seed, k, i, t) = mix(key(seed, k) + (t << 32) + i), all modulo 2^64
// Within each stratum (all individuals, when there are no strata) the members
// are listed in ascending index order and shuffled by Fisher-Yates: for
// position p from the last down to 1, with i the index of the individual
// listed at p, a uniform j in [0, p] is drawn by Lemire's multiply-and-reject
// method from draw(seed, k, i, 0), draw(seed, k, i, 1), ... (the next t only
// after a rejection), and positions p and j swap. The individual then listed
// at p is the one whose observations move to the location of the individual
// originally listed at p.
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
