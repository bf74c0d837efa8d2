// The georeferenced individuals of one table, coded in the layouts the
// library reads: coordinates as all x then all y, observations column-major.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "input/csv_table.hpp"
#include "input/genotype_codes.hpp"
#include "zonaris_analysis.h"

namespace zmap {

// The kind of data: the analysis library's own.
using Kind = zna_kind;

const char* kind_name(Kind kind);

// How codominant genotypes are spread over the table's columns.
enum class GenotypeLayout { automatic, split, joined };

struct SampleOptions {
  Kind kind = ZNA_QUANTITATIVE;
  std::string x_column = "x";
  std::string y_column = "y";
  std::vector<std::string> columns;  // data columns; empty: all but x, y and `ignore`
  std::vector<std::string> ignore;
  // The column of permutation strata (--strata): never a data column.
  std::string strata_column;
  GenotypeLayout layout = GenotypeLayout::automatic;
  // A joined genotype of one allele ("230"), as some exporters write a
  // partial genotype: refused, or read as missing when set.
  bool partial_genotypes_missing = false;
  bool minus_one_as_missing = false;
  // Subtract from each quantitative trait the mean of its observed values.
  // The library leaves a missing value's term out of the slope sums, which
  // weighs it as if it were 0; after centring it weighs as an average value.
  bool centre = false;
  // Then divide each trait by the standard deviation of its observed values
  // (implies centre), so that traits of different units weigh alike.
  bool standardise = false;
  unsigned threads = 1;  // to read the columns and code genotypes on; changes no result
};

struct Locus {
  std::string name;
  std::vector<std::string> labels;  // allele labels; label a has code first_code + a
  int first_code = 1;
  // Where on the genome, from a VCF/BCF or PLINK file: the chromosome and the
  // 1-based position; an empty chromosome (tables, genepop) has none.
  std::string chromosome;
  long long position = 0;
};

// Doubles that a resize leaves unset, for a table that its reader fills
// whole, several threads at once: a big table is then not first zeroed in
// one serial pass over memory the size of it.
template <class T>
struct LeftUnset : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  LeftUnset() = default;
  template <class U>
  LeftUnset(const LeftUnset<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Observations = std::vector<double, LeftUnset<double>>;

struct Samples {
  Kind kind = ZNA_QUANTITATIVE;
  std::string x_name;
  std::string y_name;
  int n_ind = 0;
  std::vector<double> coords;  // 2 * n_ind: all x, then all y
  // Quantitative and dominant: n_ind x n_var, one column per trait or locus.
  // Codominant: n_ind x 2 * loci, the two allele codes of each locus.
  // Codominant: empty, the genotypes being in `genotypes`.
  Observations data;
  GenotypeCodes genotypes;                  // codominant only
  int n_col = 0;                            // columns of `data`: n_var, or twice the number of loci
  std::vector<std::string> variable_names;  // traits or loci
  std::vector<Locus> loci;                  // codominant only
  std::vector<int> n_alleles;               // codominant only, one count per locus
  std::vector<int> missing_values;          // quantitative and dominant, per variable

  int variables() const { return static_cast<int>(variable_names.size()); }
  double x(int k) const { return coords[static_cast<std::size_t>(k)]; }
  double y(int k) const { return coords[static_cast<std::size_t>(k + n_ind)]; }
};

// The smallest box holding every sample (at least one).
struct Extent {
  double x_lo, x_hi, y_lo, y_hi;
};
Extent extent(const Samples& s);

// Codes what a missing quantitative observation and a missing dominant score
// become; exactly -1.0 is the library's missing value, and for dominant
// markers any value other than 0.0 and 1.0 counts as neither band state.
constexpr double missing_observation = -1.0;

Samples read_samples(const CsvTable& table, const SampleOptions& options);

// The data columns the options select, in table order (or in --columns order).
std::vector<std::size_t> data_columns(const CsvTable& table, const SampleOptions& options);

}  // namespace zmap
