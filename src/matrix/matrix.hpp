// Matrix kernel: dense column-major products and Gauss-Jordan inversion.
#ifndef ZONARIS_SRC_MATRIX_MATRIX_HPP
#define ZONARIS_SRC_MATRIX_MATRIX_HPP

namespace zonaris::matrix {

// a (rows_a x cols_a) times b (rows_b x cols_b); zeros when the inner sizes
// differ; nullptr on a negative size or no memory.
double* product(const double* a, int rows_a, int cols_a, const double* b, int rows_b,
                int cols_b) noexcept;

// Rows 1 and 2 of a*b, 2 x cols_b; zeros when the inner sizes differ or a has
// fewer than 3 rows.
double* product_rows_1_2(const double* a, int rows_a, int cols_a, const double* b, int rows_b,
                         int cols_b) noexcept;

// x^T diag(w), cols x rows.
double* product_diag_transposed(const double* x, int rows, int cols, const double* w) noexcept;

// Inverse of the n x n matrix a (overwritten); the identity when singular.
double* inverse(double* a, int rows, int cols) noexcept;

}  // namespace zonaris::matrix

#endif
