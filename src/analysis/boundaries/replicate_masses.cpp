/*
 * Each permutation's raised cells are collected tile by tile, then joined into groups whose
 * largest mass is counted against the observed masses. The order of calls matters: observed sets
 * up the counts, and then each batch runs start_batch, observe for its tiles and permutations, and
 * end_batch once the observing threads have finished. Which cells are raised is kept as bits per
 * permutation, their z values as one list per tile, and end_batch pairs the two again.
 * masses_of_parts reaches the same largest masses from raised cells already listed in parts.
 */
#include "analysis/boundaries/replicate_masses.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "analysis/boundaries/objects.hpp"
#include "analysis/refusal.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::boundaries {

ReplicateMasses::ReplicateMasses(int n_x, int n_y, std::vector<std::size_t> grid_cell, double u,
                                 double* masses, RaisedSink sink)
    : n_x_(n_x), n_y_(n_y), grid_cell_(std::move(grid_cell)), u_(u), masses_(masses), sink_(sink),
      components_(n_x, n_y) {}

void ReplicateMasses::observed(const std::vector<double>& studentised) {
  // Cells absent from grid_cell_ stay NaN and so can never be raised.
  std::vector<double> z(static_cast<std::size_t>(n_x_) * static_cast<std::size_t>(n_y_),
                        std::numeric_limits<double>::quiet_NaN());
  for (std::size_t e = 0; e < grid_cell_.size(); ++e) z[grid_cell_[e]] = studentised[e];
  // This replaces the counts, so it has to come before any permutation is added.
  counts_ = MassCounts(observed_groups(n_x_, n_y_, z.data(), u_).mass);
}

void ReplicateMasses::start_batch(long long first, long long last, std::size_t tile_cells) {
  first_ = first;
  last_ = last;
  tile_cells_ = tile_cells;
  const std::size_t needed = static_cast<std::size_t>(last - first + 1) * words();
  // The buffer only grows; a smaller batch reuses it, which is why the words in use are cleared
  // below.
  if (needed > bit_words_) {
    raised_bits_ = std::make_unique<std::atomic<std::uint64_t>[]>(needed);
    bit_words_ = needed;
  }
  for (std::size_t w = 0; w < needed; ++w) raised_bits_[w].store(0, std::memory_order_relaxed);
  // Rounded up so a partial last tile gets its own list: 1000 cells in tiles of 256 need 4.
  tile_z_.assign((grid_cell_.size() + tile_cells - 1) / tile_cells, {});
}

void ReplicateMasses::observe(long long k, std::size_t first, const double* t, std::size_t count) {
  std::atomic<std::uint64_t>* bits =
      raised_bits_.get() + static_cast<std::size_t>(k - first_) * words();
  // The list is appended to without a lock, so a tile may be observed by one thread at a time,
  // with its permutations in ascending order. The values carry no label; end_batch relies on this
  // order to match them to the bits.
  std::vector<double>& z = tile_z_[first / tile_cells_];
  for (std::size_t e = 0; e < count; ++e) {
    if (!(t[e] >= u_)) continue;  // NaN is never raised
    const std::size_t cell = first + e;
    // Neighbouring tiles can share a 64-cell word, so the bit is set atomically. Cell 70 is bit 6
    // of word 1.
    bits[cell / 64].fetch_or(std::uint64_t{1} << (cell % 64), std::memory_order_relaxed);
    z.push_back(t[e]);
  }
}

void ReplicateMasses::end_batch() {
  // The threads that set the bits have been joined: plain loads see them.
  std::vector<std::size_t> read(tile_z_.size(), 0);
  // read keeps one position per tile across all permutations, so this loop must visit them in the
  // order they were observed.
  for (long long k = first_; k <= last_; ++k) {
    const std::atomic<std::uint64_t>* bits =
        raised_bits_.get() + static_cast<std::size_t>(k - first_) * words();
    raised_.clear();
    for (std::size_t w = 0; w < words(); ++w) {
      // Each step clears the lowest set bit, so cells come out ascending, and the count of
      // trailing zeros is never asked of a zero word.
      for (std::uint64_t word = bits[w].load(std::memory_order_relaxed); word != 0;
           word &= word - 1) {
        const std::size_t e = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
        const std::size_t tile = e / tile_cells_;
        raised_.push_back({grid_cell_[e], tile_z_[tile][read[tile]++]});
      }
    }
    const double largest = largest_mass(components_, raised_, u_);
    counts_.add(largest);
    // Permutations are numbered from 1, the array from 0.
    if (masses_ != nullptr) masses_[k - 1] = largest;
    if (sink_.call != nullptr) {
      sink_cells_.clear();
      sink_z_.clear();
      for (const Raised& r : raised_) {
        sink_cells_.push_back(static_cast<long long>(r.cell));
        sink_z_.push_back(r.z);
      }
      // The sink is also called for a permutation without raised cells. The arrays are refilled
      // for the next permutation, so the pointers hold only during the call.
      sink_.call(sink_.user, k, sink_cells_.data(), sink_z_.data(),
                 static_cast<long long>(raised_.size()));
    }
  }
}

void masses_of_parts(int n_x, int n_y, long long m, long long n_parts, const long long* counts,
                     const long long* cells, const double* z, double u, double* masses) {
  const long long grid_cells = static_cast<long long>(n_x) * n_y;
  // Entries lie part after part, and within a part permutation after permutation. With m = 2 and
  // counts 1, 2, 0, 3 the parts start at entries 0 and 3: the first permutation reads entry 0, the
  // second reads 1, 2 and then 3, 4, 5.
  std::vector<long long> next(static_cast<std::size_t>(n_parts), 0);  // each part's first entry
  long long total = 0;
  for (long long b = 0; b < n_parts; ++b) {
    next[static_cast<std::size_t>(b)] = total;
    for (long long k = 0; k < m; ++k) {
      const long long count = counts[b * m + k];
      if (count < 0 || count > grid_cells) {
        throw Refusal(ZNA_ERR_ARGUMENT, "raised_counts",
                      "raised_counts: " + std::to_string(count) + " raised cells of a grid of " +
                          std::to_string(grid_cells),
                      b * m + k);
      }
      total += count;
    }
  }
  Components components(n_x, n_y);
  std::vector<Raised> raised;
  for (long long k = 0; k < m; ++k) {
    raised.clear();
    for (long long b = 0; b < n_parts; ++b) {
      // A reference, so each part's position moves on and the next permutation continues where
      // this one ended.
      long long& e = next[static_cast<std::size_t>(b)];
      for (const long long end = e + counts[b * m + k]; e < end; ++e) {
        // Written as a negation so that a NaN is refused as well. The cell is checked before it is
        // used as a grid index.
        if (cells[e] < 0 || cells[e] >= grid_cells || !(z[e] >= u)) {
          throw Refusal(
              ZNA_ERR_ARGUMENT, "raised_cells",
              "raised_cells: entry " + std::to_string(e) + " is no raised cell of the grid", e);
        }
        raised.push_back({static_cast<std::size_t>(cells[e]), z[e]});
      }
    }
    // Parts may interleave on the grid, while the groups need ascending cells. Sorting also fixes
    // the order of summation and puts duplicates side by side for the check below.
    std::sort(raised.begin(), raised.end(),
              [](const Raised& a, const Raised& b) { return a.cell < b.cell; });
    for (std::size_t r = 1; r < raised.size(); ++r) {
      if (raised[r].cell == raised[r - 1].cell) {
        throw Refusal(ZNA_ERR_ARGUMENT, "raised_cells",
                      "raised_cells: cell " + std::to_string(raised[r].cell) +
                          " raised twice in permutation " + std::to_string(k + 1),
                      static_cast<long long>(raised[r].cell));
      }
    }
    masses[k] = largest_mass(components, raised, u);
  }
}

}  // namespace zonaris::analysis::boundaries
