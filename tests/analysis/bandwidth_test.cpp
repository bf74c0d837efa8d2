// Bandwidth choice: the pooled scores against an explicit leave-out refit in
// long double, and the searches on score curves built to fool a search that
// stops early.
#include "analysis/bandwidth/bandwidth.hpp"
#include "support/kernel_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace bw = zonaris::analysis::bandwidth;
using bw::Criterion;
using bw::LeaveOut;
using zonaris::analysis::Kind;
using Real = long double;

// Individuals scattered over a 10 x 10 map, with observations of one kind.
struct Scene {
  Kind kind = Kind::quantitative;
  int n_ind = 0;
  int n_var = 0;  // traits or loci
  // Both arrays are stored column by column: coords holds the n_ind x values and then the n_ind y
  // values, and data holds n_ind cells for each column, so cell (i, column) is data[i + n_ind *
  // column].
  std::vector<double> coords, data;
  // One entry per locus, filled for codominant scenes only.
  std::vector<int> n_alleles;
  // 0-based index of the one trait or locus to score; a negative value pools them all.
  int single = -1;
  // Read with `single` for codominant data. This is the code counted across all loci, not the
  // position within the locus.
  int allele = 0;

  // The result points into this scene's vectors, so the scene must outlive it and its vectors must
  // not be resized while it is in use.
  zonaris::analysis::Description observations() const {
    zonaris::analysis::Description o;
    o.kind = kind;
    o.data = data.data();
    o.n_ind = n_ind;
    // A codominant locus takes two adjacent columns, one for each allele copy of an individual.
    o.n_col = kind == Kind::codominant ? 2 * n_var : n_var;
    o.n_alleles = n_alleles.data();
    o.selection.single = single >= 0;
    o.selection.variable = single >= 0 ? single : 0;
    o.selection.allele = allele;
    return o;
  }
};

// n_ind individuals at n_sites positions (every position used at least
// once); missing observations where `missing`; with `far`, the last site
// stands far from the rest, so that its own weight dominates its fit. The
// variables' pattern is laid out `repeats` times.
Scene make_scene(Kind kind, int n_ind, int n_sites, bool missing, bool far, unsigned seed,
                 int repeats = 1) {
  // Everything is drawn from this one generator in a fixed order, so an added or moved draw
  // changes the rest of the scene for the same seed.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Scene s;
  s.kind = kind;
  s.n_ind = n_ind;
  std::vector<double> sx, sy;
  for (int t = 0; t < n_sites; ++t) {
    sx.push_back(10.0 * unit(random));
    sy.push_back(10.0 * unit(random));
  }
  if (far) {
    // The other sites lie in 0..10 on both axes, so this one is at least 54 away from each of
    // them.
    sx.back() = 64.0;
    sy.back() = 5.0;
  }
  s.coords.assign(2 * static_cast<std::size_t>(n_ind), 0.0);
  for (int i = 0; i < n_ind; ++i) {
    // The first n_sites individuals take one site each, which puts every site in use; the rest
    // pick at random and so create shared sites. With n_sites at or above n_ind, as in 301 sites
    // for 300 individuals, no two individuals are assigned the same site.
    const int site = i < n_sites ? i : static_cast<int>(random() % static_cast<unsigned>(n_sites));
    s.coords[static_cast<std::size_t>(i)] = sx[static_cast<std::size_t>(site)];
    s.coords[static_cast<std::size_t>(i + n_ind)] = sy[static_cast<std::size_t>(site)];
  }
  // About one cell in nine goes missing. Without `missing` the short circuit draws nothing from
  // the generator.
  const auto gap = [&] { return missing && random() % 9 == 0; };
  const std::size_t n = static_cast<std::size_t>(n_ind);
  if (kind == Kind::codominant) {
    // Loci of unequal size, one of them with a single allele, so that the pattern also covers a
    // variable that does not vary.
    for (int r = 0; r < repeats; ++r) s.n_alleles.insert(s.n_alleles.end(), {2, 3, 1, 4});
    s.n_var = static_cast<int>(s.n_alleles.size());
    // Allele codes start at 1 and run on from locus to locus, which leaves 0 free for a missing
    // copy. For sizes 2, 3, 1, 4 the loci use codes 1-2, 3-5, 6 and 7-10.
    int first = 1;
    for (int l = 0; l < s.n_var; ++l) {
      for (int column = 0; column < 2; ++column) {
        for (std::size_t i = 0; i < n; ++i) {
          // A cline in the first allele's frequency, so that the scores vary.
          const double x = s.coords[i] / 10.0;
          const int a =
              unit(random) < x
                  ? 0
                  : static_cast<int>(
                        random() % static_cast<unsigned>(s.n_alleles[static_cast<std::size_t>(l)]));
          s.data.push_back(gap() ? 0.0 : first + a);
        }
      }
      first += s.n_alleles[static_cast<std::size_t>(l)];
    }
  } else {
    s.n_var = 5 * repeats;
    for (int v = 0; v < s.n_var; ++v) {
      for (std::size_t i = 0; i < n; ++i) {
        const double trend = std::sin(0.4 * s.coords[i] + v) + 0.1 * s.coords[i + n];
        double value = kind == Kind::quantitative
                           ? trend + unit(random)
                           : (unit(random) < 0.5 + 0.4 * std::tanh(trend) ? 1.0 : 0.0);
        // The missing marks are -1 for a quantitative trait and 2 for a dominant marker, matching
        // what reference_variables() reads as unobserved.
        if (gap()) value = kind == Kind::quantitative ? -1.0 : 2.0;
        s.data.push_back(value);
      }
    }
  }
  return s;
}

// ---- The reference: every leave-out fit refitted from scratch --------------

struct RefVariable {
  // A missing individual enters as a predictor with what it has, zero where nothing was observed,
  // and keeps its weight in the fits; `observed` only decides whether it is scored as a target.
  std::vector<Real> z;  // as a predictor
  std::vector<Real> y;  // as a target
  std::vector<bool> observed;
};

// Expands the scene into the variables that are fitted: one per trait or dominant marker, but one
// per allele for a codominant locus. Sizes 2, 3, 1, 4 thus give ten variables when pooled. A
// selection reduces the list to one trait, or to one allele of one locus.
std::vector<RefVariable> reference_variables(const Scene& s) {
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  std::vector<RefVariable> out;
  const auto cell = [&](int column, std::size_t i) {
    return s.data[i + n * static_cast<std::size_t>(column)];
  };
  int first = 1;
  for (int l = 0; l < s.n_var; ++l) {
    const bool chosen = s.single < 0 || s.single == l;
    if (s.kind == Kind::codominant) {
      for (int a = 0; a < s.n_alleles[static_cast<std::size_t>(l)]; ++a) {
        const double code = first + a;
        // Skipping happens inside the allele loop, so `first` still advances past loci that were
        // not chosen and later codes stay right.
        if (!chosen || (s.single >= 0 && code != s.allele)) continue;
        RefVariable v;
        for (std::size_t i = 0; i < n; ++i) {
          const double c0 = cell(2 * l, i), c1 = cell(2 * l + 1, i);
          const Real count = (c0 == code ? 1 : 0) + (c1 == code ? 1 : 0);
          v.z.push_back(count);
          v.y.push_back(count);
          // One missing copy is enough to drop the individual as a target, although the copy that
          // was read still counts in z.
          v.observed.push_back(c0 != 0.0 && c1 != 0.0);
        }
        out.push_back(v);
      }
      first += s.n_alleles[static_cast<std::size_t>(l)];
      continue;
    }
    if (!chosen) continue;
    RefVariable v;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = cell(l, i);
      if (s.kind == Kind::quantitative) {
        v.observed.push_back(d != -1.0);
        v.z.push_back(d == -1.0 ? 0 : d);
        // For a missing cell this stores the mark itself, which is harmless because y is read only
        // where `observed` is true.
        v.y.push_back(d);
      } else {
        v.observed.push_back(d == 0.0 || d == 1.0);
        v.z.push_back(d == 1.0 ? 1 : 0);
        v.y.push_back(d == 1.0 ? 1 : 0);
      }
    }
    out.push_back(v);
  }
  return out;
}

// Row 0 of the inverse of a symmetric positive 3x3 matrix, by cofactors.
void intercept_row(const Real m[3][3], Real row[3]) {
  // The cofactors of row 0 serve both the determinant and, by symmetry, the first entry of the
  // result. The determinant must not be zero, which takes weight on at least three positions that
  // are not on one line.
  const Real c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const Real c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const Real c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const Real det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  row[0] = c00 / det;
  row[1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  row[2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
}

// The intercept operator at (x0, y0) with bandwidth h, over the individuals
// `kept` says; leverage of a weight-1 individual at (x0, y0) into `g`.
std::vector<Real> operator_row(const Scene& s, Real x0, Real y0, Real h,
                               const std::vector<bool>& kept, Real& g) {
  // A weighted fit of a plane in coordinates centred on (x0, y0), so its intercept is the fitted
  // value there. Instead of fitting each variable, this returns the weights l with fit = sum of
  // l[k] * z[k], which all variables can share.
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  std::vector<Real> w(n, 0);
  Real m[3][3] = {};
  for (std::size_t k = 0; k < n; ++k) {
    // Individuals left out keep weight 0 and so get 0 in the returned row, which lets apply() run
    // over everyone.
    if (!kept[k]) continue;
    const Real dx = s.coords[k] - x0, dy = s.coords[k + n] - y0;
    w[k] = std::exp(-(dx * dx + dy * dy) / (2 * h * h));
    const Real x[3] = {1, dx, dy};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) m[a][b] += w[k] * x[a] * x[b];
  }
  Real row[3];
  intercept_row(m, row);
  // At (x0, y0) the kernel weight is exp(0) = 1 and the design row is (1, 0, 0), so the leverage
  // reduces to the first entry of the inverse.
  g = row[0];
  std::vector<Real> l(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    l[k] = w[k] * (row[0] + row[1] * (s.coords[k] - x0) + row[2] * (s.coords[k + n] - y0));
  }
  return l;
}

Real apply(const std::vector<Real>& l, const std::vector<Real>& z) {
  Real sum = 0;
  for (std::size_t k = 0; k < l.size(); ++k) sum += l[k] * z[k];
  return sum;
}

// The distance to the k-th nearest other position than (x0, y0) itself
// (exclude_self) or counting it, by sorting every distinct position.
Real kth_site(const Scene& s, std::size_t i, int k, bool exclude_self) {
  // Distances are taken over distinct positions, so individuals sharing a site count once. With
  // the own position counted, k = 1 gives 0; with it excluded, k = 1 gives the nearest other site.
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  std::vector<std::pair<double, double>> positions;
  for (std::size_t j = 0; j < n; ++j) positions.emplace_back(s.coords[j], s.coords[j + n]);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<Real> d;
  for (const auto& p : positions) {
    const Real dx = p.first - s.coords[i], dy = p.second - s.coords[i + n];
    if (exclude_self && dx == 0 && dy == 0) continue;
    d.push_back(std::sqrt(dx * dx + dy * dy));
  }
  std::sort(d.begin(), d.end());
  // k must lie between 1 and the number of positions kept above; there is no range check.
  return d[static_cast<std::size_t>(k - 1)];
}

struct Reference {
  Real score = 0;
  Real trace = 0;
};

// Works out score and trace directly from their definitions, with two complete fits per
// individual. Cross-validation adds squared leave-out errors over all variables, while AICc
// collects a residual sum per variable from the full fits and combines them at the end. A positive
// k replaces h by a bandwidth found for each individual.
Reference reference_score(const Scene& s, Criterion criterion, LeaveOut leave_out, double h,
                          int k) {
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  const std::vector<RefVariable> vars = reference_variables(s);
  Reference ref;
  std::vector<Real> rss(vars.size(), 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Real x0 = s.coords[i], y0 = s.coords[i + n];
    // Cross-validation does not count the individual's own site among the k neighbours, whereas
    // AICc does, so the same k gives the two criteria different bandwidths.
    const Real hi = k > 0 ? kth_site(s, i, k, criterion == Criterion::cv) : Real(h);
    std::vector<bool> all(n, true);
    Real g = 0;
    const std::vector<Real> full = operator_row(s, x0, y0, hi, all, g);
    // Every individual adds its leverage, including those with missing data, so one trace serves
    // all variables. It is also gathered under cross-validation, because the tests compare it for
    // both criteria.
    ref.trace += g;
    std::vector<bool> kept(n, true);
    for (std::size_t j = 0; j < n; ++j) {
      const bool same = s.coords[j] == s.coords[i] && s.coords[j + n] == s.coords[i + n];
      // Leaving out a site removes everybody at exactly the same coordinates; otherwise only
      // individual i goes and its neighbours at distance 0 stay in with weight 1.
      if (leave_out == LeaveOut::site ? same : j == i) kept[j] = false;
    }
    Real unused = 0;
    const std::vector<Real> left = operator_row(s, x0, y0, hi, kept, unused);
    for (std::size_t v = 0; v < vars.size(); ++v) {
      if (!vars[v].observed[i]) continue;
      const Real fit = apply(criterion == Criterion::cv ? left : full, vars[v].z);
      const Real d = vars[v].y[i] - fit;
      (criterion == Criterion::cv ? ref.score : rss[v]) += d * d;
    }
  }
  if (criterion == Criterion::aicc) {
    for (std::size_t v = 0; v < vars.size(); ++v) {
      Real n_v = 0;
      bool varies = false;
      Real first = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (!vars[v].observed[i]) continue;
        if (n_v == 0) first = vars[v].y[i];
        if (vars[v].y[i] != first) varies = true;
        ++n_v;
      }
      // A variable with one value among its observed individuals adds nothing, as does one never
      // observed. The single-allele locus is such a case: each observed count is 2, and with no
      // gaps the fit is exact, so the logarithm below would be taken of about zero.
      if (!varies) continue;
      // n_v counts the observed individuals of this variable alone. The second term needs n_v - 2
      // above the trace; as the trace approaches that limit the penalty grows without bound.
      ref.score += n_v * std::log(rss[v] / n_v) + n_v * (n_v + ref.trace) / (n_v - 2 - ref.trace);
    }
  }
  return ref;
}

// ---- The library's score of the same scene --------------------------------

bw::Evaluation library_score(const Scene& s, Criterion criterion, LeaveOut leave_out, double h,
                             int k, int threads = 1, bw::Fitting fitting = bw::Fitting::blocks) {
  // The problem below holds plain pointers to the scene's coordinates and to `sites` and `vars`,
  // so these locals have to stay alive until evaluate() returns.
  const zonaris::analysis::Description o = s.observations();
  const bw::Variables vars(o, fitting);
  const bw::Sites sites(s.coords.data(), s.n_ind);
  bw::Problem p;
  p.coords = s.coords.data();
  p.n_ind = s.n_ind;
  p.sites = &sites;
  p.variables = &vars;
  p.criterion = criterion;
  p.leave_out = leave_out;
  bw::Kernel kernel;
  kernel.bandwidth = h;
  kernel.neighbours = k;
  bw::Run run;
  run.threads = threads;
  bw::Evaluation e;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns one.
  EXPECT_EQ(bw::evaluate(p, kernel, run, e), bw::Outcome::done);
  return e;
}

struct ScoreCase {
  const char* name;
  Kind kind;
  int n_sites;  // of 40 individuals
  bool missing;
  bool far;
  Criterion criterion;
  LeaveOut leave_out;
  double h;
  // When this is positive h is left at 0; a fixed bandwidth has k = 0.
  int k;       // > 0: the adaptive kernel
  int single;  // -1: pooled
  int allele;
};

// Each case scores one scene through the library and through reference_score() and compares both
// score and trace. The cases vary the data kind, shared sites, gaps, the leave-out unit, the
// criterion and the kernel.
TEST(BandwidthScore, EqualsExplicitLeaveOutRefitInLongDouble) {
  const ScoreCase cases[] = {
      {"quantitative, distinct sites", Kind::quantitative, 40, false, false, Criterion::cv,
       LeaveOut::site, 3.0, 0, -1, 0},
      {"quantitative, shared sites, missing", Kind::quantitative, 22, true, false, Criterion::cv,
       LeaveOut::site, 3.0, 0, -1, 0},
      {"quantitative, shared sites, leave one individual out", Kind::quantitative, 22, true, false,
       Criterion::cv, LeaveOut::individual, 2.5, 0, -1, 0},
      {"dominant, shared sites, missing", Kind::dominant, 25, true, false, Criterion::cv,
       LeaveOut::site, 3.5, 0, -1, 0},
      {"codominant, shared sites, missing", Kind::codominant, 25, true, false, Criterion::cv,
       LeaveOut::site, 3.0, 0, -1, 0},
      {"codominant, leave one individual out", Kind::codominant, 25, true, false, Criterion::cv,
       LeaveOut::individual, 3.0, 0, -1, 0},
      {"one trait", Kind::quantitative, 22, true, false, Criterion::cv, LeaveOut::site, 3.0, 0, 2,
       0},
      {"one allele", Kind::codominant, 25, true, false, Criterion::cv, LeaveOut::site, 3.0, 0, 1,
       4},
      {"far site refitted, not updated", Kind::quantitative, 30, true, true, Criterion::cv,
       LeaveOut::site, 9.0, 0, -1, 0},
      {"AICc, quantitative, missing", Kind::quantitative, 22, true, false, Criterion::aicc,
       LeaveOut::site, 3.0, 0, -1, 0},
      {"AICc, codominant", Kind::codominant, 25, true, false, Criterion::aicc, LeaveOut::site, 4.0,
       0, -1, 0},
      {"adaptive kernel, cross-validation", Kind::codominant, 25, true, false, Criterion::cv,
       LeaveOut::site, 0.0, 8, -1, 0},
      {"adaptive kernel, AICc", Kind::quantitative, 22, true, false, Criterion::aicc,
       LeaveOut::site, 0.0, 8, -1, 0},
  };
  // Seeds follow the order of the table, so inserting or moving a case gives the later ones other
  // scenes, for which the expectations on supported and refitted fits may no longer hold.
  unsigned seed = 11;
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = make_scene(c.kind, 40, c.n_sites, c.missing, c.far, seed++);
    s.single = c.single;
    s.allele = c.allele;
    const bw::Evaluation e = library_score(s, c.criterion, c.leave_out, c.h, c.k);
    ASSERT_EQ(e.unsupported, 0) << "pick a bandwidth where every fit is supported";
    // With h = 9 and at least 54 units to the next site, the others weigh at most exp(-54² / (2 *
    // 81)) = exp(-18), about 1.5e-8, against 1 for the far site itself. Its leverage is therefore
    // almost 1, and taking it out must go through a refit.
    if (c.far) {
      EXPECT_GT(e.refits, 0);
    } else {
      EXPECT_EQ(e.refits, 0);
    }
    const Reference ref = reference_score(s, c.criterion, c.leave_out, c.h, c.k);
    // The tolerance is relative. The absolute value is needed because the logarithms can make an
    // AICc score negative, while the trace is a sum of positive leverages.
    EXPECT_NEAR(e.score, static_cast<double>(ref.score),
                1e-10 * std::fabs(static_cast<double>(ref.score)));
    EXPECT_NEAR(e.trace, static_cast<double>(ref.trace), 1e-10 * static_cast<double>(ref.trace));
  }
}

TEST(BandwidthScore, SameBitsForAnyThreadCount) {
  const Scene s = make_scene(Kind::codominant, 300, 120, true, false, 5);
  for (Criterion criterion : {Criterion::cv, Criterion::aicc}) {
    const bw::Evaluation one = library_score(s, criterion, LeaveOut::site, 2.0, 0, 1);
    const bw::Evaluation many = library_score(s, criterion, LeaveOut::site, 2.0, 0, 7);
    // Comparing bytes is stricter than comparing values: it would also tell 0.0 from -0.0. A sum
    // whose order of additions depended on the number of threads would be likely to fail here.
    EXPECT_EQ(std::memcmp(&one.score, &many.score, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&one.trace, &many.trace, sizeof(double)), 0);
  }
}

// The pair fits, run once on one thread, are the yardstick; the block fits must then reproduce
// score and trace bit for bit on each kernel path with one and with three threads.
TEST(BandwidthScore, BlockFitsGiveThePairFitsBitsOnEveryKernelPath) {
  struct Case {
    const char* name;
    Kind kind;
    int n_sites;  // of 300 individuals
    bool far;
    int repeats;  // wide enough to span several kernel runs
    Criterion criterion;
    LeaveOut leave_out;
    double h;
    int k;
    int single;
    int allele;
  };
  const Case cases[] = {
      {"quantitative, runs of traits", Kind::quantitative, 130, false, 60, Criterion::cv,
       LeaveOut::site, 1.5, 0, -1, 0},
      {"quantitative, one individual out", Kind::quantitative, 130, false, 1, Criterion::cv,
       LeaveOut::individual, 1.5, 0, -1, 0},
      {"quantitative, AICc", Kind::quantitative, 301, false, 1, Criterion::aicc, LeaveOut::site,
       1.5, 0, -1, 0},
      {"one trait", Kind::quantitative, 130, false, 3, Criterion::cv, LeaveOut::site, 1.5, 0, 7, 0},
      {"far site refitted", Kind::quantitative, 130, true, 1, Criterion::cv, LeaveOut::site, 9.0, 0,
       -1, 0},
      {"dominant", Kind::dominant, 130, false, 2, Criterion::cv, LeaveOut::site, 1.5, 0, -1, 0},
      {"dominant, AICc", Kind::dominant, 130, false, 1, Criterion::aicc, LeaveOut::site, 1.5, 0, -1,
       0},
      {"codominant, runs of loci", Kind::codominant, 130, false, 110, Criterion::cv, LeaveOut::site,
       1.5, 0, -1, 0},
      {"codominant, one individual out, AICc", Kind::codominant, 130, false, 1, Criterion::aicc,
       LeaveOut::individual, 1.5, 0, -1, 0},
      {"one allele beyond the first run", Kind::codominant, 130, false, 110, Criterion::cv,
       LeaveOut::individual, 1.5, 0, 301, 754},
      {"adaptive kernel", Kind::codominant, 130, false, 1, Criterion::cv, LeaveOut::site, 0.0, 9,
       -1, 0},
  };
  unsigned seed = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = make_scene(c.kind, 300, c.n_sites, true, c.far, seed++, c.repeats);
    s.single = c.single;
    s.allele = c.allele;
    // Makes sure the scene really qualifies for block fits, so that the comparison below does not
    // pass without exercising them.
    ASSERT_TRUE(bw::Variables(s.observations()).blocked());
    const bw::Evaluation pairs =
        library_score(s, c.criterion, c.leave_out, c.h, c.k, 1, bw::Fitting::pairs);
    // Without finite, fully supported scores, two infinities could agree bit for bit and prove
    // nothing about the arithmetic.
    ASSERT_EQ(pairs.unsupported, 0);
    ASSERT_TRUE(std::isfinite(pairs.score));
    zonaris::test::on_every_kernel_path(0, [&](const char* path) {
      SCOPED_TRACE(path);
      for (int threads : {1, 3}) {
        const bw::Evaluation blocks =
            library_score(s, c.criterion, c.leave_out, c.h, c.k, threads, bw::Fitting::blocks);
        EXPECT_EQ(std::memcmp(&pairs.score, &blocks.score, sizeof(double)), 0)
            << pairs.score << " " << blocks.score;
        EXPECT_EQ(std::memcmp(&pairs.trace, &blocks.trace, sizeof(double)), 0);
        EXPECT_EQ(pairs.refits, blocks.refits);
      }
    });
  }
}

TEST(BandwidthScore, UnsupportedFitsScoreInfinity) {
  // A bandwidth far below the spacing of the sites: every leave-out fit rests
  // on weights that have underflowed, or on one or two sites.
  const Scene s = make_scene(Kind::quantitative, 40, 40, false, false, 3);
  // At h = 0.01 a neighbour only 0.39 away has the exponent -0.39² / 0.0002, about -760, and a
  // double already reaches zero near -745. Almost no site therefore has any weight at another.
  const bw::Evaluation site = library_score(s, Criterion::cv, LeaveOut::site, 0.01, 0);
  EXPECT_EQ(site.unsupported, 40);
  EXPECT_EQ(site.score, std::numeric_limits<double>::infinity());
  // Half as many sites as individuals, so some fits keep a companion at distance 0 with weight 1.
  // One position still cannot fix a plane, and these fits are unsupported too.
  const Scene shared = make_scene(Kind::quantitative, 40, 20, false, false, 3);
  const bw::Evaluation individual =
      library_score(shared, Criterion::cv, LeaveOut::individual, 0.01, 0);
  EXPECT_EQ(individual.unsupported, 40) << "each individual's leave-out fit counts";
  EXPECT_EQ(individual.score, std::numeric_limits<double>::infinity());
}

// ---- The searches on synthetic curves -------------------------------------

bw::Score curve(double (*f)(double)) {
  return [f](double at, bw::Evaluation& e) {
    e.at = at;
    e.score = f(at);
    return bw::Outcome::done;
  };
}

// Flat (exactly) below 5 and above 60, with a narrow dip at 20.
double flat_then_dip(double h) {
  // The dip is symmetric in log h. The steps where it is cut off are tiny, about 2e-11 at 5 and
  // 1e-7 at 60, and outside them the scores tie exactly, which gives a downhill search no
  // direction.
  const double u = std::log(h / 20.0);
  return h < 5.0 || h > 60.0 ? 1.0 : 1.0 - 0.5 * std::exp(-u * u / 0.08);
}

// A wide local minimum at 0.8 and a deeper, narrower one at 30.
double two_minima(double h) {
  // The values are about 0.70 at 0.8 and 0.50 at 30. The wide basin catches a search that settles
  // for the first minimum it meets.
  const double a = std::log(h / 0.8), b = std::log(h / 30.0);
  return 1.0 - 0.3 * std::exp(-a * a / 1.5) - 0.5 * std::exp(-b * b / 0.15);
}

// Monotone curves, with the lowest score at the upper and at the lower end of the range
// respectively.
double falling(double h) { return 1.0 / h; }
double rising(double h) { return h; }
// Stands for a range in which no bandwidth has all its fits supported.
double nowhere(double) { return std::numeric_limits<double>::infinity(); }

TEST(BandwidthSearch, FindsTheGlobalMinimumAndStopsOnTheBracket) {
  struct Case {
    const char* name;
    double (*f)(double);
    double at;
  } cases[] = {{"flat stretch", flat_then_dip, 20.0}, {"two minima", two_minima, 30.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bw::SearchPlan plan;
    plan.lower = 0.1;
    plan.upper = 100.0;
    bw::Choice choice;
    ASSERT_EQ(bw::search_bandwidth(plan, curve(c.f), choice), bw::Outcome::done);
    EXPECT_EQ(choice.flag, bw::Flag::optimum);
    // Within 0.02 for the dip at 20 and 0.03 for the one at 30. The tail of the wide basin shifts
    // the second minimum by only a few parts in 100,000, well inside this.
    EXPECT_NEAR(choice.value, c.at, 1e-3 * c.at);
    // Fatal, since front() and back() below need a list that is not empty.
    ASSERT_GE(choice.evaluated.size(), 24u);
    EXPECT_LE(choice.evaluated.size(),
              static_cast<std::size_t>(bw::max_bandwidth_evaluations(plan.scan)));
    // Strict order means that the refinement points are merged among the scanned ones and that no
    // bandwidth is listed twice.
    for (std::size_t j = 1; j < choice.evaluated.size(); ++j) {
      EXPECT_LT(choice.evaluated[j - 1].at, choice.evaluated[j].at);
    }
    // Exact equality: the ends must be evaluated as given, not as values rounded by the spacing of
    // the scan.
    EXPECT_EQ(choice.evaluated.front().at, plan.lower);
    EXPECT_EQ(choice.evaluated.back().at, plan.upper);
    // The reported value is the best point evaluated.
    for (const bw::Evaluation& e : choice.evaluated) EXPECT_GE(e.score, c.f(choice.value));
  }
}

// When the best score lies at an end of the range there is no bracket around it, so the search
// must report which end it was and stop after the scan. The same three flags are expected from the
// search over neighbour counts.
TEST(BandwidthSearch, FlagsAMinimumAtEitherEndWithoutAnOptimum) {
  struct Case {
    const char* name;
    double (*f)(double);
    bw::Flag flag;
  } cases[] = {{"falling", falling, bw::Flag::at_upper_end},
               {"rising", rising, bw::Flag::at_lower_end},
               {"nowhere supported", nowhere, bw::Flag::none_supported}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bw::SearchPlan plan;
    plan.lower = 0.5;
    plan.upper = 50.0;
    bw::Choice choice;
    ASSERT_EQ(bw::search_bandwidth(plan, curve(c.f), choice), bw::Outcome::done);
    EXPECT_EQ(choice.flag, c.flag);
    EXPECT_EQ(choice.evaluated.size(), 24u) << "no refinement at an end";
    bw::Choice neighbours;
    ASSERT_EQ(bw::search_neighbours(3, 500, 24, false, curve(c.f), neighbours), bw::Outcome::done);
    EXPECT_EQ(neighbours.flag, c.flag);
  }
}

double neighbour_curve(double k) {
  // The small slope leaves the best integer at 137, with a score of about 0.614. Above 400 the
  // curve falls from about 1.04 to a flat 0.9, lower than the stretch just before it, which tempts
  // a search away from the dip.
  const double u = std::log(k / 137.0);
  return k > 400 ? 0.9 : 1.0 - 0.4 * std::exp(-u * u / 0.05) + 0.0001 * k;
}

TEST(BandwidthSearch, NeighbourCountsScanThenRefineOnIntegers) {
  bw::Choice choice;
  ASSERT_EQ(bw::search_neighbours(3, 2000, 24, false, curve(neighbour_curve), choice),
            bw::Outcome::done);
  EXPECT_EQ(choice.flag, bw::Flag::optimum);
  // Starts from the reported count and looks for a strictly better integer around the dip, so the
  // check below fails if the search stopped even one step away.
  double best = choice.value;
  for (double k = 120; k <= 150; ++k) {
    if (neighbour_curve(k) < neighbour_curve(best)) best = k;
  }
  EXPECT_EQ(choice.value, best);
  // Far fewer than the 1998 counts in the range, which shows that the search refines around the
  // scan's best point instead of trying them all.
  EXPECT_LT(choice.evaluated.size(), 60u);
  for (const bw::Evaluation& e : choice.evaluated) EXPECT_EQ(e.at, std::round(e.at));

  bw::Choice every;
  // With the flag set each count from 3 to 180 is scored, which makes 180 - 3 + 1 = 178
  // evaluations. This exhaustive answer must agree with the one from scan and refinement.
  ASSERT_EQ(bw::search_neighbours(3, 180, 24, true, curve(neighbour_curve), every),
            bw::Outcome::done);
  EXPECT_EQ(every.evaluated.size(), 178u);
  EXPECT_EQ(every.value, best);
}

}  // namespace
