// Replicate k of the concordance null moves each block of loci on the grid as
// a whole: a shift around the grid's torus and two flips, drawn from (seed, k,
// block) alone, so that every tile, thread and process draws the same ones. A
// displacement keeps the block's own spatial pattern (its autocorrelation, the
// size of its patches) and breaks only its alignment with the other blocks.
//
// The generator is defined in include/zonaris_analysis.h (section
// "Permutation significance", the concordance null), and
// tests/fixtures/permutations/torus.tsv holds draws written from that text
// alone: a change here that the table does not follow is a new generator,
// which needs a new name.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_TORUS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_TORUS_HPP

#include <cstdint>

namespace zonaris::analysis::permutation {

inline constexpr const char* kTorusGeneratorName = "splitmix64-torus-v1";

// The largest grid the fallback draws can index: cell i + n_x j is draw 3 +
// i + n_x j of its block, below 2^32.
inline constexpr std::uint64_t kTorusMaxCells = (std::uint64_t{1} << 32) - 3;

class Displacement {
 public:
  // Block `block` of replicate k on an n_x x n_y grid (both >= 1).
  Displacement(std::uint64_t seed, std::uint64_t k, std::uint64_t block, std::uint32_t n_x,
               std::uint32_t n_y) noexcept;

  // The cell whose value cell (i, j) takes, as i + n_x j.
  std::uint64_t source(std::uint32_t i, std::uint32_t j) const noexcept;
  // When that cell is not tested: the index in [0, family) of the tested cell
  // (in cell order) whose value cell (i, j) takes instead.
  std::uint32_t fallback(std::uint32_t i, std::uint32_t j, std::uint32_t family) const noexcept;

  std::uint32_t dx() const noexcept { return dx_; }
  std::uint32_t dy() const noexcept { return dy_; }
  bool flip_x() const noexcept { return flip_x_; }
  bool flip_y() const noexcept { return flip_y_; }

 private:
  std::uint64_t key_;
  std::uint32_t n_x_, n_y_, dx_, dy_;
  bool flip_x_, flip_y_;
};

}  // namespace zonaris::analysis::permutation

#endif
