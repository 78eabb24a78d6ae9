// A fresh process that generates one Sobol' sample as the program does (bench_generation_bench's
// BM_SobolUniformFreshProcess runs it): the worker threads started at the start, as the program's
// main starts them, then the cheap design of base size 2^15 for 8 uniform factors (589,824 rows)
// driven through the pre-processor section with targets 1, 2, ... 100. Prints the milliseconds of
// the design (targets 1 to 50), of the mapping (51 to 99), of the last step (100: the last rows
// mapped and the statistics) and of the whole generation, on one line; exits 1 on a failure.
// With --lazy the workers are left to start at the first work.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/worker_pool.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  if (argc < 2 || std::strcmp(argv[1], "--lazy") != 0) pyxtar::startWorkers();
  const auto start = Clock::now();
  pyxtar::PrepConfiguration prep;
  for (int i = 0; i < 8; ++i) {
    auto factor = pyxtar::createFactor("Uniform");
    factor->setName("x" + std::to_string(i));
    prep.getFactors().addFactor(std::move(factor));
  }
  pyxtar::SobolSampling sobol;
  sobol.setDesignKind(1);
  sobol.setBaseSize(1 << 15);
  sobol.setExecutions(static_cast<int>(sobol.layoutRows(8)));
  prep.setSamplingMethod(&sobol);
  if (!prep.prepareGeneration()) return 1;
  Clock::time_point designed = start, mapped = start;
  int reached = 0;
  for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    if (target == 50) designed = Clock::now();
    if (reached < 100) mapped = Clock::now();
  }
  const auto end = Clock::now();
  if (reached != 100 || prep.getSamples().getLineCount() != 589824) return 1;
  const auto ms = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  std::printf("%.3f %.3f %.3f %.3f\n", ms(start, designed), ms(designed, mapped), ms(mapped, end), ms(start, end));
  return 0;
}
