// The map's units of work: bands of whole grid rows. A band's cells are a
// contiguous run of the grid's cell indices, and every cell is computed from
// its own inputs alone, so a band computed on any rank with any threads holds
// exactly the bits of the same cells of a whole-grid run.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "analysis/analysis.hpp"
#include "distributed/buffer.hpp"
#include "grid/grid.hpp"

namespace zmap {

struct Band {
  int j0, j1;  // y indices [j0, j1)
};
static_assert(std::is_trivially_copyable<Band>::value, "bands travel between ranks as bytes");

// Bands covering the grid, enough of them for every rank to take several
// (which evens out bands that cost more than others) but never empty.
std::vector<Band> plan_bands(const Grid& grid, int ranks);

// Bands for the permutation test, cut at equal shares of the admitted cells:
// as many as plan_bands gives where the grid is large, but fewer (never
// fewer than the ranks) where that would leave each of a rank's `threads`
// threads only a few cells of a band. A band's test regenerates the
// permuted data of every permutation for each of its tiles (one per thread),
// which a small tile pays for few cells.
std::vector<Band> plan_test_bands(const Grid& grid, const std::vector<double>& mask, int ranks,
                                  unsigned threads);

// The grid, mask and distances of a band's cells alone: a grid of its own,
// whose cells are the band's in the same order.
struct BandInputs {
  Grid grid;
  std::vector<double> mask;
  std::vector<double> dist;  // empty unless the analysis is distance-based
  bool distance_based = false;

  AnalysisInputs of(const Samples& samples) const {
    return {samples, grid, mask, distance_based ? &dist : nullptr};
  }
};
BandInputs band_inputs(const AnalysisInputs& in, const Band& band);

// Computes the band's surfaces and appends them to `out` with put_band.
void compute_band(const AnalysisInputs& in, const Analysis& a, const Band& band, int tile_side,
                  unsigned threads, Buffer& out);

// Appends every cell array of a band's surfaces (values, statuses, support)
// as raw bytes, in the layout place_band reads.
void put_band(const std::vector<Surface>& band_surfaces, Buffer& out);

// Copies a band's surfaces from a result of compute_band (or put_band) into
// the whole-grid surfaces (from prepare_surfaces); what follows them in the
// result is left to be read.
void place_band(Buffer& result, const Band& band, const Grid& grid, std::vector<Surface>& whole);

// Copies `count` values of a band's cells from `result` into the whole
// grid's array `cells` at the band's first cell.
void place_band_cells(Buffer& result, const Band& band, const Grid& grid,
                      std::vector<double>& cells);

// The mask's admitted cells in the band, for progress.
std::size_t admitted_cells(const Band& band, const Grid& grid, const std::vector<double>& mask);

}  // namespace zmap
