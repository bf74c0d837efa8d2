// Threads and progress: the callback runs on the calling thread only, counts
// up to the total, and returning 0 cancels the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/run/tiles.hpp"
#include "analysis/scene.hpp"

namespace {

using zonaris::test::MapCall;

struct Log {
  std::thread::id caller = std::this_thread::get_id();
  std::vector<long long> done;
  long long total = -1;
  bool other_thread = false;
  long long cancel_after = -1;  // calls before returning 0; -1: never
};

int record(void* user, long long done, long long total) {
  Log& log = *static_cast<Log*>(user);
  if (std::this_thread::get_id() != log.caller) log.other_thread = true;
  log.done.push_back(done);
  log.total = total;
  return log.cancel_after >= 0 && static_cast<long long>(log.done.size()) > log.cancel_after ? 0
                                                                                             : 1;
}

zonaris::test::Scene big_sample() {
  zonaris::test::Scene s = zonaris::test::random_sample(11);
  // 60 x 40 cells, all admitted, on the sample's map.
  s.n_x = 60;
  s.n_y = 40;
  s.grid_x.resize(60);
  s.grid_y.resize(40);
  for (int i = 0; i < 60; ++i) s.grid_x[static_cast<std::size_t>(i)] = 0.05 * i;
  for (int j = 0; j < 40; ++j) s.grid_y[static_cast<std::size_t>(j)] = 0.075 * j;
  s.mask.assign(s.cells(), 1.0);
  return s;
}

zna_run_options reporting_to(Log& log, int threads, int tile_cells) {
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = threads;
  run.tile_cells = tile_cells;
  run.progress = record;
  run.progress_user = &log;
  return run;
}

TEST(Run, ProgressOnTheCallingThreadUpToTheTotal) {
  const auto s = big_sample();
  for (const int threads : {1, 4, 0}) {
    SCOPED_TRACE(threads);
    Log log;
    const zna_run_options run = reporting_to(log, threads, 7);
    MapCall call = zonaris::test::traits_call(s);
    zna_error e;
    ASSERT_EQ(call.run(&run, &e), ZNA_OK) << e.message;
    EXPECT_FALSE(log.other_thread);
    ASSERT_FALSE(log.done.empty());
    EXPECT_EQ(log.total, 2400);
    EXPECT_EQ(log.done.back(), 2400);
    for (std::size_t k = 1; k < log.done.size(); ++k) EXPECT_LE(log.done[k - 1], log.done[k]);
  }
}

TEST(Run, ReturningZeroCancelsOnAnyThreadCount) {
  const auto s = big_sample();
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Log log;
    log.cancel_after = 0;
    const zna_run_options run = reporting_to(log, threads, 5);
    MapCall call = zonaris::test::traits_call(s);
    zna_error e;
    EXPECT_EQ(call.run(&run, &e), ZNA_ERR_CANCELLED);
    EXPECT_EQ(e.status, ZNA_ERR_CANCELLED);
    EXPECT_FALSE(log.other_thread);
  }
}

// The automatic tiles: every unit exactly once, no tile over 256 units, the
// tail in tiles of at most 8 so that no worker waits on a big last one, and
// with an alignment every tile starting on a multiple of it, so that none
// cuts a group of units (a block of cells) in two.
TEST(Run, AutomaticTilesOnThreadsCoverEveryUnitOnceAndShrink) {
  for (const std::int64_t total : {1, 7, 9, 1000, 10000, 40000}) {
    for (const int threads : {1, 4, 15}) {
      for (const std::int64_t align : {1, 8}) {
        SCOPED_TRACE(testing::Message()
                     << total << " units, " << threads << " threads, align " << align);
        std::mutex mutex;
        std::vector<std::pair<std::int64_t, std::int64_t>> tiles;
        zonaris::analysis::run::Settings settings;
        settings.threads = threads;
        settings.align = align;
        ASSERT_TRUE(zonaris::analysis::run::run_tiles(total, settings,
                                                      [&](std::int64_t first, std::int64_t last) {
                                                        std::lock_guard<std::mutex> lock(mutex);
                                                        tiles.emplace_back(first, last);
                                                      }));
        std::sort(tiles.begin(), tiles.end());
        std::int64_t next = 0;
        for (const auto& [first, last] : tiles) {
          EXPECT_EQ(first, next);
          EXPECT_EQ(first % align, 0);
          EXPECT_GT(last, first);
          EXPECT_LE(last - first, 256);
          next = last;
        }
        EXPECT_EQ(next, total);
        if (threads > 1 && total >= 1000) {
          EXPECT_LE(tiles.back().second - tiles.back().first, 8);
        }
      }
    }
  }
}

TEST(Run, NegativeCountsAreRefused) {
  const auto s = big_sample();
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = -1;
  MapCall call = zonaris::test::traits_call(s);
  zna_error e;
  EXPECT_EQ(call.run(&run, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "threads");
}

}  // namespace
