/*
 * Builds the checked description that an analysis runs on from a caller's samples and selection.
 * The options are first reduced to one selection, which the Described constructor checks together
 * with the samples before it fills in any field. Plain data is borrowed from the caller, while a
 * panel or a NaN-free copy is owned by the Described object, so the description must not outlive
 * either. Thresholds can be replaced afterwards.
 */
#include "analysis/api/description.hpp"

#include <cmath>
#include <string>

#include "analysis/api/boundary.hpp"
#include "analysis/checks/checks.hpp"
#include "analysis/genotypes/panel.hpp"

namespace zonaris::analysis::api {

namespace {

// An own field of the options left at its default says nothing; one that
// says something else than the selection is a contradiction, refused rather
// than settled in silence.
void require_agreement(const char* field, int own, int unset, int selected) {
  // With unset 0 and a selected variable 3, own values 0 and 3 pass and 2 is refused.
  if (own == unset || own == selected) return;
  throw Refusal(ZNA_ERR_ARGUMENT, field,
                std::string(field) + ": " + std::to_string(own) +
                    " disagrees with the selection's " + std::to_string(selected) +
                    "; leave it at " + std::to_string(unset) + " or set only the selection");
}

template <class Options>
zna_selection selection_in(const Options& options) {
  // Without a pointed-to selection the own fields are taken over, on top of the defaults for
  // everything else.
  if (options.selection == nullptr) {
    zna_selection own;
    zna_selection_defaults(&own);
    own.analysis = options.analysis;
    own.variable = options.variable;
    own.allele = options.allele;
    return own;
  }
  const zna_selection chosen = read_options(options.selection, "selection");
  require_agreement("analysis", options.analysis, ZNA_SYSTEMIC, chosen.analysis);
  require_agreement("variable", options.variable, 0, chosen.variable);
  require_agreement("allele", options.allele, 0, chosen.allele);
  return chosen;
}

Kind kind_of(int kind) noexcept {
  return kind == ZNA_QUANTITATIVE ? Kind::quantitative
         : kind == ZNA_DOMINANT   ? Kind::dominant
                                  : Kind::codominant;
}

}  // namespace

zna_selection selection_of(const zna_map_options& options) { return selection_in(options); }
zna_selection selection_of(const zna_bandwidth_options& options) { return selection_in(options); }

Described::Described(const zna_samples& s, const zna_selection& selection,
                     const run::Settings* run) {
  // This must come first: it refuses bad input before the fields are read, and it fills panel_,
  // which decides the branch below.
  checks::check_samples(s, &selection, run, &panel_);
  Description& d = description_;
  d.kind = kind_of(s.kind);
  d.n_ind = s.n_ind;
  d.coords = s.coords;
  d.n_col = s.n_col;
  d.n_alleles = s.kind == ZNA_CODOMINANT ? s.n_alleles : nullptr;
  if (panel_ != nullptr) {
    d.genotypes = panel_.get();
    // A panel counts two columns per locus, so 3 loci give n_col 6.
    d.n_col = static_cast<int>(2 * panel_->loci());
    d.n_alleles = panel_->n_alleles();
  }
  d.selection.single = selection.analysis == ZNA_VARIABLE;
  // Callers count variables from 1 and the core from 0: variable 3 becomes 2. The allele passes
  // unchanged, and a systemic analysis zeroes both.
  d.selection.variable = d.selection.single ? selection.variable - 1 : 0;
  d.selection.allele = d.selection.single ? selection.allele : 0;

  d.data = s.data;
  if (s.kind != ZNA_QUANTITATIVE) return;
  const long long count = static_cast<long long>(s.n_ind) * s.n_col;
  // Looking for the first NaN before copying spares complete data the allocation; the replacement
  // then starts at that entry.
  long long first_nan = 0;
  while (first_nan < count && !std::isnan(s.data[first_nan])) ++first_nan;
  if (first_nan == count) return;
  copy_.assign(s.data, s.data + count);
  for (long long e = first_nan; e < count; ++e) {
    double& v = copy_[static_cast<std::size_t>(e)];
    if (std::isnan(v)) v = -1.0;
  }
  // Points into copy_, a member, which is why Described cannot be copied.
  d.data = copy_.data();
}

void Described::set_thresholds(const zna_support_thresholds* thresholds) {
  const zna_support_thresholds t = read_options(thresholds, "support");
  description_.thresholds = {t.min_sites_eff, t.min_rcond, t.min_n_eff};
  require(support::valid(description_.thresholds), "support", "thresholds must be numbers >= 0");
}

}  // namespace zonaris::analysis::api
