// Shims of the boundary objects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/api/boundary.hpp"
#include "analysis/api/boundary_objects.hpp"
#include "analysis/api/description.hpp"
#include "analysis/api/kernel_operators.hpp"
#include "analysis/boundaries/leading_variables.hpp"
#include "analysis/boundaries/objects.hpp"

namespace zonaris::analysis::api {

// Copies pointers, not arrays: the map borrows the grid axes and the layers of `b`, which must
// outlive it.
boundaries::TestedMap tested_map(const zna_grid& g, const zna_boundaries& b) {
  boundaries::TestedMap map;
  map.n_x = g.n_x;
  map.n_y = g.n_y;
  map.x = g.grid_x;
  map.y = g.grid_y;
  map.magnitude = b.magnitude;
  map.angle = b.angle;
  map.doubled_angle = b.doubled_angle != 0;
  map.z = b.studentised;
  map.p_fwer = b.p_fwer;
  map.q = b.q;
  map.u = b.cluster_z;
  map.alpha = b.alpha;
  return map;
}

void check_boundary_outputs(const zna_boundaries& b) {
  // A NaN alpha fails both comparisons and is refused here as well.
  require(b.alpha > 0.0 && b.alpha < 1.0, "alpha", "must lie in (0, 1)");
  require(b.capacity >= 0, "capacity", "must be 0 or more");
  // Capacity 0 with NULL objects is a valid request: write_objects then stores no records but
  // still fills in the counts.
  require(b.objects != nullptr || b.capacity == 0, "objects", "NULL with a capacity");
  require(b.object_size >= sizeof(long long), "object_size",
          "must hold sizeof(zna_boundary_object)");
}

// `b` is the library's full-length copy, while `caller` is the struct as the caller compiled it,
// perhaps shorter. Everything is gathered in `b` first and reaches `caller` in the one copy at the
// end.
void write_objects(const boundaries::Objects& found, long long cells, zna_boundaries& b,
                   zna_boundaries* caller) {
  // Records are stepped by the caller's object_size but copied by the shorter of the two sizes. A
  // caller with a shorter record gets its leading fields only; one with a longer record keeps its
  // extra tail bytes untouched.
  const std::size_t object_size = std::min(b.object_size, sizeof(zna_boundary_object));
  for (std::size_t k = 0; k < found.objects.size() && static_cast<long long>(k) < b.capacity; ++k) {
    std::memcpy(reinterpret_cast<char*>(b.objects) + k * b.object_size, &found.objects[k],
                object_size);
  }
  // Cell ids cover every object found, also those beyond capacity, and 0 marks a cell that belongs
  // to none.
  if (b.object_of_cell != nullptr) {
    std::fill(b.object_of_cell, b.object_of_cell + cells, 0);
    for (std::size_t k = 0; k < found.cells.size(); ++k) {
      for (const std::size_t c : found.cells[k])
        b.object_of_cell[c] = static_cast<int32_t>(found.objects[k].id);
    }
  }
  // The count is of objects found, not written: with 5 found and capacity 3, three records are
  // stored and count is 5, which tells the caller how much room is needed.
  b.count = static_cast<long long>(found.objects.size());
  b.singletons = found.singletons;
  // Taking the front as the largest relies on describe_objects putting the object of greatest mass
  // first. With no objects the mass is 0 and its p-value 1.
  b.largest_mass = found.objects.empty() ? 0.0 : found.objects.front().mass;
  b.largest_mass_p = found.objects.empty() ? 1.0 : found.objects.front().p;
  // Only the fields that fit in the caller's struct are written back.
  const std::size_t caller_size = caller->size;
  // read_options set b.size to the library's own struct size. Copying that back would make a
  // shorter caller struct claim more bytes than it has, and the next call would read past its end.
  b.size = caller_size;
  std::memcpy(caller, &b, std::min(caller_size, sizeof b));
}

}  // namespace zonaris::analysis::api

namespace {

namespace analysis = zonaris::analysis;
using analysis::api::firewall;
using analysis::api::init_options;
using analysis::api::read_options;
using analysis::api::require;

}  // namespace

extern "C" {

int zna_boundaries_init(zna_boundaries* given, size_t size) {
  // Fields not set below are zero: the pointers are NULL and capacity is 0, so the caller fills in
  // the inputs before zna_boundary_objects accepts the struct.
  zna_boundaries full{};
  full.cluster_z = 3.0;
  full.alpha = 0.05;
  full.object_size = sizeof(zna_boundary_object);
  return init_options(given, size, full);
}

int zna_boundary_objects(const zna_grid* grid, zna_boundaries* boundaries, zna_error* error) {
  return firewall(error, [&] {
    // NULL is refused before read_options, which would otherwise turn it into a struct of
    // defaults.
    require(grid != nullptr, "grid", "NULL");
    require(boundaries != nullptr, "boundaries", "NULL");
    const zna_grid g = read_options(grid, "grid");
    zna_boundaries b = read_options(boundaries, "boundaries");
    require(g.n_x >= 0 && g.n_y >= 0, "grid", "n_x and n_y must be 0 or more");
    require(g.grid_x != nullptr || g.n_x == 0, "grid_x", "NULL");
    require(g.grid_y != nullptr || g.n_y == 0, "grid_y", "NULL");
    require(std::isfinite(b.cluster_z), "cluster_z", "must be finite");
    require(b.magnitude != nullptr, "magnitude", "NULL");
    require(b.angle != nullptr, "angle", "NULL");
    require(b.studentised != nullptr, "studentised", "NULL");
    require(b.p_fwer != nullptr, "p_fwer", "NULL");
    require(b.q != nullptr, "q", "NULL");
    require(b.permutations >= 1, "permutations", "must be 1 or more");
    // The loop below reads one value per permutation, so the array must hold at least
    // `permutations` entries.
    require(b.largest_masses != nullptr, "largest_masses", "NULL");
    analysis::api::check_boundary_outputs(b);

    const analysis::boundaries::TestedMap map = analysis::api::tested_map(g, b);
    analysis::boundaries::Groups groups =
        analysis::boundaries::observed_groups(g.n_x, g.n_y, b.studentised, b.cluster_z);
    // The counts are set up from groups.mass before describe_objects takes the groups by move;
    // after the move the masses could no longer be relied on.
    analysis::boundaries::MassCounts counts(groups.mass);
    for (long long k = 0; k < b.permutations; ++k) counts.add(b.largest_masses[k]);
    const analysis::boundaries::Objects found =
        analysis::boundaries::describe_objects(map, std::move(groups), counts);
    // Widened before multiplying: a 50000 by 50000 grid has 2500000000 cells, more than a 32-bit
    // int holds.
    analysis::api::write_objects(found, static_cast<long long>(g.n_x) * g.n_y, b, boundaries);
  });
}

// Second step after zna_boundary_objects: it takes the records and object_of_cell which that call
// filled, adds the leading variables and writes back the records alone, not the zna_boundaries
// struct.
int zna_boundary_variables(const zna_samples* samples, const zna_grid* grid,
                           const zna_map_options* options, zna_boundaries* boundaries,
                           zna_error* error) {
  return firewall(error, [&] {
    require(samples != nullptr, "samples", "NULL");
    require(grid != nullptr, "grid", "NULL");
    require(options != nullptr, "options", "NULL");
    require(boundaries != nullptr, "boundaries", "NULL");
    const zna_grid g = read_options(grid, "grid");
    const zna_map_options o = read_options(options, "options");
    const zna_boundaries b = read_options(boundaries, "boundaries");
    require(g.n_x >= 0 && g.n_y >= 0, "grid", "n_x and n_y must be 0 or more");
    require(g.grid_x != nullptr || g.n_x == 0, "grid_x", "NULL");
    require(g.grid_y != nullptr || g.n_y == 0, "grid_y", "NULL");
    require(b.count >= 0, "count", "must be 0 or more");
    // count may exceed capacity, so the smaller is the number of records really present: count 5
    // with capacity 3 gives 3.
    const long long held = std::min(b.count, b.capacity);
    require(held == 0 || b.objects != nullptr, "objects", "NULL");
    require(held == 0 || b.object_of_cell != nullptr, "object_of_cell", "NULL");
    require(b.object_size > 0, "object_size", "must be 1 or more");

    const analysis::api::Described described(*samples, analysis::api::selection_of(o));
    const analysis::api::KernelOperators kernel(*described, o, g);
    // Each object's cells in ascending order, from the cells' object ids.
    const auto n = static_cast<std::size_t>(held);
    std::vector<std::vector<std::size_t>> cells(n);
    const long long grid_cells = static_cast<long long>(g.n_x) * g.n_y;
    // Scanning cells upwards makes each list ascending without a sort. The test on n keeps
    // object_of_cell, which may be NULL when no records are held, from being read.
    for (long long c = 0; c < grid_cells && n > 0; ++c) {
      const std::int32_t id = b.object_of_cell[c];
      // Ids start at 1 and must follow the order of the records: id 3 goes to index 2. Id 0 and
      // the ids of objects that did not fit in the array are skipped.
      if (id >= 1 && static_cast<std::size_t>(id) <= n)
        cells[static_cast<std::size_t>(id) - 1].push_back(static_cast<std::size_t>(c));
    }
    const std::size_t object_size = std::min(b.object_size, sizeof(zna_boundary_object));
    // The records move into an array with the library's own stride, which add_leading_variables
    // needs. They start zeroed, so fields missing from a shorter caller record read as zero.
    std::vector<zna_boundary_object> objects(n);
    for (std::size_t k = 0; k < n; ++k) {
      std::memcpy(&objects[k], reinterpret_cast<const char*>(b.objects) + k * b.object_size,
                  object_size);
    }
    analysis::boundaries::add_leading_variables(*described, *kernel, g.n_x, cells, objects.data());
    // Same stride and length as the read above, so no byte past the caller's record is touched.
    for (std::size_t k = 0; k < n; ++k) {
      std::memcpy(reinterpret_cast<char*>(b.objects) + k * b.object_size, &objects[k], object_size);
    }
  });
}

}  // extern "C"
