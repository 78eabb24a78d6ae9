#pragma once
// Points of Sobol's LP-tau quasi-random sequence in up to 370 dimensions.
//
// The direction table holds, for bit position k = 0..30 and dimension j = 0..369, the running
// exclusive-or W[k][j] = v_0[j] ^ ... ^ v_k[j] of the dimension's direction numbers
// v_k[j] = m_(k+1)[j] * 2^(30-k). With that table a Gray-code walk yields the points in natural
// order: coordinate j of point n is the exclusive-or of v_k[j] over the bits k set in n, scaled by
// 4.656612873077e-10 (2^-31 to 13 digits, so every coordinate lies a hair below its dyadic value).
//
// A process-wide cache keeps the last point: the next index in no more dimensions than before
// costs one row XOR; any other call recomputes the point from its Gray code. Callers may
// interleave freely. The cache is not locked: one thread only.
#include <cstdint>
#include <vector>

namespace pyxtar {

inline constexpr int kLpTauDimensions = 370;
inline constexpr int kLpTauBits = 31;
inline constexpr double kLpTauScale = 4.656612873077e-10;

// Fills `out` with point n of the d-dimensional sequence (point 0 is the origin) and returns 1.
// n < 0, d < 1 or d > 370: `out` is left empty and 0 is returned.
int lpTauPoint(int n, int d, std::vector<double>& out);

// Entry W[bit][dimension] of the direction table; 0 outside 0..30 x 0..369.
std::uint32_t lpTauDirection(int bit, int dimension);

// The direction number m_i (i = 1..31) of a dimension, as the table was built from; 0 outside.
std::uint32_t lpTauInitialNumber(int i, int dimension);

// For tests: forget the cached point (last index -2, last dimension 0).
void resetLpTauCacheForTesting();

}  // namespace pyxtar
