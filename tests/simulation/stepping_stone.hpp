// A seeded simulator of georeferenced codominant samples, for calibrating the
// permutation test's nulls: a stepping-stone landscape of demes under
// Wright-Fisher drift and migration (with an optional barrier and secondary
// contact across a line), a smooth random allele-frequency field, or no
// structure at all. The same parameters and seed give the same sample on
// every machine: the generator and every sampler are written here, since the
// standard library's distributions differ between implementations.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace zonaris::simulation {

enum class Landscape {
  stepping_stone,  // demes, drift and migration
  smooth,          // per locus and allele a smooth random field, no edge
  none,            // every individual drawn from the ancestral frequencies
};

// The points with a x + b y = c; a deme lies on the far side when
// a x + b y > c at its centre.
struct Line {
  double a = 1.0;
  double b = 0.0;
  double c = 80.0;
};

// Map units throughout; the area is demes_x * deme_side by demes_y * deme_side
// with its corner at the origin, whatever the landscape.
struct Parameters {
  Landscape landscape = Landscape::stepping_stone;
  int demes_x = 16;
  int demes_y = 16;
  double deme_side = 10.0;
  int deme_size = 150;     // N diploids, 2N gene copies resampled each generation
  double migration = 0.2;  // share of a deme's copies from its neighbours, split evenly
  int generations = 600;
  int loci = 30;
  int alleles = 6;  // per locus; the ancestral frequencies are a Dirichlet(1, ..., 1) draw
  Line line;        // where the barrier and the contact lie
  double barrier_factor = 1.0;  // multiplies migration between demes on either side of `line`
  bool contact = false;         // the far side starts shifted towards other frequencies
  double contact_offset = 0.7;  // how far of the way from the ancestral to the other draw
  int waves = 20;               // smooth: cosine waves per locus and allele
  double wavelength = 80.0;     // smooth: their mean wavelength (drawn from 0.75 to 1.25 of it)
  double field_sd = 1.0;        // smooth: the sd of each allele's log-frequency field
  int individuals = 400;
  std::uint64_t seed = 1;
};

// The landscapes by name: strong-drift, weak-drift, contact, smooth,
// none. Throws std::invalid_argument naming the unknown preset.
Parameters preset(const std::string& name);
const std::vector<std::string>& preset_names();

// Throws std::invalid_argument naming the first parameter out of its range.
void check(const Parameters& p);

struct Sample {
  std::vector<double> x, y;  // per individual
  // genotypes[(i * loci + l) * 2 + copy]: allele 0 .. alleles - 1
  std::vector<int> genotypes;
  // ancestral[l * alleles + a]
  std::vector<double> ancestral;
  // Stepping stone only: the demes' frequencies at the end,
  // deme_frequencies[((dy * demes_x + dx) * loci + l) * alleles + a].
  std::vector<double> deme_frequencies;
};

Sample simulate(const Parameters& p);

// The table zonaris-map --kind codominant reads: id, x, y and one column per
// locus L1.. with genotypes "a/b", alleles labelled 1 .. alleles.
void write_csv(std::ostream& out, const Parameters& p, const Sample& s);
// The parameters and the truth: the contact or barrier line when there is one.
void write_truth(std::ostream& out, const Parameters& p, const std::string& preset_name);

}  // namespace zonaris::simulation
