// The 8-connected groups of grid cells at or above a threshold, and their
// mass: the one definition that the observed map and every permutation share,
// so that an object's mass and the permutations' largest masses are summed
// alike, bit for bit.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_COMPONENTS_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_COMPONENTS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zonaris::analysis::boundaries {

// A cell at or above the threshold: its grid index i + n_x*j and its z.
struct Raised {
  std::size_t cell;
  double z;
};

// Finds the groups of cells that touch by a side or a corner, over a grid of
// n_x x n_y cells. The scratch is kept between calls, so that a permutation's
// groups cost time in its raised cells alone.
class Components {
 public:
  Components(int n_x, int n_y);
  // The groups of `raised` (ascending cells, each once), each as indices
  // into `raised` in ascending order; groups in the order of their first cell.
  const std::vector<std::vector<std::size_t>>& of(const std::vector<Raised>& raised);

 private:
  int n_x_, n_y_;
  std::vector<std::int64_t> slot_;  // per grid cell: its index in `raised`, or -1
  std::vector<char> seen_;
  std::vector<std::size_t> stack_;
  std::vector<std::vector<std::size_t>> groups_;
};

// Sum of z - u over a group's cells, from 0.0 in ascending cell order.
double mass(const std::vector<Raised>& raised, const std::vector<std::size_t>& group, double u);

// The largest mass of any group of `raised`, 0 without a group.
double largest_mass(Components& components, const std::vector<Raised>& raised, double u);

}  // namespace zonaris::analysis::boundaries

#endif
