// Thousands of driver calls with random sizes in one process: every call must
// hand back every block it took, and the most memory a call holds at once
// must not grow with the grid, only with the individuals and variables (the
// working set of one cell).
#include <gtest/gtest.h>

#include "support/allocation_seam.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::test {
namespace {

constexpr int kScenesPerDriver = 400;

struct Measurement {
  Footprint before;
  Footprint after;
  long long peak;  // above `before`
};

Measurement measured(const Driver& driver, const Scene& scene) {
  Surfaces out(scene.cells(), 4);
  Measurement run;
  run.before = footprint();
  reset_peak();
  driver.library(scene.inputs(driver), out.outputs());
  run.peak = peak_bytes() - run.before.bytes;
  run.after = footprint();
  return run;
}

TEST(StressFootprint, EveryDriverReleasesEverythingAndHoldsOneCellAtATime) {
  const auto& table = drivers();
  const Footprint start = footprint();
  for (int round = 0; round < kScenesPerDriver; ++round) {
    for (std::size_t d = 0; d < table.size(); ++d) {
      const std::uint64_t seed = 1000003u * static_cast<std::uint64_t>(round) + d;
      const Scene scene = random_scene(seed);
      const Scene single = scene.one_cell();
      SCOPED_TRACE(std::string(table[d].name) + ", scene seed " + std::to_string(seed) +
                   ", n_ind " + std::to_string(scene.n_ind) + ", grid " +
                   std::to_string(scene.n_x) + " x " + std::to_string(scene.n_y));

      const Measurement grid = measured(table[d], scene);
      ASSERT_EQ(grid.after.blocks, grid.before.blocks) << "blocks leaked";
      ASSERT_EQ(grid.after.bytes, grid.before.bytes) << "bytes leaked";

      const Measurement cell = measured(table[d], single);
      ASSERT_EQ(cell.after.blocks, cell.before.blocks) << "blocks leaked on one cell";
      // Every admitted cell allocates the same arrays, so a whole grid peaks
      // exactly where one of its cells does.
      if (scene.any_admitted()) {
        ASSERT_EQ(grid.peak, cell.peak) << "peak memory grows with the grid";
      } else {
        ASSERT_LE(grid.peak, cell.peak) << "a grid with no admitted cell holds more than one cell";
      }
    }
  }
  const Footprint end = footprint();
  EXPECT_EQ(end.blocks, start.blocks);
  EXPECT_EQ(end.bytes, start.bytes);
}

}  // namespace
}  // namespace zonaris::test
