// Boundary objects: each permutation's largest mass and every object's
// fields against a brute-force loop over the exported driver (each
// permutation's z map written out, its groups found by a flood fill here),
// the same bits for any thread count, tile size and split into batches, and
// the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <string>
#include <vector>

#include "analysis/permutation/engine.hpp"
#include "analysis/permutation/generator.hpp"
#include "analysis/permutation/null_distribution.hpp"
#include "support/analysis_samples.hpp"
#include "support/bits.hpp"
#include "support/brute_slopes.hpp"
#include "support/drivers.hpp"
#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// A systemic codominant test over an n x n grid of spacing 10 / n that also
// asks for the permutations' largest masses.
struct ObjectsCall {
  // Scene data are held by value, and every buffer below lives in this object. After run() the C
  // structs point into these vectors, so use the call where it was built: in a copy, the structs
  // would still point at the original's memory.
  Scene sample;
  int n;
  // The same n coordinates serve both axes; cell c stands at column c % n and row c / n.
  std::vector<double> grid;
  zna_samples samples;
  zna_grid g;
  zna_map_options options;
  zna_permutation_options permutation;
  zna_run_options run_options;
  zna_error error;
  std::vector<double> m, a, p, p_fwer, q, z, masses;
  std::vector<std::int32_t> status;
  zna_permutation_outputs outputs;
  bool with_masses = true;
  // A band of rows first_row..first_row + rows - 1 alone (rows 0: all), handing
  // its raised cells on, as a part of the grid.
  int first_row = 0, rows = 0;
  std::vector<long long> raised_counts, raised_cells;
  std::vector<double> raised_z;
  // Borrowed, not owned: whatever it points to must outlive run().
  zna_boundaries* own_objects = nullptr;  // the test's own objects, if asked for

  // Builds a single-threaded call with cell centres as grid points. The seed is fixed, so two
  // calls with the same scene and the same number of permutations draw the same permutations; the
  // tests that compare separate runs bit for bit depend on that. Tests change options and fields
  // after this and before run().
  ObjectsCall(Scene s, int grid_size, long long permutations, double u)
      : sample(std::move(s)), n(grid_size) {
    // For n = 12 the coordinates run from 10 * 0.5 / 12 = 0.4167 to 10 * 11.5 / 12 = 9.5833, half
    // a cell in from either edge.
    for (int i = 0; i < n; ++i) grid.push_back(10.0 * (i + 0.5) / n);
    zna_samples_defaults(&samples);
    zna_grid_defaults(&g);
    zna_map_options_defaults(&options);
    zna_permutation_options_defaults(&permutation);
    zna_run_options_defaults(&run_options);
    options.bandwidth = 1.5;
    permutation.permutations = permutations;
    permutation.seed = 11;
    permutation.cluster_z = u;
    run_options.threads = 1;
  }

  // Points the C structs at the current fields and starts the test. Pointers and buffer sizes are
  // worked out anew here, so options, rows or own_objects may change between two runs of one
  // object.
  int run() {
    samples = zna_samples_of(sample, Kind::codominant);
    g.n_x = n;
    g.n_y = rows > 0 ? rows : n;
    g.grid_x = grid.data();
    // A band uses the same y coordinates, entered further in: first_row 5 with rows 7 covers rows
    // 5 to 11 of a 12-row grid. The library then sees a grid of its own and numbers the band's
    // cells from 0.
    g.grid_y = grid.data() + first_row;
    const auto cells = static_cast<std::size_t>(g.n_x * g.n_y);
    // 7.0 and, for the status, 99 are fillers. No p or q value can be 7, so a cell the library
    // left unwritten shows up in the comparisons.
    for (auto* v : {&m, &a, &p, &p_fwer, &q, &z}) v->assign(cells, 7.0);
    masses.assign(static_cast<std::size_t>(permutation.permutations), 7.0);
    status.assign(cells, 99);
    zna_surfaces out;
    zna_surfaces_defaults(&out);
    out.magnitude = m.data();
    out.angle = a.data();
    out.status = status.data();
    zna_permutation_outputs_defaults(&outputs);
    outputs.p = p.data();
    outputs.p_fwer = p_fwer.data();
    outputs.q = q.data();
    outputs.studentised = z.data();
    // With a null pointer the masses are not asked for, and the vector keeps its filler of 7.0.
    outputs.largest_masses = with_masses ? masses.data() : nullptr;
    outputs.boundaries = own_objects;
    if (rows > 0) {
      // The lambda captures nothing, as a C function pointer requires, and reaches the object
      // through the user pointer. Its second argument is not read: counts, cells and values are
      // appended in the order of the calls, and BandsTestedApart relies on that order. There is no
      // lock, so the calls must not overlap.
      outputs.raised_cells = [](void* user, long long, const long long* c, const double* t,
                                long long count) {
        auto& self = *static_cast<ObjectsCall*>(user);
        self.raised_counts.push_back(count);
        for (long long e = 0; e < count; ++e) {
          // Shifts the band's own cell number to the whole grid's: cell 3 of a band starting at
          // row 5 of a 12-wide grid becomes 3 + 12 * 5 = 63.
          self.raised_cells.push_back(c[e] + static_cast<long long>(self.n) * self.first_row);
          self.raised_z.push_back(t[e]);
        }
      };
      outputs.raised_user = this;
    }
    return zna_permutation_test(&samples, &g, &options, &permutation, &run_options, &out, &outputs,
                                &error);
  }

  // Describes the finished run as input for zna_boundary_objects. The struct borrows this object's
  // vectors, so run() must have succeeded first, with with_masses left on; otherwise the masses
  // would be fillers. A null object_of_cell asks for no cell labels.
  zna_boundaries boundaries(zna_boundary_object* objects, long long capacity,
                            std::int32_t* object_of_cell) const {
    zna_boundaries b;
    zna_boundaries_defaults(&b);
    b.cluster_z = permutation.cluster_z;
    b.magnitude = m.data();
    b.angle = a.data();
    b.studentised = z.data();
    b.p_fwer = p_fwer.data();
    b.q = q.data();
    b.largest_masses = masses.data();
    b.permutations = permutation.permutations;
    b.objects = objects;
    b.capacity = capacity;
    b.object_of_cell = object_of_cell;
    return b;
  }

  // Every permutation's z map, written out: the exported driver on the
  // permuted sample, each tested cell's statistic studentised by its mean
  // and sd over the m permutations, NaN where the map has no value.
  std::vector<std::vector<double>> permuted_z_maps() const {
    namespace permutation_ns = analysis::permutation;
    const auto cells = static_cast<std::size_t>(n * n);
    const auto n_ind = static_cast<std::size_t>(sample.n_ind);
    const test::Driver& wombling_codo = test::driver("wombling_codo");
    const std::vector<double> every_cell(cells, 1.0);
    test::Inputs in =
        test::map_inputs(sample.coords.data(), sample.n_ind, grid.data(), n, grid.data(), n,
                         every_cell.data(), nullptr, options.bandwidth);
    in.n_columns = sample.n_col;
    in.n_alleles = sample.n_alleles.data();
    // Permutations, moments and studentising use the library's own classes, so agreement here
    // tests the driver passes, the grouping and the masses, not the drawing of permutations.
    const permutation_ns::Shuffler shuffler(sample.n_ind);
    std::vector<int> source(n_ind);
    std::vector<double> permuted(sample.genotypes.size());
    std::vector<std::vector<double>> statistic;
    // Permutations are numbered from 1, and the number together with the seed picks the shuffle.
    // Starting at 0 would compare different permutations.
    for (long long k = 1; k <= permutation.permutations; ++k) {
      shuffler.permutation(permutation.seed, static_cast<std::uint64_t>(k), source.data());
      // Data are stored column by column: e % n_ind is the individual and e / n_ind the column. An
      // individual takes all columns from one source, so genotypes stay whole and only their
      // places are exchanged. With 60 individuals, e = 125 is individual 5 in column 2 and reads
      // element source[5] + 120.
      for (std::size_t e = 0; e < permuted.size(); ++e)
        permuted[e] =
            sample.genotypes[static_cast<std::size_t>(source[e % n_ind]) + n_ind * (e / n_ind)];
      in.data = permuted.data();
      test::Surfaces out(cells, 4);
      wombling_codo.library(in, out.outputs());
      statistic.push_back(out[0]);
    }
    // Cells without a value stay NaN. NaN >= u is false, so such a cell can neither start a group
    // nor join two others.
    std::vector<std::vector<double>> z_maps(statistic.size(), std::vector<double>(cells, kNaN));
    for (std::size_t c = 0; c < cells; ++c) {
      // Reads the status of the last run(), which must therefore have come first.
      if (status[c] != ZNA_CELL_VALUE) continue;
      // A cell's mean and sd need all the permutations, so the statistics are collected for the
      // whole run before the first one is studentised. They are added in permutation order because
      // the masses built on them are compared to the last bit.
      permutation_ns::Moments moments;
      for (const auto& s : statistic) moments.add(s[c]);
      for (std::size_t k = 0; k < statistic.size(); ++k)
        z_maps[k][c] = permutation_ns::studentise(statistic[k][c], moments.mean(), moments.sd());
    }
    return z_maps;
  }
};

// A group found by a breadth-first flood fill over the 8 neighbours.
struct Group {
  std::vector<std::size_t> cells;  // ascending
  // Sum of z - u over the cells, not of z itself: cells at 1.7 and 2.1 with u = 1.5 give 0.2 + 0.6
  // = 0.8.
  double mass = 0.0;
};

// Finds the groups of touching cells with z >= u on an n x n map and returns them by falling mass.
// Scanning starts in ascending order, so a group is discovered at its smallest cell, which the
// stable sort relies on to break ties. A cell exactly at u belongs to a group but adds nothing to
// its mass; a map with no raised cell gives an empty list.
std::vector<Group> flood_fill(const std::vector<double>& z, int n, double u) {
  std::vector<char> done(z.size(), 0);
  std::vector<Group> groups;
  for (std::size_t start = 0; start < z.size(); ++start) {
    // Written as !(z >= u) and not z < u, so that NaN cells are skipped as well.
    if (done[start] != 0 || !(z[start] >= u)) continue;
    Group g;
    std::queue<std::size_t> open;
    open.push(start);
    // Marked when queued, not when taken out; otherwise several neighbours could queue the same
    // cell and its mass would count more than once.
    done[start] = 1;
    while (!open.empty()) {
      const std::size_t c = open.front();
      open.pop();
      g.cells.push_back(c);
      const int i = static_cast<int>(c) % n, j = static_cast<int>(c) / n;
      // Clamping the column and row separately keeps groups from wrapping round the map's edge.
      // With n = 12, cells 11 and 12 follow each other in memory but are the end of row 0 and the
      // start of row 1, so they do not touch.
      for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, n - 1); ++ni) {
        for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, n - 1); ++nj) {
          const auto d = static_cast<std::size_t>(ni + n * nj);
          if (done[d] == 0 && z[d] >= u) {
            done[d] = 1;
            open.push(d);
          }
        }
      }
    }
    // The sum must be taken in ascending cell order, not in the order of the fill: floating-point
    // addition depends on order, and the mass is compared bit for bit.
    std::sort(g.cells.begin(), g.cells.end());
    for (const std::size_t c : g.cells) g.mass += z[c] - u;
    groups.push_back(g);
  }
  // Largest first; ties by the smaller first cell (groups start in cell order).
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& x, const Group& y) { return x.mass > y.mass; });
  return groups;
}

// A map without a raised cell has mass 0, not a missing value, so every permutation contributes
// one number to the null distribution.
double largest_mass(const std::vector<double>& z, int n, double u) {
  const std::vector<Group> groups = flood_fill(z, n, u);
  return groups.empty() ? 0.0 : groups.front().mass;
}

// Runs one call, rebuilds its masses and objects by brute force, then obtains the same objects by
// two other routes: from within the permutation test, and with room for just one object.
TEST(BoundaryObjects, MassesAndObjectsAreThoseOfAFloodFillOverThePermutationsZMaps) {
  constexpr double u = 1.5;
  ObjectsCall call(two_populations(60, 5), 12, 39, u);
  call.options.bandwidth = 0.8;
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
  const std::vector<std::vector<double>> z_maps = call.permuted_z_maps();
  std::vector<double> masses;
  for (const auto& z : z_maps) masses.push_back(largest_mass(z, call.n, u));
  EXPECT_TRUE(same_bits(masses, call.masses));
  ASSERT_GT(std::count_if(masses.begin(), masses.end(), [](double x) { return x > 0.0; }), 10)
      << "too few permutations have an object: the scene says little";

  const std::vector<Group> expected = flood_fill(call.z, call.n, u);
  ASSERT_GE(expected.size(), 2u);
  std::vector<zna_boundary_object> objects(expected.size() + 2);
  // -5 is no valid label: objects count from 1 and cells outside any object get 0. A cell left
  // unwritten is therefore noticed.
  std::vector<std::int32_t> object_of_cell(call.z.size(), -5);
  zna_boundaries b = call.boundaries(objects.data(), static_cast<long long>(objects.size()),
                                     object_of_cell.data());
  ASSERT_EQ(zna_boundary_objects(&call.g, &b, &call.error), ZNA_OK) << call.error.message;
  ASSERT_EQ(b.count, static_cast<long long>(expected.size()));
  EXPECT_EQ(b.singletons, std::count_if(expected.begin(), expected.end(),
                                        [](const Group& g) { return g.cells.size() == 1; }));
  const double side = 10.0 / call.n;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("object " + std::to_string(k + 1));
    const Group& e = expected[k];
    const zna_boundary_object& o = objects[k];
    EXPECT_EQ(o.id, static_cast<long long>(k + 1));
    EXPECT_EQ(o.first_cell, static_cast<long long>(e.cells.front()));
    EXPECT_EQ(o.cells, static_cast<long long>(e.cells.size()));
    EXPECT_TRUE(same_bits(o.mass, e.mass));
    // The p value counts the permutations whose largest mass reaches this one, ties included, plus
    // one for the observed map. Out of 39 permutations, 3 such masses give (3 + 1) / 40 = 0.1, and
    // none gives the smallest possible value, 1 / 40 = 0.025.
    const auto beaten =
        std::count_if(masses.begin(), masses.end(), [&](double x) { return x >= e.mass; });
    EXPECT_TRUE(same_bits(o.p, (static_cast<double>(beaten) + 1.0) / 40.0));
    long long fwer = 0, q = 0;
    double max_z = -HUGE_VAL, z = 0.0, magnitude = 0.0, sin2 = 0.0, cos2 = 0.0, diameter = 0.0;
    for (const std::size_t c : e.cells) {
      EXPECT_EQ(object_of_cell[c], o.id);
      // No alpha was set on b, so the level written here also pins down the default. The
      // comparison is strict: a p value of exactly 0.05 is not counted.
      fwer += call.p_fwer[c] < 0.05;
      q += call.q[c] < 0.05;
      max_z = std::max(max_z, call.z[c]);
      z += call.z[c];
      magnitude += call.m[c];
      // A direction is an axis, the same after half a turn, so angles are doubled before they are
      // averaged. Axes at 10 and 170 degrees become 20 and 340, whose sum points to 0; a plain
      // mean would give 90, across both.
      sin2 += std::sin(2.0 * call.a[c]);
      cos2 += std::cos(2.0 * call.a[c]);
      for (const std::size_t d : e.cells) {
        const auto n = static_cast<std::size_t>(call.n);
        // Columns are converted to double before subtracting, because an unsigned difference such
        // as 2 - 5 would wrap to a huge number. Distances run between cell centres: a single cell
        // has diameter 0, and two cells touching at a corner have 10 / 12 * sqrt(2) = 1.1785.
        const double di = static_cast<double>(c % n) - static_cast<double>(d % n);
        const double dj = static_cast<double>(c / n) - static_cast<double>(d / n);
        diameter = std::max(diameter, side * std::hypot(di, dj));
      }
    }
    const auto cells = static_cast<double>(e.cells.size());
    EXPECT_EQ(o.cells_fwer, fwer);
    EXPECT_EQ(o.cells_q, q);
    // A maximum involves no rounding and must match exactly. The means below get a tolerance,
    // since their sums may be formed in another order.
    EXPECT_TRUE(same_bits(o.max_z, max_z));
    EXPECT_NEAR(o.mean_z, z / cells, 1e-12);
    EXPECT_NEAR(o.mean_magnitude, magnitude / cells, 1e-12);
    EXPECT_NEAR(o.area, cells * side * side, 1e-12);
    EXPECT_NEAR(o.diameter, diameter, 1e-12);
    // Halving atan2 gives -90 to 90 degrees; adding 180 and taking the remainder brings the axis
    // into 0 to 180. A doubled angle of -60 becomes -30, then 150; one of 40 becomes 20, then 200,
    // then 20 again.
    const double axis = std::fmod(std::atan2(sin2, cos2) / 2.0 * 180.0 / kPi + 180.0, 180.0);
    EXPECT_NEAR(o.direction, axis, 1e-9);
  }
  EXPECT_TRUE(same_bits(b.largest_mass, expected.front().mass));
  EXPECT_TRUE(same_bits(b.largest_mass_p, objects.front().p));
  // Labels inside objects were checked above; this covers the rest. Cells labelled 0 must be
  // exactly those not at or above u, NaN cells among them.
  EXPECT_EQ(std::count(object_of_cell.begin(), object_of_cell.end(), 0),
            static_cast<long long>(call.z.size()) -
                std::count_if(call.z.begin(), call.z.end(), [](double x) { return x >= u; }));

  // The test describes the same objects itself, counting the masses as they
  // come instead of keeping them.
  ObjectsCall counted(two_populations(60, 5), 12, 39, u);
  counted.options.bandwidth = 0.8;
  counted.with_masses = false;
  // Two raised cells in one 2 x 2 block touch, so a block can hold cells of one object at most. A
  // 12 x 12 map has 6 * 6 = 36 such blocks.
  std::vector<zna_boundary_object> own(36);  // room for any 12 x 12 map
  std::vector<std::int32_t> own_cells(call.z.size(), -5);
  zna_boundaries asked;
  zna_boundaries_defaults(&asked);
  asked.objects = own.data();
  asked.capacity = 36;
  asked.object_of_cell = own_cells.data();
  counted.own_objects = &asked;
  ASSERT_EQ(counted.run(), ZNA_OK) << counted.error.message;
  // The map alone says nothing of the variables; the samples do, as the test.
  for (long long k = 0; k < b.count; ++k)
    EXPECT_EQ(objects[static_cast<std::size_t>(k)].top_variables[0], -1);
  // Adds the variables to the objects that b already points to, so it has to follow
  // zna_boundary_objects. Afterwards both routes should have filled the same fields.
  ASSERT_EQ(zna_boundary_variables(&call.samples, &call.g, &call.options, &b, &call.error), ZNA_OK)
      << call.error.message;
  ASSERT_EQ(asked.count, b.count);
  EXPECT_EQ(asked.singletons, b.singletons);
  EXPECT_TRUE(same_bits(asked.largest_mass_p, b.largest_mass_p));
  EXPECT_EQ(own_cells, object_of_cell);
  // Comparing the raw memory covers all fields at once, including those the loop above does not
  // look at.
  EXPECT_EQ(std::memcmp(own.data(), objects.data(),
                        static_cast<std::size_t>(b.count) * sizeof(zna_boundary_object)),
            0);

  // A smaller capacity gets the largest objects and the same counts.
  std::vector<zna_boundary_object> first(1);
  zna_boundaries one = call.boundaries(first.data(), 1, nullptr);
  ASSERT_EQ(zna_boundary_objects(&call.g, &one, &call.error), ZNA_OK);
  EXPECT_EQ(one.count, b.count);
  EXPECT_TRUE(same_bits(first[0].mass, objects[0].mass));
}

// Each object's leading loci and their shares of its systemic sum, against the
// allele magnitudes of a plain long-double refit at its cells.
TEST(BoundaryObjects, LeadingLociAreThoseOfABruteForceRefit) {
  constexpr double u = 1.5;
  ObjectsCall call(two_populations(60, 5), 12, 19, u);
  call.options.bandwidth = 0.8;
  // 36 objects and 144 cells are the most a 12 x 12 map can have, so no object is cut off and each
  // cell can be traced to its object.
  std::vector<zna_boundary_object> objects(36);
  std::vector<std::int32_t> object_of_cell(144, -5);
  zna_boundaries asked;
  zna_boundaries_defaults(&asked);
  asked.objects = objects.data();
  asked.capacity = 36;
  asked.object_of_cell = object_of_cell.data();
  call.own_objects = &asked;
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;
  ASSERT_GE(asked.count, 1);
  const Scene& s = call.sample;
  const auto n_ind = static_cast<std::size_t>(s.n_ind);
  const auto loci = static_cast<std::size_t>(s.n_var);
  // Five loci are listed per object; without a sixth, the check on the loci left out would have
  // nothing to compare.
  ASSERT_GT(loci, 5u);
  for (long long k = 0; k < asked.count; ++k) {
    SCOPED_TRACE("object " + std::to_string(k + 1));
    std::vector<long double> sum(loci, 0.0L);
    for (std::size_t c = 0; c < object_of_cell.size(); ++c) {
      // Labels count from 1 while k counts from 0.
      if (object_of_cell[c] != k + 1) continue;
      const std::vector<SlopeRow> rows =
          brute_slope_rows(s.coords.data(), s.n_ind, call.grid[c % 12], call.grid[c / 12], 0.8);
      for (std::size_t l = 0; l < loci; ++l) {
        // In this scene the allele codes of locus l start at 1 + 4 * l: with three alleles, locus
        // 2 uses 9, 10 and 11.
        const int first = 1 + 4 * static_cast<int>(l);
        for (int allele = first; allele < first + s.n_alleles[l]; ++allele) {
          long double x = 0, y = 0;
          for (std::size_t i = 0; i < n_ind; ++i) {
            // A locus occupies two neighbouring columns, 2l and 2l + 1, one per gene copy. The sum
            // is 0, 1 or 2 copies of the allele, and it weights the individual's row in the slope.
            const int copies = (s.genotypes[i + n_ind * 2 * l] == allele) +
                               (s.genotypes[i + n_ind * (2 * l + 1)] == allele);
            x += rows[i].x * copies;
            y += rows[i].y * copies;
          }
          // The length of each allele's slope is taken before adding, so opposite slopes of two
          // alleles do not cancel. A locus collects these lengths over its alleles and over the
          // object's cells.
          sum[l] += std::sqrt(x * x + y * y);
        }
      }
    }
    // Shares refer to the sum over all loci, not just the five listed, so the listed shares may
    // add up to less than 1.
    long double total = 0;
    for (const long double v : sum) total += v;
    const zna_boundary_object& o = objects[static_cast<std::size_t>(k)];
    for (int r = 0; r < 5; ++r) {
      ASSERT_GE(o.top_variables[r], 0);
      const auto l = static_cast<std::size_t>(o.top_variables[r]);
      EXPECT_NEAR(o.top_shares[r], static_cast<double>(sum[l] / total), 1e-12);
      // No locus left out has a larger share than the last one listed.
      if (r == 4) {
        for (std::size_t other = 0; other < loci; ++other) {
          const bool listed = std::find(std::begin(o.top_variables), std::end(o.top_variables),
                                        static_cast<int>(other)) != std::end(o.top_variables);
          if (!listed) {
            EXPECT_LE(static_cast<double>(sum[other] / total), o.top_shares[4] + 1e-12);
          }
        }
      }
      if (r > 0) {
        EXPECT_GE(o.top_shares[r - 1], o.top_shares[r]);
      }
    }
  }
}

// Tiles cut objects apart, threads take tiles in any order and a run of more
// than one batch records the raised cells batch by batch: none of it changes
// a bit, and asking for the masses changes nothing else.
TEST(BoundaryObjects, SameBitsForAnyThreadCountTileSizeAndBatches) {
  ObjectsCall first(two_populations(90, 3), 12, 49, 1.0);
  ASSERT_EQ(first.run(), ZNA_OK) << first.error.message;
  // If every mass were 0, the comparisons of masses below would pass without testing anything.
  ASSERT_GT(*std::max_element(first.masses.begin(), first.masses.end()), 0.0);
  for (const int threads : {1, 3, 0}) {
    for (const int tile : {0, 8, 24}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", tile " + std::to_string(tile));
      ObjectsCall again(two_populations(90, 3), 12, 49, 1.0);
      again.run_options.threads = threads;
      again.run_options.tile_cells = tile;
      // Runs with tile 24 leave the masses out, which checks that p, p_fwer, q and z are the same
      // whether or not masses are asked for. Their masses vector holds fillers and is not
      // compared.
      again.with_masses = tile != 24;
      ASSERT_EQ(again.run(), ZNA_OK) << again.error.message;
      if (again.with_masses) {
        EXPECT_TRUE(same_bits(first.masses, again.masses));
      }
      for (const auto member :
           {&ObjectsCall::p, &ObjectsCall::p_fwer, &ObjectsCall::q, &ObjectsCall::z}) {
        EXPECT_TRUE(same_bits(first.*member, again.*member));
      }
    }
  }

  // Two batches of the second pass, on three threads with objects cut by
  // tiles of 8 cells, against the flood fill.
  constexpr long long m = analysis::permutation::kBatch + 37;
  ObjectsCall batches(two_populations(16, 4), 4, m, 0.5);
  batches.options.bandwidth = 4.0;
  batches.run_options.threads = 3;
  batches.run_options.tile_cells = 8;
  ASSERT_EQ(batches.run(), ZNA_OK) << batches.error.message;
  // Numbers the permutations straight through from 1 to m, so a second batch that restarted its
  // numbering, or stored its masses in the wrong place, would differ here.
  const std::vector<std::vector<double>> z_maps = batches.permuted_z_maps();
  std::vector<double> masses;
  for (const auto& z : z_maps) masses.push_back(largest_mass(z, batches.n, 0.5));
  EXPECT_TRUE(same_bits(masses, batches.masses));
}

TEST(BoundaryObjects, RefusesWhatItCannotDescribe) {
  ObjectsCall call(two_populations(40, 2), 5, 9, kNaN);
  ASSERT_EQ(call.run(), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(call.error.argument, "cluster_z");
  // The same object runs again with a finite threshold. This leaves real results behind for the
  // cases below, so that the refusals come from the spoiled field.
  call.permutation.cluster_z = 2.0;
  ASSERT_EQ(call.run(), ZNA_OK) << call.error.message;

  struct Case {
    const char* argument;
    void (*spoil)(zna_boundaries&);
  };
  const Case cases[] = {
      {"largest_masses", [](zna_boundaries& b) { b.largest_masses = nullptr; }},
      {"studentised", [](zna_boundaries& b) { b.studentised = nullptr; }},
      {"cluster_z", [](zna_boundaries& b) { b.cluster_z = HUGE_VAL; }},
      {"alpha", [](zna_boundaries& b) { b.alpha = 1.0; }},
      {"permutations", [](zna_boundaries& b) { b.permutations = 0; }},
      {"objects", [](zna_boundaries& b) { b.capacity = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // Built afresh for each case so that one spoiled field does not carry over to the next. It has
    // no objects array and a capacity of 0; the "objects" case raises the capacity to 3 with the
    // pointer still null.
    zna_boundaries b = call.boundaries(nullptr, 0, nullptr);
    c.spoil(b);
    EXPECT_EQ(zna_boundary_objects(&call.g, &b, &call.error), ZNA_ERR_ARGUMENT);
    EXPECT_STREQ(call.error.argument, c.argument);
  }
}

// Bands of rows tested apart hand on their raised cells; combined, the
// objects that run across the bands weigh what they weigh in one test.
TEST(BoundaryObjects, BandsTestedApartCombineIntoTheWholeGridsMasses) {
  ObjectsCall whole(two_populations(90, 3), 12, 49, 1.0);
  ASSERT_EQ(whole.run(), ZNA_OK) << whole.error.message;
  std::vector<double> p(whole.p.size()), z(whole.p.size()), maxima;
  std::vector<long long> counts, cells;
  std::vector<double> raised_z;
  // Rows 0 to 4 and rows 5 to 11: together they cover the 12 rows once, with the cut inside the
  // grid so that objects can cross it.
  for (const auto& [first_row, rows] : {std::pair{0, 5}, {5, 7}}) {
    ObjectsCall band(two_populations(90, 3), 12, 49, 1.0);
    band.first_row = first_row;
    band.rows = rows;
    band.with_masses = false;
    std::vector<double> band_maxima(49);
    band.outputs.null_maxima = band_maxima.data();
    ASSERT_EQ(band.run(), ZNA_OK) << band.error.message;
    // One entry per permutation, also for those without a raised cell. If such entries were
    // dropped, later counts would be matched with the wrong permutation.
    ASSERT_EQ(band.raised_counts.size(), 49u);
    // The second band starts at cell 12 * 5 = 60 of the whole grid.
    std::copy(band.p.begin(), band.p.end(), p.begin() + 12 * first_row);
    std::copy(band.z.begin(), band.z.end(), z.begin() + 12 * first_row);
    // Appended band after band: 49 counts of the first, then 49 of the second, with cells and
    // values in the same order. The counts are what divides the two long lists into permutations,
    // so all three must be appended alike.
    counts.insert(counts.end(), band.raised_counts.begin(), band.raised_counts.end());
    cells.insert(cells.end(), band.raised_cells.begin(), band.raised_cells.end());
    raised_z.insert(raised_z.end(), band.raised_z.begin(), band.raised_z.end());
  }
  // The maxima do not matter here: the whole test's stand in for the bands'.
  zna_permutation_parts parts;
  zna_permutation_parts_defaults(&parts);
  parts.permutations = 49;
  parts.cells = static_cast<long long>(p.size());
  parts.status = whole.status.data();
  parts.p = p.data();
  parts.studentised = z.data();
  std::vector<double> whole_maxima(98, -HUGE_VAL);
  parts.n_parts = 2;
  parts.maxima = whole_maxima.data();
  // The row length is needed to tell which cells touch across the cut: cell 59 ends row 4 and
  // touches 71, at the end of row 5, but not 60, at its start.
  parts.n_x = 12;
  parts.cluster_z = 1.0;
  parts.raised_counts = counts.data();
  parts.raised_cells = cells.data();
  parts.raised_z = raised_z.data();
  std::vector<double> p_fwer(p.size()), q(p.size()), masses(49, 7.0);
  zna_permutation_outputs out;
  zna_permutation_outputs_defaults(&out);
  out.p = p.data();
  out.p_fwer = p_fwer.data();
  out.q = q.data();
  out.largest_masses = masses.data();
  ASSERT_EQ(zna_permutation_combine(&parts, &out, &whole.error), ZNA_OK) << whole.error.message;
  // Equal to the last bit, although the masses were added up from two separately tested bands.
  EXPECT_TRUE(same_bits(masses, whole.masses));
  ASSERT_GT(*std::max_element(masses.begin(), masses.end()), 0.0);

  // A cell raised twice is no test's.
  cells[1] = cells[0];
  EXPECT_EQ(zna_permutation_combine(&parts, &out, &whole.error), ZNA_ERR_ARGUMENT);
  EXPECT_STREQ(whole.error.argument, "raised_cells");
}

}  // namespace

}  // namespace zonaris::test
