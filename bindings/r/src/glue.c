/* R glue: .Call entry points over the analysis library, and the core's ten
 * grid drivers registered for .C. Nothing here longjmps across the
 * library's C++ frames: errors travel back as a list that R turns into a
 * condition, and a user interrupt is noticed from the progress callback
 * through R_ToplevelExec, which cancels the call. */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>
#include <stdlib.h>
#include <string.h>

#include "zonaris.h"
#include "zonaris_analysis.h"

static void check_interrupt(void* unused) {
  (void)unused;
  R_CheckUserInterrupt();
}

/* A text progress bar on R's console, like utils::txtProgressBar; `last`
 * is the percentage drawn last, -1 before the first. */
typedef struct {
  int shown;
  int last;
} text_bar;

static void draw_bar(text_bar* bar, long long done, long long total) {
  if (!bar->shown || total <= 0) return;
  const int percent = (int)(100.0 * (double)done / (double)total);
  if (percent == bar->last) return;
  bar->last = percent;
  const int filled = percent / 2;
  REprintf("\r  |%.*s%*s| %3d%%", filled,
           "==================================================", 50 - filled, "", percent);
}

/* After the call: the bar's line ends, whether the work finished or not. */
static void finish_bar(const text_bar* bar) {
  if (bar->shown && bar->last >= 0) REprintf("\n");
}

/* Draws the bar, and returns 0 (cancel) once the user has pressed Ctrl-C. */
static int interrupt_progress(void* user, long long done, long long total) {
  draw_bar((text_bar*)user, done, total);
  return R_ToplevelExec(check_interrupt, NULL) ? 1 : 0;
}

static SEXP failure(int status, const zna_error* error) {
  const char* names[] = {"status", "argument", "message", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, Rf_ScalarInteger(status));
  SET_VECTOR_ELT(out, 1, Rf_mkString(error->argument));
  SET_VECTOR_ELT(out, 2,
                 Rf_mkString(error->message[0] ? error->message : zna_status_message(status)));
  UNPROTECT(1);
  return out;
}

/* A .bed mapped by the library, held by an external pointer that unmaps it
 * when R collects it. */
static void close_bed(SEXP pointer) {
  zna_bed_close((zna_bed*)R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
}

/* Compact genotypes: a raw individuals x loci matrix of A2 copies (3
 * missing), column-major, or a mapped bed (an external pointer), both read
 * by the library in place. */
static void fill_genotypes(SEXP data, zna_genotypes* genotypes) {
  if (TYPEOF(data) == EXTPTRSXP) {
    *genotypes = *zna_bed_genotypes((const zna_bed*)R_ExternalPtrAddr(data));
    return;
  }
  zna_genotypes_defaults(genotypes);
  genotypes->layout = ZNA_GENOTYPES_DOSAGE;
  genotypes->n_ind = Rf_nrows(data);
  genotypes->n_loci = Rf_ncols(data);
  genotypes->codes = RAW(data);
}

/* samples = list(kind, coords, data, n_alleles or NULL, minus_one_as_missing),
 * coords a 2-column double matrix, data a double matrix or compact genotypes
 * (fill_genotypes), whose view goes into `genotypes`. */
static void fill_samples(SEXP s, zna_samples* samples, zna_genotypes* genotypes) {
  zna_samples_defaults(samples);
  SEXP coords = VECTOR_ELT(s, 1);
  SEXP data = VECTOR_ELT(s, 2);
  SEXP counts = VECTOR_ELT(s, 3);
  samples->kind = Rf_asInteger(VECTOR_ELT(s, 0));
  samples->n_ind = Rf_nrows(coords);
  samples->coords = REAL(coords);
  if (TYPEOF(data) == RAWSXP || TYPEOF(data) == EXTPTRSXP) {
    fill_genotypes(data, genotypes);
    samples->genotypes = genotypes;
  } else {
    samples->n_col = Rf_ncols(data);
    samples->data = REAL(data);
    samples->n_alleles = Rf_isNull(counts) ? NULL : INTEGER(counts);
  }
  samples->minus_one_as_missing = Rf_asLogical(VECTOR_ELT(s, 4));
}

/* The numbers the library gives each locus's A2 and A1 in compact
 * genotypes (fill_genotypes): a 2 x loci integer matrix, or the failure. */
SEXP zn_dosage_numbers(SEXP data) {
  zna_genotypes genotypes;
  fill_genotypes(data, &genotypes);
  SEXP numbers = PROTECT(Rf_allocMatrix(INTSXP, 2, (int)genotypes.n_loci));
  zna_error error;
  const int status = zna_genotypes_numbers(&genotypes, INTEGER(numbers), &error);
  UNPROTECT(1);
  return status == ZNA_OK ? numbers : failure(status, &error);
}

/* Maps the .bed at `path` of n_ind individuals and n_loci variants: an
 * external pointer, or the failure. */
SEXP zn_bed_open(SEXP path, SEXP n_ind, SEXP n_loci) {
  zna_bed* bed = NULL;
  zna_error error;
  const int status = zna_bed_open(CHAR(STRING_ELT(path, 0)), (int64_t)Rf_asReal(n_ind),
                                  (int64_t)Rf_asReal(n_loci), &bed, &error);
  if (status != ZNA_OK) return failure(status, &error);
  SEXP pointer = PROTECT(R_MakeExternalPtr(bed, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, close_bed, TRUE);
  UNPROTECT(1);
  return pointer;
}

static void fill_thresholds(SEXP t, zna_support_thresholds* thresholds) {
  zna_support_thresholds_defaults(thresholds);
  thresholds->min_sites_eff = REAL(t)[0];
  thresholds->min_rcond = REAL(t)[1];
  thresholds->min_n_eff = REAL(t)[2];
}

/* What is analysed, from the first three of `values`: c(analysis, variable,
 * allele). */
static void fill_selection(const int* values, zna_selection* selection) {
  zna_selection_defaults(selection);
  selection->analysis = values[0];
  selection->variable = values[1];
  selection->allele = values[2];
}

/* selection: NULL, or c(analysis, variable, allele) to check those too. */
SEXP zn_check(SEXP s, SEXP selection) {
  zna_samples samples;
  zna_genotypes genotypes;
  fill_samples(s, &samples, &genotypes);
  zna_map_options options;
  zna_map_options_defaults(&options);
  zna_selection chosen;
  if (!Rf_isNull(selection)) {
    fill_selection(INTEGER(selection), &chosen);
    options.selection = &chosen;
  }
  zna_error error;
  const int status = zna_check_samples(&samples, &options, &error);
  return status == ZNA_OK ? R_NilValue : failure(status, &error);
}

static SEXP surface(int n_x, int n_y, int type) { return Rf_allocMatrix(type, n_x, n_y); }

/* The options zn_map and zn_permutation_test share: the selection `chosen`,
 * the bandwidth and the thresholds `t` (both kept by the caller). */
static void fill_map_options(const zna_selection* chosen, SEXP bandwidth,
                             const zna_support_thresholds* t, zna_map_options* options) {
  zna_map_options_defaults(options);
  options->selection = chosen;
  options->bandwidth = Rf_asReal(bandwidth);
  options->support = t;
}

static void fill_grid(SEXP grid_x, SEXP grid_y, SEXP mask, zna_grid* grid) {
  zna_grid_defaults(grid);
  grid->n_x = Rf_length(grid_x);
  grid->n_y = Rf_length(grid_y);
  grid->grid_x = REAL(grid_x);
  grid->grid_y = REAL(grid_y);
  grid->mask = Rf_isNull(mask) ? NULL : REAL(mask);
}

/* threads = c(threads, show the progress bar). */
static void fill_run(SEXP threads, zna_run_options* run, text_bar* bar) {
  zna_run_options_defaults(run);
  run->threads = Rf_asInteger(threads);
  bar->shown = Rf_length(threads) > 1 && INTEGER(threads)[1] != 0;
  bar->last = -1;
  run->progress = interrupt_progress;
  run->progress_user = bar;
}

/* Allocates the surfaces into elements 0-9 of `out` (magnitude, angle,
 * status; with flags[0], a dominant locus, the band-absent pair; with
 * flags[1] n_eff, sites_eff and rcond; noise_scaled, and with flags[0] its
 * band-absent twin) and points `surfaces` at them. */
static void attach_surfaces(SEXP out, const zna_grid* grid, SEXP flags, zna_surfaces* surfaces) {
  const int n_x = grid->n_x, n_y = grid->n_y;
  zna_surfaces_defaults(surfaces);
  SET_VECTOR_ELT(out, 0, surface(n_x, n_y, REALSXP));
  SET_VECTOR_ELT(out, 1, surface(n_x, n_y, REALSXP));
  SET_VECTOR_ELT(out, 2, surface(n_x, n_y, INTSXP));
  surfaces->magnitude = REAL(VECTOR_ELT(out, 0));
  surfaces->angle = REAL(VECTOR_ELT(out, 1));
  surfaces->status = INTEGER(VECTOR_ELT(out, 2));
  if (LOGICAL(flags)[0]) {
    SET_VECTOR_ELT(out, 3, surface(n_x, n_y, REALSXP));
    SET_VECTOR_ELT(out, 4, surface(n_x, n_y, REALSXP));
    surfaces->magnitude_absent = REAL(VECTOR_ELT(out, 3));
    surfaces->angle_absent = REAL(VECTOR_ELT(out, 4));
  }
  if (LOGICAL(flags)[1]) {
    for (int k = 5; k < 8; ++k) SET_VECTOR_ELT(out, k, surface(n_x, n_y, REALSXP));
    surfaces->n_eff = REAL(VECTOR_ELT(out, 5));
    surfaces->sites_eff = REAL(VECTOR_ELT(out, 6));
    surfaces->rcond = REAL(VECTOR_ELT(out, 7));
  }
  SET_VECTOR_ELT(out, 8, surface(n_x, n_y, REALSXP));
  surfaces->noise_scaled = REAL(VECTOR_ELT(out, 8));
  if (LOGICAL(flags)[0]) {
    SET_VECTOR_ELT(out, 9, surface(n_x, n_y, REALSXP));
    surfaces->noise_scaled_absent = REAL(VECTOR_ELT(out, 9));
  }
}

/* selection = c(analysis, variable, allele); thresholds = c(sites, rcond, neff);
 * flags = c(dominant locus, support). */
SEXP zn_map(SEXP s, SEXP grid_x, SEXP grid_y, SEXP mask, SEXP selection, SEXP bandwidth, SEXP dist,
            SEXP thresholds, SEXP threads, SEXP flags) {
  zna_samples samples;
  zna_genotypes genotypes;
  fill_samples(s, &samples, &genotypes);
  zna_support_thresholds t;
  fill_thresholds(thresholds, &t);
  zna_map_options options;
  zna_selection chosen;
  fill_selection(INTEGER(selection), &chosen);
  fill_map_options(&chosen, bandwidth, &t, &options);
  options.dist = Rf_isNull(dist) ? NULL : REAL(dist);
  zna_grid grid;
  fill_grid(grid_x, grid_y, mask, &grid);
  zna_run_options run;
  text_bar bar;
  fill_run(threads, &run, &bar);

  const char* names[] = {
      "magnitude", "angle",     "status", "magnitude_absent", "angle_absent",
      "n_eff",     "sites_eff", "rcond",  "noise_scaled",     "noise_scaled_absent",
      ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  zna_surfaces surfaces;
  attach_surfaces(out, &grid, flags, &surfaces);
  zna_error error;
  const int status = zna_map(&samples, &grid, &options, &run, &surfaces, &error);
  finish_bar(&bar);
  UNPROTECT(1);
  return status == ZNA_OK ? out : failure(status, &error);
}

/* options = c(criterion, leave_out, analysis, variable, allele); range =
 * c(lower, upper), 0 for the defaults. Returns list(value, flag, criterion,
 * leave_out, n_sites, lower, upper, evaluations = matrix(at, score,
 * unsupported, trace)). */
SEXP zn_choose_bandwidth(SEXP s, SEXP options, SEXP range, SEXP thresholds, SEXP threads) {
  zna_samples samples;
  zna_genotypes genotypes;
  fill_samples(s, &samples, &genotypes);
  zna_support_thresholds t;
  fill_thresholds(thresholds, &t);
  zna_bandwidth_options o;
  zna_bandwidth_options_defaults(&o);
  o.criterion = INTEGER(options)[0];
  o.leave_out = INTEGER(options)[1];
  zna_selection chosen;
  fill_selection(INTEGER(options) + 2, &chosen);
  o.selection = &chosen;
  o.lower = REAL(range)[0];
  o.upper = REAL(range)[1];
  o.support = &t;
  zna_run_options run;
  text_bar bar;
  fill_run(threads, &run, &bar);
  zna_error error;
  long long capacity = 0;
  int status = zna_bandwidth_capacity(&o, samples.n_ind, 0, &capacity);
  if (status != ZNA_OK) {
    memset(&error, 0, sizeof error);
    return failure(status, &error);
  }
  zna_bandwidth_evaluation* rows =
      (zna_bandwidth_evaluation*)R_alloc((size_t)capacity, sizeof *rows);
  zna_bandwidth_choice choice;
  memset(&choice, 0, sizeof choice);
  choice.size = sizeof choice;
  status = zna_choose_bandwidth(&samples, &o, &run, &choice, rows, capacity, &error);
  finish_bar(&bar);
  if (status != ZNA_OK) return failure(status, &error);
  const char* names[] = {"value", "flag",  "criterion",   "leave_out", "n_sites",
                         "lower", "upper", "evaluations", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, Rf_ScalarReal(choice.value));
  SET_VECTOR_ELT(out, 1, Rf_ScalarInteger(choice.flag));
  SET_VECTOR_ELT(out, 2, Rf_ScalarInteger(choice.criterion));
  SET_VECTOR_ELT(out, 3, Rf_ScalarInteger(choice.leave_out));
  SET_VECTOR_ELT(out, 4, Rf_ScalarInteger(choice.n_sites));
  SET_VECTOR_ELT(out, 5, Rf_ScalarReal(choice.lower));
  SET_VECTOR_ELT(out, 6, Rf_ScalarReal(choice.upper));
  const int n = (int)choice.n_evaluated;
  SEXP table = Rf_allocMatrix(REALSXP, n, 4);
  SET_VECTOR_ELT(out, 7, table);
  for (int k = 0; k < n; ++k) {
    REAL(table)[k] = rows[k].at;
    REAL(table)[k + n] = rows[k].score;
    REAL(table)[k + 2 * n] = (double)rows[k].unsupported;
    REAL(table)[k + 3 * n] = rows[k].trace;
  }
  UNPROTECT(1);
  return out;
}

/* The boundary objects' fields, in the columns of zonaris-map's table; a
 * leading variable as its 1-based index (NA beyond them), named in R. */
static const char* const boundary_columns[] = {"id",
                                               "cells",
                                               "cells_p_fwer",
                                               "cells_q",
                                               "area",
                                               "diameter",
                                               "mass",
                                               "p",
                                               "mean_magnitude",
                                               "max_magnitude",
                                               "mean_z",
                                               "max_z",
                                               "direction",
                                               "x",
                                               "y",
                                               "variable_1",
                                               "share_1",
                                               "variable_2",
                                               "share_2",
                                               "variable_3",
                                               "share_3",
                                               "variable_4",
                                               "share_4",
                                               "variable_5",
                                               "share_5"};
enum { kFixedBoundaryColumns = 15, kLeadingVariables = 5 };

static SEXP boundary_table(const zna_boundary_object* objects, long long count) {
  const int columns = (int)(sizeof boundary_columns / sizeof boundary_columns[0]);
  SEXP table = PROTECT(Rf_allocMatrix(REALSXP, (int)count, columns));
  double* t = REAL(table);
  for (long long k = 0; k < count; ++k) {
    const zna_boundary_object* o = &objects[k];
    const double row[] = {(double)o->id,
                          (double)o->cells,
                          (double)o->cells_fwer,
                          (double)o->cells_q,
                          o->area,
                          o->diameter,
                          o->mass,
                          o->p,
                          o->mean_magnitude,
                          o->max_magnitude,
                          o->mean_z,
                          o->max_z,
                          o->direction,
                          o->centre_x,
                          o->centre_y};
    for (int c = 0; c < kFixedBoundaryColumns; ++c) t[k + count * c] = row[c];
    for (int r = 0; r < kLeadingVariables; ++r) {
      const int at = kFixedBoundaryColumns + 2 * r;
      const int v = o->top_variables[r];
      t[k + count * at] = v < 0 ? NA_REAL : (double)(v + 1);
      t[k + count * (at + 1)] = v < 0 ? NA_REAL : o->top_shares[r];
    }
  }
  SEXP names = PROTECT(Rf_allocVector(STRSXP, columns));
  for (int c = 0; c < columns; ++c) SET_STRING_ELT(names, c, Rf_mkChar(boundary_columns[c]));
  SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(dimnames, 1, names);
  Rf_setAttrib(table, R_DimNamesSymbol, dimnames);
  UNPROTECT(3);
  return table;
}

/* As zn_map, then the permutation test: permutation = c(m, seed, null model,
 * cluster_z)
 * as doubles (the seed below 2^53), strata NULL or n_ind integers. Adds p,
 * p_fwer, q, z (the studentised statistic), null_maxima (of the first
 * min(m, 65536) permutations), the scalars, and the boundary objects (a
 * table, each cell's object id, and singletons, largest_mass,
 * largest_mass_p) to zn_map's list. */
SEXP zn_permutation_test(SEXP s, SEXP grid_x, SEXP grid_y, SEXP mask, SEXP selection,
                         SEXP bandwidth, SEXP thresholds, SEXP threads, SEXP flags,
                         SEXP permutation, SEXP strata) {
  zna_samples samples;
  zna_genotypes genotypes;
  fill_samples(s, &samples, &genotypes);
  zna_support_thresholds t;
  fill_thresholds(thresholds, &t);
  zna_map_options options;
  zna_selection chosen;
  fill_selection(INTEGER(selection), &chosen);
  fill_map_options(&chosen, bandwidth, &t, &options);
  zna_grid grid;
  fill_grid(grid_x, grid_y, mask, &grid);
  zna_run_options run;
  text_bar bar;
  fill_run(threads, &run, &bar);
  zna_permutation_options po;
  zna_permutation_options_defaults(&po);
  po.permutations = (long long)REAL(permutation)[0];
  po.seed = (uint64_t)REAL(permutation)[1];
  po.null_model = (int)REAL(permutation)[2];
  po.strata = Rf_isNull(strata) ? NULL : INTEGER(strata);
  po.cluster_z = REAL(permutation)[3];

  const char* names[] = {"magnitude",
                         "angle",
                         "status",
                         "magnitude_absent",
                         "angle_absent",
                         "n_eff",
                         "sites_eff",
                         "rcond",
                         "noise_scaled",
                         "noise_scaled_absent",
                         "p",
                         "p_fwer",
                         "q",
                         "z",
                         "null_maxima",
                         "observed_maximum",
                         "global_p",
                         "tested_cells",
                         "generator",
                         "boundaries",
                         "object_of_cell",
                         "boundary_counts",
                         ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  zna_surfaces surfaces;
  attach_surfaces(out, &grid, flags, &surfaces);
  zna_permutation_outputs po_out;
  zna_permutation_outputs_defaults(&po_out);
  for (int k = 10; k < 14; ++k) SET_VECTOR_ELT(out, k, surface(grid.n_x, grid.n_y, REALSXP));
  /* The null's maxima of the first permutations alone: a fixed sample of the
   * null whatever m, so that memory does not grow with m. */
  po_out.null_maxima_count = po.permutations < 65536 ? po.permutations : 65536;
  SET_VECTOR_ELT(out, 14, Rf_allocVector(REALSXP, (R_xlen_t)po_out.null_maxima_count));
  po_out.p = REAL(VECTOR_ELT(out, 10));
  po_out.p_fwer = REAL(VECTOR_ELT(out, 11));
  po_out.q = REAL(VECTOR_ELT(out, 12));
  po_out.studentised = REAL(VECTOR_ELT(out, 13));
  po_out.null_maxima = REAL(VECTOR_ELT(out, 14));
  /* Room for the objects of any map: at most one in each 2 x 2 block. */
  const long long capacity = (long long)((grid.n_x + 1) / 2) * ((grid.n_y + 1) / 2);
  zna_boundary_object* objects =
      (zna_boundary_object*)R_alloc((size_t)(capacity > 0 ? capacity : 1), sizeof *objects);
  SET_VECTOR_ELT(out, 20, surface(grid.n_x, grid.n_y, INTSXP));
  zna_boundaries found;
  zna_boundaries_defaults(&found);
  found.objects = objects;
  found.capacity = capacity;
  found.object_of_cell = INTEGER(VECTOR_ELT(out, 20));
  po_out.boundaries = &found;
  zna_error error;
  const int status =
      zna_permutation_test(&samples, &grid, &options, &po, &run, &surfaces, &po_out, &error);
  finish_bar(&bar);
  if (status != ZNA_OK) {
    UNPROTECT(1);
    return failure(status, &error);
  }
  SET_VECTOR_ELT(out, 15, Rf_ScalarReal(po_out.observed_maximum));
  SET_VECTOR_ELT(out, 16, Rf_ScalarReal(po_out.global_p));
  SET_VECTOR_ELT(out, 17, Rf_ScalarReal((double)po_out.tested_cells));
  SET_VECTOR_ELT(out, 18, Rf_mkString(po_out.generator ? po_out.generator : ""));
  SET_VECTOR_ELT(out, 19, boundary_table(objects, found.count));
  SEXP counts = Rf_allocVector(REALSXP, 3);
  SET_VECTOR_ELT(out, 21, counts);
  REAL(counts)[0] = (double)found.singletons;
  REAL(counts)[1] = found.largest_mass;
  REAL(counts)[2] = found.largest_mass_p;
  UNPROTECT(1);
  return out;
}

SEXP zn_version(void) { return Rf_mkString(zna_version()); }

/* Numbers read by the C library's strtod, which rounds correctly: the tests
 * compare the program's shortest decimal texts with this package's doubles
 * bit for bit, and R's own reader may miss the last bit. */
SEXP zn_read_numbers(SEXP text) {
  const R_xlen_t n = XLENGTH(text);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
  for (R_xlen_t k = 0; k < n; ++k) {
    SEXP s = STRING_ELT(text, k);
    const char* c = s == NA_STRING ? "" : CHAR(s);
    char* end = NULL;
    const double v = strtod(c, &end);
    REAL(out)[k] = (end == c || *end != '\0') ? NA_REAL : v;
  }
  UNPROTECT(1);
  return out;
}

/* The grid rules. Each returns its value, or the failure list. coords is an
 * n x 2 double matrix; spacing = c(given, cells, step, margin). */
SEXP zn_default_grid(SEXP coords, SEXP spacing) {
  zna_grid_spacing s;
  zna_grid_spacing_defaults(&s);
  s.given = (int)REAL(spacing)[0];
  s.cells = REAL(spacing)[1];
  s.step = REAL(spacing)[2];
  s.margin = REAL(spacing)[3];
  zna_error error;
  int n_x = 0, n_y = 0;
  int status = zna_default_grid_size(REAL(coords), Rf_nrows(coords), &s, &n_x, &n_y, &error);
  if (status != ZNA_OK) return failure(status, &error);
  const char* names[] = {"x", "y", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, Rf_allocVector(REALSXP, n_x));
  SET_VECTOR_ELT(out, 1, Rf_allocVector(REALSXP, n_y));
  status = zna_default_grid(REAL(coords), Rf_nrows(coords), &s, REAL(VECTOR_ELT(out, 0)), n_x,
                            REAL(VECTOR_ELT(out, 1)), n_y, &error);
  UNPROTECT(1);
  return status == ZNA_OK ? out : failure(status, &error);
}

SEXP zn_check_grid(SEXP grid_x, SEXP grid_y, SEXP mask) {
  zna_grid grid;
  fill_grid(grid_x, grid_y, mask, &grid);
  zna_error error;
  const int status = zna_check_grid(&grid, &error);
  return status == ZNA_OK ? R_NilValue : failure(status, &error);
}

/* The corners as x0, y0, x1, y1, ... */
SEXP zn_convex_hull(SEXP coords) {
  const int n = Rf_nrows(coords);
  SEXP corners = PROTECT(Rf_allocVector(REALSXP, 2 * (R_xlen_t)n));
  int count = 0;
  zna_error error;
  const int status = zna_convex_hull(REAL(coords), n, REAL(corners), &count, &error);
  SEXP out =
      status == ZNA_OK ? Rf_xlengthgets(corners, 2 * (R_xlen_t)count) : failure(status, &error);
  UNPROTECT(1);
  return out;
}

/* rule: ZNA_MASK_HULL or ZNA_MASK_NEAR (with `distance`). */
SEXP zn_rule_mask(SEXP rule, SEXP coords, SEXP grid_x, SEXP grid_y, SEXP distance) {
  zna_grid grid;
  fill_grid(grid_x, grid_y, R_NilValue, &grid);
  SEXP mask = PROTECT(Rf_allocMatrix(REALSXP, grid.n_x, grid.n_y));
  zna_error error;
  const int status = Rf_asInteger(rule) == ZNA_MASK_HULL
                         ? zna_hull_mask(REAL(coords), Rf_nrows(coords), &grid, REAL(mask), &error)
                         : zna_near_mask(REAL(coords), Rf_nrows(coords), &grid, Rf_asReal(distance),
                                         REAL(mask), &error);
  UNPROTECT(1);
  return status == ZNA_OK ? mask : failure(status, &error);
}

/* c(rule, distance) for a mask choice. */
SEXP zn_parse_mask(SEXP choice) {
  int rule = ZNA_MASK_OTHER;
  double distance = 0.0;
  zna_error error;
  const int status =
      zna_parse_mask(Rf_translateCharUTF8(STRING_ELT(choice, 0)), &rule, &distance, &error);
  if (status != ZNA_OK) return failure(status, &error);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(out)[0] = rule;
  REAL(out)[1] = distance;
  UNPROTECT(1);
  return out;
}

SEXP zn_layer_name(SEXP layer, SEXP variable, SEXP allele) {
  const char* v = Rf_translateCharUTF8(STRING_ELT(variable, 0));
  const char* a = Rf_translateCharUTF8(STRING_ELT(allele, 0));
  const size_t capacity = strlen(v) + strlen(a) + 32;
  char* name = R_alloc(capacity, 1);
  zna_error error;
  const int status = zna_layer_name(Rf_asInteger(layer), v, a, name, capacity, NULL, &error);
  /* The name is ASCII: every other byte became '_'. */
  return status == ZNA_OK ? Rf_mkString(name) : failure(status, &error);
}

/* c(sites, rcond, neff): the library's defaults with `values` set by `names`. */
SEXP zn_thresholds(SEXP names, SEXP values) {
  zna_support_thresholds t;
  zna_support_thresholds_defaults(&t);
  zna_error error;
  for (R_xlen_t k = 0; k < XLENGTH(names); ++k) {
    const int status = zna_support_threshold_set(&t, Rf_translateCharUTF8(STRING_ELT(names, k)),
                                                 REAL(values)[k], &error);
    if (status != ZNA_OK) return failure(status, &error);
  }
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 3));
  REAL(out)[0] = t.min_sites_eff;
  REAL(out)[1] = t.min_rcond;
  REAL(out)[2] = t.min_n_eff;
  UNPROTECT(1);
  return out;
}

/* ---- The table rules over character columns ------------------------------
 * Each entry takes the columns as a list of character vectors (NA a missing
 * cell) and returns list(value = ...) or, refused, list(status, argument,
 * message, row, column) with the library's 0-based row and column. */

static SEXP table_failure(int status, const zna_error* error) {
  const char* names[] = {"status", "argument", "message", "row", "column", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, Rf_ScalarInteger(status));
  SET_VECTOR_ELT(out, 1, Rf_mkString(error->argument));
  SET_VECTOR_ELT(out, 2,
                 Rf_mkString(error->message[0] ? error->message : zna_status_message(status)));
  SET_VECTOR_ELT(out, 3, Rf_ScalarReal((double)error->row));
  SET_VECTOR_ELT(out, 4, Rf_ScalarReal((double)error->column));
  UNPROTECT(1);
  return out;
}

static SEXP table_value(SEXP value) {
  const char* names[] = {"value", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, value);
  UNPROTECT(1);
  return out;
}

/* The cells of `columns` (views of R's strings, valid during the call). */
static void fill_text_table(SEXP names, SEXP columns, zna_text_table* table) {
  const int n_columns = Rf_length(columns);
  const int n_rows = n_columns > 0 ? Rf_length(VECTOR_ELT(columns, 0)) : 0;
  zna_text* cells = (zna_text*)R_alloc((size_t)n_rows * (size_t)n_columns + 1, sizeof(zna_text));
  const char** name = (const char**)R_alloc((size_t)n_columns + 1, sizeof(char*));
  for (int c = 0; c < n_columns; ++c) {
    SEXP column = VECTOR_ELT(columns, c);
    name[c] = Rf_translateCharUTF8(STRING_ELT(names, c));
    for (int r = 0; r < n_rows; ++r) {
      SEXP s = STRING_ELT(column, r);
      zna_text* cell = &cells[(size_t)r + (size_t)n_rows * (size_t)c];
      cell->text = s == NA_STRING ? NULL : CHAR(s);
      cell->length = s == NA_STRING ? 0 : (size_t)LENGTH(s);
    }
  }
  zna_text_table_defaults(table);
  table->n_rows = n_rows;
  table->n_columns = n_columns;
  table->cells = cells;
  table->names = name;
}

/* options = c(kind, layout, partial genotypes missing, minus one as missing, threads). */
static void fill_table_options(SEXP options, zna_table_options* o) {
  zna_table_options_defaults(o);
  o->kind = INTEGER(options)[0];
  o->layout = INTEGER(options)[1];
  o->partial_genotypes_missing = INTEGER(options)[2];
  o->minus_one_as_missing = INTEGER(options)[3];
  o->threads = INTEGER(options)[4];
}

SEXP zn_table_values(SEXP names, SEXP columns, SEXP options) {
  zna_text_table table;
  fill_text_table(names, columns, &table);
  zna_table_options o;
  fill_table_options(options, &o);
  SEXP values = PROTECT(Rf_allocMatrix(REALSXP, table.n_rows, table.n_columns));
  zna_error error;
  const int status = zna_read_values(&table, &o, REAL(values), NULL, &error);
  SEXP out = status == ZNA_OK ? table_value(values) : table_failure(status, &error);
  UNPROTECT(1);
  return out;
}

SEXP zn_table_coordinates(SEXP names, SEXP columns) {
  zna_text_table table;
  fill_text_table(names, columns, &table);
  SEXP coords = PROTECT(Rf_allocMatrix(REALSXP, table.n_rows, 2));
  zna_error error;
  const int status = zna_read_coordinates(&table, REAL(coords), &error);
  SEXP out = status == ZNA_OK ? table_value(coords) : table_failure(status, &error);
  UNPROTECT(1);
  return out;
}

SEXP zn_check_kind(SEXP kind, SEXP names, SEXP data) {
  const int n_columns = Rf_length(names);
  const char** name = (const char**)R_alloc((size_t)n_columns + 1, sizeof(char*));
  for (int c = 0; c < n_columns; ++c) name[c] = Rf_translateCharUTF8(STRING_ELT(names, c));
  zna_error error;
  const int status =
      zna_check_kind(Rf_asInteger(kind), name, n_columns, REAL(data), Rf_nrows(data), &error);
  return status == ZNA_OK ? table_value(R_NilValue) : table_failure(status, &error);
}

/* value = list(codes, n_alleles, loci names, list of each locus's labels). */
SEXP zn_table_genotypes(SEXP names, SEXP columns, SEXP options) {
  zna_text_table table;
  fill_text_table(names, columns, &table);
  zna_table_options o;
  fill_table_options(options, &o);
  zna_error error;
  int n_loci = 0;
  int status = zna_genotype_layout(&table, &o, &n_loci, NULL, &error);
  if (status != ZNA_OK) return table_failure(status, &error);
  SEXP codes = PROTECT(Rf_allocMatrix(REALSXP, table.n_rows, 2 * n_loci));
  SEXP counts = PROTECT(Rf_allocVector(INTSXP, n_loci));
  zna_genotype_labels* labels = NULL;
  status = zna_code_genotypes(&table, &o, REAL(codes), INTEGER(counts), &labels, &error);
  if (status != ZNA_OK) {
    UNPROTECT(2);
    return table_failure(status, &error);
  }
  /* The labels are copied into R strings (a failed R allocation here would
   * leak them: R gives a .Call no cleanup short of R_UnwindProtect). */
  SEXP loci = PROTECT(Rf_allocVector(STRSXP, n_loci));
  SEXP alleles = PROTECT(Rf_allocVector(VECSXP, n_loci));
  for (int l = 0; l < n_loci; ++l) {
    SET_STRING_ELT(loci, l, Rf_mkCharCE(zna_genotype_label(labels, l, -1), CE_UTF8));
    SEXP these = Rf_allocVector(STRSXP, INTEGER(counts)[l]);
    SET_VECTOR_ELT(alleles, l, these);
    for (int a = 0; a < INTEGER(counts)[l]; ++a) {
      SET_STRING_ELT(these, a, Rf_mkCharCE(zna_genotype_label(labels, l, a), CE_UTF8));
    }
  }
  zna_genotype_labels_free(labels);
  SEXP value = PROTECT(Rf_allocVector(VECSXP, 4));
  SET_VECTOR_ELT(value, 0, codes);
  SET_VECTOR_ELT(value, 1, counts);
  SET_VECTOR_ELT(value, 2, loci);
  SET_VECTOR_ELT(value, 3, alleles);
  SEXP out = table_value(value);
  UNPROTECT(5);
  return out;
}

/* data: a double matrix, copied; flags = c(minus one as missing, standardise). */
SEXP zn_centre_traits(SEXP data, SEXP flags) {
  SEXP out_data = PROTECT(Rf_duplicate(data));
  zna_error error;
  const int status = zna_centre_traits(REAL(out_data), Rf_nrows(data), Rf_ncols(data),
                                       INTEGER(flags)[0], INTEGER(flags)[1], &error);
  SEXP out = status == ZNA_OK ? table_value(out_data) : table_failure(status, &error);
  UNPROTECT(1);
  return out;
}

SEXP zn_code_strata(SEXP labels) {
  SEXP names = PROTECT(Rf_mkString("strata"));
  SEXP columns = PROTECT(Rf_allocVector(VECSXP, 1));
  SET_VECTOR_ELT(columns, 0, labels);
  zna_text_table table;
  fill_text_table(names, columns, &table);
  SEXP codes = PROTECT(Rf_allocVector(INTSXP, table.n_rows));
  zna_error error;
  const int status = zna_code_strata(table.cells, table.n_rows, INTEGER(codes), &error);
  SEXP out = status == ZNA_OK ? table_value(codes) : table_failure(status, &error);
  UNPROTECT(3);
  return out;
}

/* The finite number each label spells by the library's rule, NA otherwise. */
SEXP zn_parse_numbers(SEXP text) {
  const R_xlen_t n = XLENGTH(text);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
  for (R_xlen_t k = 0; k < n; ++k) {
    SEXP s = STRING_ELT(text, k);
    double v = NA_REAL;
    if (s == NA_STRING || zna_parse_number(CHAR(s), (size_t)LENGTH(s), &v, NULL) != ZNA_OK ||
        !R_FINITE(v)) {
      v = NA_REAL;
    }
    REAL(out)[k] = v;
  }
  UNPROTECT(1);
  return out;
}

/* The flatness of a search's evaluations (a 4-column matrix: at, score,
 * unsupported, trace): c(lower, upper, best_at, best_trace, flat,
 * nearly_global). */
SEXP zn_bandwidth_flatness(SEXP evaluations) {
  const int n = Rf_nrows(evaluations);
  const double* e = REAL(evaluations);
  zna_bandwidth_evaluation* rows =
      (zna_bandwidth_evaluation*)R_alloc((size_t)(n > 0 ? n : 1), sizeof *rows);
  for (int k = 0; k < n; ++k) {
    rows[k].at = e[k];
    rows[k].score = e[k + n];
    rows[k].unsupported = (long long)e[k + 2 * n];
    rows[k].trace = e[k + 3 * n];
  }
  zna_bandwidth_flatness f;
  zna_bandwidth_flatness_defaults(&f);
  zna_error error;
  const int status = zna_bandwidth_flatness_of(rows, n, &f, &error);
  if (status != ZNA_OK) return failure(status, &error);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 6));
  REAL(out)[0] = f.lower;
  REAL(out)[1] = f.upper;
  REAL(out)[2] = f.best_at;
  REAL(out)[3] = f.best_trace;
  REAL(out)[4] = f.flat;
  REAL(out)[5] = f.nearly_global;
  UNPROTECT(1);
  return out;
}

/* The Monte Carlo error of a test at alpha: c(se_at_alpha, near_alpha,
 * tested, significant, share_se), share_se NA when `maxima` (NULL, or the
 * maxima of all m permutations) were not all kept. */
SEXP zn_monte_carlo(SEXP p_fwer, SEXP maxima, SEXP m, SEXP alpha) {
  zna_monte_carlo mc;
  zna_monte_carlo_defaults(&mc);
  mc.alpha = Rf_asReal(alpha);
  zna_error error;
  const int status = zna_monte_carlo_error(REAL(p_fwer), (long long)Rf_xlength(p_fwer),
                                           Rf_isNull(maxima) ? NULL : REAL(maxima),
                                           (long long)Rf_asReal(m), &mc, &error);
  if (status != ZNA_OK) return failure(status, &error);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 5));
  REAL(out)[0] = mc.se_at_alpha;
  REAL(out)[1] = (double)mc.near_alpha;
  REAL(out)[2] = (double)mc.tested;
  REAL(out)[3] = (double)mc.significant;
  REAL(out)[4] = R_FINITE(mc.share_se) ? mc.share_se : NA_REAL;
  UNPROTECT(1);
  return out;
}

static const R_CallMethodDef call_methods[] = {
    {"zn_check", (DL_FUNC)&zn_check, 2},
    {"zn_dosage_numbers", (DL_FUNC)&zn_dosage_numbers, 1},
    {"zn_bed_open", (DL_FUNC)&zn_bed_open, 3},
    {"zn_map", (DL_FUNC)&zn_map, 10},
    {"zn_version", (DL_FUNC)&zn_version, 0},
    {"zn_choose_bandwidth", (DL_FUNC)&zn_choose_bandwidth, 5},
    {"zn_permutation_test", (DL_FUNC)&zn_permutation_test, 11},
    {"zn_read_numbers", (DL_FUNC)&zn_read_numbers, 1},
    {"zn_default_grid", (DL_FUNC)&zn_default_grid, 2},
    {"zn_check_grid", (DL_FUNC)&zn_check_grid, 3},
    {"zn_convex_hull", (DL_FUNC)&zn_convex_hull, 1},
    {"zn_rule_mask", (DL_FUNC)&zn_rule_mask, 5},
    {"zn_parse_mask", (DL_FUNC)&zn_parse_mask, 1},
    {"zn_layer_name", (DL_FUNC)&zn_layer_name, 3},
    {"zn_thresholds", (DL_FUNC)&zn_thresholds, 2},
    {"zn_table_values", (DL_FUNC)&zn_table_values, 3},
    {"zn_table_coordinates", (DL_FUNC)&zn_table_coordinates, 2},
    {"zn_check_kind", (DL_FUNC)&zn_check_kind, 3},
    {"zn_table_genotypes", (DL_FUNC)&zn_table_genotypes, 3},
    {"zn_centre_traits", (DL_FUNC)&zn_centre_traits, 2},
    {"zn_code_strata", (DL_FUNC)&zn_code_strata, 1},
    {"zn_parse_numbers", (DL_FUNC)&zn_parse_numbers, 1},
    {"zn_monte_carlo", (DL_FUNC)&zn_monte_carlo, 4},
    {"zn_bandwidth_flatness", (DL_FUNC)&zn_bandwidth_flatness, 1},
    {NULL, NULL, 0}};

/* The core's grid drivers, for the low-level wrappers (.C). */
static const R_CMethodDef c_methods[] = {
    {"wombling_quantit", (DL_FUNC)&wombling_quantit, 12},
    {"wombling_aflp", (DL_FUNC)&wombling_aflp, 12},
    {"wombling_codo", (DL_FUNC)&wombling_codo, 13},
    {"wombling_aflp_rg", (DL_FUNC)&wombling_aflp_rg, 13},
    {"wombling_codo_rg", (DL_FUNC)&wombling_codo_rg, 14},
    {"systemic_allelic_quantit", (DL_FUNC)&systemic_allelic_quantit, 12},
    {"systemic_allelic_codom", (DL_FUNC)&systemic_allelic_codom, 13},
    {"systemic_allelic_dom", (DL_FUNC)&systemic_allelic_dom, 14},
    {"systemic_allelic_codom_rg", (DL_FUNC)&systemic_allelic_codom_rg, 14},
    {"systemic_allelic_dom_rg", (DL_FUNC)&systemic_allelic_dom_rg, 15},
    {NULL, NULL, 0}};

/* The one name of this file the shared object exports (tools/entry_points.txt). */
void attribute_visible R_init_zonaris(DllInfo* dll) {
  R_registerRoutines(dll, c_methods, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
