#include "grid/polygon_mask.hpp"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "errors.hpp"
#include "geo/gdal_files.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

struct Ring {
  std::vector<double> x, y;
  double x_lo, x_hi, y_lo, y_hi;
};

// Rings of one polygon, outer first; a point is inside when an odd number
// of its rings hold it, so holes take cells out.
using Polygon = std::vector<Ring>;

Ring ring_of(const OGRLinearRing& r) {
  Ring out{};
  for (int k = 0; k < r.getNumPoints(); ++k) {
    out.x.push_back(r.getX(k));
    out.y.push_back(r.getY(k));
  }
  out.x_lo = *std::min_element(out.x.begin(), out.x.end());
  out.x_hi = *std::max_element(out.x.begin(), out.x.end());
  out.y_lo = *std::min_element(out.y.begin(), out.y.end());
  out.y_hi = *std::max_element(out.y.begin(), out.y.end());
  return out;
}

// The positions of one grid row inside a polygon, marked in `mask`: a
// scan along the row, inside between pairs of sorted crossings of the
// polygon's edges (so a hole, whose crossings add a pair, takes cells out).
// Points on an edge are inside: the crossings close the intervals, and
// vertices and horizontal edges on the row are marked as they are.
class RowScan {
 public:
  RowScan(const Grid& grid, std::vector<double>& mask) : grid_(grid), mask_(mask) {
    order_.resize(grid.x.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t a, std::size_t b) { return grid.x[a] < grid.x[b]; });
    for (const std::size_t i : order_) sorted_x_.push_back(grid.x[i]);
  }

  void scan(const Polygon& p, int j) {
    const double y = grid_.y[static_cast<std::size_t>(j)];
    crossings_.clear();
    for (const Ring& r : p) {
      if (y < r.y_lo || y > r.y_hi) continue;
      const std::size_t n = r.x.size();
      for (std::size_t a = 0, b = n - 1; a < n; b = a++) {
        const double xa = r.x[a], ya = r.y[a], xb = r.x[b], yb = r.y[b];
        if ((ya > y) != (yb > y)) crossings_.push_back(xa + (y - ya) / (yb - ya) * (xb - xa));
        if (ya == y && yb == y) {
          mark(j, std::min(xa, xb), std::max(xa, xb));
        } else if (ya == y) {
          mark(j, xa, xa);
        }
      }
    }
    std::sort(crossings_.begin(), crossings_.end());
    for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
      mark(j, crossings_[k], crossings_[k + 1]);
    }
  }

 private:
  // Every cell of row j whose position lies within [lo, hi].
  void mark(int j, double lo, double hi) {
    const auto from = std::lower_bound(sorted_x_.begin(), sorted_x_.end(), lo);
    const auto to = std::upper_bound(sorted_x_.begin(), sorted_x_.end(), hi);
    for (auto k = from; k < to; ++k) {
      const auto i = order_[static_cast<std::size_t>(k - sorted_x_.begin())];
      mask_[grid_.index(static_cast<int>(i), j)] = 1.0;
    }
  }

  const Grid& grid_;
  std::vector<double>& mask_;
  std::vector<std::size_t> order_;  // x positions in ascending order
  std::vector<double> sorted_x_;
  std::vector<double> crossings_;
};

void add_polygon(const OGRPolygon& polygon, std::vector<Polygon>& out) {
  Polygon p;
  for (const OGRLinearRing* r : polygon) {
    if (r->getNumPoints() >= 3) p.push_back(ring_of(*r));
  }
  if (!p.empty()) out.push_back(std::move(p));
}

// The polygons of a feature's geometry; what a repair adds besides them
// (lines, points) holds no area and is left out.
void add_polygons(const OGRGeometry& g, std::vector<Polygon>& out) {
  const OGRwkbGeometryType type = wkbFlatten(g.getGeometryType());
  if (type == wkbPolygon) {
    add_polygon(*g.toPolygon(), out);
  } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
    for (const OGRGeometry* part : *g.toGeometryCollection()) add_polygons(*part, out);
  }
}

// An infinite or NaN vertex would stretch the scan over the whole grid.
void require_finite(const OGRGeometry& g, const std::string& where, const char* when) {
  const OGRwkbGeometryType type = wkbFlatten(g.getGeometryType());
  if (type == wkbMultiPolygon) {
    for (const OGRPolygon* p : *g.toMultiPolygon()) require_finite(*p, where, when);
    return;
  }
  for (const OGRLinearRing* r : *g.toPolygon()) {
    for (int k = 0; k < r->getNumPoints(); ++k) {
      if (std::isfinite(r->getX(k)) && std::isfinite(r->getY(k))) continue;
      input_error(where + ": vertex " + std::to_string(k + 1) + " (" + format_number(r->getX(k)) +
                  ", " + format_number(r->getY(k)) + ") is not finite" + when);
    }
  }
}

struct TransformDeleter {
  void operator()(OGRCoordinateTransformation* t) const {
    OGRCoordinateTransformation::DestroyCT(t);
  }
};

// Densified first (a rectangle in degrees spanning a hemisphere would
// otherwise lose a third of its area).
bool reproject(OGRGeometry& g, OGRCoordinateTransformation& to_data) {
  densify_for_reprojection(g);
  return g.transform(&to_data) == OGRERR_NONE;
}

// The layer's CRS when the data is declared planar (--crs none): anything
// but a local, engineering one says that the polygons' coordinates are not
// the data's, and no reprojection can join them.
void refuse_crs_under_planar(const OGRSpatialReference* layer_srs, const std::string& where) {
  if (layer_srs == nullptr || layer_srs->IsLocal()) return;
  const char* name = layer_srs->GetName();
  input_error(where + ": its polygons are in the CRS " + (name ? name : "of the layer") +
              ", but --crs none declares the data's coordinates planar; declare the data's CRS "
              "with --crs (or --lonlat), and the polygons are reprojected into it, or give a mask "
              "in the data's own coordinates without a CRS");
}

std::vector<Polygon> read_polygons(const std::string& path, const Crs* data_crs,
                                   bool planar_declared) {
  start_gdal();
  const GdalQuiet quiet;
  GdalDataset ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!ds)
    input_error("--mask " + path + ": " + gdal_message("GDAL cannot read it as a polygon layer"));
  std::unique_ptr<OGRSpatialReference> data_srs;
  if (data_crs != nullptr) data_srs = spatial_reference(*data_crs);
  // Without GEOS, GDAL cannot tell a valid polygon from one that crosses itself.
  const bool can_repair = OGRGeometryFactory::haveGEOS();
  std::vector<Polygon> polygons;
  for (OGRLayer* layer : ds->GetLayers()) {
    const std::string where = "--mask " + path + ", layer " + layer->GetName();
    std::unique_ptr<OGRCoordinateTransformation, TransformDeleter> to_data;
    const OGRSpatialReference* layer_srs = layer->GetSpatialRef();
    if (planar_declared) refuse_crs_under_planar(layer_srs, where);
    if (layer_srs != nullptr && data_srs && !layer_srs->IsSame(data_srs.get())) {
      OGRSpatialReference from(*layer_srs);
      from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      to_data.reset(OGRCreateCoordinateTransformation(&from, data_srs.get()));
      if (!to_data) input_error(where + ": " + gdal_message("no way from its CRS to the data's"));
    }
    layer->ResetReading();
    GIntBig number = 0;
    for (auto& feature : *layer) {
      ++number;
      OGRGeometry* g = feature->GetGeometryRef();
      if (g == nullptr) continue;
      const std::string at = where + ", feature " + std::to_string(number);
      const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
      if (type != wkbPolygon && type != wkbMultiPolygon) {
        input_error(at + ": a " + OGRGeometryTypeToName(type) + ", not a polygon");
      }
      require_finite(*g, at, "");
      if (to_data) {
        if (!reproject(*g, *to_data)) input_error(at + ": cannot be reprojected");
        require_finite(*g, at, " once reprojected into the data's CRS");
      }
      if (can_repair && !g->IsValid()) {
        const std::unique_ptr<OGRGeometry> repaired(g->MakeValid());
        if (!repaired) input_error(at + ": the polygon is not valid, and GEOS cannot repair it");
        std::fprintf(stderr,
                     "zonaris-map: note: %s: the polygon is not valid (its edges cross, as a "
                     "bow-tie's do, or its rings overlap); GEOS repaired it into the areas its "
                     "edges enclose, which the mask admits: check it in your GIS\n",
                     at.c_str());
        add_polygons(*repaired, polygons);
        continue;
      }
      add_polygons(*g, polygons);
    }
  }
  if (polygons.empty()) input_error("--mask " + path + ": holds no polygon");
  return polygons;
}

}  // namespace

std::vector<double> polygon_mask(const std::string& path, const Grid& grid, const Crs* data_crs,
                                 bool planar_declared) {
  const std::vector<Polygon> polygons = read_polygons(path, data_crs, planar_declared);
  std::vector<double> mask(grid.cells(), 0.0);
  RowScan rows(grid, mask);
  for (const Polygon& p : polygons) {
    for (int j = 0; j < grid.n_y(); ++j) rows.scan(p, j);
  }
  if (std::find(mask.begin(), mask.end(), 1.0) == mask.end()) {
    grid_error("the mask '" + path + "' admits no cell of the " + std::to_string(grid.n_x()) +
               " x " + std::to_string(grid.n_y()) + " grid");
  }
  return mask;
}

}  // namespace zmap
