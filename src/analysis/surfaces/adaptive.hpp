// The adaptive Gaussian kernel: at each cell the bandwidth is the distance
// from the cell's grid point to its k-th nearest distinct site, so that every
// cell rests on about the same number of sites. It goes beyond the core's
// drivers, which know one bandwidth per call: the library computes each cell
// with the core's per-cell code and that cell's own bandwidth.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_ADAPTIVE_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_ADAPTIVE_HPP

#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"
#include "regression/regression.hpp"

namespace zonaris::analysis::surfaces {

struct AdaptiveKernel {
  const double* coords;
  int n_ind;
  const double* grid_x;
  const double* grid_y;
  const bandwidth::Sites* sites;
  int neighbours;

  // A site at the grid point itself counts as its nearest, at distance 0.
  double bandwidth(int i, int j) const {
    std::vector<double> scratch;
    return bandwidth::neighbour_distance(*sites, neighbours, grid_x[i], grid_y[j], scratch);
  }
  double* weights(int i, int j) const {
    return regression::weights_gaussian(coords, n_ind, grid_x[i], grid_y[j], bandwidth(i, j));
  }
};

}  // namespace zonaris::analysis::surfaces

#endif
