// Slope sums of one block of cells for one permuted variable.
//
// The operators of kBlockCells cells are interleaved location by location
// (cell c's pair for location k at 2 * (kBlockCells * k + c)), so that one
// location's terms serve every cell of the block: each cell's sum is still one
// chain of additions over ascending locations from +0.0, carried side by side
// with the other cells' chains. The sums are bit for bit those of the grid
// drivers' summaries.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_KERNELS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_KERNELS_HPP

#include <cstddef>
#include <cstdint>

namespace zonaris::analysis::permutation {

// Cells per block: eight independent chains keep the adder busy.
inline constexpr std::size_t kBlockCells = 8;

// Slope vectors (x, y) of the block's cells, at 2c and 2c + 1.
struct BlockSlopes {
  double v[2 * kBlockCells];
};

// Indicator variable: the sum of the operator columns of the listed locations.
void indicator_slopes(const std::int32_t* locations, std::size_t count, const double* block,
                      BlockSlopes& out) noexcept;

// Trait: the sum over locations of the operator column times z. A missing
// value stands as z = 0.0 and adds +0.0 or -0.0, which leaves a sum started at
// +0.0 unchanged, provided the column is finite; blocks with a non-finite
// operator entry take the exact form, which skips missing values.
void trait_slopes(const double* pairs, std::size_t n, const double* block, BlockSlopes& out) noexcept;
void trait_slopes_skipping(const double* pairs, const std::uint8_t* missing, std::size_t n,
                           const double* block, BlockSlopes& out) noexcept;

}  // namespace zonaris::analysis::permutation

#endif
