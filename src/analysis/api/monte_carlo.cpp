// The extern "C" shim of the Monte Carlo error of a permutation test.
#include <cmath>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/permutation/monte_carlo.hpp"
#include "zonaris_analysis.h"

using zonaris::analysis::api::firewall;
using zonaris::analysis::api::init_options;
using zonaris::analysis::api::read_options;
using zonaris::analysis::api::require;

int zna_monte_carlo_init(zna_monte_carlo* given, size_t size) {
  zna_monte_carlo full{};
  full.alpha = 0.05;
  full.groups = 10;
  return init_options(given, size, full);
}

int zna_monte_carlo_error(const double* p_fwer, long long cells, const double* maxima, long long m,
                          zna_monte_carlo* mc, zna_error* error) {
  return firewall(error, [&] {
    require(mc != nullptr, "mc", "NULL");
    zna_monte_carlo in = read_options(mc, "mc");
    require(cells >= 1, "cells", "must be 1 or more");
    require(m >= 1, "m", "must be 1 or more");
    require(p_fwer != nullptr, "p_fwer", "NULL");
    require(in.alpha > 0.0 && in.alpha < 1.0, "alpha", "must lie in (0, 1)");
    require(in.groups >= 2, "groups", "must be 2 or more");
    const auto c = static_cast<std::size_t>(cells);
    const auto n = static_cast<std::size_t>(m);
    const std::vector<double> maxima_kept =
        maxima ? std::vector<double>(maxima, maxima + n) : std::vector<double>();
    const zonaris::analysis::permutation::MonteCarloError e =
        zonaris::analysis::permutation::monte_carlo_error(std::vector<double>(p_fwer, p_fwer + c),
                                                          m, maxima ? &maxima_kept : nullptr,
                                                          in.alpha, in.groups);
    in.se_at_alpha = e.se_at_alpha;
    in.near_alpha = e.near_alpha;
    in.tested = e.tested;
    in.significant = e.significant;
    in.share_se = maxima ? e.share_se : std::nan("");
    const std::size_t written = std::min(mc->size, sizeof in);
    in.size = mc->size;
    std::memcpy(mc, &in, written);
  });
}
