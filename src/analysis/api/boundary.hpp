// What every extern "C" shim shares: the error it fills, the firewall that
// keeps exceptions inside, and the reading of size-prefixed option structs.
#ifndef ZONARIS_SRC_ANALYSIS_API_BOUNDARY_HPP
#define ZONARIS_SRC_ANALYSIS_API_BOUNDARY_HPP

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "analysis/refusal.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::api {

// Records a refusal in the caller's error, if one was given; returns its status.
int report(zna_error* error, const Refusal& refusal) noexcept;

// Clears the caller's error for a successful call; returns ZNA_OK.
int report_ok(zna_error* error) noexcept;

// Runs the body of a shim; a refusal, std::bad_alloc or any other exception
// becomes a status and an error record instead of crossing into C.
template <class Body>
int firewall(zna_error* error, Body&& body) noexcept {
  try {
    body();
    return report_ok(error);
  } catch (const Refusal& refusal) {
    return report(error, refusal);
  } catch (const std::bad_alloc&) {
    return report(error, Refusal(ZNA_ERR_NOMEM, "", "out of memory"));
  } catch (...) {
    return report(error, Refusal(ZNA_ERR_INTERNAL, "", "unexpected internal error"));
  }
}

// Refuses argument `argument` unless `ok`, naming it in the message.
inline void require(bool ok, const char* argument, const char* message) {
  if (!ok) throw Refusal(ZNA_ERR_ARGUMENT, argument, std::string(argument) + ": " + message);
}

// Each struct's defaults, by type, for read_options.
inline void fill_defaults(zna_run_options* o) { zna_run_options_defaults(o); }
inline void fill_defaults(zna_support_thresholds* o) { zna_support_thresholds_defaults(o); }
inline void fill_defaults(zna_samples* o) { zna_samples_defaults(o); }
inline void fill_defaults(zna_genotypes* o) { zna_genotypes_defaults(o); }
inline void fill_defaults(zna_map_options* o) { zna_map_options_defaults(o); }
inline void fill_defaults(zna_selection* o) { zna_selection_defaults(o); }
inline void fill_defaults(zna_grid* o) { zna_grid_defaults(o); }
inline void fill_defaults(zna_grid_spacing* o) { zna_grid_spacing_defaults(o); }
inline void fill_defaults(zna_surfaces* o) { zna_surfaces_defaults(o); }
inline void fill_defaults(zna_bandwidth_options* o) { zna_bandwidth_options_defaults(o); }
inline void fill_defaults(zna_permutation_options* o) { zna_permutation_options_defaults(o); }
inline void fill_defaults(zna_permutation_outputs* o) { zna_permutation_outputs_defaults(o); }
inline void fill_defaults(zna_permutation_parts* o) { zna_permutation_parts_defaults(o); }
inline void fill_defaults(zna_monte_carlo* o) { zna_monte_carlo_defaults(o); }
inline void fill_defaults(zna_boundaries* o) { zna_boundaries_defaults(o); }
inline void fill_defaults(zna_bandwidth_flatness* o) { zna_bandwidth_flatness_defaults(o); }
inline void fill_defaults(zna_text_table* o) { zna_text_table_defaults(o); }
inline void fill_defaults(zna_table_options* o) { zna_table_options_defaults(o); }

// The caller's options as this library knows them: the fields that fit in the
// caller's `size`, defaults for the rest. NULL means all defaults. A size
// smaller than the size field itself is refused.
template <class Options>
Options read_options(const Options* given, const char* name) {
  Options options;
  fill_defaults(&options);
  if (given == nullptr) return options;
  if (given->size < sizeof(size_t)) {
    throw Refusal(ZNA_ERR_ARGUMENT, name, "the size field must hold sizeof the struct");
  }
  std::memcpy(&options, given, std::min(given->size, sizeof(Options)));
  options.size = sizeof(Options);
  return options;
}

// What the zna_*_init entry points do: the defaults `full` go into the first
// `size` bytes of the caller's struct, sizeof it as the caller compiled it,
// and its size field says how many that is.
// A caller built against an older, shorter struct gets no byte written past
// its end, and its size says how much it holds.
template <class Options>
int init_options(Options* given, std::size_t size, const Options& full) noexcept {
  if (given == nullptr || size < sizeof(std::size_t)) return ZNA_ERR_ARGUMENT;
  const std::size_t written = std::min(size, sizeof(Options));
  std::memcpy(given, &full, written);
  given->size = written;
  return ZNA_OK;
}

}  // namespace zonaris::analysis::api

#endif
