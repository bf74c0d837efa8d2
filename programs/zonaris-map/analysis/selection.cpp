/*
 * Turns the user's choice of trait, locus and allele into the numbers an Analysis carries, or ends
 * in a usage error. The kind of data decides which options are allowed, and those that do not
 * apply are refused before any name is looked up. Names and numbers both resolve to a 1-based
 * variable, and a codominant choice also needs an allele label, which becomes an allele code.
 */
#include "analysis/selection.hpp"

#include <algorithm>
#include <cmath>

#include "errors.hpp"
#include "input/genotypes.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

// Cuts the list at 12 names to keep messages short: 13 names print as 12 and ", ...".
std::string listing(const std::vector<std::string>& names) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(names.size(), 12);
  for (std::size_t k = 0; k < shown; ++k) s += (k ? ", " : "") + names[k];
  if (shown < names.size()) s += ", ...";
  return s;
}

// A name wins over a number, so that a trait called "2" is found by name.
int pick(const std::vector<std::string>& names, const std::string& wanted, const char* option,
         const std::string& what, const std::string& whats) {
  const auto hits = std::count(names.begin(), names.end(), wanted);
  if (hits > 1) {
    usage_error(std::string(option) + " '" + wanted + "' names " + std::to_string(hits) + " " +
                whats + "; give its number instead");
  }
  if (hits == 1) {
    return static_cast<int>(std::find(names.begin(), names.end(), wanted) - names.begin()) + 1;
  }
  const auto number = parse_number(wanted);
  const int count = static_cast<int>(names.size());
  // Only whole numbers count as positions: "2.5" falls through to the unknown-name error. The
  // range is tested on the double, before the cast, so a huge number cannot overflow the int.
  if (number && *number == std::floor(*number)) {
    if (*number >= 1.0 && *number <= count) return static_cast<int>(*number);
    usage_error(std::string(option) + " " + wanted + " is out of range: the table has " +
                std::to_string(count) + " " + (count == 1 ? what : whats) + ", numbered 1 to " +
                std::to_string(count) + " (" + listing(names) + ")");
  }
  usage_error(std::string(option) + " '" + wanted + "': no " + what + " of that name; the " +
              whats + " are " + listing(names));
}

}  // namespace

Analysis choose_analysis(const Samples& s, const Selection& sel) {
  Analysis a;
  a.kind = s.kind;
  a.distance_based = sel.distance_based;
  // Any of the three options, even one that does not suit the data, makes the analysis
  // non-systemic; the switch then refuses the unsuitable ones. When systemic, variable and
  // allele_code keep their initial values.
  a.systemic = sel.trait.empty() && sel.locus.empty() && sel.allele.empty();
  switch (s.kind) {
    case ZNA_QUANTITATIVE:
      if (sel.distance_based) {
        usage_error("there is no distance-based analysis of quantitative traits; leave out "
                    "--distances");
      }
      if (!sel.locus.empty() || !sel.allele.empty()) {
        usage_error("--locus and --allele select markers; for a quantitative trait use --trait");
      }
      if (!sel.trait.empty()) {
        a.variable = pick(s.variable_names, sel.trait, "--trait", "trait", "traits");
      }
      break;
    case ZNA_DOMINANT:
      if (!sel.trait.empty()) usage_error("--trait selects a quantitative trait; use --locus");
      if (!sel.allele.empty()) {
        usage_error("dominant loci have no alleles: --locus alone maps the band-present and "
                    "band-absent surfaces");
      }
      if (!sel.locus.empty()) {
        a.variable = pick(s.variable_names, sel.locus, "--locus", "locus", "loci");
      }
      break;
    case ZNA_CODOMINANT: {
      if (!sel.trait.empty()) usage_error("--trait selects a quantitative trait; use --locus");
      if (a.systemic) break;
      // Past the systemic exit at least one of locus and allele is given, so an empty locus here
      // means --allele came alone.
      if (sel.locus.empty()) usage_error("--allele needs --locus");
      a.variable = pick(s.variable_names, sel.locus, "--locus", "locus", "loci");
      // The variable is 1-based while loci is indexed from 0.
      const Locus& locus = s.loci[static_cast<std::size_t>(a.variable - 1)];
      if (sel.allele.empty()) {
        usage_error("--locus " + sel.locus + " needs --allele: one of " + listing(locus.labels));
      }
      const auto it = std::find(locus.labels.begin(), locus.labels.end(), allele_key(sel.allele));
      if (it == locus.labels.end()) {
        usage_error("--allele '" + sel.allele + "' is not an allele of locus " + locus.name +
                    "; its alleles are " + listing(locus.labels));
      }
      // An allele's code is its place among the locus's labels, counted from first_code: with
      // first_code 5, the third label gets 7.
      a.allele_code = locus.first_code + static_cast<int>(it - locus.labels.begin());
      break;
    }
  }
  return a;
}

}  // namespace zmap
