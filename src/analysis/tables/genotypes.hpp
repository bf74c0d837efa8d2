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

// True for a cell that holds two alleles, a/b.
inline bool has_slash(std::string_view cell) { return cell.find('/') != std::string_view::npos; }

// Where the two alleles of one locus come from.
struct LocusSource {
  std::string name;
  std::size_t first_column;
  std::size_t second_column;  // == first_column when joined as a/b
};

// Whether the genotypes are read joined (one column per locus holding a/b):
// as `layout` (a zna_layout) says, or under ZNA_LAYOUT_AUTO when any cell
// holds a/b (`any_joined`); a table without such cells must then have column
// pairs named as the two alleles of one locus.
bool reads_joined(const std::vector<std::string>& names, int layout, bool any_joined);

// The loci of the columns: one per column when joined, else one per pair of
// columns (an odd count, or two pairs making loci of one name, refused).
std::vector<LocusSource> locus_sources(const std::vector<std::string>& names, bool joined);

// A joined column with alleles but no a/b cell, such as a column of ids.
[[noreturn]] void refuse_unpaired_column(std::size_t column, const std::string& name);

// The loci of a whole table under `layout`.
std::vector<LocusSource> locus_sources(const TextTable& table, int layout);

struct CodedLocus {
  std::string name;
  std::vector<std::string> labels;  // label a has code first code + a
};

// Writes the two code columns of every locus of a whole table into `codes`
// (n_rows x 2 loci, column-major, 0.0 for a missing allele) and the allele
// counts into `n_alleles`, by a GenotypeCoder (genotype_coder.hpp). Within a
// locus numeric labels are numbered in numeric order and text labels in text
// order, the codes running on from locus to locus; a locus mixing the two is
// refused, as is a locus with no observed allele and a split table whose
// every allele is 1 (band scores read as genotypes). A joined genotype of
// one allele is refused unless `partial_as_missing`. Loci are coded on up to
// `threads` threads; the codes and the refusal do not depend on it.
std::vector<CodedLocus> code_genotypes(const TextTable& table, int layout, bool partial_as_missing,
                                       unsigned threads, double* codes, int* n_alleles);

}  // namespace zonaris::analysis::tables

#endif
