// Moments, studentising and the adjustments.
#include "analysis/permutation/null_distribution.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zonaris::analysis::permutation {

void Moments::combine(Part& into, const Part& part) noexcept {
  if (part.n == 0.0) return;
  if (into.n == 0.0) {
    into = part;
    return;
  }
  const double n = into.n + part.n;
  const double delta = part.mean - into.mean;
  into.mean = into.mean + delta * (part.n / n);
  into.m2 = (into.m2 + part.m2) + (delta * delta) * (into.n * part.n / n);
  into.n = n;
}

void Moments::add(double x) noexcept {
  block_.n += 1.0;
  const double before = x - block_.mean;
  block_.mean += before / block_.n;
  block_.m2 += before * (x - block_.mean);
  if (block_.n == static_cast<double>(kMomentBlock)) {
    combine(total_, block_);
    block_ = Part{};
  }
}

double Moments::mean() const noexcept {
  Part all = total_;
  combine(all, block_);
  return all.mean;
}

double Moments::sd() const noexcept {
  Part all = total_;
  combine(all, block_);
  return all.n > 0.0 ? std::sqrt(all.m2 / all.n) : 0.0;
}

double studentise(double v, double mean, double sd) noexcept {
  if (sd > 0.0) return (v - mean) / sd;
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (v == mean) return 0.0;
  return v > mean ? inf : v < mean ? -inf : std::numeric_limits<double>::quiet_NaN();
}

double permutation_p(long long exceedances, long long m) noexcept {
  return static_cast<double>(exceedances + 1) / static_cast<double>(m + 1);
}

std::vector<double> maximum_adjusted(const std::vector<double>& observed_t,
                                     const std::vector<double>& maxima) {
  std::vector<double> sorted(maxima);
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
    return a < b || (std::isnan(a) && !std::isnan(b));  // NaN maxima first: they exceed nothing
  });
  const auto m = static_cast<long long>(maxima.size());
  std::vector<double> adjusted(observed_t.size());
  for (std::size_t e = 0; e < observed_t.size(); ++e) {
    const double t = observed_t[e];
    if (std::isnan(t)) {
      adjusted[e] = 1.0;
      continue;
    }
    const auto below = std::lower_bound(sorted.begin(), sorted.end(), t,
                                        [](double a, double b) { return std::isnan(a) || a < b; });
    adjusted[e] = permutation_p(static_cast<long long>(sorted.end() - below), m);
  }
  return adjusted;
}

std::vector<double> false_discovery_q(const std::vector<double>& p) {
  const std::size_t n = p.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  std::vector<double> q(n);
  double running = 1.0;
  for (std::size_t r = n; r-- > 0;) {
    const double raw = p[order[r]] * static_cast<double>(n) / static_cast<double>(r + 1);
    running = std::min(running, raw);
    q[order[r]] = running;
  }
  return q;
}

void merge_maxima(std::vector<double>& into, const std::vector<double>& share) {
  for (std::size_t k = 0; k < share.size(); ++k) into[k] = std::max(into[k], share[k]);
}

FamilyAdjustment adjust_family(const std::vector<double>& p, const std::vector<double>& studentised,
                               const std::vector<double>& maxima) {
  FamilyAdjustment out;
  out.observed_maximum = -std::numeric_limits<double>::infinity();
  for (const double t : studentised) {
    if (t > out.observed_maximum) out.observed_maximum = t;  // NaN never wins
  }
  out.p_fwer = maximum_adjusted(studentised, maxima);
  out.global_p = maximum_adjusted({out.observed_maximum}, maxima)[0];
  out.q = false_discovery_q(p);
  return out;
}

}  // namespace zonaris::analysis::permutation
