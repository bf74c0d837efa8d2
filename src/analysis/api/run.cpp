// Shim of the run options' defaults.
#include "analysis/api/boundary.hpp"
#include "zonaris_analysis.h"

using zonaris::analysis::api::init_options;

extern "C" int zna_run_options_init(zna_run_options* given, size_t size) {
  zna_run_options full{};  // all cores, automatic tiles, no progress
  return init_options(given, size, full);
}
