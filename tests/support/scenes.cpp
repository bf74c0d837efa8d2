/*
 * Generates the synthetic maps and observations that the tests and benchmarks feed to the drivers,
 * and wraps them as driver or summary arguments. Matrices are stored column by column: individual
 * k in column c sits at k + n * c, grid cell (i, j) is i + n_x * j, and dist holds n values per
 * cell. Each generator takes its draws from one seeded engine in program order, so adding,
 * removing or moving a draw changes everything drawn after it for the same seed. The field-sized
 * samples start in base, add their observations from the same stream and finish with
 * centre_operator, which fills the slopes that summary_inputs passes on.
 */
#include "support/scenes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "reference/reference.hpp"
#include "zonaris.h"

namespace zonaris::test {

// Both signs are tested before multiplying: a -1 x -1 grid would otherwise count as one cell, and
// a single negative side would wrap to a huge size.
std::size_t Scene::cells() const {
  return n_x > 0 && n_y > 0 ? static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y) : 0;
}

// Only a mask value of exactly 1.0 admits a cell, so NaN and the double just below 1.0 do not
// count. An empty grid gives false.
bool Scene::any_admitted() const {
  for (std::size_t c = 0; c < cells(); ++c) {
    if (mask[c] == 1.0) return true;
  }
  return false;
}

const std::vector<double>& Scene::data(Kind of) const {
  switch (of) {
    case Kind::quantitative: return traits;
    case Kind::dominant: return scores;
    // The codominant case leaves the switch, so the function ends in a return on every path.
    case Kind::codominant: break;
  }
  return genotypes;
}

// The result points into this scene's vectors, so the scene must outlive it and the vectors must
// not be resized meanwhile. The driver's kind selects the data, not the scene's own, which lets
// one scene serve drivers of all three kinds.
Inputs Scene::inputs(const Driver& driver) const {
  Inputs in = map_inputs(coords.data(), n_ind, grid_x.data(), n_x, grid_y.data(), n_y, mask.data(),
                         dist.data(), bandwidth);
  in.data = data(driver.kind).data();
  in.n_alleles = n_alleles.data();
  in.n_columns = driver.kind == Kind::codominant ? n_col : n_var;
  in.number = number;
  in.allele = allele;
  return in;
}

SummaryInputs Scene::summary_inputs() const {
  // The test:: qualifier is needed: inside the class the plain name finds this member instead of
  // the free function.
  return test::summary_inputs(data(kind).data(), n_ind, kind == Kind::codominant ? n_col : n_var,
                              slopes.data(), n_alleles.data(), n_alleles_total);
}

Scene Scene::one_cell() const {
  Scene s = *this;
  s.n_x = 1;
  s.n_y = 1;
  s.grid_x.assign(1, grid_x.empty() ? 0.0 : grid_x[0]);
  s.grid_y.assign(1, grid_y.empty() ? 0.0 : grid_y[0]);
  s.mask.assign(1, 1.0);
  const std::size_t n = n_ind > 0 ? static_cast<std::size_t>(n_ind) : 0;
  // Distances are stored cell after cell, so the first n belong to cell 0. A scene without cells
  // has none to copy; the resize then pads with 1.0, giving 1, 1, 1 for three individuals.
  s.dist.assign(dist.begin(), dist.begin() + static_cast<std::ptrdiff_t>(std::min(n, dist.size())));
  s.dist.resize(n, 1.0);
  return s;
}

// Maps of every size, the empty and the negative included, for the stress tests.
Scene random_scene(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A new distribution for each call keeps no state between draws. The bounds must satisfy lo <=
  // hi, hence the std::max calls around the upper bounds below.
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  Scene s;
  // Now and then a size the drivers must shrug off: no individual, a negative
  // count, an empty or negative grid.
  s.n_ind = pick(0, 19) == 0 ? pick(-1, 0) : pick(1, 40);
  s.n_x = pick(0, 24) == 0 ? pick(-1, 0) : pick(1, 10);
  s.n_y = pick(0, 24) == 0 ? pick(-1, 0) : pick(1, 10);
  s.n_var = pick(0, 19) == 0 ? pick(-1, 0) : pick(1, 5);
  s.number = pick(0, 9) == 0 ? pick(-1, 0) : pick(1, std::max(1, s.n_var));
  s.bandwidth = pick(0, 19) == 0 ? -1.5 : 0.3 + 2.0 * unit(random);

  // Negative counts become 0 before the conversion, since -1 as a std::size_t would make the loops
  // below all but endless.
  const std::size_t n = s.n_ind > 0 ? static_cast<std::size_t>(s.n_ind) : 0;
  const std::size_t vars = s.n_var > 0 ? static_cast<std::size_t>(s.n_var) : 0;
  for (std::size_t k = 0; k < 2 * n; ++k) s.coords.push_back(5.0 * unit(random));
  for (int i = 0; i < s.n_x; ++i) s.grid_x.push_back(5.0 * unit(random));
  for (int j = 0; j < s.n_y; ++j) s.grid_y.push_back(5.0 * unit(random));
  for (std::size_t c = 0; c < s.cells(); ++c) s.mask.push_back(pick(0, 4) == 0 ? 0.0 : 1.0);
  // Distances are drawn independently of coords, unlike in base, so drivers that read dist and
  // drivers that read coords work from unrelated geometry.
  for (std::size_t e = 0; e < n * s.cells(); ++e) s.dist.push_back(6.0 * unit(random));

  // The single-variable drivers read column `number` (codominant: the pair of
  // locus `number`), so every matrix has at least that many.
  const std::size_t columns = std::max<std::size_t>(vars, 1);
  for (std::size_t e = 0; e < n * columns; ++e) {
    const int r = pick(0, 29);
    s.traits.push_back(r == 0 ? -1.0 : r == 1 ? nan : 10.0 * unit(random) - 5.0);
    const double scores[] = {0.0, 1.0, 0.0, 1.0, -1.0, 2.0};
    s.scores.push_back(scores[pick(0, 5)]);
  }

  // At least `number` loci are made, so the column pair a single-locus driver picks exists even
  // when the first draw is smaller.
  const int loci = std::max(pick(0, 4), s.number);
  s.n_col = 2 * loci + pick(0, 1);
  int first = 1;
  for (int l = 0; l < loci; ++l) {
    // A negative count makes the summary fail (result code -6).
    s.n_alleles.push_back(pick(0, 39) == 0 ? -1 : pick(1, 6));
  }
  // One zero-filled column beyond n_col is allotted, so a scene with individuals has genotype
  // storage even with no locus and n_col 0.
  s.genotypes.assign(n * static_cast<std::size_t>(s.n_col + 1), 0.0);
  for (std::size_t l = 0; l < static_cast<std::size_t>(loci); ++l) {
    // A negative count is treated as 1 here, which keeps the draw's range valid and the code
    // ranges of the loci apart: counts 3, -1, 2 give codes 1-3, 4 and 5-6.
    const int count = std::max(s.n_alleles[l], 1);
    // These 2 * n consecutive entries are the locus's two columns; with n = 10, locus 1 covers
    // entries 20 to 39.
    for (std::size_t e = 2 * n * l; e < 2 * n * (l + 1); ++e) {
      s.genotypes[e] = pick(0, 7) == 0 ? 0.0 : first + pick(0, count - 1);
    }
    first += count;
  }
  // After the loop `first` is one past the last code, so the chosen allele may be one that nobody
  // carries.
  s.allele = pick(1, std::max(first, 2));
  return s;
}

// Small maps for the unit tests: never empty, salted with special values.
Scene random_sample(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  Scene s;
  s.n_ind = pick(1, 25);
  s.n_x = pick(1, 5);
  s.n_y = pick(1, 5);
  s.n_var = pick(1, 4);
  s.bandwidth = 0.2 + unit(random);
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  for (std::size_t k = 0; k < 2 * n; ++k) s.coords.push_back(3.0 * unit(random));
  for (int i = 0; i < s.n_x; ++i) s.grid_x.push_back(3.0 * unit(random));
  for (int j = 0; j < s.n_y; ++j) s.grid_y.push_back(3.0 * unit(random));
  // A far grid position: every weight there underflows to 0.0.
  if (pick(0, 2) == 0) s.grid_x[0] = 1e4;

  // None of these equals 1.0, so each excludes its cell; the last, the largest double below 1.0,
  // catches a comparison made with a tolerance.
  const double excluded[] = {0.0, 0.5, 2.0, nan, std::nextafter(1.0, 0.0)};
  for (std::size_t c = 0; c < s.cells(); ++c) {
    s.mask.push_back(pick(0, 3) == 0 ? excluded[pick(0, 4)] : 1.0);
  }
  for (std::size_t e = 0; e < n * s.cells(); ++e) s.dist.push_back(4.0 * unit(random));

  for (std::size_t e = 0; e < n * static_cast<std::size_t>(s.n_var); ++e) {
    // Each special value has a 1 in 20 chance, but NaN appears only when the seed is a multiple of
    // 5; for other seeds r == 2 gives an ordinary value.
    const int r = pick(0, 19);
    s.traits.push_back(r == 0                    ? -1.0
                       : r == 1                  ? -0.0
                       : r == 2 && seed % 5 == 0 ? nan
                                                 : 10.0 * unit(random) - 5.0);
    const double kinds[] = {0.0, 1.0, 0.0, 1.0, -0.0, -1.0, 2.0, 0.5, nan};
    s.scores.push_back(kinds[pick(0, 8)]);
  }

  const int loci = pick(0, 3);
  s.n_col = 2 * loci + pick(0, 1);  // an odd last column is never read
  int first = 1;
  for (int l = 0; l < loci; ++l) s.n_alleles.push_back(pick(1, 4));
  s.n_alleles.push_back(pick(1, 4));  // allele count of the odd column, not read
  s.genotypes.assign(n * static_cast<std::size_t>(s.n_col), 0.0);
  for (std::size_t l = 0; l < static_cast<std::size_t>(loci); ++l) {
    for (std::size_t column = 0; column < 2; ++column) {
      for (std::size_t k = 0; k < n; ++k) {
        // Codes of the locus, some missing; the last allele is sometimes
        // carried by nobody.
        const int code = pick(0, 6) == 0 ? 0 : first + pick(0, s.n_alleles[l] - 1);
        s.genotypes[k + n * (2 * l + column)] = code;
      }
    }
    first += s.n_alleles[l];
  }
  // The parity test in the loop condition also keeps the index n_col - 1 from being formed when
  // n_col is 0.
  for (std::size_t k = 0; k < n && s.n_col % 2 == 1; ++k) {
    s.genotypes[k + n * static_cast<std::size_t>(s.n_col - 1)] = nan;
  }
  return s;
}

// Field-sized samples for the benchmarks.
namespace {

constexpr double kSide = 100.0;        // the sample covers [0, 100] x [0, 100]
constexpr double kBandwidth = 15.0;    // a local fit reaches a few dozen neighbours
constexpr double kMissingRate = 0.03;  // a few percent, as in field samples

// One engine feeds every kind of draw. Distributions are built anew per call, so a spare value
// that a normal distribution may hold back is dropped and each draw depends on the engine alone.
struct Random {
  std::mt19937_64 engine;
  explicit Random(unsigned long long seed) : engine(seed) {}
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(engine); }
  bool missing() { return uniform() < kMissingRate; }
};

// The value must not be negative, as the conversion would wrap it.
std::size_t at(int v) { return static_cast<std::size_t>(v); }

// Only the coordinates use random draws here. The caller goes on with the same engine, so its
// individuals and observations are the same whatever the grid size.
Scene base(std::string label, Kind kind, int n_ind, int n_var, int grid, Random& random) {
  Scene s;
  s.label = std::move(label);
  s.kind = kind;
  s.n_ind = n_ind;
  s.n_var = n_var;
  s.coords.resize(2 * at(n_ind));
  for (double& c : s.coords) c = kSide * random.uniform();

  s.n_x = grid;
  s.n_y = grid;
  // Grid points are the centres of equal strips: a grid of 4 gives 12.5, 37.5, 62.5 and 87.5.
  for (int i = 0; i < grid; ++i) s.grid_x.push_back(kSide * (i + 0.5) / grid);
  for (int j = 0; j < grid; ++j) s.grid_y.push_back(kSide * (j + 0.5) / grid);
  // A study area is rarely a square: leave out one corner of the grid.
  s.mask.assign(at(grid) * at(grid), 1.0);
  // With a grid of 8 the limit is 2, so cells (0,0), (0,1) and (1,0) are masked out and 61 stay
  // admitted. Below a grid of 4 the limit is 0 and nothing is cut.
  for (int i = 0; i < grid; ++i) {
    for (int j = 0; j < grid; ++j) {
      if (i + j < grid / 4) s.mask[at(i) + at(grid) * at(j)] = 0.0;
    }
  }
  for (double m : s.mask) s.admitted_cells += m == 1.0 ? 1 : 0;

  const std::size_t n = at(n_ind);
  // This table dominates memory: 2,000 individuals on a 100 x 100 grid take 160 MB.
  s.dist.resize(n * at(grid) * at(grid));
  for (std::size_t i = 0; i < at(grid); ++i) {
    for (std::size_t j = 0; j < at(grid); ++j) {
      const std::size_t cell = i + at(grid) * j;
      for (std::size_t k = 0; k < n; ++k) {
        const double dx = s.coords[k] - s.grid_x[i];
        const double dy = s.coords[k + n] - s.grid_y[j];
        s.dist[k + n * cell] = std::sqrt(dx * dx + dy * dy);
      }
    }
  }
  s.bandwidth = kBandwidth;
  return s;
}

// Slope operator at the middle of the sampled area.
void centre_operator(Scene& s) {
  // Needs coords, n_ind and bandwidth to be set, and takes no random draws.
  const double x0 = kSide / 2, y0 = kSide / 2;
  double* x = calc_X(s.coords.data(), &s.n_ind, &x0, &y0);
  double* w = calc_W(s.coords.data(), &s.n_ind, &x0, &y0, &s.bandwidth);
  double* op = nullptr;
  // The operator is copied only on result 0; otherwise slopes keeps what it held. `op` starts as
  // null so that the free below is valid even if it is never set.
  if (reference::slope_chain(x, w, s.n_ind, &op) == 0) {
    s.slopes.assign(op, op + 2 * at(s.n_ind));
  }
  std::free(op);
  std::free(x);
  std::free(w);
}

// A smooth west-east and south-north trend plus noise, standardised to [0, 1].
double trend(const Scene& s, std::size_t k, double ax, double ay) {
  // Subtracting 0.5 makes the trend zero mid-map: ax = 2 and ay = 0 run from -1 at the west edge
  // to 1 at the east.
  const double x = s.coords[k] / kSide;
  const double y = s.coords[k + at(s.n_ind)] / kSide;
  return ax * (x - 0.5) + ay * (y - 0.5);
}

Scene codominant(std::string label, int n_ind, int n_loci, int alleles, int grid,
                 unsigned long long seed) {
  Random random(seed);
  Scene s = base(std::move(label), Kind::codominant, n_ind, n_loci, grid, random);
  s.n_col = 2 * n_loci;
  s.n_alleles.assign(at(n_loci), alleles);
  s.n_alleles_total = n_loci * alleles;
  const std::size_t n = at(n_ind);
  s.genotypes.resize(n * at(s.n_col));
  int first = 1;
  for (std::size_t l = 0; l < at(n_loci); ++l) {
    // Uneven allele frequencies whose balance drifts across the map.
    std::vector<double> weight(at(alleles));
    for (double& w : weight) w = 0.2 + random.uniform();
    const double ax = 2.0 * random.normal(), ay = 2.0 * random.normal();
    for (std::size_t k = 0; k < n; ++k) {
      const double shift = trend(s, k, ax, ay);
      std::vector<double> cumulative(at(alleles));
      double total = 0.0;
      for (std::size_t a = 0; a < at(alleles); ++a) {
        // Only the first allele's weight is shifted; the others lose share through the larger
        // total. Two weights of 1 with a shift of ln 3 become 3 and 1, so cumulative is 3, 4.
        total += weight[a] * std::exp(a == 0 ? shift : 0.0);
        cumulative[a] = total;
      }
      // Drawn once per individual and locus, before the column loop, so both copies are missing
      // together.
      const bool missing = random.missing();
      for (std::size_t column = 0; column < 2; ++column) {
        double code = 0.0;
        if (!missing) {
          // The weights are not normalised, so u is scaled by their total instead. With cumulative
          // 3, 4, a u of 3.2 passes the first allele and selects the second.
          const double u = total * random.uniform();
          int a = 0;
          while (a + 1 < alleles && cumulative[at(a)] < u) ++a;
          code = first + a;
        }
        s.genotypes[k + n * (2 * l + column)] = code;
      }
    }
    first += alleles;
  }
  centre_operator(s);
  return s;
}

}  // namespace

Scene microsatellites(int grid) { return codominant("a_microsat", 200, 20, 10, grid, 11); }

Scene snps(int grid) { return codominant("b_snp", 2000, 1000, 2, grid, 12); }

Scene snp_panel(int n_ind, int n_loci, int grid) {
  return codominant("snp_panel", n_ind, n_loci, 2, grid, 15);
}

Scene quantitative(int grid) {
  Random random(13);
  Scene s = base("c_quantit", Kind::quantitative, 1000, 50, grid, random);
  s.traits.resize(at(s.n_ind) * at(s.n_var));
  const std::size_t n = at(s.n_ind);
  for (std::size_t t = 0; t < at(s.n_var); ++t) {
    const double ax = 4.0 * random.normal(), ay = 4.0 * random.normal();
    const double mean = 10.0 * random.uniform(), sd = 0.5 + random.uniform();
    for (std::size_t k = 0; k < n; ++k) {
      // The value is drawn before the missing test, so a missing entry uses up the same draws as a
      // present one.
      const double z = mean + trend(s, k, ax, ay) + sd * random.normal();
      s.traits[k + n * t] = random.missing() ? -1.0 : z;
    }
  }
  centre_operator(s);
  return s;
}

Scene dominant(int grid) {
  Random random(14);
  Scene s = base("d_dominant", Kind::dominant, 2000, 500, grid, random);
  s.scores.resize(at(s.n_ind) * at(s.n_var));
  const std::size_t n = at(s.n_ind);
  for (std::size_t l = 0; l < at(s.n_var); ++l) {
    // Band frequencies between 0.2 and 0.8, varying across the map.
    const double centre = std::log(4.0) * (2.0 * random.uniform() - 1.0);
    const double ax = 2.0 * random.normal(), ay = 2.0 * random.normal();
    for (std::size_t k = 0; k < n; ++k) {
      // The logistic function maps any sum into 0 to 1. Without the trend, a centre of ln 4 gives
      // 1 / (1 + 1/4) = 0.8 and -ln 4 gives 0.2.
      const double p = 1.0 / (1.0 + std::exp(-(centre + trend(s, k, ax, ay))));
      double score = random.uniform() < p ? 1.0 : 0.0;
      if (random.missing()) score = -1.0;
      s.scores[k + n * l] = score;
    }
  }
  centre_operator(s);
  return s;
}

Scene two_populations(int n_ind, std::uint64_t seed) {
  constexpr int kLoci = 12;
  constexpr int kAlleles = 4;
  // Cumulative allele frequencies west and east of the line.
  const double cumulative[2][kAlleles] = {{0.55, 0.85, 0.95, 1.0}, {0.05, 0.15, 0.45, 1.0}};
  Random random(seed);
  Scene s;
  s.label = "two_populations";
  s.kind = Kind::codominant;
  s.n_ind = n_ind;
  s.n_var = kLoci;
  s.n_col = 2 * kLoci;
  s.n_alleles.assign(kLoci, kAlleles);
  s.n_alleles_total = kLoci * kAlleles;
  const std::size_t n = at(n_ind);
  s.coords.resize(2 * n);
  for (double& c : s.coords) c = 10.0 * random.uniform();
  s.genotypes.resize(n * at(s.n_col));
  for (std::size_t column = 0; column < at(s.n_col); ++column) {
    // Both columns of a pair share one code range: columns 6 and 7 are locus 3, whose codes are 13
    // to 16.
    const int first = 1 + kAlleles * static_cast<int>(column / 2);
    for (std::size_t k = 0; k < n; ++k) {
      // The first n coordinates are the x values; an individual exactly on the line counts as
      // east.
      const double* f = cumulative[s.coords[k] < 5.0 ? 0 : 1];
      // In the west, u = 0.9 passes 0.55 and 0.85 but not 0.95, so a = 2, the third allele.
      const double u = random.uniform();
      int a = 0;
      while (a + 1 < kAlleles && u >= f[a]) ++a;
      s.genotypes[k + n * column] = first + a;
    }
  }
  return s;
}

Scene special_map(SpecialDraws& in, int n_ind) {
  Scene s;
  s.n_ind = n_ind;
  s.n_x = in.count(0, 4);
  s.n_y = in.count(0, 4);
  for (int k = 0; k < 2 * n_ind; ++k) s.coords.push_back(10 * in.real());
  for (int i = 0; i < s.n_x; ++i) s.grid_x.push_back(10 * in.real());
  for (int j = 0; j < s.n_y; ++j) s.grid_y.push_back(10 * in.real());
  const int cells = s.n_x * s.n_y;
  for (int c = 0; c < cells; ++c) {
    s.mask.push_back(
        in.chance(0.8) ? 1.0 : in.pick<double>({0.0, made_nan(), 2.0, std::nextafter(1.0, 0.0)}));
  }
  // The draw lies in -3 to 3, so fabs is needed to give distances, here up to 30.
  for (int e = 0; e < cells * n_ind; ++e) s.dist.push_back(std::fabs(30 * in.real()));
  // Now and then a bandwidth so small that every weight underflows.
  s.bandwidth = in.chance(0.15) ? 1e-3 : 2.0 + std::fabs(in.real());
  return s;
}

}  // namespace zonaris::test
