// Pyxtar: the desktop program. Reads "Pyxtar.cfg" from the current directory and opens the main
// window; the command line is not used.

#include "gui/framework/message_output.h"
#include "gui/main/display_check.h"
#include "gui/main/pyxtar_application.h"
#include "gui/model/model_windows.h"
#include "gui/plots/plot_windows.h"
#include "gui/prep/prep_windows.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"
#include "platform/worker_pool.h"
#include "prep/sample_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// PYXTAR_SAMPLE_MEMORY_MB: the memory, in MiB, that a sample matrix may take before it moves to
// the temporary files (0: always in the files). Without it, or when it is no number, the default.
void setSampleMemoryFromEnvironment() {
  const char* text = std::getenv("PYXTAR_SAMPLE_MEMORY_MB");
  if (!text) return;
  const std::optional<double> megabytes = pyxtar::parseNumber(text);
  if (!megabytes || !(*megabytes >= 0) || *megabytes > 1e9) {
    std::fprintf(stderr, "Pyxtar: PYXTAR_SAMPLE_MEMORY_MB=%s is no size in MiB; the default is used.\n", text);
    return;
  }
  pyxtar::SampleValues::setMemoryBudget(static_cast<std::int64_t>(std::floor(*megabytes * 131072.0)));
}

}  // namespace

int main(int argc, char** argv) {
  // The worker threads get ready while the windows are built: the first generation finds them.
  pyxtar::startWorkers();
  std::string why;
  if (!pyxtar::displayAvailable(pyxtar::currentDisplayEnvironment(), why)) {
    std::fprintf(stderr, "Pyxtar cannot show its windows: %s.\nThe program terminates.\n",
                 why.c_str());
    return -1;
  }
  pyxtar::catchDisplayFailure();
  auto application = std::make_unique<pyxtar::PyxtarApplication>(argc, argv);
  pyxtar::releaseDisplayFailure();
  pyxtar::installPrepWindows();
  pyxtar::installModelWindows();
  pyxtar::installSamplePlots();
  pyxtar::installSpopWindows();
  setSampleMemoryFromEnvironment();
  int status = application->run("Pyxtar.cfg");
  application.reset();
  return status;
}
