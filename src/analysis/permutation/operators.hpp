// The slope operators of a tile of cells, built once and reused by every
// permutation: the locations do not move, so neither do the operators.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_OPERATORS_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_OPERATORS_HPP

#include <cstddef>
#include <vector>

#include "analysis/surfaces/adaptive.hpp"
#include "arrays.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::analysis::permutation {

struct Cell {
  int i = 0;
  int j = 0;
};

// A cell's 2 x n_ind slope operator, from the same design, kernel and chain
// as the grid drivers. Returns 0, or the stage (1..5) that could not allocate.
class OperatorSource {
 public:
  virtual ~OperatorSource() = default;
  virtual int n_ind() const noexcept = 0;
  virtual int slopes(const Cell& cell, double* out) const noexcept = 0;
};

// Centred design and Gaussian weights, as wombling_* and systemic_allelic_*.
class GaussianOperators final : public OperatorSource {
 public:
  GaussianOperators(const double* coords, int n_ind, const double* grid_x, const double* grid_y,
                    double bandwidth) noexcept
      : coords_(coords), n_ind_(n_ind), grid_x_(grid_x), grid_y_(grid_y), bandwidth_(bandwidth) {}
  int n_ind() const noexcept override { return n_ind_; }
  int slopes(const Cell& cell, double* out) const noexcept override;

 private:
  const double* coords_;
  int n_ind_;
  const double* grid_x_;
  const double* grid_y_;
  double bandwidth_;
};

// Centred design and the adaptive kernel's Gaussian weights, each cell with
// its own bandwidth, as zna_map computes them.
class AdaptiveOperators final : public OperatorSource {
 public:
  explicit AdaptiveOperators(const surfaces::AdaptiveKernel& kernel) noexcept : kernel_(kernel) {}
  int n_ind() const noexcept override { return kernel_.n_ind; }
  int slopes(const Cell& cell, double* out) const noexcept override;

 private:
  surfaces::AdaptiveKernel kernel_;
};

// Exponential weights from the caller's distances; the systemic distance
// drivers fit on the raw coordinates, the single-variable ones centre them.
class DistanceOperators final : public OperatorSource {
 public:
  DistanceOperators(const double* dist, const double* coords, int n_ind, const double* grid_x,
                    const double* grid_y, int n_x, double bandwidth, bool centred) noexcept
      : dist_(dist), coords_(coords), n_ind_(n_ind), grid_x_(grid_x), grid_y_(grid_y), n_x_(n_x),
        bandwidth_(bandwidth), centred_(centred) {}
  int n_ind() const noexcept override { return n_ind_; }
  int slopes(const Cell& cell, double* out) const noexcept override;

 private:
  const double* dist_;
  const double* coords_;
  int n_ind_;
  const double* grid_x_;
  const double* grid_y_;
  int n_x_;
  double bandwidth_;
  bool centred_;
};

// Operators of consecutive cells in the block layout of the core's kernels
// (blocks/blocks.hpp: row k of a block holds every cell's pair for location
// k), `kernels.cells` lanes per block; a short last block, and the lanes
// beyond a test's limit of cells per block, hold zero operators.
class TileOperators {
 public:
  // Returns 0, or the failed stage of the first cell whose chain failed.
  int build(const OperatorSource& source, const Cell* cells, std::size_t count,
            const blocks::Kernels& kernels);

  std::size_t cells() const noexcept { return cells_; }
  std::size_t blocks() const noexcept { return finite_.size(); }
  // Lanes of a block, and the cells put in each.
  std::size_t lanes() const noexcept { return lanes_; }
  std::size_t per_block() const noexcept { return per_block_; }
  const double* block(std::size_t b) const noexcept { return values_.get() + b * block_size_; }
  // Every entry of the block is finite.
  bool finite(std::size_t b) const noexcept { return finite_[b] != 0; }
  // Cell e's 2 x n_ind operator read back from its block, laid out as
  // OperatorSource::slopes writes it.
  void cell(std::size_t e, std::size_t n_ind, double* out) const noexcept;

 private:
  std::size_t cells_ = 0;
  std::size_t lanes_ = 0;
  std::size_t per_block_ = 0;
  std::size_t block_size_ = 0;  // doubles, a whole number of 64-byte lines
  blocks::AlignedDoubles values_;
  std::size_t capacity_ = 0;  // doubles held by values_
  std::vector<unsigned char> finite_;
  std::vector<double> scratch_;
};

}  // namespace zonaris::analysis::permutation

#endif
