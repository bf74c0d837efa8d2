// zna_map's work, for the shims that map before they compute more.
#ifndef ZONARIS_SRC_ANALYSIS_API_MAP_HPP
#define ZONARIS_SRC_ANALYSIS_API_MAP_HPP

#include <memory>

#include "analysis/api/description.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::api {

// Checks every argument, maps the surfaces as zna_map does, and returns the
// description of what it mapped. Throws what zna_map reports. With
// `single_pass_for` (what the caller computes next over every locus's lists
// at once), refuses before mapping where the map would take passes.
std::unique_ptr<Described> map_surfaces(const zna_samples* samples, const zna_grid* grid,
                                        const zna_map_options* options,
                                        const zna_run_options* run_options, zna_surfaces* outputs,
                                        const char* single_pass_for = nullptr);

}  // namespace zonaris::analysis::api

#endif
