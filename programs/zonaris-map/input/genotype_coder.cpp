/*
 * Builds the codominant samples from what a genotype reader hands over. individuals() must come
 * first: it matches the file's IDs with the coordinates and records in kept_ which file indices
 * survive. site() then takes one site at a time, puts it through the filters and appends the
 * allele numbers of the kept individuals to s_. finish() comes last, turns the tallies of refused
 * sites into notes and moves the samples out.
 */
#include "input/genotype_coder.hpp"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "errors.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// "3 individuals (a, b, c)", with at most a few names shown.
std::string some(std::size_t count, const std::vector<std::string>& names, const char* what) {
  // The count is the true total and may exceed what is shown: seven names give the first five,
  // then ", ...".
  std::string s = std::to_string(count) + " " + what + (count == 1 ? "" : "s") + " (";
  const std::size_t shown = std::min<std::size_t>(names.size(), 5);
  for (std::size_t k = 0; k < shown; ++k) s += (k ? ", " : "") + names[k];
  if (shown < count) s += ", ...";
  return s + ")";
}

}  // namespace

GenotypeCoder::GenotypeCoder(const Coordinates& coordinates, const SiteFilter& filter,
                             std::string source)
    : coordinates_(coordinates), filter_(filter), source_(std::move(source)) {}

void GenotypeCoder::individuals(const std::vector<std::string>& ids) {
  have_individuals_ = true;
  std::vector<std::string> without;
  std::unordered_set<std::string> genotyped;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    // Tested before the coordinates are looked up, so a repeated ID is refused even when it has no
    // row there.
    if (!genotyped.insert(ids[k]).second) {
      input_error(source_ + ": individual '" + ids[k] +
                  "' appears twice, so its coordinates "
                  "cannot be told apart (with PLINK, --plink-id fid_iid may tell them apart)");
    }
    const auto it = coordinates_.row_of.find(ids[k]);
    if (it == coordinates_.row_of.end()) {
      without.push_back(ids[k]);
      continue;
    }
    kept_.push_back(k);
    kept_ids_.push_back(ids[k]);
    s_.coords.push_back(coordinates_.x[it->second]);
  }
  std::vector<std::string> unused;
  for (const std::string& id : coordinates_.ids) {
    if (genotyped.count(id) == 0) unused.push_back(id);
  }
  // Also reached when the file has no individuals at all, hence the guard on ids[0] in the
  // message.
  if (kept_.empty()) {
    input_error(source_ + ": none of its " + std::to_string(ids.size()) +
                " individuals has a row in " + coordinates_.path + " (its first ID is '" +
                (ids.empty() ? std::string() : ids[0]) + "', the coordinates' first is '" +
                coordinates_.ids[0] + "'); check --id and --plink-id");
  }
  // The y values wait for a second pass because coords holds all the x values first, then all the
  // y values, both in kept order.
  for (const std::size_t k : kept_) {
    s_.coords.push_back(coordinates_.y[coordinates_.row_of.at(ids[k])]);
  }
  if (!without.empty()) {
    const bool one = without.size() == 1;
    notes_.push_back(some(without.size(), without, "individual") + " of " + source_ +
                     (one ? " has" : " have") + " no coordinates in " + coordinates_.path +
                     (one ? " and is" : " and are") + " left out");
  }
  if (!unused.empty()) {
    const bool one = unused.size() == 1;
    notes_.push_back(some(unused.size(), unused, "ID") + " of " + coordinates_.path +
                     (one ? " names" : " name") + " no individual of " + source_ +
                     (one ? " and is" : " and are") + " not used");
  }
  s_.kind = ZNA_CODOMINANT;
  s_.x_name = coordinates_.columns.x;
  s_.y_name = coordinates_.columns.y;
  s_.n_ind = static_cast<int>(kept_.size());
}

// A site is charged to the first filter that refuses it, so the tallies do not overlap and, with
// the loci kept, add up to sites_seen_.
void GenotypeCoder::site(const SiteCalls& site) {
  if (!have_individuals_) throw std::logic_error("GenotypeCoder: a site before the individuals");
  ++sites_seen_;
  if (filter_.pass_only && !site.pass) {
    ++not_pass_;
    return;
  }
  const std::size_t n_labels = site.labels.size();
  counts_.assign(n_labels, 0);
  long called = 0;
  std::size_t incomplete = 0;
  for (const std::size_t k : kept_) {
    bool full = true;
    // The two copies count separately: a half-called genotype adds its known allele to counts_ and
    // still makes the individual incomplete.
    for (const int a : {site.alleles[2 * k], site.alleles[2 * k + 1]}) {
      if (a < 0) {
        full = false;
        continue;
      }
      if (static_cast<std::size_t>(a) >= n_labels) {
        throw std::logic_error(source_ + " " + site.where + ": allele index out of range");
      }
      ++counts_[static_cast<std::size_t>(a)];
      ++called;
    }
    if (!full) ++incomplete;
  }
  // Must precede the frequency test: a site without labels leaves counts_ empty, and max_element
  // would then return end(), which cannot be dereferenced.
  if (called == 0) {
    ++uncalled_;
    return;
  }
  const double n = static_cast<double>(kept_.size());
  // The bound itself passes: with 8 individuals and max_missing 0.25, a site with 2 incomplete
  // genotypes is kept and one with 3 is refused.
  if (static_cast<double>(incomplete) > filter_.max_missing * n) {
    ++incomplete_;
    return;
  }
  const long major = *std::max_element(counts_.begin(), counts_.end());
  // All alleles but the commonest count together: counts of 12, 3 and 1 make 4 of 16, a share of
  // 0.25, which a min_maf of 0.25 still keeps.
  if (static_cast<double>(called - major) < filter_.min_maf * static_cast<double>(called)) {
    ++rare_;
    return;
  }
  // Thinned among the sites the other filters keep, so that a rare site
  // does not hide the next one.
  if (filter_.thin_bp > 0) {
    // The loci test keeps a first site with an empty chromosome name from being measured against
    // the initial position 0. With thin_bp 100 and the last site kept at 500, a site at 599 is
    // left out and one at 600 kept.
    if (site.chromosome == last_chromosome_ && !s_.loci.empty() &&
        site.position - last_position_ < filter_.thin_bp) {
      ++thinned_;
      return;
    }
    last_chromosome_ = site.chromosome;
    last_position_ = site.position;
  }

  // The core counts two genotype columns per locus in an int.
  if (s_.n_col > INT_MAX - 2) input_error(source_ + ": too many sites for the library");
  Locus locus;
  locus.name = site.name;
  locus.first_code = next_code_;
  locus.chromosome = site.chromosome;
  locus.position = site.position;
  // Each carried allele's number at the site, 1 on (an allele no one
  // carries has nothing to map); its code runs on from the previous site's.
  number_.assign(n_labels, 0);
  // Counts of 5, 0 and 3 give the numbers 1, 0 and 2, and two labels. If next_code_ was 7,
  // first_code is 7, the codes are 7 and 8, and the next site starts at 9.
  for (std::size_t a = 0; a < n_labels; ++a) {
    if (counts_[a] == 0) continue;
    locus.labels.push_back(site.labels[a]);
    number_[a] = static_cast<std::uint32_t>(locus.labels.size());
  }
  const int count = static_cast<int>(locus.labels.size());
  // Tested by subtraction, since the sum itself could overflow the int.
  if (next_code_ > INT_MAX - count) input_error(source_ + ": too many alleles");
  next_code_ += count;
  const std::size_t kept = kept_.size();
  numbers_.assign(2 * kept, 0);
  for (std::size_t r = 0; r < kept; ++r) {
    const std::size_t k = kept_[r];
    for (std::size_t copy = 0; copy < 2; ++copy) {
      const int a = site.alleles[2 * k + copy];
      // All first copies come before all second ones: with 3 individuals kept, the second copy of
      // row 1 lands at 1 * 3 + 1 = 4. A missing allele keeps the 0 that assign() wrote.
      if (a >= 0) numbers_[copy * kept + r] = number_[static_cast<std::size_t>(a)];
    }
  }
  s_.genotypes.append_locus(numbers_.data(), numbers_.size(), count);
  // These lists grow together, one entry per site kept, so that one index serves them all. The
  // name is copied before the locus is moved away.
  s_.n_col += 2;
  s_.n_alleles.push_back(count);
  s_.variable_names.push_back(locus.name);
  s_.loci.push_back(std::move(locus));
}

GenotypeInput GenotypeCoder::finish() {
  if (!have_individuals_) throw std::logic_error("GenotypeCoder: no individuals");
  std::string dropped;
  auto add = [&](std::size_t count, const std::string& why) {
    if (count == 0) return;
    dropped += (dropped.empty() ? "" : ", ") + std::to_string(count) + " " + why;
  };
  add(not_pass_, "not PASS (--pass-only)");
  add(uncalled_, "without any called allele");
  add(incomplete_, "with more than " + format_number(filter_.max_missing) +
                       " of the genotypes missing (--max-missing)");
  add(rare_,
      "with a minor allele frequency below " + format_number(filter_.min_maf) + " (--min-maf)");
  add(thinned_, "within " + std::to_string(filter_.thin_bp) +
                    " bp of the last site kept on their chromosome (--thin-bp)");
  // Comes after the reasons are gathered, so that the error can say why the sites were refused.
  if (s_.loci.empty()) {
    input_error(source_ + ": no site to map" +
                (sites_seen_ == 0 ? std::string(": the file holds none")
                                  : " among its " + std::to_string(sites_seen_) + ": " + dropped));
  }
  if (!dropped.empty()) {
    notes_.push_back(source_ + ": " + std::to_string(s_.loci.size()) + " of " +
                     std::to_string(sites_seen_) + " sites kept; left out: " + dropped);
  }
  // The samples are moved out, not copied; s_ is then reset so that it holds a defined, empty
  // value.
  GenotypeInput out{std::move(s_), std::move(notes_), std::move(kept_ids_)};
  s_ = Samples{};
  return out;
}

}  // namespace zmap
