// Where the engine takes a tile's statistics from: the observed sample and
// replicate k of the null, each a value per cell of the tile. Each null is a
// source; the engine's passes, moments and maxima are the same for all.
#ifndef ZONARIS_SRC_ANALYSIS_PERMUTATION_REPLICATES_HPP
#define ZONARIS_SRC_ANALYSIS_PERMUTATION_REPLICATES_HPP

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zonaris::analysis::permutation {

// One worker's view of a source, with scratch of its own.
class TileReplicates {
 public:
  virtual ~TileReplicates() = default;
  // The tile of the family's cells first .. first + count - 1, for the calls
  // that follow; throws std::bad_alloc.
  virtual void start(std::size_t first, std::size_t count) = 0;
  virtual void observed(double* statistic) = 0;
  // Replicate k, from (seed, k) alone.
  virtual void replicate(std::uint64_t k, double* statistic) = 0;
};

class ReplicateSource {
 public:
  virtual ~ReplicateSource() = default;
  virtual std::unique_ptr<TileReplicates> worker() const = 0;
  // Bytes a worker holds per cell of its tile, which bound the tiles' size.
  virtual std::size_t bytes_per_cell() const noexcept = 0;
};

}  // namespace zonaris::analysis::permutation

#endif
