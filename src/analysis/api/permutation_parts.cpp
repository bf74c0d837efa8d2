// Shim of the test run in parts: the parts' per-cell results gathered in cell
// order (the whole grid's family order) and adjusted by the one-process
// test's own code.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/api/permutation_outputs.hpp"
#include "analysis/boundaries/replicate_masses.hpp"
#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/null_distribution.hpp"

namespace {

namespace permutation = zonaris::analysis::permutation;
using zonaris::analysis::Refusal;
using zonaris::analysis::api::firewall;
using zonaris::analysis::api::init_options;
using zonaris::analysis::api::read_options;
using zonaris::analysis::api::require;

// A p of m permutations lies in [1 / (m + 1), 1]; anything else (NaN above
// all) means no part tested the cell.
bool possible_p(double p, long long m) {
  // For m = 999 the lower bound is 0.001, so 0.001 passes and 0.0005 does not. Both comparisons
  // are false for NaN, which is refused without a test of its own.
  return p >= 1.0 / (static_cast<double>(m) + 1.0) && p <= 1.0;
}

}  // namespace

extern "C" {

// The zeroed struct is only a starting point: zna_permutation_combine refuses it until the counts
// and input arrays are set.
int zna_permutation_parts_init(zna_permutation_parts* given, size_t size) {
  zna_permutation_parts full{};
  return init_options(given, size, full);
}

int zna_permutation_combine(const zna_permutation_parts* parts, zna_permutation_outputs* outputs,
                            zna_error* error) {
  return firewall(error, [&] {
    require(parts != nullptr, "parts", "NULL");
    require(outputs != nullptr, "outputs", "NULL");
    const zna_permutation_parts in = read_options(parts, "parts");
    zna_permutation_outputs out = read_options(outputs, "outputs");
    require(in.permutations >= 1, "permutations", "must be 1 or more");
    require(in.cells >= 1, "cells", "must be 1 or more");
    require(in.status != nullptr, "status", "NULL");
    require(in.p != nullptr, "p", "NULL");
    require(in.studentised != nullptr, "studentised", "NULL");
    require(in.n_parts >= 1, "n_parts", "must be 1 or more");
    require(in.maxima != nullptr, "maxima", "NULL");
    require(out.p != nullptr, "p", "NULL (outputs)");
    require(out.p_fwer != nullptr, "p_fwer", "NULL");
    require(out.q != nullptr, "q", "NULL");
    if (out.largest_masses != nullptr) {
      require(in.n_x >= 1 && in.cells % in.n_x == 0, "n_x", "must divide cells");
      require(std::isfinite(in.cluster_z), "cluster_z", "must be finite");
      require(in.raised_counts != nullptr, "raised_counts", "NULL with largest_masses");
      require(in.raised_cells != nullptr, "raised_cells", "NULL with largest_masses");
      require(in.raised_z != nullptr, "raised_z", "NULL with largest_masses");
    }

    // Everything is read before anything is written: outputs->p may be parts->p.
    std::vector<long long> family;
    std::vector<double> p, studentised;
    for (long long c = 0; c < in.cells; ++c) {
      if (in.status[c] != ZNA_CELL_VALUE) continue;
      if (!possible_p(in.p[c], in.permutations)) {
        throw Refusal(ZNA_ERR_ARGUMENT, "p",
                      "p: tested cell " + std::to_string(c) + " holds no p of " +
                          std::to_string(in.permutations) + " permutations; did a part miss it?",
                      c);
      }
      family.push_back(c);
      p.push_back(in.p[c]);
      studentised.push_back(in.studentised[c]);
    }
    if (family.empty()) throw Refusal(ZNA_ERR_DATA, "status", "status: no cell was tested");
    // The parts' maxima merged and counted a batch of permutations at a time,
    // as the test itself counts them.
    const long long m = in.permutations;
    const long long asked = zonaris::analysis::api::maxima_asked(out, m);
    permutation::FamilyCounts counts(studentised);
    std::vector<double> merged(static_cast<std::size_t>(std::min(m, permutation::kBatch)));
    for (long long first = 0; first < m; first += permutation::kBatch) {
      const auto size = static_cast<std::size_t>(std::min(m - first, permutation::kBatch));
      std::fill(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(size),
                -std::numeric_limits<double>::infinity());
      for (long long b = 0; b < in.n_parts; ++b) {
        permutation::merge_maxima(merged.data(), in.maxima + b * m + first, size);
      }
      for (std::size_t k = 0; k < size; ++k) counts.add(merged[k]);
      const long long kept = std::min<long long>(asked - first, static_cast<long long>(size));
      if (kept > 0) std::copy(merged.begin(), merged.begin() + kept, out.null_maxima + first);
    }
    permutation::FamilyAdjustment adjusted = counts.adjust(p);
    if (out.largest_masses != nullptr) {
      zonaris::analysis::boundaries::masses_of_parts(in.n_x, static_cast<int>(in.cells / in.n_x), m,
                                                     in.n_parts, in.raised_counts, in.raised_cells,
                                                     in.raised_z, in.cluster_z, out.largest_masses);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double* v : {out.p, out.p_fwer, out.q, out.studentised}) {
      if (v != nullptr) std::fill(v, v + in.cells, nan);
    }
    permutation::Outcome outcome;
    outcome.p = std::move(p);
    outcome.studentised = std::move(studentised);
    outcome.p_fwer = std::move(adjusted.p_fwer);
    outcome.q = std::move(adjusted.q);
    outcome.observed_maximum = adjusted.observed_maximum;
    outcome.global_p = adjusted.global_p;
    zonaris::analysis::api::write_outcome(
        outcome, family, zonaris::analysis::permutation::kGeneratorName, out, outputs);
  });
}

}  // extern "C"
