#pragma once
// A small library of dense matrices of doubles with LU decomposition, inverse and solve.
//
// A matrix handle points to an array of row pointers; row i is a separate array of doubles, so
// element (i, j) is m[i][j]. The row and column counts are kept in the same allocation, just
// before the row pointers (read them with matRows and matCols); callers pass only the handle.
// Matrices belong to whoever created them and are released with matFree; no routine resizes one.
// Errors are written to the standard error stream and reported by a null handle.
//
// A permutation vector is an n x 1 matrix whose element [i][0] holds a row number as a double.

#include <cstddef>

namespace pyxtar {

using Matrix = double**;

// Row and column counts of a handle (0 for null).
int matRows(const double* const* m);
int matCols(const double* const* m);

// Allocates the header with the row pointers, then every row; values are unset. On a failed
// allocation (or a negative size) it writes "mat: malloc error", frees what it had allocated
// and answers null.
Matrix matAlloc(int rows, int cols);

// matAlloc, then matFill with fill: -1 leaves the values unset, 0 zero, 1 identity (1.0 where
// i == j, also for non-square shapes).
Matrix matCreate(int rows, int cols, int fill);

// type 0 sets every element to 0.0, type 1 makes the identity, any other type changes nothing.
// Answers m.
Matrix matFill(Matrix m, int type);

// Frees every row and the header; 0 for null, else 1.
int matFree(Matrix m);

// A new matrix of the same shape and values, or null.
Matrix matCopy(const double* const* m);

// dst[i][dstCol] = src[i][srcCol] for every row i of dst; answers dst. Rows missing in src and
// columns outside either matrix are left alone.
Matrix matCopyColumn(Matrix dst, const double* const* src, int dstCol, int srcCol);

// Writes the message of an error code to the standard error stream: 1 "mat: malloc error",
// 2 "mat: fileopen error", 3 "fgetmat: matrix read error"; other codes write nothing. Answers
// null.
Matrix matError(int code);

// LU decomposition of the square matrix a in place with partial pivoting through the
// permutation vector p (n x 1, n = columns of a); rows are addressed through p and never moved.
// Answers the number of row exchanges, or -1 when a pivot is exactly 0.0 (or when a is not
// square or p is too short).
int matLuDecompose(Matrix a, Matrix p);

// Solves lu * x = b for one right-hand side (b is n x 1 and is changed), writing x into column
// col of x. Answers x, or null when the shapes or the permutation do not fit.
Matrix matLuSubstitute(const double* const* lu, Matrix b, Matrix x, const double* const* p,
                       int col);

// The inverse of the square matrix a (a unchanged), or null when a is singular (an exactly zero
// pivot), not square, or memory runs out.
Matrix matInverse(const double* const* a);

// The solution x (n x 1) of a * x = b (a and b unchanged), or null when the decomposition fails,
// the shapes do not fit, or memory runs out.
Matrix matSolve(const double* const* a, const double* const* b);

// For tests only: replace the allocation and release functions of this library (null restores
// malloc and free).
void matSetAllocatorForTesting(void* (*allocate)(std::size_t), void (*release)(void*));

}  // namespace pyxtar
