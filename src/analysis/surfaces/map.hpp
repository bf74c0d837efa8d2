// Gridded surfaces: every admitted cell through the core's own per-cell code,
// then its local support and its status.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/support/support.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::surfaces {

// A checked request: the caller's structs, the data as the core reads them,
// the support settings and the site index.
struct Request {
  zna_samples samples{};
  const double* data = nullptr;  // samples.data, or a copy with NaN as -1.0
  zna_grid grid{};
  zna_map_options options{};
  support::Thresholds thresholds;
  double scale = 1.0;  // divides the coordinates in rcond
  std::vector<int> site;
  int n_sites = 0;

  std::int64_t cells() const noexcept {
    return static_cast<std::int64_t>(grid.n_x) * static_cast<std::int64_t>(grid.n_y);
  }
};

// The data as the core reads them: its missing quantitative value is -1.0, a
// host's is NaN. The copy is made only when there is a NaN to replace.
const double* core_data(const zna_samples& samples, std::vector<double>& copy);

// Something a whole call shares and builds once (the systemic distance
// design); made before the tiles run.
class Plan {
 public:
  explicit Plan(const Request& request);
  ~Plan();
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  // Writes cells [first, last) of every output in `out`.
  void map_cells(const zna_surfaces& out, std::int64_t first, std::int64_t last) const;

 private:
  const Request& request_;
  double* raw_design_ = nullptr;  // [1, x, y], for the systemic distance maps
  std::unique_ptr<bandwidth::Sites> sites_;  // for the adaptive kernel
};

}  // namespace zonaris::analysis::surfaces

#endif
