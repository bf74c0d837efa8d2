// The one translation of a caller's structs into the description of an
// analysis (analysis/description.hpp), shared by the map, the bandwidth
// shims and the permutation test.
#ifndef ZONARIS_SRC_ANALYSIS_API_DESCRIPTION_HPP
#define ZONARIS_SRC_ANALYSIS_API_DESCRIPTION_HPP

#include <memory>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/genotypes/panel.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::run {
struct Settings;
}

namespace zonaris::analysis::api {

// The selection that options ask for: the one they point to, else their own
// analysis, variable and allele. With both, an own field that is neither its
// default nor the pointed-to value is refused by name.
zna_selection selection_of(const zna_map_options& options);
zna_selection selection_of(const zna_bandwidth_options& options);

// A checked description and the copy of the data it may point into, so it
// stays where it was made.
class Described {
 public:
  // Checks the samples and the selection against them (zna_check_samples; on
  // the threads of `run` when given) and describes them, the data as the core
  // reads them: a host's missing trait value NaN becomes the core's -1.0, in a
  // copy made only when there is a NaN to replace. The thresholds are the
  // defaults until set_thresholds.
  Described(const zna_samples& samples, const zna_selection& selection,
            const run::Settings* run = nullptr);
  Described(const Described&) = delete;
  Described& operator=(const Described&) = delete;

  // The support a cell needs (NULL: the defaults), refused unless numbers >= 0.
  void set_thresholds(const zna_support_thresholds* thresholds);

  const Description& operator*() const noexcept { return description_; }
  const Description* operator->() const noexcept { return &description_; }

 private:
  Description description_;
  std::vector<double> copy_;
  std::unique_ptr<genotypes::Panel> panel_;  // compact genotypes, as checked
};

}  // namespace zonaris::analysis::api

#endif
