// How far longitudes and latitudes spread around the centre of the
// projection they are taken to: the azimuthal equidistant projection keeps
// distances from its centre and stretches them across that direction
// further out, by c / sin c at an angle c from the centre.
#pragma once

#include <vector>

namespace zmap {

struct WideExtent {
  double longitude_span = 0.0;  // degrees: the shortest arc of longitude holding every sample
  double farthest = 0.0;        // the largest angle of a sample from the centre, in degrees
  // The azimuthal equidistant projection's largest scale across the direction
  // from its centre at the samples, c / sin c (1: no stretch).
  double stretch = 1.0;
};

// The figures of samples at `lonlat` (n longitudes then n latitudes, degrees)
// around the projection's centre.
WideExtent wide_extent(const std::vector<double>& lonlat, int n, double centre_lon,
                       double centre_lat);

// More than a hemisphere, or more than 60 degrees of longitude.
bool spans_the_world(const WideExtent& e);

}  // namespace zmap
