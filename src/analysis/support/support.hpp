// Local support of a cell: how many individuals and sites its weights rest on,
// and how well they determine a plane.
#ifndef ZONARIS_SRC_ANALYSIS_SUPPORT_SUPPORT_HPP
#define ZONARIS_SRC_ANALYSIS_SUPPORT_SUPPORT_HPP

#include <string_view>
#include <vector>

namespace zonaris::analysis::support {

struct Measures {
  double n_eff = 0.0;
  double sites_eff = 0.0;
  double rcond = 0.0;
};

struct Thresholds {
  double min_sites_eff = 3.0;
  double min_rcond = 0.01;
  double min_n_eff = 0.0;
};

// The site of each individual: individuals at exactly equal (x, y) share one,
// numbered in ascending (x, y) order. `n_sites` receives the count.
std::vector<int> site_index(const double* coords, int n_ind, int& n_sites);

// The three measures of one cell from its weights. `scratch` holds
// scratch_doubles(n_ind, n_sites) doubles. Makes no allocation, so it can run
// per cell on any thread.
Measures measure(const double* w, const double* coords, const int* site, int n_ind, int n_sites,
                 double scale, double* scratch) noexcept;
inline std::size_t scratch_doubles(int n_ind, int n_sites) noexcept {
  return static_cast<std::size_t>(n_ind > 0 ? n_ind : 0) +
         static_cast<std::size_t>(n_sites > 0 ? n_sites : 0);
}

// True when every measure reaches its threshold and some weight is non-zero
// (measure() gives all zeros then, which a zero threshold would admit).
bool supported(const Measures& m, const Thresholds& t) noexcept;

// Thresholds must be numbers >= 0 (+inf is allowed: it refuses every cell).
bool valid(const Thresholds& t) noexcept;

// Sets the threshold hosts call `measure` ("sites", "rcond", "neff") to a
// finite `value` >= 0; refuses any other name or value as "min_support".
void set_threshold(Thresholds& t, std::string_view measure, double value);

}  // namespace zonaris::analysis::support

#endif
