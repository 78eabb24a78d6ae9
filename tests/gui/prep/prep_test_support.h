#pragma once
// Factor lists and modal-dialog drivers shared by the pre-processor window tests.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/relation_factor.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace pyxtar::testing {

inline void addNormal(FactorList& list, const std::string& name, double mean = 0.0,
                      double deviation = 1.0) {
  auto factor = std::make_unique<NormalFactor>();
  factor->setName(name);
  factor->setMean(mean);
  factor->setStandardDeviation(deviation);
  list.addFactor(std::move(factor));
}

inline void addConstant(FactorList& list, const std::string& name, double value) {
  auto factor = std::make_unique<ConstantFactor>();
  factor->setName(name);
  factor->setValue(value);
  list.addFactor(std::move(factor));
}

inline void addRelation(FactorList& list, const std::string& name, const std::string& formula) {
  auto factor = std::make_unique<RelationFactor>();
  factor->setName(name);
  factor->setExpression(formula);
  list.addFactor(std::move(factor));
}

inline void addExponential(FactorList& list, const std::string& name, double lambda) {
  auto factor = std::make_unique<ExponentialFactor>();
  factor->setName(name);
  factor->setLambda(lambda);
  list.addFactor(std::move(factor));
}

// n Normal factors named x1 .. xn.
inline void addNormals(FactorList& list, int n) {
  for (int i = 1; i <= n; ++i) addNormal(list, "x" + std::to_string(i));
}

// Runs `act` on the first modal window of the given class name that opens (other windows, such
// as help pages, are hidden at once). A window still open after `act` is cancelled.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(Panel&)> act)
      : hook_([this](QWidget* window) { handle(window); }), act_(std::move(act)) {}
  int shown = 0;
  // Windows opened from the dialog: their titles, and what to do with them (default: hide).
  std::vector<std::string> otherWindows;
  std::function<void(Panel&)> nested;

 private:
  void handle(QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    if (panel == nullptr || shown > 0) {
      if (panel != nullptr) otherWindows.push_back(panel->windowTitle().toStdString());
      if (panel != nullptr && nested) {
        nested(*panel);
        if (panel->isVisible()) panel->runCallback("cancel");
      } else {
        window->hide();
      }
      return;
    }
    ++shown;
    act_(*panel);
    if (panel->isVisible()) panel->runCallback("cancel");
  }
  ScopedModalHook hook_;
  std::function<void(Panel&)> act_;
};

inline void typeInto(Panel& panel, const char* field, const std::string& text) {
  panel.gadget<NumberField>(field)->setText(QString::fromStdString(text));
}

// A text typed into a table cell as the user types it: a click on the cell, Ctrl+A, each key to
// the widget that has the focus, Return.
inline void typeIntoCell(Matrix& table, int column, int row, const std::string& text) {
  QApplication::setActiveWindow(table.window());
  const QModelIndex cell = table.model()->index(row, column);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  for (const QChar key : QString::fromStdString(text)) QTest::keyClicks(QApplication::focusWidget(), QString(key));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();  // the cell takes the typed text once its editor closes
}

}  // namespace pyxtar::testing
