// What zna_check_samples refuses, and that it names the argument and the
// element; zna_map refuses the same before any cell runs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/scene.hpp"
#include "zonaris_analysis.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three individuals, two data columns (one codominant locus):
//   y
//   1 |  .   2
//   0 |  0   1
//     +--------x
struct Table {
  // The defaults form an accepted quantitative table, so a test that changes one value knows what
  // caused the refusal.
  int kind = ZNA_QUANTITATIVE;
  // Column by column, the three x values before the three y values: individual 1 is at (coords[1],
  // coords[4]) = (1, 0).
  std::vector<double> coords = {0.0, 1.0, 1.0, 0.0, 0.0, 1.0};
  // Also by column: element e belongs to individual e % 3 and column e / 3, so data[4] is row 1,
  // column 1. The NaN at row 2, column 0 is a missing value.
  std::vector<double> data = {0.5, 2.0, kNaN, 1.0, 0.0, 3.5};
  std::vector<int> n_alleles = {3};
  int n_col = 2;
  int minus_one_as_missing = 0;
  zna_map_options options{};
  // While false, check() passes a null pointer for the options and the data are checked without a
  // chosen variable.
  bool with_options = false;

  Table() { zna_map_options_defaults(&options); }
};

// Scores may be 0 or 1, with NaN for missing. The -0.0 is there because it equals 0 but has
// different bits, and must be accepted as a 0.
Table dominant() {
  Table t;
  t.kind = ZNA_DOMINANT;
  t.data = {0.0, 1.0, kNaN, 1.0, -0.0, 0.0};
  return t;
}

// The two columns are the gene copies of one locus: individual 0 has alleles 1 and 3, individual 1
// has 2 and 2, and individual 2 has 0 and NaN, both missing. This matches the allele count of 3.
Table codominant() {
  Table t;
  t.kind = ZNA_CODOMINANT;
  t.data = {1.0, 2.0, 0.0, 3.0, 2.0, kNaN};
  return t;
}

// Passes the table through the C interface and returns the status, with the details in e. The
// struct points into t, which has to live for the length of the call; a temporary does, as it
// lasts until the full expression ends.
int check(const Table& t, zna_error& e) {
  zna_samples s;
  zna_samples_defaults(&s);
  s.kind = t.kind;
  s.n_ind = 3;
  s.n_col = t.n_col;
  s.coords = t.coords.data();
  s.data = t.data.data();
  s.n_alleles = t.n_alleles.data();
  s.minus_one_as_missing = t.minus_one_as_missing;
  return zna_check_samples(&s, t.with_options ? &t.options : nullptr, &e);
}

struct Case {
  const char* name;
  // A function and not a finished table, so that each case builds a fresh one when its turn comes.
  std::function<Table()> make;
  int status;
  const char* argument;
  // Counted from 0, as in the stored table.
  long long row, column;  // -1: not an element
};

// Takes the table by value, so the change applies to a copy and the caller's table stays as it
// was.
Table with(Table t, const std::function<void(Table&)>& change) {
  change(t);
  return t;
}

// Asks for the analysis of one variable, numbered from 1. The allele matters for codominant data;
// the other kinds leave it at 0.
Table variable(Table t, int v, int allele = 0) {
  t.options.analysis = ZNA_VARIABLE;
  t.options.variable = v;
  t.options.allele = allele;
  t.with_options = true;
  return t;
}

TEST(Checks, RefusalsNameTheArgumentAndTheElement) {
  // Just above the square root of the largest double: the value itself, about 1.34e154, is finite,
  // but its square overflows. AcceptedData holds the counterpart, the root itself, which must
  // pass.
  const double huge = std::sqrt(DBL_MAX) * 1.0000001;
  // Expected rows and columns follow from the index changed: data[3] is row 3 % 3 = 0, column 3 /
  // 3 = 1, and coords[4] is individual 1's y, row 1, column 1. Refusals of an argument as a whole
  // have -1 for both.
  const Case cases[] = {
      {"-1 in quantitative data", [] { return with(Table{}, [](Table& t) { t.data[4] = -1.0; }); },
       ZNA_ERR_DATA, "data", 1, 1},
      {"-1 in dominant data", [] { return with(dominant(), [](Table& t) { t.data[2] = -1.0; }); },
       ZNA_ERR_DATA, "data", 2, 0},
      {"dominant score 2", [] { return with(dominant(), [](Table& t) { t.data[3] = 2.0; }); },
       ZNA_ERR_DATA, "data", 0, 1},
      {"dominant score 0.5", [] { return with(dominant(), [](Table& t) { t.data[1] = 0.5; }); },
       ZNA_ERR_DATA, "data", 1, 0},
      {"+inf trait", [] { return with(Table{}, [](Table& t) { t.data[5] = kInf; }); }, ZNA_ERR_DATA,
       "data", 2, 1},
      {"-inf trait", [] { return with(Table{}, [](Table& t) { t.data[0] = -kInf; }); },
       ZNA_ERR_DATA, "data", 0, 0},
      {"square overflows", [=] { return with(Table{}, [=](Table& t) { t.data[1] = -huge; }); },
       ZNA_ERR_DATA, "data", 1, 0},
      {"1e308", [] { return with(Table{}, [](Table& t) { t.data[3] = 1e308; }); }, ZNA_ERR_DATA,
       "data", 0, 1},
      {"infinite allele code",
       [] { return with(codominant(), [](Table& t) { t.data[4] = kInf; }); }, ZNA_ERR_DATA, "data",
       1, 1},
      {"NaN coordinate", [] { return with(Table{}, [](Table& t) { t.coords[4] = kNaN; }); },
       ZNA_ERR_DATA, "coords", 1, 1},
      {"infinite coordinate", [] { return with(Table{}, [](Table& t) { t.coords[2] = kInf; }); },
       ZNA_ERR_DATA, "coords", 2, 0},
      {"odd codominant columns", [] { return with(codominant(), [](Table& t) { t.n_col = 1; }); },
       ZNA_ERR_ARGUMENT, "n_col", -1, -1},
      {"negative allele count",
       [] { return with(codominant(), [](Table& t) { t.n_alleles[0] = -2; }); }, ZNA_ERR_ARGUMENT,
       "n_alleles", -1, -1},
      {"trait 0", [] { return variable(Table{}, 0); }, ZNA_ERR_ARGUMENT, "variable", -1, -1},
      {"trait 3 of 2", [] { return variable(Table{}, 3); }, ZNA_ERR_ARGUMENT, "variable", -1, -1},
      {"dominant locus 3 of 2", [] { return variable(dominant(), 3); }, ZNA_ERR_ARGUMENT,
       "variable", -1, -1},
      {"codominant locus 2 of 1", [] { return variable(codominant(), 2, 1); }, ZNA_ERR_ARGUMENT,
       "variable", -1, -1},
      {"allele absent at the locus", [] { return variable(codominant(), 1, 4); }, ZNA_ERR_ARGUMENT,
       "allele", -1, -1},
      {"allele 0 (the missing code)", [] { return variable(codominant(), 1, 0); }, ZNA_ERR_ARGUMENT,
       "allele", -1, -1},
      {"no individuals' data", [] { return with(Table{}, [](Table& t) { t.n_col = 0; }); },
       ZNA_ERR_ARGUMENT, "n_col", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zna_error e;
    EXPECT_EQ(check(c.make(), e), c.status);
    EXPECT_EQ(e.status, c.status);
    EXPECT_STREQ(e.argument, c.argument);
    EXPECT_EQ(e.row, c.row);
    EXPECT_EQ(e.column, c.column);
    EXPECT_NE(e.message[0], '\0');
  }
}

// Holds the accepted neighbours of the refusals above: the same -1 once it is declared missing,
// the last valid trait number, the highest allele present and the largest value whose square is
// finite.
TEST(Checks, AcceptedData) {
  const Case cases[] = {
      {"quantitative with NaN missing", [] { return Table{}; }, ZNA_OK, "", -1, -1},
      {"-1 accepted when asked",
       [] {
         // The same -1 at the same element is refused in the test above; the flag alone makes the
         // difference.
         return with(Table{}, [](Table& t) {
           t.data[4] = -1.0;
           t.minus_one_as_missing = 1;
         });
       },
       ZNA_OK, "", -1, -1},
      {"dominant -1 accepted when asked",
       [] {
         return with(dominant(), [](Table& t) {
           t.data[4] = -1.0;
           t.minus_one_as_missing = 1;
         });
       },
       ZNA_OK, "", -1, -1},
      {"dominant with -0.0 and NaN", [] { return dominant(); }, ZNA_OK, "", -1, -1},
      {"codominant, allele 3 at locus 1", [] { return variable(codominant(), 1, 3); }, ZNA_OK, "",
       -1, -1},
      {"largest squarable value",
       [] { return with(Table{}, [](Table& t) { t.data[0] = std::sqrt(DBL_MAX); }); }, ZNA_OK, "",
       -1, -1},
      {"trait 2 of 2", [] { return variable(Table{}, 2); }, ZNA_OK, "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zna_error e;
    EXPECT_EQ(check(c.make(), e), ZNA_OK) << e.message;
    // On success the error must not point at an element, so a caller does not pick up a leftover
    // index.
    EXPECT_EQ(e.index, -1);
  }
}

// The table's traits on one cell at the centre of the map.
zonaris::test::MapCall one_cell(const Table& t) {
  zonaris::test::MapCall call;
  call.samples.n_ind = 3;
  call.samples.n_col = 2;
  // The call borrows the table's arrays, so the table must outlive it. Later changes to the
  // table's values are seen by the call, as long as the vectors are not resized.
  call.samples.coords = t.coords.data();
  call.samples.data = t.data.data();
  call.grid_x = {0.5};
  call.grid_y = {0.5};
  return call;
}

TEST(Checks, MapRefusesBeforeWritingAndMessagesAreStatic) {
  Table t = with(Table{}, [](Table& x) { x.data[0] = kInf; });
  zonaris::test::MapCall call = one_cell(t);
  zna_error e;
  EXPECT_EQ(call.run(nullptr, &e), ZNA_ERR_DATA);
  EXPECT_STREQ(e.argument, "data");
  // 99 is the filler for a status not yet written; finding it here shows that the refusal came
  // before any cell was run.
  EXPECT_EQ(call.status[0], 99);

  // Repairs the table that the call still points to, so from here on the data are valid and the
  // refusals must come from the options or outputs.
  t.data[0] = 0.5;
  for (const double bad : {0.0, -1.0, kNaN, kInf}) {
    call.options.bandwidth = bad;
    EXPECT_EQ(call.run(nullptr, &e), ZNA_ERR_ARGUMENT);
    EXPECT_STREQ(e.argument, "bandwidth");
  }
  call.options.bandwidth = 1.0;
  // Calls zna_map directly with its own surfaces, because the null status pointer has to be put in
  // after prepare() has set them up.
  zna_surfaces out = call.prepare();
  out.status = nullptr;
  EXPECT_EQ(zna_map(&call.samples, &call.grid, &call.options, nullptr, &out, &e), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(e.argument, "status");
  // A NULL error is allowed.
  EXPECT_EQ(zna_map(&call.samples, &call.grid, &call.options, nullptr, &out, nullptr),
            ZNA_ERR_ARGUMENT);

  for (int code = -8; code <= 1; ++code) EXPECT_NE(zna_status_message(code), nullptr);
  EXPECT_STREQ(zna_status_message(ZNA_ERR_CANCELLED), "cancelled");
}

// Large data are scanned on the run's threads: the refusal is still the
// first bad value's, also when later parts of the data, scanned by other
// threads, hold others.
TEST(Checks, MapOnThreadsRefusesTheFirstBadValue) {
  const int n = 1000;
  const int columns = 3000;
  std::vector<double> coords(2 * n);
  // Finite, varied coordinates, so that the check gets as far as the data.
  for (int k = 0; k < 2 * n; ++k) coords[static_cast<std::size_t>(k)] = k % 17;
  std::vector<double> data(static_cast<std::size_t>(n) * columns, 0.5);
  // Column 600, row 1, as 600 * 1000 + 1 = 600001. The two infinities lie in columns 1500 and
  // 2999, where another thread may meet them sooner; the lowest index must win, not the first one
  // found.
  data[600'001] = -1.0;
  data[1'500'000] = kInf;
  data[2'999'000] = kInf;
  zonaris::test::MapCall call;
  call.samples.n_ind = n;
  call.samples.n_col = columns;
  call.samples.coords = coords.data();
  call.samples.data = data.data();
  call.grid_x = {0.5};
  call.grid_y = {0.5};
  zna_run_options run;
  zna_run_options_defaults(&run);
  for (const int threads : {1, 4}) {
    run.threads = threads;
    zna_error e;
    EXPECT_EQ(call.run(&run, &e), ZNA_ERR_DATA) << threads;
    EXPECT_STREQ(e.argument, "data");
    EXPECT_EQ(e.index, 600'001) << threads;
    EXPECT_EQ(e.row, 1);
    EXPECT_EQ(e.column, 600);
  }
}

TEST(Checks, OlderCallersStructsAreReadUpToTheirSize) {
  // A caller compiled when zna_map_options ended after `bandwidth`: the
  // fields behind it take their defaults, whatever the memory holds.
  struct OldOptions {
    // The size comes first and tells the library how many bytes the caller's struct really has.
    size_t size;
    int analysis;
    int variable;
    int allele;
    double bandwidth;
  };
  struct Padded {
    OldOptions old;
    // Memory belonging to the test behind the old struct, so that fields read beyond its size
    // would give wrong values here.
    unsigned char garbage[64];
  } p;
  // Filled before the old fields are set. Bytes of 0xff read as NaN in a double and as -1 in an
  // int, so options taken from them would hardly pass for defaults.
  std::memset(&p, 0xff, sizeof p);
  p.old = {sizeof(OldOptions), ZNA_SYSTEMIC, 0, 0, 2.0};
  const Table t;
  zonaris::test::MapCall old = one_cell(t);
  zna_error e;
  ASSERT_EQ(old.run(nullptr, &e, reinterpret_cast<const zna_map_options*>(&p)), ZNA_OK)
      << e.message;
  // The same analysis with today's full struct: defaults everywhere except the bandwidth of 2.
  // Equal bits show that the missing fields were replaced by those defaults.
  zonaris::test::MapCall current = one_cell(t);
  current.options.bandwidth = 2.0;
  ASSERT_EQ(current.run(nullptr, &e), ZNA_OK) << e.message;
  EXPECT_EQ(old.status, current.status);
  EXPECT_EQ(std::memcmp(old.m.data(), current.m.data(), sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(old.a.data(), current.a.data(), sizeof(double)), 0);
}

// An initialiser called on raw memory, as a caller's own struct.
template <class Struct>
std::function<int(void*, size_t)> typed(int (*init)(Struct*, size_t)) {
  // Hides the struct type behind void*, so that initialisers of different structs fit into one
  // table and run through one loop.
  return [init](void* memory, size_t size) { return init(static_cast<Struct*>(memory), size); };
}

TEST(Checks, InitialisersWriteNoBytePastTheCallersStruct) {
  // A caller compiled against an older, shorter struct passes its own size:
  // the defaults fill that much and leave the rest of its memory alone.
  using Init = std::function<int(void*, size_t)>;
  const std::pair<const char*, Init> inits[] = {
      {"run", typed(zna_run_options_init)},
      {"thresholds", typed(zna_support_thresholds_init)},
      {"samples", typed(zna_samples_init)},
      {"selection", typed(zna_selection_init)},
      {"map", typed(zna_map_options_init)},
      {"grid", typed(zna_grid_init)},
      {"surfaces", typed(zna_surfaces_init)},
      {"bandwidth", typed(zna_bandwidth_options_init)},
      {"permutation", typed(zna_permutation_options_init)},
      {"permutation outputs", typed(zna_permutation_outputs_init)},
      {"permutation parts", typed(zna_permutation_parts_init)},
      {"monte carlo", typed(zna_monte_carlo_init)},
      {"bandwidth flatness", typed(zna_bandwidth_flatness_init)}};
  for (const auto& [name, init] : inits) {
    SCOPED_TRACE(name);
    // Raw memory with room to spare behind the structs, aligned to 16 bytes so that a struct can
    // be placed at its start.
    alignas(16) unsigned char memory[1024];
    std::memset(memory, 0xa5, sizeof memory);
    // Room for the size and one int: 12 bytes where size_t has 8. The structs are cut off there,
    // as an older version might be.
    const size_t older = sizeof(size_t) + sizeof(int);
    ASSERT_EQ(init(memory, older), ZNA_OK);
    size_t written;
    // The size is the first member, so it can be read from the raw bytes without knowing the
    // struct; memcpy avoids reading them through another type.
    std::memcpy(&written, memory, sizeof written);
    EXPECT_EQ(written, older);
    // Asserts so that the loop stops at the first byte overwritten and does not report up to a
    // thousand failures.
    for (size_t b = older; b < sizeof memory; ++b) ASSERT_EQ(memory[b], 0xa5) << "byte " << b;
    // The whole struct: its size is the library's, and well inside the room.
    ASSERT_EQ(init(memory, sizeof memory), ZNA_OK);
    std::memcpy(&written, memory, sizeof written);
    // Given more room than it needs, the initialiser must record the struct's real size, not the
    // size passed in, and the byte right behind the struct must still hold the filler.
    EXPECT_LT(written, sizeof memory);
    EXPECT_EQ(memory[written], 0xa5);
    // A struct too short to hold even its size field cannot be described, so one byte less than a
    // size_t is refused, as is a null pointer.
    EXPECT_EQ(init(memory, sizeof(size_t) - 1), ZNA_ERR_ARGUMENT);
    EXPECT_EQ(init(nullptr, sizeof memory), ZNA_ERR_ARGUMENT);
  }
}

}  // namespace
