// The session's handout and gather over real MPI ranks (run under mpirun):
// every bit of a rank's result reaches the leader, negative values, -0.0,
// infinities and NaN payloads included, and a unit that fails on any rank
// stops the handout and names the rank. The leader runs the tests; the
// other ranks compute whatever units each test hands out.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "analysis/analysis.hpp"
#include "distributed/bands.hpp"
#include "distributed/session.hpp"
#include "errors.hpp"
#include "support/bits.hpp"

namespace zmap {
namespace {

Session* session = nullptr;

enum class Scene : int { special_values = 1, failing_unit = 2 };

Grid small_grid() {
  Grid g;
  for (int i = 0; i < 7; ++i) g.x.push_back(i);
  for (int j = 0; j < 12; ++j) g.y.push_back(-j);
  return g;
}

double with_payload(std::uint64_t payload) {
  const std::uint64_t quiet_nan = 0x7ff8000000000000u;
  const std::uint64_t b = quiet_nan | (payload & 0x0007ffffffffffffu);
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// The value of cell c that no arithmetic changes on its way: the ones a
// reduction that adds to zero, clamps or compares would lose.
double special(std::size_t c) {
  switch (c % 7) {
    case 0: return -0.0;
    case 1: return -1.5 - static_cast<double>(c);
    case 2: return with_payload(c + 1);
    case 3: return -std::numeric_limits<double>::infinity();
    case 4: return std::numeric_limits<double>::denorm_min();
    case 5: return -std::numeric_limits<double>::max();
    default: return -6.0;
  }
}

int special_status(std::size_t c) { return static_cast<int>(c % 10) - 6; }  // -6 .. 3

// A band's surfaces, here two with support, of special values only, after
// the rank that computed them.
void special_band(const Band& band, const Grid& grid, Buffer& out) {
  const std::size_t first = static_cast<std::size_t>(band.j0) * grid.x.size();
  const std::size_t count = static_cast<std::size_t>(band.j1 - band.j0) * grid.x.size();
  std::vector<Surface> surfaces(2);
  for (std::size_t s = 0; s < surfaces.size(); ++s) {
    for (std::size_t c = first; c < first + count; ++c) {
      surfaces[s].magnitude.push_back(special(c + s));
      surfaces[s].angle.push_back(-special(c));
      surfaces[s].status.push_back(special_status(c));
      surfaces[s].n_eff.push_back(special(c + 3));
    }
  }
  out.put(session->rank());
  put_band(surfaces, out);
  // Slow enough that every rank asks for units before the leader's own
  // thread has taken them all.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void failing_unit(std::size_t unit, Buffer& out) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (unit == 3) input_error("unit 3 is refused");
  out.put(unit);
}

Session::Work work_of(Scene scene) {
  if (scene == Scene::failing_unit) return failing_unit;
  const Grid grid = small_grid();
  const std::vector<Band> bands = plan_bands(grid, session->size());
  return [grid, bands](std::size_t unit, Buffer& out) { special_band(bands[unit], grid, out); };
}

void start(Scene scene) {
  Buffer job;
  job.put(scene);
  session->send_job(job);
}

TEST(Gather, NegativeAndNanValuesSurviveTheGather) {
  ASSERT_GT(session->size(), 1) << "run under mpirun with several ranks";
  const Grid grid = small_grid();
  const std::vector<Band> bands = plan_bands(grid, session->size());
  Surface blank;
  blank.magnitude.assign(grid.cells(), 0.0);
  blank.angle.assign(grid.cells(), 0.0);
  blank.status.assign(grid.cells(), 0);
  std::vector<Surface> whole(2, blank);
  std::vector<int> computed_by;
  start(Scene::special_values);
  session->share_out(
      "special values", bands.size(), work_of(Scene::special_values),
      [&](std::size_t unit, Buffer& result) {
        computed_by.push_back(result.take<int>());
        place_band(result, bands[unit], grid, whole);
      },
      [] {});
  ASSERT_EQ(computed_by.size(), bands.size());
  EXPECT_NE(std::count(computed_by.begin(), computed_by.end(), 0),
            static_cast<std::ptrdiff_t>(bands.size()))
      << "no unit went to another rank";
  for (std::size_t c = 0; c < grid.cells(); ++c) {
    SCOPED_TRACE("cell " + std::to_string(c));
    for (std::size_t surface = 0; surface < whole.size(); ++surface) {
      const Surface& s = whole[surface];
      EXPECT_TRUE(zonaris::test::same_bits(special(c + surface), s.magnitude[c]));
      EXPECT_TRUE(zonaris::test::same_bits(-special(c), s.angle[c]));
      EXPECT_EQ(s.status[c], special_status(c));
      ASSERT_EQ(s.n_eff.size(), grid.cells());
      EXPECT_TRUE(zonaris::test::same_bits(special(c + 3), s.n_eff[c]));
    }
  }
}

TEST(Gather, AFailedUnitStopsTheHandoutAndItsErrorReachesTheLeader) {
  start(Scene::failing_unit);
  std::size_t accepted = 0;
  try {
    session->share_out(
        "failing", 40, work_of(Scene::failing_unit), [&](std::size_t, Buffer&) { ++accepted; },
        [] {});
    FAIL() << "the failed unit was not reported";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), ExitCode::input);
    EXPECT_NE(std::string(f.what()).find("unit 3 is refused"), std::string::npos) << f.what();
  }
  EXPECT_LT(accepted, 40u);
  // Every rank is idle again: the next job runs as if nothing had failed.
  start(Scene::failing_unit);
  session->share_out(
      "after a failure", 3, work_of(Scene::failing_unit), [&](std::size_t, Buffer&) {}, [] {});
}

}  // namespace
}  // namespace zmap

int main(int argc, char** argv) {
  zmap::Session session(argc, argv);
  zmap::session = &session;
  if (!session.leader()) {
    while (std::optional<zmap::Buffer> job = session.next_job()) {
      session.take_share(zmap::work_of(job->take<zmap::Scene>()));
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
