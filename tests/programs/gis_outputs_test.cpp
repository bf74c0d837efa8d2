// The GIS files, read back with GDAL: rasters with their CRS, cell centres,
// values and NODATA; the GeoPackage's crest lines and outlines of
// significant cells; GeoJSON in WGS 84; the same bytes from the same run;
// and study areas from polygon layers.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "errors.hpp"
#include "geo/crs.hpp"
#include "geo/gdal_files.hpp"
#include "grid/polygon_mask.hpp"
#include "output/rasters.hpp"
#include "output/ridges.hpp"
#include "output/run_folder.hpp"
#include "output/vector_layers.hpp"
#include "scratch_folder.hpp"

namespace zmap {
namespace {

class Folder {
 public:
  Folder() : scratch_("zonaris-gis") {}
  std::string path(const std::string& name) const { return scratch_.path(name); }
  std::string bytes(const std::string& name) const {
    std::stringstream s;
    s << std::ifstream(path(name), std::ios::binary).rdbuf();
    return s.str();
  }

  // Runs `write` into a run folder `sub` and commits it.
  template <class Write>
  std::vector<std::string> commit(const std::string& sub, Write write) const {
    RunFolder out(path(sub), nullptr, [](const std::string&) {});
    out.create();
    write(out);
    return out.commit(RunManifest{});
  }

 private:
  ScratchFolder scratch_;
};

// A 5 x 4 grid with a 250 m step, its y positions falling as some callers
// give them, and a surface with a value in most cells.
struct Scene {
  Grid grid;
  Surface surface;
  Crs crs = declared_crs("EPSG:32633");

  Scene() {
    grid.x = {500000.0, 500250.0, 500500.0, 500750.0, 501000.0};
    grid.y = {5200750.0, 5200500.0, 5200250.0, 5200000.0};
    surface.name = "systemic";
    for (std::size_t c = 0; c < grid.cells(); ++c) {
      surface.magnitude.push_back(0.1 * static_cast<double>(c) + 1.0 / 3.0);
      surface.angle.push_back(0.01 * static_cast<double>(c));
      surface.status.push_back(c % 7 == 3 ? status_unsupported
                               : c == 0   ? status_masked
                                          : status_ok);
    }
    for (std::size_t c = 0; c < grid.cells(); ++c) {
      if (surface.status[c] != status_ok) surface.magnitude[c] = surface.angle[c] = std::nan("");
    }
  }
};

GdalDataset open(const std::string& path) {
  start_gdal();
  // GDAL reads ESRI ASCII grids as Float32 unless asked for doubles.
  CPLSetConfigOption("AAIGRID_DATATYPE", "Float64");
  return GdalDataset(GDALDataset::Open(path.c_str(), GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
}

TEST(Rasters, ReadBackWithTheirCrsCellCentresValuesAndNodata) {
  const Scene scene;
  const Folder folder;
  for (const bool with_crs : {true, false}) {
    const std::string sub = with_crs ? "crs" : "none";
    const auto files = folder.commit(sub, [&](RunFolder& out) {
      write_rasters(out, "systemic", scene.grid, scene.surface,
                    {RasterFormat::tif, RasterFormat::asc}, with_crs ? &scene.crs : nullptr);
    });
    for (const char* ext : {".tif", ".asc"}) {
      const std::string stem = folder.path(sub + "/systemic_magnitude");
      const GdalDataset ds = open(stem + ext);
      ASSERT_TRUE(ds) << stem << ext;
      ASSERT_EQ(ds->GetRasterXSize(), 5);
      ASSERT_EQ(ds->GetRasterYSize(), 4);
      const OGRSpatialReference* srs = ds->GetSpatialRef();
      if (with_crs) {
        ASSERT_NE(srs, nullptr) << ext;
        OGRSpatialReference expected;
        expected.importFromEPSG(32633);
        EXPECT_TRUE(srs->IsSame(&expected)) << ext;
      } else {
        EXPECT_EQ(srs, nullptr) << ext;
      }
      double gt[6];
      ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
      GDALRasterBand* band = ds->GetRasterBand(1);
      int has_nodata = 0;
      EXPECT_EQ(band->GetNoDataValue(&has_nodata), raster_nodata);
      EXPECT_TRUE(has_nodata);
      std::vector<double> pixels(20);
      ASSERT_EQ(
          band->RasterIO(GF_Read, 0, 0, 5, 4, pixels.data(), 5, 4, GDT_Float64, 0, 0, nullptr),
          CE_None);
      // Pixel (col, row) centres at the grid positions: rows from north.
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col) {
          const double x = gt[0] + (col + 0.5) * gt[1];
          const double y = gt[3] + (row + 0.5) * gt[5];
          const int i = col;
          const int j = row;  // the positions fall, so row 0 is j = 0
          EXPECT_NEAR(x, scene.grid.x[static_cast<std::size_t>(i)], 1e-6) << ext;
          EXPECT_NEAR(y, scene.grid.y[static_cast<std::size_t>(j)], 1e-6) << ext;
          const std::size_t c = scene.grid.index(i, j);
          const double want =
              scene.surface.status[c] == status_ok ? scene.surface.magnitude[c] : raster_nodata;
          EXPECT_EQ(pixels[static_cast<std::size_t>(row * 5 + col)], want) << ext << " cell " << c;
        }
      }
    }
    const bool prj = std::find(files.begin(), files.end(),
                               folder.path(sub + "/systemic_magnitude.prj")) != files.end();
    EXPECT_EQ(prj, with_crs);
    // The status raster: integers, every cell's status, no NODATA.
    const GdalDataset status = open(folder.path(sub + "/systemic_status.tif"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetRasterBand(1)->GetRasterDataType(), GDT_Int32);
    int has_nodata = 1;
    status->GetRasterBand(1)->GetNoDataValue(&has_nodata);
    EXPECT_FALSE(has_nodata);
    EXPECT_STREQ(status->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
  }
}

// Synthetic permutation results: q below alpha in a 2 x 2 block and one
// lone cell, p_fwer in the block's corner only.
CellSignificance significance(const Grid& grid) {
  CellSignificance s;
  s.q.assign(grid.cells(), 0.5);
  s.p_fwer.assign(grid.cells(), 0.5);
  for (const auto& [i, j] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {0, 3}, {4, 3}})
    s.q[grid.index(i, j)] = 0.01;
  s.p_fwer[grid.index(1, 1)] = 0.02;
  s.q[grid.index(0, 0)] = std::nan("");
  return s;
}

TEST(VectorLayers, SignificantCellsOutlinedOnlyWhenPermutationsWereRun) {
  const Scene scene;
  const Folder folder;
  const CellSignificance sig = significance(scene.grid);
  folder.commit("with", [&](RunFolder& out) {
    write_vector_layers(out, "systemic", scene.grid, scene.surface,
                        {VectorFormat::gpkg, VectorFormat::geojson}, &scene.crs, &sig);
  });
  folder.commit("without", [&](RunFolder& out) {
    write_vector_layers(out, "systemic", scene.grid, scene.surface, {VectorFormat::gpkg},
                        &scene.crs, nullptr);
  });
  GdalDataset without = open(folder.path("without/systemic.gpkg"));
  ASSERT_TRUE(without);
  EXPECT_NE(without->GetLayerByName("ridges"), nullptr);
  EXPECT_EQ(without->GetLayerByName("significant"), nullptr);

  GdalDataset ds = open(folder.path("with/systemic.gpkg"));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayerByName("significant");
  ASSERT_NE(layer, nullptr);
  OGRSpatialReference expected;
  expected.importFromEPSG(32633);
  EXPECT_TRUE(layer->GetSpatialRef()->IsSame(&expected));
  std::vector<std::tuple<std::string, int, double>> got;
  for (auto& f : *layer) {
    const double area = f->GetGeometryRef()->toPolygon()->get_Area();
    EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("area"), area);
    EXPECT_EQ(f->GetFieldAsDouble("alpha"), 0.05);
    got.emplace_back(f->GetFieldAsString("criterion"), f->GetFieldAsInteger("cells"), area);
  }
  std::sort(got.begin(), got.end());
  const double cell = 250.0 * 250.0;
  const std::vector<std::tuple<std::string, int, double>> want = {
      {"p_fwer", 1, cell}, {"q", 1, cell}, {"q", 5, 5 * cell}};
  EXPECT_EQ(got, want);
  // The block and the cell at its corner are one group, outlined along the
  // cell edges, half a step from the positions of its cells.
  OGREnvelope box;
  for (auto& f : *layer) {
    if (f->GetFieldAsInteger("cells") == 5) f->GetGeometryRef()->getEnvelope(&box);
  }
  EXPECT_EQ(box.MinX, 499875.0);
  EXPECT_EQ(box.MaxX, 500625.0);
  EXPECT_EQ(box.MinY, 5199875.0);
  EXPECT_EQ(box.MaxY, 5200625.0);

  // GeoJSON: the same outlines in WGS 84 degrees.
  GdalDataset json = open(folder.path("with/systemic_significant.geojson"));
  ASSERT_TRUE(json);
  OGRLayer* jl = json->GetLayer(0);
  EXPECT_EQ(jl->GetFeatureCount(), 3);
  OGREnvelope degrees;
  ASSERT_EQ(jl->GetExtent(&degrees), OGRERR_NONE);
  EXPECT_NEAR(degrees.MinX, 15.0, 0.1);  // zone 33's central meridian
  EXPECT_NEAR(degrees.MinY, 46.95, 0.1);
}

// The boundary objects' layer: one polygon per object, around its cells
// whether they touch by a side or a corner, with the object's fields.
TEST(VectorLayers, EachBoundaryObjectIsOnePolygonWithItsFields) {
  const Scene scene;
  const Folder folder;
  Boundaries objects;
  objects.object_of_cell.assign(scene.grid.cells(), 0);
  for (const auto& [i, j] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {0, 3}})
    objects.object_of_cell[scene.grid.index(i, j)] = 1;
  objects.object_of_cell[scene.grid.index(4, 3)] = 2;
  for (const long long id : {1, 2}) {
    zna_boundary_object o{};
    o.id = id;
    o.cells = id == 1 ? 5 : 1;
    o.p = id == 1 ? 0.01 : 0.5;
    objects.objects.push_back(o);
  }
  objects.ridge_length = {1250.0, std::nan("")};
  CellSignificance sig = significance(scene.grid);
  sig.objects = &objects;
  folder.commit("with", [&](RunFolder& out) {
    write_vector_layers(out, "systemic", scene.grid, scene.surface,
                        {VectorFormat::gpkg, VectorFormat::geojson}, &scene.crs, &sig);
  });
  for (const char* file : {"with/systemic.gpkg", "with/systemic_boundaries.geojson"}) {
    SCOPED_TRACE(file);
    GdalDataset ds = open(folder.path(file));
    ASSERT_TRUE(ds);
    OGRLayer* layer = std::string(file).find("gpkg") != std::string::npos
                          ? ds->GetLayerByName("boundaries")
                          : ds->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetFeatureCount(), 2);
    auto first = std::unique_ptr<OGRFeature>(layer->GetNextFeature());
    EXPECT_EQ(first->GetFieldAsInteger64("id"), 1);
    EXPECT_EQ(first->GetFieldAsInteger64("cells"), 5);
    EXPECT_EQ(first->GetFieldAsDouble("p"), 0.01);
    EXPECT_EQ(first->GetFieldAsDouble("length"), 1250.0);
    if (std::string(file).find("gpkg") != std::string::npos) {
      EXPECT_DOUBLE_EQ(first->GetGeometryRef()->toPolygon()->get_Area(), 5 * 250.0 * 250.0);
    }
    auto second = std::unique_ptr<OGRFeature>(layer->GetNextFeature());
    EXPECT_TRUE(second->IsFieldNull(second->GetFieldIndex("length")));
  }
}

// A crest running north-south through `column`: the magnitude falls off
// east and west, the gradient axis points east.
Surface crest_surface(const Grid& grid, int column) {
  Surface s;
  s.magnitude.assign(grid.cells(), 0.0);
  s.angle.assign(grid.cells(), 0.0);
  s.status.assign(grid.cells(), status_ok);
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      s.magnitude[grid.index(i, j)] = std::exp(-0.5 * (i - column) * (i - column)) + 0.01 * j;
    }
  }
  return s;
}

Grid even_grid(int nx, int ny, double step) {
  Grid g;
  for (int i = 0; i < nx; ++i) g.x.push_back(step * i);
  for (int j = 0; j < ny; ++j) g.y.push_back(step * j);
  return g;
}

TEST(Ridges, FollowTheCrestAcrossTheGradientAxis) {
  const Grid grid = even_grid(8, 6, 2.0);
  const Surface s = crest_surface(grid, 3);
  const std::vector<Ridge> ridges = find_ridges(grid, s);
  ASSERT_EQ(ridges.size(), 1u);
  std::vector<std::size_t> column;
  for (int j = 0; j < 6; ++j) column.push_back(grid.index(3, j));
  EXPECT_EQ(ridges[0].cells, column);
  EXPECT_DOUBLE_EQ(ridges[0].length, 10.0);
  EXPECT_DOUBLE_EQ(ridges[0].mean_direction, 0.0);
  EXPECT_NEAR(ridges[0].mean_magnitude, 1.025, 1e-12);

  // A flat surface, or one whose axis runs along the crest, has none.
  Surface flat = s;
  std::fill(flat.magnitude.begin(), flat.magnitude.end(), 1.0);
  EXPECT_TRUE(find_ridges(grid, flat).empty());
  Surface along = s;
  std::fill(along.angle.begin(), along.angle.end(), 3.14159265358979323846 / 2.0);
  EXPECT_TRUE(find_ridges(grid, along).empty());
  // A doubled angle (single-variable surfaces) of pi is the same east axis.
  Surface doubled = s;
  doubled.doubled_angle = true;
  std::fill(doubled.angle.begin(), doubled.angle.end(), 2.0 * 3.14159265358979323846);
  EXPECT_EQ(find_ridges(grid, doubled).size(), 1u);
}

TEST(Ridges, WrittenWithTheirMeasuresAndTheSameBytesEveryRun) {
  const Scene scene;
  Grid grid = even_grid(8, 6, 250.0);
  for (double& x : grid.x) x += 500000.0;
  for (double& y : grid.y) y += 5200000.0;
  Surface s = crest_surface(grid, 3);
  s.name = "systemic";
  const CellSignificance sig = significance(grid);
  const Folder folder;
  for (const char* sub : {"a", "b"}) {
    folder.commit(sub, [&](RunFolder& out) {
      write_rasters(out, "systemic", grid, s, {RasterFormat::tif, RasterFormat::asc}, &scene.crs);
      write_vector_layers(out, "systemic", grid, s, {VectorFormat::gpkg, VectorFormat::geojson},
                          &scene.crs, &sig);
    });
  }
  for (const char* name :
       {"systemic_magnitude.tif", "systemic_status.tif", "systemic_angle.asc", "systemic_angle.prj",
        "systemic.gpkg", "systemic_ridges.geojson", "systemic_significant.geojson"}) {
    const std::string a = folder.bytes(std::string("a/") + name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, folder.bytes(std::string("b/") + name)) << name << " differs between two runs";
  }
  GdalDataset ds = open(folder.path("a/systemic.gpkg"));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayerByName("ridges");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetFeatureCount(), 1);
  auto f = std::unique_ptr<OGRFeature>(layer->GetNextFeature());
  EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("length"), 5 * 250.0);
  EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("mean_direction"), 0.0);
  // Column 3 holds no significant cell: the block lies in columns 1 and 2,
  // the lone cell in column 4.
  EXPECT_EQ(f->GetFieldAsDouble("significant_fraction"), 0.0);
  EXPECT_EQ(f->GetFieldAsDouble("fwer_fraction"), 0.0);
  const OGRLineString* line = f->GetGeometryRef()->toLineString();
  EXPECT_EQ(line->getX(0), grid.x[3]);
  EXPECT_EQ(line->getY(5), grid.y[5]);
}

// Writes a polygon layer with GDAL, as a user's GIS would.
void write_polygons(const std::string& path, const char* driver, int epsg,
                    const std::vector<std::string>& wkt) {
  start_gdal();
  GDALDriver* d = GetGDALDriverManager()->GetDriverByName(driver);
  GdalDataset ds(d->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  OGRSpatialReference srs;
  srs.importFromEPSG(epsg);
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRLayer* layer = ds->CreateLayer("area", &srs, wkbUnknown, nullptr);
  for (const auto& text : wkt) {
    OGRFeature f(layer->GetLayerDefn());
    OGRGeometry* g = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(text.c_str(), &srs, &g), OGRERR_NONE);
    f.SetGeometryDirectly(g);
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

TEST(PolygonMask, AdmitsTheCellsInsideInTheDatasCrs) {
  const Scene scene;
  const Folder folder;
  const Grid grid = even_grid(6, 6, 1000.0);  // 0..5000 m
  Grid placed = grid;
  for (double& x : placed.x) x += 500000.0;
  for (double& y : placed.y) y += 5200000.0;
  // A square from 500 to 4500 m with a hole around (2000, 2000), and a
  // separate triangle whose edge passes through (5000, 0).
  write_polygons(
      folder.path("area.gpkg"), "GPKG", 32633,
      {"POLYGON ((500500 5200500,504500 5200500,504500 5204500,500500 5204500,500500 5200500),"
       "(501500 5201500,502500 5201500,502500 5202500,501500 5202500,501500 5201500))",
       "MULTIPOLYGON (((504800 5199000,506000 5199000,505000 5200000,504800 5199000)))"});
  const std::vector<double> mask = polygon_mask(folder.path("area.gpkg"), placed, &scene.crs);
  std::string got;
  for (int j = 5; j >= 0; --j) {
    for (int i = 0; i < 6; ++i) got += mask[placed.index(i, j)] == 1.0 ? '#' : '.';
    got += '\n';
  }
  EXPECT_EQ(got, "......\n"
                 ".####.\n"
                 ".####.\n"
                 ".#.##.\n"
                 ".####.\n"
                 ".....#\n");
  // The same square given in WGS 84 degrees as a shapefile: reprojected to
  // the data's CRS first, so the same interior cells are admitted.
  const Crs utm = declared_crs("EPSG:32633");
  OGRSpatialReference from, to;
  from.importFromEPSG(32633);
  to.importFromEPSG(4326);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &to));
  double xs[] = {500400, 504600, 504600, 500400}, ys[] = {5200400, 5200400, 5204600, 5204600};
  ASSERT_TRUE(ct->Transform(4, xs, ys));
  char text[400];
  std::snprintf(text, sizeof text, "POLYGON ((%.9f %.9f,%.9f %.9f,%.9f %.9f,%.9f %.9f,%.9f %.9f))",
                xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3], xs[0], ys[0]);
  write_polygons(folder.path("area.shp"), "ESRI Shapefile", 4326, {text});
  const std::vector<double> degrees = polygon_mask(folder.path("area.shp"), placed, &utm);
  int admitted = 0;
  for (const double v : degrees) admitted += v == 1.0 ? 1 : 0;
  EXPECT_EQ(admitted, 16);

  // Not a polygon, not a layer, nothing inside: refused with the file named.
  write_polygons(folder.path("points.gpkg"), "GPKG", 32633, {"POINT (500000 5200000)"});
  const struct {
    std::string path;
    ExitCode code;
    const char* message;
  } bad[] = {
      {folder.path("points.gpkg"), ExitCode::input, "feature 1: a Point, not a polygon"},
      {folder.path("missing.gpkg"), ExitCode::input, "missing.gpkg"},
  };
  for (const auto& b : bad) {
    try {
      polygon_mask(b.path, placed, &scene.crs);
      ADD_FAILURE() << b.path << " was accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), b.code);
      EXPECT_NE(std::string(f.what()).find(b.message), std::string::npos) << f.what();
    }
  }
  EXPECT_THROW(polygon_mask(folder.path("area.gpkg"), grid, &scene.crs),
               Failure);  // no cell inside
}

}  // namespace
}  // namespace zmap
