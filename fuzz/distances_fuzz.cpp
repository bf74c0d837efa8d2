// The distance file reader on arbitrary text, over a grid of up to 3 x 3
// cells and up to 3 individuals picked by the first byte; the second byte
// is the mask of the cells.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/distances.hpp"
#include "support/file_inputs.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  if (size < 2) return 0;
  const zmap::Grid grid = small_grid(data[0], 3);
  const int n_ind = 1 + (data[0] / 9) % 3;
  std::vector<double> mask(grid.cells());
  for (std::size_t c = 0; c < mask.size(); ++c) mask[c] = (data[1] >> c) & 1u ? 1.0 : 0.0;
  const std::string& path =
      write_temp_file("distances", reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    const std::vector<double> d = zmap::read_distances(path, grid, mask, n_ind, ',');
    expect(d.size() == grid.cells() * static_cast<std::size_t>(n_ind),
           "distances of the wrong size");
    for (std::size_t c = 0; c < mask.size(); ++c) {
      if (mask[c] != 1.0) continue;
      for (int k = 0; k < n_ind; ++k) {
        const double v = d[c * static_cast<std::size_t>(n_ind) + static_cast<std::size_t>(k)];
        expect(std::isfinite(v) && v >= 0.0, "an admitted cell without a finite distance");
      }
    }
  } catch (const zmap::Failure& f) {
    expect_named_input_error(f, {path});
  }
  return 0;
}
