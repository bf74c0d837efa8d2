// zonaris-map's words for the grid rules' refusals: each names the option to
// change, with the exit code of its kind (2 an option, 4 nothing to grid).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "grid/grid.hpp"
#include "grid/mask.hpp"
#include "input/samples.hpp"

namespace zmap {
namespace {

// Runs make_grid and then make_mask on small sample sets and checks the exit code and the whole
// text of the refusal. The helper lays coordinates out as the x values followed by the y values,
// so both vectors need n_ind entries. A Case pairs one of three sample sets with a function that
// edits fresh GridOptions and with a mask; the loop applies the edit, builds grid and mask in one
// try block and compares the caught Failure.
Samples at(const std::vector<double>& x, const std::vector<double>& y) {
  Samples s;
  s.n_ind = static_cast<int>(x.size());
  s.coords = x;
  s.coords.insert(s.coords.end(), y.begin(), y.end());
  return s;
}

struct Case {
  const char* name;
  Samples samples;
  // Edits default options in place, so a case states just what differs; an empty body tests the
  // defaults.
  std::function<void(GridOptions&)> options;
  std::string mask;
  ExitCode code;
  std::string message;
};

TEST(GridMessages, RefusalsNameTheOptionAndTheCause) {
  const Samples spread = at({0.0, 10.0, 0.0}, {0.0, 0.0, 5.0});
  const Samples line = at({0.0, 1.0, 2.0}, {0.0, 1.0, 2.0});
  const Samples point = at({2.0, 2.0}, {5.0, 5.0});
  // The numbers in the messages follow from the samples: spread measures 10 x 5 and the default
  // margin makes it 11 x 6, so a step of 1e-6 gives 11000001 x 6000001 positions, and 5 cells
  // along the longer side give a step of 2.75 and 3 along the shorter.
  const std::vector<Case> cases = {
      {"overflowing margin", spread, [](GridOptions& o) { o.margin = 1e308; }, "none",
       ExitCode::usage,
       "--margin 1e+308 makes the grid's extent too large to compute (its longer side overflows "
       "a double); give a smaller margin"},
      {"negative margin", spread, [](GridOptions& o) { o.margin = -1.0; }, "none", ExitCode::usage,
       "--margin must be zero or positive"},
      {"cells and step", spread,
       [](GridOptions& o) {
         o.cells = 5;
         o.step = 1.0;
       },
       "none", ExitCode::usage, "give --cells or --step, not both"},
      {"one cell", spread, [](GridOptions& o) { o.cells = 1; }, "none", ExitCode::usage,
       "--cells must be at least 2"},
      {"too many cells", spread, [](GridOptions& o) { o.step = 1e-6; }, "none", ExitCode::usage,
       "--step makes a grid of 11000001 x 6000001 cells at a step of 1e-06; choose a larger step "
       "or fewer cells"},
      {"one point", point, [](GridOptions&) {}, "none", ExitCode::grid,
       "the samples all lie at one point (2, 5), so they span no area to grid; give --margin to "
       "grid around it, or --grid-x and --grid-y"},
      {"one point, margin 0", point, [](GridOptions& o) { o.margin = 0.0; }, "none", ExitCode::grid,
       "the samples all lie at one point (2, 5) and --margin is 0: the grid has no extent; give a "
       "positive --margin, or --grid-x and --grid-y"},
      {"explicit grid too large", spread,
       [](GridOptions& o) {
         // 10001 positions on each axis make about 1e8 cells, over the limit of 5e7.
         o.grid_x = "0:1:0.0001";
         o.grid_y = "0:1:0.0001";
       },
       "none", ExitCode::usage, "--grid-x '0:1:0.0001': the grid has more than 5e+07 cells"},
      {"repeated position", spread,
       [](GridOptions& o) {
         o.grid_x = "0,1";
         // The two 3s are not neighbours, so a check of adjacent positions alone would miss them.
         o.grid_y = "3,2,3";
       },
       "none", ExitCode::usage,
       "--grid-y '3,2,3': the position 3 is given more than once; each position must differ"},
      {"collinear hull", line, [](GridOptions& o) { o.cells = 5; }, "hull", ExitCode::grid,
       "the samples lie on one line, so their convex hull has no area; use --mask near:D or "
       "--mask none"},
      {"decimal comma", spread, [](GridOptions&) {}, "near:1,5", ExitCode::usage,
       "--mask 'near:1,5': the distance after near: must be a positive number"},
      {"mask admits nothing", spread, [](GridOptions& o) { o.cells = 5; }, "near:0.0001",
       ExitCode::grid, "the mask 'near:0.0001' admits no cell of the 5 x 3 grid"},
  };
  for (const Case& c : cases) {
    GridOptions options;
    c.options(options);
    // Both calls share the try because the hull and near cases get past make_grid and are refused
    // by make_mask.
    try {
      const Grid grid = make_grid(c.samples, options);
      make_mask(c.mask, grid, c.samples, ',');
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.name;
      EXPECT_EQ(std::string(failure.what()), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace zmap
