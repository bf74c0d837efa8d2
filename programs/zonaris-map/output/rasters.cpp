/*
 * Turns the per-cell values of a surface into north-up raster files, as GeoTIFF or ASCII grid. One
 * writer is built per call and works out the pixel order, the geotransform and the coordinate
 * system once. Each layer is then put into pixel order, held as a one-band raster in memory,
 * copied to the requested formats in GDAL's memory files and handed to the run folder. A separate
 * function lists file names from flags alone, so it needs neither a surface nor GDAL.
 */
#include "output/rasters.hpp"

#include <cpl_string.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>

#include "errors.hpp"
#include "geo/gdal_files.hpp"
#include "output/gdal_memory_files.hpp"

namespace zmap {

namespace {

// Sorts positions rather than values, so the grid keeps its own axis order: {10, 0, 5} gives {1,
// 2, 0}.
std::vector<int> ascending(const std::vector<double>& v) {
  std::vector<int> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return v[static_cast<std::size_t>(a)] < v[static_cast<std::size_t>(b)];
  });
  return order;
}

// Rows from north to south, columns from west to east, as rasters run.
struct RasterLayout {
  std::vector<std::size_t> cells;  // cell index of each pixel, row by row
  double geotransform[6];
};

// Requires a grid for which rasters_possible is true, because the optional step is dereferenced
// unchecked. The geotransform starts at the outer corner of the north-west pixel, not at its
// centre, hence the half steps: x {0, 5, 10} and y {0, 5} with step 5 give the corner (-2.5, 7.5),
// and the first row is y = 5.
RasterLayout layout_of(const Grid& grid) {
  const double step = *square_step(grid);
  const std::vector<int> xs = ascending(grid.x);
  const std::vector<int> ys = ascending(grid.y);
  RasterLayout l{};
  l.cells.reserve(grid.cells());
  for (auto r = ys.rbegin(); r != ys.rend(); ++r) {
    for (const int i : xs) l.cells.push_back(grid.index(i, *r));
  }
  l.geotransform[0] = grid.x[static_cast<std::size_t>(xs.front())] - step / 2.0;
  l.geotransform[1] = step;
  l.geotransform[2] = 0.0;
  l.geotransform[3] = grid.y[static_cast<std::size_t>(ys.back())] + step / 2.0;
  l.geotransform[4] = 0.0;
  // Negative because row numbers grow southwards while y grows northwards.
  l.geotransform[5] = -step;
  return l;
}

class RasterWriter {
 public:
  // Keeps references to the folder, grid and formats, so all three must outlive the writer. A null
  // crs leaves wkt_ null, and the rasters then carry no projection.
  RasterWriter(RunFolder& out, const Grid& grid, const std::vector<RasterFormat>& formats,
               const Crs* crs)
      : out_(out), grid_(grid), formats_(formats), layout_(layout_of(grid)) {
    if (crs != nullptr) spatial_reference(*crs)->exportToWkt(&wkt_);
  }
  ~RasterWriter() { CPLFree(wkt_); }
  RasterWriter(const RasterWriter&) = delete;
  RasterWriter& operator=(const RasterWriter&) = delete;

  // `pixels` must already be in the layout's order, with one value per grid cell. T picks the GDAL
  // type: int becomes Int32, anything else is read as double.
  template <class T>
  void write(const std::string& stem, const std::vector<T>& pixels, bool nodata) {
    const GDALDataType type = std::is_same_v<T, int> ? GDT_Int32 : GDT_Float64;
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GdalDataset ds(mem->Create("", grid_.n_x(), grid_.n_y(), 1, type, nullptr));
    if (!ds) output_error(stem + ": " + gdal_message("GDAL cannot hold the raster"));
    ds->SetGeoTransform(layout_.geotransform);
    if (wkt_ != nullptr) ds->SetProjection(wkt_);
    GDALRasterBand* band = ds->GetRasterBand(1);
    if (nodata) band->SetNoDataValue(raster_nodata);
    // RasterIO takes a non-const buffer for both directions; with GF_Write it only reads from it,
    // which is why the const_cast is harmless.
    if (band->RasterIO(GF_Write, 0, 0, grid_.n_x(), grid_.n_y(), const_cast<T*>(pixels.data()),
                       grid_.n_x(), grid_.n_y(), type, 0, 0, nullptr) != CE_None) {
      output_error(stem + ": " + gdal_message("GDAL cannot fill the raster"));
    }
    for (const RasterFormat f : formats_) copy_as(f, *ds, stem, type == GDT_Int32);
  }

  template <class T, class Pixel>
  std::vector<T> pixels(Pixel pixel) const {
    std::vector<T> out;
    out.reserve(layout_.cells.size());
    for (const std::size_t c : layout_.cells) out.push_back(pixel(c));
    return out;
  }

 private:
  void copy_as(RasterFormat f, GDALDataset& source, const std::string& stem, bool integers) {
    const bool tif = f == RasterFormat::tif;
    const std::string name = stem + (tif ? ".tif" : ".asc");
    const std::string path = memory_path(name);
    CPLStringList options;
    if (tif) {
      options.SetNameValue("COMPRESS", "DEFLATE");
      // Predictor 2 differences integers, 3 is the floating-point one.
      options.SetNameValue("PREDICTOR", integers ? "2" : "3");
    } else if (!integers) {
      // 17 significant digits let a double survive the trip through text unchanged.
      options.SetNameValue("SIGNIFICANT_DIGITS", "17");
    }
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(tif ? "GTiff" : "AAIGrid");
    GdalDataset copy(
        driver->CreateCopy(path.c_str(), &source, FALSE, options.List(), nullptr, nullptr));
    if (!copy) output_error(name + ": " + gdal_message("GDAL cannot write it"));
    copy.reset();  // flushes it
    hand_to_folder(out_, path, name);
    // The ASCII grid has no room for a coordinate system, so the driver puts it in a .prj beside
    // it, which has to be handed over as well.
    if (!tif && wkt_ != nullptr) hand_to_folder(out_, memory_path(stem + ".prj"), stem + ".prj");
  }

  RunFolder& out_;
  const Grid& grid_;
  const std::vector<RasterFormat>& formats_;
  RasterLayout layout_;
  char* wkt_ = nullptr;
};

}  // namespace

bool rasters_possible(const Grid& grid) { return square_step(grid).has_value(); }

void write_rasters(RunFolder& out, const std::string& stem, const Grid& grid, const Surface& s,
                   const std::vector<RasterFormat>& formats, const Crs* crs) {
  // Returning here also spares a grid without a square step from layout_of.
  if (formats.empty()) return;
  // Must come before the writer, whose constructor may already use GDAL for the coordinate system.
  start_gdal();
  const GdalQuiet quiet;
  RasterWriter w(out, grid, formats, crs);
  auto value = [&](const std::vector<double>& v) {
    return w.pixels<double>([&](std::size_t c) {
      return s.status[c] == status_ok && std::isfinite(v[c]) ? v[c] : raster_nodata;
    });
  };
  w.write(stem + "_magnitude", value(s.magnitude), true);
  w.write(stem + "_angle", value(s.angle), true);
  // Every cell has a status, so this raster has no NODATA: 1 outside the
  // mask, as in the CSV.
  w.write(stem + "_status", w.pixels<int>([&](std::size_t c) { return s.status[c]; }), false);
  if (!s.n_eff.empty()) {
    // Unlike `value`, this ignores the status, so a cell that was rejected still shows its support
    // figures.
    auto measure = [&](const std::vector<double>& v) {
      return w.pixels<double>(
          [&](std::size_t c) { return std::isfinite(v[c]) ? v[c] : raster_nodata; });
    };
    w.write(stem + "_n_eff", measure(s.n_eff), true);
    w.write(stem + "_sites_eff", measure(s.sites_eff), true);
    w.write(stem + "_rcond", measure(s.rcond), true);
  }
  if (!s.p.empty()) {
    w.write(stem + "_p", value(s.p), true);
    w.write(stem + "_p_fwer", value(s.p_fwer), true);
    w.write(stem + "_q", value(s.q), true);
  }
  if (!s.z.empty()) w.write(stem + "_z", value(s.z), true);
  if (!s.noise_scaled.empty()) w.write(stem + "_noise_scaled", value(s.noise_scaled), true);
}

// The suffixes and extensions here must match those used in write_rasters and copy_as. With a crs
// and the formats tif and asc, each layer gives three names: .tif, .asc and .prj.
std::vector<std::string> raster_files(const std::string& stem,
                                      const std::vector<RasterFormat>& formats, const Crs* crs,
                                      bool support, bool tested) {
  std::vector<std::string> layers{"_magnitude", "_angle", "_status"};
  if (support) layers.insert(layers.end(), {"_n_eff", "_sites_eff", "_rcond"});
  if (tested) layers.insert(layers.end(), {"_p", "_p_fwer", "_q", "_z"});
  layers.emplace_back("_noise_scaled");
  std::vector<std::string> files;
  for (const std::string& layer : layers) {
    for (const RasterFormat f : formats) {
      if (f == RasterFormat::tif) {
        files.push_back(stem + layer + ".tif");
        continue;
      }
      files.push_back(stem + layer + ".asc");
      if (crs != nullptr) files.push_back(stem + layer + ".prj");
    }
  }
  return files;
}

}  // namespace zmap
