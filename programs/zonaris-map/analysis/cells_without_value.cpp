/*
 * Tallies the statuses of a surface's cells and reports those that were admitted but got no value.
 * note_cells_without_value takes its totals from count and, when the support vectors are filled,
 * adds the breakdown by threshold from shortfalls. Masked cells are left out of the totals that
 * the notes give as "of" so many cells.
 */
#include "analysis/cells_without_value.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/min_support.hpp"
#include "notes.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// Each cell lands in exactly one field, so masked plus admitted() equals the number of cells.
struct Counts {
  std::size_t masked = 0, valued = 0, unsupported = 0, not_finite = 0, failed = 0;
  std::size_t admitted() const { return valued + unsupported + not_finite + failed; }
};

Counts count(const Surface& s) {
  Counts n;
  for (std::size_t c = 0; c < s.status.size(); ++c) {
    const int status = s.status[c];
    if (status == status_masked) {
      ++n.masked;
    } else if (status == status_ok) {
      // A status of 0 is not enough to count as valued: an infinite or NaN magnitude goes with the
      // cells that are not finite.
      ++(std::isfinite(s.magnitude[c]) ? n.valued : n.not_finite);
    } else if (status == status_unsupported) {
      ++n.unsupported;
    } else if (status == status_not_finite) {
      ++n.not_finite;
    } else {
      // What remains are the statuses of a failed stage, such as -1.
      ++n.failed;
    }
  }
  return n;
}

// ": 12 with all weights 0, 30 with sites_eff < 3, ..." over the unsupported
// cells; a cell can fall short of several thresholds.
std::string shortfalls(const Surface& s, const SupportThresholds& t) {
  std::size_t no_weight = 0, sites = 0, rcond = 0, n_eff = 0, unmeasured = 0;
  for (std::size_t c = 0; c < s.status.size(); ++c) {
    if (s.status[c] != status_unsupported) continue;
    // Reads all three support vectors at the cell's index, so the caller must make sure they are
    // filled.
    const double ne = s.n_eff[c], se = s.sites_eff[c], rc = s.rcond[c];
    // NaN has to be caught first: it compares false with every threshold, and the cell would drop
    // out of all the counts.
    if (std::isnan(ne) || std::isnan(se) || std::isnan(rc)) {
      ++unmeasured;
    } else if (ne == 0.0) {
      ++no_weight;
    } else {
      // With thresholds 3, 0.01 and 0, a cell with sites_eff 2.5 and rcond 0.005 adds one to both
      // `sites` and `rcond`. An n_eff threshold of 0 counts no cell, so its part is left out of
      // the text.
      sites += se < t.sites ? 1u : 0u;
      rcond += rc < t.rcond ? 1u : 0u;
      n_eff += ne < t.n_eff ? 1u : 0u;
    }
  }
  std::string text;
  const auto add = [&](std::size_t n, const std::string& what) {
    if (n == 0) return;
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  add(no_weight, "with all weights 0");
  add(sites, "with sites_eff < " + format_number(t.sites));
  add(rcond, "with rcond < " + format_number(t.rcond));
  add(n_eff, "with n_eff < " + format_number(t.n_eff));
  add(unmeasured, "whose support could not be measured");
  return text.empty() ? text : " (" + text + ")";
}

}  // namespace

void note_cells_without_value(const Surface& s, const SupportThresholds& thresholds) {
  const Counts n = count(s);
  const std::size_t admitted = n.admitted();
  if (n.unsupported > 0) {
    // An empty sites_eff stands for all three support vectors being absent, and then shortfalls
    // must not be called.
    const bool measured = !s.sites_eff.empty();
    // The temporary strings behind c_str() live until the end of this statement, long enough for
    // the call.
    tell_note("%zu of %zu cells are unsupported (%s) and have no value%s; --min-support sets "
              "the thresholds%s",
              n.unsupported, admitted, describe_thresholds(thresholds).c_str(),
              measured ? shortfalls(s, thresholds).c_str() : "",
              measured ? "" : ", and --support counts the cells below each");
  }
  if (n.not_finite > 0) {
    tell_note("%zu of %zu cells have a value that is not finite (an overflow) and are left "
              "without one",
              n.not_finite, admitted);
  }
  // A grid that is masked throughout has admitted == 0 and gets no warning. The hint about
  // bandwidth and thresholds is added only if every admitted cell is unsupported.
  if (n.valued == 0 && admitted > 0) {
    tell_warning("no cell has a value, so the maps show no colour scale: of %zu cells %zu are "
                 "masked, %zu unsupported, %zu not finite and %zu failed%s",
                 s.status.size(), n.masked, n.unsupported, n.not_finite, n.failed,
                 n.unsupported == admitted
                     ? "; the bandwidth may be too small for the spacing of the samples, or "
                       "--min-support too strict"
                     : "");
  }
}

}  // namespace zmap
