/* The public header compiles as strict C99, and every entry point has the
 * parameter list hosts are written against: each address is assigned to a
 * pointer of the exact type, so a drifted signature fails to compile. */
#include "zonaris.h"

#include <stdio.h>
#include <stdlib.h>

/* Functions with one parameter list share a typedef, so that they can sit in one array below; the
   lists used once are spelled out in main. */
typedef double* (*product_fn)(const double*, const int*, const int*, const double*, const int*,
                              const int*);
typedef double* (*summary_fn)(const double*, const int*, const int*, const double*);
typedef void (*wombling_fn)(const double*, const double*, const int*, const int*, const double*,
                            const int*, const double*, const int*, const double*, const double*,
                            double*, double*);

int main(void) {
  /* Taking these addresses also makes the link depend on a definition of each function, not just
     on its declaration in the header. */
  product_fn products[] = {produit, produit_restr};
  summary_fn summaries[] = {systemic_quantit, systemic_aflp};
  wombling_fn gaussian[] = {wombling_quantit, wombling_aflp};
  double* (*transposed)(const double*, const int*, const int*, const double*) = produit_diag_transp;
  /* The matrix parameter has no const, unlike those of produit: the type lets inverse write to it,
     so a host must pass memory it can afford to have changed. */
  double* (*invert)(double*, const int*, const int*) = inverse;
  double* (*design)(const double*, const int*, const double*, const double*) = calc_X;
  double* (*design_raw)(const double*, const int*) = calc_X_ps;
  double* (*gaussian_weights)(const double*, const int*, const double*, const double*,
                              const double*) = calc_W;
  /* Three ints pass by value here while the count passes by pointer. A host that calls through a
     foreign interface has to follow this mix exactly. */
  double* (*distance_weights)(const double*, const int*, int, int, const double*, int) = calc_W_rg;
  double (*angle_of)(double, double) = direction;
  double* (*codominant)(const double*, const int*, const int*, int, const int*, const double*) =
      systemic_codo;
  void (*codo)(const double*, const double*, const int*, const int*, const int*, const double*,
               const int*, const double*, const int*, const double*, const double*, double*,
               double*) = wombling_codo;
  /* Compared with wombling_fn, this list has one more const double* ahead of the integers;
     wombling_codo has one more const int* instead, and wombling_codo_rg has both. */
  void (*aflp_rg)(const double*, const double*, const double*, const int*, const int*,
                  const double*, const int*, const double*, const int*, const double*,
                  const double*, double*, double*) = wombling_aflp_rg;
  void (*codo_rg)(const double*, const double*, const double*, const int*, const int*, const int*,
                  const double*, const int*, const double*, const int*, const double*,
                  const double*, double*, double*) = wombling_codo_rg;
  /* The writable pointers come first in the allelic drivers, whereas the wombling drivers take
     them last. */
  void (*allelic_quantit)(double*, double*, const double*, const double*, const double*, const int*,
                          const double*, const double*, const int*, const int*, const int*,
                          const double*) = systemic_allelic_quantit;
  void (*allelic_codom)(double*, double*, const double*, const double*, const double*, const int*,
                        const int*, const double*, const double*, const int*, const int*,
                        const int*, const double*) = systemic_allelic_codom;
  /* Four writable pointers lead here, against two in the quantit and codom forms. */
  void (*allelic_dom)(double*, double*, double*, double*, const double*, const double*,
                      const double*, const int*, const double*, const double*, const int*,
                      const int*, const int*, const double*) = systemic_allelic_dom;
  void (*allelic_codom_rg)(double*, double*, const double*, const double*, const double*,
                           const double*, const int*, const int*, const double*, const double*,
                           const int*, const int*, const int*, const double*) =
      systemic_allelic_codom_rg;
  void (*allelic_dom_rg)(double*, double*, double*, double*, const double*, const double*,
                         const double*, const double*, const int*, const double*, const double*,
                         const int*, const int*, const int*, const double*) =
      systemic_allelic_dom_rg;
  /* The casts take the addresses of the variables, not of the functions, because ISO C defines no
     conversion from a function pointer to void*. Listing them counts as a use of each; angle_of is
     left out since it is called below. */
  const void* all[] = {(const void*)products,
                       (const void*)summaries,
                       (const void*)gaussian,
                       (const void*)&transposed,
                       (const void*)&invert,
                       (const void*)&design,
                       (const void*)&design_raw,
                       (const void*)&gaussian_weights,
                       (const void*)&distance_weights,
                       (const void*)&codominant,
                       (const void*)&codo,
                       (const void*)&aflp_rg,
                       (const void*)&codo_rg,
                       (const void*)&allelic_quantit,
                       (const void*)&allelic_codom,
                       (const void*)&allelic_dom,
                       (const void*)&allelic_codom_rg,
                       (const void*)&allelic_dom_rg};
  int rows = 2;
  const double a[4] = {1, 3, 2, 4};
  double* square = products[0](a, &rows, &rows, a, &rows, &rows);
  /* The null check comes first, so && stops before a failed product is read. By columns the square
     is 1*1 + 2*3 = 7, 3*1 + 4*3 = 15, 1*2 + 2*4 = 10 and 22. Index 17 is the last of the 18
     entries in all and must follow the list if it shrinks. */
  int ok = square != NULL && square[0] == 7 && square[1] == 15 && square[2] == 10 &&
           square[3] == 22 && angle_of(0.0, 1.0) == 3.1415926 && all[17] != NULL;
  /* ok already holds the comparison, so the memory can go; free accepts the null of a failed
     product. */
  free(square);
  puts(ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
  return ok ? 0 : 1;
}
