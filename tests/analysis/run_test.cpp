// Threads and progress: the callback runs on the calling thread only, counts
// up to the total, and returning 0 cancels the call.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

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
