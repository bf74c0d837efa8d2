// Gridded surfaces: every admitted cell through the core's own per-cell code
// and its blocks of cells, then its local support and its status.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/support/support.hpp"
#include "blocks/blocks.hpp"
#include "systemic/block_summaries.hpp"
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

// What a whole call shares and builds once, made before the tiles run and
// only read by them: the systemic distance design, the sites of the adaptive
// kernel, and the compact copy of the data that the systemic blocks of every
// tile read (none when memory is short: the tiles then summarise cell by
// cell, with the same results).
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
  double* raw_design_ = nullptr;             // [1, x, y], for the systemic distance maps
  std::unique_ptr<bandwidth::Sites> sites_;  // for the adaptive kernel
  const blocks::Kernels& kernels_;
  // The systemic block summary of the request's kind, with the compact copy.
  systemic::TraitBlocks traits_;
  systemic::BandBlocks bands_;
  systemic::AlleleBlocks alleles_;
};

}  // namespace zonaris::analysis::surfaces

#endif
