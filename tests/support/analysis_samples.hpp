// A scene's samples as the analysis library takes them, for the tests and
// benchmarks that call zonaris_analysis.so (which zonaris_test_support does
// not link, hence a header).
#ifndef ZONARIS_TESTS_SUPPORT_ANALYSIS_SAMPLES_HPP
#define ZONARIS_TESTS_SUPPORT_ANALYSIS_SAMPLES_HPP

#include "support/scenes.hpp"
#include "zonaris_analysis.h"

namespace zonaris::test {

inline int zna_kind(Kind kind) {
  switch (kind) {
    case Kind::quantitative: return ZNA_QUANTITATIVE;
    case Kind::dominant: return ZNA_DOMINANT;
    case Kind::codominant: break;
  }
  return ZNA_CODOMINANT;
}

// The coordinates and the observations of `kind` of `s`, pointing into it
// (so `s` must outlive the result); every other field at its default.
inline zna_samples zna_samples_of(const Scene& s, Kind kind) {
  zna_samples out;
  zna_samples_defaults(&out);
  out.kind = zna_kind(kind);
  out.n_ind = s.n_ind;
  out.n_col = kind == Kind::codominant ? s.n_col : s.n_var;
  out.coords = s.coords.data();
  out.data = s.data(kind).data();
  out.n_alleles = kind == Kind::codominant ? s.n_alleles.data() : nullptr;
  return out;
}

}  // namespace zonaris::test

#endif
