#include "output/charts.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numbers.hpp"
#include "output/p_values.hpp"

namespace zmap {

namespace {

// The left and bottom margins are the wide ones because they hold the tick labels and axis names;
// the title sits in the top margin.
constexpr double margin_left = 78.0;
constexpr double margin_right = 30.0;
constexpr double margin_top = 44.0;
constexpr double margin_bottom = 56.0;
constexpr unsigned curve_colour = 0x31688Eu;  // viridis blue
constexpr unsigned mark_colour = 0xD62728u;
constexpr unsigned bar_colour = 0xA0A0A0u;

// Ticks of a log axis: 1, 2 and 5 times the powers of ten in the range, or
// round values of a linear axis when the range is too narrow for three.
std::vector<double> log_ticks(double lo, double hi) {
  std::vector<double> ticks;
  // Whole decades are scanned and then cut to the range, with a slight tolerance so that rounding
  // does not drop a tick at either end. A range of 3 to 40 gives 5, 10 and 20.
  for (int e = static_cast<int>(std::floor(std::log10(lo))); e <= std::ceil(std::log10(hi)); ++e) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double v = m * std::pow(10.0, e);
      if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) ticks.push_back(v);
    }
  }
  // From 3 to 8 only 5 would survive, so linear ticks 3, 4, 5, 6, 7 and 8 are used instead. Values
  // of zero or below are dropped because they have no logarithm.
  if (ticks.size() < 3) {
    ticks.clear();
    for (const double v : nice_ticks(lo, hi, 4).values) {
      if (v > 0.0) ticks.push_back(v);
    }
  }
  return ticks;
}

// A plot area with a horizontal axis (linear or logarithmic), a linear
// vertical axis, their ticks and labels, and a title.
class Frame {
 public:
  // On a log axis the horizontal limits are stored as base-ten logarithms, so both x_lo and x_hi
  // must be positive.
  Frame(cairo_t* cr, int width, int height, double x_lo, double x_hi, bool log_x, double y_lo,
        double y_hi)
      : cr_(cr), left_(margin_left), top_(margin_top), plot_w_(width - margin_left - margin_right),
        plot_h_(height - margin_top - margin_bottom), log_x_(log_x),
        x_lo_(log_x ? std::log10(x_lo) : x_lo), x_hi_(log_x ? std::log10(x_hi) : x_hi), y_lo_(y_lo),
        y_hi_(y_hi) {
    // An empty range would make px divide by zero. On a log axis the widening is half a decade
    // each way, so a single value of 100 gets an axis from about 32 to 316.
    if (!(x_hi_ > x_lo_)) {
      x_lo_ -= 0.5;
      x_hi_ += 0.5;
    }
    // A flat vertical range gets one percent of its value on each side, or 1 when the value is
    // zero, so that py can divide by the span.
    if (!(y_hi_ > y_lo_)) {
      const double pad = y_lo_ == 0.0 ? 1.0 : std::fabs(y_lo_) * 0.01;
      y_lo_ -= pad;
      y_hi_ += pad;
    }
  }

  double px(double x) const {
    const double v = log_x_ ? std::log10(x) : x;
    return left_ + (v - x_lo_) / (x_hi_ - x_lo_) * plot_w_;
  }
  // Cairo's vertical axis grows downwards, so the largest value maps to the top of the plot.
  double py(double y) const { return top_ + (y_hi_ - y) / (y_hi_ - y_lo_) * plot_h_; }
  double top() const { return top_; }
  double bottom() const { return top_ + plot_h_; }

  void background() {
    set_colour(cr_, 0xFFFFFFu);
    cairo_paint(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, font_size);
  }

  void axes(const std::string& x_name, const std::string& y_name, const std::string& title) {
    set_colour(cr_, 0x000000u);
    cairo_set_line_width(cr_, 1.0);
    cairo_rectangle(cr_, left_, top_, plot_w_, plot_h_);
    cairo_stroke(cr_);
    // The tick helpers and px take data values, so logarithmic limits are converted back first.
    const double lo = log_x_ ? std::pow(10.0, x_lo_) : x_lo_;
    const double hi = log_x_ ? std::pow(10.0, x_hi_) : x_hi_;
    // Aims at roughly one tick per 90 units of width, and at no fewer than three. On a log axis
    // these linear ticks go unused.
    const Ticks linear = nice_ticks(lo, hi, std::max(3, static_cast<int>(plot_w_ / 90.0)));
    const std::vector<double> xs = log_x_ ? log_ticks(lo, hi) : linear.values;
    for (const double v : xs) {
      const double x = px(v);
      cairo_move_to(cr_, x, bottom());
      cairo_line_to(cr_, x, bottom() + 5.0);
      cairo_stroke(cr_);
      text(cr_, x, bottom() + 8.0, log_x_ ? rounded(v) : label(v, linear.decimals), Align::centre,
           Align::start);
    }
    const Ticks ty = nice_ticks(y_lo_, y_hi_, std::max(3, static_cast<int>(plot_h_ / 70.0)));
    for (const double v : ty.values) {
      const double y = py(v);
      cairo_move_to(cr_, left_ - 5.0, y);
      cairo_line_to(cr_, left_, y);
      cairo_stroke(cr_);
      text(cr_, left_ - 8.0, y, label(v, ty.decimals), Align::end, Align::centre);
    }
    text(cr_, left_ + plot_w_ / 2.0, bottom() + 30.0, x_name, Align::centre, Align::start);
    // The vertical axis name is drawn at the origin of a moved and rotated coordinate system; the
    // save and restore pair keeps that transformation from reaching the title.
    cairo_save(cr_);
    cairo_translate(cr_, 16.0, top_ + plot_h_ / 2.0);
    cairo_rotate(cr_, -pi / 2.0);
    text(cr_, 0.0, 0.0, y_name, Align::centre, Align::centre);
    cairo_restore(cr_);
    cairo_set_font_size(cr_, font_size + 2.0);
    text(cr_, left_, margin_top / 2.0, title, Align::start, Align::centre);
    cairo_set_font_size(cr_, font_size);
  }

  // A dashed vertical line at x, labelled at the top.
  void mark(double x, const std::string& name) {
    set_colour(cr_, mark_colour);
    cairo_set_line_width(cr_, 1.6);
    const double dash[] = {6.0, 3.0};
    cairo_set_dash(cr_, dash, 2, 0.0);
    cairo_move_to(cr_, px(x), top_);
    cairo_line_to(cr_, px(x), bottom());
    cairo_stroke(cr_);
    // The dash pattern belongs to the cairo context, so it is cleared here; otherwise the frame
    // and ticks drawn later would be dashed too.
    cairo_set_dash(cr_, nullptr, 0, 0.0);
    // Past 70 percent of the plot width the label goes to the left of the line, so that it has
    // room before the right edge.
    const bool right_half = px(x) > left_ + plot_w_ * 0.7;
    text(cr_, px(x) + (right_half ? -5.0 : 5.0), top_ + 6.0, name,
         right_half ? Align::end : Align::start, Align::start);
  }

 private:
  cairo_t* cr_;
  double left_, top_, plot_w_, plot_h_;
  bool log_x_;
  double x_lo_, x_hi_, y_lo_, y_hi_;
};

// Keeps a ratio of 8 to 5 with a floor of 300: a width of 800 gives 500, and widths below 480 give
// 300.
int chart_height(int width) { return std::max(300, width * 5 / 8); }

}  // namespace

void write_bandwidth_chart(RunFolder& out, const std::string& name, PictureFormat format, int width,
                           const KernelChoice& c) {
  const int height = chart_height(width);
  double y_lo = 0.0, y_hi = 1.0;
  bool any = false;
  for (const KernelEvaluation& e : c.evaluations) {
    if (!std::isfinite(e.score)) continue;
    y_lo = any ? std::min(y_lo, e.score) : e.score;
    y_hi = any ? std::max(y_hi, e.score) : e.score;
    any = true;
  }
  const double pad = (y_hi - y_lo) * 0.06;
  y_lo -= pad;
  y_hi += pad;
  const std::string what = c.adaptive ? "neighbours" : "bandwidth";
  const std::string criterion =
      c.criterion == Criterion::aicc
          ? std::string("AICc")
          : std::string("cross-validation (leave-one-") + leave_out_name(c.leave_out) + "-out)";
  const ChoiceFlatness flat = choice_flatness(c);
  draw_picture(out, name, format, width, height, [&](cairo_t* cr) {
    Frame f(cr, width, height, c.lower, c.upper, true, y_lo, y_hi);
    f.background();
    // The range where the score stays within 1% of its best, shaded: a wide
    // band means the data do not pick one scale.
    if (flat.scored && flat.upper > flat.lower) {
      set_colour(cr, 0xE4E4E4u);
      cairo_rectangle(cr, f.px(flat.lower), f.top(), f.px(flat.upper) - f.px(flat.lower),
                      f.py(y_lo) - f.top());
      cairo_fill(cr);
    }
    // The curve through the supported points, a dot at each.
    set_colour(cr, curve_colour);
    cairo_set_line_width(cr, 1.6);
    bool drawing = false;
    for (const KernelEvaluation& e : c.evaluations) {
      if (!std::isfinite(e.score)) {
        drawing = false;
        continue;
      }
      if (drawing) {
        cairo_line_to(cr, f.px(e.at), f.py(e.score));
      } else {
        cairo_move_to(cr, f.px(e.at), f.py(e.score));
      }
      drawing = true;
    }
    cairo_stroke(cr);
    bool any_unsupported = false;
    for (const KernelEvaluation& e : c.evaluations) {
      const bool finite = std::isfinite(e.score);
      any_unsupported |= !finite;
      cairo_new_sub_path(cr);
      cairo_arc(cr, f.px(e.at), finite ? f.py(e.score) : f.top() + 4.0, 2.6, 0.0, 2.0 * pi);
      set_colour(cr, finite ? curve_colour : bar_colour);
      cairo_fill(cr);
    }
    if (std::isfinite(c.value)) f.mark(c.value, "chosen " + rounded(c.value));
    // The x axis names the kernel: the title keeps to what the marks mean.
    std::string title = criterion + " score";
    if (flat.scored && flat.upper > flat.lower) title += "; shaded: within 1% of the best";
    if (any_unsupported) title += "; grey at the top: unsupported (+Inf)";
    f.axes(what + " (log scale)", "score", title);
  });
}

void write_null_chart(RunFolder& out, const std::string& name, PictureFormat format, int width,
                      const NullDistribution& null) {
  const int height = chart_height(width);
  std::vector<double> finite;
  for (const double v : null.maxima) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  const bool observed_finite = std::isfinite(null.observed_maximum);
  double lo = observed_finite ? null.observed_maximum : 0.0;
  double hi = lo;
  if (!finite.empty()) {
    const auto [mn, mx] = std::minmax_element(finite.begin(), finite.end());
    lo = observed_finite ? std::min(lo, *mn) : *mn;
    hi = observed_finite ? std::max(hi, *mx) : *mx;
  }
  if (!(hi > lo)) {
    lo -= 0.5;
    hi += 0.5;
  }
  const int bins = std::clamp(
      static_cast<int>(std::ceil(std::sqrt(static_cast<double>(finite.size())))), 10, 60);
  const double step = (hi - lo) / bins;
  std::vector<long long> counts(static_cast<std::size_t>(bins), 0);
  for (const double v : finite) {
    const int b = std::min(bins - 1, static_cast<int>((v - lo) / step));
    ++counts[static_cast<std::size_t>(std::max(0, b))];
  }
  const long long tallest = *std::max_element(counts.begin(), counts.end());
  const long long off_scale = static_cast<long long>(null.maxima.size() - finite.size());
  std::string title = "maximum studentised statistic over " + std::to_string(null.tested_cells) +
                      " cells in " + std::to_string(null.permutations) +
                      " permutations; global p " +
                      global_p_relation(null.global_p, null.permutations);
  if (off_scale > 0) title += " (" + std::to_string(off_scale) + " infinite, not shown)";
  if (static_cast<long long>(null.maxima.size()) < null.permutations) {
    title += "; drawn: the first " + std::to_string(null.maxima.size());
  }
  draw_picture(out, name, format, width, height, [&](cairo_t* cr) {
    // A margin on either side, so that a mark at the observed maximum never
    // lies on the frame.
    const double pad = (hi - lo) * 0.03;
    Frame f(cr, width, height, lo - pad, hi + pad, false, 0.0,
            static_cast<double>(std::max(1LL, tallest)) * 1.08);
    f.background();
    set_colour(cr, bar_colour);
    for (int b = 0; b < bins; ++b) {
      const double x0 = f.px(lo + step * b);
      const double x1 = f.px(lo + step * (b + 1));
      const double y = f.py(static_cast<double>(counts[static_cast<std::size_t>(b)]));
      cairo_rectangle(cr, x0, y, x1 - x0 - 0.5, f.bottom() - y);
    }
    cairo_fill(cr);
    if (observed_finite) {
      f.mark(null.observed_maximum, "observed " + rounded(null.observed_maximum));
    }
    f.axes("maximum of the studentised statistic", "permutations", title);
  });
}

}  // namespace zmap
