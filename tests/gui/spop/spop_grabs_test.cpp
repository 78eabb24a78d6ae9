// Pictures of the post-processor's windows for a look by eye: written only when PYXTAR_GRAB_DIR
// names a directory (outside the source tree), skipped otherwise.
#include "gui/framework/gadgets.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pyxtar {
namespace {

// Shows the window and lets pending events run so that it is laid out and painted before the
// picture is taken. It saves a PNG under PYXTAR_GRAB_DIR, read only after the test has checked
// that the variable is set, and hides the window again.
void grab(QWidget& window, const char* file) {
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(QString(std::getenv("PYXTAR_GRAB_DIR")) + "/" + file));
  window.hide();
}

TEST(SpopGrabs, Windows) {
  // The pictures are written only on request; without the variable the test is skipped before any
  // window is made.
  if (std::getenv("PYXTAR_GRAB_DIR") == nullptr) GTEST_SKIP() << "PYXTAR_GRAB_DIR not set";
  testing::testApplication();
  // Five names, one of them an expression over two times, fill several rows of the selected list.
  auto study = testing::timeSeriesStudy();
  for (const char* name : {"Y[max]", "Y[0.5]", "Y[1]", "Y[1.5]", "Y[max] / Y[2.5]"})
    study->getSpop().addSelected(name);
  // Opened in demo mode, so the picture shows the demo window title.
  SpopController controller(*study, nullptr, 1);
  controller.panel().setExpressionSensitive(true);
  // The expression editor is switched on and given text. Here the second argument, 16, is the
  // text's length, as it is in every insertExpressionText call in these tests.
  controller.panel().insertExpressionText("sqrt(Y[2.5]) * 2", 16);
  grab(controller.panel(), "spop_main.png");

  VariableSelectController times(*study, 0, nullptr, "Y");
  // The title is set by hand in the "Adding variable <name>" form that the other tests read the
  // output's name from.
  times.panel().setWindowTitle("Adding variable Y");
  grab(times.panel(), "select_variable_times.png");
  // Switches the time selector to choice 2 and applies it with changeSel, so the second picture
  // shows the dialog after a change of choice.
  times.panel().gadget<Selector>("SelTime")->setSelected(2);
  times.panel().runCallback("changeSel");
  grab(times.panel(), "select_variable_range.png");

  auto scalar = testing::scalarStudy();
  // A scalar study gives the dialog without a time list for the last picture.
  VariableSelectController plain(*scalar, 1, nullptr, "Y1");
  grab(plain.panel(), "select_variable_scalar_expression.png");
}

}  // namespace
}  // namespace pyxtar
