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
 *    older header keep working. Each struct has a zna_*_defaults initialiser,
 *    a macro that passes sizeof the caller's struct to the exported
 *    zna_*_init(struct, size), which writes no byte past it (hosts calling
 *    through a foreign-function interface call zna_*_init with their own
 *    size); a NULL options pointer means all defaults.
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
  ZNA_ERR_NOMEM = -1,     /* memory could not be allocated */
  ZNA_ERR_ARGUMENT = -2,  /* an argument is missing, of the wrong size or out of range */
  ZNA_ERR_DATA = -3,      /* a data value is refused (see zna_check_samples) */
  ZNA_ERR_CANCELLED = -4, /* the progress callback returned 0 */
  ZNA_ERR_THREADS = -5,   /* worker threads could not be started */
  ZNA_ERR_INTERNAL = -6   /* a fault inside the library; please report it */
} zna_status_code;

#define ZNA_ERROR_ARGUMENT_SIZE 64
#define ZNA_ERROR_MESSAGE_SIZE 512

/* Details of a failed call, filled by the library when the pointer passed is
 * not NULL. Both strings are always NUL-terminated. */
typedef struct zna_error {
  int status;                             /* the status the call returned */
  char argument[ZNA_ERROR_ARGUMENT_SIZE]; /* the offending argument, "" if none */
  long long index;                        /* offending element of that argument, -1 if none */
  long long row;                        /* its row (individual, 0-based) in a matrix, -1 if none */
  long long column;                     /* its column (0-based) in a matrix, -1 if none */
  char message[ZNA_ERROR_MESSAGE_SIZE]; /* one line for people, no newline */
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

#define ZNA_CELL_VALUE 0       /* a value */
#define ZNA_CELL_MASKED 1      /* outside the mask */
#define ZNA_CELL_UNSUPPORTED 2 /* local support below the thresholds */
#define ZNA_CELL_NOT_FINITE 3  /* the value is infinite or NaN */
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
  int tile_cells;           /* grid cells per unit of work; 0 (default) = automatic:
                               tiles of up to 256 cells that shrink to 8 as the
                               work runs out, so that every thread stays busy */
  zna_progress_fn progress; /* NULL (default): no reports, no cancellation */
  void *progress_user;      /* passed to `progress` */
  /* The most bytes the carrier lists of a codominant systemic map's loci may
   * take at once; 0 (default) = no limit. Beyond it zna_map builds them for
   * consecutive blocks of loci in turn, one pass over the grid per block,
   * carrying each cell's sums, with the same bits as a single pass. The
   * bandwidth searches and scores and zna_permutation_test hold every
   * locus's lists at once: they refuse such a budget before computing
   * (ZNA_ERR_ARGUMENT, "memory_bytes"). */
  size_t memory_bytes;
} zna_run_options;

/* Fills `options` with the defaults. */
#define zna_run_options_defaults(options) zna_run_options_init((options), sizeof *(options))
ZNA_API int zna_run_options_init(zna_run_options *options, size_t size);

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
 *               Where the window is wider than the weighted spread in every
 *               direction, the coordinates are divided by that spread instead,
 *               so a near-global fit keeps the rcond of its design's shape
 *               rather than falling as 1/h^2; with a bandwidth so wide (some
 *               1e150 times the spread) that the coordinates divided by it
 *               square to subnormal numbers, that ratio is taken in the
 *               coordinates' own units, so no finite bandwidth loses the
 *               global fit's support. rcond is unit-free: metres or
 *               kilometres give the same value.
 * The weights are divided by their largest before the sums, which leaves the
 * measures unchanged and keeps the squares from underflowing. A cell whose
 * weights are all 0.0 has n_eff = sites_eff = rcond = 0 and is unsupported;
 * a design that cannot be measured (infinite or NaN) has rcond 0; NaN weights
 * give NaN measures, and such a cell is unsupported too.
 * ======================================================================== */

typedef struct zna_support_thresholds {
  size_t size;          /* sizeof(zna_support_thresholds) */
  double min_sites_eff; /* default 3 */
  double min_rcond;     /* default 0.01 */
  double min_n_eff;     /* default 0 (not thresholded) */
} zna_support_thresholds;

/* Fills `thresholds` with the defaults (sites 3, rcond 0.01, n_eff 0). */
#define zna_support_thresholds_defaults(thresholds) \
  zna_support_thresholds_init((thresholds), sizeof *(thresholds))
ZNA_API int zna_support_thresholds_init(zna_support_thresholds *thresholds, size_t size);

/* Sets one threshold by the name hosts give it: "sites" (min_sites_eff),
 * "rcond" (min_rcond) or "neff" (min_n_eff), to a finite value >= 0. An
 * unknown name or another value is refused ("min_support"). */
ZNA_API int zna_support_threshold_set(zna_support_thresholds *thresholds, const char *measure,
                                      double value, zna_error *error);

/* The support of one cell from its n_ind weights `w`, the coordinates `coords`
 * (2*n_ind doubles), the site index `site` (n_ind ints in 0..n_sites-1, as
 * zna_site_index writes) and the scale. Writes the three measures. */
ZNA_API int zna_local_support(const double *w, const double *coords, const int *site, int n_ind,
                              int n_sites, double scale, double *n_eff, double *sites_eff,
                              double *rcond, zna_error *error);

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

/* How compact genotypes are laid out (zna_genotypes.layout). */
typedef enum zna_genotypes_layout {
  ZNA_GENOTYPES_BYTES = 0, /* a byte per allele copy: locus l's bytes start at codes + l*stride,
                              the first copies of the n_ind individuals, then their second
                              copies (the double form's two columns); 0 missing, else the allele
                              number 1..n_alleles[l] (loci of fewer than 255 alleles) */
  ZNA_GENOTYPES_WORDS = 1, /* the same with a uint32_t per allele copy (any allele count);
                              stride counts uint32_t */
  ZNA_GENOTYPES_BED2 = 2,  /* 2 bits per genotype, SNP-major, exactly as a PLINK 1 .bed after
                              its 3 magic bytes: locus l's ceil(n_ind/4) bytes at
                              codes + l*stride, individual k in bits 2(k%4), 2(k%4)+1 of byte
                              k/4 (00 A1A1, 01 missing, 10 A2A1, 11 A2A2), the padding bits
                              unread. The alleles a locus carries are numbered A2 then A1 (an
                              allele nobody carries has no number), as zonaris-map numbers a
                              bed's, so a locus all missing has none */
  ZNA_GENOTYPES_DOSAGE = 3 /* a byte per genotype, its copies of A2 (0, 1, 2; missing 3, or
                              0xFF, an int8 -1), as a host's individuals x loci matrix holds
                              them: individual k at locus l at codes + l*stride +
                              k*individual_stride; alleles numbered as for BED2 */
} zna_genotypes_layout;

/* Codominant genotypes without doubles: a byte (or word) per allele copy, or
 * PLINK's 2 bits per genotype. Borrowed, never copied whole: the codes may be
 * a memory-mapped file. A locus's allele numbers become the double form's
 * codes by running on from the previous locus's (locus 0's allele a is code
 * a, locus 1's is n_alleles[0] + a, ...), so both forms give the same bytes. */
typedef struct zna_genotypes {
  size_t size;               /* sizeof(zna_genotypes) */
  int layout;                /* a zna_genotypes_layout; default ZNA_GENOTYPES_BYTES */
  int64_t n_ind;             /* individuals: zna_samples.n_ind */
  int64_t n_loci;            /* loci, >= 1 (at most INT_MAX/2, the core's column count) */
  const void *codes;         /* n_loci*stride bytes (words for ZNA_GENOTYPES_WORDS) */
  int64_t stride;            /* from one locus to the next, in bytes (words); 0 (default): packed,
                                2*n_ind (BYTES, WORDS), ceil(n_ind/4) (BED2), n_ind (DOSAGE) */
  const int *n_alleles;      /* BYTES, WORDS: n_loci allele counts >= 0; BED2, DOSAGE: NULL
                                (counted) */
  int64_t individual_stride; /* DOSAGE: from one individual to the next, in bytes; 0
                                (default): 1 */
} zna_genotypes;

/* Fills `genotypes` with the defaults (bytes, no codes). */
#define zna_genotypes_defaults(genotypes) zna_genotypes_init((genotypes), sizeof *(genotypes))
ZNA_API int zna_genotypes_init(zna_genotypes *genotypes, size_t size);

/* The numbers a BED2 or DOSAGE panel's alleles get, so that a host can name
 * them: numbers[2*l] for locus l's A2 and numbers[2*l + 1] for its A1, 1 or 2,
 * or 0 for an allele its genotypes do not carry (2*n_loci ints). Refuses what
 * zna_check_samples refuses of the genotypes. */
ZNA_API int zna_genotypes_numbers(const zna_genotypes *genotypes, int *numbers, zna_error *error);

/* A PLINK 1 .bed file, memory-mapped, as a BED2 panel. */
typedef struct zna_bed zna_bed;

/* Maps the .bed at `path`, of n_ind individuals (its .fam's lines) and n_loci
 * variants (its .bim's), both >= 1. Refused (ZNA_ERR_DATA, the message naming
 * the file and the problem) when it cannot be read, its first bytes are not
 * 6c 1b, it is individual-major, or it does not hold 3 + n_loci*ceil(n_ind/4)
 * bytes. */
ZNA_API int zna_bed_open(const char *path, int64_t n_ind, int64_t n_loci, zna_bed **bed,
                         zna_error *error);

/* The same over `size` bytes already in memory, borrowed while the zna_bed
 * lives; `path` only names them in messages. */
ZNA_API int zna_bed_wrap(const void *bytes, uint64_t size, const char *path, int64_t n_ind,
                         int64_t n_loci, zna_bed **bed, zna_error *error);

/* The file's genotypes (ZNA_GENOTYPES_BED2, codes after the magic bytes),
 * valid until zna_bed_close; NULL for NULL. */
ZNA_API const zna_genotypes *zna_bed_genotypes(const zna_bed *bed);

/* Unmaps the file (NULL is allowed). */
ZNA_API void zna_bed_close(zna_bed *bed);

typedef struct zna_samples {
  size_t size;                    /* sizeof(zna_samples) */
  int kind;                       /* a zna_kind; default ZNA_QUANTITATIVE */
  int n_ind;                      /* individuals, >= 1 */
  int n_col;                      /* traits, loci, or genotype columns (even); >= 1; with
                                     `genotypes`, 0 or 2*genotypes->n_loci */
  const double *coords;           /* 2*n_ind doubles: all x, then all y */
  const double *data;             /* n_ind*n_col doubles, column-major; NULL with `genotypes` */
  const int *n_alleles;           /* codominant: n_col/2 allele counts, else unused; NULL with
                                     `genotypes`, which hold their own */
  int minus_one_as_missing;       /* non-zero: read -1 as missing (quantitative, dominant) */
  const zna_genotypes *genotypes; /* codominant only: the genotypes in a compact form, in place
                                     of `data`; NULL (default): `data` */
} zna_samples;

/* Fills `samples` with the defaults (all counts 0, all pointers NULL). */
#define zna_samples_defaults(samples) zna_samples_init((samples), sizeof *(samples))
ZNA_API int zna_samples_init(zna_samples *samples, size_t size);

/* What is mapped: every variable at once, or one of them. */
typedef enum zna_analysis {
  ZNA_SYSTEMIC = 0, /* the systemic value of all variables */
  ZNA_VARIABLE = 1  /* one trait, one allele at one codominant locus, or one
                       dominant locus (its band-present and band-absent
                       indicators) */
} zna_analysis;

/* What is analysed: the variables a map, a bandwidth search and a permutation
 * test look at. zna_map_options and zna_bandwidth_options point to one; when
 * they do it wins over their own `analysis`, `variable` and `allele`, each of
 * which must then be left at its default (ZNA_SYSTEMIC, 0, 0) or agree with
 * it, or the call is refused (ZNA_ERR_ARGUMENT naming that field). */
typedef struct zna_selection {
  size_t size;  /* sizeof(zna_selection) */
  int analysis; /* a zna_analysis; default ZNA_SYSTEMIC */
  int variable; /* ZNA_VARIABLE: the trait or locus, 1-based */
  int allele;   /* ZNA_VARIABLE, codominant: the allele code */
} zna_selection;

/* Fills `selection` with the defaults (systemic, 0, 0). */
#define zna_selection_defaults(selection) zna_selection_init((selection), sizeof *(selection))
ZNA_API int zna_selection_init(zna_selection *selection, size_t size);

typedef struct zna_map_options {
  size_t size;                           /* sizeof(zna_map_options) */
  int analysis;                          /* a zna_analysis; default ZNA_SYSTEMIC (see
                                            `selection`) */
  int variable;                          /* ZNA_VARIABLE: the trait or locus, 1-based */
  int allele;                            /* ZNA_VARIABLE, codominant: the allele code */
  double bandwidth;                      /* kernel bandwidth, finite and > 0; default 1 */
  const double *dist;                    /* NULL (default): Gaussian kernel exp(-d^2/(2h^2)) on the
                                            map distance; else n_ind*n_x*n_y distances, cell
                                            (i, j)'s n_ind at n_ind*(i + n_x*j), and the kernel
                                            exp(-d/h). Not available for quantitative data. */
  double distance_scale;                 /* with `dist`: the map length that divides the
                                            coordinates in rcond; 0 (default) = the bandwidth,
                                            right when the distances are map distances */
  const zna_support_thresholds *support; /* NULL (default): the defaults */
  int neighbours;                        /* 0 (default): the kernel of `bandwidth`; k >= 1: the
                                            adaptive Gaussian kernel, whose bandwidth at a cell
                                            is the distance from its grid point to the k-th
                                            nearest distinct site (a site on the point counts,
                                            at distance 0), `bandwidth` unread; rcond divides
                                            by that bandwidth. Not with `dist`. The core's
                                            drivers have no such kernel: each cell runs their
                                            per-cell code with its own bandwidth. */
  const zna_selection *selection;        /* NULL (default): `analysis`, `variable` and
                                            `allele` above; else what is mapped (and
                                            tested), those three unread but checked */
} zna_map_options;

/* Fills `options` with the defaults. */
#define zna_map_options_defaults(options) zna_map_options_init((options), sizeof *(options))
ZNA_API int zna_map_options_init(zna_map_options *options, size_t size);

/* Refuses what no analysis may be given, naming the argument ("data",
 * "coords", "n_col", "variable", "allele", ...) and the element (index, row =
 * individual, column) in `error`: -1 in quantitative or dominant data unless
 * `minus_one_as_missing`; dominant values other than 0, 1 and missing; +-Inf
 * and values whose squares overflow (|v| > sqrt(DBL_MAX)) in data or coords;
 * NaN coordinates; an odd number of codominant columns; negative allele
 * counts. With `options` (may be NULL) it also refuses what its selection
 * (see zna_selection) asks for that the samples do not hold: with ZNA_VARIABLE a
 * trait or locus outside 1..n (n the traits, the dominant loci or n_col/2) and
 * an allele code that does not occur at the chosen codominant locus.
 * Returns ZNA_OK, ZNA_ERR_ARGUMENT or ZNA_ERR_DATA. zna_map runs it first. */
ZNA_API int zna_check_samples(const zna_samples *samples, const zna_map_options *options,
                              zna_error *error);

/* ========================================================================
 * Tables given as text
 *
 * The rules by which every host reads a table's cells, so that a table means
 * the same from the command line, R and Python. A host reads its own files and
 * hands the cells in as text; the library reads numbers, codes genotypes,
 * centres traits and numbers strata, or refuses with ZNA_ERR_DATA and, in
 * `error`, the argument "cells" (or "data"), the 0-based row and the 0-based
 * column of the table given (row -1 when the column as a whole is refused).
 *
 * Numbers: a C-locale decimal in ASCII digits (an optional sign, digits with
 * an optional '.', an optional exponent), whatever the host's locale; one
 * beyond the range of a double (1e400) or too small for one (1e-400) is
 * refused, never rounded to infinity or 0.
 *
 * Messages are written for any host, which words the rest in its own terms:
 * "{--name}" and "{--name value}" name an option the user may pass
 * (zonaris-map writes them as its flags, R and Python as their arguments), and
 * "{on row R}" a 0-based row of the table (the command line names the file's
 * line). Every field a message quotes is cut to a short prefix and its length
 * (zna_quote_field).
 * ======================================================================== */

/* One cell: `length` bytes at `text`, not necessarily NUL-terminated; text
 * NULL stands for a cell the host already knows is missing (R's NA, None). */
typedef struct zna_text {
  const char *text;
  size_t length;
} zna_text;

typedef struct zna_text_table {
  size_t size;              /* sizeof(zna_text_table) */
  int n_rows;               /* individuals, >= 1 */
  int n_columns;            /* >= 1 */
  const zna_text *cells;    /* n_rows*n_columns cells, column-major */
  const char *const *names; /* n_columns NUL-terminated column names, or NULL ("1", "2", ...) */
} zna_text_table;

/* Fills `table` with the defaults (no cells). */
#define zna_text_table_defaults(table) zna_text_table_init((table), sizeof *(table))
ZNA_API int zna_text_table_init(zna_text_table *table, size_t size);

/* How codominant genotypes are spread over a table's columns. */
typedef enum zna_layout {
  ZNA_LAYOUT_AUTO = 0,  /* joined when any cell holds a/b, else split */
  ZNA_LAYOUT_SPLIT = 1, /* two columns per locus, one allele each */
  ZNA_LAYOUT_JOINED = 2 /* one column per locus holding a/b */
} zna_layout;

typedef struct zna_table_options {
  size_t size;                   /* sizeof(zna_table_options) */
  int kind;                      /* a zna_kind; default ZNA_QUANTITATIVE */
  int layout;                    /* codominant: a zna_layout; default ZNA_LAYOUT_AUTO */
  int partial_genotypes_missing; /* codominant: non-zero reads a joined genotype of one allele
                                    ("230") as missing; default 0 refuses it */
  int minus_one_as_missing;      /* non-zero: read -1 values as missing; default 0 refuses them */
  double missing;                /* what an empty or NA value becomes; default NaN */
  int threads;                   /* threads to read on; default 1, 0 = all cores; changes no
                                    result */
} zna_table_options;

/* Fills `options` with the defaults. */
#define zna_table_options_defaults(options) zna_table_options_init((options), sizeof *(options))
ZNA_API int zna_table_options_init(zna_table_options *options, size_t size);

/* Reads `length` bytes at `text` as a number into *value: ZNA_OK, or
 * ZNA_ERR_DATA when the text is not one or lies beyond a double (the message
 * says which). "nan" and "inf" read as such. */
ZNA_API int zna_parse_number(const char *text, size_t length, double *value, zna_error *error);

/* Writes into `out` (`size` bytes, always NUL-terminated when size > 0) the
 * field quoted for a message: 'text' when short, else its first 40 bytes
 * (never a split UTF-8 sequence), an ellipsis and its length in bytes. Returns
 * the length of the whole quotation (snprintf's convention). */
ZNA_API int zna_quote_field(const char *text, size_t length, char *out, size_t size);

/* Quantitative (kind ZNA_QUANTITATIVE) or dominant (ZNA_DOMINANT) cells into
 * `values` (n_rows*n_columns, column-major): finite numbers whose squares do
 * not overflow, or scores 0 and 1; empty and NA cells become
 * `options->missing`. A -1 value is refused unless `minus_one_as_missing` (and
 * then becomes `missing`). `missing_counts` (n_columns, may be NULL) gets the
 * missing cells of each column. Quantitative data are then put through
 * zna_check_kind. */
ZNA_API int zna_read_values(const zna_text_table *table, const zna_table_options *options,
                            double *values, int *missing_counts, zna_error *error);

/* Two columns, x then y, into `coords` (2*n_rows: all x, then all y): finite
 * numbers whose squares do not overflow; none may be missing. */
ZNA_API int zna_read_coordinates(const zna_text_table *table, double *coords, zna_error *error);

/* Refuses data read with the wrong kind: quantitative columns that all pair
 * as the two alleles of loci (L1_a and L1_b, ...) and hold whole numbers only
 * (NaN missing), as a genotype table written two columns per locus does. Band
 * scores read as genotypes are refused by zna_code_genotypes. `names`:
 * n_columns NUL-terminated names; `data`: n_rows*n_columns doubles. */
ZNA_API int zna_check_kind(int kind, const char *const *names, int n_columns, const double *data,
                           int n_rows, zna_error *error);

/* The loci of a genotype table (kind ZNA_CODOMINANT) under `options->layout`:
 * *n_loci, and *joined non-zero for one column per locus. In the automatic
 * layout, a table without a/b cells must have column pairs named as the
 * alleles of one locus. */
ZNA_API int zna_genotype_layout(const zna_text_table *table, const zna_table_options *options,
                                int *n_loci, int *joined, zna_error *error);

/* The allele labels of a coded genotype table, owned by the library. */
typedef struct zna_genotype_labels zna_genotype_labels;

/* Codes the genotype cells into `codes` (n_rows*2*n_loci, column-major, the
 * two columns of each locus side by side; 0.0 for a missing allele, which is
 * empty, NA, ?, or a number equal to 0 or -9) and `n_alleles` (n_loci, from
 * zna_genotype_layout). Within a locus numeric labels (108, 108.0 and 1.08e2
 * are one) are numbered in numeric order and text labels in byte order, the
 * codes running on from locus to locus; a locus mixing the two is refused, as
 * is a locus with no observed allele, a joined genotype of one allele (unless
 * `partial_genotypes_missing`) and a split table whose every allele is 1 (band
 * scores). On ZNA_OK, *labels (may be NULL) gets the loci's names and labels,
 * to free with zna_genotype_labels_free. */
ZNA_API int zna_code_genotypes(const zna_text_table *table, const zna_table_options *options,
                               double *codes, int *n_alleles, zna_genotype_labels **labels,
                               zna_error *error);

/* The name of 0-based locus `locus` (allele -1), or the label of its allele
 * with the code first code + `allele` (allele >= 0); NULL outside the table.
 * Numeric labels are the shortest text of their number. */
ZNA_API const char *zna_genotype_label(const zna_genotype_labels *labels, int locus, int allele);

/* Frees what zna_code_genotypes or zna_genotype_coder_take gave (NULL is allowed). */
ZNA_API void zna_genotype_labels_free(zna_genotype_labels *labels);

/* A genotype table coded a few rows at a time into compact genotypes
 * (zna_genotypes BYTES or WORDS), so that a host reading a large file holds
 * neither all its cells nor doubles. It follows the rules and gives the
 * refusals of zna_code_genotypes, whatever the rows' grouping. */
typedef struct zna_genotype_coder zna_genotype_coder;

/* Sets *any_joined non-zero when a cell of `rows` holds a/b. Under
 * ZNA_LAYOUT_AUTO a host asks it of its rows (it may stop at the first yes)
 * before it makes the coder. */
ZNA_API int zna_genotype_cells_joined(const zna_text_table *rows, int *any_joined,
                                      zna_error *error);

/* A coder of a table of n_rows rows and n_columns genotype columns named
 * `names` (NULL: "1", "2", ...), read under `options` (kind ZNA_CODOMINANT);
 * `any_joined`: whether any of its cells holds a/b, read under
 * ZNA_LAYOUT_AUTO only. The refusals that the names decide come here. */
ZNA_API int zna_genotype_coder_new(const char *const *names, int n_columns, int n_rows,
                                   const zna_table_options *options, int any_joined,
                                   zna_genotype_coder **coder, zna_error *error);

/* The table's next rows, every column (rows->names unread). */
ZNA_API int zna_genotype_coder_add(zna_genotype_coder *coder, const zna_text_table *rows,
                                   zna_error *error);

/* After the last row: the table's refusal, if any (a row is one of the whole
 * table), else *n_loci and *layout, ZNA_GENOTYPES_BYTES or
 * ZNA_GENOTYPES_WORDS (a locus of 255 alleles or more). */
ZNA_API int zna_genotype_coder_finish(zna_genotype_coder *coder, int *n_loci, int *layout,
                                      zna_error *error);

/* After zna_genotype_coder_finish, hands over the allele numbers into
 * `codes` (n_rows*2*n_loci bytes or uint32_t as *layout said, packed: a
 * zna_genotypes' codes), the allele counts into `n_alleles` (n_loci) and,
 * when `labels` is not NULL, the loci's names and labels as
 * zna_genotype_label reads them. Once only. */
ZNA_API int zna_genotype_coder_take(zna_genotype_coder *coder, void *codes, int *n_alleles,
                                    zna_genotype_labels **labels, zna_error *error);

/* Frees a coder (NULL is allowed). */
ZNA_API void zna_genotype_coder_free(zna_genotype_coder *coder);

/* Subtracts from each of the n_columns traits of `data` (n_rows*n_columns,
 * column-major, in place) the mean of its observed values (not NaN, and not -1
 * when `minus_one_as_missing`), summed from 0.0 in row order. With
 * `standardise`, then divides each by the sample standard deviation of its
 * centred observed values (n - 1 in the denominator), refusing (ZNA_ERR_DATA,
 * "data", its column) a trait where it is 0 or not defined. A value that lands
 * on exactly -1, the core's missing code, becomes the nearest double above it.
 * The core weighs a missing value as 0; after centring, as an average one. */
ZNA_API int zna_centre_traits(double *data, int n_rows, int n_columns, int minus_one_as_missing,
                              int standardise, zna_error *error);

/* Numbers the n permutation strata `labels` (one per individual) into `codes`
 * (n ints, 0-based), the distinct labels in byte order, for
 * zna_permutation_options.strata. An empty or NA label (or NULL text) is
 * refused with its row, as are strata that give every individual a stratum
 * of its own (column 0, row -1). */
ZNA_API int zna_code_strata(const zna_text *labels, int n, int *codes, zna_error *error);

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
#define zna_grid_defaults(grid) zna_grid_init((grid), sizeof *(grid))
ZNA_API int zna_grid_init(zna_grid *grid, size_t size);

/* Caller-allocated outputs, each n_x*n_y long (cell (i, j) at i + n_x*j).
 * Where status != ZNA_CELL_VALUE every value array holds NaN. */
typedef struct zna_surfaces {
  size_t size;              /* sizeof(zna_surfaces) */
  double *magnitude;        /* required: the systemic value, or the variable's
                               gradient magnitude (dominant locus: band present) */
  double *angle;            /* required: the mean direction, or the variable's
                               direction (dominant locus: band present) */
  double *magnitude_absent; /* dominant locus only, required there: band absent */
  double *angle_absent;     /* dominant locus only, required there: band absent */
  int32_t *status;          /* required: ZNA_CELL_* or -1..-6 */
  double *n_eff;            /* optional (NULL): local support of each admitted cell, */
  double *sites_eff;        /* NaN outside the mask; written also where the cell is */
  double *rcond;            /* unsupported or failed */
  /* Optional (NULL): the magnitude over its noise scale, the sum over the
   * analysed variables v of sd_v * sqrt(|r_x,v|^2 + |r_y,v|^2), r_x and r_y
   * the cell's slope operator rows over the individuals observed for v (a
   * trait's values; a band scored 0 or 1; an allele's locus called in both
   * genotype columns) and sd_v v's sample sd over them (0 with fewer than
   * two). NaN where the status is not a value, and where the sum is 0 (the
   * status then stays a value). Comparable across the map where the raw
   * magnitude, whose variance grows at the edge of the samples, is not. */
  double *noise_scaled;
  /* Optional (NULL), a dominant locus with noise_scaled: magnitude_absent
   * over the same noise scale. */
  double *noise_scaled_absent;
  /* Optional (NULL): written with the passes over blocks of loci the map
   * took (1 but for a codominant systemic map over run->memory_bytes). */
  int32_t *passes;
} zna_surfaces;

/* Fills `surfaces` with the defaults (all NULL). */
#define zna_surfaces_defaults(surfaces) zna_surfaces_init((surfaces), sizeof *(surfaces))
ZNA_API int zna_surfaces_init(zna_surfaces *surfaces, size_t size);

/* Maps the samples over the grid. Every admitted cell runs the core's own
 * per-cell code and blocks of cells (over a compact copy of the data made
 * once per call), so its value is the bits the matching zonaris.h driver
 * writes (with -1.0 for missing values); then the cell gets its status:
 * outside the mask (1), a failed core stage (-1..-6), unsupported (2), not
 * finite (3) or a value (0). Work is split into tiles over run->threads
 * threads; the result does not depend on either. Returns ZNA_OK,
 * ZNA_ERR_ARGUMENT, ZNA_ERR_DATA (see zna_check_samples), ZNA_ERR_NOMEM,
 * ZNA_ERR_THREADS or ZNA_ERR_CANCELLED. `run` may be NULL (defaults). */
ZNA_API int zna_map(const zna_samples *samples, const zna_grid *grid,
                    const zna_map_options *options, const zna_run_options *run,
                    zna_surfaces *surfaces, zna_error *error);

/* How a codominant systemic map of n_ind individuals at n_loci loci of
 * n_alleles[l] alleles holds its carrier lists under a run's memory_bytes:
 * the passes over blocks of loci it takes, and the bytes of the largest
 * block's lists and of all loci's, so that a host can plan its memory. */
typedef struct zna_map_passes {
  size_t size;          /* sizeof(zna_map_passes) */
  long long passes;     /* 1 when every list fits (or memory_bytes is 0) */
  size_t largest_bytes; /* the lists held at once */
  size_t total_bytes;   /* the lists of every locus */
} zna_map_passes;

/* Fills `passes` (its size set by the caller) for memory_bytes (0: no
 * limit). Returns ZNA_OK, or
 * ZNA_ERR_ARGUMENT: n_ind below 1, n_loci negative, a negative allele count,
 * or "memory_bytes" below one locus's lists. */
ZNA_API int zna_map_passes_of(int n_ind, const int *n_alleles, long long n_loci,
                              size_t memory_bytes, zna_map_passes *passes, zna_error *error);

/* ========================================================================
 * Grid rules
 *
 * How a host lays a grid over the samples, checks it and masks it, so that
 * every host maps the same cells. Refusals are ZNA_ERR_ARGUMENT and name the
 * argument in `error`: "coords", "cells", "step", "margin", "grid_x",
 * "grid_y", "mask" or "distance".
 * ======================================================================== */

/* Which fields of zna_grid_spacing the caller gives (bits of `given`). */
#define ZNA_GRID_CELLS 1
#define ZNA_GRID_STEP 2
#define ZNA_GRID_MARGIN 4

/* How the default grid is spaced: only the fields named in `given` are read,
 * so that a value given is checked even when it is 0 or NaN. */
typedef struct zna_grid_spacing {
  size_t size;   /* sizeof(zna_grid_spacing) */
  int given;     /* ZNA_GRID_* bits; default 0: 100 cells and the default margin */
  double cells;  /* positions along the longer side, a whole number >= 2 (default 100) */
  double step;   /* or the spacing of the positions, finite and > 0 (not with cells) */
  double margin; /* added on every side of the samples' extent, finite and >= 0;
                    default 5% of the extent's longer side */
} zna_grid_spacing;

/* Fills `spacing` with the defaults (nothing given). */
#define zna_grid_spacing_defaults(spacing) zna_grid_spacing_init((spacing), sizeof *(spacing))
ZNA_API int zna_grid_spacing_init(zna_grid_spacing *spacing, size_t size);

/* The number of positions of the default grid on each axis: the samples'
 * extent (coords: 2*n_ind finite doubles) plus the margin on every side,
 * positions `step` apart (or the longer side / (cells - 1)) centred on it.
 * Refuses cells and step given together, a grid with no extent (the samples at
 * one point and no margin), a margin that makes the extent overflow, and more
 * than 5e7 cells. `spacing` may be NULL (defaults). */
ZNA_API int zna_default_grid_size(const double *coords, int n_ind, const zna_grid_spacing *spacing,
                                  int *n_x, int *n_y, zna_error *error);

/* The default grid's positions: grid_x (n_x doubles) and grid_y (n_y), the
 * sizes zna_default_grid_size gives (others are refused). */
ZNA_API int zna_default_grid(const double *coords, int n_ind, const zna_grid_spacing *spacing,
                             double *grid_x, int n_x, double *grid_y, int n_y, zna_error *error);

/* Refuses a grid that no map can use: an empty axis ("the grid is empty"), a
 * position that is not finite or is given twice (the index of the second),
 * more than 5e7 cells and, when grid->mask is not NULL, a mask that admits no
 * cell. zna_map does not run it: hosts call it on the grids they make. */
ZNA_API int zna_check_grid(const zna_grid *grid, zna_error *error);

/* The corners of the samples' convex hull, counter-clockwise from the lowest
 * (x, y), without collinear points or repeats: `corners` holds 2*n_ind
 * doubles, written x0, y0, x1, y1, ...; *n_corners receives their number
 * (fewer than 3 when the samples lie on one line or at one point). */
ZNA_API int zna_convex_hull(const double *coords, int n_ind, double *corners, int *n_corners,
                            zna_error *error);

/* mask (n_x*n_y doubles): 1.0 for the cells whose grid point is inside the
 * samples' convex hull or on its edge (within 1e-12 of the square of the
 * largest coordinate of its corners), else 0.0. Samples on one line are
 * refused ("coords"). grid->mask is not read. */
ZNA_API int zna_hull_mask(const double *coords, int n_ind, const zna_grid *grid, double *mask,
                          zna_error *error);

/* mask (n_x*n_y doubles): 1.0 for the cells whose grid point lies within map
 * distance `distance` (finite, > 0) of a sample, else 0.0. */
ZNA_API int zna_near_mask(const double *coords, int n_ind, const zna_grid *grid, double distance,
                          double *mask, zna_error *error);

/* What a host's mask choice names. */
typedef enum zna_mask_rule {
  ZNA_MASK_OTHER = 0, /* none of these: the host's own mask (a file, a matrix) */
  ZNA_MASK_NONE = 1,  /* "none": every cell */
  ZNA_MASK_HULL = 2,  /* "hull": zna_hull_mask */
  ZNA_MASK_NEAR = 3   /* "near:D": zna_near_mask at distance D */
} zna_mask_rule;

/* Reads a mask choice: *rule receives a zna_mask_rule and, for "near:D",
 * *distance receives D, a C-locale decimal that must be finite and > 0
 * (refused as "mask" otherwise). */
ZNA_API int zna_parse_mask(const char *choice, int *rule, double *distance, zna_error *error);

/* The layers of a map, one per surface it writes. */
typedef enum zna_layer {
  ZNA_LAYER_SYSTEMIC = 0,     /* "systemic" */
  ZNA_LAYER_TRAIT = 1,        /* "trait-NAME" */
  ZNA_LAYER_ALLELE = 2,       /* "locus-NAME-allele-LABEL" */
  ZNA_LAYER_BAND_PRESENT = 3, /* "locus-NAME-present" */
  ZNA_LAYER_BAND_ABSENT = 4   /* "locus-NAME-absent" */
} zna_layer;

/* The name of a layer, which is also the stem of its files: NAME is
 * `variable` and LABEL `allele` (NUL-terminated; NULL reads as "" and neither
 * is read where the layer has none) with every byte other than A-Z, a-z, 0-9,
 * '.', '_' and '-' replaced by '_'. Writes the name, NUL-terminated, into
 * `name` (`capacity` bytes); *length (may be NULL) receives its length
 * without the NUL, also when `capacity` is too small, which is refused
 * ("name"). */
ZNA_API int zna_layer_name(int layer, const char *variable, const char *allele, char *name,
                           size_t capacity, size_t *length, zna_error *error);

/* ========================================================================
 * Bandwidth selection
 *
 * The bandwidth, or the neighbour count of the adaptive kernel, that
 * minimises a score pooled over every variable of the analysis: the count
 * (0, 1, 2) of every allele (codominant), the band-present indicator of every
 * locus (dominant), every trait (quantitative), or the one variable of a
 * ZNA_VARIABLE analysis. For each individual i and variable v, yhat_(-i)v is
 * the intercept of the local fit at i's position with the surfaces' Gaussian
 * weights, i (by default: i's whole site) left out:
 *   ZNA_CRITERION_CV:   CV = sum_i sum_v (y_iv - yhat_(-i)v)^2, not divided by n;
 *   ZNA_CRITERION_AICC: sum_v [n_v log(RSS_v / n_v) + n_v (n_v + tr L) / (n_v - 2 - tr L)],
 *                       RSS_v from the fits with nobody left out, n_v the
 *                       individuals that observe v, L the hat matrix of the
 *                       local intercept smoother; +Inf where n_v - 2 - tr L <= 0
 *                       or some RSS_v is 0. Variables with a single observed
 *                       value are left out of AICc (their RSS is rounding noise).
 * A missing observation is no target; as a predictor it counts as in the
 * surfaces: it adds nothing to the local sums, the fit a value of 0 would give
 * (a codominant genotype with one allele missing still counts its other one).
 * A bandwidth at which a fit (leave-out fit for CV, full fit for AICc) fails
 * the support rules scores +Inf, and the number of such fits is reported.
 *
 * The search: a log-spaced scan of `scan` bandwidths from half the smallest
 * distance between two distinct sites to the diagonal of the samples' extent,
 * then golden-section refinement of the bracket around the best scanned point
 * until it is narrower than `tolerance` relative to its best point. It never
 * stops because two scores are close, so a flat stretch or a second minimum
 * does not end it early. A best point at either end of the range gives the
 * flag ZNA_BANDWIDTH_AT_LOWER_END or ZNA_BANDWIDTH_AT_UPPER_END and no value:
 * the optimum may lie beyond the range. The neighbour count k runs from 3 to
 * the number of distinct sites (CV: one less, the left-out site is never its
 * own neighbour); every k is scored when there are at most 200 sites, else a
 * log-spaced scan of `scan` counts is refined by an integer golden section.
 * ======================================================================== */

typedef enum zna_criterion {
  ZNA_CRITERION_CV = 0,  /* leave-out cross-validation */
  ZNA_CRITERION_AICC = 1 /* pooled corrected Akaike criterion */
} zna_criterion;

typedef enum zna_leave_out {
  ZNA_LEAVE_OUT_SITE = 0,      /* individuals at identical coordinates leave together */
  ZNA_LEAVE_OUT_INDIVIDUAL = 1 /* one individual at a time; its site mates stay */
} zna_leave_out;

typedef enum zna_bandwidth_flag {
  ZNA_BANDWIDTH_OPTIMUM = 0,       /* an interior minimum: `value` holds it */
  ZNA_BANDWIDTH_AT_LOWER_END = 1,  /* the best point is the range's lower end */
  ZNA_BANDWIDTH_AT_UPPER_END = 2,  /* the best point is the range's upper end */
  ZNA_BANDWIDTH_NONE_SUPPORTED = 3 /* every point scored +Inf */
} zna_bandwidth_flag;

/* One evaluated point of a search. */
typedef struct zna_bandwidth_evaluation {
  double at;             /* the bandwidth, or the neighbour count */
  double score;          /* the criterion; +Inf where `unsupported` > 0 */
  long long unsupported; /* fits refused by the support rules (one per site, or per
                            individual with ZNA_LEAVE_OUT_INDIVIDUAL) */
  double trace;          /* tr(L) of the local intercept smoother */
} zna_bandwidth_evaluation;

typedef struct zna_bandwidth_options {
  size_t size;        /* sizeof(zna_bandwidth_options) */
  int criterion;      /* a zna_criterion; default ZNA_CRITERION_CV */
  int leave_out;      /* a zna_leave_out; default ZNA_LEAVE_OUT_SITE */
  int analysis;       /* ZNA_SYSTEMIC (default: pool every variable) or ZNA_VARIABLE
                         (see `selection`) */
  int variable;       /* ZNA_VARIABLE: the trait or locus, 1-based */
  int allele;         /* ZNA_VARIABLE, codominant: the allele code */
  int scan;           /* points of the first scan, >= 24; default 24 */
  double tolerance;   /* the bracket's final relative width, in (0, 1); default 1e-3 */
  double lower;       /* bandwidth range; 0 (default): half the smallest distance */
  double upper;       /*   between distinct sites, and the extent's diagonal */
  int min_neighbours; /* neighbour range; 0 (default): 3 */
  int max_neighbours; /*   and 0 (default): the largest count the sites allow */
  const zna_support_thresholds *support; /* NULL (default): the defaults */
  const zna_bandwidth_evaluation *known; /* NULL (default), or n_known points
                           already scored with these options by zna_bandwidth_score (on
                           other processes, say): a point of the search found here, its
                           `at` equal to the bit, is taken as it is instead of scored */
  long long n_known;                     /* rows of `known`; default 0 */
  const zna_selection *selection;        /* NULL (default): `analysis`, `variable` and
                                            `allele` above; else the variables pooled,
                                            those three unread but checked */
} zna_bandwidth_options;

/* Fills `options` with the defaults. */
#define zna_bandwidth_options_defaults(options) \
  zna_bandwidth_options_init((options), sizeof *(options))
ZNA_API int zna_bandwidth_options_init(zna_bandwidth_options *options, size_t size);

/* The outcome of a search. */
typedef struct zna_bandwidth_choice {
  size_t size;   /* sizeof(zna_bandwidth_choice) */
  double value;  /* the chosen bandwidth or count; NaN unless flag is OPTIMUM */
  int flag;      /* a zna_bandwidth_flag */
  int criterion; /* the zna_criterion used */
  int leave_out; /* the zna_leave_out used (CV) */
  int n_sites;   /* distinct sites of the samples */
  double lower;  /* the range searched: bandwidths, or neighbour counts */
  double upper;
  long long n_evaluated; /* rows written to `evaluations`, ascending in `at` */
} zna_bandwidth_choice;

/* Room the `evaluations` of a search of `n_ind` individuals need at most:
 * `options->scan` + 100 for a bandwidth, n_ind for a neighbour count
 * (`neighbours` non-zero). */
ZNA_API int zna_bandwidth_capacity(const zna_bandwidth_options *options, int n_ind, int neighbours,
                                   long long *capacity);

/* Chooses the fixed bandwidth. `evaluations` holds `capacity` rows (see
 * zna_bandwidth_capacity); every evaluated point is written there once,
 * ascending. Progress counts 1000 units per evaluation, the total growing if
 * the refinement takes longer than planned. Returns ZNA_OK (whatever the
 * flag), ZNA_ERR_ARGUMENT, ZNA_ERR_DATA (see zna_check_samples; fewer than two
 * distinct sites; no variable with two observed values), ZNA_ERR_NOMEM,
 * ZNA_ERR_THREADS or ZNA_ERR_CANCELLED. `options` and `run` may be NULL. */
ZNA_API int zna_choose_bandwidth(const zna_samples *samples, const zna_bandwidth_options *options,
                                 const zna_run_options *run, zna_bandwidth_choice *choice,
                                 zna_bandwidth_evaluation *evaluations, long long capacity,
                                 zna_error *error);

/* Chooses the neighbour count k of the adaptive kernel (zna_map_options'
 * `neighbours`), as zna_choose_bandwidth does; `at` and `value` are counts.
 * ZNA_ERR_DATA also when the sites allow no count of 3 or more. */
ZNA_API int zna_choose_neighbours(const zna_samples *samples, const zna_bandwidth_options *options,
                                  const zna_run_options *run, zna_bandwidth_choice *choice,
                                  zna_bandwidth_evaluation *evaluations, long long capacity,
                                  zna_error *error);

/* How sharply a search's scores pick their bandwidth (or count). */
typedef struct zna_bandwidth_flatness {
  size_t size;       /* sizeof(zna_bandwidth_flatness) */
  double tolerance;  /* in: relative to |best score|; default 0.01 */
  double lower;      /* the smallest `at` whose score lies within tolerance of the best */
  double upper;      /* the largest; upper / lower above 2 means the data do not pick a scale */
  double best_at;    /* the best-scored point, and the trace of its smoother: below 6 the */
  double best_trace; /*   fit is nearly one plane over the whole area (which has 3) */
  int flat;          /* upper > 2 lower */
  int nearly_global; /* best_trace < 6 */
} zna_bandwidth_flatness;

/* Fills `flatness` with the defaults. */
#define zna_bandwidth_flatness_defaults(f) zna_bandwidth_flatness_init((f), sizeof *(f))
ZNA_API int zna_bandwidth_flatness_init(zna_bandwidth_flatness *flatness, size_t size);

/* The flatness of the `n` evaluations of a search (zna_choose_bandwidth's or
 * zna_choose_neighbours', in any order). Returns ZNA_OK, ZNA_ERR_ARGUMENT or
 * ZNA_ERR_DATA when no evaluation has a finite score. */
ZNA_API int zna_bandwidth_flatness_of(const zna_bandwidth_evaluation *evaluations, long long n,
                                      zna_bandwidth_flatness *flatness, zna_error *error);

/* The points of the first scan of zna_choose_bandwidth (`neighbours` 0) or
 * zna_choose_neighbours (`neighbours` non-zero) with these samples and
 * options, ascending: independent of each other, unlike the refinement that
 * follows, so they can be scored at once, anywhere. `points` holds `capacity`
 * doubles (zna_bandwidth_capacity's count is enough); `*n_points` gets the
 * count written. Scored by zna_bandwidth_score and handed to the search as
 * `known`, they leave it only the refinement, with the same result. Returns
 * the statuses of the search's own checks. */
ZNA_API int zna_bandwidth_scan(const zna_samples *samples, const zna_bandwidth_options *options,
                               int neighbours, double *points, long long capacity,
                               long long *n_points, zna_error *error);

/* The next point the search of zna_choose_bandwidth (`neighbours` 0) or
 * zna_choose_neighbours (non-zero) would score with these options: the first
 * it asks for that `options->known` does not hold goes to `*point`, with
 * `*needed` 1; `*needed` is 0 (and `*point` NaN) when `known` holds every
 * point the search asks for. Nothing is scored. The refinement compares
 * scores only, so with made-up scores in `known` (lower, or higher, than the
 * best so far) a caller learns which points it asks for after each outcome,
 * and can score them at once, ahead of the search. Returns the statuses of
 * the search's own checks. */
ZNA_API int zna_bandwidth_next(const zna_samples *samples, const zna_bandwidth_options *options,
                               int neighbours, double *point, int *needed, zna_error *error);

/* The score of one kernel: the bandwidth `bandwidth` when `neighbours` is 0,
 * else the adaptive kernel of `neighbours` neighbours (at most the number of
 * distinct sites; one less for CV). Returns the statuses of
 * zna_choose_bandwidth. */
ZNA_API int zna_bandwidth_score(const zna_samples *samples, const zna_bandwidth_options *options,
                                double bandwidth, int neighbours, const zna_run_options *run,
                                zna_bandwidth_evaluation *evaluation, zna_error *error);

/* ========================================================================
 * Permutation significance
 *
 * Is a boundary real? Whole individuals, with all their observations, are
 * permuted over the fixed sampling locations (freely, or only among the
 * individuals of the same stratum), and each tested cell's statistic is
 * recomputed under every permutation: the systemic value for ZNA_SYSTEMIC, the
 * variable's magnitude for ZNA_VARIABLE (band present for a dominant locus).
 * The bandwidth, the kernel and the support of every cell stay those of the
 * observed sample (the adaptive kernel's too: each cell keeps its own
 * bandwidth). The tested cells are those zna_map gives a value
 * (status ZNA_CELL_VALUE); every other cell keeps its status and NaN.
 *
 * Per cell, with m permutations and b of them at or above the observed value:
 *   p      = (b + 1) / (m + 1), never 0;
 *   p_fwer = single-step max-T: each cell's statistic is studentised by its
 *            own permutation mean and standard deviation, and p_fwer is the
 *            share of the m permutation maxima of that studentised statistic
 *            over all tested cells (plus the observed sample) at or above the
 *            cell's observed one. global_p, for "a boundary anywhere", is the
 *            p_fwer of the largest observed studentised statistic. A cell
 *            whose statistic does not vary over the permutations counts 0
 *            where it equals its mean and +-infinity elsewhere; one whose
 *            moments are not finite is never significant (p_fwer 1);
 *   q      = Benjamini-Hochberg q-value over the tested cells, monotone in p,
 *            capped at 1, never rounded.
 * The moments are formed in two passes over the same permutations (moments,
 * then maxima). The second reads the statistics the first kept for a tile of
 * cells when they fit in 16 MiB per thread, and regenerates the permutations
 * otherwise; the maxima are counted against every cell as they come, 32768
 * permutations at a time, so the library's memory does not grow with m.
 *
 * Permutation k (1..m) is derived from (seed, k) alone, so results are the
 * same bits for any thread count, tile size or split into parts. The
 * generator, "splitmix64-fisher-yates-v1" (the name written to `generator`;
 * any change below needs a new name), in unsigned 64-bit arithmetic modulo
 * 2^64:
 *   mix(z)         = the SplitMix64 output function of the state z:
 *                    z += 0x9e3779b97f4a7c15; z ^= z >> 30;
 *                    z *= 0xbf58476d1ce4e5b9; z ^= z >> 27;
 *                    z *= 0x94d049bb133111eb; z ^= z >> 31; the result is z
 *   key(k)         = mix(mix(seed) + k)
 *   draw(k, i, t)  = mix(key(k) + t * 2^32 + i)
 *   below(k, i, b) = Lemire's multiply-and-reject: for t = 0, 1, ... the
 *                    128-bit product P = draw(k, i, t) * b, until the low 64
 *                    bits of P are at least 2^64 mod b; then the high 64 bits
 *                    of P, uniform in [0, b)
 * Each stratum (all individuals when `strata` is NULL) lists its members'
 * indices in ascending order, L[0] < ... < L[s-1]. From source[l] = l for
 * every individual l, Fisher-Yates runs for p = s-1 down to 1: j =
 * below(k, L[p], p + 1), then source[L[p]] and source[L[j]] swap. In
 * permutation k the observations of individual source[l] stand at the
 * location of individual l. A table of permutations written from this text
 * alone (tests/fixtures/permutations in the source tree) pins it.
 *
 * Free permutation destroys every spatial structure, isolation by distance
 * included: under isolation by distance it flags boundaries everywhere. Use
 * strata (regions, years) to keep broad structure out of the null.
 *
 * The concordance null (null_model ZNA_NULL_CONCORDANCE) asks instead
 * whether the loci change together: a barrier moves every locus at one
 * place, isolation by distance moves unlinked loci independently. It keeps
 * each locus's own spatial pattern and breaks only the alignment between
 * loci. Each variable v (an allele, a band state, a trait) has at each
 * tested cell c its gradient magnitude m_v(c) and its noise scale s_v(c) =
 * sd_v sqrt(|r_x,v|^2 + |r_y,v|^2), with sd_v and the operator rows r of
 * zna_surfaces.noise_scaled, and g_v(c) = m_v(c)^2 - s_v(c)^2, its squared
 * gradient less the noise the sampling adds at c. A locus l (a codominant
 * locus's alleles, a dominant locus's two bands, or a trait) at cell c, with
 * its gradients taken from cell c', has the value
 *   u_l(c' -> c) = sum_{v in l} sqrt(max(g_v(c') + s_v(c)^2, 0)) /
 *                  sum_{v in l} s_v(c)
 * (0 where the denominator is 0: a locus monomorphic among the observed), so
 * that the cell that receives a gradient adds its own noise and divides by
 * its own scale: moving the noise-scaled magnitudes themselves would carry
 * each cell's precision with them, and well-sampled cells would look
 * concordant wherever loci carry real gradients. u_l(c -> c) is the
 * noise-scaled magnitude of l up to rounding. Loci are grouped into blocks
 * (`locus_blocks`; by default each locus or trait its own), and the statistic
 * is T(c) = sum_B sum_{l in B} u_l in ascending B and l, every sum from 0.0;
 * the observed statistic is T with c' = c, not the magnitude surface. In
 * replicate k each block's gradients are moved on their own on the n_x x n_y
 * grid taken as a torus: cell (i, j) takes them from cell (i', j'), i' =
 * ((flip_x ? n_x-1-i : i) + dx) mod n_x and j' = ((flip_y ? n_y-1-j : j) + dy)
 * mod n_y; when (i', j') is not tested, from a tested cell drawn uniformly.
 * The generator, "splitmix64-torus-v1", with mix, key and Lemire's method as above:
 *   bkey(k, B)     = mix(key(k) + B), B = 0, 1, ... the block in locus order
 *   below'(K, i, b) = below with draw(k, i, t) replaced by mix(K + t * 2^32 + i)
 *   dx = below'(bkey, 0, n_x); dy = below'(bkey, 1, n_y);
 *   f = mix(bkey + 2): flip_x = bit 0 of f, flip_y = bit 1 of f;
 *   the drawn cell: the tested cells listed in cell order (i + n_x j
 *   ascending), the one at below'(bkey, 3 + i + n_x j, their number).
 * A table written from this text alone (tests/fixtures/permutations) pins it.
 * Cost: a fit once per test (one map pass with each variable's magnitude and
 * its noise scale, on the run's threads), then per replicate one square root
 * per variable and tested cell, with no remapping. Memory beyond the free
 * test's: (2 x variables + loci) x tested cells doubles, and an int per grid
 * cell. On the simulated landscapes of scripts/calibrate-nulls it is
 * calibrated under isolation by distance and powerful at contact zones, but
 * where every locus follows its own smooth field it flags the edge of the
 * sampled area too often (README, "Is a boundary real?"), which is why it is
 * not the default. It refuses strata, a single variable (fewer than two loci, traits or
 * blocks) and grids of more than 2^32 - 3 cells. Linked loci (dense SNP panels)
 * move together and belong in one block.
 * ======================================================================== */

/* Null models of zna_permutation_options.null_model. */
#define ZNA_NULL_FREE 0        /* individuals permuted over the locations */
#define ZNA_NULL_CONCORDANCE 1 /* blocks of loci displaced on the grid's torus */

typedef struct zna_permutation_options {
  size_t size;             /* sizeof(zna_permutation_options) */
  long long permutations;  /* m >= 1; default 999 */
  uint64_t seed;           /* default 1 */
  const int *strata;       /* NULL (default): free; else n_ind ints, individuals
                              exchanged only among equal values */
  int null_model;          /* ZNA_NULL_FREE (default) or ZNA_NULL_CONCORDANCE */
  const int *locus_blocks; /* concordance: NULL (default), each locus or trait a
                              block; else one label per locus or trait, equal
                              labels a block of consecutive loci */
  double cluster_z;        /* u of the boundary objects (zna_boundary_objects), finite;
                              default 3; read only with outputs.largest_masses */
} zna_permutation_options;

/* Fills `options` with the defaults (999 permutations, seed 1, no strata,
 * the free null, cluster_z 3). */
#define zna_permutation_options_defaults(options) \
  zna_permutation_options_init((options), sizeof *(options))
ZNA_API int zna_permutation_options_init(zna_permutation_options *options, size_t size);

/* Caller-allocated outputs and the scalars the test writes. */
typedef struct zna_permutation_outputs {
  size_t size;                 /* sizeof(zna_permutation_outputs) */
  double *p;                   /* required: n_x*n_y, NaN where status != 0 */
  double *p_fwer;              /* required: n_x*n_y, likewise */
  double *q;                   /* required: n_x*n_y, likewise */
  double *null_maxima;         /* optional (NULL): null_maxima_count doubles, the
                                  maximum studentised statistic of permutation k at
                                  k - 1; the only part of the outputs that grows
                                  with m */
  double observed_maximum;     /* written: the largest observed studentised statistic */
  double global_p;             /* written: family-wise p of "a boundary anywhere" */
  long long tested_cells;      /* written: cells with a value, the family tested */
  const char *generator;       /* written: the generator's name, a static string */
  double *studentised;         /* optional (NULL): n_x*n_y, each tested cell's observed
                                  statistic studentised by its permutation mean and
                                  standard deviation (NaN if those are not finite),
                                  NaN where status != 0 */
  long long null_maxima_count; /* 0 (default): null_maxima holds all m; else the
                                  first 1..m permutations' maxima alone (a
                                  picture of the null needs no more) */
  double *largest_masses;      /* optional (NULL): m doubles, the mass of the largest
                                  boundary object of permutation k at k - 1 (0 when
                                  none of its cells reaches cluster_z), what
                                  zna_boundary_objects weighs objects against */
  /* Optional (NULL): called on the calling thread for k = 1..m in order, with
   * the tested cells of permutation k whose studentised statistic is at least
   * cluster_z, `count` grid indices in ascending order and their z: what a
   * part of a grid hands zna_permutation_combine for the objects. */
  void (*raised_cells)(void *user, long long k, const long long *cells, const double *z,
                       long long count);
  void *raised_user; /* passed to raised_cells */
  /* Optional (NULL): the boundary objects of the tested map, as
   * zna_boundary_objects describes them, with cluster_z of the options and
   * without an array of m masses (each permutation's largest is counted
   * against the objects as it comes). Of *boundaries only alpha, objects,
   * capacity, object_size and object_of_cell are read; ceil(n_x/2)*ceil(n_y/2)
   * objects is room for any map. Defined after this struct. */
  struct zna_boundaries *boundaries;
} zna_permutation_outputs;

/* Fills `outputs` with the defaults (all NULL, scalars 0). */
#define zna_permutation_outputs_defaults(outputs) \
  zna_permutation_outputs_init((outputs), sizeof *(outputs))
ZNA_API int zna_permutation_outputs_init(zna_permutation_outputs *outputs, size_t size);

/* Maps the samples exactly as zna_map does (writing `surfaces`), then runs the
 * permutation test over the cells with a value. Progress counts permutation
 * passes: 2m in all; run->tile_cells, when not 0, is the number of tested
 * cells per tile (by default one tile per thread, within the memory below).
 * Memory beyond zna_map's, none of it growing with m: per worker thread the
 * slope operators of one tile of cells (about 8 MiB), one chunk of permuted
 * observations (about 128 KiB, or one locus or trait if larger), the tile's
 * kept statistics (at most 16 MiB) and min(m, 32768) doubles of maxima;
 * shared, n_ind ints per data column, min(m, 32768) doubles and about ten
 * numbers per cell. The second pass runs in batches of 32768 permutations,
 * each tile's operators built again for each batch after the first. Returns
 * ZNA_OK, ZNA_ERR_ARGUMENT, ZNA_ERR_DATA (also when no cell has a value),
 * ZNA_ERR_NOMEM, ZNA_ERR_THREADS or ZNA_ERR_CANCELLED; on any of them the
 * outputs hold nothing meaningful. `permutation` and `run` may be NULL. */
ZNA_API int zna_permutation_test(const zna_samples *samples, const zna_grid *grid,
                                 const zna_map_options *options,
                                 const zna_permutation_options *permutation,
                                 const zna_run_options *run, zna_surfaces *surfaces,
                                 zna_permutation_outputs *outputs, zna_error *error);

/* The test of a grid run in parts: each part a set of its cells (bands of
 * rows, say, each on another process) tested by zna_permutation_test on its
 * own, with the samples, options, permutations, seed and strata of the whole
 * grid. A cell's p and studentised statistic depend on that cell and the
 * permutations alone, so every part gives its cells' values exactly; what
 * spans the grid (p_fwer, global_p, q) follows from them and from each
 * part's null_maxima. A part without tested cells has no maxima to give.
 * Free null only: a concordance replicate takes each cell's values from
 * anywhere on the whole grid, which a part does not see. */
typedef struct zna_permutation_parts {
  size_t size;               /* sizeof(zna_permutation_parts) */
  long long permutations;    /* m >= 1, that of every part */
  long long cells;           /* n_x*n_y of the whole grid, >= 1 */
  const int32_t *status;     /* cells: the whole grid's statuses; the tested
                                cells are those with ZNA_CELL_VALUE */
  const double *p;           /* cells: each tested cell's p from its part */
  const double *studentised; /* cells: each tested cell's `studentised` from its part */
  long long n_parts;         /* parts whose maxima follow, >= 1 */
  const double *maxima;      /* m*n_parts: part b's null_maxima at b*m */
  /* For outputs.largest_masses (else not read): every part's raised cells
   * (zna_permutation_outputs.raised_cells), all n_parts parts' (those with
   * maxima, in the same order), each part's permutations k = 1..m in order. */
  int n_x;                        /* columns of the whole grid, dividing `cells` */
  double cluster_z;               /* u, that of every part */
  const long long *raised_counts; /* m*n_parts: part b's count of permutation k at b*m + k - 1 */
  const long long *raised_cells;  /* the counts' sum: grid indices, part after part */
  const double *raised_z;         /* likewise, their z */
} zna_permutation_parts;

/* Fills `parts` with the defaults (all NULL, counts 0). */
#define zna_permutation_parts_defaults(parts) zna_permutation_parts_init((parts), sizeof *(parts))
ZNA_API int zna_permutation_parts_init(zna_permutation_parts *parts, size_t size);

/* Writes into `outputs` what zna_permutation_test would have written for the
 * whole grid, the same bits: p (copied; `outputs->p` may be `parts->p`),
 * p_fwer, q, the optional null_maxima, studentised and largest_masses (an
 * object may span parts: its permutations' groups are formed over the parts'
 * raised cells together), observed_maximum, global_p, tested_cells and
 * generator. Returns ZNA_OK, ZNA_ERR_ARGUMENT
 * (naming the field: also a tested cell whose p no test of m permutations
 * gives, which a part that missed the cell leaves), ZNA_ERR_DATA when no cell
 * is tested, or ZNA_ERR_NOMEM. */
ZNA_API int zna_permutation_combine(const zna_permutation_parts *parts,
                                    zna_permutation_outputs *outputs, zna_error *error);

/* The Monte Carlo error of a test: how far its family-wise p-values, and the
 * share of cells they find significant, would move with another draw of m
 * permutations. */
typedef struct zna_monte_carlo {
  size_t size;           /* sizeof(zna_monte_carlo) */
  double alpha;          /* in: the level, in (0, 1); default 0.05 */
  int groups;            /* in: groups of the delete-a-group jackknife, >= 2; default 10 */
  double se_at_alpha;    /* sqrt(alpha (1 - alpha) / m): the standard error of a p_fwer at alpha */
  long long near_alpha;  /* cells with |p_fwer - alpha| <= 2 sqrt(p_fwer (1 - p_fwer) / m),
                            which another seed may put on the other side of alpha */
  long long tested;      /* cells with a p_fwer */
  long long significant; /* of them, p_fwer < alpha */
  double share_se;       /* the jackknife standard error of significant / tested: the
                            permutations in `groups` runs of consecutive k, each left out
                            in turn (p_fwer = (1 + b) / (m + 1) with b maxima at or above a
                            cell's statistic becomes (1 + b - the group's members among the
                            b largest maxima) / (m - m_g + 1)), and the shares' spread
                            sqrt((G - 1) / G sum (s_g - mean)^2); 0 with fewer than
                            `groups` permutations */
} zna_monte_carlo;

/* Fills `mc` with the defaults. */
#define zna_monte_carlo_defaults(mc) zna_monte_carlo_init((mc), sizeof *(mc))
ZNA_API int zna_monte_carlo_init(zna_monte_carlo *mc, size_t size);

/* The Monte Carlo error of a test from the p_fwer of its `cells` cells (NaN
 * where untested) and the maxima of all its m permutations in their order
 * (zna_permutation_outputs.null_maxima with null_maxima_count 0 or m), or
 * NULL when they were not kept: then share_se is NaN.
 * Returns ZNA_OK, ZNA_ERR_ARGUMENT (naming the field) or ZNA_ERR_NOMEM. */
ZNA_API int zna_monte_carlo_error(const double *p_fwer, long long cells, const double *maxima,
                                  long long m, zna_monte_carlo *mc, zna_error *error);

/* ========================================================================
 * Boundary objects
 *
 * A boundary as one object rather than cells: the 8-connected groups of
 * tested cells whose studentised statistic z (zna_permutation_outputs.
 * studentised) is at least u, each weighed by its mass, the sum of z - u over
 * its cells in ascending cell order. Permutation k forms its groups the same
 * way, from each cell's permuted statistic studentised by that cell's
 * permutation mean and sd (as for p_fwer), with the same u; the test records
 * the mass of each permutation's largest group when asked for
 * `largest_masses` (memory beyond the test: a bit per cell and permutation of
 * a batch of 32768, and the z of the cells at or above u). An object's
 *   p = (1 + #{k: largest mass of permutation k >= the object's mass}) / (m + 1),
 * family-wise over the map, as cluster-mass inference in brain mapping.
 * ======================================================================== */

/* One object, as zna_boundary_objects describes it. Distances and areas are in
 * the grid's units; fields are only ever appended (see object_size). */
typedef struct zna_boundary_object {
  long long id;          /* 1, 2, ...: by decreasing mass, ties by the smaller first_cell */
  long long first_cell;  /* its smallest cell index i + n_x*j */
  long long cells;       /* its number of cells */
  long long cells_fwer;  /* of them, cells with p_fwer < alpha */
  long long cells_q;     /* of them, cells with q < alpha */
  double mass;           /* sum of z - u over its cells */
  double p;              /* family-wise p of its mass, as above */
  double area;           /* sum of its cells' areas (zna_boundaries) */
  double diameter;       /* largest distance between two of its cell centres */
  double mean_magnitude; /* mean of the map's magnitude over its cells */
  double max_magnitude;  /* largest magnitude */
  double mean_z;         /* mean z */
  double max_z;          /* largest z */
  double direction;      /* axial mean of the gradient axis (angles doubled), degrees
                            in [0, 180) from east, as the crest lines' */
  double centre_x;       /* mean position of its cell centres, where a picture */
  double centre_y;       /* can label it */
  int top_variables[5];  /* the loci or traits (0-based, in the analysed order)
                            with the largest shares of the object's systemic
                            sum, largest first, ties by the smaller index; -1
                            beyond the number of variables, for a single
                            variable's map, and until zna_permutation_test or
                            zna_boundary_variables writes them */
  double top_shares[5];  /* their shares: the sum over the object's cells of the
                            variable's magnitudes (a codominant locus's alleles,
                            a dominant locus's two band states) over that of
                            every variable; NaN where top_variables is -1 */
} zna_boundary_object;

/* The objects of a tested map: inputs, then what the call writes. */
typedef struct zna_boundaries zna_boundaries;
struct zna_boundaries {
  size_t size;                  /* sizeof(zna_boundaries) */
  double cluster_z;             /* u, finite: that of the test; default 3 */
  double alpha;                 /* the level of cells_fwer and cells_q, in (0, 1); default 0.05 */
  const double *magnitude;      /* required: n_x*n_y, zna_surfaces.magnitude */
  const double *angle;          /* required: n_x*n_y, zna_surfaces.angle */
  int doubled_angle;            /* 1: `angle` is twice the axis angle (a single
                                   variable's map); 0 (default): the axis angle
                                   (a systemic map) */
  const double *studentised;    /* required: n_x*n_y, as the test wrote them */
  const double *p_fwer;         /* required: likewise */
  const double *q;              /* required: likewise */
  const double *largest_masses; /* required: the test's `largest_masses` */
  long long permutations;       /* m >= 1, that of the test */
  zna_boundary_object *objects; /* optional (NULL): `capacity` objects, the largest
                                   first; objects beyond it are counted only */
  long long capacity;           /* >= 0 */
  size_t object_size;           /* sizeof(zna_boundary_object) as the caller compiled
                                   it: each object is written in that many bytes */
  int32_t *object_of_cell;      /* optional (NULL): n_x*n_y, each cell's object id,
                                   0 outside every object */
  long long count;              /* written: Ns, the number of objects */
  long long singletons;         /* written: N1, objects of a single cell */
  double largest_mass;          /* written: the largest object's mass, 0 without one */
  double largest_mass_p;        /* written: its p, 1 without an object */
};

/* Fills `boundaries` with the defaults (u 3, alpha 0.05, object_size
 * sizeof(zna_boundary_object), everything else NULL or 0). */
#define zna_boundaries_defaults(boundaries) zna_boundaries_init((boundaries), sizeof *(boundaries))
ZNA_API int zna_boundaries_init(zna_boundaries *boundaries, size_t size);

/* Finds and describes the boundary objects of a map tested by
 * zna_permutation_test. A cell spans half way to the neighbouring positions
 * on each axis (at an axis's end, as far out as in; an axis of one position
 * takes the other axis's first spacing as its width, 1 when both have one),
 * as the cells' outlines of zonaris-map do; its area is the product of the
 * widths. Returns ZNA_OK,
 * ZNA_ERR_ARGUMENT (naming the field) or ZNA_ERR_NOMEM. */
ZNA_API int zna_boundary_objects(const zna_grid *grid, zna_boundaries *boundaries,
                                 zna_error *error);

/* Writes top_variables and top_shares of the objects of `boundaries` (as
 * zna_boundary_objects left them: objects, count, object_of_cell required)
 * from the samples and the map options the tested map was made with, as
 * zna_permutation_test writes them for its own objects. Returns ZNA_OK,
 * ZNA_ERR_ARGUMENT (naming the field) or ZNA_ERR_NOMEM. */
ZNA_API int zna_boundary_variables(const zna_samples *samples, const zna_grid *grid,
                                   const zna_map_options *options, zna_boundaries *boundaries,
                                   zna_error *error);

#ifdef __cplusplus
}
#endif

#endif /* ZONARIS_ANALYSIS_H */
