/*
 * zonaris analysis library: the layer between the core (zonaris.h) and the
 * people who read its results.
 *
 * It maps whole grids with a status per cell, measures the local support of
 * every cell, refuses inputs that would give meaningless values, and runs on
 * several threads. The core's 22 entry points are compiled in (hidden), so a
 * host loads this one library for an analysis.
 *
 * Conventions shared by every entry point:
 *  - Names: functions and types start with zna_, macros and enum constants
 *    with ZNA_.
 *  - Every function returns an int status: ZNA_OK (0) or one of the negative
 *    codes of zna_status_code. zna_status_message turns a status into a static
 *    message. Every function that can fail takes a caller-owned zna_error
 *    (NULL when the caller wants no details) that names the offending argument
 *    and element.
 *  - Options come in structs whose first field, `size`, holds sizeof the
 *    struct as the caller compiled it. The library reads only the fields that
 *    fit in `size` and uses defaults for the rest, so binaries built against an
 *    older header keep working. Each struct has a zna_*_defaults initialiser;
 *    a NULL options pointer means all defaults.
 *  - Matrices are dense and column-major, as in zonaris.h: element (r, c) of a
 *    matrix with `rows` rows is at r + rows*c; grid cell (i, j) is at
 *    i + n_x*j. Coordinates are 2*n_ind doubles: all x, then all y.
 *  - Outputs are allocated by the caller; their lengths are stated at each
 *    entry point. On any status other than ZNA_OK the outputs hold nothing
 *    meaningful.
 *  - No global state: concurrent calls are safe when they write different
 *    outputs.
 *  - Threads: a thread count of 0 means all cores. Results are identical to the
 *    bit for any thread count and tile size.
 *  - Progress: the callback is called only on the thread that made the call
 *    (R requires this), never from a worker. Returning 0 cancels the call,
 *    which then returns ZNA_ERR_CANCELLED.
 *  - No C++ exception crosses this interface.
 */
#ifndef ZONARIS_ANALYSIS_H
#define ZONARIS_ANALYSIS_H

#include <stddef.h>
#include <stdint.h>

#ifndef ZNA_API
#  if defined(ZNA_BUILDING_LIBRARY) && defined(__GNUC__)
#    define ZNA_API __attribute__((visibility("default")))
#  else
#    define ZNA_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ========================================================================
 * Status, errors and version
 * ======================================================================== */

/* What a call returns. New codes get new numbers; none is ever reused. */
typedef enum zna_status_code {
  ZNA_OK = 0,
  ZNA_ERR_NOMEM = -1,      /* memory could not be allocated */
  ZNA_ERR_ARGUMENT = -2,   /* an argument is missing, of the wrong size or out of range */
  ZNA_ERR_DATA = -3,       /* a data value is refused (see zna_check_samples) */
  ZNA_ERR_CANCELLED = -4,  /* the progress callback returned 0 */
  ZNA_ERR_THREADS = -5,    /* worker threads could not be started */
  ZNA_ERR_INTERNAL = -6    /* a fault inside the library; please report it */
} zna_status_code;

#define ZNA_ERROR_ARGUMENT_SIZE 64
#define ZNA_ERROR_MESSAGE_SIZE 512

/* Details of a failed call, filled by the library when the pointer passed is
 * not NULL. Both strings are always NUL-terminated. */
typedef struct zna_error {
  int status;                              /* the status the call returned */
  char argument[ZNA_ERROR_ARGUMENT_SIZE];  /* the offending argument, "" if none */
  long long index;   /* offending element of that argument, -1 if none */
  long long row;     /* its row (individual, 0-based) in a matrix, -1 if none */
  long long column;  /* its column (0-based) in a matrix, -1 if none */
  char message[ZNA_ERROR_MESSAGE_SIZE];    /* one line for people, no newline */
} zna_error;

/* A static English message for any status (unknown codes included). */
ZNA_API const char *zna_status_message(int status);

/* The version of the library, "major.minor.patch" (the same as zonaris.h's
 * ZONARIS_VERSION_STRING): a static string. */
ZNA_API const char *zna_version(void);

/* ========================================================================
 * Cell status
 *
 * The int32 value written for each cell into a status surface. Where it is not
 * ZNA_CELL_VALUE, every value surface of the cell holds NaN. When several
 * apply, the first in this order wins: outside the mask, a failed core stage,
 * unsupported, not finite.
 * ======================================================================== */

#define ZNA_CELL_VALUE 0        /* a value */
#define ZNA_CELL_MASKED 1       /* outside the mask */
#define ZNA_CELL_UNSUPPORTED 2  /* local support below the thresholds */
#define ZNA_CELL_NOT_FINITE 3   /* the value is infinite or NaN */
/* -1 .. -6: the core's stage codes: the cell's stage 1..6 could not allocate
 * its result (1 design or weights, 2 X^T W, 3 X^T W X, 4 its inverse, 5 the
 * slope operator, 6 the systemic summary). */

/* ========================================================================
 * Run options: threads, tiles, progress
 * ======================================================================== */

/* Progress: `done` of `total` work units (zna_map: grid cells) finished.
 * Return 0 to cancel. */
typedef int (*zna_progress_fn)(void *user, long long done, long long total);

typedef struct zna_run_options {
  size_t size;              /* sizeof(zna_run_options) */
  int threads;              /* worker threads; 0 (default) = all cores */
  int tile_cells;           /* grid cells per unit of work; 0 (default) = 256 */
  zna_progress_fn progress; /* NULL (default): no reports, no cancellation */
  void *progress_user;      /* passed to `progress` */
} zna_run_options;

/* Fills `options` with the defaults and sets its size. */
ZNA_API int zna_run_options_defaults(zna_run_options *options);

/* ========================================================================
 * Sites
 *
 * Individuals at identical coordinates (x and y both equal as doubles; -0.0
 * equals 0.0, NaN equals nothing) form one site. Sites are numbered in
 * ascending order of (x, y), so the numbering depends only on the coordinates.
 * ======================================================================== */

/* site: n_ind ints, written with each individual's site in 0..*n_sites-1.
 * coords: 2*n_ind doubles. */
ZNA_API int zna_site_index(const double *coords, int n_ind, int *site, int *n_sites,
                           zna_error *error);

/* ========================================================================
 * Local support
 *
 * For the kernel weights w_k of a cell, three measures of how much the cell's
 * value rests on:
 *   n_eff     = (sum w)^2 / sum w^2 over individuals;
 *   sites_eff = (sum W_s)^2 / sum W_s^2 over sites, W_s the summed weight of
 *               the individuals at site s;
 *   rcond     = reciprocal 2-norm condition number of X^T W X / sum w, X the
 *               design [1, (x - mx)/h, (y - my)/h] centred at the weighted
 *               mean (mx, my) of the coordinates and divided by the scale h
 *               (the bandwidth; for the distance kernel the distance scale).
 *               rcond is unit-free: metres or kilometres give the same value.
 * The weights are divided by their largest before the sums, which leaves the
 * measures unchanged and keeps the squares from underflowing. A cell whose
 * weights are all 0.0 has n_eff = sites_eff = rcond = 0 and is unsupported;
 * a design that cannot be measured (infinite or NaN) has rcond 0; NaN weights
 * give NaN measures, and such a cell is unsupported too.
 * ======================================================================== */

typedef struct zna_support_thresholds {
  size_t size;         /* sizeof(zna_support_thresholds) */
  double min_sites_eff; /* default 3 */
  double min_rcond;     /* default 0.01 */
  double min_n_eff;     /* default 0 (not thresholded) */
} zna_support_thresholds;

/* Fills `thresholds` with the defaults (sites 3, rcond 0.01, n_eff 0). */
ZNA_API int zna_support_thresholds_defaults(zna_support_thresholds *thresholds);

/* The support of one cell from its n_ind weights `w`, the coordinates `coords`
 * (2*n_ind doubles), the site index `site` (n_ind ints in 0..n_sites-1, as
 * zna_site_index writes) and the scale. Writes the three measures. */
ZNA_API int zna_local_support(const double *w, const double *coords, const int *site,
                              int n_ind, int n_sites, double scale, double *n_eff,
                              double *sites_eff, double *rcond, zna_error *error);

/* ========================================================================
 * Samples and their checks
 *
 * Missing values: NaN in quantitative and dominant data (a host's NA), 0.0 or
 * NaN in codominant data. A value of -1, which the core reads as missing, is
 * refused in quantitative and dominant data unless `minus_one_as_missing` is
 * set, so that a real -1 is never dropped in silence.
 * ======================================================================== */

/* The kind of data. */
typedef enum zna_kind {
  ZNA_QUANTITATIVE = 0, /* traits: any finite number */
  ZNA_DOMINANT = 1,     /* band scores 0 (absent) and 1 (present) */
  ZNA_CODOMINANT = 2    /* allele codes, two columns per locus */
} zna_kind;

typedef struct zna_samples {
  size_t size;              /* sizeof(zna_samples) */
  int kind;                 /* a zna_kind; default ZNA_QUANTITATIVE */
  int n_ind;                /* individuals, >= 1 */
  int n_col;                /* traits, loci, or genotype columns (even); >= 1 */
  const double *coords;     /* 2*n_ind doubles: all x, then all y */
  const double *data;       /* n_ind*n_col doubles, column-major */
  const int *n_alleles;     /* codominant: n_col/2 allele counts, else unused */
  int minus_one_as_missing; /* non-zero: read -1 as missing (quantitative, dominant) */
} zna_samples;

/* Fills `samples` with the defaults (all counts 0, all pointers NULL). */
ZNA_API int zna_samples_defaults(zna_samples *samples);

/* What is mapped: every variable at once, or one of them. */
typedef enum zna_analysis {
  ZNA_SYSTEMIC = 0, /* the systemic value of all variables */
  ZNA_VARIABLE = 1  /* one trait, one allele at one codominant locus, or one
                       dominant locus (its band-present and band-absent
                       indicators) */
} zna_analysis;

typedef struct zna_map_options {
  size_t size;            /* sizeof(zna_map_options) */
  int analysis;           /* a zna_analysis; default ZNA_SYSTEMIC */
  int variable;           /* ZNA_VARIABLE: the trait or locus, 1-based */
  int allele;             /* ZNA_VARIABLE, codominant: the allele code */
  double bandwidth;       /* kernel bandwidth, finite and > 0; default 1 */
  const double *dist;     /* NULL (default): Gaussian kernel exp(-d^2/(2h^2)) on the
                             map distance; else n_ind*n_x*n_y distances, cell
                             (i, j)'s n_ind at n_ind*(i + n_x*j), and the kernel
                             exp(-d/h). Not available for quantitative data. */
  double distance_scale;  /* with `dist`: the map length that divides the
                             coordinates in rcond; 0 (default) = the bandwidth,
                             right when the distances are map distances */
  const zna_support_thresholds *support; /* NULL (default): the defaults */
} zna_map_options;

/* Fills `options` with the defaults. */
ZNA_API int zna_map_options_defaults(zna_map_options *options);

/* Refuses what no analysis may be given, naming the argument ("data",
 * "coords", "n_col", "variable", "allele", ...) and the element (index, row =
 * individual, column) in `error`: -1 in quantitative or dominant data unless
 * `minus_one_as_missing`; dominant values other than 0, 1 and missing; +-Inf
 * and values whose squares overflow (|v| > sqrt(DBL_MAX)) in data or coords;
 * NaN coordinates; an odd number of codominant columns; negative allele
 * counts. With `options` (may be NULL) and ZNA_VARIABLE it also refuses a
 * trait or locus outside 1..n (n the traits, the dominant loci or n_col/2) and
 * an allele code that does not occur at the chosen codominant locus.
 * Returns ZNA_OK, ZNA_ERR_ARGUMENT or ZNA_ERR_DATA. zna_map runs it first. */
ZNA_API int zna_check_samples(const zna_samples *samples, const zna_map_options *options,
                              zna_error *error);

/* ========================================================================
 * Gridded surfaces
 * ======================================================================== */

typedef struct zna_grid {
  size_t size;          /* sizeof(zna_grid) */
  int n_x;              /* grid columns, >= 0 */
  int n_y;              /* grid rows, >= 0 */
  const double *grid_x; /* n_x finite doubles (not read for a systemic map with dist) */
  const double *grid_y; /* n_y finite doubles (likewise) */
  const double *mask;   /* n_x*n_y doubles, a cell admitted where exactly 1.0;
                           NULL: every cell */
} zna_grid;

/* Fills `grid` with the defaults (an empty grid, no mask). */
ZNA_API int zna_grid_defaults(zna_grid *grid);

/* Caller-allocated outputs, each n_x*n_y long (cell (i, j) at i + n_x*j).
 * Where status != ZNA_CELL_VALUE every value array holds NaN. */
typedef struct zna_surfaces {
  size_t size;          /* sizeof(zna_surfaces) */
  double *magnitude;    /* required: the systemic value, or the variable's
                           gradient magnitude (dominant locus: band present) */
  double *angle;        /* required: the mean direction, or the variable's
                           direction (dominant locus: band present) */
  double *magnitude_absent; /* dominant locus only, required there: band absent */
  double *angle_absent;     /* dominant locus only, required there: band absent */
  int32_t *status;      /* required: ZNA_CELL_* or -1..-6 */
  double *n_eff;        /* optional (NULL): local support of each admitted cell, */
  double *sites_eff;    /* NaN outside the mask; written also where the cell is */
  double *rcond;        /* unsupported or failed */
} zna_surfaces;

/* Fills `surfaces` with the defaults (all NULL). */
ZNA_API int zna_surfaces_defaults(zna_surfaces *surfaces);

/* Maps the samples over the grid. Every admitted cell runs the core's own
 * per-cell code, so its value is the bits the matching zonaris.h driver
 * writes (with -1.0 for missing values); then the cell gets its status:
 * outside the mask (1), a failed core stage (-1..-6), unsupported (2), not
 * finite (3) or a value (0). Work is split into tiles over run->threads
 * threads; the result does not depend on either. Returns ZNA_OK,
 * ZNA_ERR_ARGUMENT, ZNA_ERR_DATA (see zna_check_samples), ZNA_ERR_NOMEM,
 * ZNA_ERR_THREADS or ZNA_ERR_CANCELLED. `run` may be NULL (defaults). */
ZNA_API int zna_map(const zna_samples *samples, const zna_grid *grid,
                    const zna_map_options *options, const zna_run_options *run,
                    zna_surfaces *surfaces, zna_error *error);

#ifdef __cplusplus
}
#endif

#endif /* ZONARIS_ANALYSIS_H */
