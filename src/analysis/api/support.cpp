// Shims of the site index and the local support.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/support/support.hpp"

namespace support = zonaris::analysis::support;
using zonaris::analysis::Refusal;
using zonaris::analysis::api::firewall;
using zonaris::analysis::api::init_options;
using zonaris::analysis::api::read_options;

namespace {

// Unlike the shared helper in boundary.hpp, this one passes the message on without putting the
// argument's name in front, so the messages below name it themselves.
void require(bool ok, const char* argument, const char* message) {
  if (!ok) throw Refusal(ZNA_ERR_ARGUMENT, argument, message);
}

}  // namespace

extern "C" {

int zna_support_thresholds_init(zna_support_thresholds* given, size_t size) {
  // The values come from the default-constructed core type, so the C defaults follow any change
  // made there.
  const support::Thresholds d;
  zna_support_thresholds full{};
  full.min_sites_eff = d.min_sites_eff;
  full.min_rcond = d.min_rcond;
  full.min_n_eff = d.min_n_eff;
  return init_options(given, size, full);
}

int zna_support_threshold_set(zna_support_thresholds* given, const char* measure, double value,
                              zna_error* error) {
  return firewall(error, [&] {
    require(given != nullptr, "thresholds", "thresholds is NULL");
    require(measure != nullptr, "min_support", "the measure's name is NULL");
    const zna_support_thresholds current = read_options(given, "thresholds");
    support::Thresholds t{current.min_sites_eff, current.min_rcond, current.min_n_eff};
    support::set_threshold(t, measure, value);
    // Only the fields the caller's struct holds are written.
    zna_support_thresholds updated = current;
    updated.min_sites_eff = t.min_sites_eff;
    updated.min_rcond = t.min_rcond;
    updated.min_n_eff = t.min_n_eff;
    constexpr std::size_t start = offsetof(zna_support_thresholds, min_sites_eff);
    const std::size_t end = std::min(given->size, sizeof updated);
    if (end > start) {
      std::memcpy(reinterpret_cast<char*>(given) + start,
                  reinterpret_cast<const char*>(&updated) + start, end - start);
    }
  });
}

// With n_ind at 0, coords and site may both be NULL, but n_sites is still required because the
// count is written regardless.
int zna_site_index(const double* coords, int n_ind, int* site, int* n_sites, zna_error* error) {
  return firewall(error, [&] {
    require(n_ind >= 0, "n_ind", "the number of individuals must not be negative");
    require(coords != nullptr || n_ind == 0, "coords", "coords is NULL");
    require(site != nullptr || n_ind == 0, "site", "site is NULL");
    require(n_sites != nullptr, "n_sites", "n_sites is NULL");
    int count = 0;
    // Computed into a local vector first: if site_index throws, the caller's site array and count
    // are untouched.
    const std::vector<int> index = support::site_index(coords, n_ind, count);
    std::copy(index.begin(), index.end(), site);
    *n_sites = count;
  });
}

int zna_local_support(const double* w, const double* coords, const int* site, int n_ind,
                      int n_sites, double scale, double* n_eff, double* sites_eff, double* rcond,
                      zna_error* error) {
  return firewall(error, [&] {
    require(n_ind >= 0, "n_ind", "the number of individuals must not be negative");
    require(n_ind == 0 || (w != nullptr && coords != nullptr && site != nullptr), "w",
            "w, coords and site must not be NULL");
    require(n_eff != nullptr && sites_eff != nullptr && rcond != nullptr, "n_eff",
            "n_eff, sites_eff and rcond must not be NULL");
    // Refuses NaN and infinity as well as zero and negative scales.
    require(std::isfinite(scale) && scale > 0.0, "scale", "the scale must be finite and positive");
    require(n_sites >= 0, "n_sites", "the number of sites must not be negative");
    // Checked before measure receives the numbers. With n_sites = 3 the values 0 to 2 pass and 3
    // is refused, with the individual's position as the error's index. If n_sites is 0, the first
    // individual is refused.
    for (int k = 0; k < n_ind; ++k) {
      if (site[k] < 0 || site[k] >= n_sites) {
        throw Refusal(ZNA_ERR_ARGUMENT, "site", "a site number lies outside 0..n_sites-1", k);
      }
    }
    // Sized for this call by the support code itself and released when the body ends, also on an
    // exception.
    std::vector<double> scratch(support::scratch_doubles(n_ind, n_sites));
    const support::Measures m =
        support::measure(w, coords, site, n_ind, n_sites, scale, scratch.data());
    *n_eff = m.n_eff;
    *sites_eff = m.sites_eff;
    *rcond = m.rcond;
  });
}

}  // extern "C"
