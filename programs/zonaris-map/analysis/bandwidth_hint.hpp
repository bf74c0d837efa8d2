// What a user needs to pick a Gaussian bandwidth: the size of the sampled area
// and the typical spacing of the samples.
#pragma once

#include <string>

#include "input/samples.hpp"

namespace zmap {

// Median over the individuals of the map distance to the nearest other
// individual (0 when there is only one).
double median_nearest_neighbour(const Samples& samples);

// The message for a missing --bandwidth.
std::string bandwidth_hint(const Samples& samples);

}  // namespace zmap
