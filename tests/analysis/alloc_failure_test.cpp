// Every allocation the core makes inside zna_map failed in turn: the cell it
// hits gets the core's stage code as its status (-1 .. -6, as the drivers
// write it), every other cell keeps its clean result, and nothing leaks. As
// in the drivers, the contract is each cell's result, not the sequence of
// allocations: block memory and the compact copy that cannot be had cost no
// result at all, and a cell summarised in a block never reaches stage 6.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "analysis/scene.hpp"
#include "support/allocation_seam.hpp"
#include "support/kernel_paths.hpp"

namespace {

using zonaris::test::MapCall;

TEST(AllocationFailure, CellsCarryTheCoreStageCodes) {
  zonaris::test::Scene s = zonaris::test::random_sample(4);
  s.mask.assign(s.cells(), 1.0);
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = 1;  // the injector counts allocations in one order
  const zna_support_thresholds none = {sizeof none, 0.0, 0.0, 0.0};
  zonaris::test::on_every_kernel_path(0, [&](const char* path) {
    SCOPED_TRACE(path);
    MapCall clean = zonaris::test::traits_call(s);
    clean.options.support = &none;
    zonaris::test::arm_allocations(0);
    ASSERT_EQ(clean.run(&run), ZNA_OK);
    const long total = zonaris::test::disarm_allocations();
    ASSERT_GT(total, 0);

    std::set<int> codes;
    long without_codes = 0;
    for (long k = 1; k <= total; ++k) {
      SCOPED_TRACE(k);
      MapCall maps = zonaris::test::traits_call(s);
      maps.options.support = &none;
      zonaris::test::arm_allocations(k);
      const int status = maps.run(&run);
      zonaris::test::disarm_allocations();
      EXPECT_EQ(zonaris::test::live_allocations(), 0);
      ASSERT_EQ(status, ZNA_OK);
      int changed = 0;
      for (std::size_t c = 0; c < s.cells(); ++c) {
        if (maps.status[c] == clean.status[c]) {
          EXPECT_EQ(std::memcmp(&maps.m[c], &clean.m[c], sizeof(double)), 0);
          continue;
        }
        ++changed;
        EXPECT_LE(maps.status[c], -1);
        EXPECT_GE(maps.status[c], -6);
        EXPECT_TRUE(std::isnan(maps.m[c]));
        codes.insert(maps.status[c]);
      }
      EXPECT_LE(changed, 1);
      if (changed == 0) ++without_codes;
    }
    // Every stage of a cell's own chain is reached; stage 6 only where a cell
    // is summarised alone.
    for (int stage = 1; stage <= 5; ++stage) EXPECT_EQ(codes.count(-stage), 1u) << stage;
    EXPECT_GT(without_codes, 0);
  });
}

}  // namespace
