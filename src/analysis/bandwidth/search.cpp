// The searches for the best bandwidth and the best neighbour count.
//
// A score curve may be flat over long stretches (every fit nearly the global
// mean) and may have several minima, so the search never trusts a local
// step: a scan over the whole range finds the best region first, and the
// golden-section refinement of the bracket around it stops only when the
// bracket itself is narrow, never because two scores came out close.
#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/bandwidth/bandwidth.hpp"

namespace zonaris::analysis::bandwidth {

namespace {

// The golden section's step into the larger part of the bracket: 2 - phi.
constexpr double kGolden = 0.38196601125010515;
// Refinement steps at most; the golden section needs about 15 for a bracket
// of one scan step and 1e-3, and ~100 would shrink any double range to nothing.
constexpr int kMaxRefinements = 100;

// Every point scored once, kept in ascending order.
class Evaluations {
 public:
  explicit Evaluations(const Score& score) : score_(score) {}

  Outcome at(double point, double& value) {
    const auto found = seen_.find(point);
    if (found != seen_.end()) {
      value = found->second.score;
      return Outcome::done;
    }
    Evaluation e;
    const Outcome outcome = score_(point, e);
    if (outcome != Outcome::done) return outcome;
    e.at = point;
    seen_.emplace(point, e);
    value = e.score;
    return Outcome::done;
  }

  std::vector<Evaluation> ascending() const {
    std::vector<Evaluation> out;
    for (const auto& entry : seen_) out.push_back(entry.second);
    return out;
  }

 private:
  const Score& score_;
  std::map<double, Evaluation> seen_;
};

// The first point with the lowest score (NaN is never lowest), or -1 when no
// score is finite.
int lowest(const std::vector<double>& scores) {
  int best = -1;
  for (std::size_t j = 0; j < scores.size(); ++j) {
    if (!std::isfinite(scores[j])) continue;
    if (best < 0 || scores[j] < scores[static_cast<std::size_t>(best)]) best = static_cast<int>(j);
  }
  return best;
}

// Classifies the scan's best point; true when it is interior.
bool interior(int best, std::size_t count, Choice& out) {
  if (best < 0) {
    out.flag = Flag::none_supported;
  } else if (best == 0) {
    out.flag = Flag::at_lower_end;
  } else if (static_cast<std::size_t>(best) + 1 == count) {
    out.flag = Flag::at_upper_end;
  } else {
    out.flag = Flag::optimum;
    return true;
  }
  return false;
}

// Golden-section refinement of the bracket a < b < c, f(b) lowest, over the
// points `to_point(u)`; `narrow(a, b, c)` says when to stop. Returns the best
// u in `b`.
template <class Point, class Narrow, class Step>
Outcome refine(double& a, double& b, double& c, double fb, Evaluations& evaluations, Point to_point,
               Narrow narrow, Step step) {
  for (int i = 0; i < kMaxRefinements && !narrow(a, b, c); ++i) {
    const double x = step(a, b, c);
    if (!(x > a && x < c) || x == b) break;  // no point left between them
    double fx = 0.0;
    const Outcome outcome = evaluations.at(to_point(x), fx);
    if (outcome != Outcome::done) return outcome;
    if (fx < fb) {
      (x > b ? a : c) = b;
      b = x;
      fb = fx;
    } else {
      (x > b ? c : a) = x;
    }
  }
  return Outcome::done;
}

// The scan's points as logs of bandwidths, both ends included.
std::vector<double> scan_logs(const SearchPlan& plan) {
  const int count = std::max(plan.scan, 2);
  const double from = std::log(plan.lower);
  const double to = std::log(plan.upper);
  std::vector<double> u(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    u[static_cast<std::size_t>(j)] =
        j == count - 1 ? to : from + (to - from) * (static_cast<double>(j) / (count - 1));
  }
  return u;
}

// The bandwidth of a log: the ends exactly, whatever log and exp round to.
double bandwidth_of(const SearchPlan& plan, double x) {
  return x == std::log(plan.lower)   ? plan.lower
         : x == std::log(plan.upper) ? plan.upper
                                     : std::exp(x);
}

}  // namespace

std::vector<double> bandwidth_scan(const SearchPlan& plan) {
  std::vector<double> points;
  for (const double x : scan_logs(plan)) points.push_back(bandwidth_of(plan, x));
  return points;
}

std::vector<double> neighbour_scan(int lower, int upper, int scan, bool every) {
  std::vector<double> k;
  if (every || upper - lower + 1 <= scan) {
    for (int v = lower; v <= upper; ++v) k.push_back(v);
    return k;
  }
  // Log-spaced counts, each at least one above the last and leaving room
  // for the rest below `upper`.
  const int count = std::max(scan, 2);
  const double from = std::log(static_cast<double>(lower));
  const double to = std::log(static_cast<double>(upper));
  for (int j = 0; j < count; ++j) {
    double v = std::round(std::exp(from + (to - from) * (static_cast<double>(j) / (count - 1))));
    if (!k.empty()) v = std::max(v, k.back() + 1.0);
    v = std::min(v, static_cast<double>(upper - (count - 1 - j)));
    k.push_back(j == 0 ? lower : j == count - 1 ? upper : v);
  }
  return k;
}

int max_bandwidth_evaluations(int scan) noexcept { return std::max(scan, 2) + kMaxRefinements; }

Outcome search_bandwidth(const SearchPlan& plan, const Score& score, Choice& out) {
  out = Choice{};
  Evaluations evaluations(score);
  const std::vector<double> u = scan_logs(plan);
  std::vector<double> scores(u.size());
  const auto point = [&](double x) { return bandwidth_of(plan, x); };
  for (std::size_t e = 0; e < u.size(); ++e) {
    const Outcome outcome = evaluations.at(point(u[e]), scores[e]);
    if (outcome != Outcome::done) return outcome;
  }
  const int best = lowest(scores);
  if (interior(best, u.size(), out)) {
    const std::size_t e = static_cast<std::size_t>(best);
    double a = u[e - 1], b = u[e], c = u[e + 1];
    const Outcome outcome = refine(
        a, b, c, scores[e], evaluations, point,
        [&](double lo, double mid, double hi) {
          return (point(hi) - point(lo)) / point(mid) < plan.tolerance;
        },
        [](double lo, double mid, double hi) {
          return hi - mid > mid - lo ? mid + kGolden * (hi - mid) : mid - kGolden * (mid - lo);
        });
    if (outcome != Outcome::done) return outcome;
    out.value = point(b);
  }
  out.evaluated = evaluations.ascending();
  return Outcome::done;
}

Outcome search_neighbours(int lower, int upper, int scan, bool every, const Score& score,
                          Choice& out) {
  out = Choice{};
  Evaluations evaluations(score);
  const std::vector<double> k = neighbour_scan(lower, upper, scan, every);
  std::vector<double> scores(k.size());
  for (std::size_t j = 0; j < k.size(); ++j) {
    const Outcome outcome = evaluations.at(k[j], scores[j]);
    if (outcome != Outcome::done) return outcome;
  }
  const int best = lowest(scores);
  if (interior(best, k.size(), out)) {
    const std::size_t e = static_cast<std::size_t>(best);
    double a = k[e - 1], b = k[e], c = k[e + 1];
    const Outcome outcome = refine(
        a, b, c, scores[e], evaluations, [](double x) { return x; },
        [](double lo, double, double hi) { return hi - lo <= 2.0; },
        [](double lo, double mid, double hi) {
          return hi - mid > mid - lo
                     ? std::min(hi - 1.0, mid + std::max(1.0, std::round(kGolden * (hi - mid))))
                     : std::max(lo + 1.0, mid - std::max(1.0, std::round(kGolden * (mid - lo))));
        });
    if (outcome != Outcome::done) return outcome;
    out.value = b;
  }
  out.evaluated = evaluations.ascending();
  return Outcome::done;
}

}  // namespace zonaris::analysis::bandwidth
