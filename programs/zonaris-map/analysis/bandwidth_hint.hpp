// What a user needs to pick a Gaussian bandwidth: the size of the sampled area
// and the typical spacing of the samples' sites.
#pragma once

#include <string>

#include "input/samples.hpp"

namespace zmap {

// The message for a missing --bandwidth; `distance_based` with --distances,
// where no bandwidth can be chosen for the user.
std::string bandwidth_hint(const Samples& samples, bool distance_based);

}  // namespace zmap
