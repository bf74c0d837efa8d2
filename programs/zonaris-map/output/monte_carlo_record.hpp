// The Monte Carlo error of a run's permutation test, as run.json, the report
// and the summary give it.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "analysis/significance.hpp"
#include "output/run_manifest.hpp"

namespace zmap {

// Of the tested surface's p_fwer; the jackknife of the share of significant
// cells needs the maxima of every permutation, kept up to kPictureMaxima.
MonteCarloRecord monte_carlo_record(const NullDistribution& null, const Surface& tested);

// The share of significant cells with its error, for people:
// "(16.36%, Monte Carlo standard error 0.4141 points)".
std::string share_text(const MonteCarloRecord& mc);

}  // namespace zmap
