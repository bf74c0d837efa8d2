// What every picture of zonaris-map draws with: colours, aligned text, axis
// ticks at round numbers, and the writing of one cairo drawing as PNG, SVG or
// PDF into the run folder.
#pragma once

#include <cairo.h>
#include <functional>
#include <string>
#include <vector>

#include "output/colour_map.hpp"
#include "output/run_folder.hpp"

namespace zmap {

enum class PictureFormat { png, svg, pdf };

const char* picture_extension(PictureFormat format);

constexpr double font_size = 12.0;
constexpr double pi = 3.14159265358979323846;

void set_colour(cairo_t* cr, unsigned hex);
void set_colour(cairo_t* cr, Rgb c);

enum class Align { start, centre, end };

// `s` placed at (x, y) by its horizontal (h) and vertical (v) alignment.
void text(cairo_t* cr, double x, double y, const std::string& s, Align h, Align v);

// Round values between lo and hi, about `target` of them, and the decimals
// their labels need.
struct Ticks {
  std::vector<double> values;
  int decimals = 0;
};
Ticks nice_ticks(double lo, double hi, int target);

// `v` with `decimals` digits after the point.
std::string label(double v, int decimals);

// Draws `paint` on a width x height picture in `format` and writes it as
// `name` into `out`; a cairo failure is an output error naming the file.
void draw_picture(RunFolder& out, const std::string& name, PictureFormat format, int width,
                  int height, const std::function<void(cairo_t*)>& paint);

}  // namespace zmap
