/*
 * Tests the dense matrix routines: creation, filling, copying, column copies, error messages, LU
 * decomposition with a permutation, inversion and solving. Two helpers move data between nested
 * vectors and matrices, so whole matrices can be compared with one EXPECT_EQ. The LU cases pin
 * down the pivot choice and the stored multipliers. The last fixture swaps in a counting allocator
 * through matSetAllocatorForTesting and puts the default back in TearDown, so every failed
 * allocation can be checked for leaks.
 */
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/matrix.h"

namespace pyxtar {
namespace {

using Rows = std::vector<std::vector<double>>;

// Shape comes from the first row, so every inner vector must be at least that long; type -1 is
// used because every element is overwritten afterwards.
Matrix make(const Rows& rows) {
  const int n = static_cast<int>(rows.size());
  const int m = n == 0 ? 0 : static_cast<int>(rows[0].size());
  Matrix a = matCreate(n, m, -1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) a[i][j] = rows[i][j];
  return a;
}

// The shape is taken from matRows and matCols, so any matrix, including a column vector, reads
// back whole.
Rows values(const double* const* a) {
  Rows rows(matRows(a), std::vector<double>(matCols(a)));
  for (int i = 0; i < matRows(a); ++i)
    for (int j = 0; j < matCols(a); ++j) rows[i][j] = a[i][j];
  return rows;
}

TEST(Matrix, CreateFillAndCopy) {
  // Type 1 puts ones on the leading diagonal even when the matrix is not square, as the 3 by 2
  // case below shows as well.
  Matrix id = matCreate(2, 3, 1);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(matRows(id), 2);
  EXPECT_EQ(matCols(id), 3);
  EXPECT_EQ(values(id), (Rows{{1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(values(matFill(id, 7)), (Rows{{1, 0, 0}, {0, 1, 0}}));  // other types change nothing
  // matFill returns its argument, so its result can be read back directly; type 0 zeroes every
  // element.
  EXPECT_EQ(values(matFill(id, 0)), (Rows{{0, 0, 0}, {0, 0, 0}}));

  Matrix tall = matCreate(3, 2, 1);
  EXPECT_EQ(values(tall), (Rows{{1, 0}, {0, 1}, {0, 0}}));

  Matrix a = make({{1, 2}, {3, 4}, {5, 6}});
  Matrix copy = matCopy(a);
  // Changing the source after the copy shows that matCopy gives the copy rows of its own.
  a[0][0] = 9;
  EXPECT_EQ(values(copy), (Rows{{1, 2}, {3, 4}, {5, 6}}));

  // The arguments are target, source, target column and source column, and the target comes back:
  // column 1 of the copy (2, 4, 6) lands in column 0 of tall.
  EXPECT_EQ(matCopyColumn(tall, copy, 0, 1), tall);
  EXPECT_EQ(values(tall), (Rows{{2, 0}, {4, 1}, {6, 0}}));
  matCopyColumn(tall, copy, 2, 0);  // no column 2 in the target: nothing happens
  matCopyColumn(tall, copy, 1, -1);
  EXPECT_EQ(values(tall), (Rows{{2, 0}, {4, 1}, {6, 0}}));

  Matrix empty = matCreate(0, 0, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(matRows(empty), 0);

  // matFree gives 0 for null and 1 for each matrix it releases.
  EXPECT_EQ(matFree(nullptr), 0);
  for (Matrix m : {id, tall, a, copy, empty}) EXPECT_EQ(matFree(m), 1);
}

TEST(Matrix, ErrorTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{1, "mat: malloc error\n"},
               {2, "mat: fileopen error\n"},
               {3, "fgetmat: matrix read error\n"},
               {0, ""},
               {4, ""}};
  // Codes 1 to 3 each print one fixed line to standard error and other codes print nothing; the
  // result is null every time.
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(matError(c.code), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text) << c.code;
  }
}

TEST(Matrix, InverseReferenceCases) {
  Matrix two = make({{2}});
  Matrix inv = matInverse(two);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(values(inv), (Rows{{0.5}}));
  matFree(inv);

  Matrix swap = make({{0, 1}, {1, 0}});
  inv = matInverse(swap);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(values(inv), (Rows{{0, 1}, {1, 0}}));
  EXPECT_EQ(values(swap), (Rows{{0, 1}, {1, 0}}));  // the argument is left unchanged
  matFree(inv);
  Matrix lu = matCopy(swap);
  Matrix p = matCreate(2, 1, -1);
  // The decomposition works in place, hence the copy. With a zero leading pivot one exchange is
  // needed, so the result is 1 and p lists row 1 first.
  EXPECT_EQ(matLuDecompose(lu, p), 1);
  EXPECT_EQ(values(p), (Rows{{1}, {0}}));

  // No tolerance: a tiny pivot is accepted.
  Matrix tiny = make({{1e-300}});
  inv = matInverse(tiny);
  ASSERT_NE(inv, nullptr);
  EXPECT_DOUBLE_EQ(inv[0][0], 1e300);
  matFree(inv);

  // Hilbert matrix of order 3: integer inverse.
  Matrix hilbert = make({{1, 1.0 / 2, 1.0 / 3}, {1.0 / 2, 1.0 / 3, 1.0 / 4}, {1.0 / 3, 1.0 / 4, 1.0 / 5}});
  inv = matInverse(hilbert);
  ASSERT_NE(inv, nullptr);
  const Rows expected = {{9, -36, 30}, {-36, 192, -180}, {30, -180, 180}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv[i][j], expected[i][j], 1e-10);
  matFree(inv);

  for (Matrix m : {two, swap, lu, p, tiny, hilbert}) matFree(m);
}

TEST(Matrix, PivotIsTheFirstLargestAndRowsAreNotMoved) {
  struct Case {
    Rows a;
    int exchanges;
    Rows permutation;
    Rows lu;
  };
  // Second case traced: |4| > |1| makes row 1 the pivot, so p = {1, 0} and one exchange; row 0
  // keeps the multiplier 1 / 4 = 0.25 in column 0 and 2 - 0.25 * 4 = 1 beside it, while row 1
  // stays where it was. In the first case the multiplier is -1, giving 3 + 2 = 5.
  const Case cases[] = {
      // Equal absolute values: the first in permutation order stays the pivot.
      {{{1, 2}, {-1, 3}}, 0, {{0}, {1}}, {{1, 2}, {-1, 5}}},
      {{{1, 2}, {4, 4}}, 1, {{1}, {0}}, {{0.25, 1}, {4, 4}}},
      // All-zero first column below a zero: exactly zero pivot.
      {{{0, 1}, {0, 2}}, -1, {{0}, {1}}, {{0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    Matrix a = make(c.a);
    Matrix p = matCreate(2, 1, -1);
    EXPECT_EQ(matLuDecompose(a, p), c.exchanges);
    EXPECT_EQ(values(p), c.permutation);
    EXPECT_EQ(values(a), c.lu);
    matFree(a);
    matFree(p);
  }
}

TEST(Matrix, SingularAndMisshapenMatricesAreRefused) {
  const Rows singular[] = {
      {{1, 2}, {2, 4}},
      {{0, 0}, {0, 0}},
      {{2, 4, 6}, {1, 2, 3}, {0, 1, 1}},
      {{1, 1, 1}, {2, 2, 2}, {0, 1, 3}},
  };
  for (const Rows& rows : singular) {
    Matrix a = make(rows);
    Matrix b = matCreate(matRows(a), 1, 1);
    EXPECT_EQ(matInverse(a), nullptr);
    EXPECT_EQ(matSolve(a, b), nullptr);
    // A refused inverse or solve must not leave a partly decomposed argument.
    EXPECT_EQ(values(a), rows);
    matFree(a);
    matFree(b);
  }

  Matrix wide = matCreate(2, 3, 1);
  Matrix p = matCreate(3, 1, 0);
  Matrix shortP = matCreate(1, 1, 0);
  Matrix square = matCreate(2, 2, 1);
  Matrix shortB = matCreate(1, 1, 1);
  EXPECT_EQ(matInverse(wide), nullptr);
  // LU needs a square matrix and a permutation with as many rows; each mismatch gives -1.
  EXPECT_EQ(matLuDecompose(wide, p), -1);
  EXPECT_EQ(matLuDecompose(square, shortP), -1);
  EXPECT_EQ(matSolve(square, shortB), nullptr);
  EXPECT_EQ(matInverse(nullptr), nullptr);
  for (Matrix m : {wide, p, shortP, square, shortB}) matFree(m);
}

Matrix randomMatrix(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix a = matCreate(n, n, -1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = uniform(rng);
  return a;
}

TEST(Matrix, InverseTimesMatrixIsTheIdentityAndSolveMatchesIt) {
  std::mt19937_64 rng(7);
  for (int n : {1, 2, 3, 5, 8, 13, 50}) {
    Matrix a = randomMatrix(n, rng);
    Matrix original = matCopy(a);
    Matrix inv = matInverse(a);
    ASSERT_NE(inv, nullptr) << n;
    // matInverse leaves its argument as it was, so the products below use the original values.
    EXPECT_EQ(values(a), values(original));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double left = 0.0;
        double right = 0.0;
        for (int k = 0; k < n; ++k) {
          left += inv[i][k] * a[k][j];
          right += a[i][k] * inv[k][j];
        }
        ASSERT_NEAR(left, i == j ? 1.0 : 0.0, 1e-10) << n << " " << i << " " << j;
        ASSERT_NEAR(right, i == j ? 1.0 : 0.0, 1e-10) << n << " " << i << " " << j;
      }
    }

    Matrix b = matCreate(n, 1, -1);
    for (int i = 0; i < n; ++i) b[i][0] = i + 1.0;
    Matrix bCopy = matCopy(b);
    Matrix x = matSolve(a, b);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(matRows(x), n);
    EXPECT_EQ(matCols(x), 1);
    EXPECT_EQ(values(b), values(bCopy));
    for (int i = 0; i < n; ++i) {
      double residual = -b[i][0];
      double viaInverse = 0.0;
      for (int k = 0; k < n; ++k) {
        residual += a[i][k] * x[k][0];
        viaInverse += inv[i][k] * b[k][0];
      }
      EXPECT_NEAR(residual, 0.0, 1e-10);
      // The substitution result must match the inverse applied to b to a relative 1e-9, with an
      // absolute 1e-9 near zero.
      EXPECT_NEAR(x[i][0], viaInverse, 1e-9 * (1 + std::fabs(viaInverse)));
    }
    for (Matrix m : {a, original, inv, b, bCopy, x}) matFree(m);
  }
}

// Counts live blocks and fails the allocation with the given number (from 0).
struct FailingAllocator {
  // failAt is the zero-based call that returns null, with -1 for none. calls counts every request,
  // the failed one too. live counts blocks handed out and not yet released.
  static inline int failAt = -1;
  static inline int calls = 0;
  static inline int live = 0;
  static void* allocate(std::size_t size) {
    if (calls++ == failAt) return nullptr;
    ++live;
    return std::malloc(size);
  }
  static void release(void* block) {
    if (block != nullptr) --live;
    std::free(block);
  }
};

class MatrixAllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    FailingAllocator::failAt = -1;
    FailingAllocator::calls = 0;
    FailingAllocator::live = 0;
    matSetAllocatorForTesting(FailingAllocator::allocate, FailingAllocator::release);
  }
  void TearDown() override { matSetAllocatorForTesting(nullptr, nullptr); }

  // Resetting calls makes the given number count from the next allocation.
  static void failAt(int call) {
    FailingAllocator::failAt = call;
    FailingAllocator::calls = 0;
  }
};

TEST_F(MatrixAllocationFailure, EveryFailedAllocationFreesThePartsAlreadyMade) {
  // Header, then 4 rows: fail each of the 5 allocations in turn.
  for (int call = 0; call < 5; ++call) {
    failAt(call);
    testing::internal::CaptureStderr();
    EXPECT_EQ(matCreate(4, 3, 1), nullptr) << call;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mat: malloc error\n") << call;
    // Whichever of the five allocations fails, the blocks already obtained must be released.
    EXPECT_EQ(FailingAllocator::live, 0) << call;
  }

  testing::internal::CaptureStderr();
  EXPECT_EQ(matAlloc(-1, 3), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "mat: malloc error\n");
}

TEST_F(MatrixAllocationFailure, InverseAndSolveFreeEverythingWhenMemoryRunsOut) {
  Matrix a = make({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
  Matrix b = make({{1}, {2}, {3}});
  // a and b stay allocated throughout, and each failed call must come back to this count.
  const int baseline = FailingAllocator::live;
  // Copy (4 blocks), B (4), result (4), permutation (4): 16 allocations in all.
  for (int call = 0; call < 16; ++call) {
    failAt(call);
    testing::internal::CaptureStderr();
    EXPECT_EQ(matInverse(a), nullptr) << call;
    // The counter restarts here, so matSolve fails at the same point, counted from its own first
    // allocation.
    failAt(call);
    EXPECT_EQ(matSolve(a, b), nullptr) << call;
    EXPECT_EQ(FailingAllocator::live, baseline) << call;
    testing::internal::GetCapturedStderr();
  }
  failAt(-1);
  Matrix inv = matInverse(a);
  ASSERT_NE(inv, nullptr);
  // A successful 3 by 3 inverse keeps only its own 4 blocks, header and rows.
  EXPECT_EQ(FailingAllocator::live, baseline + 4);
  matFree(inv);
  matFree(a);
  matFree(b);
  EXPECT_EQ(FailingAllocator::live, 0);
}

}  // namespace
}  // namespace pyxtar
