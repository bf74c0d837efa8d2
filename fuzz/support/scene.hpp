// A small map for the grid drivers drawn from the fuzzer's bytes:
// individuals, grid, mask and distances in exact-size heap arrays that can be
// poisoned, and sentinel-filled output surfaces. The calls themselves go
// through the tests' driver table (tests/support/drivers.hpp).
#ifndef ZONARIS_FUZZ_SUPPORT_SCENE_HPP
#define ZONARIS_FUZZ_SUPPORT_SCENE_HPP

#include <cstddef>
#include <vector>

#include "support/checks.hpp"
#include "support/drivers.hpp"
#include "support/fuzz_input.hpp"

namespace zonaris::fuzz {

struct Scene {
  int n_ind;
  int n_x;
  int n_y;
  double bandwidth;
  Doubles coords;
  Doubles grid_x;
  Doubles grid_y;
  Doubles mask;
  Doubles dist;

  std::size_t cells() const { return elements(n_x, n_y); }
  std::size_t individuals() const { return elements(n_ind); }

  // The map's arguments of a driver call; data and counts are the caller's.
  test::Inputs inputs() const {
    return test::map_inputs(coords.data(), n_ind, grid_x.data(), n_x, grid_y.data(), n_y,
                            mask.data(), dist.data(), bandwidth);
  }

  // Only the distance columns of admitted cells may be read.
  void forbid_excluded_distances() {
    const std::size_t n = individuals();
    for (std::size_t c = 0; c < cells(); ++c) {
      if (!(mask[c] == 1.0)) dist.forbid(n * c, n);
    }
  }
};

inline Scene make_scene(Input& in) {
  const int n_ind = in.chance(90) ? in.in_range(1, 10) : in.count(0, 0);
  const int n_x = in.chance(92) ? in.in_range(1, 5) : in.count(0, 0);
  const int n_y = in.chance(92) ? in.in_range(1, 5) : in.count(0, 0);
  Scene s{n_ind,
          n_x,
          n_y,
          in.bandwidth(),
          Doubles(elements(n_ind, 2)),
          Doubles(elements(n_x)),
          Doubles(elements(n_y)),
          Doubles(elements(n_x, n_y)),
          Doubles(elements(n_ind, n_x, n_y))};
  for (std::size_t e = 0; e < s.coords.size(); ++e) s.coords[e] = in.ordinary(-10.0, 10.0);
  for (std::size_t e = 0; e < s.grid_x.size(); ++e) s.grid_x[e] = in.ordinary(-10.0, 10.0);
  for (std::size_t e = 0; e < s.grid_y.size(); ++e) s.grid_y[e] = in.ordinary(-10.0, 10.0);
  for (std::size_t e = 0; e < s.mask.size(); ++e) s.mask[e] = in.mask();
  for (std::size_t e = 0; e < s.dist.size(); ++e) s.dist[e] = in.ordinary(0.0, 25.0);
  return s;
}

// Codominant genotypes: two columns per locus, codes numbered on from locus
// to locus; a column past the last locus gets any value.
inline void fill_genotypes(Input& in, Doubles& data, std::size_t n_ind, const Ints& n_alleles) {
  double first = 1.0;
  for (std::size_t l = 0; l < n_alleles.size(); ++l) {
    for (std::size_t e = 2 * n_ind * l; e < 2 * n_ind * (l + 1); ++e) {
      data[e] = in.allele_code(first, n_alleles[l]);
    }
    first += n_alleles[l];
  }
  for (std::size_t e = 2 * n_ind * n_alleles.size(); e < data.size(); ++e) data[e] = in.value();
}

// Output surfaces as the caller hands them over: every cell the sentinel.
inline test::Surfaces unwritten(std::size_t cells, int count) {
  return test::Surfaces(cells, count, sentinel());
}

inline void expect_same(const test::Surfaces& expected, const test::Surfaces& actual,
                        const char* what) {
  for (std::size_t s = 0; s < actual.all.size(); ++s) {
    expect_same(expected[s].data(), actual[s].data(), actual[s].size(), what);
  }
}

// Every input of a driver call, to be checked unchanged afterwards.
class Unchanged {
 public:
  void watch(const Doubles& a, const char* what) { doubles_.push_back({&a, a.snapshot(), what}); }
  void watch(const Ints& a, const char* what) { ints_.push_back({&a, a.snapshot(), what}); }
  // Every array of the map.
  void watch(const Scene& s) {
    watch(s.coords, "coords written");
    watch(s.grid_x, "grid_x written");
    watch(s.grid_y, "grid_y written");
    watch(s.mask, "mask written");
    watch(s.dist, "dist written");
  }
  void check() const {
    for (const auto& w : doubles_) w.array->expect_unchanged(w.before, w.what);
    for (const auto& w : ints_) w.array->expect_unchanged(w.before, w.what);
  }

 private:
  template <class T>
  struct Watched {
    const Array<T>* array;
    std::vector<T> before;
    const char* what;
  };
  std::vector<Watched<double>> doubles_;
  std::vector<Watched<int>> ints_;
};

}  // namespace zonaris::fuzz

#endif
