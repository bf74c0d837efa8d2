/*
 * Builds a codominant sample from a seed: allele frequencies first, then a place for each
 * individual, then two allele copies per locus drawn from the frequencies that hold there.
 * simulate() keeps that order because the genotypes need both earlier results. Depending on the
 * landscape, the frequencies come from a grid of demes put through migration and drift, from
 * smooth fields evaluated at the point, or straight from the ancestral ones. Flat arrays carry the
 * data, with demes in row-major order and alleles innermost, and the writers turn the result into
 * CSV and JSON.
 */
#include "stepping_stone.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace zonaris::simulation {
namespace {

// Each step is invertible modulo 2^64 (an xor with a right shift, a multiplication by an odd
// number), so different inputs never collide. That gives the streams of one seed different
// starting states.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// SplitMix64. Each part of a simulation draws from its own stream of the
// seed, so that a sample's positions do not move when, say, the number of
// generations changes.
class Rng {
 public:
  Rng(std::uint64_t seed, std::uint64_t stream)
      : state_(mix(seed) ^ mix(stream + 0x9e3779b97f4a7c15ULL)) {}
  std::uint64_t next() { return mix(state_ += 0x9e3779b97f4a7c15ULL); }
  // [0, 1), on the 2^-53 lattice
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // 0 .. n - 1
  int below(int n) { return std::min(n - 1, static_cast<int>(uniform() * n)); }

 private:
  std::uint64_t state_;
};

// These numbers enter the starting state, so renumbering them changes the sample that a seed
// yields.
enum Stream : std::uint64_t {
  ancestral_stream = 1,
  contact_stream,
  drift_stream,
  place_stream,
  genotype_stream,
  field_stream
};

constexpr double two_pi = 6.283185307179586476925;

// Dirichlet(1, ..., 1): the spacings of sorted uniforms, which needs no
// logarithm.
void flat_dirichlet(Rng& rng, int n, double* out) {
  // n - 1 random cuts between the fixed ends 0 and 1 leave n gaps that sum to 1. With n = 3 and
  // draws 0.7 and 0.2 the sorted cuts are 0, 0.2, 0.7, 1 and the output is 0.2, 0.5, 0.3.
  std::vector<double> cuts(static_cast<std::size_t>(n) + 1);
  cuts[0] = 0.0;
  cuts[static_cast<std::size_t>(n)] = 1.0;
  for (int k = 1; k < n; ++k) cuts[static_cast<std::size_t>(k)] = rng.uniform();
  std::sort(cuts.begin() + 1, cuts.end() - 1);
  for (int k = 0; k < n; ++k)
    out[k] = cuts[static_cast<std::size_t>(k) + 1] - cuts[static_cast<std::size_t>(k)];
}

// Exact Binomial(n, p) by inversion of its distribution function, its mean
// kept small by splitting n so that (1 - p)^n stays far from underflow.
int binomial(Rng& rng, int n, double p) {
  // Written as !(p > 0.0) so that a NaN also ends here. The two certain results, 0 and n, consume
  // no random number.
  if (n <= 0 || !(p > 0.0)) return 0;
  if (p >= 1.0) return n;
  if (p > 0.5) return n - binomial(rng, n, 1.0 - p);
  // Independent binomials with the same p add up to one, so halving n keeps the law exact: n = 80
  // and p = 0.4 become two of 40 with mean 16. With p at most 0.5 here, the starting term below is
  // then at least about 2^-32.
  if (n > 1 && n * p > 16.0) {
    const int half = n / 2;
    return binomial(rng, half, p) + binomial(rng, n - half, p);
  }
  const double odds = p / (1.0 - p);
  double term = std::pow(1.0 - p, n);
  double u = rng.uniform();
  int x = 0;
  // term is P(x), and u is what remains of the draw after the smaller counts. With n = 2, p = 0.5
  // and u = 0.6, the term 0.25 is passed, u becomes 0.35, the next term is 0.5 and the result is
  // 1. The test x < n ends the walk if rounding leaves u too large.
  while (u >= term && x < n) {
    u -= term;
    term *= odds * (n - x) / (x + 1);
    ++x;
  }
  return x;
}

// Multinomial(n, freqs) as binomials in sequence, each of the rest of the
// copies over the rest of the frequency.
void multinomial(Rng& rng, int n, const double* freqs, int k, int* counts) {
  // Suffix sums, added from the last allele back. Since freqs[a] is itself part of rest[a], the
  // ratio below stays within 1 even if the frequencies do not add up to exactly 1.
  std::vector<double> rest(static_cast<std::size_t>(k) + 1, 0.0);
  for (int a = k - 1; a >= 0; --a)
    rest[static_cast<std::size_t>(a)] = rest[static_cast<std::size_t>(a) + 1] + freqs[a];
  for (int a = 0; a < k; ++a) {
    const double mass = rest[static_cast<std::size_t>(a)];
    // The last allele takes whatever is left, so the counts add up to the original n. For 0.5,
    // 0.3, 0.2 the second binomial uses 0.3 / 0.5 = 0.6 on the copies the first left over.
    const int c = a == k - 1 ? n : binomial(rng, n, mass > 0.0 ? freqs[a] / mass : 0.0);
    counts[a] = c;
    n -= c;
  }
}

// Uses exactly one draw. The last allele is the fallback, so a sum that rounds to just under 1
// still gives a valid index.
int categorical(Rng& rng, const double* freqs, int k) {
  const double u = rng.uniform();
  double sum = 0.0;
  for (int a = 0; a < k - 1; ++a) {
    sum += freqs[a];
    if (u < sum) return a;
  }
  return k - 1;
}

struct Link {
  std::size_t from;
  double weight;
};

// Strict, so a point on the line counts as near. Demes are classed by their centres: with a = 1, b
// = 0, c = 80 and a side of 10, column 7 (centre 75) is near and column 8 (85) far.
bool far_side(const Line& line, double x, double y) { return line.a * x + line.b * y > line.c; }

// Where each deme's copies come from: m split evenly among its existing
// neighbours (left, right, below, above), times the barrier factor across
// the line.
std::vector<std::vector<Link>> migration_links(const Parameters& p) {
  std::vector<std::vector<Link>> links(static_cast<std::size_t>(p.demes_x) *
                                       static_cast<std::size_t>(p.demes_y));
  const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int dy = 0; dy < p.demes_y; ++dy) {
    for (int dx = 0; dx < p.demes_x; ++dx) {
      auto& mine = links[static_cast<std::size_t>(dy * p.demes_x + dx)];
      const bool side = far_side(p.line, (dx + 0.5) * p.deme_side, (dy + 0.5) * p.deme_side);
      for (const auto& s : step) {
        const int nx = dx + s[0], ny = dy + s[1];
        if (nx < 0 || ny < 0 || nx >= p.demes_x || ny >= p.demes_y) continue;
        const bool other = far_side(p.line, (nx + 0.5) * p.deme_side, (ny + 0.5) * p.deme_side);
        mine.push_back({static_cast<std::size_t>(ny * p.demes_x + nx),
                        other == side ? 1.0 : p.barrier_factor});
      }
      if (mine.empty()) continue;  // a single deme
      // Neighbours behind the barrier count too, so a barrier reduces immigration and does not
      // redirect it. A corner deme with m = 0.2 gets 0.1 from each neighbour; a factor of 0.01 on
      // one makes that 0.001, and 0.899 stays home.
      const double share = p.migration / static_cast<double>(mine.size());
      for (auto& link : mine) link.weight *= share;
    }
  }
  return links;
}

std::vector<double> drifted_demes(const Parameters& p, const std::vector<double>& ancestral) {
  const std::size_t per_deme =
      static_cast<std::size_t>(p.loci) * static_cast<std::size_t>(p.alleles);
  const std::size_t demes =
      static_cast<std::size_t>(p.demes_x) * static_cast<std::size_t>(p.demes_y);
  std::vector<double> freqs(demes * per_deme);
  std::vector<double> shifted = ancestral;
  if (p.contact) {
    Rng rng(p.seed, contact_stream);
    std::vector<double> other(static_cast<std::size_t>(p.alleles));
    for (std::size_t l = 0; l < static_cast<std::size_t>(p.loci); ++l) {
      flat_dirichlet(rng, p.alleles, other.data());
      for (std::size_t a = 0; a < static_cast<std::size_t>(p.alleles); ++a) {
        const double from = ancestral[l * static_cast<std::size_t>(p.alleles) + a];
        // A weighted mean of two distributions still sums to 1: from 0.2 towards 0.6 with offset
        // 0.7 gives 0.48.
        shifted[l * static_cast<std::size_t>(p.alleles) + a] =
            from + p.contact_offset * (other[a] - from);
      }
    }
  }
  for (int dy = 0; dy < p.demes_y; ++dy) {
    for (int dx = 0; dx < p.demes_x; ++dx) {
      const bool side =
          p.contact && far_side(p.line, (dx + 0.5) * p.deme_side, (dy + 0.5) * p.deme_side);
      std::copy(side ? shifted.begin() : ancestral.begin(), side ? shifted.end() : ancestral.end(),
                freqs.begin() + static_cast<std::ptrdiff_t>(
                                    static_cast<std::size_t>(dy * p.demes_x + dx) * per_deme));
    }
  }
  const auto links = migration_links(p);
  const int copies = 2 * p.deme_size;
  Rng rng(p.seed, drift_stream);
  // Kept apart from freqs so that each deme reads its neighbours as they stood after the previous
  // generation. Mixing in place would make the result depend on deme order.
  std::vector<double> migrated(freqs.size());
  std::vector<int> counts(static_cast<std::size_t>(p.alleles));
  for (int g = 0; g < p.generations; ++g) {
    for (std::size_t d = 0; d < demes; ++d) {
      double stay = 1.0;
      for (const auto& link : links[d]) stay -= link.weight;
      for (std::size_t v = 0; v < per_deme; ++v) {
        double f = stay * freqs[d * per_deme + v];
        for (const auto& link : links[d]) f += link.weight * freqs[link.from * per_deme + v];
        migrated[d * per_deme + v] = f;
      }
    }
    for (std::size_t d = 0; d < demes; ++d) {
      for (std::size_t l = 0; l < static_cast<std::size_t>(p.loci); ++l) {
        const std::size_t at = d * per_deme + l * static_cast<std::size_t>(p.alleles);
        // Drift: 2N copies are redrawn from the mixture, so frequencies become multiples of
        // 1/(2N); for N = 40, 28 of 80 copies give 0.35. A lost allele can return only by
        // migration.
        multinomial(rng, copies, &migrated[at], p.alleles, counts.data());
        for (std::size_t a = 0; a < counts.size(); ++a)
          freqs[at + a] = counts[a] / static_cast<double>(copies);
      }
    }
  }
  return freqs;
}

// Per locus and allele, a sum of cosine waves of random direction, phase and
// wavelength, scaled to unit variance; the frequencies at a point are the
// softmax of the log ancestral frequencies plus field_sd times the fields.
class SmoothField {
 public:
  SmoothField(const Parameters& p, const std::vector<double>& ancestral)
      : p_(p), ancestral_(ancestral) {
    // Leaves waves_ empty for the other landscapes, so at() may be called for the smooth one only.
    if (p.landscape != Landscape::smooth) return;
    Rng rng(p.seed, field_stream);
    waves_.resize(static_cast<std::size_t>(p.loci) * static_cast<std::size_t>(p.alleles) *
                  static_cast<std::size_t>(p.waves));
    for (auto& w : waves_) {
      const double angle = two_pi * rng.uniform();
      const double k = two_pi / (p.wavelength * (0.75 + 0.5 * rng.uniform()));
      w = {k * std::cos(angle), k * std::sin(angle), two_pi * rng.uniform()};
    }
  }

  void at(double x, double y, std::size_t locus, double* out) const {
    const std::size_t alleles = static_cast<std::size_t>(p_.alleles),
                      waves = static_cast<std::size_t>(p_.waves);
    // A cosine of random phase has variance 1/2, so a sum of W waves has W/2, and sqrt(2 / W)
    // brings it to 1 before field_sd applies.
    const double scale = p_.field_sd * std::sqrt(2.0 / static_cast<double>(p_.waves));
    double top = -std::numeric_limits<double>::infinity();
    for (std::size_t a = 0; a < alleles; ++a) {
      double field = 0.0;
      for (std::size_t k = 0; k < waves; ++k) {
        const Wave& w = waves_[(locus * alleles + a) * waves + k];
        field += std::cos(w.kx * x + w.ky * y + w.phase);
      }
      // An ancestral frequency of 0 becomes minus infinity here and 0 again after exp, so that
      // allele stays absent everywhere.
      out[a] = std::log(ancestral_[locus * alleles + a]) + scale * field;
      top = std::max(top, out[a]);
    }
    double total = 0.0;
    // Subtracting top makes the largest term exp(0) = 1, so exp cannot overflow and the total is
    // at least 1. The inner assignment stores each term as it is added.
    for (std::size_t a = 0; a < alleles; ++a) total += out[a] = std::exp(out[a] - top);
    for (std::size_t a = 0; a < alleles; ++a) out[a] /= total;
  }

 private:
  struct Wave {
    double kx, ky, phase;
  };
  // References, not copies: the parameters and the ancestral vector must outlive the field.
  const Parameters& p_;
  const std::vector<double>& ancestral_;
  std::vector<Wave> waves_;
};

void require(bool ok, const char* name, const char* range) {
  if (!ok) throw std::invalid_argument(std::string(name) + " must be " + range);
}

const char* landscape_name(Landscape l) {
  switch (l) {
    case Landscape::stepping_stone: return "stepping-stone";
    case Landscape::smooth: return "smooth";
    case Landscape::none: return "none";
  }
  return "";
}

}  // namespace

const std::vector<std::string>& preset_names() {
  static const std::vector<std::string> names = {"strong-drift", "weak-drift", "contact", "smooth",
                                                 "none"};
  return names;
}

Parameters preset(const std::string& name) {
  Parameters p;
  if (name == "strong-drift") {
    p.deme_size = 40;
    p.generations = 400;
  } else if (name == "weak-drift") {
    p.deme_size = 150;
    p.generations = 600;
  } else if (name == "contact") {
    p.deme_size = 150;
    p.generations = 300;
    p.contact = true;
    p.barrier_factor = 0.01;
  } else if (name == "smooth") {
    p.landscape = Landscape::smooth;
  } else if (name == "none") {
    p.landscape = Landscape::none;
  } else {
    throw std::invalid_argument(
        "unknown preset '" + name +
        "': the presets are strong-drift, weak-drift, contact, smooth and none");
  }
  return p;
}

void check(const Parameters& p) {
  // Needed where a bound is one-sided: an infinity would pass a test such as v > 0, whereas a NaN
  // fails any ordered comparison by itself.
  const auto finite = [](double v) { return std::isfinite(v); };
  require(p.demes_x >= 1 && p.demes_x <= 1000, "--demes-x", "a whole number from 1 to 1000");
  require(p.demes_y >= 1 && p.demes_y <= 1000, "--demes-y", "a whole number from 1 to 1000");
  require(finite(p.deme_side) && p.deme_side > 0.0, "--deme-side", "a positive number");
  require(p.deme_size >= 1 && p.deme_size <= 1000000, "--deme-size",
          "a whole number from 1 to 1000000");
  require(p.migration >= 0.0 && p.migration <= 1.0, "--migration", "from 0 to 1");
  require(p.generations >= 0, "--generations", "0 or more");
  require(p.loci >= 1 && p.loci <= 100000, "--loci", "a whole number from 1 to 100000");
  require(p.alleles >= 2 && p.alleles <= 255, "--alleles", "a whole number from 2 to 255");
  require(finite(p.line.a) && finite(p.line.b) && finite(p.line.c) &&
              (p.line.a != 0.0 || p.line.b != 0.0),
          "the line (--line-a, --line-b, --line-c)", "finite, with --line-a or --line-b not 0");
  require(p.barrier_factor >= 0.0 && p.barrier_factor <= 1.0, "--barrier", "from 0 to 1");
  require(p.contact_offset >= 0.0 && p.contact_offset <= 1.0, "--contact-offset", "from 0 to 1");
  require(p.waves >= 1 && p.waves <= 10000, "--waves", "a whole number from 1 to 10000");
  require(finite(p.wavelength) && p.wavelength > 0.0, "--wavelength", "a positive number");
  require(finite(p.field_sd) && p.field_sd >= 0.0, "--field-sd", "0 or more");
  require(p.individuals >= 1 && p.individuals <= 10000000, "--individuals",
          "a whole number from 1 to 10000000");
  // The cast makes the whole product a double; the ranges above allow up to 2.55e13, which would
  // overflow an int. At the limit the frequencies take 8 GB.
  const double cells = static_cast<double>(p.demes_x) * p.demes_y * p.loci * p.alleles;
  require(p.landscape != Landscape::stepping_stone || cells <= 1e9,
          "--demes-x * --demes-y * --loci * --alleles",
          "at most 1e9 (the demes' frequencies are held in memory)");
}

Sample simulate(const Parameters& p) {
  check(p);
  const std::size_t loci = static_cast<std::size_t>(p.loci),
                    alleles = static_cast<std::size_t>(p.alleles);
  Sample s;
  s.ancestral.resize(loci * alleles);
  {
    Rng rng(p.seed, ancestral_stream);
    for (std::size_t l = 0; l < loci; ++l)
      flat_dirichlet(rng, p.alleles, &s.ancestral[l * alleles]);
  }
  if (p.landscape == Landscape::stepping_stone) s.deme_frequencies = drifted_demes(p, s.ancestral);

  const std::size_t n = static_cast<std::size_t>(p.individuals);
  std::vector<std::size_t> deme(n);
  s.x.resize(n);
  s.y.resize(n);
  {
    Rng rng(p.seed, place_stream);
    // Each individual takes four draws here and two per locus from the genotype stream, so raising
    // only the number of individuals keeps the earlier ones unchanged.
    for (std::size_t i = 0; i < n; ++i) {
      const int dx = rng.below(p.demes_x), dy = rng.below(p.demes_y);
      deme[i] = static_cast<std::size_t>(dy * p.demes_x + dx);
      s.x[i] = (dx + rng.uniform()) * p.deme_side;
      s.y[i] = (dy + rng.uniform()) * p.deme_side;
    }
  }
  const SmoothField field(p, s.ancestral);
  Rng rng(p.seed, genotype_stream);
  std::vector<double> local(alleles);
  s.genotypes.resize(n * loci * 2);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t l = 0; l < loci; ++l) {
      // The default, which the none landscape keeps: the same frequencies everywhere, whatever the
      // position.
      const double* freqs = &s.ancestral[l * alleles];
      if (p.landscape == Landscape::stepping_stone) {
        freqs = &s.deme_frequencies[(deme[i] * loci + l) * alleles];
      } else if (p.landscape == Landscape::smooth) {
        field.at(s.x[i], s.y[i], l, local.data());
        freqs = local.data();
      }
      for (std::size_t copy = 0; copy < 2; ++copy)
        s.genotypes[(i * loci + l) * 2 + copy] = categorical(rng, freqs, p.alleles);
    }
  }
  return s;
}

void write_csv(std::ostream& out, const Parameters& p, const Sample& s) {
  out << "id,x,y";
  for (int l = 1; l <= p.loci; ++l) out << ",L" << l;
  out << '\n';
  const std::size_t loci = static_cast<std::size_t>(p.loci);
  char text[64];
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    std::snprintf(text, sizeof text, "s%zu,%.4f,%.4f", i + 1, s.x[i], s.y[i]);
    out << text;
    // Alleles are stored from 0 and written from 1, so the pair 0 and 3 appears as 1/4.
    for (std::size_t l = 0; l < loci; ++l)
      out << ',' << s.genotypes[(i * loci + l) * 2] + 1 << '/'
          << s.genotypes[(i * loci + l) * 2 + 1] + 1;
    out << '\n';
  }
}

void write_truth(std::ostream& out, const Parameters& p, const std::string& preset_name) {
  // The shortest text that reads back as the same double.
  const auto number = [](double v) {
    char text[32];
    // Whole numbers take their own path, since the loop below would already accept 1e+01 for 10.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
      std::snprintf(text, sizeof text, "%.0f", v);
      return std::string(text);
    }
    // Seventeen significant digits identify any finite double, so the loop finds a text that reads
    // back; 0.35 stops at two.
    for (int digits = 1; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, v);
      if (std::strtod(text, nullptr) == v) break;
    }
    return std::string(text);
  };
  // The line shapes only the stepping-stone demes, and there only through a contact or a factor
  // other than 1. In other cases the line is written as null.
  const bool has_line =
      p.landscape == Landscape::stepping_stone && (p.contact || p.barrier_factor != 1.0);
  out << "{\n";
  out << "  \"preset\": " << (preset_name.empty() ? "null" : "\"" + preset_name + "\"") << ",\n";
  out << "  \"landscape\": \"" << landscape_name(p.landscape) << "\",\n";
  out << "  \"seed\": " << p.seed << ",\n";
  out << "  \"area\": [0, 0, " << number(p.demes_x * p.deme_side) << ", "
      << number(p.demes_y * p.deme_side) << "],\n";
  out << "  \"parameters\": {\"demes_x\": " << p.demes_x << ", \"demes_y\": " << p.demes_y
      << ", \"deme_side\": " << number(p.deme_side) << ", \"deme_size\": " << p.deme_size
      << ", \"migration\": " << number(p.migration) << ", \"generations\": " << p.generations
      << ", \"loci\": " << p.loci << ", \"alleles\": " << p.alleles
      << ", \"barrier_factor\": " << number(p.barrier_factor)
      << ", \"contact\": " << (p.contact ? "true" : "false")
      << ", \"contact_offset\": " << number(p.contact_offset) << ", \"waves\": " << p.waves
      << ", \"wavelength\": " << number(p.wavelength) << ", \"field_sd\": " << number(p.field_sd)
      << ", \"individuals\": " << p.individuals << "},\n";
  out << "  \"line\": ";
  // Contact takes precedence when both apply, as in the contact preset, which also sets a barrier.
  if (has_line)
    out << "{\"a\": " << number(p.line.a) << ", \"b\": " << number(p.line.b)
        << ", \"c\": " << number(p.line.c) << ", \"kind\": \""
        << (p.contact ? "contact" : "barrier") << "\"}";
  else
    out << "null";
  out << "\n}\n";
}

}  // namespace zonaris::simulation
