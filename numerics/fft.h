#pragma once
// Discrete Fourier transforms of real sequences of any length.
//
// A PowerSpectrum transforms any number of sequences of one length n:
// powers[v] = |sum_k x[k] e^(-2 pi i v k / n)|^2 for v = 0 .. n / 2 (the other harmonics mirror
// these). The transform is always the one of length n itself, never of a padded sequence:
//  - a length whose prime factors are small is transformed directly by a mixed-radix (2, 3, 4, 5,
//    7 and any other odd factor) self-sorting transform;
//  - any other length (a large prime factor, as in most odd curve lengths of the FAST design)
//    goes through Bluestein's chirp convolution on the cheapest length at least 2n - 1 whose
//    factors are 2, 3, 5 and 7, so the cost is O(n log n) for every n.
// The rounding error is a few units of the last place of the sequence's norm times log2 n.
//
// Plans (twiddles, chirp, convolution kernel) depend on the length only. They are built once and
// kept in a process-wide cache of the most recently used lengths, shared by every PowerSpectrum
// of that length on any thread; each PowerSpectrum owns its work arrays, so one object serves one
// thread at a time.

#include <memory>
#include <vector>

namespace pyxtar {

class PowerSpectrum {
 public:
  // length >= 1 (smaller lengths are taken as 1).
  explicit PowerSpectrum(int length);
  ~PowerSpectrum();
  PowerSpectrum(const PowerSpectrum&) = delete;
  PowerSpectrum& operator=(const PowerSpectrum&) = delete;

  int length() const { return n_; }

  // The length of the complex transforms one compute runs: n itself, or the chirp convolution's.
  int transformLength() const;

  // powers receives n / 2 + 1 values.
  void compute(const double* x, std::vector<double>& powers);

  // The spectra of two sequences of length n through one complex transform of x + i y; the same
  // powers as two calls of compute to rounding (relative to the larger of the two norms).
  void computePair(const double* x, const double* y, std::vector<double>& xPowers, std::vector<double>& yPowers);

  // The process-wide plan cache: the number of plans it holds, and emptying it (for tests; plans
  // in use stay valid for the objects that hold them).
  static int cachedPlanCount();
  static void resetPlanCache();

  struct Plan;

 private:
  // The complex transform of (x + i y) (y may be null) at harmonics 0 .. n - 1, left in
  // outRe/outIm (pointers into the work arrays).
  void transform(const double* x, const double* y, const double*& outRe, const double*& outIm);

  int n_ = 1;
  std::shared_ptr<const Plan> plan_;
  std::vector<double> re_, im_, workRe_, workIm_;  // ping-pong arrays of the transform length
};

}  // namespace pyxtar
