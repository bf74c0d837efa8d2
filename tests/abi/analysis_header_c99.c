/* The analysis header compiles as strict C99, its entry points keep the
 * signatures hosts are written against (each address is assigned to a pointer
 * of the exact type), and a plain C caller can map a grid with it. */
#include "zonaris_analysis.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* The signature checks happen at compile time: assigning a function to a pointer of another type
   is a constraint violation that a C compiler must diagnose. What runs is one small map, and its
   outcome becomes the exit status. */
int main(void) {
  /* Only message_of, version_of, check and map are called through their pointers. The others are
     just compared with NULL at the end, which also gives each variable a use. */
  const char* (*message_of)(int) = zna_status_message;
  const char* (*version_of)(void) = zna_version;
  int (*run_init)(zna_run_options*, size_t) = zna_run_options_init;
  int (*threshold_init)(zna_support_thresholds*, size_t) = zna_support_thresholds_init;
  int (*sample_init)(zna_samples*, size_t) = zna_samples_init;
  int (*option_init)(zna_map_options*, size_t) = zna_map_options_init;
  int (*grid_init)(zna_grid*, size_t) = zna_grid_init;
  int (*surface_init)(zna_surfaces*, size_t) = zna_surfaces_init;
  int (*sites)(const double*, int, int*, int*, zna_error*) = zna_site_index;
  int (*support)(const double*, const double*, const int*, int, int, double, double*, double*,
                 double*, zna_error*) = zna_local_support;
  int (*check)(const zna_samples*, const zna_map_options*, zna_error*) = zna_check_samples;
  int (*map)(const zna_samples*, const zna_grid*, const zna_map_options*, const zna_run_options*,
             zna_surfaces*, zna_error*) = zna_map;
  int (*bandwidth_init)(zna_bandwidth_options*, size_t) = zna_bandwidth_options_init;
  int (*capacity)(const zna_bandwidth_options*, int, int, long long*) = zna_bandwidth_capacity;
  int (*choose)(const zna_samples*, const zna_bandwidth_options*, const zna_run_options*,
                zna_bandwidth_choice*, zna_bandwidth_evaluation*, long long, zna_error*) =
      zna_choose_bandwidth;
  int (*neighbours)(const zna_samples*, const zna_bandwidth_options*, const zna_run_options*,
                    zna_bandwidth_choice*, zna_bandwidth_evaluation*, long long, zna_error*) =
      zna_choose_neighbours;
  int (*score)(const zna_samples*, const zna_bandwidth_options*, double, int,
               const zna_run_options*, zna_bandwidth_evaluation*, zna_error*) = zna_bandwidth_score;
  int (*permutation_init)(zna_permutation_options*, size_t) = zna_permutation_options_init;
  int (*outputs_init)(zna_permutation_outputs*, size_t) = zna_permutation_outputs_init;
  int (*permutation_test)(const zna_samples*, const zna_grid*, const zna_map_options*,
                          const zna_permutation_options*, const zna_run_options*, zna_surfaces*,
                          zna_permutation_outputs*, zna_error*) = zna_permutation_test;
  int (*scan)(const zna_samples*, const zna_bandwidth_options*, int, double*, long long, long long*,
              zna_error*) = zna_bandwidth_scan;
  int (*next)(const zna_samples*, const zna_bandwidth_options*, int, double*, int*, zna_error*) =
      zna_bandwidth_next;
  int (*parts_init)(zna_permutation_parts*, size_t) = zna_permutation_parts_init;
  int (*combine)(const zna_permutation_parts*, zna_permutation_outputs*, zna_error*) =
      zna_permutation_combine;

  /* Four individuals on the corners of a unit square, one trait rising
   * with x; one cell at the centre. */
  const double coords[8] = {0, 1, 0, 1, 0, 0, 1, 1};
  /* The coordinates list all x values, then all y values: (0,0), (1,0), (0,1), (1,1). Each trait
     value equals that individual's x, so the data lie exactly on a plane with slope (1, 0), whose
     gradient magnitude is 1. */
  const double trait[4] = {0, 1, 0, 1};
  const double gx[1] = {0.5}, gy[1] = {0.5};
  /* Zero starts cannot pass by accident: a magnitude or rcond left unwritten fails its comparison
     below. */
  double magnitude = 0, angle = 0, rcond = 0;
  /* Nonzero, so that a status left unwritten does not read as a code of zero. */
  int32_t status = 99;
  zna_samples samples;
  zna_grid grid;
  zna_map_options options;
  zna_surfaces out;
  zna_support_thresholds thresholds;
  zna_run_options run;
  zna_error error;
  int ok;

  /* Defaults come before the assignments for every struct, since filling them in afterwards could
     overwrite the fields set here. */
  zna_samples_defaults(&samples);
  samples.n_ind = 4;
  samples.n_col = 1;
  samples.coords = coords;
  samples.data = trait;
  zna_grid_defaults(&grid);
  grid.n_x = grid.n_y = 1;
  grid.grid_x = gx;
  grid.grid_y = gy;
  zna_map_options_defaults(&options);
  zna_support_thresholds_defaults(&thresholds);
  /* Equal to n_ind, so the threshold asks for the whole sample, and the cell is still expected to
     come back with a value. */
  thresholds.min_sites_eff = 4;
  /* The options hold only the address, so thresholds must stay alive until the map call returns. */
  options.support = &thresholds;
  zna_run_options_defaults(&run);
  zna_surfaces_defaults(&out);
  /* Single variables suffice as output arrays because the grid is 1 x 1; a larger grid needs one
     element per cell. */
  out.magnitude = &magnitude;
  out.angle = &angle;
  out.status = &status;
  out.rcond = &rcond;

  /* The && chain fixes the order: the samples are checked first, the map runs only if they pass,
     and its outputs are compared only after it returns ZNA_OK. The magnitude gets a tolerance
     because it comes from floating-point arithmetic. */
  ok = check(&samples, &options, &error) == ZNA_OK &&
       map(&samples, &grid, &options, &run, &out, &error) == ZNA_OK && status == ZNA_CELL_VALUE &&
       fabs(magnitude - 1.0) < 1e-12 && rcond > 0.1 &&
       strcmp(message_of(ZNA_ERR_CANCELLED), "cancelled") == 0 && version_of()[0] != '\0' &&
       sites != NULL && support != NULL && bandwidth_init != NULL && capacity != NULL &&
       choose != NULL && neighbours != NULL && score != NULL && permutation_init != NULL &&
       outputs_init != NULL && permutation_test != NULL && run_init != NULL &&
       threshold_init != NULL && sample_init != NULL && option_init != NULL && grid_init != NULL &&
       surface_init != NULL && parts_init != NULL && combine != NULL && scan != NULL &&
       next != NULL;
  puts(ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
  /* Zero means success, so a test runner can rely on the exit status alone. */
  return ok ? 0 : 1;
}
