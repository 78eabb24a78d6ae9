// Pyxtar: the desktop program. Reads "Pyxtar.cfg" from the current directory and opens the main
// window; the command line is not used.

#include "gui/framework/message_output.h"
#include "gui/main/display_check.h"
#include "gui/main/pyxtar_application.h"
#include "gui/model/model_windows.h"
#include "gui/plots/plot_windows.h"
#include "gui/prep/prep_windows.h"
#include "gui/spop/spop_windows.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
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
  int status = application->run("Pyxtar.cfg");
  application.reset();
  return status;
}
