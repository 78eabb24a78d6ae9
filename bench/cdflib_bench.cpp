// libs: pyxtar_numerics
// Evaluations per second of the cumulative distribution routines and their inverse searches, side
// by side with Boost.Math's equivalents.
#include <benchmark/benchmark.h>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <array>

#include "numerics/cdflib.h"

namespace {

using namespace pyxtar;
namespace bm = boost::math;

// A fixed spread of arguments so that every branch of the routines gets its share.
constexpr std::array<double, 8> kUnit = {0.003, 0.07, 0.21, 0.38, 0.5, 0.66, 0.87, 0.994};

// Feeds f the eight kUnit arguments in turn, one per timed iteration, so the reported rate is
// evaluations per second. The modulo keeps the index in 0..7 and wraps, e.g. 7 to 0. DoNotOptimize
// keeps each result alive so the call cannot be dropped as dead code.
template <class F>
void runCycle(benchmark::State& state, F f) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(kUnit[i]));
    i = (i + 1) % kUnit.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------- which = 1

void CdfnorWhich1(benchmark::State& state) {
  runCycle(state, [](double u) {
    // 8u - 4 spreads the unit arguments over [-4, 4): 0.003 gives -3.976, 0.5 gives 0 and 0.994
    // gives 3.952. With which = 1, p and q are computed from x, mean and sd, and status and bound
    // are not looked at.
    double p, q, x = 8 * u - 4, mean = 0.3, sd = 1.7, bound;
    int status;
    cdfnor(1, p, q, x, mean, sd, status, bound);
    return p;
  });
}
// The distribution is built once outside the timed loop, so only the cdf call is measured, with
// the same mean 0.3 and sd 1.7 as CdfnorWhich1.
void BoostNormalCdf(benchmark::State& state) {
  const bm::normal_distribution<double> d(0.3, 1.7);
  runCycle(state, [&](double u) { return bm::cdf(d, 8 * u - 4); });
}

void CdfgamWhich1(benchmark::State& state) {
  runCycle(state, [](double u) {
    // 12u covers (0, 12): 0.003 gives 0.036 and 0.994 gives 11.928.
    double p, q, x = 12 * u, shape = 3.5, scale = 0.8, bound;
    int status;
    cdfgam(1, p, q, x, shape, scale, status, bound);
    return p;
  });
}
void BoostGammaP(benchmark::State& state) {
  // The argument is 12u * 0.8; for u = 0.5 this is gamma_p(3.5, 4.8).
  runCycle(state, [](double u) { return bm::gamma_p(3.5, 12 * u * 0.8); });
}

void CdfbetWhich1(benchmark::State& state) {
  runCycle(state, [](double u) {
    // y is passed as the complement of x, so x + y = 1 holds for every argument.
    double p, q, x = u, y = 1 - u, a = 2.5, b = 7.0, bound;
    int status;
    cdfbet(1, p, q, x, y, a, b, status, bound);
    return p;
  });
}
void BoostIbeta(benchmark::State& state) {
  runCycle(state, [](double u) { return bm::ibeta(2.5, 7.0, u); });
}

// ---------------------------------------------------------------- inverse searches

void CdfnorWhich2(benchmark::State& state) {
  runCycle(state, [](double u) {
    // With which = 2 the routine searches x for the given p, and q = 1 - p is handed over with it.
    double p = u, q = 1 - u, x, mean = 0.3, sd = 1.7, bound;
    int status;
    cdfnor(2, p, q, x, mean, sd, status, bound);
    return x;
  });
}
void BoostNormalQuantile(benchmark::State& state) {
  const bm::normal_distribution<double> d(0.3, 1.7);
  runCycle(state, [&](double u) { return bm::quantile(d, u); });
}

void CdfgamWhich2(benchmark::State& state) {
  runCycle(state, [](double u) {
    double p = u, q = 1 - u, x, shape = 3.5, scale = 0.8, bound;
    int status;
    cdfgam(2, p, q, x, shape, scale, status, bound);
    return x;
  });
}
void BoostGammaPInv(benchmark::State& state) {
  // Dividing by 0.8 undoes the multiplication in BoostGammaP: a returned 4.8 becomes 6.0.
  runCycle(state, [](double u) { return bm::gamma_p_inv(3.5, u) / 0.8; });
}

void CdfbetWhich2(benchmark::State& state) {
  runCycle(state, [](double u) {
    // x and y are both outputs of the search here.
    double p = u, q = 1 - u, x, y, a = 2.5, b = 7.0, bound;
    int status;
    cdfbet(2, p, q, x, y, a, b, status, bound);
    return x;
  });
}
void BoostIbetaInv(benchmark::State& state) {
  runCycle(state, [](double u) { return bm::ibeta_inv(2.5, 7.0, u); });
}

void CdftWhich2(benchmark::State& state) {
  runCycle(state, [](double u) {
    double p = u, q = 1 - u, t, df = 9.0, bound;
    int status;
    cdft(2, p, q, t, df, status, bound);
    return t;
  });
}
void BoostStudentsTQuantile(benchmark::State& state) {
  const bm::students_t_distribution<double> d(9.0);
  runCycle(state, [&](double u) { return bm::quantile(d, u); });
}

// With which = 3 the routine searches the shape for given p, q, x = 4.0 and scale. No Boost
// counterpart is registered beside it.
void CdfgamWhich3(benchmark::State& state) {
  runCycle(state, [](double u) {
    double p = u, q = 1 - u, x = 4.0, shape, scale = 0.8, bound;
    int status;
    cdfgam(3, p, q, x, shape, scale, status, bound);
    return shape;
  });
}

// Each cdflib routine is registered next to its Boost counterpart, so paired rows sit together in
// the report.
BENCHMARK(CdfnorWhich1);
BENCHMARK(BoostNormalCdf);
BENCHMARK(CdfgamWhich1);
BENCHMARK(BoostGammaP);
BENCHMARK(CdfbetWhich1);
BENCHMARK(BoostIbeta);
BENCHMARK(CdfnorWhich2);
BENCHMARK(BoostNormalQuantile);
BENCHMARK(CdfgamWhich2);
BENCHMARK(BoostGammaPInv);
BENCHMARK(CdfbetWhich2);
BENCHMARK(BoostIbetaInv);
BENCHMARK(CdftWhich2);
BENCHMARK(BoostStudentsTQuantile);
BENCHMARK(CdfgamWhich3);

}  // namespace
