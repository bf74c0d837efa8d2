// The driver table of the harness: the ten grid drivers and the three
// systemic summaries, each callable through the library and through the
// plain reference from one set of arguments. Every suite (unit, fast-path,
// stress, allocation failure, fixtures, CLI tiling, bench, fuzz) calls the
// drivers through this table, so an argument list is written once.
//
// The table names the library only through its C header: each executable
// links the build that answers it (see tests/CMakeLists.txt).
#ifndef ZONARIS_TESTS_SUPPORT_DRIVERS_HPP
#define ZONARIS_TESTS_SUPPORT_DRIVERS_HPP

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace zonaris::test {

enum class Kind { quantitative, dominant, codominant };

// The arguments of one grid driver call. Counts are held by value here and
// passed by address, as the library takes them.
struct Inputs {
  const double* coords = nullptr;
  const double* data = nullptr;  // traits, dominant scores or genotypes
  const double* grid_x = nullptr;
  const double* grid_y = nullptr;
  const double* mask = nullptr;
  const double* dist = nullptr;  // read by the distance drivers only
  const int* n_alleles = nullptr;
  int n_ind = 0;
  int n_x = 0;
  int n_y = 0;
  int n_columns = 0;  // n_var, or n_col of genotypes
  double bandwidth = 1.0;
  int number = 1;  // trait or locus of a single-variable driver
  int allele = 1;  // allele code of a single-variable codominant driver
};

// The map's part of a call: individuals, grid, mask and distances; the caller
// adds the data and its counts.
Inputs map_inputs(const double* coords, int n_ind, const double* grid_x, int n_x,
                  const double* grid_y, int n_y, const double* mask, const double* dist,
                  double bandwidth);

// Output surfaces: magnitude and angle, then for the dominant single-variable
// drivers the band-absent pair.
using Outputs = std::array<double*, 4>;

// Output storage as a caller hands it over: `count` surfaces of `cells`
// doubles, every one `fill`.
struct Surfaces {
  Surfaces(std::size_t cells, int count, double fill = 0.0)
      : all(static_cast<std::size_t>(count), std::vector<double>(cells, fill)) {}
  // Pointers for a call; surfaces past `count` are null.
  Outputs outputs() {
    Outputs o{};
    for (std::size_t s = 0; s < all.size() && s < o.size(); ++s) o[s] = all[s].data();
    return o;
  }
  std::vector<double>& operator[](std::size_t s) { return all[s]; }
  const std::vector<double>& operator[](std::size_t s) const { return all[s]; }
  std::vector<std::vector<double>> all;
};

struct Driver {
  const char* name;
  Kind kind;
  bool systemic;  // a wombling_* driver, else a single-variable one
  bool distance;  // weights from `dist`
  int outputs;    // surfaces written: 2 or 4
  void (*library)(const Inputs&, const Outputs&);
  void (*reference)(const Inputs&, const Outputs&);
};

// The ten grid drivers, in the order of the public header.
const std::vector<Driver>& drivers();
// The driver of that name; throws std::invalid_argument for an unknown one.
const Driver& driver(const std::string& name);
// The driver for a kind and family, as the command-line program chooses it.
const Driver& driver(Kind kind, bool systemic, bool distance);

// The arguments of one summary call: `n_columns` is n_var, or n_col with
// `n_alleles_total` and `n_alleles` for genotypes.
struct SummaryInputs {
  const double* data = nullptr;
  const double* slopes = nullptr;
  const int* n_alleles = nullptr;
  int n_ind = 0;
  int n_columns = 0;
  int n_alleles_total = 0;
};

SummaryInputs summary_inputs(const double* data, int n_ind, int n_columns, const double* slopes,
                             const int* n_alleles = nullptr, int n_alleles_total = 0);

struct Summary {
  const char* name;
  Kind kind;
  double* (*library)(const SummaryInputs&);
  double* (*reference)(const SummaryInputs&);
};

// systemic_quantit, systemic_aflp and systemic_codo, in that order.
const std::vector<Summary>& summaries();
const Summary& summary(Kind kind);

}  // namespace zonaris::test

#endif
