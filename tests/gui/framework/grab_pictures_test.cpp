// Pictures that GUI tests keep for a person to look at: only inside PYXTAR_GRAB_DIR, and only when
// it names a folder; otherwise a test's pictures stay in its own temporary folder.
#include "tests/gui/framework/gui_test_support.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pyxtar {
namespace {

// Sets or clears PYXTAR_GRAB_DIR for one test and puts the old value back afterwards.
class GrabDirSetting {
 public:
  explicit GrabDirSetting(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("PYXTAR_GRAB_DIR")) old_ = old;
    if (value) {
      ::setenv("PYXTAR_GRAB_DIR", value->c_str(), 1);
    } else {
      ::unsetenv("PYXTAR_GRAB_DIR");
    }
  }
  ~GrabDirSetting() {
    if (old_) {
      ::setenv("PYXTAR_GRAB_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("PYXTAR_GRAB_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(GrabPictures, KeptOnlyInTheFolderNamedByTheVariable) {
  testing::testApplication();
  QTemporaryDir root;
  QTemporaryDir scratch;
  QLabel window("picture");
  window.resize(60, 20);
  struct Case {
    const char* what;
    std::optional<std::string> variable;
    QString folder;  // expected folder of group "plots"; "" when nothing is kept
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt, ""},
      {"empty", std::string(), ""},
      {"a folder (its group subfolder is made)", root.path().toStdString() + "/kept",
       root.path() + "/kept/plots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrabDirSetting setting(c.variable);
    EXPECT_EQ(testing::grabFolder("plots"), c.folder);
    EXPECT_EQ(testing::saveGrab(window, "plots", "window"), !c.folder.isEmpty());
    EXPECT_EQ(QFileInfo::exists(c.folder + "/window.png"), !c.folder.isEmpty());
    // A picture the test reads back itself goes to its own temporary folder unless kept.
    EXPECT_EQ(testing::picturePath("plots", scratch.path(), "page.png"),
              (c.folder.isEmpty() ? scratch.path() : c.folder) + "/page.png");
  }
  // Without the variable nothing was made anywhere: the only file is the one kept on purpose.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kept"});
  EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

}  // namespace
}  // namespace pyxtar
