// The two charts of a run beside its maps: the bandwidth curve of a kernel
// chosen by cross-validation or AICc (bandwidth.png), and the permutation
// distribution of the maximum statistic (null.png).
#pragma once

#include <string>

#include "analysis/kernel_choice.hpp"
#include "analysis/significance.hpp"
#include "output/drawing.hpp"
#include "output/run_folder.hpp"

namespace zmap {

// Score against bandwidth (or neighbour count) on a log axis, the chosen
// value marked, unsupported points (+Inf) shown along the top.
void write_bandwidth_chart(RunFolder& out, const std::string& name, PictureFormat format, int width,
                           const KernelChoice& choice);

// A histogram of the permutation maxima with the observed maximum marked:
// those of the first permutations when there are more than kPictureMaxima.
void write_null_chart(RunFolder& out, const std::string& name, PictureFormat format, int width,
                      const NullDistribution& null);

}  // namespace zmap
