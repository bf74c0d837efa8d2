// The map picture of a surface, drawn with cairo: its shown values (the
// studentised statistic of a tested surface, else the noise-scaled magnitude;
// see output/shown_values.hpp) in viridis,
// cells outside the mask left blank, cells without a value (failed,
// unsupported or not finite) in colours viridis never takes, each named in
// the legend, the sample points, a labelled colour bar,
// coordinate axes and, on request, ticks along the gradient axis. A surface
// tested by permutation shows its significant cells outlined and the others
// muted.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"
#include "output/drawing.hpp"
#include "output/run_folder.hpp"
#include "output/world_view.hpp"

namespace zmap {

struct PictureOptions {
  int width = 900;  // pixels for PNG, points for SVG and PDF
  bool direction_ticks = false;
  std::string subtitle;  // appended to the surface's description in the title
  // A tested surface (with p, p_fwer and q): the level below which q and
  // p_fwer outline the cells; cells with q at or above it are muted.
  double alpha = 0.05;
  // Meridians and parallels in the map's coordinates, drawn under the samples.
  std::vector<GraticuleLine> graticule;
  // A map drawn on another projection than the grid's ("Equal Earth"): its
  // coordinates mean nothing to a reader, so the axes carry no values.
  std::string projection;
  std::string note;  // a line under the map
  // The tested surface's boundary objects, each numbered at one of its cells
  // (a grid index of the picture's grid).
  struct ObjectLabel {
    long long id;
    std::size_t cell;
  };
  std::vector<ObjectLabel> object_labels;
};

// What a picture shows, for the tests and the run's report: the title as
// drawn (wrapped to the picture's width), the colour bar, the legend, the
// outlines, the projection, the graticule and the note.
struct PictureRecord {
  std::vector<std::string> title_lines;
  double title_width = 0.0;  // of the widest line, in pixels
  double title_room = 0.0;   // the width it had
  int width = 0;
  std::string colour_bar;  // its label; empty when no cell has a value
  double colour_lo = 0.0, colour_hi = 0.0;
  std::vector<std::string> legend;
  std::vector<std::string> outlines;  // "p_fwer < 0.05: dashed, 2.6 px, #e7298a"
  std::string projection;             // empty: the grid's own coordinates
  std::size_t graticule_lines = 0;
  std::string note;
  std::vector<long long> numbered_objects;  // the ids drawn on the map
};

// The record as a JSON object.
std::string picture_record_json(const PictureRecord& r);

// Where the map lands in the picture, in pixels from the top left corner.
struct PictureLayout {
  int width = 0;
  int height = 0;
  double left = 0.0, top = 0.0, plot_width = 0.0, plot_height = 0.0;
  double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;  // map extent shown

  double px(double x) const { return left + (x - x_min) / (x_max - x_min) * plot_width; }
  double py(double y) const { return top + (y_max - y) / (y_max - y_min) * plot_height; }
};

// `title_lines` lines of title above the map, `note_lines` of note below it.
PictureLayout picture_layout(const Grid& grid, int width, int title_lines = 1, int note_lines = 0);

// The colours of cells without a value (a failed library stage, local
// support below the thresholds, a value that is not finite; none of them a
// viridis colour), and the picture's background.
constexpr unsigned no_value_colour = 0xD62728;
constexpr unsigned unsupported_colour = 0xA0A0A0;
constexpr unsigned not_finite_colour = 0xFF7F0E;
constexpr unsigned background_colour = 0xFFFFFF;

// Releases the font and surface caches that cairo and fontconfig keep for
// the life of the process, so that leak checkers see a clean exit. No
// picture may be drawn afterwards.
void release_drawing_caches();

PictureRecord write_picture(RunFolder& out, const std::string& name, PictureFormat format,
                            const Grid& grid, const Surface& surface, const Samples& samples,
                            const PictureOptions& options);

}  // namespace zmap
