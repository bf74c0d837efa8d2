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

// Locations per segment. The kernels take a block's operators one segment at
// a time (kBlockCells x kSegment pairs, 16 KiB: half of a typical first-level
// data cache) while every variable of a chunk passes over it, continuing each
// variable's sums from the segment before: the same chain of additions as one
// pass over all locations. A location within a segment fits in one byte.
inline constexpr std::size_t kSegment = 128;

// Indicator variable: adds the operator columns at the `count` listed offsets
// of the segment whose operators start at `segment`.
void indicator_slopes(const std::uint8_t* offsets, std::size_t count, const double* segment,
                      BlockSlopes& sums) noexcept;

// Two indicator variables of the same segment at once: each continues its own
// sums exactly as indicator_slopes would.
struct IndicatorTerms {
  const std::uint8_t* offsets;
  std::size_t count;
};
void indicator_pair(const IndicatorTerms& a, const IndicatorTerms& b, const double* segment,
                    BlockSlopes& sums_a, BlockSlopes& sums_b) noexcept;

// Two traits over the same segment at once, each as trait_slopes would.
void trait_pair(const double* pairs_a, const double* pairs_b, std::size_t length,
                const double* segment, BlockSlopes& sums_a, BlockSlopes& sums_b) noexcept;

// The forms for this processor: with 256-bit registers where it has them
// (AVX2) and `allow_wide`, else SSE2. All give the same bits.
struct Kernels {
  void (*indicator)(const std::uint8_t*, std::size_t, const double*, BlockSlopes&) noexcept;
  void (*indicator_pair)(const IndicatorTerms&, const IndicatorTerms&, const double*, BlockSlopes&,
                         BlockSlopes&) noexcept;
  void (*trait_pair)(const double*, const double*, std::size_t, const double*, BlockSlopes&,
                     BlockSlopes&) noexcept;
};
Kernels kernels(bool allow_wide) noexcept;

// Trait: adds the operator column times z over the first `length` locations
// of the segment. A missing value stands as z = 0.0 and adds +0.0 or -0.0,
// which leaves a sum started at +0.0 unchanged, provided the column is finite;
// blocks with a non-finite operator entry take the exact form, which skips
// missing values.
void trait_slopes(const double* pairs, std::size_t length, const double* segment,
                  BlockSlopes& sums) noexcept;
void trait_slopes_skipping(const double* pairs, const std::uint8_t* missing, std::size_t length,
                           const double* segment, BlockSlopes& sums) noexcept;

}  // namespace zonaris::analysis::permutation

#endif
