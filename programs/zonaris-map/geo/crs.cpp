/*
 * Wraps PROJ: reads and checks a projected CRS, picks a local projection for longitudes and
 * latitudes, and transforms points. A chosen local projection is written as a text definition and
 * goes through the same read_crs as a user's --crs, so both yield a Crs filled in the same way.
 * That Crs carries its WKT, from which project_from_wgs84 builds the actual transformation in a
 * fresh context. Coordinate arrays hold n x values, then n y values, so individual k is at k and k
 * + n. Problems with the user's input leave as usage errors.
 */
#include "geo/crs.hpp"

#include <proj.h>
#include <proj_experimental.h>  // proj_alter_name

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "errors.hpp"

namespace zmap {

namespace {

constexpr double pi = 3.14159265358979323846;

// PROJ objects must be destroyed before the context they were made in. Locals and members are
// destroyed in reverse order, so a Context is declared ahead of the Objects that use it.
struct ContextDeleter {
  void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct ObjectDeleter {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// A context of its own per call: no state is shared between runs or
// threads, and PROJ's network access stays off (its default).
Context new_context() {
  Context ctx(proj_context_create());
  if (!ctx) throw std::bad_alloc();
  // PROJ's own logging is silenced; failures reach the user through the messages built here.
  proj_log_level(ctx.get(), PJ_LOG_NONE);
  return ctx;
}

std::string last_error(PJ_CONTEXT* ctx) {
  const int code = proj_context_errno(ctx);
  const char* text = code != 0 ? proj_context_errno_string(ctx, code) : nullptr;
  // The fallback covers text that PROJ reads without an error but as something other than a CRS.
  return text != nullptr ? text : "not a coordinate reference system";
}

bool is_geographic(PJ_TYPE type) {
  return type == PJ_TYPE_GEOGRAPHIC_CRS || type == PJ_TYPE_GEOGRAPHIC_2D_CRS ||
         type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEODETIC_CRS ||
         type == PJ_TYPE_GEOCENTRIC_CRS;
}

Crs describe(PJ_CONTEXT* ctx, PJ* crs, const std::string& given) {
  Crs out;
  const char* name = proj_get_name(crs);
  out.name = name != nullptr ? name : given;
  const char* wkt = proj_as_wkt(ctx, crs, PJ_WKT2_2019, nullptr);
  if (wkt == nullptr) usage_error("--crs '" + given + "': PROJ cannot write it as WKT");
  out.definition = wkt;
  Object cs(proj_crs_get_coordinate_system(ctx, crs));
  const char* unit = nullptr;
  double factor = 0.0;
  // Only the first axis is asked for, and its unit stands for both. The negated test also refuses
  // a NaN factor, which matters because slopes are later divided by it.
  if (!cs ||
      proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &unit, nullptr,
                            nullptr) == 0 ||
      !(factor > 0.0)) {
    usage_error("--crs '" + given + "': its axes have no length unit");
  }
  // Copied while cs is still alive, since the unit's text belongs to that object.
  out.unit = unit != nullptr ? unit : "";
  out.metres_per_unit = factor;
  return out;
}

// The CRS `text` names, renamed to `name` when that is not empty (so that
// GIS software shows what a custom projection is).
Crs read_crs(const std::string& text, const std::string& name) {
  Context ctx = new_context();
  Object crs(proj_create(ctx.get(), text.c_str()));
  // "+proj=utm +zone=33" names a projection; as a CRS it needs +type=crs.
  if ((!crs || !proj_is_crs(crs.get())) && !text.empty() && text.front() == '+') {
    // Tried only after the text failed as given, so a string that already carries +type=crs is
    // left alone.
    crs.reset(proj_create(ctx.get(), (text + " +type=crs").c_str()));
  }
  if (!crs || !proj_is_crs(crs.get())) {
    usage_error("--crs '" + text + "': " + last_error(ctx.get()));
  }
  const PJ_TYPE type = proj_get_type(crs.get());
  if (is_geographic(type)) {
    usage_error("--crs '" + text +
                "' is geographic (degrees); give --lonlat to project longitudes "
                "and latitudes to metres");
  }
  // Anything but a plain projected CRS stops here, including a compound one with a vertical part.
  if (type != PJ_TYPE_PROJECTED_CRS) {
    usage_error("--crs '" + text + "' is not a projected coordinate reference system");
  }
  // proj_alter_name returns a new object, made before reset frees the old one; a null result is
  // caught on the next line.
  if (!name.empty()) crs.reset(proj_alter_name(ctx.get(), crs.get(), name.c_str()));
  if (!crs) throw std::bad_alloc();
  return describe(ctx.get(), crs.get(), text);
}

}  // namespace

Crs declared_crs(const std::string& text) { return read_crs(text, ""); }

LocalProjection choose_local_projection(const std::vector<double>& lonlat, int n) {
  const auto count = static_cast<std::size_t>(n);
  // Summing unit vectors avoids the break at 180 degrees: longitudes 179 and -179 on the equator
  // give a centre at 180, where averaging the numbers would give 0.
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const double lon = lonlat[k] * pi / 180.0;
    const double lat = lonlat[k + count] * pi / 180.0;
    sx += std::cos(lat) * std::cos(lon);
    sy += std::cos(lat) * std::sin(lon);
    sz += std::sin(lat);
  }
  const double length = std::sqrt(sx * sx + sy * sy + sz * sz) / static_cast<double>(n);
  // The mean vector has length 1 when all samples coincide and nearly 0 when they cancel out, as
  // two points on opposite sides of the globe do; its direction then means nothing. With n = 0 the
  // length is NaN, which the negated test refuses too.
  if (!(length > 1e-6)) {
    usage_error("--lonlat: the samples surround the globe and have no centre to project around; "
                "give a projected --crs instead");
  }
  LocalProjection p;
  // Rounded to a millionth of a degree (0.1 m), so that the definition reads
  // the same in every output.
  auto round6 = [](double degrees) { return std::round(degrees * 1e6) / 1e6; };
  p.centre_lon = round6(std::atan2(sy, sx) * 180.0 / pi);
  p.centre_lat = round6(std::atan2(sz, std::sqrt(sx * sx + sy * sy)) * 180.0 / pi);
  // Both values name the same meridian; keeping one gives it a single definition and zone.
  if (p.centre_lon == -180.0) p.centre_lon = 180.0;

  // A centre at 15.3 gives floor(195.3 / 6) + 1 = 33, whose central meridian is -183 + 198 = 15. A
  // centre at exactly 180 would give 61, hence the cap at 60.
  const int zone = std::min(60, static_cast<int>(std::floor((p.centre_lon + 180.0) / 6.0)) + 1);
  const double meridian = -183.0 + 6.0 * zone;
  bool utm = true;
  for (std::size_t k = 0; k < count && utm; ++k) {
    double off = std::fabs(lonlat[k] - meridian);
    // Takes the short way round the globe: a sample at -179 is 356 degrees from zone 60's
    // meridian, 177, by subtraction, but really 4.
    if (off > 180.0) off = 360.0 - off;
    const double lat = lonlat[k + count];
    utm = off <= 6.0 && lat >= -80.0 && lat <= 84.0;
  }
  char text[200];
  if (utm) {
    p.method = "utm";
    // Zone 33 becomes EPSG:32633 in the north and EPSG:32733 in the south; a centre on the equator
    // counts as north.
    std::snprintf(text, sizeof text, "EPSG:%d", (p.centre_lat >= 0.0 ? 32600 : 32700) + zone);
  } else {
    p.method = "azimuthal equidistant";
    std::snprintf(text, sizeof text,
                  "+proj=aeqd +lat_0=%.6f +lon_0=%.6f +x_0=0 +y_0=0 +datum=WGS84 +units=m "
                  "+no_defs +type=crs",
                  p.centre_lat, p.centre_lon);
  }
  // Which of the two numbers is the latitude is said, since both orders are
  // common; the definition keeps the full six decimals.
  const auto degrees = [](double v) {
    char d[40];
    std::snprintf(d, sizeof d, "%.6f", v);
    std::string t = d;
    // Drops trailing zeros, so 12.500000 reads 12.5. The decimal point stops the erasure, so
    // 10.000000 becomes "10." and then 10, keeping its own zero.
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
  };
  // An empty name makes read_crs keep the one PROJ has for the UTM zone.
  const std::string name = utm ? std::string()
                               : "azimuthal equidistant, WGS 84, centred on lat " +
                                     degrees(p.centre_lat) + ", lon " + degrees(p.centre_lon);
  p.crs = read_crs(text, name);
  return p;
}

void project_from_wgs84(const Crs& crs, std::vector<double>& coords, int n) {
  Context ctx = new_context();
  Object raw(proj_create_crs_to_crs(ctx.get(), "EPSG:4326", crs.definition.c_str(), nullptr));
  if (!raw) usage_error("--lonlat: PROJ finds no way from WGS 84 to " + crs.name);
  // Longitude first, whatever order the EPSG definition gives its axes.
  Object op(proj_normalize_for_visualization(ctx.get(), raw.get()));
  if (!op) usage_error("--lonlat: PROJ cannot order the axes of " + crs.name);
  const auto count = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < count; ++k) {
    // Degrees go in unconverted, as PROJ expects for EPSG:4326.
    const PJ_COORD out =
        proj_trans(op.get(), PJ_FWD, proj_coord(coords[k], coords[k + count], 0, 0));
    // PROJ marks a failed point with infinite coordinates. The individuals before k are already
    // projected by then, so after this error coords holds a mix of metres and degrees.
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
      usage_error("--lonlat: individual " + std::to_string(k + 1) + " cannot be projected to " +
                  crs.name);
    }
    coords[k] = out.xy.x;
    coords[k + count] = out.xy.y;
  }
}

// The context comes first so that it is created before op and outlives it. Both are used by every
// call on a PointTransform, so one instance must not serve two threads at once.
struct PointTransform::State {
  Context ctx = new_context();
  Object op;
};

PointTransform::PointTransform(const std::string& from, const std::string& to)
    : state_(std::make_unique<State>()) {
  Object raw(proj_create_crs_to_crs(state_->ctx.get(), from.c_str(), to.c_str(), nullptr));
  // The normalized operation is an object of its own and stays valid when raw is freed at the end
  // of the constructor.
  if (raw) state_->op.reset(proj_normalize_for_visualization(state_->ctx.get(), raw.get()));
  if (!state_->op) throw std::runtime_error("PROJ finds no way from " + from + " to " + to);
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
PointTransform::~PointTransform() = default;

std::pair<double, double> PointTransform::operator()(double x, double y) const {
  const PJ_COORD out = proj_trans(state_->op.get(), PJ_FWD, proj_coord(x, y, 0, 0));
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL) {
    // A failed point is reported by value, so a caller can go on with the others, unlike in
    // project_from_wgs84.
    return {std::nan(""), std::nan("")};
  }
  return {out.xy.x, out.xy.y};
}

}  // namespace zmap
