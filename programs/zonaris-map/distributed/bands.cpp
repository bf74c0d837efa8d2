/*
 * Cuts the grid into bands of whole rows and carries each band's cells from the rank that computes
 * them into the whole grid. plan_bands and plan_test_bands choose the rows, band_inputs copies out
 * what a band needs, and compute_band computes it and writes the arrays with put_band. place_band
 * reads them back at the band's offset. Writer and reader share each_cell_array, so both go
 * through the arrays in the same order.
 */
#include "distributed/bands.hpp"

#include <algorithm>
#include <climits>
#include <limits>
#include <stdexcept>

namespace zmap {

namespace {

// Bands per rank: a rank that finishes early takes another band, so a few
// slow bands do not hold up the run.
constexpr int bands_per_rank = 16;

// Admitted cells per thread that make a band worth its own test.
constexpr std::size_t test_cells_per_thread = 32;

// Cells are numbered row after row: on a grid 10 wide, rows [3, 5) start at cell 30 and hold 20
// cells. The factors are widened before multiplying so that the product is not formed in int.
std::size_t first_cell(const Band& band, const Grid& grid) {
  return static_cast<std::size_t>(band.j0) * static_cast<std::size_t>(grid.n_x());
}

std::size_t cell_count(const Band& band, const Grid& grid) {
  return static_cast<std::size_t>(band.j1 - band.j0) * static_cast<std::size_t>(grid.n_x());
}

// Every per-cell array of a surface, in one fixed order for both ends.
template <class SurfaceRef, class Visit>
void each_cell_array(SurfaceRef& s, Visit visit) {
  // This order is the message layout, and an array not visited here does not travel. A new
  // per-cell array added here reaches both ends at once.
  visit(s.magnitude);
  visit(s.angle);
  visit(s.status);
  visit(s.n_eff);
  visit(s.sites_eff);
  visit(s.rcond);
  visit(s.noise_scaled);
}

template <class T>
std::vector<T> slice(const std::vector<T>& whole, std::size_t first, std::size_t count) {
  return std::vector<T>(whole.begin() + static_cast<std::ptrdiff_t>(first),
                        whole.begin() + static_cast<std::ptrdiff_t>(first + count));
}

}  // namespace

std::vector<Band> plan_bands(const Grid& grid, int ranks) {
  const int n_y = grid.n_y();
  // 100 rows on 4 ranks give 64 bands: the first 36 take 2 rows and the other 28 take 1. A grid
  // without rows gives no bands, because the loop below stops at once.
  const int wanted = std::max(1, std::min(n_y, bands_per_rank * std::max(1, ranks)));
  std::vector<Band> bands;
  // Rows spread as evenly as integers allow: the first n_y % wanted bands
  // take one row more.
  int j = 0;
  for (int b = 0; b < wanted && j < n_y; ++b) {
    const int rows = n_y / wanted + (b < n_y % wanted ? 1 : 0);
    bands.push_back({j, j + rows});
    j += rows;
  }
  return bands;
}

std::vector<Band> plan_test_bands(const Grid& grid, const std::vector<double>& mask, int ranks,
                                  unsigned threads) {
  const int n_y = grid.n_y();
  if (n_y == 0) return {};
  std::vector<std::size_t> row_cells;
  std::size_t total = 0;
  for (int j = 0; j < n_y; ++j) {
    row_cells.push_back(admitted_cells({j, j + 1}, grid, mask));
    total += row_cells.back();
  }
  const int at_least = std::max(1, ranks);
  // How many bands the admitted cells can fill: with 8 threads a band should hold 256 cells, so
  // 10000 cells are worth 39 bands. The rank count is a floor for this number, while the row count
  // and 16 bands per rank cap it.
  const std::size_t worth = total / (test_cells_per_thread * std::max(1u, threads));
  const int wanted = std::max(
      1, std::min({n_y, bands_per_rank * at_least,
                   std::max(at_least, static_cast<int>(std::min<std::size_t>(worth, INT_MAX)))}));
  std::vector<Band> bands;
  int j = 0;
  std::size_t so_far = 0;
  for (int b = 0; b < wanted; ++b) {
    const int first = j;
    // Rows up to this band's share of the cells, leaving a row for each band
    // after it; the last band takes every row left.
    const std::size_t share =
        total * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(wanted);
    // The running count is compared with a cumulative share, so a band that overshoots leaves less
    // to the next one. For rows of 6, 1, 1 and 2 cells and two bands, the first share is 5: row 0
    // fills it, and the second band takes the other three.
    const int room = b + 1 == wanted ? n_y : n_y - (wanted - 1 - b);
    // The test comes after the step so that each band gets at least one row, even when its share
    // is already met or no cell is admitted.
    do {
      so_far += row_cells[static_cast<std::size_t>(j)];
      ++j;
    } while (j < room && (so_far < share || b + 1 == wanted));
    bands.push_back({first, j});
  }
  return bands;
}

BandInputs band_inputs(const AnalysisInputs& in, const Band& band) {
  const std::size_t first = first_cell(band, in.grid);
  const std::size_t count = cell_count(band, in.grid);
  BandInputs b;
  b.grid.x = in.grid.x;
  b.grid.y = slice(in.grid.y, static_cast<std::size_t>(band.j0),
                   static_cast<std::size_t>(band.j1 - band.j0));
  b.mask = slice(in.mask, first, count);
  b.distance_based = in.dist != nullptr;
  if (b.distance_based) {
    // Distances are stored as n_ind values per cell, cell after cell, so both offset and length
    // scale by n.
    const auto n = static_cast<std::size_t>(in.samples.n_ind);
    b.dist = slice(*in.dist, n * first, n * count);
  }
  return b;
}

void compute_band(const AnalysisInputs& in, const Analysis& a, const Band& band, int tile_side,
                  unsigned threads, Buffer& out) {
  // Kept in a named local because of() returns a pointer to its distances, which must outlive the
  // compute call.
  const BandInputs b = band_inputs(in, band);
  put_band(compute(b.of(in.samples), a, tile_side, threads, [](std::size_t, std::size_t) {}), out);
}

void put_band(const std::vector<Surface>& band_surfaces, Buffer& out) {
  for (const Surface& s : band_surfaces) {
    each_cell_array(s, [&](const auto& cells) { out.put(cells); });
  }
}

void place_band(Buffer& result, const Band& band, const Grid& grid, std::vector<Surface>& whole) {
  const std::size_t first = first_cell(band, grid);
  const std::size_t count = cell_count(band, grid);
  for (Surface& s : whole) {
    each_cell_array(s, [&](auto& cells) {
      using Value = typename std::decay_t<decltype(cells)>::value_type;
      const std::size_t n = result.peek_count();
      if (n == 0) {  // an array this analysis does not fill
        // Takes the zero count off the buffer, so that the next read starts at the next array.
        result.take_vector<Value>();
        return;
      }
      if (n != count) throw std::logic_error("a band's result holds the wrong number of cells");
      // The first band to bring this array allocates it for the whole grid. Cells of bands still
      // to come hold NaN until placed, or 0 in an integer array, whose type has no NaN.
      if (cells.empty()) cells.assign(grid.cells(), std::numeric_limits<Value>::quiet_NaN());
      result.take_array(cells.data() + first, count);
    });
  }
}

void place_band_cells(Buffer& result, const Band& band, const Grid& grid,
                      std::vector<double>& cells) {
  // Unlike place_band this allocates nothing: `cells` must already have the whole grid's size.
  result.take_array(cells.data() + first_cell(band, grid), cell_count(band, grid));
}

std::size_t admitted_cells(const Band& band, const Grid& grid, const std::vector<double>& mask) {
  const auto begin = mask.begin() + static_cast<std::ptrdiff_t>(first_cell(band, grid));
  return static_cast<std::size_t>(
      std::count(begin, begin + static_cast<std::ptrdiff_t>(cell_count(band, grid)), 1.0));
}

}  // namespace zmap
