#include "numerics/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace pyxtar {
namespace {

// |sum_k x_k e^(-2 pi i v k / n)|^2 summed directly, the angle reduced in integers.
double directPower(const std::vector<double>& x, int v) {
  const long long n = static_cast<long long>(x.size());
  double re = 0.0, im = 0.0;
  for (long long k = 0; k < n; ++k) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(v * k % n) / static_cast<double>(n);
    re += x[static_cast<std::size_t>(k)] * std::cos(angle);
    im -= x[static_cast<std::size_t>(k)] * std::sin(angle);
  }
  return re * re + im * im;
}

// Powers of two (radix 2 directly), odd lengths and primes (chirp convolution), even non-powers.
TEST(PowerSpectrum, MatchesTheDirectSumsOnRandomSequences) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 64, 65, 97, 100, 257, 1000, 1001, 2049, 4099}) {
    std::vector<double> x(static_cast<std::size_t>(n));
    double norm = 0.0;
    for (double& v : x) {
      v = uniform(random);
      norm += v * v;
    }
    PowerSpectrum plan(n);
    ASSERT_EQ(plan.length(), n);
    std::vector<double> powers;
    plan.compute(x.data(), powers);
    ASSERT_EQ(powers.size(), static_cast<std::size_t>(n / 2 + 1)) << n;
    // The error scales with the sequence's norm (Parseval: the powers sum to n times it).
    for (int v = 0; v <= n / 2; ++v) {
      EXPECT_NEAR(powers[static_cast<std::size_t>(v)], directPower(x, v), 1e-12 * n * norm) << n << ' ' << v;
    }
  }
}

// Direct sums of x(k) e^(-2 pi i v k / n) in long double over a table of the n-th roots of unity
// (the angle reduced in integers): the reference for every length and harmonic (v any integer).
class DirectSums {
 public:
  explicit DirectSums(const std::vector<double>& x) : x_(x), n_(static_cast<long long>(x.size())) {
    for (long long k = 0; k < n_; ++k) {
      const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                                static_cast<long double>(n_);
      cosines_.push_back(std::cos(angle));
      sines_.push_back(std::sin(angle));
    }
  }

  double power(long long v) const {
    const long long step = ((v % n_) + n_) % n_;
    long double re = 0.0L, im = 0.0L;
    long long at = 0;
    for (long long k = 0; k < n_; ++k) {
      re += x_[static_cast<std::size_t>(k)] * cosines_[static_cast<std::size_t>(at)];
      im -= x_[static_cast<std::size_t>(k)] * sines_[static_cast<std::size_t>(at)];
      at += step;
      if (at >= n_) at -= n_;
    }
    return static_cast<double>(re * re + im * im);
  }

 private:
  const std::vector<double>& x_;
  long long n_;
  std::vector<long double> cosines_, sines_;
};

// The harmonics of 0 .. count - 1 that a test compares: all of them for short sequences, else the
// first and last 40 and every stride-th in between.
std::vector<int> checkedHarmonics(int count) {
  std::vector<int> harmonics;
  const int stride = count <= 2100 ? 1 : count / 60;
  for (int v = 0; v < count; ++v) {
    if (v < 40 || v >= count - 40 || v % stride == 0) harmonics.push_back(v);
  }
  return harmonics;
}

struct RandomPair {
  std::vector<double> x, y;
  double norm = 0.0;  // the larger of the two sums of squares
};

RandomPair randomPair(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  RandomPair pair;
  double nx = 0.0, ny = 0.0;
  for (int k = 0; k < n; ++k) {
    pair.x.push_back(uniform(random));
    pair.y.push_back(3.0 * uniform(random) + 0.5);
    nx += pair.x.back() * pair.x.back();
    ny += pair.y.back() * pair.y.back();
  }
  pair.norm = std::max(nx, ny);
  return pair;
}

// Every kind of length: powers of two and four, powers of 3, 5 and 7 and their products, odd
// factors that take a butterfly of their own (11, 13, 31), primes and lengths with a large prime
// factor (chirp convolution), the FAST curve lengths 8w + 1 of 1e4 and 1e5 runs per factor. Whole
// spectra, bands, pairs of sequences and direct sums all agree with the direct sums to rounding:
// the error of a power is a few units of the last place of the norm times sqrt(n).
TEST(PowerSpectrum, EveryPathMatchesTheDirectSums) {
  const int lengths[] = {1,    2,    3,    4,    5,    6,    7,     8,     9,     11,    12,    13,   16,
                         17,   25,   27,   31,   32,   37,   49,    60,    64,    65,    97,    121,  125,
                         128,  243,  256,  343,  625,  961,  1000,  1001,  1024,  2003,  2048,  3125, 4096,
                         4099, 6561, 9993, 10000, 10001, 16807, 32768, 65536, 80001, 99993};
  for (int n : lengths) {
    const RandomPair data = randomPair(n, static_cast<unsigned>(n));
    const double tolerance = 1e-13 * std::sqrt(static_cast<double>(n)) * data.norm + 1e-14;
    const int whole = n / 2 + 1;
    const DirectSums directX(data.x), directY(data.y);
    // Whole spectrum, a band of about a sixteenth (the FAST total-order band), the zero harmonic.
    for (int band : {whole, n / 16 + 1, 1}) {
      PowerSpectrum plan(n, band);
      ASSERT_EQ(plan.length(), n);
      ASSERT_EQ(plan.harmonicCount(), band) << n;
      std::vector<double> single, xPowers, yPowers;
      plan.compute(data.x.data(), single);
      plan.computePair(data.x.data(), data.y.data(), xPowers, yPowers);
      ASSERT_EQ(single.size(), static_cast<std::size_t>(band)) << n;
      ASSERT_EQ(xPowers.size(), static_cast<std::size_t>(band)) << n;
      ASSERT_EQ(yPowers.size(), static_cast<std::size_t>(band)) << n;
      for (int v : checkedHarmonics(band)) {
        const double x = directX.power(v);
        const double y = directY.power(v);
        const std::size_t at = static_cast<std::size_t>(v);
        EXPECT_NEAR(single[at], x, tolerance) << n << " band " << band << " harmonic " << v;
        EXPECT_NEAR(xPowers[at], x, tolerance) << n << " band " << band << " harmonic " << v;
        EXPECT_NEAR(yPowers[at], y, tolerance) << n << " band " << band << " harmonic " << v;
      }
    }
    // Direct sums at harmonics of every sign and size, in groups of four and alone.
    PowerSpectrum plan(n, n / 16 + 1);
    const std::vector<int> harmonics = {n / 8, n / 4, 3 * (n / 8), n / 2, -3, n + 2, 5 * n - 1};
    std::vector<double> powers(harmonics.size());
    plan.powersAt(data.y.data(), harmonics.data(), static_cast<int>(harmonics.size()), powers.data());
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
      EXPECT_NEAR(powers[h], directY.power(harmonics[h]), tolerance) << n << " harmonic " << harmonics[h];
    }
  }
}

// Two sequences of very different sizes through one transform: each gets the powers of its own
// direct sums to the rounding of its own norm, never to the rounding of the larger one (a far-off
// value of 1e20 in one curve, or one curve 1e300 times smaller than the other). Direct, chirp and
// band transforms; either sequence the larger.
TEST(PowerSpectrum, APairLeavesEachSequenceTheRoundingOfItsOwnSize) {
  struct Sizes {
    const char* name;
    double spike;  // put into x at k = 7
    double xScale, yScale;
  };
  const Sizes cases[] = {{"1e20 in x", 1e20, 1.0, 1.0},
                         {"1e8 in x", 1e8, 1.0, 1.0},
                         {"y 1e-150 times x", 0.0, 1.0, 1e-150},
                         {"1e150 in x, y 1e-150", 1e150, 1.0, 1e-150}};
  for (int n : {1024, 593, 12497}) {
    const RandomPair data = randomPair(n, static_cast<unsigned>(n) + 7);
    for (const Sizes& c : cases) {
      for (bool swap : {false, true}) {
        std::vector<double> x = data.x, y = data.y;
        for (double& v : x) v *= c.xScale;
        for (double& v : y) v *= c.yScale;
        if (c.spike != 0.0) x[7] = c.spike;
        if (swap) std::swap(x, y);
        SCOPED_TRACE(std::string(c.name) + (swap ? ", swapped" : "") + ", n " + std::to_string(n));
        for (int band : {n / 2 + 1, n / 16 + 1}) {
          PowerSpectrum plan(n, band);
          std::vector<double> xPowers, yPowers;
          plan.computePair(x.data(), y.data(), xPowers, yPowers);
          for (const auto& [sequence, powers] : {std::pair{&x, &xPowers}, std::pair{&y, &yPowers}}) {
            long double squares = 0.0L;
            for (double v : *sequence) squares += static_cast<long double>(v) * v;
            const double tolerance = 1e-13 * std::sqrt(static_cast<double>(n)) * static_cast<double>(squares);
            const DirectSums direct(*sequence);
            for (int v : checkedHarmonics(band)) {
              EXPECT_NEAR((*powers)[static_cast<std::size_t>(v)], direct.power(v), tolerance)
                  << "band " << band << " harmonic " << v << (sequence == &x ? " of x" : " of y");
            }
          }
        }
      }
    }
  }
}

// Plans are made once per length and band and shared by every spectrum of that length, on any
// thread; the cache keeps the recently used ones only.
TEST(PowerSpectrum, PlansAreSharedAndBounded) {
  PowerSpectrum::resetPlanCache();
  ASSERT_EQ(PowerSpectrum::cachedPlanCount(), 0);
  {
    PowerSpectrum a(99993), b(99993), band(99993, 6250);
    EXPECT_EQ(PowerSpectrum::cachedPlanCount(), 2);
    EXPECT_EQ(a.transformLength(), b.transformLength());
    // The chirp convolution of a curve length with a large prime factor runs on a length with
    // small factors below the next power of two, a band on about half of it.
    EXPECT_LT(a.transformLength(), 262144);
    EXPECT_GE(a.transformLength(), 2 * 99993 - 1);
    EXPECT_LT(band.transformLength(), 131072);
  }
  for (int n = 100; n < 140; ++n) PowerSpectrum plan(n);
  EXPECT_LE(PowerSpectrum::cachedPlanCount(), 16);
  EXPECT_GE(PowerSpectrum::cachedPlanCount(), 1);

  // Several threads computing spectra of the same lengths at once get what one thread gets.
  const int lengths[] = {99993, 4099, 4096, 80001};
  std::vector<std::vector<double>> expected;
  std::vector<RandomPair> data;
  for (int n : lengths) {
    data.push_back(randomPair(n, 7));
    PowerSpectrum plan(n);
    expected.emplace_back();
    plan.compute(data.back().x.data(), expected.back());
  }
  PowerSpectrum::resetPlanCache();
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < data.size(); ++i) {
          PowerSpectrum plan(lengths[i]);
          std::vector<double> powers;
          plan.compute(data[i].x.data(), powers);
          if (powers != expected[i]) ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << t;
  EXPECT_EQ(PowerSpectrum::cachedPlanCount(), 4);
}

// Scratch arrays go back to the pool and are handed out again (their pages stay mapped); moving
// one hands its array over; the pool never holds more than 64 MiB.
TEST(ScratchArray, ArraysAreReusedMovedAndBounded) {
  ScratchArray::resetPool();
  const double* first = nullptr;
  {
    ScratchArray a(100000);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0;
    first = a.data();
  }
  EXPECT_EQ(ScratchArray::pooledBytes(), 100000 * sizeof(double));
  {
    ScratchArray small(60000);
    EXPECT_EQ(small.data(), first);
    EXPECT_EQ(small.size(), 60000u);
    EXPECT_EQ(ScratchArray::pooledBytes(), 0u);
    ScratchArray moved(std::move(small));
    EXPECT_EQ(moved.data(), first);
    EXPECT_EQ(small.data(), nullptr);  // the moved-from array is empty
    ScratchArray assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), first);
    assigned.resize(50000);  // fits: the same array
    EXPECT_EQ(assigned.data(), first);
  }
  EXPECT_EQ(ScratchArray::pooledBytes(), 100000 * sizeof(double));
  {
    std::vector<ScratchArray> many;
    for (int i = 0; i < 12; ++i) many.emplace_back(std::size_t{1} << 20);  // 8 MiB each
  }
  EXPECT_LE(ScratchArray::pooledBytes(), std::size_t{64} << 20);
  EXPECT_GE(ScratchArray::pooledBytes(), std::size_t{56} << 20);
  ScratchArray::resetPool();
  EXPECT_EQ(ScratchArray::pooledBytes(), 0u);
}

TEST(PowerSpectrum, PlanServesManySequences) {
  const int n = 33;
  PowerSpectrum plan(n);
  std::vector<double> powers;
  for (int h = 1; h <= 5; ++h) {
    std::vector<double> x;
    for (int k = 0; k < n; ++k) x.push_back(std::cos(2.0 * std::numbers::pi * h * k / n));
    plan.compute(x.data(), powers);
    for (int v = 0; v <= n / 2; ++v) {
      EXPECT_NEAR(powers[static_cast<std::size_t>(v)], v == h ? n * n / 4.0 : 0.0, 1e-9) << h << ' ' << v;
    }
  }
}

}  // namespace
}  // namespace pyxtar
