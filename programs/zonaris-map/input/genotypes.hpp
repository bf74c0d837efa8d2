// Codominant genotypes of a table, coded by the analysis library's rule into
// the core's running allele codes, which continue from locus to locus.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {

// One text per allele, as the library names a locus's labels: a numeric label
// as the shortest text of its number ("108", "108.0" and "1.08e2" are all
// "108"), any other label as it is.
std::string allele_key(const std::string& label);

// Fills s.genotypes (a byte per allele copy, or words), s.n_col, s.loci,
// s.n_alleles and s.variable_names from the genotype columns, by the
// library's genotype coder (zna_genotype_coder_new in
// include/zonaris_analysis.h), reading the rows again from the table's text
// a group at a time: the columns need not be among the table's kept ones. A
// joined genotype of one allele ("230") is refused unless
// `partial_as_missing`, which reads it as missing. Loci are coded on up to
// `threads` threads; the codes and the error reported do not depend on it.
void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing = false,
                    unsigned threads = 1);

}  // namespace zmap
