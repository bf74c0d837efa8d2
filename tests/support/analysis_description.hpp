// A scene's observations as the analysis library describes an analysis
// internally, for the tests and benchmarks of its internals (which link
// zonaris_analysis_static, hence a header).
#ifndef ZONARIS_TESTS_SUPPORT_ANALYSIS_DESCRIPTION_HPP
#define ZONARIS_TESTS_SUPPORT_ANALYSIS_DESCRIPTION_HPP

#include "analysis/description.hpp"
#include "support/scenes.hpp"

namespace zonaris::test {

inline analysis::Kind analysis_kind(Kind kind) {
  switch (kind) {
    case Kind::quantitative: return analysis::Kind::quantitative;
    case Kind::dominant: return analysis::Kind::dominant;
    case Kind::codominant: break;
  }
  return analysis::Kind::codominant;
}

// The systemic analysis of the observations of `kind` of `s`, pointing into
// it (so `s` must outlive the result), with the default thresholds.
inline analysis::Description description_of(const Scene& s, Kind kind) {
  analysis::Description d;
  d.kind = analysis_kind(kind);
  d.n_ind = s.n_ind;
  d.coords = s.coords.data();
  d.data = s.data(kind).data();
  d.n_col = kind == Kind::codominant ? s.n_col : s.n_var;
  d.n_alleles = kind == Kind::codominant ? s.n_alleles.data() : nullptr;
  return d;
}

}  // namespace zonaris::test

#endif
