#pragma once
// What the model window tests share: a script of actions for the modal windows as they open
// (nested windows included), a sample's factor list, and small file helpers.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "platform/remembered_dirs.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pyxtar::testing {

// Acts on each modal window as it opens: the first waiting action for the window's title runs
// (the action must close the window, through a callback or hide()). A window without an action,
// or one left open, is a test failure and is closed so that the test cannot hang.
class ModalScript {
 public:
  ModalScript() : hook_([this](QWidget* window) { opened(window); }) {}

  void on(std::string title, std::function<void(Panel&)> action) {
    actions_.push_back({std::move(title), std::move(action)});
  }
  bool allUsed() const { return actions_.empty(); }
  std::vector<std::string> titles;  // every modal window opened, in order

 private:
  void opened(QWidget* window) {
    const std::string title = window->windowTitle().toStdString();
    titles.push_back(title);
    auto* panel = dynamic_cast<Panel*>(window);
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
      if (it->first != title || panel == nullptr) continue;
      auto action = std::move(it->second);
      actions_.erase(it);
      action(*panel);
      if (window->isVisible()) {
        ADD_FAILURE() << "window left open: " << title;
        window->hide();
      }
      return;
    }
    ADD_FAILURE() << "unexpected window: " << title;
    window->hide();
  }

  std::vector<std::pair<std::string, std::function<void(Panel&)>>> actions_;
  ScopedModalHook hook_;
};

// A temporary directory for one test. The file browsers of the windows change the working
// directory and remember directories: both are put back when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory() : working_(std::filesystem::current_path()) { resetRememberedDirectories(); }
  ~ScratchDirectory() {
    resetRememberedDirectories();
    std::filesystem::current_path(working_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  bool isValid() const { return directory_.isValid(); }
  std::string path() const { return directory_.path().toStdString(); }

 private:
  QTemporaryDir directory_;
  std::filesystem::path working_;
};

// A pre-processor section with uniform factors of the given names (no samples).
inline PrepConfiguration sampleFactors(const std::vector<std::string>& names) {
  PrepConfiguration prep;
  for (const std::string& name : names) {
    auto factor = std::make_unique<UniformFactor>();
    factor->setName(name);
    prep.getFactors().addFactor(std::move(factor));
  }
  return prep;
}

// The user's gestures: a click on a button, on a cell of a table; text typed over a field's own.
inline void clickButton(Panel& panel, const char* name) {
  auto* button = panel.gadget<QAbstractButton>(name);
  ASSERT_NE(button, nullptr) << panel.panelClass() << " has no button " << name;
  ASSERT_TRUE(button->isEnabled()) << panel.panelClass() << ": " << name << " is greyed";
  QTest::mouseClick(button, Qt::LeftButton);
}
inline void clickCell(Panel& panel, const char* table, int row, int column = 0) {
  auto* matrix = panel.gadget<Matrix>(table);
  ASSERT_NE(matrix, nullptr) << panel.panelClass() << " has no table " << table;
  ASSERT_LT(row, matrix->rows());
  QTableWidgetItem* item = matrix->item(row, column);
  ASSERT_NE(item, nullptr) << table << " row " << row << " column " << column;
  matrix->scrollToItem(item);
  QTest::mouseClick(matrix->viewport(), Qt::LeftButton, {}, matrix->visualItemRect(item).center());
}
inline void typeOver(Panel& panel, const char* field, const std::string& text) {
  auto* edit = panel.gadget<QLineEdit>(field);
  ASSERT_NE(edit, nullptr) << panel.panelClass() << " has no field " << field;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pyxtar::testing
