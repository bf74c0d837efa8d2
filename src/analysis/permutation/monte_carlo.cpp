/*
 * Measures how far a family's p-values could move with another draw of permutations: a binomial
 * error at alpha and, where the maxima are kept, a delete-a-group jackknife of the significant
 * share. A first pass over the finite p-values fills the counts. A second turns each p-value back
 * into its number of exceeding maxima, and one sweep down the sorted maxima then shows what
 * leaving out each group does to it.
 */
#include "analysis/permutation/monte_carlo.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace zonaris::analysis::permutation {

MonteCarloError monte_carlo_error(const std::vector<double>& p_fwer, long long permutations,
                                  const std::vector<double>* every_maximum, double alpha,
                                  int groups) {
  MonteCarloError out;
  const auto m = static_cast<std::size_t>(permutations);
  const double md = static_cast<double>(m);
  out.se_at_alpha = std::sqrt(alpha * (1.0 - alpha) / md);
  for (const double p : p_fwer) {
    if (!std::isfinite(p)) continue;
    ++out.tested;
    out.significant += p < alpha;
    // With m = 999 and alpha = 0.05, p = 0.06 has a margin of about 0.015 and counts; p = 0.07 has
    // 0.016 and does not.
    out.near_alpha += std::fabs(p - alpha) <= 2.0 * std::sqrt(p * (1.0 - p) / md);
  }
  const std::size_t g_count = static_cast<std::size_t>(groups);
  // m >= g_count also ensures that no group is empty.
  if (every_maximum == nullptr || out.tested == 0 || g_count < 2 || m < g_count) return out;
  const std::vector<double>& maxima = *every_maximum;

  // The permutations' group, g = floor(k G / m) for k = 0..m-1, in the order
  // of their maxima from the largest down (NaN last: it never counts).
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool na = std::isnan(maxima[a]), nb = std::isnan(maxima[b]);
    // Two NaNs compare as equal, which keeps this the strict weak ordering the sort requires.
    if (na != nb) return nb;
    return !na && maxima[a] > maxima[b];
  });
  std::vector<long long> group_size(g_count, 0);
  // For m = 10 and three groups, k = 0..3, 4..6 and 7..9 give sizes 4, 3 and 3.
  for (std::size_t k = 0; k < m; ++k) ++group_size[k * g_count / m];
  // Each tested cell's b, in ascending order, read off in one sweep down the
  // maxima that counts the members of each group among the r largest.
  std::vector<std::size_t> b_of;
  for (const double p : p_fwer) {
    if (!std::isfinite(p)) continue;
    // Inverts p = (1 + b) / (m + 1): p = 0.05 with m = 999 gives b = 49. Rounding removes
    // floating-point error, and the clamp keeps b a valid end for the sweep over order.
    b_of.push_back(static_cast<std::size_t>(
        std::clamp(std::llround(p * (md + 1.0) - 1.0), 0LL, static_cast<long long>(m))));
  }
  std::sort(b_of.begin(), b_of.end());
  std::vector<long long> among(g_count, 0);
  std::vector<long long> significant(g_count, 0);
  std::size_t r = 0;
  for (const std::size_t b : b_of) {
    for (; r < b; ++r) ++among[order[r] * g_count / m];
    for (std::size_t g = 0; g < g_count; ++g) {
      // With m = 999, b = 50 gives p = 0.051; leaving out a group of 100 that holds 8 of those 50
      // gives 43 / 900 = 0.048, significant at 0.05.
      const double left = static_cast<double>(static_cast<long long>(b) - among[g]);
      const double kept = md - static_cast<double>(group_size[g]);
      significant[g] += (1.0 + left) / (kept + 1.0) < alpha;
    }
  }
  std::vector<double> shares(g_count, 0.0);
  for (std::size_t g = 0; g < g_count; ++g) {
    shares[g] = static_cast<double>(significant[g]) / static_cast<double>(out.tested);
  }
  double mean = 0.0;
  for (const double s : shares) mean += s;
  mean /= static_cast<double>(g_count);
  double sum = 0.0;
  for (const double s : shares) sum += (s - mean) * (s - mean);
  const double gd = static_cast<double>(g_count);
  out.share_se = std::sqrt((gd - 1.0) / gd * sum);
  return out;
}

}  // namespace zonaris::analysis::permutation
