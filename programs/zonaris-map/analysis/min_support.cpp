/*
 * Reads support thresholds from option text and words them for messages. The parser writes each
 * value into the caller's struct as soon as it is read, so a repeated key takes its last value,
 * and an error can leave earlier items already applied.
 */
#include "analysis/min_support.hpp"

#include <cmath>

#include "numbers.hpp"

namespace zmap {

std::optional<std::string> parse_min_support(const std::string& text, SupportThresholds& t) {
  if (text == "none") {
    t = SupportThresholds{0.0, 0.0, 0.0};
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without another comma, min turns npos into the text's length, so start ends one past it and
    // the loop stops. A trailing comma leaves an empty item, which is refused.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      return "'" + item + "' is not key=value (sites=3,rcond=0.01,neff=N)";
    }
    const std::string key = item.substr(0, eq);
    const auto value = parse_number(item.substr(eq + 1));
    if (!value || !std::isfinite(*value) || *value < 0.0) {
      return "the value of '" + key + "' must be a finite number >= 0";
    }
    if (key == "sites") {
      t.sites = *value;
    } else if (key == "rcond") {
      t.rcond = *value;
    } else if (key == "neff") {
      t.n_eff = *value;
    } else {
      return "unknown key '" + key + "'; the keys are sites, rcond and neff";
    }
    start = comma + 1;
  }
  return std::nullopt;
}

std::string describe_thresholds(const SupportThresholds& t) {
  std::string s;
  const auto add = [&](double v, const char* name) {
    // Thresholds of 0 go unmentioned: sites 3, rcond 0 and neff 5 read "sites_eff < 3 or n_eff <
    // 5, or all weights 0".
    if (v <= 0.0) return;
    s += (s.empty() ? "" : " or ") + std::string(name) + " < " + format_number(v);
  };
  add(t.sites, "sites_eff");
  add(t.rcond, "rcond");
  add(t.n_eff, "n_eff");
  return s.empty() ? "all weights 0" : s + ", or all weights 0";
}

}  // namespace zmap
