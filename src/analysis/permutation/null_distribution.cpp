// Moments, studentising and the adjustments.
#include "analysis/permutation/null_distribution.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zonaris::analysis::permutation {

namespace {
// The largest size_t, which no place in sorted_ can reach.
constexpr std::size_t kNotRanked = static_cast<std::size_t>(-1);
}  // namespace

// Merges two summaries without their values: {0, 2} (mean 1, m2 2) with {4, 6} (mean 5, m2 2)
// gives mean 3 and m2 = 4 + 16 * 1 = 20. The empty cases return early, as two empty parts would
// divide by zero.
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
  // Needs the deviation from both the old and the new mean, so the mean is updated between the
  // two.
  block_.m2 += before * (x - block_.mean);
  if (block_.n == static_cast<double>(kMomentBlock)) {
    combine(total_, block_);
    block_ = Part{};
  }
}

double Moments::mean() const noexcept {
  // The open block is folded into a copy, so reading the moments midway does not move the block
  // boundaries.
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
  // NaN fails both comparisons and stays NaN, which FamilyCounts leaves unranked.
  return v > mean ? inf : v < mean ? -inf : std::numeric_limits<double>::quiet_NaN();
}

double permutation_p(long long exceedances, long long m) noexcept {
  return static_cast<double>(exceedances + 1) / static_cast<double>(m + 1);
}

std::vector<double> maximum_adjusted(const std::vector<double>& observed_t,
                                     const std::vector<double>& maxima) {
  FamilyCounts counts(observed_t);
  for (const double maximum : maxima) counts.add(maximum);
  // The p-values of 1 only fill the argument; the q-values they produce are dropped.
  return counts.adjust(std::vector<double>(observed_t.size(), 1.0)).p_fwer;
}

std::vector<double> false_discovery_q(const std::vector<double>& p) {
  const std::size_t n = p.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  std::vector<double> q(n);
  double running = 1.0;
  // Going down from the largest p, the running minimum keeps q monotone: p = 0.01, 0.03, 0.04
  // gives raw values 0.03, 0.045, 0.04 and q = 0.03, 0.04, 0.04.
  for (std::size_t r = n; r-- > 0;) {
    const double raw = p[order[r]] * static_cast<double>(n) / static_cast<double>(r + 1);
    running = std::min(running, raw);
    q[order[r]] = running;
  }
  return q;
}

void merge_maxima(double* into, const double* share, std::size_t count) noexcept {
  // The argument order matters: std::max returns its first argument when the comparison is false,
  // so a NaN in share leaves into[k] as it was.
  for (std::size_t k = 0; k < count; ++k) into[k] = std::max(into[k], share[k]);
}

FamilyCounts::FamilyCounts(const std::vector<double>& studentised)
    : rank_(studentised.size(), kNotRanked),
      observed_maximum_(-std::numeric_limits<double>::infinity()) {
  std::vector<std::size_t> order;
  for (std::size_t e = 0; e < studentised.size(); ++e) {
    const double t = studentised[e];
    if (t > observed_maximum_) observed_maximum_ = t;  // NaN never wins
    if (!std::isnan(t)) order.push_back(e);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return studentised[a] < studentised[b]; });
  sorted_.resize(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) {
    sorted_[r] = studentised[order[r]];
    rank_[order[r]] = r;
  }
  // One slot more than the sorted values, since a maximum can reach any number of them from none
  // to all.
  prefix_ends_.assign(sorted_.size() + 1, 0);
}

void FamilyCounts::add(double maximum) noexcept {
  // Counted before the NaN test: a NaN maximum exceeds nothing but still belongs to m.
  ++added_;
  if (std::isnan(maximum)) return;
  // upper_bound makes ties count: over 1, 2, 2, 3 a maximum of 2 marks end 3, covering both 2s.
  const auto end = std::upper_bound(sorted_.begin(), sorted_.end(), maximum) - sorted_.begin();
  ++prefix_ends_[static_cast<std::size_t>(end)];
  if (maximum >= observed_maximum_) ++at_or_above_maximum_;
}

FamilyAdjustment FamilyCounts::adjust(const std::vector<double>& p) const {
  // at_or_above[r]: the maxima whose prefix reaches past sorted value r.
  std::vector<long long> at_or_above(sorted_.size());
  long long running = 0;
  // Suffix sums of the marks: over 1, 2, 3 the maxima 2, 0.5 and 3 mark ends 2, 0 and 3, giving
  // counts 2, 2, 1. End 0 is not read, as it covers no statistic.
  for (std::size_t r = sorted_.size(); r-- > 0;) {
    running += prefix_ends_[r + 1];
    at_or_above[r] = running;
  }
  FamilyAdjustment out;
  out.p_fwer.resize(rank_.size());
  for (std::size_t e = 0; e < rank_.size(); ++e) {
    out.p_fwer[e] = rank_[e] == kNotRanked ? 1.0 : permutation_p(at_or_above[rank_[e]], added_);
  }
  out.observed_maximum = observed_maximum_;
  out.global_p = permutation_p(at_or_above_maximum_, added_);
  out.q = false_discovery_q(p);
  return out;
}

}  // namespace zonaris::analysis::permutation
