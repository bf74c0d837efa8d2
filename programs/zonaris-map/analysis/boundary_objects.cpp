#include "analysis/boundary_objects.hpp"

#include "analysis/library_call.hpp"

namespace zmap {

long long most_objects(const Grid& grid) {
  return static_cast<long long>((grid.n_x() + 1) / 2) * ((grid.n_y() + 1) / 2);
}

Boundaries boundaries_of(const zna_boundaries& b, std::vector<zna_boundary_object> objects,
                         std::vector<std::int32_t> object_of_cell) {
  Boundaries out;
  out.cluster_z = b.cluster_z;
  out.permutations = b.permutations;
  objects.resize(static_cast<std::size_t>(b.count));
  out.objects = std::move(objects);
  out.object_of_cell = std::move(object_of_cell);
  out.singletons = b.singletons;
  out.largest_mass = b.largest_mass;
  out.largest_mass_p = b.largest_mass_p;
  out.ridge_length.assign(out.objects.size(), 0.0);
  return out;
}

Boundaries find_boundaries(const Grid& grid, const Surface& tested,
                           const std::vector<double>& largest_masses, double cluster_z,
                           double alpha) {
  zna_grid g;
  zna_grid_defaults(&g);
  g.n_x = grid.n_x();
  g.n_y = grid.n_y();
  g.grid_x = grid.x.data();
  g.grid_y = grid.y.data();
  std::vector<zna_boundary_object> objects(static_cast<std::size_t>(most_objects(grid)));
  std::vector<std::int32_t> object_of_cell(grid.cells());
  zna_boundaries b;
  zna_boundaries_defaults(&b);
  b.cluster_z = cluster_z;
  b.alpha = alpha;
  b.magnitude = tested.magnitude.data();
  b.angle = tested.angle.data();
  b.doubled_angle = tested.doubled_angle ? 1 : 0;
  b.studentised = tested.z.data();
  b.p_fwer = tested.p_fwer.data();
  b.q = tested.q.data();
  b.largest_masses = largest_masses.data();
  b.permutations = static_cast<long long>(largest_masses.size());
  b.objects = objects.data();
  b.capacity = static_cast<long long>(objects.size());
  b.object_of_cell = object_of_cell.data();
  zna_error error{};
  const int status = zna_boundary_objects(&g, &b, &error);
  if (status != ZNA_OK) library_failure(status, error);
  return boundaries_of(b, std::move(objects), std::move(object_of_cell));
}

void name_leading_variables(const AnalysisInputs& in, const Analysis& a, Boundaries& found) {
  found.variable_names = in.samples.variable_names;
  if (found.objects.empty()) return;
  const zna_samples samples = library_samples(in.samples);
  const zna_selection selection = library_selection(a);
  const zna_support_thresholds thresholds = library_thresholds(a.support);
  const zna_map_options options = library_options(in, a, selection, thresholds);
  zna_grid g;
  zna_grid_defaults(&g);
  g.n_x = in.grid.n_x();
  g.n_y = in.grid.n_y();
  g.grid_x = in.grid.x.data();
  g.grid_y = in.grid.y.data();
  zna_boundaries b;
  zna_boundaries_defaults(&b);
  b.objects = found.objects.data();
  b.capacity = static_cast<long long>(found.objects.size());
  b.count = b.capacity;
  b.object_of_cell = found.object_of_cell.data();
  zna_error error{};
  const int status = zna_boundary_variables(&samples, &g, &options, &b, &error);
  if (status != ZNA_OK) library_failure(status, error);
}

}  // namespace zmap
