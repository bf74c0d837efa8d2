// Gridded surfaces: every admitted cell through the core's own per-cell code
// and its blocks of cells, then its local support and its status.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_MAP_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/description.hpp"
#include "analysis/support/support.hpp"
#include "blocks/blocks.hpp"
#include "systemic/block_summaries.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::genotypes {
class LociBlocks;
}

namespace zonaris::analysis::surfaces {

class NoiseScale;

// A checked request: what is analysed, the grid, the kernel (the options'
// bandwidth, distances or neighbours) and the site index.
struct Request {
  Description analysis;
  zna_grid grid{};
  zna_map_options options{};
  double scale = 1.0;  // divides the coordinates in rcond
  std::vector<int> site;
  int n_sites = 0;
  bool noise_scaled = false;  // whether the noise-scaled magnitude is asked for
  std::size_t memory = 0;     // bytes the carrier lists may take at once; 0: no limit

  std::int64_t cells() const noexcept {
    return static_cast<std::int64_t>(grid.n_x) * static_cast<std::int64_t>(grid.n_y);
  }
};

// What a whole call shares and builds once, made before the tiles run and
// only read by them: the systemic distance design, the sites of the adaptive
// kernel, and the compact copy of the data that the systemic blocks of every
// tile read (none when memory is short: the tiles then summarise cell by
// cell, with the same results). Codominant genotypes whose carrier lists
// exceed the request's memory are mapped in passes over blocks of loci:
// each pass the whole grid again, over its own block's lists.
class Plan {
 public:
  explicit Plan(const Request& request);
  ~Plan();
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  // Passes over the grid the map takes: 1 but in passes over blocks of loci.
  int passes() const noexcept;
  // Makes pass `pass`'s lists (passes in order from 0, before its tiles run).
  void start_pass(int pass);
  // Writes cells [first, last) of every output in `out` for the current
  // pass; each output is final after the last pass.
  void map_cells(const zna_surfaces& out, std::int64_t first, std::int64_t last) const;

 private:
  const Request& request_;
  double* raw_design_ = nullptr;             // [1, x, y], for the systemic distance maps
  std::unique_ptr<bandwidth::Sites> sites_;  // for the adaptive kernel
  std::unique_ptr<NoiseScale> noise_;        // for the noise-scaled magnitude
  const blocks::Kernels& kernels_;
  // The systemic block summary of the request's kind, with the compact copy.
  systemic::TraitBlocks traits_;
  systemic::BandBlocks bands_;
  systemic::AlleleBlocks alleles_;
  std::unique_ptr<genotypes::LociBlocks> loci_;  // codominant systemic: the passes' blocks
  int pass_ = 0;

  // Makes the lists of loci first .. first + count - 1 into alleles_.
  void make_lists(std::int64_t first, std::int64_t count);
};

}  // namespace zonaris::analysis::surfaces

#endif
