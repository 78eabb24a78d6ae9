// Pictures of the design dialogs for a look at their layout: kept only when PYXTAR_GRAB_DIR names
// a folder (gui_test_support.h); skipped without it.

#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/fast_sampling.h"
#include "prep/prep_configuration.h"
#include "tests/gui/prep/prep_test_support.h"

#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>

namespace pyxtar {
namespace {

TEST(SamplingGrabs, EveryDesignDialog) {
  if (testing::grabFolder("prep").isEmpty()) GTEST_SKIP() << "PYXTAR_GRAB_DIR not set";
  testing::testApplication();
  PrepConfiguration working;
  testing::addNormals(working.getFactors(), 4);
  testing::addConstant(working.getFactors(), "c", 2.0);
  testing::addRelation(working.getFactors(), "r", "x1 + c");
  SamplingMethodList list(working, nullptr);
  auto* fast = static_cast<FastSampling*>(list.getMethod(0));
  fast->setMode(2);
  fast->addGroup("inputs");
  ScriptedDialogs boxes;
  for (int i = 0; i < 8; ++i) {
    testing::DialogDriver driver([&](Panel& dialog) {
      if (i == 1) {
        dialog.runCallback("add");
        dialog.runCallback("add");
      }
      testing::saveGrab(dialog, "prep", QString("design%1").arg(i));
      dialog.close();
    });
    list.edit(i);
  }
}

}  // namespace
}  // namespace pyxtar
