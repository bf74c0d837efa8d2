// Single-variable grid drivers on small random maps, with trait and locus
// numbers of any value the data allows (zero, negative, INT_MIN, the last
// column) and any allele code.
//
// Every output starts as the sentinel and must be written in every cell:
// 0.0 where the mask excludes the cell, the variable's magnitude and direction
// where it admits it, or the failure mark (-1.0, -3.1415926) there. The
// surfaces must equal the plain reference's, and no column of `data` but the
// chosen one (or pair), nor any excluded cell's distances, may be read.
#include <cstdint>
#include <limits>

#include "support/checks.hpp"
#include "support/drivers.hpp"
#include "support/fuzz_input.hpp"
#include "support/kernel_paths.hpp"
#include "support/scene.hpp"

namespace {

using namespace zonaris::fuzz;

// quantit, codom, dom, codom_rg, dom_rg
constexpr int kDrivers = 5;

constexpr double kFailedAngle = -3.1415926;

// A 1-based column number no larger than `columns`: usually a real one,
// sometimes zero, negative or INT_MIN.
int number_within(Input& in, int columns) {
  if (columns >= 1 && in.chance(85)) return in.in_range(1, columns);
  switch (in.pick(3)) {
    case 0: return 0;
    case 1: return in.in_range(-3, -1);
    default: return std::numeric_limits<int>::min();
  }
}

void expect_cells_written(const Scene& s, const zonaris::test::Surfaces& out, int count) {
  for (std::size_t c = 0; c < s.cells(); ++c) {
    const bool admitted = s.mask[c] == 1.0;
    // The surfaces come in (magnitude, angle) pairs.
    for (int p = 0; p < count; p += 2) {
      const double m = out[static_cast<std::size_t>(p)][c];
      const double a = out[static_cast<std::size_t>(p) + 1][c];
      expect(!is_sentinel(m) && !is_sentinel(a), "single-variable driver left a cell unwritten");
      if (!admitted) {
        expect(bits(m) == 0 && bits(a) == 0, "an excluded cell must read 0.0 in every output");
      } else if (m == -1.0) {
        expect(a == kFailedAngle, "a failed cell must have angle -3.1415926");
      } else {
        expect(m >= 0.0 || std::isnan(m), "magnitude negative but not the failure mark");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Input in(bytes, size);
  // The five single-variable drivers follow the systemic ones in the table,
  // in the order of the enum.
  const zonaris::test::Driver& call =
      zonaris::test::drivers()[5 + static_cast<std::size_t>(in.pick(kDrivers))];
  Scene s = make_scene(in);
  const bool codominant = call.kind == zonaris::test::Kind::codominant;
  const std::size_t n = s.individuals();

  // Columns of data: traits, dominant loci, or two per codominant locus.
  const int n_loci = in.in_range(0, 4);
  const std::size_t n_columns = static_cast<std::size_t>(codominant ? 2 * n_loci : n_loci);
  Ints n_alleles(codominant ? static_cast<std::size_t>(n_loci) : 0);
  for (std::size_t l = 0; l < n_alleles.size(); ++l) n_alleles[l] = in.in_range(1, 4);
  Doubles data(n * n_columns);
  if (codominant) {
    fill_genotypes(in, data, n, n_alleles);
  } else {
    for (std::size_t e = 0; e < data.size(); ++e) {
      data[e] = call.kind == zonaris::test::Kind::quantitative ? in.observation() : in.score();
    }
  }
  const int number = number_within(in, n_loci);
  int allele;
  switch (in.pick(4)) {
    case 0: allele = in.any_int(); break;
    case 1: allele = in.in_range(-1, 1); break;
    default: allele = in.in_range(1, 12); break;
  }

  Unchanged inputs;
  inputs.watch(s);
  inputs.watch(data, "data written");

  zonaris::test::Inputs args = s.inputs();
  args.data = data.data();
  args.number = number;
  args.allele = allele;
  const int surfaces = call.outputs;
  zonaris::test::Surfaces expected = unwritten(s.cells(), surfaces);
  call.reference(args, expected.outputs());

  // Every kernel path, with a block size drawn from the input's length (no
  // input byte is spent on it, so the committed corpora keep their meaning).
  zonaris::test::on_every_kernel_path(static_cast<int>(size % 4), [&](const char*) {
    zonaris::test::Surfaces actual = unwritten(s.cells(), surfaces);
    // Only the chosen column (a codominant locus: its two columns) is data to
    // read, and none at all for a number below 1.
    const std::size_t width = codominant ? 2 : 1;
    if (number >= 1) {
      const std::size_t first = n * width * static_cast<std::size_t>(number - 1);
      data.forbid(0, first);
      data.forbid(first + n * width, data.size());
    } else {
      data.forbid_all();
    }
    if (call.distance) s.forbid_excluded_distances();
    call.library(args, actual.outputs());
    data.allow_all();
    s.dist.allow_all();

    inputs.check();
    expect_same(expected, actual, "single-variable driver differs from the reference");
    expect_cells_written(s, actual, surfaces);
  });
  return 0;
}
