/*
 * Passes a tested surface to the analysis library to be split into boundary objects, and attaches
 * variable names to those objects. find_boundaries allocates the buffers the library writes into,
 * and boundaries_of trims them and moves them into a Boundaries. find_leading_variables works
 * later on such a result, letting the library write into its objects in place before
 * name_leading_variables turns indices into names.
 */
#include "analysis/boundary_objects.hpp"

#include "analysis/library_call.hpp"
#include "grid/library_grid.hpp"

namespace zmap {

long long most_objects(const Grid& grid) {
  // Odd sides round up, since a leftover row or column can hold objects too: a 5 x 4 grid has room
  // for 3 * 2 = 6. The cast comes first so that the product is formed in long long.
  return static_cast<long long>((grid.n_x() + 1) / 2) * ((grid.n_y() + 1) / 2);
}

Boundaries boundaries_of(const zna_boundaries& b, std::vector<zna_boundary_object> objects,
                         std::vector<std::int32_t> object_of_cell) {
  Boundaries out;
  out.cluster_z = b.cluster_z;
  out.permutations = b.permutations;
  // The vector arrives with room for the most objects possible; only the first b.count entries
  // were filled. Later sizes are taken from out.objects, because `objects` is moved from.
  objects.resize(static_cast<std::size_t>(b.count));
  out.objects = std::move(objects);
  out.object_of_cell = std::move(object_of_cell);
  out.singletons = b.singletons;
  out.largest_mass = b.largest_mass;
  out.largest_mass_p = b.largest_mass_p;
  out.ridge_length.assign(out.objects.size(), 0.0);
  out.leading_names.assign(out.objects.size(), {});
  return out;
}

Boundaries find_boundaries(const Grid& grid, const Surface& tested,
                           const std::vector<double>& largest_masses, double cluster_z,
                           double alpha) {
  const zna_grid g = library_grid(grid);
  std::vector<zna_boundary_object> objects(static_cast<std::size_t>(most_objects(grid)));
  std::vector<std::int32_t> object_of_cell(grid.cells());
  zna_boundaries b;
  // The defaults go in first, as they would overwrite fields set before them.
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
  // There is one largest mass per permutation, so the vector's length is the number of
  // permutations.
  b.permutations = static_cast<long long>(largest_masses.size());
  b.objects = objects.data();
  b.capacity = static_cast<long long>(objects.size());
  b.object_of_cell = object_of_cell.data();
  zna_error error{};
  const int status = zna_boundary_objects(&g, &b, &error);
  if (status != ZNA_OK) library_failure(status, error);
  return boundaries_of(b, std::move(objects), std::move(object_of_cell));
}

void name_leading_variables(const Samples& s, Boundaries& found) {
  found.leading_names.assign(found.objects.size(), {});
  for (std::size_t k = 0; k < found.objects.size(); ++k) {
    for (std::size_t r = 0; r < found.leading_names[k].size(); ++r) {
      const int v = found.objects[k].top_variables[r];
      // These indices are 0-based, unlike Analysis::variable; a negative one marks an unused rank,
      // whose name stays empty.
      if (v >= 0) found.leading_names[k][r] = s.variable_names[static_cast<std::size_t>(v)];
    }
  }
}

void find_leading_variables(const AnalysisInputs& in, const Analysis& a, Boundaries& found) {
  // Without objects there is nothing to ask the library, but the naming below still runs and
  // leaves an empty list.
  if (!found.objects.empty()) {
    const zna_samples samples = library_samples(in.samples);
    const zna_selection selection = library_selection(a);
    const zna_support_thresholds thresholds = library_thresholds(a.support);
    const zna_map_options options = library_options(in, a, selection, thresholds);
    const zna_grid g = library_grid(in.grid);
    zna_boundaries b;
    zna_boundaries_defaults(&b);
    b.objects = found.objects.data();
    b.capacity = static_cast<long long>(found.objects.size());
    // The objects exist already, so count is an input here and equals the vector's length.
    b.count = b.capacity;
    b.object_of_cell = found.object_of_cell.data();
    zna_error error{};
    const int status = zna_boundary_variables(&samples, &g, &options, &b, &error);
    if (status != ZNA_OK) library_failure(status, error);
  }
  name_leading_variables(in.samples, found);
}

}  // namespace zmap
