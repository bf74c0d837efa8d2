// The bandwidth hint's nearest-site distances: the k-d tree over the distinct
// sites against the all-pairs scan the hint used before, on the same samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/site_spacing.hpp"
#include "counters.hpp"

namespace zonaris::bench {

namespace {

// n individuals over a 1000 x 1000 area, every tenth sharing the site of the
// individual before it: all x, then all y.
std::vector<double> scattered(int n) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> where(0.0, 1000.0);
  std::vector<double> c(2 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const bool shared = k % 10 == 9;
    c[k] = shared ? c[k - 1] : where(random);
    c[k + n] = shared ? c[k - 1 + n] : where(random);
  }
  return c;
}

// The previous hint: each individual's nearest other individual by a scan.
double all_pairs_median(const std::vector<double>& c, int n) {
  std::vector<double> nearest;
  for (int a = 0; a < n; ++a) {
    double best = std::numeric_limits<double>::infinity();
    for (int b = 0; b < n; ++b) {
      if (a != b) best = std::min(best, std::hypot(c[a] - c[b], c[a + n] - c[b + n]));
    }
    nearest.push_back(best);
  }
  const auto mid = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
  std::nth_element(nearest.begin(), mid, nearest.end());
  return *mid;
}

template <bool Tree>
void hint(benchmark::State& state, int n) {
  const std::vector<double> c = scattered(n);
  for (auto _ : state) {
    if (Tree) {
      benchmark::DoNotOptimize(zmap::site_spacing(c.data(), n).median_nearest_site);
    } else {
      benchmark::DoNotOptimize(all_pairs_median(c, n));
    }
  }
  per_unit(state, 1.0, n, 1.0);
}

const int registered = [] {
  for (const int n : {2000, 10000}) {
    const std::string base = "hint/n" + std::to_string(n);
    benchmark::RegisterBenchmark((base + "/reference").c_str(), hint<false>, n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/library").c_str(), hint<true>, n)
        ->Unit(benchmark::kMillisecond);
  }
  // The all-pairs scan takes about a minute here, so only the tree runs.
  benchmark::RegisterBenchmark("hint/n50000/library", hint<true>, 50000)
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
