#include "analysis/boundaries/replicate_masses.hpp"

#include <utility>

namespace zonaris::analysis::boundaries {

ReplicateMasses::ReplicateMasses(int n_x, int n_y, std::vector<std::size_t> grid_cell, double u,
                                 double* masses)
    : grid_cell_(std::move(grid_cell)), u_(u), masses_(masses), components_(n_x, n_y) {}

void ReplicateMasses::start_batch(long long first, long long last, std::size_t tile_cells) {
  first_ = first;
  last_ = last;
  tile_cells_ = tile_cells;
  const std::size_t needed = static_cast<std::size_t>(last - first + 1) * words();
  if (needed > bit_words_) {
    raised_bits_ = std::make_unique<std::atomic<std::uint64_t>[]>(needed);
    bit_words_ = needed;
  }
  for (std::size_t w = 0; w < needed; ++w) raised_bits_[w].store(0, std::memory_order_relaxed);
  tile_z_.assign((grid_cell_.size() + tile_cells - 1) / tile_cells, {});
}

void ReplicateMasses::observe(long long k, std::size_t first, const double* t, std::size_t count) {
  std::atomic<std::uint64_t>* bits =
      raised_bits_.get() + static_cast<std::size_t>(k - first_) * words();
  std::vector<double>& z = tile_z_[first / tile_cells_];
  for (std::size_t e = 0; e < count; ++e) {
    if (!(t[e] >= u_)) continue;  // NaN is never raised
    const std::size_t cell = first + e;
    bits[cell / 64].fetch_or(std::uint64_t{1} << (cell % 64), std::memory_order_relaxed);
    z.push_back(t[e]);
  }
}

void ReplicateMasses::end_batch() {
  // The threads that set the bits have been joined: plain loads see them.
  std::vector<std::size_t> read(tile_z_.size(), 0);
  for (long long k = first_; k <= last_; ++k) {
    const std::atomic<std::uint64_t>* bits =
        raised_bits_.get() + static_cast<std::size_t>(k - first_) * words();
    raised_.clear();
    for (std::size_t w = 0; w < words(); ++w) {
      for (std::uint64_t word = bits[w].load(std::memory_order_relaxed); word != 0;
           word &= word - 1) {
        const std::size_t e = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
        const std::size_t tile = e / tile_cells_;
        raised_.push_back({grid_cell_[e], tile_z_[tile][read[tile]++]});
      }
    }
    masses_[k - 1] = largest_mass(components_, raised_, u_);
  }
}

}  // namespace zonaris::analysis::boundaries
