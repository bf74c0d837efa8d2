#include "analysis/analysis.hpp"

#include <atomic>
#include <cmath>
#include <limits>

#include "zonaris.h"

namespace zmap {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string file_safe(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    out.push_back(keep ? c : '_');
  }
  return out;
}

Surface blank(const Grid& grid, std::string name, std::string description, std::string label,
              bool doubled) {
  Surface s;
  s.name = std::move(name);
  s.description = std::move(description);
  s.value_label = std::move(label);
  s.doubled_angle = doubled;
  s.magnitude.assign(grid.cells(), nan);
  s.angle.assign(grid.cells(), nan);
  s.status.assign(grid.cells(), status_masked);
  return s;
}

// The tile's share of the whole-grid inputs.
struct TileInputs {
  std::vector<double> grid_x;
  std::vector<double> grid_y;
  std::vector<double> mask;
  std::vector<double> dist;
  int n_x = 0;
  int n_y = 0;

  std::size_t cells() const { return mask.size(); }
  std::size_t index(int a, int b) const {
    return static_cast<std::size_t>(a) +
           static_cast<std::size_t>(n_x) * static_cast<std::size_t>(b);
  }
};

TileInputs cut(const AnalysisInputs& in, const Analysis& a, const Tile& t) {
  TileInputs ti;
  ti.n_x = t.n_x();
  ti.n_y = t.n_y();
  ti.grid_x.assign(in.grid.x.begin() + t.i0, in.grid.x.begin() + t.i1);
  ti.grid_y.assign(in.grid.y.begin() + t.j0, in.grid.y.begin() + t.j1);
  ti.mask.resize(static_cast<std::size_t>(ti.n_x) * static_cast<std::size_t>(ti.n_y));
  const auto n = static_cast<std::size_t>(in.samples.n_ind);
  if (a.distance_based) ti.dist.resize(n * ti.mask.size());
  for (int b = 0; b < ti.n_y; ++b) {
    for (int c = 0; c < ti.n_x; ++c) {
      const std::size_t whole = in.grid.index(t.i0 + c, t.j0 + b);
      const std::size_t local = ti.index(c, b);
      ti.mask[local] = in.mask[whole];
      if (a.distance_based) {
        const double* column = in.dist->data() + n * whole;
        std::copy(column, column + n, ti.dist.begin() + static_cast<std::ptrdiff_t>(n * local));
      }
    }
  }
  return ti;
}

// Copies the tile's admitted cells into a surface. `fail` says whether a
// cell's raw magnitude is a failure and gives its status.
template <class FailureOf>
void scatter(const AnalysisInputs& in, const Tile& t, const TileInputs& ti,
             const std::vector<double>& magnitude, const std::vector<double>& angle, Surface& out,
             FailureOf failure_of) {
  for (int b = 0; b < ti.n_y; ++b) {
    for (int c = 0; c < ti.n_x; ++c) {
      const std::size_t local = ti.index(c, b);
      if (ti.mask[local] != 1.0) continue;
      const std::size_t whole = in.grid.index(t.i0 + c, t.j0 + b);
      const int status = failure_of(local);
      out.status[whole] = status;
      out.magnitude[whole] = status == status_ok ? magnitude[local] : nan;
      out.angle[whole] = status == status_ok ? angle[local] : nan;
    }
  }
}

void systemic_tile(const AnalysisInputs& in, const Analysis& a, const Tile& t, const TileInputs& ti,
                   Surface& out) {
  const Samples& s = in.samples;
  // Cells outside the mask are never written by the library; NaN marks
  // them, and a failed cell's angle, as no value.
  std::vector<double> magnitude(ti.cells(), nan);
  std::vector<double> angle(ti.cells(), nan);
  const int n_ind = s.n_ind;
  const int n_col = s.n_col;
  const int n_x = ti.n_x;
  const int n_y = ti.n_y;
  const double h = a.bandwidth;
  const double* data = s.data.data();
  const double* coords = s.coords.data();
  switch (a.kind) {
    case Kind::quantitative:
      wombling_quantit(data, coords, &n_ind, &n_col, ti.grid_x.data(), &n_x, ti.grid_y.data(), &n_y,
                       ti.mask.data(), &h, magnitude.data(), angle.data());
      break;
    case Kind::dominant:
      if (a.distance_based) {
        wombling_aflp_rg(ti.dist.data(), data, coords, &n_ind, &n_col, ti.grid_x.data(), &n_x,
                         ti.grid_y.data(), &n_y, ti.mask.data(), &h, magnitude.data(),
                         angle.data());
      } else {
        wombling_aflp(data, coords, &n_ind, &n_col, ti.grid_x.data(), &n_x, ti.grid_y.data(), &n_y,
                      ti.mask.data(), &h, magnitude.data(), angle.data());
      }
      break;
    case Kind::codominant:
      if (a.distance_based) {
        wombling_codo_rg(ti.dist.data(), data, coords, &n_ind, &n_col, s.n_alleles.data(),
                         ti.grid_x.data(), &n_x, ti.grid_y.data(), &n_y, ti.mask.data(), &h,
                         magnitude.data(), angle.data());
      } else {
        wombling_codo(data, coords, &n_ind, &n_col, s.n_alleles.data(), ti.grid_x.data(), &n_x,
                      ti.grid_y.data(), &n_y, ti.mask.data(), &h, magnitude.data(), angle.data());
      }
      break;
  }
  // A systemic value is a sum of magnitudes, never negative: a negative
  // value is the result code -1 to -6 of the stage that failed.
  scatter(in, t, ti, magnitude, angle, out, [&](std::size_t c) {
    const double m = magnitude[c];
    return m < 0.0 ? static_cast<int>(m) : status_ok;
  });
}

void single_tile(const AnalysisInputs& in, const Analysis& a, const Tile& t, const TileInputs& ti,
                 std::vector<Surface>& out) {
  const Samples& s = in.samples;
  std::vector<double> magnitude(ti.cells());
  std::vector<double> angle(ti.cells());
  const int n_ind = s.n_ind;
  const int n_x = ti.n_x;
  const int n_y = ti.n_y;
  const double h = a.bandwidth;
  const int variable = a.variable;
  const int allele = a.allele_code;
  const double* data = s.data.data();
  const double* coords = s.coords.data();
  // The single-variable drivers mark a failed cell with magnitude -1.0, a
  // value no genuine magnitude takes.
  auto failure = [](const std::vector<double>& m) {
    return [&m](std::size_t c) { return m[c] == -1.0 ? -1 : status_ok; };
  };
  switch (a.kind) {
    case Kind::quantitative:
      systemic_allelic_quantit(magnitude.data(), angle.data(), coords, data, &h, &variable,
                               ti.grid_x.data(), ti.grid_y.data(), &n_x, &n_y, &n_ind,
                               ti.mask.data());
      scatter(in, t, ti, magnitude, angle, out[0], failure(magnitude));
      return;
    case Kind::codominant:
      if (a.distance_based) {
        systemic_allelic_codom_rg(magnitude.data(), angle.data(), coords, ti.dist.data(), data, &h,
                                  &allele, &variable, ti.grid_x.data(), ti.grid_y.data(), &n_x,
                                  &n_y, &n_ind, ti.mask.data());
      } else {
        systemic_allelic_codom(magnitude.data(), angle.data(), coords, data, &h, &allele, &variable,
                               ti.grid_x.data(), ti.grid_y.data(), &n_x, &n_y, &n_ind,
                               ti.mask.data());
      }
      scatter(in, t, ti, magnitude, angle, out[0], failure(magnitude));
      return;
    case Kind::dominant: {
      std::vector<double> magnitude_0(ti.cells());
      std::vector<double> angle_0(ti.cells());
      if (a.distance_based) {
        systemic_allelic_dom_rg(magnitude.data(), angle.data(), magnitude_0.data(), angle_0.data(),
                                coords, ti.dist.data(), data, &h, &variable, ti.grid_x.data(),
                                ti.grid_y.data(), &n_x, &n_y, &n_ind, ti.mask.data());
      } else {
        systemic_allelic_dom(magnitude.data(), angle.data(), magnitude_0.data(), angle_0.data(),
                             coords, data, &h, &variable, ti.grid_x.data(), ti.grid_y.data(), &n_x,
                             &n_y, &n_ind, ti.mask.data());
      }
      // A failed chain marks both magnitudes with -1.0, so each surface
      // reads its own failures.
      scatter(in, t, ti, magnitude, angle, out[0], failure(magnitude));
      scatter(in, t, ti, magnitude_0, angle_0, out[1], failure(magnitude_0));
      return;
    }
  }
}

}  // namespace

std::vector<Surface> prepare_surfaces(const AnalysisInputs& in, const Analysis& a) {
  const Samples& s = in.samples;
  const std::string suffix = a.distance_based ? ", distance-based" : "";
  std::vector<Surface> out;
  if (a.systemic) {
    out.push_back(blank(in.grid, "systemic", std::string("systemic, ") + kind_name(a.kind) + suffix,
                        "systemic value", false));
    return out;
  }
  const std::string name = s.variable_names[static_cast<std::size_t>(a.variable - 1)];
  switch (a.kind) {
    case Kind::quantitative:
      out.push_back(blank(in.grid, "trait-" + file_safe(name), "trait " + name + suffix,
                          "gradient magnitude", true));
      break;
    case Kind::codominant: {
      const Locus& locus = s.loci[static_cast<std::size_t>(a.variable - 1)];
      const std::string label =
          locus.labels[static_cast<std::size_t>(a.allele_code - locus.first_code)];
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-allele-" + file_safe(label),
                          "locus " + name + ", allele " + label + suffix, "gradient magnitude",
                          true));
      break;
    }
    case Kind::dominant:
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-present",
                          "locus " + name + ", band present" + suffix, "gradient magnitude", true));
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-absent",
                          "locus " + name + ", band absent" + suffix, "gradient magnitude", true));
      break;
  }
  return out;
}

void compute_tile(const AnalysisInputs& in, const Analysis& a, const Tile& tile,
                  std::vector<Surface>& out) {
  const TileInputs ti = cut(in, a, tile);
  if (a.systemic) {
    systemic_tile(in, a, tile, ti, out[0]);
  } else {
    single_tile(in, a, tile, ti, out);
  }
}

std::vector<Surface> compute(const AnalysisInputs& in, const Analysis& a, int tile_side,
                             unsigned threads,
                             const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<Surface> out = prepare_surfaces(in, a);
  const std::vector<Tile> tiles = plan_tiles(in.grid.n_x(), in.grid.n_y(), tile_side);
  std::size_t total = 0;
  for (const double m : in.mask) total += m == 1.0 ? 1u : 0u;
  std::atomic<std::size_t> done{0};
  // Tiles write disjoint cells of the shared surfaces, so they need no lock.
  run_tiles(
      tiles, threads,
      [&](const Tile& t) {
        compute_tile(in, a, t, out);
        std::size_t admitted = 0;
        for (int j = t.j0; j < t.j1; ++j) {
          for (int i = t.i0; i < t.i1; ++i)
            admitted += in.mask[in.grid.index(i, j)] == 1.0 ? 1u : 0u;
        }
        done.fetch_add(admitted);
      },
      [&] { progress(done.load(), total); });
  progress(total, total);
  return out;
}

}  // namespace zmap
