/*
 * Has the analysis library search for a smoothing kernel and words the result for the user. The
 * search can run whole in choose_kernel, or in pieces: kernel_scan and next_kernel_points name
 * points, score_kernel scores each one, and the collected scores go back in as `known`. All of
 * these build their library options through SearchOptions, so a point scored apart belongs to the
 * same search. The text and warning functions only read a finished KernelChoice. A failed library
 * call ends in the exception library_failure throws, except in choice_flatness, which reports
 * nothing scored.
 */
#include "analysis/kernel_choice.hpp"

#include <algorithm>
#include <limits>

#include "analysis/library_call.hpp"
#include "analysis/site_spacing.hpp"
#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// A flag without a case of its own counts as an optimum, so a new failure flag would need a case
// here.
ChoiceOutcome outcome_of(int flag) {
  switch (flag) {
    case ZNA_BANDWIDTH_AT_LOWER_END: return ChoiceOutcome::at_lower_end;
    case ZNA_BANDWIDTH_AT_UPPER_END: return ChoiceOutcome::at_upper_end;
    case ZNA_BANDWIDTH_NONE_SUPPORTED: return ChoiceOutcome::none_supported;
    default: return ChoiceOutcome::optimum;
  }
}

std::string what(const KernelChoice& c) { return c.adaptive ? "neighbour count" : "bandwidth"; }

// What is left out matters to cross-validation only, so aicc returns before `leave_out` is read.
std::string criterion_text(const KernelChoice& c) {
  if (c.criterion == Criterion::aicc) return "aicc";
  return c.leave_out == LeaveOut::site ? "cv (leave-one-site-out)"
                                       : "cv (leave-one-individual-out)";
}

std::string range_text(const KernelChoice& c) {
  return rounded(c.lower) + " to " + rounded(c.upper);
}

// What a search reads besides the samples: the options for an analysis and a
// request, and the structs they point into.
struct SearchOptions {
  SearchOptions(const Analysis& a, const KernelRequest& request);
  SearchOptions(const SearchOptions&) = delete;  // options points into the others
  SearchOptions& operator=(const SearchOptions&) = delete;

  // `options` holds the addresses of the two members before it. A copy of `options` is therefore
  // usable only while this object lives.
  zna_selection selection;
  zna_support_thresholds thresholds;
  zna_bandwidth_options options;
};

// The defaults go in first, since they would overwrite whatever was set before them.
SearchOptions::SearchOptions(const Analysis& a, const KernelRequest& request)
    : selection(library_selection(a)), thresholds(library_thresholds(a.support)) {
  zna_bandwidth_options_defaults(&options);
  // Any criterion but aicc becomes cv, `given` included, so the caller must already know that a
  // search was asked for.
  options.criterion = request.criterion == Criterion::aicc ? ZNA_CRITERION_AICC : ZNA_CRITERION_CV;
  options.leave_out =
      request.leave_out == LeaveOut::site ? ZNA_LEAVE_OUT_SITE : ZNA_LEAVE_OUT_INDIVIDUAL;
  options.selection = &selection;
  options.support = &thresholds;
}

// The rows are filled by position: at, score, unsupported, trace. Options that point at the
// returned vector need it kept alive by the caller.
std::vector<zna_bandwidth_evaluation> library_rows(const std::vector<KernelEvaluation>& known) {
  std::vector<zna_bandwidth_evaluation> rows;
  for (const KernelEvaluation& k : known) rows.push_back({k.at, k.score, k.unsupported, k.trace});
  return rows;
}

// Made-up scores for a point scored ahead, `step` steps into the future:
// each better than any real score and than the made-up better scores of
// the steps before it (the search compares scores only), or worse than all.
double better_than_all(int step) {
  constexpr double better[] = {-1e307, -1e308, -std::numeric_limits<double>::infinity()};
  // The values fall from step to step, so a later made-up best beats an earlier one. Step 2 is
  // already minus infinity, and the minimum keeps deeper steps inside the table.
  return better[std::min(step, 2)];
}

// Walks the tree of futures the search could take: at each point it asks for, one branch pretends
// the score is the best so far and the other that it is the worst. The library's samples point
// into the caller's Samples, which must outlive this object.
class NextPoints {
 public:
  NextPoints(const Samples& s, const Analysis& a, const KernelRequest& request)
      : samples_(library_samples(s)), search_(a, request), neighbours_(request.adaptive ? 1 : 0) {}

  // Every point the search asks for within `depth` steps after `rows`.
  void collect(std::vector<zna_bandwidth_evaluation>& rows, int step, int depth,
               std::vector<double>& out) {
    // The walk ends only where `step` equals `depth` or the search needs no more, so `depth` must
    // not be negative.
    if (step == depth) return;
    zna_bandwidth_options options = search_.options;
    // Taken afresh in each call, because a push_back further up may have moved the rows to new
    // storage.
    options.known = rows.data();
    options.n_known = static_cast<long long>(rows.size());
    double point = 0.0;
    int needed = 0;
    zna_error error{};
    const int status =
        zna_bandwidth_next(&samples_, &options, neighbours_, &point, &needed, &error);
    if (status != ZNA_OK) library_failure(status, error);
    if (!needed) return;
    // Two branches may ask for the same point, which is then listed once. The walk still goes on
    // below it, as the rows that led here differ and may lead to other points.
    if (std::find(out.begin(), out.end(), point) == out.end()) out.push_back(point);
    // With depth 2, the first point p is followed by one point for "p was best" and one for "p was
    // worst", so at most 1 + 2 = 3 points come out.
    for (const double made_up : {better_than_all(step), std::numeric_limits<double>::infinity()}) {
      rows.push_back({point, made_up, 0, 0.0});
      collect(rows, step + 1, depth, out);
      // Takes the made-up row off again, so that the other branch, and the caller, see only their
      // own rows.
      rows.pop_back();
    }
  }

 private:
  zna_samples samples_;
  const SearchOptions search_;
  int neighbours_;
};

}  // namespace

// Works on its own copy of the known scores, to which the walk adds made-up rows and from which it
// removes them. A depth of 0 gives no points.
std::vector<double> next_kernel_points(const Samples& s, const Analysis& a,
                                       const KernelRequest& request,
                                       const std::vector<KernelEvaluation>& known, int depth) {
  std::vector<zna_bandwidth_evaluation> rows = library_rows(known);
  std::vector<double> points;
  NextPoints(s, a, request).collect(rows, 0, depth, points);
  return points;
}

std::vector<double> kernel_scan(const Samples& s, const Analysis& a, const KernelRequest& request) {
  const zna_samples samples = library_samples(s);
  const SearchOptions search(a, request);
  const zna_bandwidth_options& options = search.options;
  zna_error error{};
  long long capacity = 0;
  // The library first says how many points there can be at most, then fills a buffer of that size
  // and reports in `n` how many it wrote.
  int status = zna_bandwidth_capacity(&options, s.n_ind, request.adaptive ? 1 : 0, &capacity);
  if (status != ZNA_OK) library_failure(status, error);
  std::vector<double> points(static_cast<std::size_t>(capacity));
  long long n = 0;
  status = zna_bandwidth_scan(&samples, &options, request.adaptive ? 1 : 0, points.data(), capacity,
                              &n, &error);
  if (status != ZNA_OK) library_failure(status, error);
  points.resize(static_cast<std::size_t>(n));
  return points;
}

KernelEvaluation score_kernel(const Samples& s, const Analysis& a, const KernelRequest& request,
                              double at, unsigned threads) {
  const zna_samples samples = library_samples(s);
  const SearchOptions search(a, request);
  const zna_bandwidth_options& options = search.options;
  // A named object, not a temporary in the call below, because library_run keeps its address for
  // as long as `run` is used.
  const ProgressSink quiet = [](std::size_t, std::size_t) {};
  const zna_run_options run = library_run(threads, 0, quiet);
  zna_bandwidth_evaluation e{};
  zna_error error{};
  const int status =
      zna_bandwidth_score(&samples, &options, request.adaptive ? 0.0 : at,
                          request.adaptive ? static_cast<int>(at) : 0, &run, &e, &error);
  if (status != ZNA_OK) library_failure(status, error);
  // Returns `at` as it was passed, so the row handed back as `known` carries exactly the point
  // that was asked for.
  return {at, e.score, e.unsupported, e.trace};
}

KernelChoice choose_kernel(const Samples& s, const Analysis& a, const KernelRequest& request,
                           unsigned threads, const ProgressSink& progress,
                           const std::vector<KernelEvaluation>& known) {
  const zna_samples samples = library_samples(s);
  const SearchOptions search(a, request);
  // A copy, since `search` is const and the known rows still have to be added. Its pointers lead
  // into `search`, and `known_rows` is a named local so that both last through the library call.
  zna_bandwidth_options options = search.options;
  const std::vector<zna_bandwidth_evaluation> known_rows = library_rows(known);
  options.known = known_rows.data();
  options.n_known = static_cast<long long>(known_rows.size());
  const zna_run_options run = library_run(threads, 0, progress);

  zna_error error{};
  long long capacity = 0;
  int status = zna_bandwidth_capacity(&options, s.n_ind, request.adaptive ? 1 : 0, &capacity);
  if (status != ZNA_OK) library_failure(status, error);
  // Room for the most evaluations the search can make; only the first `n_evaluated` rows are read
  // back below.
  std::vector<zna_bandwidth_evaluation> rows(static_cast<std::size_t>(capacity));
  zna_bandwidth_choice found;
  found.size = sizeof found;
  status =
      request.adaptive
          ? zna_choose_neighbours(&samples, &options, &run, &found, rows.data(), capacity, &error)
          : zna_choose_bandwidth(&samples, &options, &run, &found, rows.data(), capacity, &error);
  if (status != ZNA_OK) library_failure(status, error);

  KernelChoice c;
  c.adaptive = request.adaptive;
  c.criterion = request.criterion;
  c.leave_out = request.leave_out;
  c.outcome = outcome_of(found.flag);
  // Copied whatever the outcome: `value` is a usable kernel only when the outcome is optimum, so
  // callers must look at that first.
  c.value = found.value;
  c.lower = found.lower;
  c.upper = found.upper;
  c.sites = found.n_sites;
  c.individuals = s.n_ind;
  for (long long e = 0; e < found.n_evaluated; ++e) {
    const zna_bandwidth_evaluation& row = rows[static_cast<std::size_t>(e)];
    c.evaluations.push_back({row.at, row.score, row.unsupported, row.trace});
  }
  return c;
}

std::string describe_choice(const KernelChoice& c) {
  return (c.adaptive ? "neighbours " : "bandwidth ") + rounded(c.value) + ", chosen by " +
         criterion_text(c) + " over " + range_text(c) + " in " +
         std::to_string(c.evaluations.size()) + " evaluations";
}

// For outcomes other than optimum: whatever is neither none_supported nor at_lower_end is worded
// as the upper end.
std::string no_choice_message(const KernelChoice& c) {
  const std::string give = c.adaptive ? "--neighbours K or --bandwidth H" : "--bandwidth H";
  if (c.outcome == ChoiceOutcome::none_supported) {
    return "no " + what(c) + " from " + range_text(c) + " gives every " +
           (c.criterion == Criterion::cv ? "leave-out fit" : "fit") +
           " enough local support (--min-support), so none is chosen; give " + give;
  }
  const bool low = c.outcome == ChoiceOutcome::at_lower_end;
  return "the " + criterion_text(c) + " score is lowest at the " + (low ? "lower" : "upper") +
         " end of the searched " + what(c) + " range, " + range_text(c) +
         ", so the optimum may lie " + (low ? "below" : "above") + " it and no " + what(c) +
         " is chosen; give one with " + give;
}

namespace {

// The evaluated point just below the chosen one lacked support: the score
// may still fall beyond where the support rules stop it.
bool borders_unsupported(const KernelChoice& c) {
  // Relies on the evaluations ascending in `at`: the last one below the value is its nearest
  // neighbour. With points 4, 6 and 8 and 8 chosen, `below` ends at 6, and unsupported fits at 4
  // alone do not count. If the smallest point was chosen, `below` stays null and the answer is
  // false.
  const KernelEvaluation* below = nullptr;
  for (const KernelEvaluation& e : c.evaluations) {
    if (e.at < c.value) below = &e;
  }
  return below != nullptr && below->unsupported > 0;
}

}  // namespace

std::string choice_warning(const KernelChoice& c) {
  const std::string kernels = c.adaptive ? "neighbour counts" : "bandwidths";
  std::string warning;
  // With one individual at each site the two ways of leaving out are the same, so the caveat
  // applies only when the counts differ.
  if (c.criterion == Criterion::cv && c.leave_out == LeaveOut::individual &&
      c.sites != c.individuals) {
    warning = "leave-one-individual-out keeps the site mates of each left-out individual in the "
              "fit, which favours small " +
              kernels + " on these " + std::to_string(c.individuals) + " individuals at " +
              std::to_string(c.sites) + " sites; --cv-by site leaves whole sites out";
  }
  // The outcome is tested first because `value` is NaN otherwise and has no neighbour to look up.
  // Both caveats can apply and are then joined by a semicolon.
  if (c.outcome == ChoiceOutcome::optimum && borders_unsupported(c)) {
    if (!warning.empty()) warning += "; ";
    warning += "the next smaller " + what(c) + " evaluated left some fits without enough local " +
               "support, so the score may still fall among the " + kernels +
               " the support rules (--min-support) refuse";
  }
  return warning;
}

ChoiceFlatness choice_flatness(const KernelChoice& c) {
  std::vector<zna_bandwidth_evaluation> rows;
  for (const KernelEvaluation& e : c.evaluations) {
    rows.push_back({e.at, e.score, e.unsupported, e.trace});
  }
  zna_bandwidth_flatness f;
  zna_bandwidth_flatness_defaults(&f);
  zna_error error;
  ChoiceFlatness out;
  // A failure here is not thrown on: the default result, with `scored` false, makes choice_notes
  // say nothing.
  if (zna_bandwidth_flatness_of(rows.data(), static_cast<long long>(rows.size()), &f, &error) !=
      ZNA_OK) {
    return out;
  }
  out = {true, f.lower, f.upper, f.best_trace, f.flat != 0, f.nearly_global != 0};
  return out;
}

std::vector<std::string> choice_notes(const KernelChoice& c) {
  const ChoiceFlatness f = choice_flatness(c);
  std::vector<std::string> notes;
  if (!f.scored || c.outcome != ChoiceOutcome::optimum) return notes;
  // The ratio tells how wide the flat range is: 6 to 15 reads as "2.5 times".
  if (f.flat) {
    notes.push_back("the " + criterion_text(c) + " score stays within 1% of its best from " +
                    rounded(f.lower) + " to " + rounded(f.upper) + " (" +
                    rounded(f.upper / f.lower) + " times): the data do not pick one " + what(c) +
                    ", and " + criterion_text(c) +
                    " scores the prediction of the data, not the sharpness of a boundary; map a "
                    "few " +
                    (c.adaptive ? "neighbour counts" : "bandwidths") +
                    " in that range, or the scale of the boundary you ask about");
  }
  if (f.nearly_global) {
    // A plane has three coefficients, an intercept and two slopes, which is where the 3 in the
    // text comes from.
    notes.push_back("the chosen fit is nearly global: the trace of its smoother is " +
                    rounded(f.trace) +
                    ", where a single plane over the whole area has 3, so the map shows little "
                    "more than one trend across the area");
  }
  return notes;
}

void require_neighbours_in_range(const Samples& s, int neighbours) {
  // The limit is the number of distinct sites, not of individuals: 40 individuals at 10 sites
  // allow at most 10 neighbours, and 10 itself is accepted.
  const int sites = site_spacing(s.coords.data(), s.n_ind).sites;
  if (neighbours > sites) {
    usage_error("--neighbours " + std::to_string(neighbours) + " is more than the " +
                std::to_string(sites) + " distinct sites of the samples");
  }
}

}  // namespace zmap
