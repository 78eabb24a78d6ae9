#include "numerics/fft.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <list>
#include <mutex>
#include <numbers>
#include <utility>

namespace pyxtar {

namespace {

// Odd factors up to this size are transformed by a butterfly of their own; a larger prime factor
// sends the length to the chirp convolution.
constexpr int kMaxRadix = 31;

// Lengths kept in the plan cache.
constexpr std::size_t kCachedPlans = 8;

// One pass of the self-sorting (Stockham) transform. The pass takes the sub-transforms of length
// radix * m at stride s (radix * m * s = N) and leaves sub-transforms of length m at stride
// radix * s: y[q + s (radix p + t)] = w^(p t) sum_j x[q + s (p + j m)] e^(-2 pi i j t / radix),
// w = e^(-2 pi i s / N), for p < m, q < s, t < radix. After the last pass (m = 1) the harmonics
// are in natural order.
struct Stage {
  int radix = 2;
  std::size_t m = 1, s = 1;
  std::size_t twiddleAt = 0;  // (radix - 1) x m twiddles w^(p t) at t - 1, p, in the plan's arrays
  // Odd radices: cos and sin of 2 pi j t / radix at (j - 1) * half + t - 1, j, t = 1 .. half.
  std::vector<double> cosines, sines;
};

// A complex transform of one length.
struct Transform {
  std::size_t length = 1;
  std::vector<Stage> stages;
  ScratchArray twiddleRe, twiddleIm;
};

// The butterfly of one radix at one (p, q): inputs at x[j * inStride], outputs at y[t * outStride],
// twiddles at w[(t - 1) * wStride].
template <int R>
inline void butterfly(const double* __restrict xr, const double* __restrict xi, std::size_t inStride,
                      double* __restrict yr, double* __restrict yi, std::size_t outStride,
                      const double* __restrict wr, const double* __restrict wi, std::size_t wStride,
                      const double* __restrict cosines, const double* __restrict sines, int runtimeRadix) {
  if constexpr (R == 2) {
    (void)cosines, (void)sines, (void)runtimeRadix;
    const double ar = xr[0], ai = xi[0], br = xr[inStride], bi = xi[inStride];
    yr[0] = ar + br;
    yi[0] = ai + bi;
    const double dr = ar - br, di = ai - bi;
    yr[outStride] = dr * wr[0] - di * wi[0];
    yi[outStride] = dr * wi[0] + di * wr[0];
  } else if constexpr (R == 4) {
    (void)cosines, (void)sines, (void)runtimeRadix;
    const double a0r = xr[0], a0i = xi[0];
    const double a1r = xr[inStride], a1i = xi[inStride];
    const double a2r = xr[2 * inStride], a2i = xi[2 * inStride];
    const double a3r = xr[3 * inStride], a3i = xi[3 * inStride];
    const double s02r = a0r + a2r, s02i = a0i + a2i, d02r = a0r - a2r, d02i = a0i - a2i;
    const double s13r = a1r + a3r, s13i = a1i + a3i, d13r = a1r - a3r, d13i = a1i - a3i;
    yr[0] = s02r + s13r;
    yi[0] = s02i + s13i;
    // b1 = d02 - i d13, b2 = s02 - s13, b3 = d02 + i d13
    const double b1r = d02r + d13i, b1i = d02i - d13r;
    const double b2r = s02r - s13r, b2i = s02i - s13i;
    const double b3r = d02r - d13i, b3i = d02i + d13r;
    const double w1r = wr[0], w1i = wi[0], w2r = wr[wStride], w2i = wi[wStride];
    const double w3r = wr[2 * wStride], w3i = wi[2 * wStride];
    yr[outStride] = b1r * w1r - b1i * w1i;
    yi[outStride] = b1r * w1i + b1i * w1r;
    yr[2 * outStride] = b2r * w2r - b2i * w2i;
    yi[2 * outStride] = b2r * w2i + b2i * w2r;
    yr[3 * outStride] = b3r * w3r - b3i * w3i;
    yi[3 * outStride] = b3r * w3i + b3i * w3r;
  } else {
    // Odd radix r: with u_j = a_j + a_(r-j), v_j = a_j - a_(r-j),
    // b_t = a_0 + sum_j u_j cos(2 pi j t / r) - i sum_j v_j sin(2 pi j t / r), and b_(r-t) the
    // same with the sine part's sign changed.
    constexpr int kSlots = R > 0 ? R : kMaxRadix;
    const int r = R > 0 ? R : runtimeRadix;
    const int half = (r - 1) / 2;
    double ur[kSlots / 2 + 1], ui[kSlots / 2 + 1], vr[kSlots / 2 + 1], vi[kSlots / 2 + 1];
    const double a0r = xr[0], a0i = xi[0];
    double sumR = a0r, sumI = a0i;
    for (int j = 1; j <= half; ++j) {
      const double pr = xr[j * inStride], pi = xi[j * inStride];
      const double mr = xr[(r - j) * inStride], mi = xi[(r - j) * inStride];
      ur[j] = pr + mr;
      ui[j] = pi + mi;
      vr[j] = pr - mr;
      vi[j] = pi - mi;
      sumR += ur[j];
      sumI += ui[j];
    }
    yr[0] = sumR;
    yi[0] = sumI;
    for (int t = 1; t <= half; ++t) {
      double cr = a0r, ci = a0i, sr = 0.0, si = 0.0;
      for (int j = 1; j <= half; ++j) {
        const double c = cosines[(j - 1) * half + t - 1], s = sines[(j - 1) * half + t - 1];
        cr += ur[j] * c;
        ci += ui[j] * c;
        sr += vr[j] * s;
        si += vi[j] * s;
      }
      const double br = cr + si, bi = ci - sr;   // b_t
      const double er = cr - si, ei = ci + sr;   // b_(r-t)
      const double wtr = wr[(t - 1) * wStride], wti = wi[(t - 1) * wStride];
      const double wer = wr[(r - t - 1) * wStride], wei = wi[(r - t - 1) * wStride];
      yr[t * outStride] = br * wtr - bi * wti;
      yi[t * outStride] = br * wti + bi * wtr;
      yr[(r - t) * outStride] = er * wer - ei * wei;
      yi[(r - t) * outStride] = er * wei + ei * wer;
    }
  }
}

template <int R>
void runStage(const Stage& stage, const double* twiddleRe, const double* twiddleIm, const double* __restrict xr,
              const double* __restrict xi, double* __restrict yr, double* __restrict yi) {
  const std::size_t m = stage.m, s = stage.s;
  const std::size_t r = static_cast<std::size_t>(stage.radix);
  const double* __restrict wr = twiddleRe + stage.twiddleAt;
  const double* __restrict wi = twiddleIm + stage.twiddleAt;
  const double* cosines = stage.cosines.data();
  const double* sines = stage.sines.data();
  if (s == 1) {
    // The first pass: the loop runs over p, reading inputs and twiddles in sequence.
    for (std::size_t p = 0; p < m; ++p) {
      butterfly<R>(xr + p, xi + p, m, yr + r * p, yi + r * p, 1, wr + p, wi + p, m, cosines, sines, stage.radix);
    }
    return;
  }
  for (std::size_t p = 0; p < m; ++p) {
    double twr[kMaxRadix], twi[kMaxRadix];
    for (std::size_t t = 0; t + 1 < r; ++t) {
      twr[t] = wr[t * m + p];
      twi[t] = wi[t * m + p];
    }
    const double* __restrict inR = xr + s * p;
    const double* __restrict inI = xi + s * p;
    double* __restrict outR = yr + s * r * p;
    double* __restrict outI = yi + s * r * p;
    for (std::size_t q = 0; q < s; ++q) {
      butterfly<R>(inR + q, inI + q, s * m, outR + q, outI + q, s, twr, twi, 1, cosines, sines, stage.radix);
    }
  }
}

// Transforms (re, im) of the transform's length; the result is left in (re, im) or in (workRe,
// workIm): the return value is true for the latter.
bool runTransform(const Transform& transform, double* re, double* im, double* workRe, double* workIm) {
  double* xr = re;
  double* xi = im;
  double* yr = workRe;
  double* yi = workIm;
  const double* twr = transform.twiddleRe.data();
  const double* twi = transform.twiddleIm.data();
  for (const Stage& stage : transform.stages) {
    switch (stage.radix) {
      case 2: runStage<2>(stage, twr, twi, xr, xi, yr, yi); break;
      case 3: runStage<3>(stage, twr, twi, xr, xi, yr, yi); break;
      case 4: runStage<4>(stage, twr, twi, xr, xi, yr, yi); break;
      case 5: runStage<5>(stage, twr, twi, xr, xi, yr, yi); break;
      case 7: runStage<7>(stage, twr, twi, xr, xi, yr, yi); break;
      default: runStage<0>(stage, twr, twi, xr, xi, yr, yi); break;
    }
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  return xr != re;
}

// The prime factors of n in increasing order.
std::vector<int> primeFactors(std::size_t n) {
  std::vector<int> factors;
  for (std::size_t p = 2; p * p <= n; ++p) {
    while (n % p == 0) {
      factors.push_back(static_cast<int>(p));
      n /= p;
    }
  }
  if (n > 1) factors.push_back(static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
  return factors;
}

// The passes of a transform of length n, in the order they run: the odd prime factors from the
// largest down, then a two when n holds an odd power of two, then the fours (360 gives 5 3 3 2 4).
// Empty when a prime factor is larger than kMaxRadix.
std::vector<int> radices(std::size_t n) {
  std::vector<int> factors = primeFactors(n);
  if (!factors.empty() && factors.back() > kMaxRadix) return {};
  std::vector<int> result;
  for (int f : factors) {
    if (f != 2) result.push_back(f);
  }
  std::reverse(result.begin(), result.end());
  const auto twos = static_cast<std::size_t>(std::count(factors.begin(), factors.end(), 2));
  if (twos % 2 == 1) result.push_back(2);
  for (std::size_t k = 0; k < twos / 2; ++k) result.push_back(4);
  return result;
}

// Relative work of a pass per point: one sweep of the arrays plus its arithmetic.
double passCost(int radix) {
  switch (radix) {
    case 2: return 1.0;
    case 3: return 1.2;
    case 4: return 1.15;
    case 5: return 1.6;
    case 7: return 2.5;
    default: return 2.0 + 0.27 * radix;
  }
}

// The cost of a direct transform of length n; a huge value when it has a factor above kMaxRadix.
double directCost(std::size_t n) {
  if (n == 1) return 0.0;
  const std::vector<int> passes = radices(n);
  if (passes.empty()) return 1e300;
  double cost = 0.0;
  for (int r : passes) cost += passCost(r);
  return cost * static_cast<double>(n);
}

// The cheapest length with factors 2, 3, 5 and 7 at least `atLeast`; the next power of two bounds
// the search.
std::size_t convolutionLength(std::size_t atLeast) {
  std::size_t powerOfTwo = 1;
  while (powerOfTwo < atLeast) powerOfTwo <<= 1;
  std::size_t best = powerOfTwo;
  double bestCost = directCost(powerOfTwo);
  for (std::size_t a7 = 1; a7 <= powerOfTwo; a7 *= 7) {
    for (std::size_t a5 = a7; a5 <= powerOfTwo; a5 *= 5) {
      for (std::size_t a3 = a5; a3 <= powerOfTwo; a3 *= 3) {
        std::size_t candidate = a3;
        while (candidate < atLeast) candidate <<= 1;
        if (candidate >= powerOfTwo) continue;
        const double cost = directCost(candidate);
        if (cost < bestCost || (cost == bestCost && candidate < best)) {
          best = candidate;
          bestCost = cost;
        }
      }
    }
  }
  return best;
}

// e^(-2 pi i k / n) with k < n.
void rootOfUnity(std::size_t k, std::size_t n, double& re, double& im) {
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  re = std::cos(angle);
  im = -std::sin(angle);
}

Transform planTransform(std::size_t n) {
  Transform transform;
  transform.length = n;
  std::size_t stride = 1;
  std::size_t remaining = n;
  std::size_t twiddles = 0;
  for (int r : radices(n)) {
    Stage stage;
    stage.radix = r;
    stage.m = remaining / static_cast<std::size_t>(r);
    stage.s = stride;
    stage.twiddleAt = twiddles;
    twiddles += static_cast<std::size_t>(r - 1) * stage.m;
    if (r % 2 == 1) {
      const int half = (r - 1) / 2;
      for (int j = 1; j <= half; ++j) {
        for (int t = 1; t <= half; ++t) {
          const double angle = 2.0 * std::numbers::pi * static_cast<double>((j * t) % r) / r;
          stage.cosines.push_back(std::cos(angle));
          stage.sines.push_back(std::sin(angle));
        }
      }
    }
    transform.stages.push_back(std::move(stage));
    remaining /= static_cast<std::size_t>(r);
    stride *= static_cast<std::size_t>(r);
  }
  transform.twiddleRe.resize(std::max<std::size_t>(twiddles, 1));
  transform.twiddleIm.resize(std::max<std::size_t>(twiddles, 1));
  // The roots e^(-2 pi i k / n) for k <= n / 2; the others are their conjugates.
  const std::size_t half = n / 2;
  ScratchArray rootRe(half + 1), rootIm(half + 1);
  for (std::size_t k = 0; k <= half; ++k) rootOfUnity(k, n, rootRe[k], rootIm[k]);
  for (const Stage& stage : transform.stages) {
    // w^(p t) = e^(-2 pi i p t s / n), p t s < n.
    for (std::size_t t = 1; t < static_cast<std::size_t>(stage.radix); ++t) {
      for (std::size_t p = 0; p < stage.m; ++p) {
        const std::size_t at = stage.twiddleAt + (t - 1) * stage.m + p;
        const std::size_t k = p * t * stage.s;
        transform.twiddleRe[at] = k <= half ? rootRe[k] : rootRe[n - k];
        transform.twiddleIm[at] = k <= half ? rootIm[k] : -rootIm[n - k];
      }
    }
  }
  return transform;
}

}  // namespace

struct PowerSpectrum::Plan {
  std::size_t n = 1;
  std::size_t band = 1;  // harmonics 0 .. band - 1 (and their mirrors -1 .. -(band - 1))
  Transform transform;   // of length n, or of the convolution
  bool chirp = false;
  // The arrays come from the scratch pool, so a plan made after another was dropped finds its
  // pages mapped.
  ScratchArray chirpRe, chirpIm;    // c(k) = e^(-pi i k^2 / n), k < n
  ScratchArray kernelRe, kernelIm;  // conj(transform of the wrapped conjugate chirp) / size
  // The n-th roots of unity e^(-2 pi i k / n) for the direct sums, made on first use.
  mutable std::once_flag rootsMade;
  mutable ScratchArray rootRe, rootIm;

  Plan(std::size_t length, std::size_t harmonics) : n(length), band(harmonics) {
    // The convolution gives X(v) = c(v) b(v), b(v) = sum_k x(k) c(k) conj(c(v - k)), for the
    // harmonics v that are wanted: every v < n for the whole spectrum, else -(band - 1) .. band - 1.
    // The kernel conj(c(j)) is needed for j = v - k from lowest to highest, each at j modulo the
    // convolution's length, which must therefore hold them all.
    const bool whole = band == n / 2 + 1;
    const long long highest = whole ? static_cast<long long>(n) - 1 : static_cast<long long>(band) - 1;
    const long long lowest = (whole ? 0 : -(static_cast<long long>(band) - 1)) - (static_cast<long long>(n) - 1);
    const std::size_t atLeast = static_cast<std::size_t>(highest - lowest + 1);
    const std::size_t size = convolutionLength(atLeast);
    chirp = directCost(n) > 2.0 * directCost(size) + 2.0 * static_cast<double>(n);
    if (!chirp) {
      transform = planTransform(n);
      return;
    }
    transform = planTransform(size);
    chirpRe.resize(n);
    chirpIm.resize(n);
    for (std::size_t k = 0; k < n; ++k) chirpAt(k, chirpRe[k], chirpIm[k]);
    ScratchArray re(size), im(size), workRe(size), workIm(size);
    std::fill(re.data(), re.data() + size, 0.0);
    std::fill(im.data(), im.data() + size, 0.0);
    for (long long j = lowest; j <= highest; ++j) {
      const std::size_t at = static_cast<std::size_t>(j < 0 ? j + static_cast<long long>(size) : j);
      const std::size_t k = static_cast<std::size_t>(j < 0 ? -j : j);
      double cr = 0.0, ci = 0.0;
      if (k < n) {
        cr = chirpRe[k];
        ci = chirpIm[k];
      } else {
        chirpAt(k, cr, ci);
      }
      re[at] = cr;
      im[at] = -ci;
    }
    const bool inWork = runTransform(transform, re.data(), im.data(), workRe.data(), workIm.data());
    const double* resultRe = inWork ? workRe.data() : re.data();
    const double* resultIm = inWork ? workIm.data() : im.data();
    const double scale = 1.0 / static_cast<double>(size);
    kernelRe.resize(size);
    kernelIm.resize(size);
    for (std::size_t k = 0; k < size; ++k) {
      kernelRe[k] = resultRe[k] * scale;
      kernelIm[k] = -resultIm[k] * scale;
    }
  }

  // c(k) with k^2 reduced modulo 2n in integers, so the angle stays exact.
  void chirpAt(std::size_t k, double& re, double& im) const {
    const unsigned long long period = 2ULL * n;
    const unsigned long long kk = k % period;
    const unsigned long long r = kk * kk % period;
    const double angle = std::numbers::pi * static_cast<double>(r) / static_cast<double>(n);
    re = std::cos(angle);
    im = -std::sin(angle);
  }

  void makeRoots() const {
    std::call_once(rootsMade, [this] {
      rootRe.resize(n);
      rootIm.resize(n);
      for (std::size_t k = 0; k <= n / 2; ++k) {
        rootOfUnity(k, n, rootRe[k], rootIm[k]);
        if (k > 0 && k < n - k) {
          rootRe[n - k] = rootRe[k];
          rootIm[n - k] = -rootIm[k];
        }
      }
    });
  }
};

namespace {

struct PlanKey {
  std::size_t n, band;
  bool operator==(const PlanKey&) const = default;
};

std::mutex& cacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Most recently used first.
std::list<std::shared_ptr<const PowerSpectrum::Plan>>& planCache() {
  static std::list<std::shared_ptr<const PowerSpectrum::Plan>> cache;
  return cache;
}

std::shared_ptr<const PowerSpectrum::Plan> findPlan(const PlanKey& key) {
  auto& cache = planCache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (PlanKey{(*it)->n, (*it)->band} == key) {
      cache.splice(cache.begin(), cache, it);
      return cache.front();
    }
  }
  return nullptr;
}

std::shared_ptr<const PowerSpectrum::Plan> cachedPlan(const PlanKey& key) {
  {
    std::lock_guard<std::mutex> lock(cacheMutex());
    if (auto plan = findPlan(key)) return plan;
  }
  // Built outside the lock so that other lengths are served meanwhile; a plan another thread
  // built first wins.
  auto built = std::make_shared<const PowerSpectrum::Plan>(key.n, key.band);
  std::lock_guard<std::mutex> lock(cacheMutex());
  if (auto plan = findPlan(key)) return plan;
  auto& cache = planCache();
  cache.push_front(built);
  while (cache.size() > kCachedPlans) cache.pop_back();
  return built;
}

}  // namespace

namespace {

constexpr std::size_t kPooledBytes = std::size_t{64} << 20;

struct PooledArray {
  double* data;
  std::size_t capacity;
};

// Never destroyed: arrays held by static objects (the cached plans) return here at exit.
std::mutex& poolMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::vector<PooledArray>& pool() {
  static std::vector<PooledArray>* arrays = new std::vector<PooledArray>;
  return *arrays;
}

std::size_t& pooledBytesHeld() {
  static std::size_t bytes = 0;
  return bytes;
}

}  // namespace

ScratchArray::~ScratchArray() { release(); }

ScratchArray::ScratchArray(ScratchArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ScratchArray& ScratchArray::operator=(ScratchArray&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void ScratchArray::resize(std::size_t size) {
  if (size <= capacity_) {
    size_ = size;
    return;
  }
  release();
  {
    // The smallest pooled array that is large enough.
    std::lock_guard<std::mutex> lock(poolMutex());
    std::vector<PooledArray>& arrays = pool();
    std::size_t best = arrays.size();
    for (std::size_t i = 0; i < arrays.size(); ++i) {
      if (arrays[i].capacity >= size && (best == arrays.size() || arrays[i].capacity < arrays[best].capacity)) best = i;
    }
    if (best < arrays.size()) {
      data_ = arrays[best].data;
      capacity_ = arrays[best].capacity;
      pooledBytesHeld() -= capacity_ * sizeof(double);
      arrays.erase(arrays.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  if (data_ == nullptr) {
    data_ = new double[size];
    capacity_ = size;
  }
  size_ = size;
}

void ScratchArray::release() {
  if (data_ == nullptr) return;
  double* dropped = nullptr;
  {
    std::lock_guard<std::mutex> lock(poolMutex());
    const std::size_t bytes = capacity_ * sizeof(double);
    if (bytes <= kPooledBytes) {
      std::vector<PooledArray>& arrays = pool();
      // Make room by dropping the oldest arrays.
      while (pooledBytesHeld() + bytes > kPooledBytes && !arrays.empty()) {
        pooledBytesHeld() -= arrays.front().capacity * sizeof(double);
        delete[] arrays.front().data;
        arrays.erase(arrays.begin());
      }
      arrays.push_back({data_, capacity_});
      pooledBytesHeld() += bytes;
    } else {
      dropped = data_;
    }
  }
  delete[] dropped;
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void ScratchArray::resetPool() {
  std::lock_guard<std::mutex> lock(poolMutex());
  for (const PooledArray& array : pool()) delete[] array.data;
  pool().clear();
  pooledBytesHeld() = 0;
}

std::size_t ScratchArray::pooledBytes() {
  std::lock_guard<std::mutex> lock(poolMutex());
  return pooledBytesHeld();
}

PowerSpectrum::PowerSpectrum(int length, int harmonics) : n_(length < 1 ? 1 : length) {
  const int whole = n_ / 2 + 1;
  band_ = harmonics < 1 || harmonics > whole ? whole : harmonics;
  plan_ = cachedPlan({static_cast<std::size_t>(n_), static_cast<std::size_t>(band_)});
  const std::size_t size = plan_->transform.length;
  re_.resize(size);
  im_.resize(size);
  workRe_.resize(size);
  workIm_.resize(size);
}

PowerSpectrum::~PowerSpectrum() = default;

int PowerSpectrum::transformLength() const { return static_cast<int>(plan_->transform.length); }

int PowerSpectrum::cachedPlanCount() {
  std::lock_guard<std::mutex> lock(cacheMutex());
  return static_cast<int>(planCache().size());
}

void PowerSpectrum::resetPlanCache() {
  std::lock_guard<std::mutex> lock(cacheMutex());
  planCache().clear();
}

void PowerSpectrum::transform(const double* x, const double* y, double xScale, double yScale) {
  const Plan& plan = *plan_;
  const std::size_t n = plan.n;
  const std::size_t band = plan.band;
  const std::size_t size = plan.transform.length;
  double* re = re_.data();
  double* im = im_.data();
  double* workRe = workRe_.data();
  double* workIm = workIm_.data();
  spectrumRe_.resize(2 * band);
  spectrumIm_.resize(2 * band);
  double* posRe = spectrumRe_.data();
  double* posIm = spectrumIm_.data();
  double* negRe = posRe + band;
  double* negIm = posIm + band;
  if (!plan.chirp) {
    for (std::size_t k = 0; k < n; ++k) {
      re[k] = x[k] * xScale;
      im[k] = y != nullptr ? y[k] * yScale : 0.0;
    }
    if (runTransform(plan.transform, re, im, workRe, workIm)) {
      std::swap(re, workRe);
      std::swap(im, workIm);
    }
    for (std::size_t v = 0; v < band; ++v) {
      const std::size_t mirror = v == 0 ? 0 : n - v;
      posRe[v] = re[v];
      posIm[v] = im[v];
      negRe[v] = re[mirror];
      negIm[v] = im[mirror];
    }
    return;
  }
  // X(v) = c(v) sum_k (x(k) c(k)) conj(c(v - k)) with c(k) = e^(-pi i k^2 / n): a cyclic
  // convolution of length size. Its inverse transform is taken as conj(transform(conj(.))), so
  // X(v) = c(v) conj(D(v)) with D the transform of conj(A) times the stored kernel.
  const double* cr = plan.chirpRe.data();
  const double* ci = plan.chirpIm.data();
  if (y == nullptr) {
    for (std::size_t k = 0; k < n; ++k) {
      const double a = x[k] * xScale;
      re[k] = a * cr[k];
      im[k] = a * ci[k];
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      const double a = x[k] * xScale, b = y[k] * yScale;
      re[k] = a * cr[k] - b * ci[k];
      im[k] = a * ci[k] + b * cr[k];
    }
  }
  std::fill(re + n, re + size, 0.0);
  std::fill(im + n, im + size, 0.0);
  if (runTransform(plan.transform, re, im, workRe, workIm)) {
    std::swap(re, workRe);
    std::swap(im, workIm);
  }
  const double* kr = plan.kernelRe.data();
  const double* ki = plan.kernelIm.data();
  for (std::size_t k = 0; k < size; ++k) {
    const double ar = re[k], ai = -im[k];
    re[k] = ar * kr[k] - ai * ki[k];
    im[k] = ar * ki[k] + ai * kr[k];
  }
  if (runTransform(plan.transform, re, im, workRe, workIm)) {
    std::swap(re, workRe);
    std::swap(im, workIm);
  }
  // The whole spectrum holds X(v) at v < n, so X(-v) = X(n - v) with c(n - v); a band holds X(-v)
  // at size - v with c(-v) = c(v).
  const bool whole = band == n / 2 + 1;
  for (std::size_t v = 0; v < band; ++v) {
    const double dr = re[v], di = -im[v];
    posRe[v] = cr[v] * dr - ci[v] * di;
    posIm[v] = cr[v] * di + ci[v] * dr;
    const std::size_t at = v == 0 ? 0 : (whole ? n - v : size - v);
    const std::size_t c = v == 0 ? 0 : (whole ? n - v : v);
    const double er = re[at], ei = -im[at];
    negRe[v] = cr[c] * er - ci[c] * ei;
    negIm[v] = cr[c] * ei + ci[c] * er;
  }
}

void PowerSpectrum::compute(const double* x, std::vector<double>& powers) {
  const std::size_t band = static_cast<std::size_t>(band_);
  powers.resize(band);
  transform(x, nullptr, 1.0, 1.0);
  for (std::size_t v = 0; v < band; ++v) {
    powers[v] = spectrumRe_[v] * spectrumRe_[v] + spectrumIm_[v] * spectrumIm_[v];
  }
}

namespace {

// The power of two 2^e that brings the Euclidean norm of x[0 .. n-1] to about 1 (between 1/2 and
// 2); false for a sequence of zeros.
bool normExponent(const double* x, std::size_t n, int& e) {
  double largest = 0.0;
  for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(x[k]));
  if (largest == 0.0) return false;
  int high = 0;
  std::frexp(largest, &high);
  double squares = 0.0;
  if (high >= -1022 && high <= 1022) {
    const double factor = std::ldexp(1.0, -high);
    for (std::size_t k = 0; k < n; ++k) {
      const double v = x[k] * factor;
      squares += v * v;
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      const double v = std::ldexp(x[k], -high);
      squares += v * v;
    }
  }
  int s = 0;
  std::frexp(squares, &s);  // squares in [2^(s-1), 2^s), s >= -1
  e = high + (s - 1 >= 0 ? (s - 1) / 2 : -((1 - s + 1) / 2));
  return true;
}

// 2^e as a factor for a multiplication; 0 or infinity beyond the doubles (then ldexp is needed).
bool powerOfTwo(int e, double& factor) {
  if (e < -1022 || e > 1023) return false;
  factor = std::ldexp(1.0, e);
  return true;
}

}  // namespace

void PowerSpectrum::computePair(const double* x, const double* y, std::vector<double>& xPowers,
                                std::vector<double>& yPowers) {
  const std::size_t band = static_cast<std::size_t>(band_);
  const std::size_t n = static_cast<std::size_t>(n_);
  // Each sequence is brought to a norm of about 1 by a power of two of its own (exact), so that the
  // rounding of the larger one lands in the other's spectrum at the size of the other's own
  // rounding, never at the size of the larger one. A sequence of zeros has no power at all.
  int xe = 0, ye = 0;
  const bool xAny = normExponent(x, n, xe), yAny = normExponent(y, n, ye);
  double xScale = 1.0, yScale = 1.0;
  if (!xAny || !yAny || !powerOfTwo(-xe, xScale) || !powerOfTwo(-ye, yScale)) {
    // A sequence of zeros, or one so far from 1 that the pair cannot be brought there by one
    // multiplication: each alone.
    compute(x, xPowers);
    if (!xAny) std::fill(xPowers.begin(), xPowers.end(), 0.0);
    compute(y, yPowers);
    if (!yAny) std::fill(yPowers.begin(), yPowers.end(), 0.0);
    return;
  }
  xPowers.resize(band);
  yPowers.resize(band);
  transform(x, y, xScale, yScale);
  // With Z the transform of x + i y: X(v) = (Z(v) + conj(Z(-v))) / 2 and
  // Y(v) = (Z(v) - conj(Z(-v))) / (2 i); the powers back at the sequences' own scales.
  const double* posRe = spectrumRe_.data();
  const double* posIm = spectrumIm_.data();
  const double* negRe = posRe + band;
  const double* negIm = posIm + band;
  for (std::size_t v = 0; v < band; ++v) {
    const double sr = posRe[v] + negRe[v], si = posIm[v] - negIm[v];
    const double dr = posRe[v] - negRe[v], di = posIm[v] + negIm[v];
    xPowers[v] = std::ldexp(0.25 * (sr * sr + si * si), 2 * xe);
    yPowers[v] = std::ldexp(0.25 * (dr * dr + di * di), 2 * ye);
  }
}

namespace {

// Sums x(k) e^(-2 pi i v k / n) for up to four harmonics at once in blocks of kBlock points: with
// k = b kBlock + j, X(v) = sum_j e^(-2 pi i v j / n) sum_b x(b kBlock + j) e^(-2 pi i v b kBlock / n).
// The inner sums run along x for every j at once, one root per block, so they vectorise.
constexpr std::size_t kBlock = 256;

void directSums(const double* x, std::size_t n, const std::size_t* steps, int count, const double* __restrict rootRe,
                const double* __restrict rootIm, double* powers) {
  double accRe[4][kBlock], accIm[4][kBlock];
  const std::size_t width = std::min(kBlock, n);
  for (int h = 0; h < count; ++h) {
    std::fill(accRe[h], accRe[h] + width, 0.0);
    std::fill(accIm[h], accIm[h] + width, 0.0);
  }
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t length = std::min(kBlock, n - start);
    const double* __restrict block = x + start;
    for (int h = 0; h < count; ++h) {
      const std::size_t at = static_cast<std::size_t>(static_cast<unsigned long long>(steps[h]) * start % n);
      const double cr = rootRe[at], ci = rootIm[at];
      double* __restrict re = accRe[h];
      double* __restrict im = accIm[h];
      for (std::size_t j = 0; j < length; ++j) {
        re[j] += block[j] * cr;
        im[j] += block[j] * ci;
      }
    }
  }
  for (int h = 0; h < count; ++h) {
    double re = 0.0, im = 0.0;
    std::size_t at = 0;
    for (std::size_t j = 0; j < width; ++j) {
      const double ar = accRe[h][j], ai = accIm[h][j];
      re += ar * rootRe[at] - ai * rootIm[at];
      im += ar * rootIm[at] + ai * rootRe[at];
      at += steps[h];
      if (at >= n) at -= n;
    }
    powers[h] = re * re + im * im;
  }
}

}  // namespace

void PowerSpectrum::powersAt(const double* x, const int* harmonics, int count, double* powers) const {
  const Plan& plan = *plan_;
  plan.makeRoots();
  const std::size_t n = plan.n;
  const long long period = static_cast<long long>(n);
  int h = 0;
  while (h < count) {
    const int group = std::min(4, count - h);
    std::size_t steps[4] = {};
    for (int g = 0; g < group; ++g) {
      steps[g] = static_cast<std::size_t>(((static_cast<long long>(harmonics[h + g]) % period) + period) % period);
    }
    directSums(x, n, steps, group, plan.rootRe.data(), plan.rootIm.data(), powers + h);
    h += group;
  }
}

}  // namespace pyxtar
