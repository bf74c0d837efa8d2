// Codominant genotypes given as text: allele labels of any kind numbered into
// the core's running allele codes, which continue from locus to locus.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPES_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPES_HPP

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tables/text_table.hpp"

namespace zonaris::analysis::tables {

// True for an allele that is missing: empty, NA, ?, or a number equal to 0 or -9.
bool is_missing_allele(std::string_view label);

// Where the two alleles of one locus come from.
struct LocusSource {
  std::string name;
  std::size_t first_column;
  std::size_t second_column;  // == first_column when joined as a/b
};

// The loci of a table: one column each holding a/b (joined), or two columns
// each named as the two alleles of one locus (split). `layout` is a
// zna_layout; ZNA_LAYOUT_AUTO reads joined when any cell holds a/b.
std::vector<LocusSource> locus_sources(const TextTable& table, int layout);

struct CodedLocus {
  std::string name;
  std::vector<std::string> labels;  // label a has code first code + a
};

// Writes the two code columns of every locus into `codes` (n_rows x 2 loci,
// column-major, 0.0 for a missing allele) and the allele counts into
// `n_alleles`. Within a locus numeric labels are numbered in numeric order
// and text labels in text order; a locus mixing the two is refused, as is a
// locus with no observed allele and a split table whose every allele is 1
// (band scores read as genotypes). A joined genotype of one allele is refused
// unless `partial_as_missing`. Loci are coded on up to `threads` threads; the
// codes and the refusal do not depend on it.
std::vector<CodedLocus> code_genotypes(const TextTable& table,
                                       const std::vector<LocusSource>& sources,
                                       bool partial_as_missing, unsigned threads, double* codes,
                                       int* n_alleles);

}  // namespace zonaris::analysis::tables

#endif
