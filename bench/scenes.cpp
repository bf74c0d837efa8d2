/*
 * Builds seeded synthetic samples: scattered individuals, a grid with one corner masked out,
 * distances, a data matrix of one of three kinds and a slope operator. A maker calls base for the
 * geometry, goes on drawing its data from the same generator, and ends with centre_operator.
 * Adding, dropping or moving a draw therefore changes the values drawn after it. Matrices are
 * stored by column, with n_ind values in each.
 */
#include "scenes.hpp"

#include <cmath>
#include <cstdlib>
#include <random>

#include "reference/reference.hpp"
#include "zonaris.h"

namespace zonaris::bench {

namespace {

constexpr double kSide = 100.0;        // the sample covers [0, 100] x [0, 100]
constexpr double kBandwidth = 15.0;    // a local fit reaches a few dozen neighbours
constexpr double kMissingRate = 0.03;  // a few percent, as in field samples

// Distributions are created afresh for each call, so no state is held outside the engine; a kept
// normal_distribution could cache a second value and change the sequence.
struct Random {
  std::mt19937_64 engine;
  explicit Random(unsigned long long seed) : engine(seed) {}
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(engine); }
  bool missing() { return uniform() < kMissingRate; }
};

Scene base(std::string label, Kind kind, int n_ind, int n_var, int grid, Random& random) {
  Scene s;
  s.label = std::move(label);
  s.kind = kind;
  s.n_ind = n_ind;
  s.n_var = n_var;
  s.coords.resize(2 * static_cast<std::size_t>(n_ind));
  // All x come first, then all y. The grid uses no draws, so one seed gives the same individuals
  // at every grid size.
  for (double& c : s.coords) c = kSide * random.uniform();

  s.n_x = grid;
  s.n_y = grid;
  // Nodes sit at cell centres: a grid of 4 gives 12.5, 37.5, 62.5 and 87.5.
  for (int i = 0; i < grid; ++i) s.grid_x.push_back(kSide * (i + 0.5) / grid);
  for (int j = 0; j < grid; ++j) s.grid_y.push_back(kSide * (j + 0.5) / grid);
  // A study area is rarely a square: leave out one corner of the grid.
  s.mask.assign(static_cast<std::size_t>(grid) * grid, 1.0);
  // The division is integral: a grid of 8 drops the three cells with i + j < 2 and keeps 61, while
  // a grid below 4 drops none.
  for (int i = 0; i < grid; ++i) {
    for (int j = 0; j < grid; ++j) {
      if (i + j < grid / 4) s.mask[i + static_cast<std::size_t>(grid) * j] = 0.0;
    }
  }
  for (double m : s.mask) s.admitted_cells += m == 1.0 ? 1 : 0;

  // Individuals run fastest, then x, then y.
  s.dist.resize(static_cast<std::size_t>(n_ind) * grid * grid);
  for (int i = 0; i < grid; ++i) {
    for (int j = 0; j < grid; ++j) {
      const std::size_t cell = i + static_cast<std::size_t>(grid) * j;
      for (int k = 0; k < n_ind; ++k) {
        const double dx = s.coords[k] - s.grid_x[i];
        const double dy = s.coords[k + static_cast<std::size_t>(n_ind)] - s.grid_y[j];
        s.dist[k + n_ind * cell] = std::sqrt(dx * dx + dy * dy);
      }
    }
  }
  s.bandwidth = kBandwidth;
  return s;
}

// Slope operator at the middle of the sampled area.
void centre_operator(Scene& s) {
  const double x0 = kSide / 2, y0 = kSide / 2;
  double* x = calc_X(s.coords.data(), &s.n_ind, &x0, &y0);
  double* w = calc_W(s.coords.data(), &s.n_ind, &x0, &y0, &s.bandwidth);
  double* op = nullptr;
  // If the chain fails, slopes is left unassigned; the buffers are freed either way.
  if (reference::slope_chain(x, w, s.n_ind, &op) == 0) {
    s.slopes.assign(op, op + 2 * s.n_ind);
  }
  std::free(op);
  std::free(x);
  std::free(w);
}

// A smooth west-east and south-north trend plus noise, standardised to [0, 1].
double trend(const Scene& s, int k, double ax, double ay) {
  // The value is 0 at the centre of the area and makes no draw: with ax = 2 and ay = 0, x = 75
  // gives 0.5.
  const double x = s.coords[k] / kSide;
  const double y = s.coords[k + static_cast<std::size_t>(s.n_ind)] / kSide;
  return ax * (x - 0.5) + ay * (y - 0.5);
}

Scene codominant(std::string label, int n_ind, int n_loci, int alleles, int grid,
                 unsigned long long seed) {
  Random random(seed);
  Scene s = base(std::move(label), Kind::codominant, n_ind, n_loci, grid, random);
  s.n_col = 2 * n_loci;
  s.n_alleles.assign(n_loci, alleles);
  s.n_alleles_total = n_loci * alleles;
  s.data.resize(static_cast<std::size_t>(n_ind) * s.n_col);
  // Codes run on across loci and 0 means missing: with two alleles per locus, the third locus uses
  // 5 and 6.
  int first = 1;
  for (int l = 0; l < n_loci; ++l) {
    // Uneven allele frequencies whose balance drifts across the map.
    std::vector<double> weight(alleles);
    for (double& w : weight) w = 0.2 + random.uniform();
    const double ax = 2.0 * random.normal(), ay = 2.0 * random.normal();
    for (int k = 0; k < n_ind; ++k) {
      const double shift = trend(s, k, ax, ay);
      std::vector<double> cumulative(alleles);
      double total = 0.0;
      for (int a = 0; a < alleles; ++a) {
        // Only the first allele's weight follows the trend. The weights are not normalised; u is
        // scaled by total instead, so weights 3 and 1 give the first allele 75%.
        total += weight[a] * std::exp(a == 0 ? shift : 0.0);
        cumulative[a] = total;
      }
      // One draw decides for both copies, so a genotype is never half missing.
      const bool missing = random.missing();
      for (int column = 0; column < 2; ++column) {
        double code = 0.0;
        if (!missing) {
          const double u = total * random.uniform();
          int a = 0;
          while (a + 1 < alleles && cumulative[a] < u) ++a;
          code = first + a;
        }
        s.data[k + static_cast<std::size_t>(n_ind) * (2 * l + column)] = code;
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
  s.data.resize(static_cast<std::size_t>(s.n_ind) * s.n_var);
  for (int t = 0; t < s.n_var; ++t) {
    const double ax = 4.0 * random.normal(), ay = 4.0 * random.normal();
    const double mean = 10.0 * random.uniform(), sd = 0.5 + random.uniform();
    for (int k = 0; k < s.n_ind; ++k) {
      // z is drawn before the missing test, so a missing trait uses up its noise draw too.
      const double z = mean + trend(s, k, ax, ay) + sd * random.normal();
      s.data[k + static_cast<std::size_t>(s.n_ind) * t] = random.missing() ? -1.0 : z;
    }
  }
  centre_operator(s);
  return s;
}

Scene dominant(int grid) {
  Random random(14);
  Scene s = base("d_dominant", Kind::dominant, 2000, 500, grid, random);
  s.data.resize(static_cast<std::size_t>(s.n_ind) * s.n_var);
  for (int l = 0; l < s.n_var; ++l) {
    // Band frequencies between 0.2 and 0.8, varying across the map.
    const double centre = std::log(4.0) * (2.0 * random.uniform() - 1.0);
    const double ax = 2.0 * random.normal(), ay = 2.0 * random.normal();
    for (int k = 0; k < s.n_ind; ++k) {
      // The logistic turns centre into 0.2 to 0.8 at the middle of the map; the trend can push p
      // further, as log 4 plus 1 gives about 0.92.
      const double p = 1.0 / (1.0 + std::exp(-(centre + trend(s, k, ax, ay))));
      double score = random.uniform() < p ? 1.0 : 0.0;
      if (random.missing()) score = -1.0;
      s.data[k + static_cast<std::size_t>(s.n_ind) * l] = score;
    }
  }
  centre_operator(s);
  return s;
}

}  // namespace zonaris::bench
