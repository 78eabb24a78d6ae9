#pragma once
// Discrete Fourier transforms of real sequences of any length.
//
// A PowerSpectrum is planned once for a length n and then transforms any number of sequences of
// that length: powers[v] = |sum_k x[k] e^(-2 pi i v k / n)|^2 for v = 0 .. n / 2 (the other
// harmonics mirror these). Lengths that are powers of two take a radix-2 transform directly; every
// other length (the odd curve lengths of the FAST design, primes included) goes through
// Bluestein's chirp convolution on the next power of two at least 2n - 1, so the cost is
// O(n log n) for every n. The rounding error is a few units of the last place of the sequence's
// norm times log2 n.

#include <vector>

namespace pyxtar {

class PowerSpectrum {
 public:
  // length >= 1.
  explicit PowerSpectrum(int length);

  int length() const { return n_; }

  // powers receives n / 2 + 1 values.
  void compute(const double* x, std::vector<double>& powers);

 private:
  int n_ = 1;
  int size_ = 1;  // transform size: n for powers of two, else a power of two >= 2n - 1
  bool chirp_ = false;
  std::vector<double> cosines_, sines_;            // twiddles of every stage, in stage order
  std::vector<double> chirpRe_, chirpIm_;          // e^(-pi i k^2 / n), k < n
  std::vector<double> kernelRe_, kernelIm_;        // transform of the conjugate chirp, wrapped
  std::vector<double> re_, im_;                    // work arrays of size_
};

}  // namespace pyxtar
