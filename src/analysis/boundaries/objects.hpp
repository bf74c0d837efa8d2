// The boundary objects of a tested map and what each is: its cells, its mass
// and p against the permutations' largest masses, its size, strength and
// direction.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_OBJECTS_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_OBJECTS_HPP

#include <cstddef>
#include <vector>

#include "analysis/boundaries/mass_counts.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::boundaries {

// The groups of cells at or above u of a z map (n_x*n_y, NaN untested), the
// largest mass first, ties by the smaller first cell: the objects before
// they are described.
struct Groups {
  std::vector<std::vector<std::size_t>> cells;  // grid cells, ascending
  std::vector<double> mass;
};
Groups observed_groups(int n_x, int n_y, const double* z, double u);

// The map as the test left it (n_x*n_y arrays).
struct TestedMap {
  int n_x = 0, n_y = 0;
  const double* x = nullptr;  // n_x cell positions
  const double* y = nullptr;  // n_y
  const double* magnitude = nullptr;
  const double* angle = nullptr;
  bool doubled_angle = false;
  const double* z = nullptr;
  const double* p_fwer = nullptr;
  const double* q = nullptr;
  double u = 3.0;
  double alpha = 0.05;
};

struct Objects {
  std::vector<zna_boundary_object> objects;     // the largest first (id order)
  std::vector<std::vector<std::size_t>> cells;  // each object's grid cells, ascending
  long long singletons = 0;
};

// The objects of `groups` (observed_groups of map.z), each p from `counts`
// (made with the groups' masses, every permutation's largest mass added).
Objects describe_objects(const TestedMap& map, Groups groups, const MassCounts& counts);

// The widths of the cells along an axis of n positions, as the area of an
// object counts them (include/zonaris_analysis.h, zna_boundary_objects).
std::vector<double> cell_widths(const double* positions, int n, const double* other, int n_other);

}  // namespace zonaris::analysis::boundaries

#endif
