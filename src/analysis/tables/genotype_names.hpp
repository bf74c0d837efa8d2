// Column names that read as the two alleles of one locus.
#ifndef ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPE_NAMES_HPP
#define ZONARIS_SRC_ANALYSIS_TABLES_GENOTYPE_NAMES_HPP

#include <string>

namespace zonaris::analysis::tables {

// Two columns "L1a", "L1b" make the locus "L1": their common prefix without
// trailing separators, or the first name when they share nothing.
std::string pair_name(const std::string& a, const std::string& b);

// Whether two column names read as the two alleles of one locus: a common
// prefix followed by a/b or A/B, or by 1/2 after a separator ("L1_a" and
// "L1_b", "L1a" and "L1b", "L1.1" and "L1.2"). "M1" and "M2" do not: they are
// as likely two loci.
bool allele_pair_names(const std::string& a, const std::string& b);

}  // namespace zonaris::analysis::tables

#endif
