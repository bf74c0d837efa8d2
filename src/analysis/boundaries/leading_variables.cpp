// An object's cells are evaluated as tiles of the permutation test with every
// individual in place, so that each variable's magnitude is the one the
// test's statistic summed there.
#include "analysis/boundaries/leading_variables.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>

#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/evaluator.hpp"
#include "analysis/permutation/terms.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::analysis::boundaries {

namespace {

// The length is taken from the struct's own array, so the ranking below cannot run past its end.
constexpr std::size_t kLeading = std::size(zna_boundary_object{}.top_variables);
// Cells evaluated at once.
constexpr std::size_t kTileCells = 256;

}  // namespace

void clear_leading_variables(zna_boundary_object& o) {
  std::fill(std::begin(o.top_variables), std::end(o.top_variables), -1);
  std::fill(std::begin(o.top_shares), std::end(o.top_shares),
            std::numeric_limits<double>::quiet_NaN());
}

void add_leading_variables(const Description& d, const permutation::OperatorSource& operators,
                           int n_x, const std::vector<std::vector<std::size_t>>& cells,
                           zna_boundary_object* objects) {
  // Every object is cleared first, so the early return below leaves -1 and NaN, as do the ranks
  // beyond the number of loci.
  for (std::size_t k = 0; k < cells.size(); ++k) clear_leading_variables(objects[k]);
  if (d.selection.single || cells.empty()) return;

  const blocks::Kernels& kernels = blocks::kernels();
  const permutation::Terms terms(d, permutation::kChunkBytes);
  permutation::Evaluator evaluator(terms, kernels);
  const auto loci = static_cast<std::size_t>(d.variables());
  // Running offsets: locus l owns the magnitudes from first_magnitude[l] up to, not including,
  // first_magnitude[l + 1]. Loci with 2, 3 and 1 magnitudes give 0, 2, 5, 6, and the last entry is
  // the number of magnitudes per cell.
  std::vector<std::size_t> first_magnitude(loci + 1, 0);
  for (std::size_t l = 0; l < loci; ++l)
    first_magnitude[l + 1] = first_magnitude[l] + d.magnitudes_of(static_cast<int>(l));
  // The identity order leaves each individual at its own place, which gives the observed
  // magnitudes.
  std::vector<int> identity(static_cast<std::size_t>(d.n_ind));
  std::iota(identity.begin(), identity.end(), 0);
  std::vector<double> magnitudes;
  std::vector<permutation::Cell> tile_cells;
  const auto width = static_cast<std::size_t>(n_x);

  for (std::size_t k = 0; k < cells.size(); ++k) {
    // Per locus, its magnitudes summed over the object's cells in ascending order.
    std::vector<double> sum(loci, 0.0);
    for (std::size_t first = 0; first < cells[k].size(); first += kTileCells) {
      // The last tile takes what is left: 600 cells run as 256, 256 and 88.
      const std::size_t count = std::min(kTileCells, cells[k].size() - first);
      tile_cells.clear();
      for (std::size_t e = first; e < first + count; ++e) {
        // A grid index splits into column and row: on a grid 10 wide, cell 23 becomes column 3,
        // row 2.
        tile_cells.push_back(
            {static_cast<int>(cells[k][e] % width), static_cast<int>(cells[k][e] / width)});
      }
      permutation::TileOperators tile;
      if (tile.build(operators, tile_cells.data(), count, kernels) != 0) throw std::bad_alloc();
      // One row per magnitude and one column per cell of the tile, hence the index v * count + e
      // below. The buffer is zeroed again for each tile because count can shrink.
      magnitudes.assign(first_magnitude.back() * count, 0.0);
      evaluator.magnitudes(tile, identity.data(), magnitudes.data());
      for (std::size_t e = 0; e < count; ++e) {
        for (std::size_t l = 0; l < loci; ++l) {
          // A locus is summed within the cell first and only then added to its total, so tile
          // borders do not change the order of the additions.
          double locus = 0.0;
          for (std::size_t v = first_magnitude[l]; v < first_magnitude[l + 1]; ++v)
            locus += magnitudes[v * count + e];
          sum[l] += locus;
        }
      }
    }
    double total = 0.0;
    for (const double s : sum) total += s;
    std::vector<std::size_t> order(loci);
    std::iota(order.begin(), order.end(), 0);
    const std::size_t leading = std::min(kLeading, loci);
    // Only the leading places need sorting. Equal sums fall back to the smaller index, which makes
    // the ranking the same on every run.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(leading),
                      order.end(), [&](std::size_t a, std::size_t b) {
                        return sum[a] > sum[b] || (sum[a] == sum[b] && a < b);
                      });
    for (std::size_t r = 0; r < leading; ++r) {
      objects[k].top_variables[r] = static_cast<int>(order[r]);
      // With a total of zero there is nothing to divide, so the shares are 0 while the variables
      // are still named, in index order.
      objects[k].top_shares[r] = total > 0.0 ? sum[order[r]] / total : 0.0;
    }
  }
}

}  // namespace zonaris::analysis::boundaries
