/*
 * Wraps GDAL's process-wide set-up, its error state, spatial references and edge densifying. A
 * reader calls start_gdal before it opens a dataset, then holds a GdalQuiet while it works, so
 * that gdal_message can quote GDAL's own reason in an error.
 */
#include "geo/gdal_files.hpp"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <mutex>

#include "errors.hpp"

namespace zmap {

void start_gdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    // The GeoPackage driver stamps each table with the time it was written.
    CPLSetConfigOption("OGR_CURRENT_DATE", "2000-01-01T00:00:00.000Z");
    // No .aux.xml sidecar files beside the outputs.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  });
}

std::string gdal_message(const std::string& fallback) {
  const char* text = CPLGetLastErrorMsg();
  return text != nullptr && *text != '\0' ? std::string(text) : fallback;
}

GdalQuiet::GdalQuiet() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // Clears what an earlier call left behind, or gdal_message could report a stale error instead of
  // its fallback.
  CPLErrorReset();
}
GdalQuiet::~GdalQuiet() { CPLPopErrorHandler(); }

std::unique_ptr<OGRSpatialReference> spatial_reference(const Crs& crs) {
  auto srs = std::make_unique<OGRSpatialReference>();
  if (srs->importFromWkt(crs.definition.c_str()) != OGRERR_NONE) {
    output_error("GDAL cannot read the coordinate reference system " + crs.name);
  }
  // Without this, a CRS defined latitude first, as EPSG:4326 is, would swap x and y.
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

void densify_for_reprojection(OGRGeometry& g, double longest) {
  if (!(longest > 0.0)) {
    OGREnvelope box;
    g.getEnvelope(&box);
    // A box of 180 by 90 gives pieces of at most 0.18; a single point gives 0 and is left uncut.
    longest = std::max(box.MaxX - box.MinX, box.MaxY - box.MinY) / 1000.0;
  }
  if (longest > 0.0) g.segmentize(longest);
}

}  // namespace zmap
