#pragma once
// Shared pieces of the pre-processor window tests: a stand-in factor editor driven by a script,
// factor lists built in a few lines, and a modal hook that runs a callback of a panel.

#include "gui/framework/dialogs.h"
#include "gui/framework/panel.h"
#include "gui/prep/factors/factor_editing.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/relation_factor.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar::prepmain_testing {

using testing::testApplication;

inline const char* typeNameOf(int type) {
  static const char* const names[] = {"Normal",   "LogNormal",   "Uniform", "LogUniform",
                                      "Weibull",  "Constant",    "Exponential", "Gamma",
                                      "Beta",     "Triangular",  "Relation", "Discrete"};
  return type >= 0 && type < 12 ? names[type] : "Dummy";
}

class StandInEditor;

// What the stand-in editors do and what they saw. Each shown edit panel takes the next step:
// it may change the editor's factor and its name, note and type fields, and returns 0, 1 or 2.
struct EditorScript {
  std::deque<std::function<int(StandInEditor&)>> steps;
  std::vector<int> created;            // type id of every editor made
  std::vector<std::string> shownNames; // the name field of every panel shown
  std::vector<std::string> inspected;  // factor name and type of every inspector shown
  std::vector<int> demoFlags;
  FactorControllerFactory factory();
};

class StandInEditor : public FactorController {
 public:
  StandInEditor(int type, EditorScript& script)
      : FactorController(type == kConstantFactor || type == kRelationFactor ? 0 : 1),
        type_(type),
        distType_(type),
        script_(script),
        factor_(createFactor(typeNameOf(type))) {}

  std::unique_ptr<Factor> cloneFactor() const override { return factor_->clone(); }
  int getDistType() const override { return distType_; }
  Factor* getFactor() override { return factor_.get(); }
  void fillInspector() override {}
  std::string getName() const override { return nameField; }
  std::string getNote() const override { return noteField; }
  void fillPanel() override {
    nameField = factor_->getName();
    noteField = factor_->getNote();
  }
  int panelResult() const override { return result_; }
  Factor* replaceFactor(const Factor* factor, int) override {
    factor_ = factor->clone();
    return factor_.get();
  }
  void print(std::ostream&) const override {}
  void setName(const std::string& text) override { factor_->setName(text); }
  void setNote(const std::string& text) override { factor_->setNote(text); }
  int readPanel() override {
    factor_->setName(nameField);
    factor_->setNote(noteField);
    return 1;
  }
  int showPanel() override {
    fillPanel();
    script_.shownNames.push_back(nameField);
    result_ = 0;
    if (!script_.steps.empty()) {
      auto step = std::move(script_.steps.front());
      script_.steps.pop_front();
      result_ = step(*this);
    }
    if (result_ == 1) readPanel();
    return result_;
  }
  void showInspector() override {
    script_.inspected.push_back(factor_->getName() + " " + factor_->getTypeName());
  }

  // The panel's fields as a step types them.
  std::string nameField, noteField;
  void chooseType(int type) { distType_ = type; }
  int type() const { return type_; }

 private:
  int type_;
  int distType_;
  int result_ = 0;
  EditorScript& script_;
  std::unique_ptr<Factor> factor_;
};

inline FactorControllerFactory EditorScript::factory() {
  return [this](int type, const FactorControllerArgs& args) -> std::unique_ptr<FactorController> {
    if (type < 0 || type > 11) return nullptr;
    created.push_back(type);
    demoFlags.push_back(args.demo);
    return std::make_unique<StandInEditor>(type, *this);
  };
}

// Steps of the stand-in panels.
inline std::function<int(StandInEditor&)> confirm() {
  return [](StandInEditor&) { return 1; };
}
inline std::function<int(StandInEditor&)> cancelPanel() {
  return [](StandInEditor&) { return 0; };
}
inline std::function<int(StandInEditor&)> rename(std::string name, std::string note = "") {
  return [name, note](StandInEditor& editor) {
    editor.nameField = name;
    if (!note.empty()) editor.noteField = note;
    return 1;
  };
}
inline std::function<int(StandInEditor&)> changeType(int type, std::string name = "") {
  return [type, name](StandInEditor& editor) {
    if (!name.empty()) editor.nameField = name;
    editor.chooseType(type);
    return 2;
  };
}

// Factors in a line.
inline std::unique_ptr<Factor> makeFactor(const std::string& type, const std::string& name,
                                          const std::string& note = "") {
  std::unique_ptr<Factor> factor = createFactor(type);
  factor->setName(name);
  factor->setNote(note);
  return factor;
}
inline void addFactor(FactorList& list, const std::string& type, const std::string& name,
                      const std::string& note = "") {
  list.addFactor(makeFactor(type, name, note));
}
inline void addRelation(FactorList& list, const std::string& name, const std::string& expression) {
  auto relation = std::make_unique<RelationFactor>();
  relation->setName(name);
  relation->setExpression(expression);
  list.addFactor(std::move(relation));
}
// Links node `child` below node `parent` with the correlation value.
inline void link(FactorList& list, int parent, int child, double value) {
  CorrelationNode* p = list.getNode(parent);
  CorrelationNode* c = list.getNode(child);
  c->parent = p;
  c->value = value;
  p->children.push_back(c);
}
inline std::vector<std::string> namesOf(const FactorList& list) {
  std::vector<std::string> names;
  for (const Factor* factor : list.getFactors()) names.push_back(factor->getName());
  return names;
}

// A fresh directory of the running test alone (tests of one program may run side by side).
inline std::filesystem::path testDirectory(const std::string& stem) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = stem + "_" + std::to_string(::getpid());
  if (test != nullptr) name += std::string("_") + test->test_suite_name() + "_" + test->name();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs one callback of each modal panel that opens (with an optional look at it first).
inline ModalHook pressOnPanels(std::string callback, std::function<void(Panel&)> before = {}) {
  return [callback, before](QWidget* window) {
    auto* panel = qobject_cast<Panel*>(window);
    if (panel == nullptr) return;
    if (before) before(*panel);
    panel->runCallback(callback);
  };
}

}  // namespace pyxtar::prepmain_testing
