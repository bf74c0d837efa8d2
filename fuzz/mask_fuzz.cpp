// The mask file reader on arbitrary text, over a grid of up to 4 x 4 cells
// picked by the first byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/mask.hpp"
#include "support/file_inputs.hpp"
#include "support/reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zonaris::fuzz;
  if (size < 1) return 0;
  const zmap::Grid grid = small_grid(data[0], 4);
  zmap::Samples samples;
  samples.n_ind = 1;
  samples.coords = {0.0, 0.0};
  const std::string& path =
      write_temp_file("mask", reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const std::vector<double> mask = zmap::make_mask(path, grid, samples, ',');
    expect(mask.size() == grid.cells(), "a mask of the wrong size");
    bool any = false;
    for (const double m : mask) {
      expect(m == 0.0 || m == 1.0, "a mask value other than 0 and 1");
      any = any || m == 1.0;
    }
    expect(any, "an accepted mask that admits no cell");
  } catch (const zmap::Failure& f) {
    // A file that admits no cell is a grid error, named by the mask.
    if (f.code() == zmap::ExitCode::grid) return 0;
    expect_named_input_error(f, {path});
  }
  return 0;
}
