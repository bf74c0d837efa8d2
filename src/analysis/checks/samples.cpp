// Refusals of sample values. Each names the argument and the element, so that
// a host or the command line can point at the row and column of its table.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/checks/checks.hpp"
#include "analysis/genotypes/panel.hpp"
#include "analysis/refusal.hpp"
#include "analysis/run/tiles.hpp"
#include "arrays.hpp"

namespace zonaris::analysis::checks {

namespace {

// |v| above this squares to +inf: the regression's sums would overflow.
const double kLargestSquarable = std::sqrt(DBL_MAX);

std::string where(Index k, Index column) {
  return "individual " + std::to_string(k) + ", column " + std::to_string(column) + " (0-based)";
}

// e counts column-major, so the row is its remainder by n and the column its quotient: with n = 3,
// element 7 is individual 1 of column 2. n must be at least 1, which check_shape has settled
// before a value is looked at.
[[noreturn]] void refuse_value(const char* argument, Index n, Index e, const std::string& what) {
  const Index k = e % n;
  const Index column = e / n;
  throw Refusal(ZNA_ERR_DATA, argument,
                std::string(argument) + ": " + what + " at " + where(k, column), e, k, column);
}

[[noreturn]] void refuse_argument(const char* argument, const std::string& message) {
  throw Refusal(ZNA_ERR_ARGUMENT, argument, std::string(argument) + ": " + message);
}

// The pointers and counts the later checks rely on: they divide by n_ind and read coords and data
// without testing them again. The kind comes first because it decides what the other fields must
// hold.
void check_shape(const zna_samples& s) {
  if (s.kind != ZNA_QUANTITATIVE && s.kind != ZNA_DOMINANT && s.kind != ZNA_CODOMINANT) {
    refuse_argument("kind", "not one of ZNA_QUANTITATIVE, ZNA_DOMINANT, ZNA_CODOMINANT");
  }
  if (s.n_ind < 1) refuse_argument("n_ind", "at least one individual is needed");
  if (s.n_col < 1 && s.genotypes == nullptr) {
    refuse_argument("n_col", "at least one data column is needed");
  }
  if (s.coords == nullptr) refuse_argument("coords", "NULL");
  // Compact genotypes end the shape check here. n_col may still be 0 or wrong at this point;
  // check_columns compares it with the loci once the Panel is read.
  if (s.genotypes != nullptr) {
    if (s.kind != ZNA_CODOMINANT) refuse_argument("genotypes", "only codominant data take them");
    if (s.data != nullptr) refuse_argument("data", "give either data or genotypes, not both");
    if (s.n_alleles != nullptr) {
      refuse_argument("n_alleles", "NULL with genotypes, which hold their own");
    }
    return;
  }
  if (s.data == nullptr) refuse_argument("data", "NULL");
  if (s.kind == ZNA_CODOMINANT) {
    if (s.n_col % 2 != 0) {
      throw Refusal(ZNA_ERR_ARGUMENT, "n_col",
                    "n_col: codominant data need two columns per locus, and " +
                        std::to_string(s.n_col) + " is odd");
    }
    if (s.n_alleles == nullptr) refuse_argument("n_alleles", "NULL");
    for (int l = 0; l < s.n_col / 2; ++l) {
      if (s.n_alleles[l] < 0) {
        throw Refusal(ZNA_ERR_ARGUMENT, "n_alleles",
                      "n_alleles: locus " + std::to_string(l) + " has a negative allele count", l);
      }
    }
  }
}

// coords holds x then y, so a refusal names column 0 for x and 1 for y. NaN is tested first to get
// its own message, since too_large is also true for it.
void check_coords(const zna_samples& s) {
  const Index n = widen(s.n_ind);
  for (Index e = 0; e < 2 * n; ++e) {
    const double v = s.coords[e];
    if (std::isnan(v)) refuse_value("coords", n, e, "a coordinate is missing (NaN)");
    if (too_large(v))
      refuse_value("coords", n, e, "a coordinate is infinite or too large to square");
  }
}

// The first bad value of data[first, last), refused by name.
void check_stretch(const zna_samples& s, Index first, Index last, bool minus_one_ok) {
  const Index n = widen(s.n_ind);
  for (Index e = first; e < last; ++e) {
    const double v = s.data[e];
    if (std::isnan(v)) continue;  // missing in every kind
    if (s.kind == ZNA_DOMINANT) {
      if (v == 0.0 || v == 1.0 || (v == -1.0 && minus_one_ok)) continue;
      if (v == -1.0) {
        refuse_value("data", n, e,
                     "-1 would be read as missing; recode it or set minus_one_as_missing");
      }
      refuse_value("data", n, e,
                   "a dominant score must be 0, 1 or missing, not " + std::to_string(v));
    }
    if (too_large(v)) refuse_value("data", n, e, "a value is infinite or too large to square");
    if (s.kind == ZNA_QUANTITATIVE && v == -1.0 && !minus_one_ok) {
      refuse_value("data", n, e,
                   "-1 would be read as missing; recode it or set minus_one_as_missing");
    }
  }
}

// Whether every value of data[first, last) passes check_data, by a loop
// without an early exit or a call, which the compiler vectorises: the data of
// a whole run are read once here, and only a stretch with a bad value is
// walked again to name it.
bool all_pass(const zna_samples& s, Index first, Index last, bool minus_one_ok) noexcept {
  // This must accept exactly what check_stretch accepts. A value failed here but passed there
  // would leave check_data without a refusal, and one passed here is not walked again.
  const double largest = kLargestSquarable;
  const double* data = s.data;
  bool bad = false;
  if (s.kind == ZNA_DOMINANT) {
    for (Index e = first; e < last; ++e) {
      const double v = data[e];
      // v != v holds for NaN alone. The single | and & evaluate both sides, which keeps branches
      // out of the loop; && and || could bring them back.
      bad |= !((v != v) | (v == 0.0) | (v == 1.0) | ((v == -1.0) & minus_one_ok));
    }
  } else {
    const bool minus_one_refused = s.kind == ZNA_QUANTITATIVE && !minus_one_ok;
    for (Index e = first; e < last; ++e) {
      const double v = data[e];
      bad |= !((v != v) | ((std::fabs(v) <= largest) & !((v == -1.0) & minus_one_refused)));
    }
  }
  return !bad;
}

// Values below this many are scanned on the calling thread alone.
constexpr Index kParallelValues = Index{1} << 20;

void check_data(const zna_samples& s, const run::Settings* run) {
  constexpr Index kStretch = 4096;
  const Index n = widen(s.n_ind);
  const Index count = n * widen(s.n_col);
  const bool minus_one_ok = s.minus_one_as_missing != 0;
  // Rounded up, so a short last stretch counts too: 10000 values make 3 stretches, and last_of
  // ends the third at 10000 instead of 12288.
  const Index stretches = (count + kStretch - 1) / kStretch;
  const auto last_of = [&](Index t) { return std::min(count, (t + 1) * kStretch); };
  const auto passes = [&](Index t) { return all_pass(s, t * kStretch, last_of(t), minus_one_ok); };
  // The first stretch with a bad value holds the first bad value.
  Index first_bad = stretches;
  if (run != nullptr && count >= kParallelValues) {
    run::Settings settings = *run;
    settings.progress = nullptr;
    std::atomic<Index> lowest{stretches};
    run::run_tiles(stretches, settings, [&](std::int64_t first, std::int64_t last) {
      // Stretches at or above the lowest bad one found so far are skipped, as they cannot change
      // the answer. One below it is never skipped, so the result does not depend on the order in
      // which workers run.
      for (Index t = first; t < last && t < lowest.load(); ++t) {
        if (passes(t)) continue;
        Index seen = lowest.load();
        // Lowers the minimum and never raises it. When the exchange fails, seen is reloaded: for t
        // = 5 and seen = 9, another worker storing 3 first ends the loop with 3 kept.
        while (t < seen && !lowest.compare_exchange_weak(seen, t)) {
        }
        return;
      }
    });
    first_bad = lowest.load();
  } else {
    for (Index t = 0; t < stretches && first_bad == stretches; ++t) {
      if (!passes(t)) first_bad = t;
    }
  }
  if (first_bad < stretches) {
    check_stretch(s, first_bad * kStretch, last_of(first_bad), minus_one_ok);
  }
}

// With genotypes, n_col may be left at 0 or say their columns.
void check_columns(const zna_samples& s, const genotypes::Panel& panel) {
  if (s.n_col == 0 || s.n_col == 2 * panel.loci()) return;
  throw Refusal(ZNA_ERR_ARGUMENT, "n_col",
                "n_col: " + std::to_string(s.n_col) + ", but the genotypes' " +
                    std::to_string(panel.loci()) + " loci have " +
                    std::to_string(2 * panel.loci()) + " columns (or leave it 0)");
}

void check_selection(const zna_samples& s, const genotypes::Panel* panel, const zna_selection& o) {
  if (o.analysis == ZNA_SYSTEMIC) return;
  if (o.analysis != ZNA_VARIABLE) refuse_argument("analysis", "not ZNA_SYSTEMIC or ZNA_VARIABLE");
  // A panel's own locus count is used because n_col may be 0 with genotypes. It fits an int, since
  // Panel refuses more than INT_MAX / 2 loci.
  const int count = panel != nullptr           ? static_cast<int>(panel->loci())
                    : s.kind == ZNA_CODOMINANT ? s.n_col / 2
                                               : s.n_col;
  const char* what = s.kind == ZNA_QUANTITATIVE ? "trait" : "locus";
  if (o.variable < 1 || o.variable > count) {
    throw Refusal(ZNA_ERR_ARGUMENT, "variable",
                  std::string("variable: ") + what + " " + std::to_string(o.variable) +
                      " is outside 1.." + std::to_string(count));
  }
  if (s.kind != ZNA_CODOMINANT) return;
  // An allele that no individual carries at the locus maps as a flat zero.
  const Index n = widen(s.n_ind);
  std::vector<double> decoded;
  const double* genotypes = s.data;
  if (panel != nullptr) {
    decoded.resize(static_cast<std::size_t>(2 * n));
    panel->columns(o.variable - 1, decoded.data());
    genotypes = decoded.data();
  } else {
    // Skips two columns for each earlier locus: with n = 10 and variable 3 the offset is 40, the
    // start of column 4.
    genotypes += n * (2 * widen(o.variable) - 2);
  }
  const double code = static_cast<double>(o.allele);
  for (Index e = 0; e < 2 * n; ++e) {
    // Code 0 stands for a missing copy, so asking for allele 0 is refused even where zeros occur.
    // With a panel the codes run on across loci: after a first locus of 3 alleles, the second's
    // begin at 4.
    if (genotypes[e] == code && o.allele != 0) return;
  }
  throw Refusal(ZNA_ERR_ARGUMENT, "allele",
                "allele: code " + std::to_string(o.allele) + " does not occur at locus " +
                    std::to_string(o.variable));
}

}  // namespace

// Written as a negated <= because comparisons with NaN are false: NaN comes out true here, where
// fabs(v) > limit would let it through.
bool too_large(double v) noexcept { return !(std::fabs(v) <= kLargestSquarable); }

void check_samples(const zna_samples& samples, const zna_selection* selection,
                   const run::Settings* run, std::unique_ptr<genotypes::Panel>* panel) {
  check_shape(samples);
  check_coords(samples);
  std::unique_ptr<genotypes::Panel> read;
  if (samples.genotypes != nullptr) {
    // Building the Panel is itself the check of layout, counts and codes; its constructor throws
    // on the first bad one.
    read = std::make_unique<genotypes::Panel>(api::read_options(samples.genotypes, "genotypes"),
                                              samples.n_ind);
    check_columns(samples, *read);
  } else {
    check_data(samples, run);
  }
  if (selection != nullptr) check_selection(samples, read.get(), *selection);
  // Reached only when no check has thrown, so a refusal leaves the caller's pointer untouched. For
  // data given as doubles it is set to null.
  if (panel != nullptr) *panel = std::move(read);
}

}  // namespace zonaris::analysis::checks
