// Shim of the run options' defaults.
#include "zonaris_analysis.h"

extern "C" int zna_run_options_defaults(zna_run_options* options) {
  if (options == nullptr) return ZNA_ERR_ARGUMENT;
  options->size = sizeof *options;
  options->threads = 0;
  options->tile_cells = 0;
  options->progress = nullptr;
  options->progress_user = nullptr;
  return ZNA_OK;
}
