// The slope operators of a map's kernel (Gaussian, distance-based or
// adaptive), chosen from its options as zna_map chooses them, for the
// computations that evaluate cells again from the samples: the permutation
// test and the boundary objects' variables.
#ifndef ZONARIS_SRC_ANALYSIS_API_KERNEL_OPERATORS_HPP
#define ZONARIS_SRC_ANALYSIS_API_KERNEL_OPERATORS_HPP

#include <memory>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/description.hpp"
#include "analysis/permutation/operators.hpp"
#include "zonaris_analysis.h"

namespace zonaris::analysis::api {

class KernelOperators {
 public:
  // `d`, `o` and `g` must outlive the object.
  KernelOperators(const Description& d, const zna_map_options& o, const zna_grid& g);
  const permutation::OperatorSource& operator*() const noexcept { return *chosen_; }

 private:
  permutation::GaussianOperators gaussian_;
  permutation::DistanceOperators distance_;
  // The adaptive kernel's sites are found once, as zna_map finds them.
  std::unique_ptr<bandwidth::Sites> sites_;
  permutation::AdaptiveOperators adaptive_;
  const permutation::OperatorSource* chosen_;
};

}  // namespace zonaris::analysis::api

#endif
