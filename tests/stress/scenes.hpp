// Random maps of every size the drivers take, from nothing (no individual, an
// empty grid) to a few dozen individuals on a 10 x 10 grid, and a table that
// runs each of the ten grid drivers on one.
#ifndef ZONARIS_TESTS_STRESS_SCENES_HPP
#define ZONARIS_TESTS_STRESS_SCENES_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zonaris::stress {

struct Scene {
  int n_ind = 0;
  int n_x = 0;
  int n_y = 0;
  int n_var = 0;   // traits or dominant loci
  int n_col = 0;   // codominant columns, possibly odd
  int number = 1;  // trait or locus of the single-variable drivers, possibly < 1
  int allele = 1;
  double bandwidth = 1.0;
  std::vector<double> coords, grid_x, grid_y, mask, dist;
  std::vector<double> traits, scores, genotypes;
  std::vector<int> n_alleles;

  std::size_t cells() const;
  bool any_admitted() const;
  // The same individuals and variables on a one-cell grid at (grid_x[0],
  // grid_y[0]) with the first cell's distances, admitted.
  Scene one_cell() const;
};

Scene random_scene(std::uint64_t seed);

// Up to four output surfaces, n_x * n_y doubles each.
struct Outputs {
  explicit Outputs(std::size_t cells) : surfaces(4, std::vector<double>(cells, 0.0)) {}
  double* operator[](std::size_t s) { return surfaces[s].data(); }
  std::vector<std::vector<double>> surfaces;
};

struct Driver {
  const char* name;
  void (*run)(const Scene& scene, Outputs& out);
};

// The ten grid drivers, in a fixed order.
const std::vector<Driver>& drivers();

}  // namespace zonaris::stress

#endif
