#pragma once
// Discrete Fourier transforms of real sequences of any length.
//
// A PowerSpectrum transforms any number of sequences of one length n:
// powers[v] = |sum_k x[k] e^(-2 pi i v k / n)|^2 for v = 0 .. n / 2 (the other harmonics mirror
// these), or for the first harmonics alone (a band). The transform is always the one of length n
// itself, never of a padded sequence:
//  - a length whose prime factors are small is transformed directly by a mixed-radix (2, 3, 4, 5,
//    7 and any other odd factor up to 31) self-sorting transform;
//  - any other length (a large prime factor, as in most odd curve lengths of the FAST design)
//    goes through Bluestein's chirp convolution on the cheapest length with factors 2, 3, 5 and 7
//    that holds the wanted harmonics: at least 2n - 1 for the whole spectrum, about n plus twice
//    the band for a band. The cost is O(n log n) for every n.
// Single harmonics outside the band come from direct sums over the n-th roots of unity.
// The rounding error is a few units of the last place of the sequence's norm times log2 n.
//
// Plans (twiddles, chirp, convolution kernel) depend on the length and the band only. They are
// built once and kept in a process-wide cache of the most recently used ones, shared by every
// PowerSpectrum of that length and band on any thread; each PowerSpectrum owns its work arrays, so
// one object serves one thread at a time.

#include <cstddef>
#include <memory>
#include <vector>

namespace pyxtar {

// An array of doubles from a process-wide pool (contents unspecified when taken). Large arrays
// keep their pages mapped between uses: a fresh mapping costs a page fault per page on first touch,
// more than a transform's work. The pool keeps at most 64 MiB of arrays no one uses.
class ScratchArray {
 public:
  ScratchArray() = default;
  explicit ScratchArray(std::size_t size) { resize(size); }
  ~ScratchArray();
  ScratchArray(ScratchArray&& other) noexcept;
  ScratchArray& operator=(ScratchArray&& other) noexcept;
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  // Room for at least `size` doubles; the contents are kept only when no larger array is needed.
  void resize(std::size_t size);
  std::size_t size() const { return size_; }
  double* data() { return data_; }
  const double* data() const { return data_; }
  double& operator[](std::size_t i) { return data_[i]; }
  double operator[](std::size_t i) const { return data_[i]; }

  // Frees the arrays the pool holds (for tests); arrays in use are not touched.
  static void resetPool();
  static std::size_t pooledBytes();

 private:
  void release();

  double* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class PowerSpectrum {
 public:
  // length >= 1 (smaller lengths are taken as 1); harmonics: the band 0 .. harmonics - 1, or the
  // whole spectrum (n / 2 + 1 harmonics) when it is below 1 or above that.
  explicit PowerSpectrum(int length, int harmonics = 0);
  ~PowerSpectrum();
  PowerSpectrum(const PowerSpectrum&) = delete;
  PowerSpectrum& operator=(const PowerSpectrum&) = delete;

  int length() const { return n_; }
  int harmonicCount() const { return band_; }

  // The length of the complex transforms one compute runs: n itself, or the chirp convolution's.
  int transformLength() const;

  // powers receives harmonicCount() values.
  void compute(const double* x, std::vector<double>& powers);

  // The spectra of two sequences of length n through one complex transform of x + i y; the same
  // powers as two calls of compute to rounding. Each sequence enters the transform scaled by a
  // power of two of its own to a norm of about 1, so whatever their sizes, the rounding one leaves
  // in the other's powers is of the size of the other's own rounding (a few units of the last
  // place of its norm times log2 n).
  void computePair(const double* x, const double* y, std::vector<double>& xPowers, std::vector<double>& yPowers);

  // powers[h] = |sum_k x[k] e^(-2 pi i v k / n)|^2 for v = harmonics[h] (any integer, taken modulo
  // n), h < count, by direct sums: O(n) per harmonic, for a few harmonics outside the band.
  void powersAt(const double* x, const int* harmonics, int count, double* powers) const;

  // The process-wide plan cache: the number of plans it holds, and emptying it (for tests; plans
  // in use stay valid for the objects that hold them).
  static int cachedPlanCount();
  static void resetPlanCache();

  struct Plan;

 private:
  // The complex transform Z of (x + i y) (y may be null) at the band's harmonics: Z(v) at
  // spectrum[v] and Z(-v) at spectrum[band + v], v < band.
  // x and y enter multiplied by xScale and yScale (powers of two).
  void transform(const double* x, const double* y, double xScale, double yScale);

  int n_ = 1;
  int band_ = 1;
  std::shared_ptr<const Plan> plan_;
  ScratchArray re_, im_, workRe_, workIm_;  // ping-pong arrays of the transform length
  std::vector<double> spectrumRe_, spectrumIm_;
};

}  // namespace pyxtar
