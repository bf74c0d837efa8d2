// The boundary objects of a tested map and what each is: its cells, its mass
// and p against the permutations' largest masses, its size, strength and
// direction.
#ifndef ZONARIS_SRC_ANALYSIS_BOUNDARIES_OBJECTS_HPP
#define ZONARIS_SRC_ANALYSIS_BOUNDARIES_OBJECTS_HPP

#include <cstddef>
#include <vector>

#include "zonaris_analysis.h"

namespace zonaris::analysis::boundaries {

// The map as the test left it (n_x*n_y arrays) and the test's largest masses.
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
  const double* largest_masses = nullptr;  // m
  long long permutations = 0;
  double u = 3.0;
  double alpha = 0.05;
};

struct Objects {
  std::vector<zna_boundary_object> objects;     // the largest first (id order)
  std::vector<std::vector<std::size_t>> cells;  // each object's grid cells, ascending
  long long singletons = 0;
};

Objects find_objects(const TestedMap& map);

// The widths of the cells along an axis of n positions, as the area of an
// object counts them (include/zonaris_analysis.h, zna_boundary_objects).
std::vector<double> cell_widths(const double* positions, int n, const double* other, int n_other);

}  // namespace zonaris::analysis::boundaries

#endif
