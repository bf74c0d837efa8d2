// Shims of the bandwidth selection: checked samples and options in, the
// searches of analysis/bandwidth run, their evaluations out.
#include "analysis/bandwidth/bandwidth.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/api/description.hpp"
#include "analysis/bandwidth/flatness.hpp"
#include "analysis/genotypes/passes.hpp"
#include "analysis/run/tiles.hpp"

namespace {

namespace analysis = zonaris::analysis;
namespace bw = zonaris::analysis::bandwidth;
using analysis::Refusal;
using analysis::api::firewall;
using analysis::api::init_options;
using analysis::api::read_options;
using analysis::api::require;

// Sites up to which every neighbour count is scored.
constexpr int kEveryCountUpTo = 200;
// Each evaluation is this many units of progress.
constexpr long long kUnitsPerEvaluation = 1000;

// Called by prepare() before anything is built from the options, so the searches take these ranges
// for granted. A NaN tolerance or bound fails its comparisons and is refused.
void check_options(const zna_bandwidth_options& o) {
  require(o.criterion == ZNA_CRITERION_CV || o.criterion == ZNA_CRITERION_AICC, "criterion",
          "not ZNA_CRITERION_CV or ZNA_CRITERION_AICC");
  require(o.leave_out == ZNA_LEAVE_OUT_SITE || o.leave_out == ZNA_LEAVE_OUT_INDIVIDUAL, "leave_out",
          "not ZNA_LEAVE_OUT_SITE or ZNA_LEAVE_OUT_INDIVIDUAL");
  require(o.scan >= 24, "scan", "the first scan needs at least 24 points");
  require(o.tolerance > 0.0 && o.tolerance < 1.0, "tolerance", "must lie between 0 and 1");
  // Both ends at 0 ask for the default range. One end at 0 with the other set, such as 0 and 5, is
  // refused, which lets bandwidth_plan() test lower alone.
  const bool default_range = o.lower == 0.0 && o.upper == 0.0;
  require(default_range || (std::isfinite(o.lower) && std::isfinite(o.upper) && o.lower > 0.0 &&
                            o.lower < o.upper),
          "lower", "the range needs 0 < lower < upper, both finite (or both 0: the default)");
  require(o.min_neighbours == 0 || o.min_neighbours >= 3, "min_neighbours",
          "must be 0 (the default, 3) or at least 3");
  require(o.max_neighbours == 0 || o.max_neighbours >= 3, "max_neighbours",
          "must be 0 (the default) or at least 3");
  require(o.n_known >= 0, "n_known", "must be 0 or more");
  require(o.n_known == 0 || o.known != nullptr, "known", "NULL while n_known is not 0");
}

// Everything a search needs, checked.
struct Prepared {
  zna_bandwidth_options options{};
  std::unique_ptr<analysis::api::Described> described;
  std::unique_ptr<bw::Variables> variables;
  std::unique_ptr<bw::Sites> sites;
  // Holds plain pointers to the sites and variables above, so it is usable only while this
  // Prepared lives and keeps them.
  bw::Problem problem;
  analysis::run::Settings settings;
};

// Fills p in the order its parts depend on each other: options, description, settings, variables,
// sites, problem. Data that leave nothing to choose are refused here, before any evaluation is
// run.
void prepare(const zna_samples* samples, const zna_bandwidth_options* options,
             const zna_run_options* run, Prepared& p) {
  require(samples != nullptr, "samples", "NULL");
  const zna_samples s = read_options(samples, "samples");
  p.options = read_options(options, "options");
  check_options(p.options);
  p.described =
      std::make_unique<analysis::api::Described>(s, analysis::api::selection_of(p.options));
  p.described->set_thresholds(p.options.support);
  const analysis::Description& d = **p.described;
  p.settings = analysis::run::read_settings(run);
  analysis::genotypes::require_single_pass(d, p.settings.memory, "the bandwidth score");

  p.variables = std::make_unique<bw::Variables>(d);
  bool any = false;
  for (zonaris::Index v = 0; v < p.variables->count() && !any; ++v) any = p.variables->varies(v);
  if (!any) {
    throw Refusal(ZNA_ERR_DATA, "data",
                  "data: no variable takes two different observed values, so every bandwidth "
                  "fits equally well");
  }
  p.sites = std::make_unique<bw::Sites>(d.coords, d.n_ind);
  if (p.sites->count() < 2) {
    throw Refusal(ZNA_ERR_DATA, "coords",
                  "coords: all individuals stand at one site, so no bandwidth can be chosen");
  }
  p.problem.coords = d.coords;
  p.problem.n_ind = d.n_ind;
  p.problem.thresholds = d.thresholds;
  p.problem.sites = p.sites.get();
  p.problem.variables = p.variables.get();
  p.problem.criterion =
      p.options.criterion == ZNA_CRITERION_AICC ? bw::Criterion::aicc : bw::Criterion::cv;
  p.problem.leave_out = p.options.leave_out == ZNA_LEAVE_OUT_INDIVIDUAL ? bw::LeaveOut::individual
                                                                        : bw::LeaveOut::site;
}

// Progress over a whole search: evaluations finished, and the one running.
class Progress {
 public:
  Progress(const analysis::run::Settings& settings, long long planned)
      : settings_(settings), planned_(planned) {}

  // The report captures this, so the Progress must stay in place while the returned Run is in use.
  // With no callback the report is left unset. With 3 evaluations finished, 39 planned and a
  // quarter of the fourth done, the callback is given 3250 of 39000; a nonzero answer makes the
  // report return true, which asks for cancellation.
  bw::Run run() {
    bw::Run r;
    r.threads = settings_.threads;
    if (settings_.progress != nullptr) {
      r.report = [this](double fraction) {
        const long long done =
            done_ * kUnitsPerEvaluation + static_cast<long long>(fraction * kUnitsPerEvaluation);
        return settings_.progress(settings_.progress_user, done, planned_ * kUnitsPerEvaluation) !=
               0;
      };
    }
    return r;
  }
  void finished_one() {
    ++done_;
    // Keeps room for one more evaluation, so that the units done do not pass the total when a
    // search outlasts its estimate: after 39 of 39 the plan becomes 40.
    planned_ = std::max(planned_, done_ + 1);
  }

 private:
  analysis::run::Settings settings_;
  long long planned_;
  long long done_ = 0;
};

[[noreturn]] void cancelled() {
  throw Refusal(ZNA_ERR_CANCELLED, "progress", "cancelled by the progress callback");
}

void write_evaluation(const bw::Evaluation& e, zna_bandwidth_evaluation& out) {
  out.at = e.at;
  out.score = e.score;
  out.unsupported = e.unsupported;
  out.trace = e.trace;
}

// Writes the choice into the fields of the caller's struct that its size holds.
void write_choice(const Prepared& p, const bw::Choice& c, double lower, double upper,
                  zna_bandwidth_choice* choice, zna_bandwidth_evaluation* evaluations) {
  zna_bandwidth_choice out{};
  out.size = sizeof out;
  out.flag = static_cast<int>(c.flag);
  // Only an optimum has a value to report; with another flag a caller reads NaN rather than a
  // number it might take for the choice.
  out.value = c.flag == bw::Flag::optimum ? c.value : std::numeric_limits<double>::quiet_NaN();
  out.criterion = p.options.criterion;
  out.leave_out = p.options.leave_out;
  out.n_sites = static_cast<int>(p.sites->count());
  out.lower = lower;
  out.upper = upper;
  out.n_evaluated = static_cast<long long>(c.evaluated.size());
  for (std::size_t e = 0; e < c.evaluated.size(); ++e)
    write_evaluation(c.evaluated[e], evaluations[e]);
  // Read before the copy, which overwrites size with sizeof out. A caller whose struct is smaller
  // gets only the fields that fit, and its own size is put back so that the struct can be passed
  // again.
  const std::size_t given = choice->size;
  std::memcpy(choice, &out, std::min(given, sizeof out));
  choice->size = given;
}

// Neighbour counts go no higher than the number of distinct sites, hence no higher than n_ind, so
// one slot per individual suffices as long as each count is scored once. For bandwidths the bound
// depends on the scan alone.
long long capacity_for(const zna_bandwidth_options& o, int n_ind, bool neighbours) {
  return neighbours ? std::max(n_ind, 1) : bw::max_bandwidth_evaluations(o.scan);
}

// Run before the search, so that a buffer too small is refused before time is spent on scoring.
// write_choice() relies on this and tests no bound. The refusal carries needed, the capacity to
// allocate for a second call.
void check_outputs(const zna_bandwidth_choice* choice, const zna_bandwidth_evaluation* evaluations,
                   long long capacity, long long needed) {
  require(choice != nullptr, "choice", "NULL");
  require(choice->size >= sizeof(size_t), "choice", "the size field must hold sizeof the struct");
  require(evaluations != nullptr, "evaluations", "NULL");
  if (capacity < needed) {
    throw Refusal(ZNA_ERR_ARGUMENT, "capacity",
                  "capacity: the search may write " + std::to_string(needed) +
                      " evaluations (see zna_bandwidth_capacity)",
                  needed);
  }
}

// prepare() and the checks of a search's outputs.
void prepare_search(const zna_samples* samples, const zna_bandwidth_options* options,
                    const zna_run_options* run, const zna_bandwidth_choice* choice,
                    const zna_bandwidth_evaluation* evaluations, long long capacity,
                    bool neighbours, Prepared& p) {
  prepare(samples, options, run, p);
  check_outputs(choice, evaluations, capacity,
                capacity_for(p.options, p.problem.n_ind, neighbours));
}

// In cross-validation the left-out site is no neighbour of its own fit.
int most_neighbours(const Prepared& p) {
  // With 50 distinct sites that leaves 49 under cross-validation, whichever leave_out is set, and
  // 50 under AICc.
  const int n_sites = static_cast<int>(p.sites->count());
  return p.problem.criterion == bw::Criterion::cv ? n_sites - 1 : n_sites;
}

// The caller's score of a point, if it gave one.
const zna_bandwidth_evaluation* known_at(const zna_bandwidth_options& o, double at) {
  // The match is exact, so a known point must be the very double that zna_bandwidth_scan or
  // zna_bandwidth_next gave; one rounded on its way through text is scored afresh. Of duplicates
  // the first is used, and a NaN never matches.
  for (long long r = 0; r < o.n_known; ++r) {
    if (o.known[r].at == at) return &o.known[r];
  }
  return nullptr;
}

bw::Evaluation evaluation_of(const zna_bandwidth_evaluation& known, double at) {
  bw::Evaluation e;
  e.at = at;
  e.score = known.score;
  e.unsupported = known.unsupported;
  e.trace = known.trace;
  return e;
}

// Builds the function the searches call to score a point. It holds references to p and progress,
// so both must outlive it. The point is a bandwidth or, with neighbours, a count carried as a
// double.
bw::Score scorer(const Prepared& p, Progress& progress, bool neighbours) {
  return [&p, &progress, neighbours](double at, bw::Evaluation& e) {
    if (const zna_bandwidth_evaluation* known = known_at(p.options, at)) {
      e = evaluation_of(*known, at);
      progress.finished_one();
      return bw::Outcome::done;
    }
    bw::Kernel kernel;
    if (neighbours) {
      kernel.neighbours = static_cast<int>(at);
    } else {
      kernel.bandwidth = at;
    }
    const bw::Outcome outcome = bw::evaluate(p.problem, kernel, progress.run(), e);
    progress.finished_one();
    return outcome;
  };
}

bw::SearchPlan bandwidth_plan(const Prepared& p) {
  bw::SearchPlan plan;
  plan.scan = p.options.scan;
  plan.tolerance = p.options.tolerance;
  if (p.options.lower > 0.0) {
    plan.lower = p.options.lower;
    plan.upper = p.options.upper;
  } else {
    bw::bandwidth_range(*p.sites, plan.lower, plan.upper);
  }
  return plan;
}

// The neighbour counts a search runs over, and whether it scores every one.
struct NeighbourPlan {
  int lower = 3;
  int upper = 3;
  bool every = true;
};

// Turns the options into a range of counts that the sites can supply. With 40 sites,
// cross-validation, no minimum and a maximum of 60, the range is 3 to 39 and every count is
// scored.
NeighbourPlan neighbour_plan(const Prepared& p) {
  const int n_sites = static_cast<int>(p.sites->count());
  const int most = most_neighbours(p);
  NeighbourPlan plan;
  plan.lower = std::max(3, p.options.min_neighbours);
  plan.upper = p.options.max_neighbours > 0 ? std::min(most, p.options.max_neighbours) : most;
  // Reached with too few sites, such as 3 under cross-validation, where the most is 2, or when the
  // caller's minimum exceeds the upper end.
  if (plan.upper < plan.lower) {
    throw Refusal(ZNA_ERR_DATA, "coords",
                  "coords: " + std::to_string(n_sites) +
                      " distinct sites allow no neighbour count in " + std::to_string(plan.lower) +
                      ".." + std::to_string(plan.upper));
  }
  // Decided by the number of sites, not by the width of the range: 500 sites leave this false even
  // for a range of 3 to 20.
  plan.every = n_sites <= kEveryCountUpTo;
  return plan;
}

}  // namespace

extern "C" {

// The bandwidth range, the neighbour limits and the known scores stay 0, which stands for the
// defaults and for no known scores.
int zna_bandwidth_options_init(zna_bandwidth_options* given, size_t size) {
  zna_bandwidth_options full{};
  full.criterion = ZNA_CRITERION_CV;
  full.leave_out = ZNA_LEAVE_OUT_SITE;
  full.analysis = ZNA_SYSTEMIC;
  full.scan = 24;
  full.tolerance = 1e-3;
  return init_options(given, size, full);
}

// Has no error struct to fill, so a refusal shows only in the return code. The samples are not
// needed, since n_ind is enough for the bound.
int zna_bandwidth_capacity(const zna_bandwidth_options* options, int n_ind, int neighbours,
                           long long* capacity) {
  if (capacity == nullptr) return ZNA_ERR_ARGUMENT;
  return firewall(nullptr, [&] {
    const zna_bandwidth_options o = read_options(options, "options");
    *capacity = capacity_for(o, n_ind, neighbours != 0);
  });
}

// Checks, plans, searches, then writes. Nothing reaches choice or evaluations before the search
// has finished, so a refused or cancelled search leaves both untouched. Scores given in
// options.known are looked up rather than computed.
int zna_choose_bandwidth(const zna_samples* samples, const zna_bandwidth_options* options,
                         const zna_run_options* run, zna_bandwidth_choice* choice,
                         zna_bandwidth_evaluation* evaluations, long long capacity,
                         zna_error* error) {
  return firewall(error, [&] {
    Prepared p;
    prepare_search(samples, options, run, choice, evaluations, capacity, false, p);
    const bw::SearchPlan plan = bandwidth_plan(p);
    // About fifteen refinements follow a scan of 24 over a few decades.
    Progress progress(p.settings, plan.scan + 15);
    bw::Choice c;
    if (bw::search_bandwidth(plan, scorer(p, progress, false), c) != bw::Outcome::done) cancelled();
    write_choice(p, c, plan.lower, plan.upper, choice, evaluations);
  });
}

int zna_choose_neighbours(const zna_samples* samples, const zna_bandwidth_options* options,
                          const zna_run_options* run, zna_bandwidth_choice* choice,
                          zna_bandwidth_evaluation* evaluations, long long capacity,
                          zna_error* error) {
  return firewall(error, [&] {
    Prepared p;
    prepare_search(samples, options, run, choice, evaluations, capacity, true, p);
    const NeighbourPlan plan = neighbour_plan(p);
    // For 3 to 39 this is 37 evaluations when every count is scored; otherwise it is an estimate
    // that Progress raises if needed.
    Progress progress(p.settings, plan.every ? plan.upper - plan.lower + 1 : p.options.scan + 10);
    bw::Choice c;
    if (bw::search_neighbours(plan.lower, plan.upper, p.options.scan, plan.every,
                              scorer(p, progress, true), c) != bw::Outcome::done) {
      cancelled();
    }
    write_choice(p, c, plan.lower, plan.upper, choice, evaluations);
  });
}

// Lists the points of a search's first scan without scoring any, so that a caller can score them
// with zna_bandwidth_score and hand them back as options.known. The samples are still prepared in
// full, because the default range and the site count come from them.
int zna_bandwidth_scan(const zna_samples* samples, const zna_bandwidth_options* options,
                       int neighbours, double* points, long long capacity, long long* n_points,
                       zna_error* error) {
  return firewall(error, [&] {
    Prepared p;
    prepare(samples, options, nullptr, p);
    require(points != nullptr, "points", "NULL");
    require(n_points != nullptr, "n_points", "NULL");
    std::vector<double> scan;
    if (neighbours != 0) {
      const NeighbourPlan plan = neighbour_plan(p);
      scan = bw::neighbour_scan(plan.lower, plan.upper, p.options.scan, plan.every);
    } else {
      scan = bw::bandwidth_scan(bandwidth_plan(p));
    }
    const auto needed = static_cast<long long>(scan.size());
    // The number of points is known only once the scan is made, so the test comes here; neither
    // output is written when it fails.
    if (capacity < needed) {
      throw Refusal(ZNA_ERR_ARGUMENT, "capacity",
                    "capacity: the scan has " + std::to_string(needed) + " points", needed);
    }
    std::copy(scan.begin(), scan.end(), points);
    *n_points = needed;
  });
}

// Tells which point to score next, so that a caller can drive a search itself: ask here, score the
// point with zna_bandwidth_score, add the result to options.known and ask again until needed is 0.
// Then point is NaN and the known scores cover the whole search.
int zna_bandwidth_next(const zna_samples* samples, const zna_bandwidth_options* options,
                       int neighbours, double* point, int* needed, zna_error* error) {
  return firewall(error, [&] {
    Prepared p;
    prepare(samples, options, nullptr, p);
    require(point != nullptr, "point", "NULL");
    require(needed != nullptr, "needed", "NULL");
    // The search, run on the known scores alone: it stops at the first
    // point it would have to score.
    bool missing = false;
    double wanted = std::numeric_limits<double>::quiet_NaN();
    const bw::Score known_only = [&](double at, bw::Evaluation& e) {
      if (const zna_bandwidth_evaluation* known = known_at(p.options, at)) {
        e = evaluation_of(*known, at);
        return bw::Outcome::done;
      }
      missing = true;
      wanted = at;
      // Cancelling is how the search is made to stop here, so its outcome is no error; missing
      // tells the two endings apart, and the choice in c is dropped.
      return bw::Outcome::cancelled;
    };
    bw::Choice c;
    if (neighbours != 0) {
      const NeighbourPlan plan = neighbour_plan(p);
      bw::search_neighbours(plan.lower, plan.upper, p.options.scan, plan.every, known_only, c);
    } else {
      bw::search_bandwidth(bandwidth_plan(p), known_only, c);
    }
    *point = wanted;
    *needed = missing ? 1 : 0;
  });
}

// A positive neighbours selects a count and leaves bandwidth unused; 0 selects the bandwidth. A
// point found in options.known returns the caller's own score.
int zna_bandwidth_score(const zna_samples* samples, const zna_bandwidth_options* options,
                        double bandwidth, int neighbours, const zna_run_options* run,
                        zna_bandwidth_evaluation* evaluation, zna_error* error) {
  return firewall(error, [&] {
    Prepared p;
    prepare(samples, options, run, p);
    require(evaluation != nullptr, "evaluation", "NULL");
    require(neighbours >= 0 && neighbours <= most_neighbours(p), "neighbours",
            "must be 0 (a fixed bandwidth) or a count the distinct sites allow");
    require(neighbours > 0 || (std::isfinite(bandwidth) && bandwidth > 0.0), "bandwidth",
            "must be finite and positive");
    Progress progress(p.settings, 1);
    bw::Evaluation e;
    if (scorer(p, progress, neighbours > 0)(neighbours > 0 ? neighbours : bandwidth, e) !=
        bw::Outcome::done) {
      cancelled();
    }
    write_evaluation(e, *evaluation);
  });
}

}  // extern "C"

int zna_bandwidth_flatness_init(zna_bandwidth_flatness* given, size_t size) {
  zna_bandwidth_flatness full{};
  full.tolerance = 0.01;
  return zonaris::analysis::api::init_options(given, size, full);
}

int zna_bandwidth_flatness_of(const zna_bandwidth_evaluation* evaluations, long long n,
                              zna_bandwidth_flatness* flatness, zna_error* error) {
  using zonaris::analysis::api::require;
  return zonaris::analysis::api::firewall(error, [&] {
    require(flatness != nullptr, "flatness", "NULL");
    require(evaluations != nullptr || n == 0, "evaluations", "NULL");
    // Must hold before n is cast to an unsigned size, where -1 would become a huge count.
    require(n >= 0, "n", "must be 0 or more");
    zna_bandwidth_flatness out = zonaris::analysis::api::read_options(flatness, "flatness");
    require(out.tolerance >= 0.0 && std::isfinite(out.tolerance), "tolerance",
            "must be finite and 0 or more");
    const zonaris::analysis::bandwidth::Flatness f = zonaris::analysis::bandwidth::flatness(
        evaluations, static_cast<std::size_t>(n), out.tolerance);
    if (!f.scored) {
      throw zonaris::analysis::Refusal(ZNA_ERR_DATA, "evaluations",
                                       "evaluations: none has a finite score");
    }
    out.lower = f.lower;
    out.upper = f.upper;
    out.best_at = f.best_at;
    out.best_trace = f.best_trace;
    // Flat means that the range spans more than a factor of two: 100 to 250 is flat, 100 to 180 is
    // not.
    out.flat = f.upper > 2.0 * f.lower;
    out.nearly_global = f.best_trace < 6.0;
    const std::size_t written = std::min(flatness->size, sizeof out);
    // Set before the copy, so that the caller's size survives it; no more bytes are written than
    // the caller's struct holds.
    out.size = flatness->size;
    std::memcpy(flatness, &out, written);
  });
}
