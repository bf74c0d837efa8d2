/*
 * Decides which map the samples lie in and rewrites their coordinates and axis names to match.
 * Longitudes and latitudes are range-checked, saved, and then projected to a chosen or declared
 * CRS through the plugin's calls; coordinates in a declared CRS stay as they are, and planar ones
 * return early. The checks and the spread measurement need degrees, so they come before the
 * projection overwrites s.coords. Both projected paths end in the shared code that sets units and
 * the slope factor.
 */
#include "geo/coordinates.hpp"

#include <cmath>
#include <cstdio>

#include "errors.hpp"
#include "geo/crs_calls.hpp"
#include "notes.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

std::string unit_symbol(const Crs& crs) {
  if (crs.unit == "metre" || crs.unit == "meter") return "m";
  return crs.unit;
}

// The first individual whose coordinate lies outside +-limit, or -1.
int first_outside(const Samples& s, bool y_axis, double limit) {
  for (int k = 0; k < s.n_ind; ++k) {
    const double v = y_axis ? s.y(k) : s.x(k);
    // Written as a negated comparison so that a NaN counts as outside.
    if (!(std::fabs(v) <= limit)) return k;
  }
  return -1;
}

void check_lonlat(const Samples& s) {
  // A swap is suggested only if it would cure the error for all samples: x = 48 with y = 120 fails
  // as a latitude, yet fits when exchanged, whereas y = 200 fits neither way and gets no hint.
  const bool x_could_be_latitude = first_outside(s, false, 90.0) < 0;
  const bool y_could_be_longitude = first_outside(s, true, 180.0) < 0;
  const std::string swap = x_could_be_latitude && y_could_be_longitude
                               ? "; the columns look swapped: give the longitude column as --x "
                                 "and the latitude column as --y"
                               : "";
  if (const int k = first_outside(s, true, 90.0); k >= 0) {
    usage_error("--lonlat: individual " + std::to_string(k + 1) + " has latitude " +
                format_number(s.y(k)) + " (column '" + s.y_name + "'), outside -90..90" + swap);
  }
  // No swap hint here, since a value beyond 180 cannot be a latitude either.
  if (const int k = first_outside(s, false, 180.0); k >= 0) {
    usage_error("--lonlat: individual " + std::to_string(k + 1) + " has longitude " +
                format_number(s.x(k)) + " (column '" + s.x_name + "'), outside -180..180");
  }
}

bool lonlat_like(const Samples& s) {
  return first_outside(s, false, 180.0) < 0 && first_outside(s, true, 90.0) < 0;
}

void warn_if_lonlat_like(const Samples& s) {
  if (!lonlat_like(s)) return;
  tell_warning(
      "every x lies within -180..180 and every y within -90..90, as longitudes and latitudes "
      "do; they are mapped as planar coordinates. Give --lonlat to project longitudes and "
      "latitudes to metres, --crs to declare a projected CRS, or --crs none to declare planar "
      "coordinates");
}

// Samples that span the world lie far from the projection's centre, where it
// stretches distances across the direction from the centre.
void note_world_spread(const WideExtent& e) {
  // The stretch is a ratio, so 1.25 is reported as 25%.
  tell_note(
      "the samples span %.0f degrees of longitude and lie up to %.0f degrees from the centre of "
      "the azimuthal equidistant projection the analysis uses: it keeps distances from the "
      "centre, but stretches those across that direction by up to %.0f%% at the samples (local "
      "slopes there read low by as much); the pictures are drawn on the Equal Earth projection",
      e.longitude_span, e.farthest, (e.stretch - 1.0) * 100.0);
}

}  // namespace

bool world_picture_wanted(const Georeference& g) {
  // The test of g.spread comes first because it is empty for planar and declared maps and is
  // dereferenced last.
  return g.spread && g.method == "azimuthal equidistant" && spans_the_world(*g.spread);
}

Georeference georeference(Samples& s, const CoordinateOptions& o) {
  Georeference g;
  const bool planar = o.crs.empty() || o.crs == "none";
  // --lonlat without --crs counts as planar at this point but will get a metric CRS below, so
  // --units is allowed with it.
  if (o.units && planar && !o.lonlat) {
    usage_error("--units needs a coordinate reference system: --crs or --lonlat");
  }
  if (o.lonlat && o.crs == "none") usage_error("--lonlat cannot be combined with --crs none");
  if (o.lonlat) {
    check_lonlat(s);
    // A copy, because the projection below overwrites s.coords in place.
    g.lonlat = s.coords;
    if (planar) {
      LocalProjection local = crs_calls().choose_local_projection(s.coords, s.n_ind);
      g.crs = std::move(local.crs);
      g.method = local.method;
      g.spread = wide_extent(s.coords, s.n_ind, local.centre_lon, local.centre_lat);
      if (world_picture_wanted(g)) note_world_spread(*g.spread);
    } else {
      g.crs = crs_calls().declared_crs(o.crs);
      g.method = "declared";
    }
    crs_calls().project_from_wgs84(*g.crs, s.coords, s.n_ind);
  } else if (!planar) {
    g.crs = crs_calls().declared_crs(o.crs);
    g.method = "declared";
    // Eastings and northings of a whole projected CRS rarely all fit in
    // +-180 and +-90; degrees given with --crs in place of --lonlat do.
    if (lonlat_like(s)) {
      tell_warning(
          "every x lies within -180..180 and every y within -90..90, which look like degrees "
          "rather than %s coordinates; give --lonlat if they are longitudes and latitudes",
          g.crs->name.c_str());
    }
  } else {
    // An explicit --crs none declares the coordinates planar and so silences the warning; only an
    // absent --crs brings it.
    if (o.crs.empty()) warn_if_lonlat_like(s);
    g.method = "planar";
    return g;
  }
  g.map_unit = unit_symbol(*g.crs);
  s.x_name = "easting (" + g.map_unit + ")";
  s.y_name = "northing (" + g.map_unit + ")";
  g.slope_unit = o.units.value_or("m");
  const double target = g.slope_unit == "km" ? 1000.0 : 1.0;
  // Converts from per map unit to per slope unit. For a map in metres and km slopes it is 1000 /
  // 1, so 0.002 per metre becomes 2 per km; for feet of 0.3048 m it is about 3280.84, the feet in
  // a kilometre.
  g.slope_factor = target / g.crs->metres_per_unit;
  return g;
}

}  // namespace zmap
