// What a genotype reader hands on: the individuals of the file, then one site
// at a time (a SNP, a multi-allelic variant, a microsatellite locus) with each
// individual's two allele indices, before individuals are matched with
// coordinates and alleles are coded for the library.
#pragma once

#include <string>
#include <vector>

namespace zmap {

struct SiteCalls {
  std::string name;                 // ID, or CHROM:POS when there is none
  std::string where;                // "line 12" or "record 12", for messages
  std::vector<std::string> labels;  // label of each allele index, in numbering order
  std::vector<int> alleles;         // two per individual of the file; -1 is missing
  bool pass = true;                 // FILTER is PASS; always true outside VCF/BCF
  // Where on the genome, for thinning: the chromosome and the 1-based
  // position; an empty chromosome (genepop) has none.
  std::string chromosome;
  long long position = 0;
};

class GenotypeSink {
 public:
  virtual ~GenotypeSink() = default;
  // The individuals' IDs in file order, once, before any site.
  virtual void individuals(const std::vector<std::string>& ids) = 0;
  virtual void site(const SiteCalls& site) = 0;
};

}  // namespace zmap
