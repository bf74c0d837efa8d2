/*
 * Turns the --min-support text into three thresholds, and thresholds back into words for messages.
 * Parsing starts from the library's defaults and lets the library judge each key, so the accepted
 * keys are not repeated here. The caller's thresholds change only on success.
 */
#include "analysis/min_support.hpp"

#include <cmath>

#include "grid/library_grid.hpp"
#include "numbers.hpp"
#include "zonaris_analysis.h"

namespace zmap {

std::optional<std::string> parse_min_support(const std::string& text, SupportThresholds& t) {
  // The library holds the defaults, the keys and what a threshold may be.
  zna_support_thresholds library;
  zna_support_thresholds_defaults(&library);
  if (text == "none") {
    t = SupportThresholds{0.0, 0.0, 0.0};
    return std::nullopt;
  }
  std::size_t start = 0;
  // With <=, an empty last item is still read: "sites=3," has 8 characters, so start reaches 8 and
  // the empty item is refused, as is an empty text.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      return "'" + item + "' is not key=value (sites=3,rcond=0.01,neff=N)";
    }
    const std::string key = item.substr(0, eq);
    const auto value = parse_number(item.substr(eq + 1));
    if (!value) return "the value of '" + key + "' must be a finite number >= 0";
    zna_error error{};
    if (zna_support_threshold_set(&library, key.c_str(), *value, &error) != ZNA_OK) {
      return refusal_reason(error);
    }
    start = comma + 1;
  }
  t = SupportThresholds{library.min_sites_eff, library.min_rcond, library.min_n_eff};
  return std::nullopt;
}

std::string describe_thresholds(const SupportThresholds& t) {
  std::string s;
  const auto add = [&](double v, const char* name) {
    // A zero threshold adds no clause; with all three at 0 only the zero-weight condition is left.
    if (v <= 0.0) return;
    s += (s.empty() ? "" : " or ") + std::string(name) + " < " + format_number(v);
  };
  add(t.sites, "sites_eff");
  add(t.rcond, "rcond");
  add(t.n_eff, "n_eff");
  return s.empty() ? "all weights 0" : s + ", or all weights 0";
}

}  // namespace zmap
