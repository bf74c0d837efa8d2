// Every driver called from several threads at once, on shared inputs and
// private outputs, must give the surfaces a lone call gives, bit for bit.
// Under ThreadSanitizer this also shows that no call touches shared state.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/drivers.hpp"
#include "support/scenes.hpp"

namespace zonaris::test {
namespace {

constexpr int kThreads = 4;
constexpr int kScenes = 30;

// Every driver writes up to four surfaces; all four are compared.
constexpr int kSurfaces = 4;

bool same_bits(const Surfaces& a, const Surfaces& b) {
  for (std::size_t s = 0; s < a.all.size(); ++s) {
    const auto& x = a[s];
    const auto& y = b[s];
    if (x.size() != y.size()) return false;
    if (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0) return false;
  }
  return true;
}

TEST(StressConcurrent, DriversGiveTheSameSurfacesOnEveryThread) {
  const auto& table = drivers();
  struct Job {
    const Driver* driver;
    Scene scene;
    Surfaces alone;
  };
  std::vector<Job> jobs;
  for (int e = 0; e < kScenes; ++e) {
    for (const Driver& driver : table) {
      Scene scene = random_scene(7919u * static_cast<std::uint64_t>(e) + jobs.size());
      Surfaces alone(scene.cells(), kSurfaces);
      driver.library(scene.inputs(driver), alone.outputs());
      jobs.push_back({&driver, std::move(scene), std::move(alone)});
    }
  }

  // Each thread walks the jobs from its own starting point, so different
  // drivers and the same driver overlap in time.
  std::vector<std::vector<char>> agreed(kThreads, std::vector<char>(jobs.size(), 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t step = 0; step < jobs.size(); ++step) {
        const std::size_t e =
            (step + static_cast<std::size_t>(t) * jobs.size() / kThreads) % jobs.size();
        Surfaces out(jobs[e].scene.cells(), kSurfaces);
        jobs[e].driver->library(jobs[e].scene.inputs(*jobs[e].driver), out.outputs());
        agreed[static_cast<std::size_t>(t)][e] = same_bits(jobs[e].alone, out);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t e = 0; e < jobs.size(); ++e) {
      EXPECT_TRUE(agreed[static_cast<std::size_t>(t)][e])
          << jobs[e].driver->name << " on thread " << t << " differs from the lone call (job " << e
          << ")";
    }
  }
}

}  // namespace
}  // namespace zonaris::test
