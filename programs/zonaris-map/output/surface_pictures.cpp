/*
 * Draws each surface in each requested format, on the analysis grid or resampled to a world
 * display grid. That choice is made once, before the loop over the surfaces. In the world view the
 * sample positions, graticule, projection, note and object labels have to move to the display grid
 * together, because the picture is drawn from all of them in one coordinate system.
 */
#include "output/surface_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/rasters.hpp"
#include "output/shown_values.hpp"
#include "output/world_view.hpp"

namespace zmap {

namespace {

// The surface as the display grid shows it: each display cell takes the
// values of the grid cell it shows, and is masked where it shows none.
Surface on_display(const Surface& s, const WorldPicture& w) {
  Surface d;
  d.name = s.name;
  d.description = s.description;
  d.value_label = s.value_label;
  d.doubled_angle = s.doubled_angle;
  const std::size_t cells = w.display.cells();
  // An empty source leaves its target empty, so shown_values picks the same kind of value for the
  // copy as for the original. Filling it with NaN instead would make an untested surface pass for
  // a tested one.
  const auto take = [&](const std::vector<double>& from, std::vector<double>& to) {
    if (from.empty()) return;
    to.assign(cells, std::nan(""));
    for (std::size_t c = 0; c < cells; ++c) {
      if (w.source[c] >= 0) to[c] = from[static_cast<std::size_t>(w.source[c])];
    }
  };
  take(s.magnitude, d.magnitude);
  take(s.noise_scaled, d.noise_scaled);
  take(s.z, d.z);
  take(s.angle, d.angle);
  take(s.p, d.p);
  take(s.p_fwer, d.p_fwer);
  take(s.q, d.q);
  d.status.assign(cells, status_masked);
  for (std::size_t c = 0; c < cells; ++c) {
    if (w.source[c] >= 0) d.status[c] = s.status[static_cast<std::size_t>(w.source[c])];
  }
  return d;
}

}  // namespace

std::vector<std::pair<std::string, PictureRecord>> write_surface_pictures(
    RunFolder& folder, const std::vector<PictureFormat>& formats, const Grid& grid,
    const std::vector<Surface>& surfaces, const Samples& samples, const PictureOptions& options,
    const Georeference* geo) {
  std::vector<std::pair<std::string, PictureRecord>> records;
  if (formats.empty()) return records;
  PictureOptions picture = options;
  const bool lonlat = geo != nullptr && geo->crs && !geo->lonlat.empty();
  const bool world = lonlat && world_picture_wanted(*geo) && rasters_possible(grid);
  WorldPicture w;
  Samples shown = samples;
  if (world) {
    // Twice the grid's columns, held between 240 and 480: 100 columns give 240, 200 give 400, 300
    // give 480.
    w = world_picture(*geo->crs, grid, geo->lonlat, samples.n_ind,
                      std::clamp(2 * grid.n_x(), 240, 480));
  }
  // An empty display grid falls back to the analysis grid, which still gets its graticule below.
  const bool drawn_on_world = world && !w.display.x.empty();
  if (drawn_on_world) {
    shown.coords = w.sample_coords;
    picture.graticule = w.graticule;
    picture.projection = w.projection;
    const WideExtent& e = *geo->spread;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the analysis's azimuthal equidistant projection stretches distances by up to "
                  "%.0f%% at the samples",
                  (e.stretch - 1.0) * 100.0);
    picture.note = text;
  } else if (lonlat) {
    picture.graticule = graticule(*geo->crs, geo->lonlat, samples.n_ind);
  }
  // The objects' cells on the world's display grid: the first display cell
  // that shows each.
  if (drawn_on_world) {
    for (PictureOptions::ObjectLabel& o : picture.object_labels) {
      // With w.source = {-1, 7, 7, 8}, an object at grid cell 7 moves to display cell 1. One at
      // cell 9 is not shown: it gets 4, one past the last cell, and the erase below drops its
      // label.
      const auto shows =
          std::find(w.source.begin(), w.source.end(), static_cast<long long>(o.cell));
      o.cell = shows == w.source.end() ? w.display.cells()
                                       : static_cast<std::size_t>(shows - w.source.begin());
    }
    picture.object_labels.erase(
        std::remove_if(
            picture.object_labels.begin(), picture.object_labels.end(),
            [&](const PictureOptions::ObjectLabel& o) { return o.cell >= w.display.cells(); }),
        picture.object_labels.end());
  }
  for (const Surface& s : surfaces) {
    const Surface displayed = drawn_on_world ? on_display(s, w) : Surface{};
    const Grid& g = drawn_on_world ? w.display : grid;
    const Surface& shown_surface = drawn_on_world ? displayed : s;
    // The objects are the tested surface's, the first.
    if (&s != &surfaces.front()) picture.object_labels.clear();
    for (const PictureFormat f : formats) {
      const std::string name = s.name + "." + picture_extension(f);
      PictureRecord r = write_picture(folder, name, f, g, shown_surface, shown, picture);
      if (f == PictureFormat::png) records.emplace_back(name, std::move(r));
    }
  }
  return records;
}

}  // namespace zmap
