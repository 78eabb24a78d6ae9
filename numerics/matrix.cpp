/*
 * Dense matrices are built as one block holding the counts and the row pointers, plus one block
 * per row, all through a replaceable allocation pair, so matRows, matCols and matFree find the
 * counts by stepping back from the handle. matLuDecompose factors a square matrix in place and
 * records the row order only in a permutation vector. matLuSubstitute solves one right-hand side
 * against that factorization. matInverse and matSolve copy their inputs, decompose once and
 * substitute once per wanted column, and any routine that fails releases what it allocated and
 * answers null.
 */
#include "numerics/matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pyxtar {
namespace {

// Header block layout: the two counts, then the row pointers.
struct Header {
  int rows;
  int cols;
};
// The row pointers start right after the Header in the same block, so its size must keep them
// aligned; headerOf and blockOf step back exactly sizeof(Header) bytes from the handle.
static_assert(sizeof(Header) % alignof(double*) == 0, "row pointers must follow the counts aligned");

// Every header and row block goes through these two pointers, which matSetAllocatorForTesting
// swaps.
void* (*allocateBlock)(std::size_t) = std::malloc;
void (*releaseBlock)(void*) = std::free;

const Header* headerOf(const double* const* m) {
  return reinterpret_cast<const Header*>(reinterpret_cast<const char*>(m) - sizeof(Header));
}

void* blockOf(Matrix m) { return reinterpret_cast<char*>(m) - sizeof(Header); }

// Row number held in a permutation vector, or -1 when it is not one of 0 .. n-1.
int permutedRow(const double* const* p, int i, int n) {
  const double value = p[i][0];
  // The negated test also rejects NaN; a fractional value is truncated, so 2.7 with n = 3 reads as
  // row 2.
  if (!(value >= 0.0 && value < n)) return -1;
  return static_cast<int>(value);
}

bool isPermutation(const double* const* p, int n) {
  // A vector longer than n is accepted; only entries 0 .. n-1 are read, and each is checked for
  // its range alone.
  if (p == nullptr || matRows(p) < n || matCols(p) < 1) return false;
  for (int i = 0; i < n; ++i)
    if (permutedRow(p, i, n) < 0) return false;
  return true;
}

// Frees every handle given (null ones are skipped) and answers null.
Matrix freeAll(Matrix a, Matrix b = nullptr, Matrix c = nullptr, Matrix d = nullptr) {
  matFree(a);
  matFree(b);
  matFree(c);
  matFree(d);
  return nullptr;
}

}  // namespace

int matRows(const double* const* m) { return m == nullptr ? 0 : headerOf(m)->rows; }

int matCols(const double* const* m) { return m == nullptr ? 0 : headerOf(m)->cols; }

Matrix matAlloc(int rows, int cols) {
  if (rows < 0 || cols < 0) return matError(1);
  // With zero rows only the header is allocated, so an empty matrix still has a non-null handle;
  // the size is computed in size_t, not int.
  void* block = allocateBlock(sizeof(Header) + static_cast<std::size_t>(rows) * sizeof(double*));
  if (block == nullptr) return matError(1);
  Header* header = static_cast<Header*>(block);
  header->rows = rows;
  header->cols = cols;
  Matrix m = reinterpret_cast<Matrix>(static_cast<char*>(block) + sizeof(Header));
  // At least one double per row, so that an empty row is never a null pointer.
  const std::size_t rowBytes = static_cast<std::size_t>(cols > 0 ? cols : 1) * sizeof(double);
  for (int i = 0; i < rows; ++i) {
    m[i] = static_cast<double*>(allocateBlock(rowBytes));
    if (m[i] == nullptr) {
      // Releases rows 0 .. i-1 and then the header, so a partly built matrix never reaches the
      // caller.
      for (int k = 0; k < i; ++k) releaseBlock(m[k]);
      releaseBlock(block);
      return matError(1);
    }
  }
  return m;
}

Matrix matCreate(int rows, int cols, int fill) {
  Matrix m = matAlloc(rows, cols);
  if (m == nullptr) return nullptr;
  return matFill(m, fill);
}

Matrix matFill(Matrix m, int type) {
  // Any type other than 0 or 1, such as matCreate's -1, leaves the values as allocated.
  if (m == nullptr || (type != 0 && type != 1)) return m;
  const int rows = matRows(m);
  const int cols = matCols(m);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = (type == 1 && i == j) ? 1.0 : 0.0;
  return m;
}

int matFree(Matrix m) {
  if (m == nullptr) return 0;
  const int rows = matRows(m);
  // Rows go first because their pointers live in the header block released next.
  for (int i = 0; i < rows; ++i) releaseBlock(m[i]);
  releaseBlock(blockOf(m));
  return 1;
}

Matrix matCopy(const double* const* m) {
  if (m == nullptr) return nullptr;
  const int rows = matRows(m);
  const int cols = matCols(m);
  Matrix copy = matAlloc(rows, cols);
  if (copy == nullptr) return nullptr;
  for (int i = 0; i < rows; ++i)
    if (cols > 0) std::memcpy(copy[i], m[i], static_cast<std::size_t>(cols) * sizeof(double));
  return copy;
}

Matrix matCopyColumn(Matrix dst, const double* const* src, int dstCol, int srcCol) {
  if (dst == nullptr || src == nullptr) return dst;
  if (dstCol < 0 || dstCol >= matCols(dst) || srcCol < 0 || srcCol >= matCols(src)) return dst;
  // Only rows that both matrices have are written; a 5-row dst and a 3-row src change rows 0 .. 2.
  const int rows = matRows(dst) < matRows(src) ? matRows(dst) : matRows(src);
  for (int i = 0; i < rows; ++i) dst[i][dstCol] = src[i][srcCol];
  return dst;
}

Matrix matError(int code) {
  switch (code) {
    case 1:
      std::fputs("mat: malloc error\n", stderr);
      break;
    case 2:
      std::fputs("mat: fileopen error\n", stderr);
      break;
    case 3:
      std::fputs("fgetmat: matrix read error\n", stderr);
      break;
    default:
      break;
  }
  return nullptr;
}

int matLuDecompose(Matrix a, Matrix p) {
  if (a == nullptr || p == nullptr) return -1;
  const int n = matCols(a);
  if (matRows(a) != n || matRows(p) < n || matCols(p) < 1) return -1;
  // p starts as the identity order; exchanges later swap only its entries, never the row pointers
  // of a.
  for (int i = 0; i < n; ++i) p[i][0] = static_cast<double>(i);
  int exchanges = 0;
  for (int k = 0; k < n; ++k) {
    // The first position with the largest absolute value; a later one only when strictly larger.
    double largest = 0.0;
    int position = k;
    for (int q = k; q < n; ++q) {
      // Rows are read through p, so column k is searched among the rows not yet used as pivots.
      const double size = std::fabs(a[static_cast<int>(p[q][0])][k]);
      if (size > largest) {
        largest = size;
        position = q;
      }
    }
    if (position != k) {
      const double t = p[k][0];
      p[k][0] = p[position][0];
      p[position][0] = t;
      ++exchanges;
    }
    double* pivotRow = a[static_cast<int>(p[k][0])];
    // Since largest starts at 0.0, an all-zero column leaves position at k and stops here.
    if (pivotRow[k] == 0.0) return -1;
    for (int i = k + 1; i < n; ++i) {
      double* row = a[static_cast<int>(p[i][0])];
      // The multiplier replaces the eliminated entry, so below the diagonal a ends up holding the
      // unit lower factor and on and above it the upper factor, both in permuted rows.
      row[k] = row[k] / pivotRow[k];
      for (int c = k + 1; c < n; ++c) row[c] -= pivotRow[c] * row[k];
    }
  }
  return exchanges;
}

Matrix matLuSubstitute(const double* const* lu, Matrix b, Matrix x, const double* const* p,
                       int col) {
  if (lu == nullptr || b == nullptr || x == nullptr) return nullptr;
  const int n = matCols(lu);
  if (matRows(lu) != n || matRows(b) < n || matCols(b) < 1 || matRows(x) < n || col < 0 ||
      col >= matCols(x) || !isPermutation(p, n))
    return nullptr;
  // With n = 0 there is no last row to address, so x is answered unchanged.
  if (n == 0) return x;
  // Forward substitution with the unit lower factor overwrites b in permuted order; each b[p[i]]
  // is final before it is subtracted from the later rows.
  for (int i = 0; i < n - 1; ++i) {
    const double bi = b[permutedRow(p, i, n)][0];
    for (int j = i + 1; j < n; ++j) {
      const int pj = permutedRow(p, j, n);
      b[pj][0] -= lu[pj][i] * bi;
    }
  }
  const int last = permutedRow(p, n - 1, n);
  // Back substitution fills x in natural order, dividing by the upper factor's diagonal entries in
  // permuted rows.
  x[n - 1][col] = b[last][0] / lu[last][n - 1];
  for (int i = n - 2; i >= 0; --i) {
    const int pi = permutedRow(p, i, n);
    double sum = b[pi][0];
    for (int j = i + 1; j < n; ++j) sum -= lu[pi][j] * x[j][col];
    x[i][col] = sum / lu[pi][i];
  }
  return x;
}

Matrix matInverse(const double* const* a) {
  if (a == nullptr || matRows(a) != matCols(a)) return nullptr;
  const int n = matCols(a);
  Matrix lu = matCopy(a);
  Matrix b = matCreate(n, 1, 0);
  Matrix result = matCreate(n, n, 0);
  Matrix p = matCreate(n, 1, 0);
  if (lu == nullptr || b == nullptr || result == nullptr || p == nullptr)
    return freeAll(lu, b, result, p);
  if (matLuDecompose(lu, p) == -1) return freeAll(lu, b, result, p);
  // Column j of the inverse is the solution for the j-th unit vector; b is rebuilt each time
  // because matLuSubstitute overwrites it.
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) b[i][0] = 0.0;
    b[j][0] = 1.0;
    matLuSubstitute(lu, b, result, p, j);
  }
  freeAll(lu, b, p);
  return result;
}

Matrix matSolve(const double* const* a, const double* const* b) {
  if (a == nullptr || b == nullptr || matRows(a) != matCols(a)) return nullptr;
  const int n = matCols(a);
  if (matRows(b) < n || matCols(b) < 1) return nullptr;
  Matrix lu = matCopy(a);
  // The right-hand side is copied because substitution changes it; only column 0 of b is read.
  Matrix rhs = matCopy(b);
  Matrix result = matCreate(n, 1, 0);
  Matrix p = matCreate(n, 1, 0);
  if (lu == nullptr || rhs == nullptr || result == nullptr || p == nullptr)
    return freeAll(lu, rhs, result, p);
  if (matLuDecompose(lu, p) == -1) return freeAll(lu, rhs, result, p);
  matLuSubstitute(lu, rhs, result, p, 0);
  freeAll(lu, rhs, p);
  return result;
}

void matSetAllocatorForTesting(void* (*allocate)(std::size_t), void (*release)(void*)) {
  // Blocks are released through whichever function is current when matFree runs.
  allocateBlock = allocate != nullptr ? allocate : std::malloc;
  releaseBlock = release != nullptr ? release : std::free;
}

}  // namespace pyxtar
