#include "numerics/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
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
