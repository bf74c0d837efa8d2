// What an analysis looks at, once for every computation of the library: the
// kind of data, the data as the core reads them, their counts, which variables
// are analysed and the support a cell needs. The shims build it from the
// caller's structs (api/description.hpp); the map, the bandwidth scores and
// the permutation test all read this one description.
#ifndef ZONARIS_SRC_ANALYSIS_DESCRIPTION_HPP
#define ZONARIS_SRC_ANALYSIS_DESCRIPTION_HPP

#include <cstddef>

#include "analysis/support/support.hpp"

namespace zonaris::analysis {

namespace genotypes {
class Panel;
}

enum class Kind { quantitative, dominant, codominant };

// A dominant locus maps as two surfaces, band present and band absent; a
// statistic of one such locus counts one of them.
enum class Band { absent, present };

// Every variable at once (the systemic value), or one of them.
struct Selection {
  bool single = false;
  int variable = 0;           // single: the 0-based trait or locus
  int allele = 0;             // single codominant locus: the allele code
  Band band = Band::present;  // single dominant locus: the band a statistic counts
};

struct Description {
  Kind kind = Kind::quantitative;
  int n_ind = 0;
  const double* coords = nullptr;  // 2 n_ind: all x, then all y
  // n_ind x n_col, column-major, as the core reads them: a missing trait
  // value is -1.0, a missing allele 0.0, a missing band score anything but
  // 0.0 and 1.0. NULL where the genotypes are compact.
  const double* data = nullptr;
  // Codominant data in a compact form, read a locus at a time
  // (genotypes/loci.hpp) as `data` would hold them.
  const genotypes::Panel* genotypes = nullptr;
  int n_col = 0;                   // traits, dominant loci, or two genotype columns per locus
  const int* n_alleles = nullptr;  // codominant: one count per locus
  Selection selection;
  support::Thresholds thresholds;

  // Traits, or loci: what a selection's variable counts.
  int variables() const noexcept { return kind == Kind::codominant ? n_col / 2 : n_col; }
  // The magnitudes a systemic statistic adds up for trait or locus l: a
  // trait's one, a dominant locus's two band states, a codominant locus's
  // alleles.
  std::size_t magnitudes_of(int l) const noexcept {
    switch (kind) {
      case Kind::quantitative: return 1;
      case Kind::dominant: return 2;
      case Kind::codominant: return static_cast<std::size_t>(n_alleles[l]);
    }
    return 0;
  }
};

}  // namespace zonaris::analysis

#endif
