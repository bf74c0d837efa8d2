// Codominant genotypes: allele labels of any kind numbered into the library's
// running allele codes, which continue from locus to locus.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {

// True for an allele that is missing: empty, NA, ?, or a number equal to 0 or -9.
bool is_missing_allele(std::string_view label);

// The label as a finite number, when it is one.
std::optional<double> numeric_allele(std::string_view label);

// One text per allele: a numeric label as the shortest text of its number
// ("108", "108.0" and "1.08e2" are all "108"), any other label as it is.
std::string allele_key(const std::string& label);

// Fills s.data (two code columns per locus, 0.0 for a missing allele),
// s.n_col, s.loci, s.n_alleles and s.variable_names from the genotype
// columns. Within a locus numeric labels are numbered in numeric order and
// text labels in text order; a locus mixing the two is an input error, as
// is a locus with no observed allele. In the automatic layout, a table
// without a/b cells must have column pairs named as alleles of one locus. A
// joined genotype of one allele ("230") is an error unless
// `partial_as_missing`, which reads it as missing. Loci are coded on up to
// `threads` threads; the codes and the error reported do not depend on it.
void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s, bool partial_as_missing = false,
                    unsigned threads = 1);

}  // namespace zmap
