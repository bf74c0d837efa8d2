#include "output/surface_csv.hpp"

#include <cmath>
#include <cstdio>

#include "numbers.hpp"

namespace zmap {

namespace {

// "NA" for no value, as R and pandas read it.
std::string value_text(double v) { return std::isnan(v) ? "NA" : format_number(v); }

}  // namespace

void write_surface_csv(RunFolder& out, const std::string& name, const Grid& grid,
                       const Surface& surface) {
  const bool support = !surface.n_eff.empty();
  const bool tested = !surface.p.empty();
  std::FILE* f = out.open(name);
  std::fputs("i,j,x,y,magnitude,angle,status", f);
  if (support) std::fputs(",n_eff,sites_eff,rcond", f);
  if (tested) std::fputs(",p,p_fwer,q", f);
  std::fputc('\n', f);
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      const std::size_t c = grid.index(i, j);
      const bool ok = surface.status[c] == status_ok;
      std::fprintf(f, "%d,%d,%s,%s,%s,%s,%d", i, j,
                   format_number(grid.x[static_cast<std::size_t>(i)]).c_str(),
                   format_number(grid.y[static_cast<std::size_t>(j)]).c_str(),
                   ok ? format_number(surface.magnitude[c]).c_str() : "NA",
                   ok ? format_number(surface.angle[c]).c_str() : "NA", surface.status[c]);
      if (support) {
        std::fprintf(f, ",%s,%s,%s", value_text(surface.n_eff[c]).c_str(),
                     value_text(surface.sites_eff[c]).c_str(),
                     value_text(surface.rcond[c]).c_str());
      }
      if (tested) {
        std::fprintf(f, ",%s,%s,%s", value_text(surface.p[c]).c_str(),
                     value_text(surface.p_fwer[c]).c_str(), value_text(surface.q[c]).c_str());
      }
      std::fputc('\n', f);
    }
  }
  out.close(f, name);
}

void write_grid_csv(RunFolder& out, const std::string& name, const Grid& grid,
                    const std::vector<double>& mask) {
  std::FILE* f = out.open(name);
  std::fputs("i,j,x,y,mask\n", f);
  for (int j = 0; j < grid.n_y(); ++j) {
    for (int i = 0; i < grid.n_x(); ++i) {
      std::fprintf(f, "%d,%d,%s,%s,%d\n", i, j,
                   format_number(grid.x[static_cast<std::size_t>(i)]).c_str(),
                   format_number(grid.y[static_cast<std::size_t>(j)]).c_str(),
                   mask[grid.index(i, j)] == 1.0 ? 1 : 0);
    }
  }
  out.close(f, name);
}

}  // namespace zmap
