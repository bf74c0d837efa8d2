#include "analysis/api/kernel_operators.hpp"

namespace zonaris::analysis::api {

KernelOperators::KernelOperators(const Description& d, const zna_map_options& o, const zna_grid& g)
    : gaussian_(d.coords, d.n_ind, g.grid_x, g.grid_y, o.bandwidth),
      distance_(o.dist, d.coords, d.n_ind, g.grid_x, g.grid_y, g.n_x, o.bandwidth,
                d.selection.single),
      sites_(o.neighbours > 0 ? std::make_unique<bandwidth::Sites>(d.coords, d.n_ind) : nullptr),
      adaptive_({d.coords, d.n_ind, g.grid_x, g.grid_y, sites_.get(), o.neighbours}),
      chosen_(o.neighbours > 0    ? static_cast<const permutation::OperatorSource*>(&adaptive_)
              : o.dist == nullptr ? static_cast<const permutation::OperatorSource*>(&gaussian_)
                                  : &distance_) {}

}  // namespace zonaris::analysis::api
