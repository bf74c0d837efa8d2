// Each permutation's largest boundary object, recorded during the test's
// second pass. A tile sees only its own cells and an object may span tiles,
// so the raised cells of a batch are kept until all its tiles are in: one
// bit per cell and permutation, set from any worker, and the z of each
// raised cell in its tile's order of (permutation, cell). After the batch,
// each permutation's groups are found once over the whole family and only
// its largest mass is kept.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_REPLICATE_MASSES_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_REPLICATE_MASSES_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/boundaries/components.hpp"
#include "analysis/boundaries/mass_counts.hpp"
#include "analysis/permutation/engine.hpp"

namespace zonaris::analysis::boundaries {

// Where a permutation's raised cells go besides its largest mass: a part of
// a grid hands them on, since its objects may run into other parts.
struct RaisedSink {
  void (*call)(void* user, long long k, const long long* cells, const double* z,
               long long count) = nullptr;
  void* user = nullptr;
};

class ReplicateMasses final : public permutation::SecondPassObserver {
 public:
  // grid_cell[e]: the grid index of the family's cell e, ascending; masses:
  // m doubles, permutation k's largest mass at k - 1, or null. Each largest
  // mass is also counted against the observed objects' (counts()), which is
  // all an object's p needs.
  ReplicateMasses(int n_x, int n_y, std::vector<std::size_t> grid_cell, double u, double* masses,
                  RaisedSink sink);

  void start_batch(long long first, long long last, std::size_t tile_cells) override;
  void observe(long long k, std::size_t first, const double* t, std::size_t count) override;
  void observed(const std::vector<double>& studentised) override;
  void end_batch() override;

  const MassCounts& counts() const noexcept { return counts_; }

 private:
  std::size_t words() const noexcept { return (grid_cell_.size() + 63) / 64; }

  const int n_x_, n_y_;
  const std::vector<std::size_t> grid_cell_;
  const double u_;
  double* const masses_;
  const RaisedSink sink_;
  std::vector<long long> sink_cells_;
  std::vector<double> sink_z_;
  Components components_;
  MassCounts counts_;
  long long first_ = 1, last_ = 0;
  std::size_t tile_cells_ = 1;
  // Permutation first_ + r, family cell e: bit e % 64 of word r * words() + e / 64.
  std::unique_ptr<std::atomic<std::uint64_t>[]> raised_bits_;
  std::size_t bit_words_ = 0;
  std::vector<std::vector<double>> tile_z_;  // per tile: its raised z, by permutation then cell
  std::vector<Raised> raised_;               // one permutation's, being grouped
};

// Each permutation's largest mass over a grid tested in parts: the raised
// cells of every part together (zna_permutation_parts' raised_* fields, with
// n_parts parts of m permutations each), grouped as one test would group
// them. Refuses counts, cells or z that no test gives, naming the field.
void masses_of_parts(int n_x, int n_y, long long m, long long n_parts, const long long* counts,
                     const long long* cells, const double* z, double u, double* masses);

}  // namespace zonaris::analysis::boundaries

#endif
