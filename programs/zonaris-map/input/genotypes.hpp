// Codominant genotypes: allele labels of any kind numbered into the library's
// running allele codes, which continue from locus to locus.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace zmap {

// True for an allele that is missing: empty, NA, or a number equal to 0 or -9.
bool is_missing_allele(const std::string& label);

// Fills s.data (two code columns per locus, 0.0 for a missing allele),
// s.n_col, s.loci, s.n_alleles and s.variable_names from the genotype
// columns. Within a locus the labels are numbered in numeric order when all
// of them are numbers and in text order otherwise. A locus with no observed
// allele has nothing to map and is an input error.
void code_genotypes(const CsvTable& table, const std::vector<std::size_t>& columns,
                    GenotypeLayout layout, Samples& s);

}  // namespace zmap
