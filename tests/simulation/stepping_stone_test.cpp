// The simulator against theory and against statistics computed here from its
// output alone: heterozygosity under pure drift, sample frequencies under no
// drift, F_ST against deme size and migration, differentiation across a
// barrier, the smooth field's spatial autocorrelation; and its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "stepping_stone.hpp"

namespace sim = zonaris::simulation;

namespace {

std::string csv_of(const sim::Parameters& p) {
  std::ostringstream out;
  sim::write_csv(out, p, sim::simulate(p));
  return out.str();
}

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

sim::Parameters tiny(sim::Landscape landscape) {
  sim::Parameters p;
  p.landscape = landscape;
  p.demes_x = 3;
  p.demes_y = 2;
  p.deme_size = 5;
  p.generations = 3;
  p.loci = 2;
  p.alleles = 3;
  p.individuals = 3;
  p.seed = 11;
  p.barrier_factor = 0.5;
  p.line.c = 15.0;
  return p;
}

std::size_t at(const sim::Parameters& p, int dx, int dy, int l, int a) {
  return static_cast<std::size_t>(((dy * p.demes_x + dx) * p.loci + l) * p.alleles + a);
}

// The mean over loci and alleles of the squared frequency difference between
// the demes (dx, dy) and (dx + 1, dy), over every row.
double squared_step(const sim::Parameters& p, const std::vector<double>& f, int dx) {
  double sum = 0.0;
  for (int dy = 0; dy < p.demes_y; ++dy)
    for (int l = 0; l < p.loci; ++l)
      for (int a = 0; a < p.alleles; ++a) {
        const double d = f[at(p, dx + 1, dy, l, a)] - f[at(p, dx, dy, l, a)];
        sum += d * d;
      }
  return sum / (p.demes_y * p.loci * p.alleles);
}

// F_ST over the demes, as the variance of a frequency over its mean's
// binomial variance, summed over loci and alleles before the ratio.
double fst(const sim::Parameters& p, const std::vector<double>& f) {
  const int demes = p.demes_x * p.demes_y;
  double between = 0.0, total = 0.0;
  for (int l = 0; l < p.loci; ++l)
    for (int a = 0; a < p.alleles; ++a) {
      double mean = 0.0, square = 0.0;
      for (int d = 0; d < demes; ++d) {
        const double v = f[at(p, d % p.demes_x, d / p.demes_x, l, a)];
        mean += v;
        square += v * v;
      }
      mean /= demes;
      between += square / demes - mean * mean;
      total += mean * (1.0 - mean);
    }
  return between / total;
}

}  // namespace

// The bytes of a small sample of each landscape, which a change of generator,
// sampler or order of draws would move, as would a machine whose arithmetic
// differs.
TEST(SteppingStone, GivesTheSameBytesForASeedOnEveryMachine) {
  const std::string stepping_stone = csv_of(tiny(sim::Landscape::stepping_stone));
  EXPECT_EQ(stepping_stone, "id,x,y,L1,L2\n"
                            "s1,9.0658,3.5372,3/2,3/3\n"
                            "s2,3.4643,13.5736,1/1,2/3\n"
                            "s3,27.4027,18.8958,1/1,3/2\n");
  EXPECT_EQ(csv_of(tiny(sim::Landscape::smooth)), "id,x,y,L1,L2\n"
                                                  "s1,9.0658,3.5372,2/1,2/3\n"
                                                  "s2,3.4643,13.5736,2/1,2/2\n"
                                                  "s3,27.4027,18.8958,2/3,2/1\n");
  // A contact landscape's many binomials, by a hash of its table.
  sim::Parameters contact = sim::preset("contact");
  contact.generations = 30;
  contact.loci = 3;
  contact.individuals = 200;
  EXPECT_EQ(fnv1a(csv_of(contact)), 10966677290629366675ULL);
  sim::Parameters other = tiny(sim::Landscape::stepping_stone);
  EXPECT_EQ(csv_of(other), stepping_stone);
  other.seed = 12;
  EXPECT_NE(csv_of(other), stepping_stone);
}

// Without migration each deme drifts alone, and the expected heterozygosity
// 1 - sum_a p_a^2 decays by (1 - 1/2N) a generation.
TEST(SteppingStone, HeterozygosityDecaysAsWrightFisherDriftPredicts) {
  sim::Parameters p;
  p.migration = 0.0;
  p.deme_size = 20;
  p.generations = 10;
  p.loci = 20;
  p.individuals = 1;
  const sim::Sample s = sim::simulate(p);
  const double expected = std::pow(1.0 - 1.0 / (2.0 * p.deme_size), p.generations);
  double sum = 0.0, square = 0.0;
  int count = 0;
  for (int l = 0; l < p.loci; ++l) {
    double start = 1.0;
    for (int a = 0; a < p.alleles; ++a)
      start -= s.ancestral[static_cast<std::size_t>(l * p.alleles + a)] *
               s.ancestral[static_cast<std::size_t>(l * p.alleles + a)];
    for (int d = 0; d < p.demes_x * p.demes_y; ++d) {
      double h = 1.0;
      for (int a = 0; a < p.alleles; ++a) {
        const double f = s.deme_frequencies[at(p, d % p.demes_x, d / p.demes_x, l, a)];
        h -= f * f;
      }
      sum += h / start;
      square += (h / start) * (h / start);
      ++count;
    }
  }
  const double mean = sum / count, se = std::sqrt((square / count - mean * mean) / count);
  EXPECT_NEAR(mean, expected, 4.0 * se) << "se " << se;
}

// With no drift (or no structure) every individual's alleles are draws from
// the ancestral frequencies: the sample's counts lie within binomial error.
TEST(SteppingStone, SampleFrequenciesMatchTheAncestralOnesWithoutDrift) {
  for (const auto landscape : {sim::Landscape::stepping_stone, sim::Landscape::none}) {
    sim::Parameters p;
    p.landscape = landscape;
    p.generations = 0;
    p.individuals = 3000;
    p.loci = 10;
    const sim::Sample s = sim::simulate(p);
    const double copies = 2.0 * p.individuals;
    double squares = 0.0, largest = 0.0;
    for (int l = 0; l < p.loci; ++l)
      for (int a = 0; a < p.alleles; ++a) {
        double count = 0.0;
        for (std::size_t i = 0; i < s.x.size(); ++i)
          for (std::size_t c = 0; c < 2; ++c)
            count +=
                s.genotypes[(i * static_cast<std::size_t>(p.loci) + static_cast<std::size_t>(l)) *
                                2 +
                            c] == a;
        const double f = s.ancestral[static_cast<std::size_t>(l * p.alleles + a)];
        const double z = (count - copies * f) / std::sqrt(copies * f * (1.0 - f));
        squares += z * z;
        largest = std::max(largest, std::fabs(z));
      }
    // A locus's counts sum to 2n, so its A z-scores carry A - 1 degrees of freedom.
    const double mean_square = squares / (p.loci * (p.alleles - 1));
    EXPECT_LT(largest, 4.5);
    EXPECT_GT(mean_square, 0.6);
    EXPECT_LT(mean_square, 1.5);
  }
}

// Demes differ more when they are small and when they exchange fewer
// migrants; on the issue's landscapes, strong drift gives the largest F_ST.
TEST(SteppingStone, DifferentiationGrowsWithDriftAndFallsWithMigration) {
  const auto fst_of = [](int deme_size, double migration) {
    sim::Parameters p;
    p.deme_size = deme_size;
    p.migration = migration;
    p.generations = 300;
    p.loci = 8;
    p.individuals = 1;
    return fst(p, sim::simulate(p).deme_frequencies);
  };
  const double small = fst_of(40, 0.2), large = fst_of(150, 0.2), isolated = fst_of(150, 0.05);
  EXPECT_GT(small, 1.5 * large);
  EXPECT_GT(isolated, 1.5 * large);
  EXPECT_GT(large, 0.0);
}

// A barrier across x = 80 (between the deme columns 7 and 8) cuts gene flow:
// neighbouring demes across it differ far more than neighbours on one side.
TEST(SteppingStone, ABarrierDifferentiatesAcrossTheLineMoreThanAlongIt) {
  sim::Parameters p;
  p.barrier_factor = 0.01;
  p.generations = 300;
  p.loci = 10;
  p.individuals = 1;
  const std::vector<double> f = sim::simulate(p).deme_frequencies;
  const double across = squared_step(p, f, 7);
  const double along = (squared_step(p, f, 3) + squared_step(p, f, 11)) / 2.0;
  EXPECT_GT(across, 3.0 * along) << "across " << across << " along " << along;
  // Without the barrier the same columns differ alike.
  p.barrier_factor = 1.0;
  const std::vector<double> open = sim::simulate(p).deme_frequencies;
  EXPECT_LT(squared_step(p, open, 7),
            2.0 * (squared_step(p, open, 3) + squared_step(p, open, 11)) / 2.0);
}

// The smooth field is spatially autocorrelated: two individuals near each
// other share alleles more often than two far apart; with no structure, not.
TEST(SteppingStone, TheSmoothFieldMakesNeighboursAlike) {
  const auto sharing = [](sim::Landscape landscape) {
    sim::Parameters p;
    p.landscape = landscape;
    p.individuals = 600;
    p.loci = 10;
    const sim::Sample s = sim::simulate(p);
    double near = 0.0, far = 0.0;
    int near_pairs = 0, far_pairs = 0;
    for (std::size_t i = 0; i < s.x.size(); ++i)
      for (std::size_t j = i + 1; j < s.x.size(); ++j) {
        const double d = std::hypot(s.x[i] - s.x[j], s.y[i] - s.y[j]);
        if (d > 10.0 && d < 60.0) continue;
        double same = 0.0;
        for (std::size_t l = 0; l < static_cast<std::size_t>(p.loci); ++l)
          for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t e = 0; e < 2; ++e)
              same += s.genotypes[(i * static_cast<std::size_t>(p.loci) + l) * 2 + c] ==
                      s.genotypes[(j * static_cast<std::size_t>(p.loci) + l) * 2 + e];
        (d <= 10.0 ? near : far) += same;
        ++(d <= 10.0 ? near_pairs : far_pairs);
      }
    return (near / near_pairs) / (far / far_pairs);
  };
  EXPECT_GT(sharing(sim::Landscape::smooth), 1.2);
  EXPECT_NEAR(sharing(sim::Landscape::none), 1.0, 0.05);
}

TEST(SteppingStone, PresetsAreTheIssuesLandscapes) {
  const sim::Parameters contact = sim::preset("contact");
  EXPECT_TRUE(contact.contact);
  EXPECT_EQ(contact.barrier_factor, 0.01);
  EXPECT_EQ(contact.line.c, 80.0);
  EXPECT_EQ(contact.generations, 300);
  EXPECT_EQ(sim::preset("strong-drift").deme_size, 40);
  EXPECT_EQ(sim::preset("weak-drift").generations, 600);
  EXPECT_EQ(sim::preset("smooth").landscape, sim::Landscape::smooth);
  for (const auto& name : sim::preset_names())
    EXPECT_NO_THROW(sim::check(sim::preset(name))) << name;
  EXPECT_THROW(sim::preset("river"), std::invalid_argument);
}

TEST(SteppingStone, RefusesParametersOutOfRangeNamingThem) {
  struct Case {
    const char* name;
    void (*spoil)(sim::Parameters&);
  };
  const Case cases[] = {
      {"--demes-x", [](sim::Parameters& p) { p.demes_x = 0; }},
      {"--deme-side", [](sim::Parameters& p) { p.deme_side = std::nan(""); }},
      {"--deme-size", [](sim::Parameters& p) { p.deme_size = 0; }},
      {"--migration", [](sim::Parameters& p) { p.migration = 1.5; }},
      {"--generations", [](sim::Parameters& p) { p.generations = -1; }},
      {"--alleles", [](sim::Parameters& p) { p.alleles = 1; }},
      {"--line-a",
       [](sim::Parameters& p) {
         p.line = {0.0, 0.0, 1.0};
       }},
      {"--barrier", [](sim::Parameters& p) { p.barrier_factor = -0.1; }},
      {"--contact-offset", [](sim::Parameters& p) { p.contact_offset = 2.0; }},
      {"--wavelength", [](sim::Parameters& p) { p.wavelength = 0.0; }},
      {"--individuals", [](sim::Parameters& p) { p.individuals = 0; }},
  };
  for (const Case& c : cases) {
    sim::Parameters p;
    c.spoil(p);
    try {
      sim::simulate(p);
      ADD_FAILURE() << c.name << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}
