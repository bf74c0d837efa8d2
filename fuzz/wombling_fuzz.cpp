// Systemic grid drivers on small random maps: random masks, NaN and infinite
// coordinates, data and distances, negative or zero bandwidths, odd column
// counts and allele counts of zero or below.
//
// Both surfaces start as the sentinel. Afterwards the library's surfaces must
// equal the plain reference's bit for bit (NaN payloads aside), an excluded
// cell must still hold the sentinel in both, and an evaluated cell must hold a
// systemic value (never negative, or NaN) with its angle, or a result code
// with its angle untouched.
#include <cstdint>
#include <limits>

#include "support/checks.hpp"
#include "support/drivers.hpp"
#include "support/fuzz_input.hpp"
#include "support/kernel_paths.hpp"
#include "support/scene.hpp"

namespace {

using namespace zonaris::fuzz;

// quantit, aflp, codo, aflp_rg, codo_rg
constexpr int kDrivers = 5;

bool is_result_code(double m) {
  return m == -1.0 || m == -2.0 || m == -3.0 || m == -4.0 || m == -5.0 || m == -6.0;
}

void expect_cells_follow_the_mask(const Scene& s, const zonaris::test::Surfaces& out) {
  const std::vector<double>& magnitude = out[0];
  const std::vector<double>& angle = out[1];
  for (std::size_t c = 0; c < s.cells(); ++c) {
    if (!(s.mask[c] == 1.0)) {
      expect(is_sentinel(magnitude[c]) && is_sentinel(angle[c]),
             "systemic driver wrote a cell the mask excludes");
      continue;
    }
    expect(!is_sentinel(magnitude[c]),
           "systemic driver left an admitted cell's magnitude unwritten");
    if (is_result_code(magnitude[c])) {
      expect(is_sentinel(angle[c]), "systemic driver wrote the angle of a failed cell");
    } else {
      expect(magnitude[c] >= 0.0 || std::isnan(magnitude[c]),
             "systemic value negative but no result code");
      expect(!is_sentinel(angle[c]), "systemic driver left a computed cell's angle unwritten");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Input in(bytes, size);
  // The five systemic drivers lead the table, in the order of the enum.
  const zonaris::test::Driver& call =
      zonaris::test::drivers()[static_cast<std::size_t>(in.pick(kDrivers))];
  Scene s = make_scene(in);
  const bool codominant = call.kind == zonaris::test::Kind::codominant;

  // n_var for traits and dominant loci, n_col for genotypes.
  const int n_var =
      in.chance(90) ? in.in_range(codominant ? 0 : 1, codominant ? 7 : 4) : in.count(0, 0);
  const int n_loci = codominant && n_var >= 2 ? n_var / 2 : 0;
  Ints n_alleles(static_cast<std::size_t>(n_loci));
  for (std::size_t l = 0; l < n_alleles.size(); ++l) {
    n_alleles[l] = in.chance(92) ? in.in_range(1, 5) : in.in_range(-2, 0);
  }
  Doubles data(elements(s.n_ind, n_var));
  if (codominant) {
    fill_genotypes(in, data, s.individuals(), n_alleles);
  } else {
    for (std::size_t e = 0; e < data.size(); ++e) {
      data[e] = call.kind == zonaris::test::Kind::quantitative ? in.observation() : in.score();
    }
  }

  Unchanged inputs;
  inputs.watch(s);
  inputs.watch(data, "data written");
  inputs.watch(n_alleles, "n_alleles written");

  zonaris::test::Inputs args = s.inputs();
  args.data = data.data();
  args.n_alleles = n_alleles.data();
  args.n_columns = n_var;
  zonaris::test::Surfaces expected = unwritten(s.cells(), 2);
  call.reference(args, expected.outputs());

  // Every kernel path, with a block size drawn from the input's length (no
  // input byte is spent on it, so the committed corpora keep their meaning).
  zonaris::test::on_every_kernel_path(static_cast<int>(size % 4), [&](const char*) {
    zonaris::test::Surfaces actual = unwritten(s.cells(), 2);
    // What the library must not read: an odd last genotype column, the grid
    // of a distance-based driver, the distances of excluded cells.
    if (codominant) data.forbid(2 * s.individuals() * n_alleles.size(), data.size());
    if (call.distance) {
      s.grid_x.forbid_all();
      s.grid_y.forbid_all();
      s.forbid_excluded_distances();
    }
    call.library(args, actual.outputs());
    data.allow_all();
    s.grid_x.allow_all();
    s.grid_y.allow_all();
    s.dist.allow_all();

    inputs.check();
    expect_same(expected, actual, "systemic driver differs from the reference");
    expect_cells_follow_the_mask(s, actual);
  });
  return 0;
}
