// The grid rules every host shares: the default grid laid over the samples,
// the checks of a grid and its mask, the hull and near masks, and the names of
// the layers a map writes. Refusals are thrown as Refusal, naming the argument.
#ifndef ZONARIS_SRC_ANALYSIS_GRID_GRID_HPP
#define ZONARIS_SRC_ANALYSIS_GRID_GRID_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zonaris::analysis::grid {

// Grid sizes beyond this are almost certainly a unit mistake (a step in
// metres on coordinates in degrees) and would exhaust memory.
constexpr double max_cells = 5e7;
constexpr int default_cells = 100;
// The default margin, as a share of the longer side of the samples' extent.
constexpr double default_margin_share = 0.05;

// How the default grid is spaced; what the caller did not give is empty.
struct Spacing {
  std::optional<double> cells;   // positions along the longer side, a whole number >= 2
  std::optional<double> step;    // or the spacing of the positions
  std::optional<double> margin;  // added on every side of the samples' extent
};

struct Axes {
  std::vector<double> x;
  std::vector<double> y;
};

// The samples' extent (coords: all x, then all y) plus the margin on every
// side, with positions `step` apart centred on it.
Axes default_grid(const double* coords, int n_ind, const Spacing& spacing);

// Refuses an empty axis, a position that is not finite or is given twice, and
// a grid of more than max_cells cells.
void check_axes(const double* x, int n_x, const double* y, int n_y);

// Refuses a mask (n_x*n_y values, a cell admitted where exactly 1.0) that
// admits no cell.
void check_mask(const double* mask, int n_x, int n_y);

// The corners of the samples' convex hull, counter-clockwise from the lowest
// x (then y), without collinear points: x0, y0, x1, y1, ...
std::vector<double> convex_hull(const double* coords, int n_ind);

// 1.0 for the cells whose point is inside the samples' convex hull or on its
// edge, else 0.0, in cell order i + n_x*j. Samples on one line are refused.
void hull_mask(const double* coords, int n_ind, const double* x, int n_x, const double* y, int n_y,
               double* mask);

// 1.0 for the cells whose point is within map distance `distance` of a sample.
void near_mask(const double* coords, int n_ind, const double* x, int n_x, const double* y, int n_y,
               double distance, double* mask);

// What a mask choice names: "none", "hull", "near:D", or something else (a
// host's file or matrix). The distance of near:D is a C-locale decimal,
// finite and positive; any other is refused.
enum class MaskRule { other, none, hull, near };
MaskRule parse_mask(std::string_view choice, double& distance);

// The layer names of a map, as its files are named.
enum class Layer { systemic, trait, allele, band_present, band_absent };
std::string layer_name(Layer layer, std::string_view variable, std::string_view allele);

}  // namespace zonaris::analysis::grid

#endif
