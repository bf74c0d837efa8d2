// Coordinates: the local projection chosen for longitudes and latitudes, the
// refusal of latitudes beyond the poles with the swap named, the warning for
// planar coordinates that look like degrees, and slopes per m or km.
#include <gtest/gtest.h>

#include <cmath>

#include "errors.hpp"
#include "geo/coordinates.hpp"
#include "geo/crs.hpp"
#include "output/map_units.hpp"

namespace zmap {
namespace {

// Coordinates are stored as all x values followed by all y values: (14.1, 47.2) and (16.3, 48.2)
// become 14.1, 16.3, 47.2, 48.2. The column names matter too, because refusals quote them.
Samples at(const std::vector<std::pair<double, double>>& points) {
  Samples s;
  s.x_name = "lon";
  s.y_name = "lat";
  s.n_ind = static_cast<int>(points.size());
  for (const auto& p : points) s.coords.push_back(p.first);
  for (const auto& p : points) s.coords.push_back(p.second);
  return s;
}

TEST(LocalProjection, UtmZoneOfTheCentroidOrAzimuthalEquidistantForWideAreas) {
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> points;
    const char* method;
    const char* name;  // the start of the CRS's name
  } cases[] = {
      {"Austria", {{14.1, 47.2}, {16.3, 48.2}, {15.0, 46.9}}, "utm", "WGS 84 / UTM zone 33N"},
      {"Chile", {{-70.6, -33.4}, {-71.6, -33.0}}, "utm", "WGS 84 / UTM zone 19S"},
      {"across the antimeridian",
       {{179.0, -17.0}, {-179.8, -16.5}},
       "utm",
       "WGS 84 / UTM zone 60S"},
      {"wider than a zone",
       {{0.0, 45.0}, {14.0, 45.0}},
       "azimuthal equidistant",
       "azimuthal equidistant"},
      {"a hemisphere",
       {{-149.0, -60.0}, {137.0, 60.0}, {-10.0, 0.0}, {60.0, 10.0}},
       "azimuthal equidistant",
       "azimuthal equidistant"},
      {"Svalbard, beyond 84N",
       {{15.0, 84.5}, {16.0, 84.6}},
       "azimuthal equidistant",
       "azimuthal equidistant"},
  };
  // Zones are 6 degrees wide, counted from 180W. Austria's mean longitude of about 15.1 falls in
  // zone 33. Across the antimeridian, a plain mean of 179.0 and -179.8 would be -0.4, in zone 30;
  // taking -179.8 as 180.2 gives 179.6, in zone 60.
  for (const auto& c : cases) {
    Samples s = at(c.points);
    const LocalProjection p = choose_local_projection(s.coords, s.n_ind);
    EXPECT_EQ(p.method, c.method) << c.what;
    // rfind with position 0 matches only at the start, so the CRS name may go on after the
    // expected text.
    EXPECT_EQ(p.crs.name.rfind(c.name, 0), 0u) << c.what << ": " << p.crs.name;
    EXPECT_EQ(p.crs.metres_per_unit, 1.0) << c.what;
  }
}

TEST(LocalProjection, ProjectsAHemisphereToMetresAroundItsCentre) {
  // Along the equator from -90 to 90: 10,000 km either side of the centre.
  Samples s = at({{-90.0, 0.0}, {0.0, 0.0}, {90.0, 0.0}});
  // The options are, in order, the CRS, whether the input is longitude and latitude, and the slope
  // unit. georeference rewrites s in place, so the checks below read projected metres and the new
  // axis name.
  const Georeference g = georeference(s, {"", true, std::nullopt});
  EXPECT_EQ(g.method, "azimuthal equidistant");
  EXPECT_NEAR(s.x(1), 0.0, 1e-6);
  EXPECT_NEAR(s.x(2), 10018754.17, 1.0);  // a quarter of the equator
  EXPECT_NEAR(s.x(0), -s.x(2), 1e-6);
  EXPECT_EQ(s.x_name, "easting (m)");
  EXPECT_EQ(g.slope_unit, "m");
}

// Returns the text of the Failure and checks its exit code on the way. If georeference accepts the
// points, the result is empty, and the caller's search for its expected message then fails.
std::string refusal(const std::vector<std::pair<double, double>>& points, CoordinateOptions o) {
  Samples s = at(points);
  try {
    georeference(s, o);
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), ExitCode::usage);
    return f.what();
  }
  return "";
}

TEST(Georeference, RefusesWhatCannotBeLongitudeAndLatitudeNamingTheSwap) {
  const CoordinateOptions lonlat{"", true, std::nullopt};
  const struct {
    std::vector<std::pair<double, double>> points;
    CoordinateOptions options;
    const char* message;
    bool swap_named;
  } cases[] = {
      // Latitude, longitude given as x, y: the swap is named.
      {{{47.2, 14.1}, {-33.4, -170.6}},
       lonlat,
       "individual 2 has latitude -170.6 (column 'lat'), outside -90..90",
       true},
      // No swap would help when x itself is beyond +-90.
      {{{120.0, 95.0}}, lonlat, "latitude 95", false},
      {{{190.0, 10.0}}, lonlat, "longitude 190", false},
      {{{10.0, 10.0}},
       {"EPSG:4326", false, std::nullopt},
       "is geographic (degrees); give --lonlat",
       false},
      {{{10.0, 10.0}}, {"EPSG:999999", false, std::nullopt}, "--crs 'EPSG:999999'", false},
      {{{10.0, 10.0}},
       {"", false, std::string("km")},
       "--units needs a coordinate reference system",
       false},
      {{{10.0, 10.0}},
       {"none", true, std::nullopt},
       "--lonlat cannot be combined with --crs none",
       false},
  };
  for (const auto& c : cases) {
    const std::string message = refusal(c.points, c.options);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Checked in both directions: the hint must appear where a swap would help and must be absent
    // everywhere else.
    EXPECT_EQ(message.find("look swapped") != std::string::npos, c.swap_named) << message;
  }
}

TEST(Georeference, WarnsOfPlanarCoordinatesThatLookLikeDegrees) {
  const struct {
    std::vector<std::pair<double, double>> points;
    const char* crs;
    const char* warning;  // empty: none
  } cases[] = {
      {{{10.0, 45.0}, {-120.0, -80.0}}, "", "they are mapped as planar coordinates"},
      {{{10.0, 45.0}, {-120.0, -95.0}}, "", ""},  // beyond +-90: not latitudes
      {{{10.0, 45.0}}, "none", ""},               // declared planar
      {{{500000.0, 5200000.0}}, "EPSG:32633", ""},
      {{{14.1, 47.2}},
       "EPSG:32633",
       "look like degrees rather than WGS 84 / UTM zone 33N coordinates"},
  };
  for (const auto& c : cases) {
    Samples s = at(c.points);
    // Capturing must begin before georeference runs and end before the checks, so that err holds
    // what this one call printed.
    testing::internal::CaptureStderr();
    const Georeference g = georeference(s, {c.crs, false, std::nullopt});
    const std::string err = testing::internal::GetCapturedStderr();
    // A case without a warning requires stderr to be completely empty, not merely free of the
    // known texts.
    if (*c.warning == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    }
    // A CRS is recorded only for the EPSG cases; both an empty option and "none" leave it unset.
    EXPECT_EQ(g.crs.has_value(), std::string(c.crs).rfind("EPSG", 0) == 0);
  }
}

TEST(Georeference, SlopesPerKilometreOrPerMetreOfAnyMapUnit) {
  const struct {
    const char* crs;
    std::optional<std::string> units;
    double factor;
    const char* label;
  } cases[] = {
      {"EPSG:32633", std::nullopt, 1.0, "systemic value per m"},
      {"EPSG:32633", std::string("km"), 1000.0, "systemic value per km"},
      // New York Long Island, in US survey feet: a slope per foot is 3.28
      // times a slope per metre.
      {"EPSG:2263", std::string("m"), 1.0 / 0.3048006096012192, "systemic value per m"},
  };
  // Slopes are converted by the length of the map unit. With EPSG:32633 in metres, 2 per m becomes
  // 2000 per km; with EPSG:2263, 2 per foot becomes 2 / 0.3048006, about 6.56 per m.
  for (const auto& c : cases) {
    Samples s = at({{1000.0, 2000.0}});
    const Georeference g = georeference(s, {c.crs, false, c.units});
    std::vector<Surface> surfaces(1);
    surfaces[0].value_label = "systemic value";
    // The NaN stands beside an ordinary slope to show that scaling leaves an undefined cell
    // undefined.
    surfaces[0].magnitude = {2.0, std::nan("")};
    apply_slope_unit(surfaces, g);
    // The tolerance grows with the factor, so the check is equally strict in relative terms for
    // metres, kilometres and feet.
    EXPECT_NEAR(surfaces[0].magnitude[0], 2.0 * c.factor, 1e-9 * c.factor) << c.crs;
    EXPECT_TRUE(std::isnan(surfaces[0].magnitude[1]));
    EXPECT_EQ(surfaces[0].value_label, c.label);
  }
}

}  // namespace
}  // namespace zmap
