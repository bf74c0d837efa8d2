// Shim of the run options' defaults.
#include "analysis/api/boundary.hpp"
#include "zonaris_analysis.h"

using zonaris::analysis::api::init_options;

extern "C" int zna_run_options_init(zna_run_options* given, size_t size) {
  zna_run_options full{};
  zna_run_options* options = &full;
  options->size = sizeof *options;
  options->threads = 0;
  options->tile_cells = 0;
  options->progress = nullptr;
  options->progress_user = nullptr;
  return init_options(given, size, full);
}
