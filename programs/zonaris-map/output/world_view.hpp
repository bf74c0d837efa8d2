// Longitudes and latitudes over a wide extent. The analysis projects them to
// metres (a UTM zone, or an azimuthal equidistant projection centred on the
// samples), which keeps distances from the centre but stretches them across
// that direction further out; a picture of samples that span the world is
// drawn on an equal-area world projection instead, with a graticule, and
// every picture of longitudes and latitudes gets a graticule.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "geo/crs.hpp"
#include "geo/wide_extent.hpp"
#include "grid/grid.hpp"

namespace zmap {

// A meridian or a parallel as a polyline in a picture's coordinates, with its
// label ("30°E", "60°N").
struct GraticuleLine {
  std::string label;
  std::vector<std::pair<double, double>> points;
};

// Meridians and parallels over the samples' range of longitude and latitude,
// at a round step that gives a few lines, projected to `crs`; points PROJ
// cannot project end a piece of line.
std::vector<GraticuleLine> graticule(const Crs& crs, const std::vector<double>& lonlat, int n);

// A map of a grid in `analysis` drawn on the Equal Earth projection: a
// regular display grid over the grid's place in Equal Earth, the grid cell
// each display cell shows (-1 where none), the samples and the graticule.
struct WorldPicture {
  Grid display;
  std::vector<long long> source;
  std::vector<double> sample_coords;  // n x then n y, in Equal Earth metres
  std::vector<GraticuleLine> graticule;
  std::string projection = "Equal Earth";
};

// `columns` display cells across; the grid must be evenly spaced.
WorldPicture world_picture(const Crs& analysis, const Grid& grid,
                           const std::vector<double>& sample_lonlat, int n, int columns);

}  // namespace zmap
