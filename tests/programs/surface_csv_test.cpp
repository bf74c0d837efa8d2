// The cell tables: the same bytes on any number of threads, every kind of
// value spelled as R and pandas read it, and a write error reported with the
// file's name.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "errors.hpp"
#include "output/run_folder.hpp"
#include "output/surface_csv.hpp"
#include "scratch_folder.hpp"

namespace zmap {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A grid of 30,000 cells (fifteen chunks, most starting inside a grid row,
// and more than one window of them on two or three threads) and a tested surface with support
// columns, whose first cells hold each kind of value: masked, a NaN and infinite values in admitted
// cells, negative values and values with no support or p-value.
struct Scene {
  Grid grid;
  Surface surface;
  std::vector<double> mask;

  Scene() {
    for (int i = 0; i < 100; ++i) grid.x.push_back(-12.5 + 0.1 * i);
    for (int j = 0; j < 300; ++j) grid.y.push_back(1e5 + j / 3.0);
    const std::size_t cells = grid.cells();
    surface.name = "systemic";
    for (auto* column : {&surface.magnitude, &surface.angle, &surface.n_eff, &surface.sites_eff,
                         &surface.rcond, &surface.p, &surface.p_fwer, &surface.q}) {
      column->resize(cells);
    }
    surface.status.resize(cells);
    mask.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) {
      const double v = static_cast<double>(c);
      surface.status[c] = c % 11 == 5   ? status_masked
                          : c % 13 == 7 ? status_unsupported
                                        : status_ok;
      surface.magnitude[c] = v / 7.0;
      surface.angle[c] = -v / 9.0;
      surface.n_eff[c] = c % 17 == 0 ? nan : v * 0.25;
      surface.sites_eff[c] = v / 3.0;
      surface.rcond[c] = 1.0 / (v + 1.0);
      surface.p[c] = c % 5 == 0 ? nan : 1.0 / (1.0 + static_cast<double>(c % 100));
      surface.p_fwer[c] = 1e-300 * v;
      surface.q[c] = 0.5;
      mask[c] = surface.status[c] == status_masked ? 0.0 : 1.0;
    }
    surface.magnitude[1] = nan;
    surface.angle[1] = inf;
    surface.magnitude[2] = -inf;
    surface.rcond[2] = inf;
  }
};

std::string bytes(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The table written on `threads` threads into `folder`/`sub`.
std::string table(const ScratchFolder& folder, const std::string& sub, const Scene& scene,
                  bool grid_only, unsigned threads) {
  RunFolder out(folder.path(sub), nullptr, [](const std::string&) {});
  out.create();
  const std::string name = grid_only ? "grid.csv" : "systemic.csv";
  if (grid_only) {
    write_grid_csv(out, name, scene.grid, scene.mask, threads);
  } else {
    write_surface_csv(out, name, scene.grid, scene.surface, threads);
  }
  out.commit(RunManifest{});
  return bytes(folder.path(sub + "/" + name));
}

TEST(SurfaceCsv, SameBytesOnAnyNumberOfThreads) {
  const Scene scene;
  const ScratchFolder folder("zonaris-surface-csv");
  for (const bool grid_only : {false, true}) {
    const std::string one = table(folder, "one", scene, grid_only, 1);
    ASSERT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + 100 * 300);
    for (const unsigned threads : {2u, 3u, 8u}) {
      const std::string sub = std::to_string(grid_only) + "-" + std::to_string(threads);
      EXPECT_TRUE(table(folder, sub, scene, grid_only, threads) == one)
          << (grid_only ? "grid.csv" : "systemic.csv") << " differs on " << threads << " threads";
    }
  }
}

TEST(SurfaceCsv, EveryKindOfValueSpelledAsRAndPandasReadIt) {
  const Scene scene;
  const ScratchFolder folder("zonaris-surface-csv");
  std::istringstream lines(table(folder, "t", scene, false, 3));
  const std::vector<std::string> expected = {
      "i,j,x,y,magnitude,angle,status,n_eff,sites_eff,rcond,p,p_fwer,q",
      "0,0,-12.5,1e+05,0,-0,0,NA,0,1,NA,0,0.5",
      "1,0,-12.4,1e+05,NaN,Inf,0,0.25,0.3333333333333333,0.5,0.5,1e-300,0.5",
      "2,0,-12.3,1e+05,-Inf,-0.2222222222222222,0,0.5,0.6666666666666666,Inf,0.3333333333333333,"
      "2e-300,0.5",
      "3,0,-12.2,1e+05,0.42857142857142855,-0.3333333333333333,0,0.75,1,0.25,0.25,3e-300,0.5",
      "4,0,-12.1,1e+05,0.5714285714285714,-0.4444444444444444,0,1,1.3333333333333333,0.2,0.2,"
      "4e-300,0.5",
      "5,0,-12,1e+05,NA,NA,1,1.25,1.6666666666666667,0.16666666666666666,NA,5e-300,0.5",
      "6,0,-11.9,1e+05,0.8571428571428571,-0.6666666666666666,0,1.5,2,0.14285714285714285,"
      "0.14285714285714285,6e-300,0.5",
      "7,0,-11.8,1e+05,NA,NA,2,1.75,2.3333333333333335,0.125,0.125,7e-300,0.5",
  };
  for (const std::string& want : expected) {
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, want);
  }
}

// The file system refuses to let the table grow past a few kilobytes (in a
// child process, whose limit is its own): the run fails with the file's name.
TEST(SurfaceCsv, WriteErrorNamesTheFile) {
  const Scene scene;
  const ScratchFolder folder("zonaris-surface-csv");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &small);
    RunFolder out(folder.path("full"), nullptr, [](const std::string&) {});
    try {
      out.create();
      write_surface_csv(out, "systemic.csv", scene.grid, scene.surface, 3);
    } catch (const Failure& f) {
      const std::string message = f.what();
      _exit(message.find(folder.path("full/systemic.csv") + ": write failed") == 0 ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error; 2: the message does not name the file";
}

}  // namespace
}  // namespace zmap
