#include "output/picture.hpp"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <numeric>
#include <utility>
#include <vector>

#include "numbers.hpp"
#include "output/colour_map.hpp"
#include "output/drawing.hpp"
#include "output/json.hpp"
#include "output/outline_paths.hpp"
#include "output/shown_values.hpp"

namespace zmap {

namespace {

constexpr double margin_left = 78.0;
constexpr double margin_right = 170.0;  // colour bar and its labels
constexpr double margin_top = 44.0;
constexpr double margin_bottom = 56.0;
constexpr double min_plot_height = 240.0;

// The mean spacing, whether the positions rise or fall: 0, 10, 20, 30 gives 30 / 3 = 10. Fewer
// than two positions have no spacing and give 0.
double typical_step(const std::vector<double>& v) {
  if (v.size() < 2) return 0.0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return (*hi - *lo) / static_cast<double>(v.size() - 1);
}

// A single row or column takes its width from the other axis.
double fallback_width(const Grid& g) {
  // An axis with a single position has step 0, so the larger step is the other axis's; a grid of
  // one cell gets width 1.
  const double w = std::max(typical_step(g.x), typical_step(g.y));
  return w > 0.0 ? w : 1.0;
}

// The indices of `v` in ascending order of their values.
std::vector<std::size_t> positions_in_order(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  return order;
}

// A cell that the permutation test does not find significant keeps its
// colour, washed out towards white, so that the boundaries stand out.
Rgb muted(Rgb c) { return {0.35 * c.r + 0.65, 0.35 * c.g + 0.65, 0.35 * c.b + 0.65}; }

// The washed-out colour packed as 0xRRGGBB, the form the legend's swatches take. A channel of 0
// becomes 0.65, and 0.65 * 255 = 165.75 rounds to 166.
unsigned muted_hex(Rgb c) {
  const Rgb m = muted(c);
  const auto byte = [](double v) { return static_cast<unsigned>(std::lround(v * 255.0)); };
  return byte(m.r) << 16 | byte(m.g) << 8 | byte(m.b);
}

// The outlines of the significant cells: false discoveries controlled (q) in
// a thin solid line, the family-wise error (p_fwer) in a thicker dashed one
// drawn over it, so that both show where they coincide.
struct LineStyle {
  unsigned colour;
  double width;
  double dash[2];  // on, off; {0, 0} for a solid line
};
constexpr LineStyle q_line{0x000000u, 1.4, {0.0, 0.0}};
constexpr LineStyle fwer_line{0xE7298Au, 2.6, {7.0, 4.0}};

struct ValueRange {
  bool any = false;  // whether any admitted cell has a value; else lo..hi means nothing
  double lo = 0.0;
  double hi = 1.0;
  bool any_failed = false;
  bool any_unsupported = false;
  bool any_not_finite = false;
};

// The colour of an admitted cell without a value, by its status.
unsigned no_value_colour_of(int status) {
  if (status == status_unsupported) return unsupported_colour;
  if (status == status_not_finite) return not_finite_colour;
  return no_value_colour;
}

ValueRange value_range(const Surface& s) {
  ValueRange r;
  const std::vector<double>& shown = shown_values(s).values;
  for (std::size_t c = 0; c < s.status.size(); ++c) {
    if (s.status[c] == status_masked) continue;
    const double m = shown[c];
    if (s.status[c] != status_ok || !std::isfinite(m)) {
      const int status = s.status[c] == status_ok ? status_not_finite : s.status[c];
      r.any_unsupported |= status == status_unsupported;
      r.any_not_finite |= status == status_not_finite;
      r.any_failed |= status < 0;
      continue;
    }
    if (!r.any) r.lo = r.hi = m;
    r.lo = std::min(r.lo, m);
    r.hi = std::max(r.hi, m);
    r.any = true;
  }
  if (r.any && r.hi == r.lo) {
    const double pad = r.lo == 0.0 ? 1.0 : std::fabs(r.lo) * 0.01;
    r.lo -= pad;
    r.hi += pad;
  }
  return r;
}

// The ticks of the y axis, for the plot's height.
Ticks y_ticks(double lo, double hi, double plot_height) {
  return nice_ticks(lo, hi, std::max(3, static_cast<int>(plot_height / 70.0)));
}

double widest_label(cairo_t* cr, const Ticks& t) {
  double widest = 0.0;
  for (const double v : t.values) widest = std::max(widest, text_width(cr, label(v, t.decimals)));
  return widest;
}

// Tick labels end this far from their axis, and a rotated title keeps this
// gap from the widest of them.
constexpr double label_gap = 8.0;
constexpr double title_gap = 6.0;

// The x of a rotated title's centre line beyond labels `widest` wide that
// start (or end) at `from`, in direction `sign` (+1 right, -1 left).
double title_beyond(double from, double widest, double sign) {
  return from + sign * (widest + title_gap + font_size / 2.0);
}

// Lines of a title that is wider than the picture follow each other this
// far apart.
constexpr double title_line_height = font_size + 6.0;

// The width a title line may take: from the map's left edge to the
// picture's right edge, less a small margin.
double title_room(const PictureLayout& l) { return l.width - l.left - 8.0; }

std::string hex_colour(unsigned c) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", c & 0xFFFFFFu);
  return text;
}

// `text` cut between words into lines no wider than `room` at `size` (a
// single word wider than that keeps its own line).
std::vector<std::string> wrap_words(const std::string& text, double room, double size) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  // Measured with a scaled font alone: a scratch surface would take a number
  // from cairo's count of surfaces, which the ids inside an SVG follow.
  cairo_font_face_t* face =
      cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t font_matrix, identity;
  cairo_matrix_init_scale(&font_matrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* font_options = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &font_matrix, &identity, font_options);
  const auto width = [font](const std::string& t) {
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(font, t.c_str(), &e);
    return e.x_advance;
  };
  lines.emplace_back();
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t space = text.find(' ', from);
    const std::size_t end = space == std::string::npos ? text.size() : space;
    const std::string word = text.substr(from, end - from);
    const std::string joined = lines.back().empty() ? word : lines.back() + " " + word;
    if (lines.back().empty() || width(joined) <= room) {
      lines.back() = joined;
    } else {
      lines.push_back(word);
    }
    from = end + 1;
  }
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(font_options);
  cairo_font_face_destroy(face);
  return lines;
}

// The layout of one line of title and no note, with room made for more:
// the map moves down by the title's further lines, the picture grows by them
// and by the note's.
PictureLayout with_text_lines(PictureLayout l, int title_lines, int note_lines) {
  const double more_title = (std::max(title_lines, 1) - 1) * title_line_height;
  l.top += more_title;
  l.height += static_cast<int>(std::ceil(more_title + note_lines * title_line_height));
  return l;
}

class Painter {
 public:
  Painter(cairo_t* cr, const PictureLayout& layout, const Grid& grid, const Surface& surface,
          const Samples& samples, const PictureOptions& options,
          const std::vector<std::string>& title_lines, const std::vector<std::string>& note_lines,
          PictureRecord& record)
      : cr_(cr), l_(layout), grid_(grid), s_(surface), samples_(samples), options_(options),
        range_(value_range(surface)), title_lines_(title_lines), note_lines_(note_lines),
        record_(record) {}

  void draw() {
    record_ = PictureRecord{};
    record_.width = l_.width;
    record_.projection = options_.projection;
    record_.note = options_.note;
    set_colour(cr_, background_colour);
    cairo_paint(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, font_size);
    cells();
    if (!options_.graticule.empty()) graticule();
    if (tested()) {
      outline(s_.q, q_line);
      outline(s_.p_fwer, fwer_line);
    }
    if (options_.direction_ticks) direction_ticks();
    points();
    object_numbers();
    axes();
    colour_bar();
    title();
  }

 private:
  double fraction(double m) const { return (m - range_.lo) / (range_.hi - range_.lo); }

  void cells() {
    const double fallback = fallback_width(grid_);
    const CellEdges ex = cell_edges(grid_.x, fallback);
    const CellEdges ey = cell_edges(grid_.y, fallback);
    // Without antialiasing neighbouring cells meet without seams, and a
    // blank cell stays exactly the background colour.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    const ShownValues shown = shown_values(s_);
    for (int j = 0; j < grid_.n_y(); ++j) {
      for (int i = 0; i < grid_.n_x(); ++i) {
        const std::size_t c = grid_.index(i, j);
        if (s_.status[c] == status_masked) continue;
        const double m = shown.values[c];
        if (s_.status[c] == status_ok && std::isfinite(m)) {
          const Rgb colour = viridis(fraction(m));
          set_colour(cr_, tested() && !(s_.q[c] < options_.alpha) ? muted(colour) : colour);
        } else {
          set_colour(cr_, no_value_colour_of(s_.status[c] == status_ok ? status_not_finite
                                                                       : s_.status[c]));
        }
        const auto ui = static_cast<std::size_t>(i);
        const auto uj = static_cast<std::size_t>(j);
        const double x0 = l_.px(ex.low[ui]);
        const double x1 = l_.px(ex.high[ui]);
        const double y0 = l_.py(ey.high[uj]);
        const double y1 = l_.py(ey.low[uj]);
        cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
        cairo_fill(cr_);
      }
    }
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
  }

  bool tested() const { return !s_.p.empty(); }

  // The edges between the cells where `p` < alpha and their neighbours
  // where it is not (or that lie outside the grid), in one line style. The
  // edges are joined into polylines, so that a dashed style shows dashes.
  void outline(const std::vector<double>& p, const LineStyle& style) {
    const double fallback = fallback_width(grid_);
    const CellEdges ex = cell_edges(grid_.x, fallback);
    const CellEdges ey = cell_edges(grid_.y, fallback);
    // The outline follows the cells' places, whatever the order of the grid's
    // positions: it is traced over the ranks of the positions, and corner r
    // lies at the low edge of the cell of rank r (the last one at the high
    // edge of the last cell; neighbours share their middle edge).
    const std::vector<std::size_t> rank_x = positions_in_order(grid_.x);
    const std::vector<std::size_t> rank_y = positions_in_order(grid_.y);
    const auto significant = [&](int ri, int rj) {
      const std::size_t c = grid_.index(static_cast<int>(rank_x[static_cast<std::size_t>(ri)]),
                                        static_cast<int>(rank_y[static_cast<std::size_t>(rj)]));
      return p[c] < options_.alpha;  // NaN where untested: false
    };
    const auto corner = [](const CellEdges& e, const std::vector<std::size_t>& rank, int r) {
      const auto ur = static_cast<std::size_t>(r);
      return ur < rank.size() ? e.low[rank[ur]] : e.high[rank[ur - 1]];
    };
    const auto corner_x = [&](int a) { return corner(ex, rank_x, a); };
    const auto corner_y = [&](int b) { return corner(ey, rank_y, b); };
    for (const auto& path : outline_paths(grid_.n_x(), grid_.n_y(), significant)) {
      const bool closed = path.size() > 2 && path.front() == path.back();
      const std::size_t last = closed ? path.size() - 1 : path.size();
      cairo_move_to(cr_, l_.px(corner_x(path[0].a)), l_.py(corner_y(path[0].b)));
      for (std::size_t k = 1; k < last; ++k) {
        cairo_line_to(cr_, l_.px(corner_x(path[k].a)), l_.py(corner_y(path[k].b)));
      }
      if (closed) cairo_close_path(cr_);
    }
    apply(style);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
  }

  void apply(const LineStyle& style) {
    set_colour(cr_, style.colour);
    cairo_set_line_width(cr_, style.width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    // A count of 0 turns dashing off; an array of zeros passed with count 2 would put the context
    // into an error state.
    cairo_set_dash(cr_, style.dash, style.dash[0] > 0.0 ? 2 : 0, 0.0);
  }

  // Short lines along the local gradient axis (a boundary runs across them),
  // on a sparse lattice of cells so that they stay legible.
  void direction_ticks() {
    const int longer = std::max(grid_.n_x(), grid_.n_y());
    // Aims at about 25 lines along the longer axis: 100 cells give a stride of 4, while 10 cells
    // round to 0 and are raised to 1.
    const int stride = std::max(1, static_cast<int>(std::lround(longer / 25.0)));
    // The size of a cell on the page. The layout uses one scale for both axes, so the x extent
    // serves for either step.
    const double cell_px = std::max(typical_step(grid_.x), typical_step(grid_.y)) /
                           (l_.x_max - l_.x_min) * l_.plot_width;
    // Half a line's length. With a stride of 4 and cells 5 units wide it is 8, so lines of 16 sit
    // 20 apart and do not touch.
    const double half = 0.4 * stride * (cell_px > 0.0 ? cell_px : 8.0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    // All the wide dark lines come first and the narrow white ones over them, which gives each a
    // dark rim. Drawn cell by cell, a dark line could cover a white neighbour.
    for (int pass = 0; pass < 2; ++pass) {
      cairo_set_line_width(cr_, pass == 0 ? 2.6 : 1.2);
      set_colour(cr_, pass == 0 ? 0x202020u : 0xFFFFFFu);
      for (int j = stride / 2; j < grid_.n_y(); j += stride) {
        for (int i = stride / 2; i < grid_.n_x(); i += stride) {
          const std::size_t c = grid_.index(i, j);
          const double a = s_.angle[c];
          if (s_.status[c] != status_ok || !std::isfinite(a)) continue;
          // A doubled angle describes an axis, not a direction, and is halved to get the axis
          // back.
          const double theta = s_.doubled_angle ? a / 2.0 : a;
          const double cx = l_.px(grid_.x[static_cast<std::size_t>(i)]);
          const double cy = l_.py(grid_.y[static_cast<std::size_t>(j)]);
          const double dx = half * std::cos(theta);
          // Negative because y grows downwards on the page while angles turn anticlockwise.
          const double dy = -half * std::sin(theta);
          cairo_move_to(cr_, cx - dx, cy - dy);
          cairo_line_to(cr_, cx + dx, cy + dy);
        }
      }
      cairo_stroke(cr_);
    }
  }

  void points() {
    for (int k = 0; k < samples_.n_ind; ++k) {
      // Without a new sub-path cairo would join each circle to the one before by a line.
      cairo_new_sub_path(cr_);
      cairo_arc(cr_, l_.px(samples_.x(k)), l_.py(samples_.y(k)), 2.4, 0.0, 2.0 * pi);
    }
    set_colour(cr_, 0x000000u);
    // Keeps the path, so the white rim below follows the same circles.
    cairo_fill_preserve(cr_);
    set_colour(cr_, 0xFFFFFFu);
    cairo_set_line_width(cr_, 0.8);
    cairo_stroke(cr_);
  }

  // Each boundary object's number, black on a white halo so that it reads
  // over any colour of the map.
  void object_numbers() {
    for (const PictureOptions::ObjectLabel& o : options_.object_labels) {
      const double x = l_.px(grid_.x[o.cell % grid_.x.size()]);
      const double y = l_.py(grid_.y[o.cell / grid_.x.size()]);
      const std::string label = std::to_string(o.id);
      const double half = text_width(cr_, label) / 2.0 + 2.5;
      set_colour(cr_, 0xFFFFFFu);
      cairo_rectangle(cr_, x - half, y - font_size * 0.65, 2.0 * half, font_size * 1.3);
      cairo_fill(cr_);
      set_colour(cr_, 0x000000u);
      text(cr_, x, y, label, Align::centre, Align::centre);
      record_.numbered_objects.push_back(o.id);
    }
  }

  void axes() {
    set_colour(cr_, 0x000000u);
    cairo_set_line_width(cr_, 1.0);
    cairo_rectangle(cr_, l_.left, l_.top, l_.plot_width, l_.plot_height);
    cairo_stroke(cr_);
    const double bottom = l_.top + l_.plot_height;
    // The note's lines under the map: right under it on a world projection,
    // whose coordinates mean nothing to a reader and get no values (the
    // graticule says where the map lies), else under the axis title.
    const double note_top = bottom + (options_.projection.empty() ? 48.0 : 10.0);
    for (std::size_t k = 0; k < note_lines_.size(); ++k) {
      text(cr_, l_.left, note_top + static_cast<double>(k) * title_line_height, note_lines_[k],
           Align::start, Align::start);
    }
    if (!options_.projection.empty()) return;
    const Ticks tx =
        nice_ticks(l_.x_min, l_.x_max, std::max(3, static_cast<int>(l_.plot_width / 90.0)));
    for (const double v : tx.values) {
      const double x = l_.px(v);
      cairo_move_to(cr_, x, bottom);
      cairo_line_to(cr_, x, bottom + 5.0);
      cairo_stroke(cr_);
      text(cr_, x, bottom + 8.0, label(v, tx.decimals), Align::centre, Align::start);
    }
    const Ticks ty = y_ticks(l_.y_min, l_.y_max, l_.plot_height);
    for (const double v : ty.values) {
      const double y = l_.py(v);
      cairo_move_to(cr_, l_.left - 5.0, y);
      cairo_line_to(cr_, l_.left, y);
      cairo_stroke(cr_);
      text(cr_, l_.left - label_gap, y, label(v, ty.decimals), Align::end, Align::centre);
    }
    text(cr_, l_.left + l_.plot_width / 2.0, bottom + 30.0, samples_.x_name, Align::centre,
         Align::start);
    const double title_x = title_beyond(l_.left - label_gap, widest_label(cr_, ty), -1.0);
    cairo_save(cr_);
    cairo_translate(cr_, std::max(title_x, font_size / 2.0 + 2.0), l_.top + l_.plot_height / 2.0);
    cairo_rotate(cr_, -pi / 2.0);
    text(cr_, 0.0, 0.0, samples_.y_name, Align::centre, Align::centre);
    cairo_restore(cr_);
  }

  void colour_bar() {
    const double x = l_.left + l_.plot_width + 26.0;
    const double w = 18.0;
    const double h = std::min(l_.plot_height, 320.0);
    const double y = l_.top;
    double sy = y;
    if (range_.any) {
      scale(x, y, w, h);
      sy += h + 18.0;
    } else {
      // Without any value a scale would mean nothing.
      set_colour(cr_, 0x000000u);
      text(cr_, x, y + 6.0, "no values", Align::start, Align::centre);
      sy += 22.0;
    }
    // One swatch per kind of cell without a value that the map shows.
    const auto swatch = [&](bool shown, unsigned colour, const char* name) {
      if (!shown) return;
      record_.legend.emplace_back(name);
      set_colour(cr_, colour);
      cairo_rectangle(cr_, x, sy, w, 12.0);
      cairo_fill(cr_);
      set_colour(cr_, 0x000000u);
      text(cr_, x + w + 7.0, sy + 6.0, name, Align::start, Align::centre);
      sy += 20.0;
    };
    swatch(range_.any_unsupported, unsupported_colour, "unsupported");
    swatch(range_.any_not_finite, not_finite_colour, "not finite");
    swatch(range_.any_failed, no_value_colour, "failed cell");
    if (!tested()) return;
    const std::string alpha = format_number(options_.alpha);
    swatch(true, muted_hex(viridis(0.5)), "not significant");
    for (const auto& [style, name] :
         {std::pair<const LineStyle*, std::string>{&q_line, "q < " + alpha},
          {&fwer_line, "p_fwer < " + alpha}}) {
      record_.legend.push_back(name);
      record_.outlines.push_back(name + ": " + (style->dash[0] > 0.0 ? "dashed" : "solid") + ", " +
                                 format_number(style->width) + " px, #" +
                                 hex_colour(style->colour));
      cairo_move_to(cr_, x, sy + 6.0);
      cairo_line_to(cr_, x + w + 2.0, sy + 6.0);
      apply(*style);
      cairo_stroke(cr_);
      cairo_set_dash(cr_, nullptr, 0, 0.0);
      set_colour(cr_, 0x000000u);
      text(cr_, x + w + 7.0, sy + 6.0, name, Align::start, Align::centre);
      sy += 20.0;
    }
  }

  // The colour scale from range_.lo to range_.hi, its ticks and its title.
  void scale(double x, double y, double w, double h) {
    const int steps = 256;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    for (int k = 0; k < steps; ++k) {
      set_colour(cr_, viridis((k + 0.5) / steps));
      const double y1 = y + h - h * k / steps;
      const double y0 = y + h - h * (k + 1) / steps;
      cairo_rectangle(cr_, x, y0, w, y1 - y0 + 0.5);
      cairo_fill(cr_);
    }
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    set_colour(cr_, 0x000000u);
    cairo_set_line_width(cr_, 1.0);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_stroke(cr_);
    const Ticks t = nice_ticks(range_.lo, range_.hi, 5);
    const ShownValues shown = shown_values(s_);
    const std::string& value_label = !shown.label.empty() ? shown.label : s_.value_label;
    record_.colour_bar = value_label;
    record_.colour_lo = range_.lo;
    record_.colour_hi = range_.hi;
    for (const double v : t.values) {
      const double ty = y + h - fraction(v) * h;
      cairo_move_to(cr_, x + w, ty);
      cairo_line_to(cr_, x + w + 4.0, ty);
      cairo_stroke(cr_);
      text(cr_, x + w + 7.0, ty, label(v, t.decimals), Align::start, Align::centre);
    }
    cairo_save(cr_);
    cairo_translate(cr_, title_beyond(x + w + 7.0, widest_label(cr_, t), 1.0), y + h / 2.0);
    cairo_rotate(cr_, -pi / 2.0);
    text(cr_, 0.0, 0.0, value_label, Align::centre, Align::centre);
    cairo_restore(cr_);
  }

  void title() {
    set_colour(cr_, 0x000000u);
    cairo_set_font_size(cr_, font_size + 2.0);
    for (std::size_t k = 0; k < title_lines_.size(); ++k) {
      text(cr_, l_.left, margin_top / 2.0 + static_cast<double>(k) * title_line_height,
           title_lines_[k], Align::start, Align::centre);
      record_.title_width = std::max(record_.title_width, text_width(cr_, title_lines_[k]));
    }
    record_.title_lines = title_lines_;
    record_.title_room = title_room(l_);
    cairo_set_font_size(cr_, font_size);
  }

  // Meridians and parallels, thin and grey under the samples, each labelled
  // where it first enters the map.
  void graticule() {
    cairo_save(cr_);
    cairo_rectangle(cr_, l_.left, l_.top, l_.plot_width, l_.plot_height);
    cairo_clip(cr_);
    set_colour(cr_, 0x8C8C8Cu);
    cairo_set_line_width(cr_, 0.6);
    for (const GraticuleLine& line : options_.graticule) {
      cairo_move_to(cr_, l_.px(line.points[0].first), l_.py(line.points[0].second));
      for (std::size_t k = 1; k < line.points.size(); ++k) {
        cairo_line_to(cr_, l_.px(line.points[k].first), l_.py(line.points[k].second));
      }
      cairo_stroke(cr_);
    }
    cairo_set_font_size(cr_, font_size - 3.0);
    for (const GraticuleLine& line : options_.graticule) {
      for (const auto& [x, y] : line.points) {
        const double px = l_.px(x), py = l_.py(y);
        if (px < l_.left + 2.0 || px > l_.left + l_.plot_width - 24.0 || py < l_.top + 8.0 ||
            py > l_.top + l_.plot_height - 4.0) {
          continue;
        }
        text(cr_, px + 2.0, py - 2.0, line.label, Align::start, Align::end);
        break;
      }
    }
    cairo_set_font_size(cr_, font_size);
    cairo_restore(cr_);
    record_.graticule_lines = options_.graticule.size();
  }

  cairo_t* cr_;
  const PictureLayout& l_;
  const Grid& grid_;
  const Surface& s_;
  const Samples& samples_;
  const PictureOptions& options_;
  ValueRange range_;
  const std::vector<std::string>& title_lines_;
  const std::vector<std::string>& note_lines_;
  PictureRecord& record_;
};

}  // namespace

// Call this only when no cairo object is left, as cairo's static data goes away under them.
// Fontconfig comes second, because cairo's cached fonts may still hold fontconfig objects.
void release_drawing_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

namespace {

// The widest label of the y axis between lo and hi on a plot that tall, in
// the picture's font.
double widest_y_label(double lo, double hi, double plot_height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font_size);
  const double widest = widest_label(cr, y_ticks(lo, hi, plot_height));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return widest;
}

}  // namespace

PictureLayout picture_layout(const Grid& grid, int width, int title_lines, int note_lines) {
  const double fallback = fallback_width(grid);
  const CellEdges ex = cell_edges(grid.x, fallback);
  const CellEdges ey = cell_edges(grid.y, fallback);
  PictureLayout l;
  l.x_min = *std::min_element(ex.low.begin(), ex.low.end());
  l.x_max = *std::max_element(ex.high.begin(), ex.high.end());
  l.y_min = *std::min_element(ey.low.begin(), ey.low.end());
  l.y_max = *std::max_element(ey.high.begin(), ey.high.end());
  // The left margin holds the y labels and the axis title beyond them; the
  // labels depend on the plot's height, which depends on the margin, so it
  // is measured twice and the wider kept.
  double left = margin_left;
  for (int pass = 0; pass < 2; ++pass) {
    const double available = std::max(200.0, static_cast<double>(width) - left - margin_right);
    // Equal scales on both axes, the map no taller than 1.5 times its width.
    const double scale =
        std::min(available / (l.x_max - l.x_min), 1.5 * available / (l.y_max - l.y_min));
    l.plot_width = (l.x_max - l.x_min) * scale;
    l.plot_height = (l.y_max - l.y_min) * scale;
    const double widest = widest_y_label(l.y_min, l.y_max, l.plot_height);
    const double needed = label_gap + widest + title_gap + font_size + 6.0;
    if (needed <= left) break;
    left = std::ceil(needed);
  }
  l.left = left;
  l.top = margin_top;
  l.width = static_cast<int>(std::ceil(left + l.plot_width + margin_right));
  l.height = static_cast<int>(
      std::ceil(margin_top + std::max(l.plot_height, min_plot_height) + margin_bottom));
  return with_text_lines(l, title_lines, note_lines);
}

PictureRecord write_picture(RunFolder& out, const std::string& name, PictureFormat format,
                            const Grid& grid, const Surface& surface, const Samples& samples,
                            const PictureOptions& options) {
  std::string title = surface.description;
  if (!options.subtitle.empty()) title += ", " + options.subtitle;
  // A title or note wider than the picture is wrapped, not cut off at its
  // edge; one that fits leaves the layout as it is.
  const PictureLayout one_line = picture_layout(grid, options.width);
  const std::vector<std::string> lines = wrap_words(title, title_room(one_line), font_size + 2.0);
  std::string note = options.note;
  if (!options.projection.empty()) {
    note = options.projection + " projection" + (note.empty() ? "" : "; " + note);
  }
  // The note keeps under the map, clear of the legend beside it.
  const std::vector<std::string> notes = wrap_words(note, one_line.plot_width, font_size);
  const PictureLayout layout =
      with_text_lines(one_line, static_cast<int>(lines.size()), static_cast<int>(notes.size()));
  PictureRecord record;
  draw_picture(out, name, format, layout.width, layout.height, [&](cairo_t* cr) {
    Painter(cr, layout, grid, surface, samples, options, lines, notes, record).draw();
  });
  return record;
}

std::string picture_record_json(const PictureRecord& r) {
  const auto quoted = [](const std::string& t) { return json_quote(t); };
  const auto ids = [](const std::vector<long long>& items) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) out += (k ? "," : "") + std::to_string(items[k]);
    return out;
  };
  const auto list = [&](const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t k = 0; k < items.size(); ++k) out += (k ? "," : "") + quoted(items[k]);
    return out + "]";
  };
  return "{\"title\":" + list(r.title_lines) + ",\"title_width\":" + format_number(r.title_width) +
         ",\"title_room\":" + format_number(r.title_room) +
         ",\"width\":" + std::to_string(r.width) + ",\"colour_bar\":" + quoted(r.colour_bar) +
         ",\"colour_range\":[" + format_number(r.colour_lo) + "," + format_number(r.colour_hi) +
         "],\"legend\":" + list(r.legend) + ",\"outlines\":" + list(r.outlines) +
         ",\"projection\":" + quoted(r.projection) +
         ",\"graticule_lines\":" + std::to_string(r.graticule_lines) +
         ",\"note\":" + quoted(r.note) + ",\"numbered_objects\":[" + ids(r.numbered_objects) + "]}";
}

}  // namespace zmap
