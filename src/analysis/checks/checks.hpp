// Input checks shared by every host: what zna_check_samples refuses.
#ifndef ZONARIS_SRC_ANALYSIS_CHECKS_CHECKS_HPP
#define ZONARIS_SRC_ANALYSIS_CHECKS_CHECKS_HPP

#include "zonaris_analysis.h"

#include <memory>

namespace zonaris::analysis::run {
struct Settings;
}
namespace zonaris::analysis::genotypes {
class Panel;
}

namespace zonaris::analysis::checks {

// Throws a Refusal naming the first bad argument or value: first the shape
// (counts and pointers), then coords, then data in column-major order, then
// the selection when one is given. With `run`, large data are scanned
// on its threads (its progress callback is not called), with the same
// refusal. Compact genotypes are checked as they are read into a Panel,
// handed to `panel` when it is not NULL.
void check_samples(const zna_samples& samples, const zna_selection* selection,
                   const run::Settings* run = nullptr,
                   std::unique_ptr<genotypes::Panel>* panel = nullptr);

// True for a value whose square overflows, or that is not finite.
bool too_large(double v) noexcept;

}  // namespace zonaris::analysis::checks

#endif
