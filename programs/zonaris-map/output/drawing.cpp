#include "output/drawing.hpp"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cmath>
#include <cstdio>
#include <memory>

#include "errors.hpp"

namespace zmap {

void set_colour(cairo_t* cr, unsigned hex) {
  cairo_set_source_rgb(cr, static_cast<double>((hex >> 16) & 0xFFu) / 255.0,
                       static_cast<double>((hex >> 8) & 0xFFu) / 255.0,
                       static_cast<double>(hex & 0xFFu) / 255.0);
}

void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Measures the advance, which counts trailing spaces, whereas text() aligns by the inked width.
double text_width(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

void text(cairo_t* cr, double x, double y, const std::string& s, Align h, Align v) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  const double dx = h == Align::start ? 0.0 : h == Align::centre ? -e.width / 2.0 : -e.width;
  const double dy = v == Align::start ? e.height : v == Align::centre ? e.height / 2.0 : 0.0;
  // Cairo places text by its baseline and origin. Removing the bearing makes the ink itself start
  // at the aligned position: 30 units of ink centred on 100 begin at 85.
  cairo_move_to(cr, x + dx - e.x_bearing, y + dy);
  cairo_show_text(cr, s.c_str());
}

Ticks nice_ticks(double lo, double hi, int target) {
  Ticks t;
  const double span = hi - lo;
  // An empty, reversed or non-finite range yields a single tick at lo, since no step can be
  // derived from it.
  if (!(span > 0.0) || !std::isfinite(span)) {
    t.values.push_back(lo);
    t.decimals = 3;
    return t;
  }
  const double raw = span / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  // Rounds the raw step to 1, 2, 5 or 10 times a power of ten. For 0 to 7 with target 3, the raw
  // 2.33 becomes 2, giving ticks 0, 2, 4 and 6.
  const double step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * magnitude;
  for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9 * step; v += step) {
    // Repeated addition can land a hair off zero, which could be labelled as a negative zero.
    t.values.push_back(std::fabs(v) < 1e-12 * step ? 0.0 : v);
  }
  // A step of 0.5 needs one decimal and a step of 20 none; the small offset keeps rounding in the
  // logarithm from adding a digit to steps such as 0.1.
  t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return t;
}

std::string label(double v, int decimals) {
  char buffer[48];
  const double size = std::fabs(v);
  if (decimals > 4 || size >= 1e10) {
    // As many significant digits as the decimals of the ticks' step keep.
    const int digits =
        size == 0.0 ? 1 : static_cast<int>(std::floor(std::log10(size))) + 1 + decimals;
    // With 5 decimals, 0.00012 keeps two significant digits.
    std::snprintf(buffer, sizeof buffer, "%.*g", std::clamp(digits, 1, 12), v);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  }
  return buffer;
}

namespace {

struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;

void check(cairo_status_t status, const std::string& path) {
  if (status != CAIRO_STATUS_SUCCESS) {
    output_error(path + ": cannot draw the picture: " + cairo_status_to_string(status));
  }
}

void paint_on(cairo_surface_t* target, const std::function<void(cairo_t*)>& paint,
              const std::string& path) {
  check(cairo_surface_status(target), path);
  cairo_t* cr = cairo_create(target);
  paint(cr);
  // The status is read before cairo_destroy, after which the context may no longer be used.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  check(status, path);
}

}  // namespace

void draw_picture(RunFolder& out, const std::string& name, PictureFormat format, int width,
                  int height, const std::function<void(cairo_t*)>& paint) {
  const std::string path = out.reserve(name);
  const std::string shown = out.directory() + "/" + name;
  switch (format) {
    case PictureFormat::png: {
      CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
      paint_on(target.get(), paint, shown);
      check(cairo_surface_write_to_png(target.get(), path.c_str()), shown);
      break;
    }
    case PictureFormat::svg:
    case PictureFormat::pdf: {
      CairoSurface target(format == PictureFormat::svg
                              ? cairo_svg_surface_create(path.c_str(), width, height)
                              : cairo_pdf_surface_create(path.c_str(), width, height));
      // Without the creation time the same picture gives the same bytes on
      // every run, alone or under mpirun.
      if (format == PictureFormat::pdf) {
        cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
      }
      paint_on(target.get(), paint, shown);
      // Vector surfaces write their remaining output on finishing, so the status is checked again
      // afterwards to catch write errors.
      cairo_surface_finish(target.get());
      check(cairo_surface_status(target.get()), shown);
      break;
    }
  }
}

}  // namespace zmap
