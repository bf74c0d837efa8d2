// What the options ask to map, checked against what the table holds: the
// systemic surface, or one trait, one dominant locus, or one allele of one
// codominant locus.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "input/samples.hpp"

namespace zmap {

struct Selection {
  std::string trait;   // name or 1-based number
  std::string locus;   // name or 1-based number
  std::string allele;  // label, as written in the table
  bool distance_based = false;
};

// Fills kind, systemic, variable, allele_code and distance_based; a choice
// the data cannot meet is a usage error that lists what there is.
Analysis choose_analysis(const Samples& samples, const Selection& selection);

}  // namespace zmap
