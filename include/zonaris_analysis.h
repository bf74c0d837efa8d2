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

/* Progress: `done` of `total` work units finished. Return 0 to cancel. */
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
 * a design that cannot be measured (infinite or NaN) has rcond 0.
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

#ifdef __cplusplus
}
#endif

#endif /* ZONARIS_ANALYSIS_H */
