/*
 * Builds the text shown when no bandwidth was given: which option is needed, how far the samples
 * extend and how densely they lie. bandwidth_hint takes the extent and the site spacing from the
 * samples, and spacing() words the latter according to how individuals share sites.
 */
#include "analysis/bandwidth_hint.hpp"

#include "analysis/site_spacing.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// Pooled samples (several individuals at one site's coordinates) are spaced
// by the distances between sites: between individuals most of them are 0.
std::string spacing(const SiteSpacing& s) {
  // Tested first, because a single site has no other site to measure a distance to; a lone sample
  // also ends here.
  if (s.sites == 1) return "all " + std::to_string(s.individuals) + " samples lie at one site";
  if (s.sites == s.individuals) {
    // With one individual per site, the nearest other site is the nearest neighbour, so the same
    // median serves under the more familiar name.
    return "the median distance to the nearest neighbour is " + rounded(s.median_nearest_site);
  }
  // Equal counts print one number, such as "4"; otherwise the range and median appear, such as "2
  // to 5 (median 3)".
  return "they lie at " + std::to_string(s.sites) + " distinct sites with " +
         (s.fewest_per_site == s.most_per_site
              ? std::to_string(s.most_per_site)
              : std::to_string(s.fewest_per_site) + " to " + std::to_string(s.most_per_site) +
                    " (median " + std::to_string(s.median_per_site) + ")") +
         " individuals each, and the median distance from a site to the nearest other site is " +
         rounded(s.median_nearest_site);
}

}  // namespace

std::string bandwidth_hint(const Samples& s, bool distance_based) {
  const auto [x_lo, x_hi, y_lo, y_hi] = extent(s);
  const SiteSpacing sites = site_spacing(s.coords.data(), s.n_ind);
  const std::string kernel =
      distance_based
          ? "--bandwidth H is required: the scale of the exponential kernel, in the units of the "
            "distances (with --distances it cannot be chosen by cross-validation)."
          : "--bandwidth is required: H, the standard deviation of the Gaussian kernel in the "
            "units of the coordinates, or cv (or aicc) to choose H by cross-validation over the "
            "samples; --neighbours K, cv or aicc gives an adaptive kernel instead.";
  return kernel + " The " + std::to_string(s.n_ind) + " samples span x " + rounded(x_lo) + " to " +
         rounded(x_hi) + " (" + rounded(x_hi - x_lo) + ") and y " + rounded(y_lo) + " to " +
         rounded(y_hi) + " (" + rounded(y_hi - y_lo) + "); " + spacing(sites) +
         ". To set H yourself, a few " +
         (sites.sites == sites.individuals ? "nearest-neighbour" : "nearest-site") +
         " distances are a usual start.";
}

}  // namespace zmap
