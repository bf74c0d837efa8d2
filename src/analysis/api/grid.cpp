// Shims of the grid rules: the default grid, the grid checks, the hull and
// near masks, the mask choice and the layer names.
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/api/boundary.hpp"
#include "analysis/grid/grid.hpp"

namespace grid = zonaris::analysis::grid;
using zonaris::analysis::Refusal;
using zonaris::analysis::api::firewall;
using zonaris::analysis::api::init_options;
using zonaris::analysis::api::read_options;
using zonaris::analysis::api::require;

namespace {

// NULL coordinates are accepted only for zero individuals.
void require_coords(const double* coords, int n_ind) {
  require(n_ind >= 0, "n_ind", "the number of individuals must not be negative");
  require(coords != nullptr || n_ind == 0, "coords", "coords is NULL");
}

// Both default-grid entry points go through here, so the same coordinates and spacing give the
// same axes in the size call and in the filling call.
grid::Axes default_axes(const double* coords, int n_ind, const zna_grid_spacing* given) {
  require_coords(coords, n_ind);
  const zna_grid_spacing s = read_options(given, "spacing");
  grid::Spacing spacing;
  // A field counts only if its bit is set in `given`, which tells a step or margin of 0 from one
  // never set. The others keep the defaults of grid::Spacing.
  if (s.given & ZNA_GRID_CELLS) spacing.cells = s.cells;
  if (s.given & ZNA_GRID_STEP) spacing.step = s.step;
  if (s.given & ZNA_GRID_MARGIN) spacing.margin = s.margin;
  return grid::default_grid(coords, n_ind, spacing);
}

// The grid's axes, which every mask reads.
zna_grid read_grid(const zna_grid* given) {
  // read_options would accept NULL as a default grid, so it is refused first.
  require(given != nullptr, "grid", "grid is NULL");
  const zna_grid g = read_options(given, "grid");
  // An axis of length 0 is allowed and may then have a NULL pointer.
  require(g.n_x >= 0 && g.n_y >= 0, "grid", "n_x and n_y must not be negative");
  require(g.grid_x != nullptr || g.n_x == 0, "grid_x", "grid_x is NULL");
  require(g.grid_y != nullptr || g.n_y == 0, "grid_y", "grid_y is NULL");
  return g;
}

}  // namespace

extern "C" {

int zna_grid_spacing_init(zna_grid_spacing* given, size_t size) {
  // `given` stays 0, so the cell count stored here is ignored by default_axes until the caller
  // also sets ZNA_GRID_CELLS.
  zna_grid_spacing full{};
  full.cells = grid::default_cells;
  return init_options(given, size, full);
}

// First of two calls: the caller allocates the axes by these sizes, then passes the same
// coordinates and spacing to zna_default_grid.
int zna_default_grid_size(const double* coords, int n_ind, const zna_grid_spacing* spacing,
                          int* n_x, int* n_y, zna_error* error) {
  return firewall(error, [&] {
    require(n_x != nullptr && n_y != nullptr, "n_x", "n_x and n_y must not be NULL");
    const grid::Axes axes = default_axes(coords, n_ind, spacing);
    *n_x = static_cast<int>(axes.x.size());
    *n_y = static_cast<int>(axes.y.size());
  });
}

int zna_default_grid(const double* coords, int n_ind, const zna_grid_spacing* spacing,
                     double* grid_x, int n_x, double* grid_y, int n_y, zna_error* error) {
  return firewall(error, [&] {
    const grid::Axes axes = default_axes(coords, n_ind, spacing);
    // The axes are computed anew and the sizes must match exactly: for axes of 100 and 80, buffers
    // declared as 100 and 100 are refused although they are large enough. The check comes before
    // the copies, so a refused call leaves both buffers unwritten.
    require(n_x == static_cast<int>(axes.x.size()) && n_y == static_cast<int>(axes.y.size()), "n_x",
            "n_x and n_y must be the sizes zna_default_grid_size gives");
    require(grid_x != nullptr && grid_y != nullptr, "grid_x", "grid_x and grid_y must not be NULL");
    std::copy(axes.x.begin(), axes.x.end(), grid_x);
    std::copy(axes.y.begin(), axes.y.end(), grid_y);
  });
}

int zna_check_grid(const zna_grid* given, zna_error* error) {
  return firewall(error, [&] {
    const zna_grid g = read_grid(given);
    grid::check_axes(g.grid_x, g.n_x, g.grid_y, g.n_y);
    // The mask is optional, and it is looked at only after the axes have passed.
    if (g.mask != nullptr) grid::check_mask(g.mask, g.n_x, g.n_y);
  });
}

// No capacity is passed, so the caller must provide room in `corners` for the whole hull.
int zna_convex_hull(const double* coords, int n_ind, double* corners, int* n_corners,
                    zna_error* error) {
  return firewall(error, [&] {
    require_coords(coords, n_ind);
    require(corners != nullptr || n_ind == 0, "corners", "corners is NULL");
    require(n_corners != nullptr, "n_corners", "n_corners is NULL");
    const std::vector<double> hull = grid::convex_hull(coords, n_ind);
    // The hull is a flat list with two numbers per corner, so 8 values mean 4 corners.
    std::copy(hull.begin(), hull.end(), corners);
    *n_corners = static_cast<int>(hull.size() / 2);
  });
}

int zna_hull_mask(const double* coords, int n_ind, const zna_grid* given, double* mask,
                  zna_error* error) {
  return firewall(error, [&] {
    require_coords(coords, n_ind);
    // Only the axes of the grid are used; the result goes to the separate `mask` argument, not to
    // the grid's own mask.
    const zna_grid g = read_grid(given);
    require(mask != nullptr || g.n_x == 0 || g.n_y == 0, "mask", "mask is NULL");
    grid::hull_mask(coords, n_ind, g.grid_x, g.n_x, g.grid_y, g.n_y, mask);
  });
}

int zna_near_mask(const double* coords, int n_ind, const zna_grid* given, double distance,
                  double* mask, zna_error* error) {
  return firewall(error, [&] {
    require_coords(coords, n_ind);
    const zna_grid g = read_grid(given);
    // A NULL mask passes only when the grid has no cells to write.
    require(mask != nullptr || g.n_x == 0 || g.n_y == 0, "mask", "mask is NULL");
    grid::near_mask(coords, n_ind, g.grid_x, g.n_x, g.grid_y, g.n_y, distance, mask);
  });
}

int zna_parse_mask(const char* choice, int* rule, double* distance, zna_error* error) {
  return firewall(error, [&] {
    require(choice != nullptr, "mask", "the mask choice is NULL");
    require(rule != nullptr && distance != nullptr, "rule", "rule and distance must not be NULL");
    // Parsed into a local, so the caller's distance changes only under the near rule and keeps its
    // old value under the others.
    double d = 0.0;
    const grid::MaskRule r = grid::parse_mask(choice, d);
    *rule = r == grid::MaskRule::none   ? ZNA_MASK_NONE
            : r == grid::MaskRule::hull ? ZNA_MASK_HULL
            : r == grid::MaskRule::near ? ZNA_MASK_NEAR
                                        : ZNA_MASK_OTHER;
    if (r == grid::MaskRule::near) *distance = d;
  });
}

int zna_layer_name(int layer, const char* variable, const char* allele, char* name, size_t capacity,
                   size_t* length, zna_error* error) {
  return firewall(error, [&] {
    // The cast below carries the number over as it is, so grid::Layer must number its layers as
    // zna_layer does.
    require(layer >= ZNA_LAYER_SYSTEMIC && layer <= ZNA_LAYER_BAND_ABSENT, "layer",
            "must be a zna_layer");
    const std::string text =
        grid::layer_name(static_cast<grid::Layer>(layer), variable != nullptr ? variable : "",
                         allele != nullptr ? allele : "");
    // Set before the buffer is tested, so a call refused for want of room still reports the
    // length. It leaves out the NUL: a name of 12 bytes needs a capacity of 13.
    if (length != nullptr) *length = text.size();
    require(name != nullptr && capacity > text.size(), "name",
            "the buffer is too small for the name and its NUL");
    // The extra byte copies the terminating NUL.
    std::memcpy(name, text.c_str(), text.size() + 1);
  });
}

}  // extern "C"
