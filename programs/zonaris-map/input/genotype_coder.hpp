// Turns the sites of a genotype file into the library's codominant samples:
// keeps the individuals that have coordinates (in file order), leaves out the
// sites the filters refuse, and numbers the carried alleles of each site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/coordinates.hpp"
#include "input/samples.hpp"
#include "input/site_calls.hpp"

namespace zmap {

struct SiteFilter {
  // A site whose alleles other than the commonest make up less than this
  // share of the called alleles is left out (0 keeps every site).
  double min_maf = 0.0;
  // A site where more than this share of the individuals lack a full
  // genotype (either allele missing) is left out (1 keeps every site).
  double max_missing = 1.0;
  bool pass_only = false;  // leave out sites whose FILTER is not PASS
  // Keep a site only when it lies at least this many base pairs after the
  // last site kept on its chromosome (0 keeps every site): linked SNPs
  // would otherwise add the same signal to the systemic value many times.
  long long thin_bp = 0;
};

// The samples and what was left out on the way, for the user to read.
struct GenotypeInput {
  Samples samples;
  std::vector<std::string> notes;
  std::vector<std::string> ids;  // of the individuals kept, in the samples' order
};

class GenotypeCoder final : public GenotypeSink {
 public:
  // `source` names the genotype file in messages.
  GenotypeCoder(const Coordinates& coordinates, const SiteFilter& filter, std::string source);

  void individuals(const std::vector<std::string>& ids) override;
  // Allele indices run 0 .. labels.size() - 1; the carried ones are numbered
  // in index order, with codes running on from the previous site, so that a
  // table holding the same labels (numbers in index order) codes alike.
  void site(const SiteCalls& site) override;

  // The samples; an input error when no site is left.
  GenotypeInput finish();

 private:
  const Coordinates& coordinates_;
  SiteFilter filter_;
  std::string source_;
  std::vector<std::size_t> kept_;  // file indices of the individuals kept
  std::vector<std::string> kept_ids_;
  bool have_individuals_ = false;
  Samples s_;
  int next_code_ = 1;
  std::size_t sites_seen_ = 0;
  std::size_t not_pass_ = 0;
  std::size_t rare_ = 0;
  std::size_t incomplete_ = 0;
  std::size_t uncalled_ = 0;
  std::size_t thinned_ = 0;
  std::string last_chromosome_;  // of the last site kept, for --thin-bp
  long long last_position_ = 0;
  std::vector<std::string> notes_;
  std::vector<long> counts_;            // per allele index, reused between sites
  std::vector<std::uint32_t> number_;   // per allele index: its number at the site, 0 none
  std::vector<std::uint32_t> numbers_;  // the site's 2 n allele numbers
};

}  // namespace zmap
