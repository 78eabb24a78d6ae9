#pragma once
// A main controller over a scratch installation that holds the shipped demos, with scripted
// boxes and file browsers: the post-processor's windows over the demo studies.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/framework/dialogs.h"
#include "study/main_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/study/demo_copy.h"
#include "tests/study/scripted_study_ui.h"
#include "tests/study/study_fixture.h"

namespace pyxtar::testing {

class DemoStudyTest : public StudyTest {
 protected:
  void SetUp() override {
    testApplication();
    StudyTest::SetUp();
    main_ = file("installation");
    ASSERT_NO_FATAL_FAILURE(installDemoCopy(main_));
    controller_ = std::make_unique<MainController>(ui_, main_);
  }

  ScriptedDialogs dialogs_;
  std::string main_;
  ScriptedStudyUi ui_;
  std::unique_ptr<MainController> controller_;
};

}  // namespace pyxtar::testing
