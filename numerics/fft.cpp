#include "numerics/fft.h"

#include <cmath>
#include <numbers>

namespace pyxtar {

namespace {

// Radix-2 transforms in place on re/im (length N, a power of two). The twiddles of the stage
// with half-length h are e^(-2 pi i j / (2h)), j < h, stored at h - 1 .. 2h - 2 so that every
// stage reads them in sequence. The forward transform decimates in frequency and leaves the
// harmonics in bit-reversed order; the inverse decimates in time from bit-reversed order and
// returns natural order, unscaled. A convolution multiplies in between and never permutes.
void forwardToBitReversed(double* __restrict re, double* __restrict im, std::size_t size,
                          const double* stageCosines, const double* stageSines) {
  for (std::size_t len = size; len >= 2; len >>= 1) {
    const std::size_t half = len >> 1;
    const double* __restrict cosines = stageCosines + (half - 1);
    const double* __restrict sines = stageSines + (half - 1);
    for (std::size_t start = 0; start < size; start += len) {
      double* __restrict ar = re + start;
      double* __restrict ai = im + start;
      for (std::size_t j = 0; j < half; ++j) {
        const double wr = cosines[j], wi = sines[j];
        const double ur = ar[j], ui = ai[j];
        const double xr = ar[j + half], xi = ai[j + half];
        ar[j] = ur + xr;
        ai[j] = ui + xi;
        const double dr = ur - xr, di = ui - xi;
        ar[j + half] = dr * wr - di * wi;
        ai[j + half] = dr * wi + di * wr;
      }
    }
  }
}

void inverseFromBitReversed(double* __restrict re, double* __restrict im, std::size_t size,
                            const double* stageCosines, const double* stageSines) {
  for (std::size_t len = 2; len <= size; len <<= 1) {
    const std::size_t half = len >> 1;
    const double* __restrict cosines = stageCosines + (half - 1);
    const double* __restrict sines = stageSines + (half - 1);
    for (std::size_t start = 0; start < size; start += len) {
      double* __restrict ar = re + start;
      double* __restrict ai = im + start;
      for (std::size_t j = 0; j < half; ++j) {
        const double wr = cosines[j], wi = -sines[j];
        const double xr = ar[j + half], xi = ai[j + half];
        const double vr = xr * wr - xi * wi;
        const double vi = xr * wi + xi * wr;
        ar[j + half] = ar[j] - vr;
        ai[j + half] = ai[j] - vi;
        ar[j] += vr;
        ai[j] += vi;
      }
    }
  }
}

std::size_t bitReversed(std::size_t i, std::size_t size) {
  std::size_t r = 0;
  for (std::size_t bit = 1; bit < size; bit <<= 1) {
    r = (r << 1) | (i & 1);
    i >>= 1;
  }
  return r;
}

}  // namespace

PowerSpectrum::PowerSpectrum(int length) : n_(length < 1 ? 1 : length) {
  const bool powerOfTwo = (n_ & (n_ - 1)) == 0;
  chirp_ = !powerOfTwo;
  size_ = 1;
  if (powerOfTwo) {
    size_ = n_;
  } else {
    while (size_ < 2 * n_ - 1) size_ <<= 1;
  }
  const std::size_t size = static_cast<std::size_t>(size_);
  // The largest stage's twiddles from the trigonometric functions; every smaller stage takes
  // every other one of the next larger stage's, the same values.
  cosines_.assign(size > 1 ? size - 1 : 1, 1.0);
  sines_.assign(size > 1 ? size - 1 : 1, 0.0);
  if (size > 1) {
    const std::size_t top = size / 2;
    for (std::size_t j = 0; j < top; ++j) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(size);
      cosines_[top - 1 + j] = std::cos(angle);
      sines_[top - 1 + j] = -std::sin(angle);
    }
    for (std::size_t half = top / 2; half >= 1; half /= 2) {
      for (std::size_t j = 0; j < half; ++j) {
        cosines_[half - 1 + j] = cosines_[2 * half - 1 + 2 * j];
        sines_[half - 1 + j] = sines_[2 * half - 1 + 2 * j];
      }
    }
  }
  re_.assign(size, 0.0);
  im_.assign(size, 0.0);
  if (!chirp_) return;
  // e^(-pi i k^2 / n) with k^2 reduced modulo 2n in integers, so the angle stays exact.
  const std::size_t n = static_cast<std::size_t>(n_);
  chirpRe_.resize(n);
  chirpIm_.resize(n);
  const long long period = 2LL * n_;
  for (std::size_t k = 0; k < n; ++k) {
    const long long r = static_cast<long long>(k) * static_cast<long long>(k) % period;
    const double angle = std::numbers::pi * static_cast<double>(r) / static_cast<double>(n_);
    chirpRe_[k] = std::cos(angle);
    chirpIm_[k] = -std::sin(angle);
  }
  // The convolution kernel conj(chirp) at 0 .. n-1 and wrapped at size - k.
  kernelRe_.assign(size, 0.0);
  kernelIm_.assign(size, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    kernelRe_[k] = chirpRe_[k];
    kernelIm_[k] = -chirpIm_[k];
    if (k > 0) {
      kernelRe_[size - k] = chirpRe_[k];
      kernelIm_[size - k] = -chirpIm_[k];
    }
  }
  forwardToBitReversed(kernelRe_.data(), kernelIm_.data(), size, cosines_.data(), sines_.data());
}

void PowerSpectrum::compute(const double* x, std::vector<double>& powers) {
  const std::size_t n = static_cast<std::size_t>(n_);
  const std::size_t size = static_cast<std::size_t>(size_);
  const std::size_t count = n / 2 + 1;
  powers.resize(count);
  if (!chirp_) {
    for (std::size_t k = 0; k < n; ++k) {
      re_[k] = x[k];
      im_[k] = 0.0;
    }
    forwardToBitReversed(re_.data(), im_.data(), size, cosines_.data(), sines_.data());
    for (std::size_t v = 0; v < count; ++v) {
      const std::size_t at = bitReversed(v, size);
      powers[v] = re_[at] * re_[at] + im_[at] * im_[at];
    }
    return;
  }
  // X(v) = c(v) sum_k (x(k) c(k)) conj(c(v - k)) with c(k) = e^(-pi i k^2 / n); |c(v)| = 1, so
  // the power is the squared modulus of the convolution.
  for (std::size_t k = 0; k < n; ++k) {
    re_[k] = x[k] * chirpRe_[k];
    im_[k] = x[k] * chirpIm_[k];
  }
  for (std::size_t k = n; k < size; ++k) re_[k] = im_[k] = 0.0;
  forwardToBitReversed(re_.data(), im_.data(), size, cosines_.data(), sines_.data());
  for (std::size_t k = 0; k < size; ++k) {
    const double ar = re_[k], ai = im_[k];
    re_[k] = ar * kernelRe_[k] - ai * kernelIm_[k];
    im_[k] = ar * kernelIm_[k] + ai * kernelRe_[k];
  }
  inverseFromBitReversed(re_.data(), im_.data(), size, cosines_.data(), sines_.data());
  const double scale = 1.0 / static_cast<double>(size);
  for (std::size_t v = 0; v < count; ++v) {
    const double cr = re_[v] * scale, ci = im_[v] * scale;
    powers[v] = cr * cr + ci * ci;
  }
}

}  // namespace pyxtar
