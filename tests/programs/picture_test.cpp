// The map picture decoded back with cairo's own PNG reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>

#include "analysis/analysis.hpp"
#include "grid/grid.hpp"
#include "input/samples.hpp"
#include "output/drawing.hpp"
#include "output/picture.hpp"
#include "output/run_folder.hpp"
#include "scratch_folder.hpp"

namespace zmap {
namespace {

// A 10 x 8 grid of unit cells:
//
//   j=7  . . . o o o o o o o      . outside the mask (i < 3)
//   ...  . . . o o o o o o o      o computed, magnitude i + j
//   j=5  . . . o o X o o o o      X failed (result code -4)
//   j=3  . . . o o o o U N o      U unsupported, N not finite
//   ...
//   j=0  . . . o o o o o o o
struct Fixture {
  Grid grid;
  Surface surface;
  Samples samples;

  Fixture() {
    for (int i = 0; i < 10; ++i) grid.x.push_back(i);
    for (int j = 0; j < 8; ++j) grid.y.push_back(j);
    surface.name = "test";
    surface.description = "test surface";
    surface.value_label = "systemic value";
    surface.magnitude.assign(grid.cells(), std::nan(""));
    surface.angle.assign(grid.cells(), std::nan(""));
    surface.status.assign(grid.cells(), status_masked);
    for (int j = 0; j < 8; ++j) {
      for (int i = 3; i < 10; ++i) {
        const std::size_t c = grid.index(i, j);
        surface.status[c] = status_ok;
        surface.magnitude[c] = i + j;
        surface.angle[c] = 0.3;
      }
    }
    for (const auto& [i, j, status] : {std::tuple{5, 5, -4}, std::tuple{7, 3, status_unsupported},
                                       std::tuple{8, 3, status_not_finite}}) {
      surface.status[grid.index(i, j)] = status;
      surface.magnitude[grid.index(i, j)] = std::nan("");
    }
    samples.n_ind = 2;
    samples.coords = {9.0, 4.0, 7.0, 0.0};  // (9, 7) and (4, 0), away from the probed cells
    samples.x_name = "east";
    samples.y_name = "north";
  }
};

std::uint32_t pixel(cairo_surface_t* image, double x, double y) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const auto* row = reinterpret_cast<const std::uint32_t*>(data + stride * static_cast<int>(y));
  return row[static_cast<int>(x)] & 0xFFFFFFu;
}

// The fixture's map written as a PNG through a run folder and read back.
cairo_surface_t* drawn_png(const Fixture& f, const PictureOptions& options) {
  const ScratchFolder scratch("zonaris-map-picture");
  const std::string& dir = scratch.root();
  {
    RunFolder out(dir, nullptr);
    write_picture(out, "map.png", PictureFormat::png, f.grid, f.surface, f.samples, options);
    out.commit(RunManifest{});
  }
  cairo_surface_t* image = cairo_image_surface_create_from_png((dir + "/map.png").c_str());
  cairo_surface_flush(image);
  return image;
}

TEST(Picture, PngHasTheLayoutSizeBlankMaskedCellsAndMarkedFailures) {
  const Fixture f;
  PictureOptions options;
  options.width = 640;
  options.direction_ticks = false;
  cairo_surface_t* image = drawn_png(f, options);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const PictureLayout l = picture_layout(f.grid, options.width);
  EXPECT_EQ(cairo_image_surface_get_width(image), l.width);
  EXPECT_EQ(cairo_image_surface_get_height(image), l.height);
  EXPECT_LE(l.width, 640 + 1);

  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("masked cell " + std::to_string(i) + "," + std::to_string(j));
      EXPECT_EQ(pixel(image, l.px(i), l.py(j)), background_colour);
    }
  }
  EXPECT_EQ(pixel(image, l.px(5), l.py(5)), no_value_colour);
  EXPECT_EQ(pixel(image, l.px(7), l.py(3)), unsupported_colour);
  EXPECT_EQ(pixel(image, l.px(8), l.py(3)), not_finite_colour);
  const std::uint32_t low = pixel(image, l.px(3), l.py(0));
  const std::uint32_t high = pixel(image, l.px(9), l.py(6));
  for (const std::uint32_t p : {low, high}) {
    EXPECT_NE(p, background_colour);
    EXPECT_NE(p, no_value_colour);
  }
  // Viridis runs from dark blue (0x440154) to yellow (0xFDE725).
  EXPECT_LT((low >> 8) & 0xFFu, (high >> 8) & 0xFFu);
  cairo_surface_destroy(image);
}

// A tested surface: q < 0.05 from column 6 on, p_fwer < 0.05 from column 8
// on. The cells that are not significant are muted, a dark line runs between
// columns 5 and 6, and the dashed family-wise line between 7 and 8.
TEST(Picture, OutlinesSignificantCellsAndMutesTheOthers) {
  Fixture f;
  const std::size_t cells = f.grid.cells();
  f.surface.p.assign(cells, std::nan(""));
  f.surface.p_fwer.assign(cells, std::nan(""));
  f.surface.q.assign(cells, std::nan(""));
  for (std::size_t c = 0; c < cells; ++c) {
    if (f.surface.status[c] != status_ok) continue;
    const int i = static_cast<int>(c % 10);
    f.surface.p[c] = i >= 6 ? 0.001 : 0.5;
    f.surface.q[c] = i >= 6 ? 0.01 : 0.6;
    f.surface.p_fwer[c] = i >= 8 ? 0.02 : 0.9;
  }
  PictureOptions options;
  options.width = 900;
  cairo_surface_t* image = drawn_png(f, options);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const PictureLayout l = picture_layout(f.grid, options.width);
  const auto channels = [](std::uint32_t p) {
    return std::tuple{(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
  };
  const auto [mr, mg, mb] = channels(pixel(image, l.px(4), l.py(1)));
  EXPECT_TRUE(mr >= 160 && mg >= 160 && mb >= 160) << "muted cell " << mr << "," << mg << "," << mb;
  const auto [sr, sg, sb] = channels(pixel(image, l.px(6.6), l.py(1)));
  EXPECT_TRUE(sr < 160 || sg < 160 || sb < 160)
      << "significant cell " << sr << "," << sg << "," << sb;
  bool dark = false, pink = false;
  for (double y = 0.0; y <= 7.0; y += 0.05) {
    for (double dx = -1.0; dx <= 1.0; dx += 1.0) {
      const auto [qr, qg, qb] = channels(pixel(image, l.px(5.5) + dx, l.py(y)));
      dark |= qr < 60 && qg < 60 && qb < 60;
      const auto [fr, fg, fb] = channels(pixel(image, l.px(7.5) + dx, l.py(y)));
      pink |= fr > 180 && fg < 110 && fb > 90;
    }
  }
  EXPECT_TRUE(dark) << "no q outline between columns 5 and 6";
  EXPECT_TRUE(pink) << "no p_fwer outline between columns 7 and 8";
  cairo_surface_destroy(image);
}

// The legend shows the family-wise outline dashed, and so does the map: on a
// fine grid, where a cell's side is shorter than one dash, the outline is
// one line along the boundary with gaps in it, not a dash restarted (and so
// drawn solid) at every cell.
TEST(Picture, FamilyWiseOutlineIsDashedOnAFineGrid) {
  Fixture f;
  f.grid.x.clear();
  f.grid.y.clear();
  for (int i = 0; i < 120; ++i) f.grid.x.push_back(i);
  for (int j = 0; j < 90; ++j) f.grid.y.push_back(j);
  const std::size_t cells = f.grid.cells();
  f.surface.status.assign(cells, status_ok);
  f.surface.magnitude.assign(cells, 1.0);
  f.surface.angle.assign(cells, 0.3);
  f.surface.p.assign(cells, 0.5);
  f.surface.q.assign(cells, 0.5);
  f.surface.p_fwer.assign(cells, 0.9);
  for (int j = 0; j < 90; ++j) {
    for (int i = 60; i < 120; ++i) f.surface.p_fwer[f.grid.index(i, j)] = 0.01;
  }
  PictureOptions options;
  options.width = 900;
  cairo_surface_t* image = drawn_png(f, options);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const PictureLayout l = picture_layout(f.grid, options.width);
  int pink_rows = 0, gap_rows = 0;
  for (double y = l.py(80.0); y <= l.py(10.0); y += 1.0) {
    bool pink = false;
    for (double dx = -1.0; dx <= 1.0; dx += 1.0) {
      const std::uint32_t p = pixel(image, l.px(59.5) + dx, y);
      pink |= (p >> 16 & 0xFFu) > 180 && (p >> 8 & 0xFFu) < 110 && (p & 0xFFu) > 90;
    }
    ++(pink ? pink_rows : gap_rows);
  }
  EXPECT_GT(pink_rows, 0) << "no p_fwer outline between columns 59 and 60";
  EXPECT_GT(gap_rows, pink_rows / 4) << "the p_fwer outline is drawn solid";
  cairo_surface_destroy(image);
}

// The record of a tested map says what a reader sees: the title with the
// run's bandwidth, the colour bar's label and range, the legend, and two
// outlines that differ in dash and weight as the legend draws them.
TEST(Picture, RecordShowsTheTitleColourBarLegendAndBothOutlines) {
  Fixture f;
  const std::size_t cells = f.grid.cells();
  f.surface.p.assign(cells, 0.5);
  f.surface.q.assign(cells, 0.5);
  f.surface.p_fwer.assign(cells, 0.9);
  for (std::size_t c = 0; c < cells; ++c) {
    if (c % 10 >= 6) f.surface.q[c] = f.surface.p_fwer[c] = 0.01;
  }
  PictureOptions options;
  options.subtitle = "bandwidth 10, 99 permutations";
  const ScratchFolder scratch("zonaris-map-picture-record");
  RunFolder out(scratch.root(), nullptr);
  const PictureRecord r =
      write_picture(out, "map.png", PictureFormat::png, f.grid, f.surface, f.samples, options);
  ASSERT_EQ(r.title_lines.size(), 1u);
  EXPECT_NE(r.title_lines[0].find("bandwidth 10"), std::string::npos);
  EXPECT_EQ(r.colour_bar, f.surface.value_label);
  EXPECT_LT(r.colour_lo, r.colour_hi);
  for (const char* entry : {"failed cell", "unsupported", "not finite", "not significant",
                            "q < 0.05", "p_fwer < 0.05"}) {
    EXPECT_NE(std::find(r.legend.begin(), r.legend.end(), entry), r.legend.end()) << entry;
  }
  ASSERT_EQ(r.outlines.size(), 2u);
  EXPECT_NE(r.outlines[0].find("solid"), std::string::npos) << r.outlines[0];
  EXPECT_NE(r.outlines[1].find("dashed"), std::string::npos) << r.outlines[1];
  EXPECT_TRUE(r.projection.empty());
  EXPECT_NE(picture_record_json(r).find("\"legend\":[\"unsupported\","), std::string::npos);
}

// A title wider than the picture is wrapped into lines that fit, and the
// map moves down to make room; a note under the map is wrapped too.
TEST(Picture, ALongTitleWrapsWithinThePicture) {
  Fixture f;
  PictureOptions options;
  options.width = 400;
  options.subtitle =
      "bandwidth 500000 m, azimuthal equidistant, WGS 84, centred on lat 83.431927, lon "
      "136.485094, 999 permutations";
  options.note = "a note that is longer than the map is wide, so that it takes a second line";
  const ScratchFolder scratch("zonaris-map-picture-wrap");
  RunFolder out(scratch.root(), nullptr);
  const PictureRecord r =
      write_picture(out, "map.png", PictureFormat::png, f.grid, f.surface, f.samples, options);
  EXPECT_GT(r.title_lines.size(), 1u);
  EXPECT_LE(r.title_width, r.title_room);
  EXPECT_EQ(r.note, options.note);
  const PictureLayout one = picture_layout(f.grid, options.width);
  const PictureLayout wrapped =
      picture_layout(f.grid, options.width, static_cast<int>(r.title_lines.size()), 2);
  EXPECT_GT(wrapped.top, one.top);
  EXPECT_GT(wrapped.height, one.height);
}

// The colour scale sits beside the map, half way down its bar; a map on
// which no cell has a value shows none (a 0-1 scale would mean nothing).
TEST(Picture, ColourScaleOnlyWhenACellHasAValue) {
  for (const bool any_value : {true, false}) {
    SCOPED_TRACE(any_value ? "values" : "no values");
    Fixture f;
    if (!any_value) {
      for (int& status : f.surface.status) {
        if (status == status_ok) status = status_unsupported;
      }
    }
    PictureOptions options;
    options.width = 640;
    cairo_surface_t* image = drawn_png(f, options);
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const PictureLayout l = picture_layout(f.grid, options.width);
    const double bar_x = l.left + l.plot_width + 26.0 + 9.0;
    const double bar_y = l.top + std::min(l.plot_height, 320.0) / 2.0;
    EXPECT_EQ(pixel(image, bar_x, bar_y) == background_colour, !any_value);
    cairo_surface_destroy(image);
  }
}

// Long tick labels (UTM northings) widen the left margin so that the axis
// title stays clear of them; tiny values read in exponent form.
TEST(Picture, LongLabelsWidenTheMarginAndTinyOnesUseExponents) {
  Fixture f;
  const PictureLayout small = picture_layout(f.grid, 640);
  for (double& y : f.grid.y) y = 5060000.0 + 1000.0 * y;
  for (double& x : f.grid.x) x = 1000.0 * x;
  const PictureLayout northings = picture_layout(f.grid, 640);
  EXPECT_GT(northings.left, small.left);
  EXPECT_EQ(label(3e-7, 7), "3e-07");
  EXPECT_EQ(label(1.5e-7, 8), "1.5e-07");
  EXPECT_EQ(label(5060000.0, 0), "5060000");
  EXPECT_EQ(label(0.25, 2), "0.25");
  EXPECT_EQ(label(0.0, 7), "0");
}

TEST(Picture, SvgAndPdfAreWrittenOnRequest) {
  const Fixture f;
  const ScratchFolder scratch("zonaris-map-picture");
  const std::string& dir = scratch.root();
  PictureOptions options;
  options.direction_ticks = true;
  {
    RunFolder out(dir, nullptr);
    write_picture(out, "map.svg", PictureFormat::svg, f.grid, f.surface, f.samples, options);
    write_picture(out, "map.pdf", PictureFormat::pdf, f.grid, f.surface, f.samples, options);
    out.commit(RunManifest{});
  }
  std::ifstream svg(dir + "/map.svg");
  std::string head;
  std::getline(svg, head);
  EXPECT_NE(head.find("<?xml"), std::string::npos);
  std::ifstream pdf(dir + "/map.pdf", std::ios::binary);
  char magic[5] = {};
  pdf.read(magic, 4);
  EXPECT_EQ(std::string(magic), "%PDF");
}

// cairo and fontconfig keep their font caches until told to let go; releasing
// them at the end keeps leak checkers quiet.
class DrawingCaches : public ::testing::Environment {
 public:
  void TearDown() override { release_drawing_caches(); }
};
::testing::Environment* const drawing_caches =
    ::testing::AddGlobalTestEnvironment(new DrawingCaches);

}  // namespace
}  // namespace zmap
