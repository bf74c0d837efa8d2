// The bandwidth choice through the C interface: a search on data with a clear
// scale, host missing values, refusals that name their argument, progress on
// the calling thread and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "zonaris_analysis.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two traits that change over a few map units on a 10 x 10 map, with noise;
// individuals 2k and 2k+1 share a site.
struct Traits {
  // Must stay even, since the constructor fills individuals in pairs. 120 individuals give the 60
  // sites that the tests count on.
  int n_ind = 120;
  // Both are stored by columns: all x and then all y in coords, all of trait 0 and then all of
  // trait 1 in data.
  std::vector<double> coords, data;

  // The fixed seed repeats the same sample on each run. Coordinates are drawn before the noise, so
  // an added draw would shift all the values after it.
  Traits() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t n = static_cast<std::size_t>(n_ind);
    coords.assign(2 * n, 0.0);
    for (std::size_t i = 0; i < n; i += 2) {
      coords[i] = coords[i + 1] = 10.0 * unit(random);
      coords[i + n] = coords[i + n + 1] = 10.0 * unit(random);
    }
    for (int t = 0; t < 2; ++t) {
      for (std::size_t i = 0; i < n; ++i) {
        const double x = coords[i], y = coords[i + n];
        // The traits differ in the phase of the sine, x against x + 1. The noise lies between
        // -0.15 and 0.15, small beside the signal.
        data.push_back(std::sin(x + t) + std::cos(0.8 * y) + 0.3 * (unit(random) - 0.5));
      }
    }
  }

  // The result borrows the vectors' memory: the Traits object must outlive it, and neither vector
  // may be resized while it is in use.
  zna_samples samples() const {
    zna_samples s;
    zna_samples_defaults(&s);
    s.kind = ZNA_QUANTITATIVE;
    s.n_ind = n_ind;
    s.n_col = 2;
    s.coords = coords.data();
    s.data = data.data();
    return s;
  }
};

// What one search returned. After a failure rows is empty, and status and error tell why.
struct Search {
  int status = 0;
  zna_bandwidth_choice choice{};
  std::vector<zna_bandwidth_evaluation> rows;
  zna_error error{};
};

// Runs one search as a host would: ask for the capacity, provide that many rows, search, then cut
// the rows to those evaluated. With neighbours set it searches over counts of nearest sites
// instead of bandwidths.
Search choose(const zna_samples& s, const zna_bandwidth_options* o, const zna_run_options* run,
              bool neighbours = false) {
  Search out;
  long long capacity = 0;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  EXPECT_EQ(zna_bandwidth_capacity(o, s.n_ind, neighbours, &capacity), ZNA_OK);
  out.rows.resize(static_cast<std::size_t>(capacity));
  // The initialiser left size at zero, so it is filled in before the library sees the struct.
  out.choice.size = sizeof out.choice;
  out.status =
      neighbours
          ? zna_choose_neighbours(&s, o, run, &out.choice, out.rows.data(), capacity, &out.error)
          : zna_choose_bandwidth(&s, o, run, &out.choice, out.rows.data(), capacity, &out.error);
  // n_evaluated is read only after success; a refused search may not have set it.
  out.rows.resize(out.status == ZNA_OK ? static_cast<std::size_t>(out.choice.n_evaluated) : 0);
  return out;
}

TEST(BandwidthApi, ChoosesAnInteriorBandwidthAndReportsEveryEvaluation) {
  const Traits traits;
  const zna_samples s = traits.samples();
  for (int criterion : {ZNA_CRITERION_CV, ZNA_CRITERION_AICC}) {
    SCOPED_TRACE(criterion);
    zna_bandwidth_options o;
    zna_bandwidth_options_defaults(&o);
    o.criterion = criterion;
    // The single-threaded search is the reference that the run on all cores must match to the bit.
    const Search one = [&] {
      zna_run_options run;
      zna_run_options_defaults(&run);
      run.threads = 1;
      return choose(s, &o, &run);
    }();
    ASSERT_EQ(one.status, ZNA_OK) << one.error.message;
    EXPECT_EQ(one.choice.flag, ZNA_BANDWIDTH_OPTIMUM);
    EXPECT_EQ(one.choice.n_sites, 60);
    EXPECT_GT(one.choice.value, one.choice.lower);
    EXPECT_LT(one.choice.value, one.choice.upper);
    // The first scan alone has 24 points, so more than 24 rows show that a refinement followed.
    ASSERT_GT(one.rows.size(), 24u);
    // Strictly rising positions mean that refined points are merged into the scan in order and
    // that no point is reported twice.
    for (std::size_t e = 1; e < one.rows.size(); ++e) EXPECT_LT(one.rows[e - 1].at, one.rows[e].at);
    EXPECT_EQ(one.rows.front().at, one.choice.lower);
    EXPECT_EQ(one.rows.back().at, one.choice.upper);
    EXPECT_GT(one.rows.front().unsupported, 0) << "half the nearest spacing leaves sites alone";

    // All cores: the same choice to the bit, and the same score again alone.
    const Search all = choose(s, &o, nullptr);
    ASSERT_EQ(all.status, ZNA_OK);
    // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(&one.choice.value, &all.choice.value, sizeof(double)), 0);
    zna_bandwidth_evaluation again;
    ASSERT_EQ(zna_bandwidth_score(&s, &o, one.choice.value, 0, nullptr, &again, nullptr), ZNA_OK);
    // Starting from infinity lets the first finite score take over, and points scored as infinity
    // never win. The chosen value must reproduce this minimum exactly.
    double best = std::numeric_limits<double>::infinity();
    for (const zna_bandwidth_evaluation& e : one.rows) best = std::min(best, e.score);
    EXPECT_EQ(again.score, best);
  }
}

TEST(BandwidthApi, HostMissingValuesScoreAsTheCoresMissingCode) {
  Traits traits;
  // Index 5 is individual 5 in trait 0; index 130 is individual 130 - 120 = 10 in trait 1, so both
  // columns have a gap.
  traits.data[5] = traits.data[130] = kNaN;
  const zna_samples with_nan = traits.samples();
  zna_bandwidth_evaluation nan_score, minus_one_score;
  ASSERT_EQ(zna_bandwidth_score(&with_nan, nullptr, 1.5, 0, nullptr, &nan_score, nullptr), ZNA_OK);
  // with_nan points at this same array, so its score had to be taken before the values are
  // overwritten.
  traits.data[5] = traits.data[130] = -1.0;
  zna_samples with_minus_one = traits.samples();
  // Without this switch a -1.0 in the data is refused with ZNA_ERR_DATA, as the refusals test
  // shows.
  with_minus_one.minus_one_as_missing = 1;
  ASSERT_EQ(
      zna_bandwidth_score(&with_minus_one, nullptr, 1.5, 0, nullptr, &minus_one_score, nullptr),
      ZNA_OK);
  EXPECT_EQ(std::memcmp(&nan_score.score, &minus_one_score.score, sizeof(double)), 0);
}

TEST(BandwidthApi, NeighbourCountsAreAllScoredForFewSites) {
  const Traits traits;
  const zna_samples s = traits.samples();
  const Search k = choose(s, nullptr, nullptr, true);
  ASSERT_EQ(k.status, ZNA_OK) << k.error.message;
  EXPECT_EQ(k.choice.lower, 3.0);
  EXPECT_EQ(k.choice.upper, 59.0) << "the left-out site is no neighbour";
  // The counts 3 to 59 are 59 - 3 + 1 = 57 values, so each was scored and none was skipped by a
  // coarser scan.
  EXPECT_EQ(k.rows.size(), 57u);
  if (k.choice.flag == ZNA_BANDWIDTH_OPTIMUM) {
    // The count travels as a double and must still be a whole number.
    EXPECT_EQ(k.choice.value, std::round(k.choice.value));
  }
}

TEST(BandwidthApi, RefusalsNameTheirArgument) {
  const Traits traits;
  std::vector<double> flat(traits.data.size(), 2.0);
  std::vector<double> one_site(traits.coords.size(), 1.0);
  // Each case makes one edit to a valid call, so the argument named in the error can only come
  // from that edit. The edits are plain function pointers, hence lambdas without captures.
  struct Case {
    const char* name;
    void (*edit)(zna_samples&, zna_bandwidth_options&);
    int status;
    const char* argument;
  } cases[] = {
      {"short scan", [](zna_samples&, zna_bandwidth_options& o) { o.scan = 10; }, ZNA_ERR_ARGUMENT,
       "scan"},
      {"criterion", [](zna_samples&, zna_bandwidth_options& o) { o.criterion = 7; },
       ZNA_ERR_ARGUMENT, "criterion"},
      {"tolerance", [](zna_samples&, zna_bandwidth_options& o) { o.tolerance = 0.0; },
       ZNA_ERR_ARGUMENT, "tolerance"},
      {"range",
       [](zna_samples&, zna_bandwidth_options& o) {
         o.lower = 3.0;
         o.upper = 2.0;
       },
       ZNA_ERR_ARGUMENT, "lower"},
      {"variable",
       [](zna_samples&, zna_bandwidth_options& o) {
         o.analysis = ZNA_VARIABLE;
         // The sample has two columns, so 3 lies beyond the last one whether counting starts at 0
         // or 1.
         o.variable = 3;
       },
       ZNA_ERR_ARGUMENT, "variable"},
      {"negative known count", [](zna_samples&, zna_bandwidth_options& o) { o.n_known = -1; },
       ZNA_ERR_ARGUMENT, "n_known"},
      {"known scores missing", [](zna_samples&, zna_bandwidth_options& o) { o.n_known = 2; },
       ZNA_ERR_ARGUMENT, "known"},
      {"-1 in data",
       [](zna_samples& s, zna_bandwidth_options&) { const_cast<double*>(s.data)[0] = -1.0; },
       ZNA_ERR_DATA, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case: the -1 edit writes through the const pointer into the data and
    // would otherwise spoil the cases after it.
    Traits copy = traits;
    zna_samples s = copy.samples();
    zna_bandwidth_options o;
    zna_bandwidth_options_defaults(&o);
    c.edit(s, o);
    // choose also expects the capacity query to succeed, so these bad options have to be refused
    // by the search itself and not by that query.
    const Search r = choose(s, &o, nullptr);
    EXPECT_EQ(r.status, c.status);
    EXPECT_STREQ(r.error.argument, c.argument);
  }

  zna_samples s = traits.samples();
  s.data = flat.data();
  EXPECT_EQ(choose(s, nullptr, nullptr).status, ZNA_ERR_DATA) << "no variable varies";
  s = traits.samples();
  // All individuals now sit at (1, 1), which leaves a single distinct site and no spacing to
  // derive a range from.
  s.coords = one_site.data();
  const Search lone = choose(s, nullptr, nullptr);
  EXPECT_EQ(lone.status, ZNA_ERR_DATA);
  EXPECT_STREQ(lone.error.argument, "coords");

  s = traits.samples();
  zna_bandwidth_choice choice{};
  choice.size = sizeof choice;
  // Ten rows are fewer than the 24 points of the default scan. The call must refuse the short
  // buffer and name capacity.
  zna_bandwidth_evaluation rows[10];
  zna_error error;
  EXPECT_EQ(zna_choose_bandwidth(&s, nullptr, nullptr, &choice, rows, 10, &error),
            ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "capacity");
  double points[10];
  long long n_points = 0;
  EXPECT_EQ(zna_bandwidth_scan(&s, nullptr, 0, points, 10, &n_points, &error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(error.argument, "capacity");
}

// The first scan's points scored one by one elsewhere (zna_bandwidth_score,
// on other threads) and handed back as `known` leave the search only its
// refinement, with every bit of the search that scored them itself.
TEST(BandwidthApi, ScanPointsScoredElsewhereLeaveTheSearchTheSameBits) {
  const Traits traits;
  const zna_samples s = traits.samples();
  zna_run_options one_thread;
  zna_run_options_defaults(&one_thread);
  one_thread.threads = 1;
  zna_run_options three;
  zna_run_options_defaults(&three);
  three.threads = 3;
  for (const bool neighbours : {false, true}) {
    SCOPED_TRACE(neighbours ? "neighbours" : "bandwidth");
    zna_bandwidth_options o;
    zna_bandwidth_options_defaults(&o);
    const Search alone = choose(s, &o, &one_thread, neighbours);
    ASSERT_EQ(alone.status, ZNA_OK) << alone.error.message;

    long long capacity = 0;
    ASSERT_EQ(zna_bandwidth_capacity(&o, s.n_ind, neighbours, &capacity), ZNA_OK);
    // Sized for a whole search, which is more than the scan needs; n_points tells how many entries
    // were filled.
    std::vector<double> points(static_cast<std::size_t>(capacity));
    long long n_points = 0;
    ASSERT_EQ(zna_bandwidth_scan(&s, &o, neighbours, points.data(), capacity, &n_points, nullptr),
              ZNA_OK);
    ASSERT_EQ(n_points, neighbours ? 57 : 24);
    std::vector<zna_bandwidth_evaluation> known(static_cast<std::size_t>(n_points));
    for (std::size_t e = 0; e < known.size(); ++e) {
      // A score call takes either a bandwidth with count 0 or a bandwidth of 0.0 with a count,
      // depending on the kind of search.
      ASSERT_EQ(zna_bandwidth_score(&s, &o, neighbours ? 0.0 : points[e],
                                    neighbours ? static_cast<int>(points[e]) : 0, &three, &known[e],
                                    nullptr),
                ZNA_OK);
      // The row has to carry the scan point's own bits, since whole rows are compared with those
      // of the search below.
      known[e].at = points[e];
    }
    o.known = known.data();
    o.n_known = n_points;
    const Search handed = choose(s, &o, &one_thread, neighbours);
    ASSERT_EQ(handed.status, ZNA_OK) << handed.error.message;
    EXPECT_EQ(handed.choice.flag, alone.choice.flag);
    EXPECT_EQ(std::memcmp(&handed.choice.value, &alone.choice.value, sizeof(double)), 0);
    ASSERT_EQ(handed.rows.size(), alone.rows.size());
    // Whole rows are compared, so the unsupported counts and traces must agree as well as
    // positions and scores.
    EXPECT_EQ(std::memcmp(handed.rows.data(), alone.rows.data(),
                          alone.rows.size() * sizeof(zna_bandwidth_evaluation)),
              0);

    // The refinement point by point, each asked for by zna_bandwidth_next
    // and scored alone: every point of the search once, and the same bits.
    // After each, the points made-up outcomes (better, worse) lead to hold
    // the one the real score leads to: what scoring ahead relies on.
    std::vector<zna_bandwidth_evaluation> stepwise = known;
    // Asks which point the search would score next if these rows were all it knew. It returns
    // false once nothing is needed; needed starts at -1 so that an unwritten result also reads as
    // false.
    const auto next = [&](const std::vector<zna_bandwidth_evaluation>& rows, double& point) {
      zna_bandwidth_options with = o;
      with.known = rows.data();
      with.n_known = static_cast<long long>(rows.size());
      int needed = -1;
      EXPECT_EQ(zna_bandwidth_next(&s, &with, neighbours, &point, &needed, nullptr), ZNA_OK);
      return needed == 1;
    };
    double point = 0.0;
    while (next(stepwise, point)) {
      // This also bounds the loop, should the library keep asking for points.
      ASSERT_LT(stepwise.size(), alone.rows.size()) << "asked for a point the search never scores";
      std::vector<double> after;
      // The lowest finite double beats any real score, and infinity loses to any finite one, so
      // the two guesses cover both ways a comparison can go.
      for (const double made_up :
           {-std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()}) {
        std::vector<zna_bandwidth_evaluation> guess = stepwise;
        guess.push_back({point, made_up, 0, 0.0});
        double then = 0.0;
        // A guess that ends the search adds nothing, so after holds at most two points.
        if (next(guess, then)) after.push_back(then);
      }
      zna_bandwidth_evaluation e;
      ASSERT_EQ(zna_bandwidth_score(&s, &o, neighbours ? 0.0 : point,
                                    neighbours ? static_cast<int>(point) : 0, &three, &e, nullptr),
                ZNA_OK);
      e.at = point;
      stepwise.push_back(e);
      double then = 0.0;
      // Checked only when the real score leads to a further point; when it ends the search there
      // is nothing to have guessed.
      if (next(stepwise, then)) {
        EXPECT_NE(std::find(after.begin(), after.end(), then), after.end());
      }
    }
    EXPECT_EQ(stepwise.size(), alone.rows.size());
    // Set only now because push_back may have moved the rows while the loop ran.
    o.known = stepwise.data();
    o.n_known = static_cast<long long>(stepwise.size());
    const Search stepped = choose(s, &o, &one_thread, neighbours);
    ASSERT_EQ(stepped.status, ZNA_OK) << stepped.error.message;
    EXPECT_EQ(std::memcmp(&stepped.choice.value, &alone.choice.value, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(stepped.rows.data(), alone.rows.data(),
                          alone.rows.size() * sizeof(zna_bandwidth_evaluation)),
              0);

    // Known scores are taken as given: scan points all refused leave
    // nothing to refine.
    o.known = known.data();
    // stepwise was a copy, so known still holds just the scan points, without the refinement.
    o.n_known = n_points;
    // o.known already points at these rows, so changing them in place is enough.
    for (zna_bandwidth_evaluation& e : known) {
      e.score = std::numeric_limits<double>::infinity();
      e.unsupported = 1;
    }
    const Search refused = choose(s, &o, &one_thread, neighbours);
    ASSERT_EQ(refused.status, ZNA_OK) << refused.error.message;
    EXPECT_EQ(refused.choice.flag, ZNA_BANDWIDTH_NONE_SUPPORTED);
    // Equal counts show that the search scored nothing beyond the rows it was given.
    EXPECT_EQ(refused.choice.n_evaluated, n_points);
  }
}

// Record shared with on_progress through progress_user. Its fields are plain, without locks, which
// holds only while the calls stay on one thread; elsewhere notes a call from another.
struct Calls {
  std::thread::id caller;
  int calls = 0;
  bool elsewhere = false;
  int cancel_after = -1;
};

// Returning 0 asks for cancellation. With cancel_after 3 the first three calls return 1 and the
// fourth returns 0; a negative value lets the search run to its end.
int on_progress(void* user, long long done, long long total) {
  Calls& c = *static_cast<Calls*>(user);
  if (std::this_thread::get_id() != c.caller) c.elsewhere = true;
  EXPECT_LE(done, total);
  ++c.calls;
  return c.cancel_after >= 0 && c.calls > c.cancel_after ? 0 : 1;
}

TEST(BandwidthApi, ProgressOnTheCallingThreadAndCancellation) {
  const Traits traits;
  const zna_samples s = traits.samples();
  for (int cancel_after : {-1, 3}) {
    SCOPED_TRACE(cancel_after);
    Calls calls;
    calls.caller = std::this_thread::get_id();
    calls.cancel_after = cancel_after;
    zna_run_options run;
    zna_run_options_defaults(&run);
    // Several threads are requested so that there are workers from which a stray call could come.
    run.threads = 4;
    run.progress = on_progress;
    run.progress_user = &calls;
    const Search r = choose(s, nullptr, &run);
    EXPECT_EQ(r.status, cancel_after < 0 ? ZNA_OK : ZNA_ERR_CANCELLED);
    EXPECT_GT(calls.calls, 0);
    EXPECT_FALSE(calls.elsewhere);
  }
}

}  // namespace

// A flat score curve does not pick a scale; a sharp one does; a fit whose
// smoother has a trace below 6 is nearly one plane over the whole area.
TEST(BandwidthFlatness, SaysWhereTheScoreStaysWithinTolerance) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each row reads position, score, unsupported count, trace, in rising order of position; the
  // other fields are the expected answer.
  struct Case {
    std::vector<zna_bandwidth_evaluation> rows;
    double lower, upper;
    int flat, nearly_global;
  };
  // In both cases the best score is 100, so 1% puts the limit at 101. In the first, 100.9 and
  // 100.5 stay below it while 130 and 120 do not, giving 10 to 40. In the second, 105 is outside
  // on either side, so the range shrinks to 20 alone, and the best's trace of 8 is not below 6.
  const Case cases[] = {
      // Within 1% of the best (100) from 10 to 40: flat, and the best's trace 4.9.
      {{{5, 130, 0, 30},
        {10, 100.9, 0, 12},
        {20, 100, 0, 4.9},
        {40, 100.5, 0, 3.5},
        {80, 120, 0, 3.1}},
       10,
       40,
       1,
       1},
      // A sharp minimum at 20, its neighbours 5% above; unsupported points never count.
      {{{2, inf, 3, 50}, {10, 105, 0, 12}, {20, 100, 0, 8}, {40, 105, 0, 6}}, 20, 20, 0, 0},
  };
  for (const Case& c : cases) {
    zna_bandwidth_flatness f;
    zna_bandwidth_flatness_defaults(&f);
    zna_error error;
    ASSERT_EQ(
        zna_bandwidth_flatness_of(c.rows.data(), static_cast<long long>(c.rows.size()), &f, &error),
        ZNA_OK)
        << error.message;
    EXPECT_EQ(f.lower, c.lower);
    EXPECT_EQ(f.upper, c.upper);
    EXPECT_EQ(f.flat, c.flat);
    EXPECT_EQ(f.nearly_global, c.nearly_global);
  }
  // The only row has an infinite score, so there is no best to measure a tolerance from, and the
  // call must report the data instead of returning a range.
  const zna_bandwidth_evaluation none[] = {{1, inf, 1, 0}};
  zna_bandwidth_flatness f;
  zna_bandwidth_flatness_defaults(&f);
  zna_error error;
  EXPECT_EQ(zna_bandwidth_flatness_of(none, 1, &f, &error), ZNA_ERR_DATA);
  EXPECT_STREQ(error.argument, "evaluations");
}
