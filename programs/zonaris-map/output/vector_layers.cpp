/*
 * Writes a surface's ridges, significant areas and boundary objects as GIS layers. `build`
 * computes the shapes once, and the write_ functions then put them into one GeoPackage, or into
 * one GeoJSON file per layer. Outlines are traced by GDAL in index space, where a cell is a unit
 * square, and only then moved to map coordinates. Each dataset is made at a memory path and must
 * be closed before hand_to_folder is given that path. vector_files names the same files without
 * writing them, so its conditions have to follow those of write_vector_layers.
 */
#include "output/vector_layers.hpp"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "errors.hpp"
#include "geo/gdal_files.hpp"
#include "output/gdal_memory_files.hpp"
#include "output/ridges.hpp"

namespace zmap {

namespace {

// Zero width, height and bands with GDT_Unknown ask GDAL for a vector dataset. A missing driver
// and a failed Create both end as a null dataset and so share one error.
GdalDataset create(const char* driver_name, const std::string& path, const std::string& name) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name);
  // GDAL 3.11 folded the vector "Memory" driver into "MEM".
  if (driver == nullptr && std::string(driver_name) == "Memory") {
    driver = GetGDALDriverManager()->GetDriverByName("MEM");
  }
  GdalDataset ds(driver != nullptr ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr)
                                   : nullptr);
  if (!ds) output_error(name + ": " + gdal_message("GDAL cannot create it"));
  return ds;
}

// Corner k of an axis's cells in index space (cell k spans corners k and
// k + 1) in map coordinates.
std::vector<double> corners(const std::vector<double>& p, double fallback_width) {
  // Corners must follow the cell index, not the coordinate: on a falling axis corner k is the high
  // edge of cell k. With edges halfway between centres, 30, 20, 10 gives 35, 25, 15, 5. The axis
  // needs at least one position, as the last corner is read from cell n - 1.
  const CellEdges e = cell_edges(p, fallback_width);
  const std::size_t n = p.size();
  const bool rising = n < 2 || p[1] > p[0];
  std::vector<double> out(n + 1);
  for (std::size_t k = 0; k < n; ++k) out[k] = rising ? e.low[k] : e.high[k];
  out[n] = rising ? e.high[n - 1] : e.low[n - 1];
  return out;
}

// An axis with a single position has no spacing of its own, so it borrows that of the other axis
// and its cells come out square; a grid of one cell gets width 1.
double fallback_width(const std::vector<double>& other) {
  return other.size() >= 2 ? std::fabs(other[1] - other[0]) : 1.0;
}

// The layer belongs to `ds` and is valid only while that is open. RFC7946 is an option of the
// GeoJSON driver, which then reprojects to WGS 84 itself; the geometries are therefore passed in
// the coordinates of `srs`.
OGRLayer* new_layer(GDALDataset& ds, const char* layer, const OGRSpatialReference* srs,
                    OGRwkbGeometryType type, bool rfc7946, const std::string& name) {
  CPLStringList options;
  if (rfc7946) options.SetNameValue("RFC7946", "YES");
  OGRLayer* l = ds.CreateLayer(layer, const_cast<OGRSpatialReference*>(srs), type, options.List());
  if (l == nullptr) output_error(name + ": " + gdal_message("GDAL cannot create its layer"));
  return l;
}

void add_field(OGRLayer& l, const char* field, OGRFieldType type, const std::string& name) {
  OGRFieldDefn def(field, type);
  if (l.CreateField(&def) != OGRERR_NONE) {
    output_error(name + ": " + gdal_message("GDAL cannot add its fields"));
  }
}

void add_feature(OGRLayer& l, OGRFeature& f, const std::string& name) {
  if (l.CreateFeature(&f) != OGRERR_NONE) {
    output_error(name + ": " + gdal_message("GDAL cannot write a feature"));
  }
}

// Everything the two layers hold, computed once for all formats.
struct Layers {
  std::vector<Ridge> ridges;
  // Parallel to `ridges` when with_significance is set, otherwise empty.
  std::vector<std::optional<double>> q_fraction, fwer_fraction;
  struct Outline {
    const char* criterion;
    CellOutline shape;
  };
  std::vector<Outline> significant;
  std::vector<CellOutline> objects;  // the outline of each boundary object, in id order
  // Borrowed from the caller's CellSignificance, which has to outlive this struct.
  const Boundaries* boundaries = nullptr;
  bool with_significance = false;
  double alpha = 0.0;
  double cell_side = 0.0;  // the shorter spacing of the grid
};

// The comparison is strict: a p of exactly 0.05 is not below an alpha of 0.05.
std::vector<char> below(const std::vector<double>& p, double alpha) {
  std::vector<char> out(p.size(), 0);
  for (std::size_t c = 0; c < p.size(); ++c) out[c] = p[c] < alpha ? 1 : 0;  // NaN: false
  return out;
}

Layers build(const Grid& grid, const Surface& s, const CellSignificance* sig) {
  Layers l;
  l.ridges = find_ridges(grid, s);
  // Without a test only the ridges are filled; the writers check with_significance and
  // `boundaries` before they read the rest.
  if (sig == nullptr) return l;
  l.with_significance = true;
  l.alpha = sig->alpha;
  // Takes the smaller of the two spacings, each read from the first two positions of its axis: 2
  // and 1.5 give 1.5. An axis of one position is skipped, and 0 means that no spacing has been
  // found yet.
  for (const auto* axis : {&grid.x, &grid.y}) {
    if (axis->size() < 2) continue;
    const double side = std::fabs((*axis)[1] - (*axis)[0]);
    if (l.cell_side == 0.0 || side < l.cell_side) l.cell_side = side;
  }
  const std::vector<char> by_q = below(sig->q, sig->alpha);
  const std::vector<char> by_fwer = below(sig->p_fwer, sig->alpha);
  // The flags are 0 or 1, so their sum over a ridge counts its significant cells: 3 of 4 cells
  // give 0.75.
  for (const Ridge& r : l.ridges) {
    double q = 0.0, fwer = 0.0;
    for (const std::size_t c : r.cells) {
      q += by_q[c];
      fwer += by_fwer[c];
    }
    const auto n = static_cast<double>(r.cells.size());
    l.q_fraction.push_back(q / n);
    l.fwer_fraction.push_back(fwer / n);
  }
  for (auto& o : outline_cells(grid, by_q)) l.significant.push_back({"q", std::move(o)});
  for (auto& o : outline_cells(grid, by_fwer)) l.significant.push_back({"p_fwer", std::move(o)});
  if (sig->objects != nullptr) {
    l.boundaries = sig->objects;
    // Each object gets its own mask and its own tracing, so the work grows with objects times
    // cells. The outlines keep the order of `objects`, which lets write_boundaries match them by
    // position. front() needs every object to own at least one cell in object_of_cell.
    for (const zna_boundary_object& o : sig->objects->objects) {
      std::vector<char> inside(grid.cells());
      for (std::size_t c = 0; c < inside.size(); ++c)
        inside[c] = sig->objects->object_of_cell[c] == o.id ? 1 : 0;
      // The cells of an object touch by sides or corners: one outline.
      std::vector<CellOutline> shape = outline_cells(grid, inside);
      l.objects.push_back(std::move(shape.front()));
    }
  }
  return l;
}

void write_ridges(GDALDataset& ds, const OGRSpatialReference* srs, bool rfc7946, const Grid& grid,
                  const Layers& layers, const std::string& name) {
  OGRLayer& l = *new_layer(ds, "ridges", srs, wkbLineString, rfc7946, name);
  for (const char* field :
       {"length", "mean_magnitude", "mean_direction", "significant_fraction", "fwer_fraction"}) {
    add_field(l, field, OFTReal, name);
  }
  for (std::size_t k = 0; k < layers.ridges.size(); ++k) {
    const Ridge& r = layers.ridges[k];
    OGRFeature f(l.GetLayerDefn());
    OGRLineString line;
    // The line runs through cell centres in the order of r.cells. Cell indices have i fastest:
    // with 5 columns, cell 12 is i = 12 % 5 = 2 and j = 12 / 5 = 2.
    for (const std::size_t c : r.cells) {
      line.addPoint(grid.x[c % grid.x.size()], grid.y[c / grid.x.size()]);
    }
    f.SetGeometry(&line);
    f.SetField("length", r.length);
    f.SetField("mean_magnitude", r.mean_magnitude);
    f.SetField("mean_direction", r.mean_direction);
    // significant_fraction is the share by q. Both fields exist without a test as well, as nulls,
    // so the layer has the same columns in every run.
    if (layers.with_significance) {
      f.SetField("significant_fraction", *layers.q_fraction[k]);
      f.SetField("fwer_fraction", *layers.fwer_fraction[k]);
    } else {
      f.SetFieldNull(f.GetFieldIndex("significant_fraction"));
      f.SetFieldNull(f.GetFieldIndex("fwer_fraction"));
    }
    add_feature(l, f, name);
  }
}

void write_significant(GDALDataset& ds, const OGRSpatialReference* srs, bool rfc7946,
                       const Layers& layers, const std::string& name) {
  OGRLayer& l = *new_layer(ds, "significant", srs, wkbPolygon, rfc7946, name);
  add_field(l, "criterion", OFTString, name);
  add_field(l, "alpha", OFTReal, name);
  add_field(l, "cells", OFTInteger, name);
  add_field(l, "area", OFTReal, name);
  for (const auto& o : layers.significant) {
    OGRFeature f(l.GetLayerDefn());
    OGRPolygon polygon;
    // The first ring is the exterior and the later ones are holes, the order in which
    // outline_cells returns them and OGRPolygon expects them.
    for (const auto& ring : o.shape.rings) {
      OGRLinearRing r;
      for (const auto& [x, y] : ring) r.addPoint(x, y);
      polygon.addRing(&r);
    }
    // Measured in the units of the map coordinates, holes subtracted; in GeoJSON it is therefore
    // not an area in square degrees.
    const double area = polygon.get_Area();
    // GeoJSON is reprojected to degrees vertex by vertex: a vertex at
    // every cell corner at least.
    if (rfc7946) densify_for_reprojection(polygon, layers.cell_side);
    f.SetGeometry(&polygon);
    f.SetField("criterion", o.criterion);
    f.SetField("alpha", layers.alpha);
    f.SetField("cells", o.shape.cells);
    f.SetField("area", area);
    add_feature(l, f, name);
  }
}

void write_boundaries(GDALDataset& ds, const OGRSpatialReference* srs, bool rfc7946,
                      const Layers& layers, const std::string& name) {
  OGRLayer& l = *new_layer(ds, "boundaries", srs, wkbPolygon, rfc7946, name);
  // These two lists name the fields of count_values and real_values below, matched by position. A
  // new field has to go to the same place in both the names and the values, and the loop bounds 4
  // and 10 have to grow with them.
  const char* counts[] = {"id", "cells", "cells_p_fwer", "cells_q"};
  const char* reals[] = {"area",           "diameter",      "length", "mass",  "p",
                         "mean_magnitude", "max_magnitude", "mean_z", "max_z", "direction"};
  for (const char* field : counts) add_field(l, field, OFTInteger64, name);
  for (const char* field : reals) add_field(l, field, OFTReal, name);
  const Boundaries& b = *layers.boundaries;
  // The number of leading variables follows the array in zna_boundary_object, so the columns grow
  // with it. Field names count from 1 and the array from 0: variable_1 and share_1 hold entry 0.
  constexpr std::size_t kLeading = std::size(zna_boundary_object{}.top_variables);
  for (std::size_t r = 1; r <= kLeading; ++r) {
    add_field(l, ("variable_" + std::to_string(r)).c_str(), OFTString, name);
    add_field(l, ("share_" + std::to_string(r)).c_str(), OFTReal, name);
  }
  for (std::size_t k = 0; k < layers.objects.size(); ++k) {
    const zna_boundary_object& o = b.objects[k];
    OGRFeature f(l.GetLayerDefn());
    OGRPolygon polygon;
    for (const auto& ring : layers.objects[k].rings) {
      OGRLinearRing r;
      for (const auto& [x, y] : ring) r.addPoint(x, y);
      polygon.addRing(&r);
    }
    if (rfc7946) densify_for_reprojection(polygon, layers.cell_side);
    f.SetGeometry(&polygon);
    const long long count_values[] = {o.id, o.cells, o.cells_fwer, o.cells_q};
    for (std::size_t v = 0; v < 4; ++v)
      f.SetField(counts[v], static_cast<GIntBig>(count_values[v]));
    const double real_values[] = {o.area,  o.diameter,       b.ridge_length[k], o.mass,
                                  o.p,     o.mean_magnitude, o.max_magnitude,   o.mean_z,
                                  o.max_z, o.direction};
    for (std::size_t v = 0; v < 10; ++v) {
      // A value that does not exist for an object is written as null, since JSON has no number for
      // NaN.
      if (std::isnan(real_values[v])) {
        f.SetFieldNull(f.GetFieldIndex(reals[v]));
      } else {
        f.SetField(reals[v], real_values[v]);
      }
    }
    for (std::size_t r = 0; r < kLeading; ++r) {
      const std::string& leading = b.leading_name(k, r);
      // An object with fewer leading variables than columns leaves the remaining pairs unset.
      if (leading.empty()) continue;
      f.SetField(("variable_" + std::to_string(r + 1)).c_str(), leading.c_str());
      f.SetField(("share_" + std::to_string(r + 1)).c_str(), o.top_shares[r]);
    }
    add_feature(l, f, name);
  }
}

}  // namespace

// Expects one flag per cell, 0 or 1, in cell-index order. That is also the raster's row order, so
// the flags are copied without rearranging. Polygonizing joins neighbours of equal value, so flags
// of different nonzero values would split a group.
std::vector<CellOutline> outline_cells(const Grid& grid, const std::vector<char>& chosen) {
  start_gdal();
  const GdalQuiet quiet;
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  GdalDataset raster(mem->Create("", grid.n_x(), grid.n_y(), 1, GDT_Byte, nullptr));
  if (!raster) output_error(gdal_message("GDAL cannot hold the cells to outline"));
  // Index space: column i and row j of the raster are cell (i, j).
  double identity[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  // With this transform the polygons' vertices are whole corner numbers: cell (2, 1) becomes the
  // square from (2, 1) to (3, 2).
  raster->SetGeoTransform(identity);
  std::vector<GByte> pixels(chosen.begin(), chosen.end());
  GDALRasterBand* band = raster->GetRasterBand(1);
  if (band->RasterIO(GF_Write, 0, 0, grid.n_x(), grid.n_y(), pixels.data(), grid.n_x(), grid.n_y(),
                     GDT_Byte, 0, 0, nullptr) != CE_None) {
    output_error(gdal_message("GDAL cannot hold the cells to outline"));
  }
  GdalDataset shapes(create("Memory", "", "cell outlines"));
  OGRLayer* layer = shapes->CreateLayer("outlines", nullptr, wkbPolygon, nullptr);
  // The band is its own mask: only chosen cells are outlined. Cells that
  // touch at a corner are one group, as the boundary objects count them.
  CPLStringList polygonize;
  polygonize.SetNameValue("8CONNECTED", "8");
  if (layer == nullptr ||
      GDALPolygonize(band, band, layer, -1, polygonize.List(), nullptr, nullptr) != CE_None) {
    output_error(gdal_message("GDAL cannot outline the cells"));
  }
  // One entry more than there are cells on the axis, because vertices run from 0 to n_x and from 0
  // to n_y.
  const std::vector<double> xs = corners(grid.x, fallback_width(grid.y));
  const std::vector<double> ys = corners(grid.y, fallback_width(grid.x));
  std::vector<CellOutline> out;
  layer->ResetReading();
  for (auto& feature : *layer) {
    const auto* polygon = feature->GetGeometryRef()->toPolygon();
    CellOutline o;
    // In index space each cell has area 1 and holes are subtracted, so the area is the number of
    // cells: a 3 by 3 block without its middle gives 8.
    o.cells = static_cast<int>(std::lround(polygon->get_Area()));
    for (int r = 0; r <= polygon->getNumInteriorRings(); ++r) {
      const OGRLinearRing* ring =
          r == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(r - 1);
      std::vector<std::pair<double, double>> points;
      for (int k = 0; k < ring->getNumPoints(); ++k) {
        // Vertices come back as doubles; rounding makes them exact corner indices before the
        // lookup.
        points.emplace_back(xs[static_cast<std::size_t>(std::lround(ring->getX(k)))],
                            ys[static_cast<std::size_t>(std::lround(ring->getY(k)))]);
      }
      o.rings.push_back(std::move(points));
    }
    out.push_back(std::move(o));
  }
  return out;
}

void write_vector_layers(RunFolder& out, const std::string& stem, const Grid& grid,
                         const Surface& surface, const std::vector<VectorFormat>& formats,
                         const Crs* crs, const CellSignificance* significance) {
  if (formats.empty()) return;
  start_gdal();
  const GdalQuiet quiet;
  // Computed before the loop because tracing the outlines is the costly part and does not depend
  // on the format.
  const Layers layers = build(grid, surface, significance);
  std::unique_ptr<OGRSpatialReference> srs;
  if (crs != nullptr) srs = spatial_reference(*crs);
  for (const VectorFormat f : formats) {
    if (f == VectorFormat::gpkg) {
      const std::string name = stem + ".gpkg";
      const std::string path = memory_path(name);
      // Without a CRS a GeoPackage layer would default to an undefined
      // geographic one; planar coordinates are undefined Cartesian.
      OGRSpatialReference undefined;
      undefined.SetFromUserInput("LOCAL_CS[\"Undefined Cartesian SRS\"]");
      const OGRSpatialReference* gpkg_srs = srs ? srs.get() : &undefined;
      {
        // The inner block closes the dataset, which makes GDAL finish the file, before the path is
        // handed on. Handing it over while still open could pass on an incomplete file.
        GdalDataset ds = create("GPKG", path, name);
        write_ridges(*ds, gpkg_srs, false, grid, layers, name);
        if (layers.with_significance) write_significant(*ds, gpkg_srs, false, layers, name);
        if (layers.boundaries != nullptr) write_boundaries(*ds, gpkg_srs, false, layers, name);
      }
      hand_to_folder(out, path, name);
      continue;
    }
    // GeoJSON's coordinates are WGS 84 longitudes and latitudes: without a
    // CRS there is nothing to write.
    if (!srs) continue;
    // Each layer goes to a dataset of its own, as a GeoJSON file holds a single feature
    // collection. Layers that need a test, or its objects, are skipped without them.
    for (const char* layer : {"_ridges", "_significant", "_boundaries"}) {
      const std::string which = layer;
      if (which == "_significant" && !layers.with_significance) continue;
      if (which == "_boundaries" && layers.boundaries == nullptr) continue;
      const std::string name = stem + which + ".geojson";
      const std::string path = memory_path(name);
      {
        GdalDataset ds = create("GeoJSON", path, name);
        if (which == "_ridges") {
          write_ridges(*ds, srs.get(), true, grid, layers, name);
        } else if (which == "_significant") {
          write_significant(*ds, srs.get(), true, layers, name);
        } else {
          write_boundaries(*ds, srs.get(), true, layers, name);
        }
      }
      hand_to_folder(out, path, name);
    }
  }
}

// The names come in the order in which write_vector_layers writes them. With a CRS and a test,
// stem "a" and both formats give four: a.gpkg, a_ridges.geojson, a_significant.geojson and
// a_boundaries.geojson. `tested` stands for significance given together with its boundary objects.
std::vector<std::string> vector_files(const std::string& stem,
                                      const std::vector<VectorFormat>& formats, const Crs* crs,
                                      bool tested) {
  std::vector<std::string> files;
  for (const VectorFormat f : formats) {
    if (f == VectorFormat::gpkg) {
      files.push_back(stem + ".gpkg");
    } else if (crs != nullptr) {
      files.push_back(stem + "_ridges.geojson");
      if (tested) files.push_back(stem + "_significant.geojson");
      if (tested) files.push_back(stem + "_boundaries.geojson");
    }
  }
  return files;
}

}  // namespace zmap
