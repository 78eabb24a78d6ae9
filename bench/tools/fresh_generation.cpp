// A fresh process that generates one sample as the program does (bench_generation_bench's
// fresh-process benchmarks run it): the worker threads started at the start, as the program's
// main starts them, then one design driven through the pre-processor section with targets 1, 2,
// ... 100. Prints the milliseconds of the design (targets 1 to 50), of the mapping (51 to 99), of
// the last step (100: the last rows mapped and the statistics) and of the whole generation, on one
// line; exits 1 on a failure.
//
// Usage: fresh_generation sobol|fast [--lazy] [--repeat N]
//   sobol: the cheap Sobol' design of base size 2^15 for 8 uniform factors (589,824 rows);
//   fast: the extended FAST design of 10^4 rows per factor for 8 uniform factors (79,944 rows);
//   --lazy: the workers are left to start at the first work;
//   --repeat N: N generations one after the other in this process, one line each (the first
//   cold, the others warm).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/worker_pool.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace {

using Clock = std::chrono::steady_clock;

// One generation of the design; false on a failure.
bool generateOnce(bool fast) {
  const auto start = Clock::now();
  pyxtar::PrepConfiguration prep;
  for (int i = 0; i < 8; ++i) {
    auto factor = pyxtar::createFactor("Uniform");
    factor->setName("x" + std::to_string(i));
    prep.getFactors().addFactor(std::move(factor));
  }
  pyxtar::SobolSampling sobol;
  pyxtar::FastSampling extended;
  if (fast) {
    extended.setMode(1);
    extended.setExecutions(8 * 10000);
    prep.setSamplingMethod(&extended);
  } else {
    sobol.setDesignKind(1);
    sobol.setBaseSize(1 << 15);
    sobol.setExecutions(static_cast<int>(sobol.layoutRows(8)));
    prep.setSamplingMethod(&sobol);
  }
  if (!prep.prepareGeneration()) return false;
  Clock::time_point designed = start, mapped = start;
  int reached = 0;
  for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    if (target == 50) designed = Clock::now();
    if (reached < 100) mapped = Clock::now();
  }
  const auto end = Clock::now();
  if (reached != 100 || prep.getSamples().getLineCount() != (fast ? 79944 : 589824)) return false;
  const auto ms = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  std::printf("%.3f %.3f %.3f %.3f\n", ms(start, designed), ms(designed, mapped), ms(mapped, end), ms(start, end));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool lazy = false;
  int repeat = 1;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lazy") == 0) lazy = true;
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
  }
  if (!lazy) pyxtar::startWorkers();
  if (argc < 2 || (std::strcmp(argv[1], "sobol") != 0 && std::strcmp(argv[1], "fast") != 0)) return 1;
  const bool fast = std::strcmp(argv[1], "fast") == 0;
  for (int r = 0; r < repeat; ++r)
    if (!generateOnce(fast)) return 1;
  return 0;
}
