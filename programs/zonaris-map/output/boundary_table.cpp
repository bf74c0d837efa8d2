#include "output/boundary_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "numbers.hpp"
#include "output/p_values.hpp"
#include "output/ridges.hpp"

namespace zmap {

namespace {

// Objects the summary lists; the table holds them all.
constexpr std::size_t kListed = 10;

// A name as a CSV field: quoted, its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string csv_field(const std::string& name) {
  if (name.find_first_of(",\"\r\n") == std::string::npos) return name;
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void measure_ridge_lengths(const Grid& grid, const Surface& tested, Boundaries& boundaries) {
  std::vector<double>& longest = boundaries.ridge_length;
  longest.assign(boundaries.objects.size(), 0.0);
  if (!monotonic_axes(grid)) {
    std::fill(longest.begin(), longest.end(), std::numeric_limits<double>::quiet_NaN());
    return;
  }
  const std::vector<std::int32_t>& of = boundaries.object_of_cell;
  for (const Ridge& r : find_ridges(grid, tested)) {
    // A line may cross several objects: each gets the length of its steps.
    std::vector<double> inside(boundaries.objects.size(), 0.0);
    for (std::size_t k = 1; k < r.cells.size(); ++k) {
      const std::size_t a = r.cells[k - 1], b = r.cells[k];
      if (of[a] == 0 || of[a] != of[b]) continue;
      const double dx = grid.x[b % grid.x.size()] - grid.x[a % grid.x.size()];
      const double dy = grid.y[b / grid.x.size()] - grid.y[a / grid.x.size()];
      inside[static_cast<std::size_t>(of[a] - 1)] += std::hypot(dx, dy);
    }
    for (std::size_t o = 0; o < inside.size(); ++o) longest[o] = std::max(longest[o], inside[o]);
  }
}

std::string boundaries_table_name(const std::string& surface) {
  return surface + "_boundaries.csv";
}

void write_boundaries_csv(RunFolder& out, const std::string& name, const Boundaries& b) {
  std::FILE* f = out.open(name);
  std::fputs("id,cells,cells_p_fwer,cells_q,area,diameter,length,mass,p,mean_magnitude,"
             "max_magnitude,mean_z,max_z,direction,x,y,variable_1,share_1,variable_2,share_2,"
             "variable_3,share_3,variable_4,share_4,variable_5,share_5\n",
             f);
  for (std::size_t k = 0; k < b.objects.size(); ++k) {
    const zna_boundary_object& o = b.objects[k];
    std::string row = std::to_string(o.id) + "," + std::to_string(o.cells) + "," +
                      std::to_string(o.cells_fwer) + "," + std::to_string(o.cells_q);
    const double length = b.ridge_length[k];
    for (const double v :
         {o.area, o.diameter, length, o.mass, o.p, o.mean_magnitude, o.max_magnitude, o.mean_z,
          o.max_z, o.direction, o.centre_x, o.centre_y}) {
      row += ",";
      if (std::isnan(v)) {
        row += "NA";
      } else {
        append_number(row, v);
      }
    }
    for (std::size_t r = 0; r < std::size(o.top_variables); ++r) {
      const std::string& leading = b.leading_name(k, r);
      if (leading.empty()) {
        row += ",NA,NA";
        continue;
      }
      row += "," + csv_field(leading) + ",";
      append_number(row, o.top_shares[r]);
    }
    row += "\n";
    std::fputs(row.c_str(), f);
  }
  out.close(f, name);
}

BoundariesRecord boundaries_record(const Boundaries& b) {
  BoundariesRecord r;
  r.cluster_z = b.cluster_z;
  r.objects = static_cast<long long>(b.objects.size());
  r.singletons = b.singletons;
  r.largest_mass = b.largest_mass;
  r.largest_mass_p = b.largest_mass_p;
  for (const double length : b.ridge_length) r.longest_length = std::max(r.longest_length, length);
  return r;
}

std::vector<PictureOptions::ObjectLabel> object_labels(const Grid& grid, const Boundaries& b) {
  std::vector<PictureOptions::ObjectLabel> labels;
  const std::size_t listed = std::min(b.objects.size(), kListed);
  std::vector<double> nearest(listed, HUGE_VAL);
  labels.resize(listed);
  for (std::size_t c = 0; c < b.object_of_cell.size(); ++c) {
    const auto id = static_cast<std::size_t>(b.object_of_cell[c]);
    if (id == 0 || id > listed) continue;
    const zna_boundary_object& o = b.objects[id - 1];
    const double d =
        std::hypot(grid.x[c % grid.x.size()] - o.centre_x, grid.y[c / grid.x.size()] - o.centre_y);
    if (d < nearest[id - 1]) {
      nearest[id - 1] = d;
      labels[id - 1] = {o.id, c};
    }
  }
  return labels;
}

std::string boundary_summary(const Boundaries& b) {
  const std::string u = format_number(b.cluster_z);
  std::string out = "boundary objects (touching cells with z >= " + u +
                    "): " + std::to_string(b.objects.size()) + ", " + std::to_string(b.singletons) +
                    " of a single cell\n";
  for (std::size_t k = 0; k < b.objects.size() && k < kListed; ++k) {
    const zna_boundary_object& o = b.objects[k];
    const double length = b.ridge_length[k];
    out += "  " + std::to_string(o.id) + ": " + std::to_string(o.cells) + " cells, crest line " +
           (std::isnan(length) ? std::string("not traced") : rounded(length)) + ", largest z " +
           rounded(o.max_z) + ", p " + global_p_relation(o.p, b.permutations) + "\n";
  }
  if (b.objects.size() > kListed) {
    out += "  and " + std::to_string(b.objects.size() - kListed) + " smaller (" +
           "see the _boundaries.csv table)\n";
  }
  return out;
}

}  // namespace zmap
