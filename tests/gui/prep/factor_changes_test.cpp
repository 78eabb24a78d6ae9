// What follows a change of the factor list, driven through the real windows (buttons clicked,
// keys typed, the program's own editors): the Stein reference columns, Relations that use a changed
// factor, and typed Fixed samples; each case then generates the sample and checks its values.

#include "gui/framework/gadgets.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "gui/prep/main/prep_main_controller.h"
#include "gui/prep/main/prep_main_panel.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "platform/remembered_dirs.h"
#include "prep/factor_beta.h"
#include "prep/factor_uniform.h"
#include "prep/fixed_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "tests/gui/prep/prep_main_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QCursor>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>

namespace pyxtar {
namespace {

using namespace prepmain_testing;
namespace fs = std::filesystem;

// ---- what a user does -----------------------------------------------------------------------------

void click(Panel& panel, const char* button) {
  auto* widget = panel.gadget<QAbstractButton>(button);
  ASSERT_NE(widget, nullptr) << button;
  ASSERT_TRUE(widget->isEnabled()) << button;
  QTest::mouseClick(widget, Qt::LeftButton);
}

void clickCell(Matrix& table, int row, int column) {
  const QRect cell = table.visualRect(table.model()->index(row, column));
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
}

// Picks the kind in the editor's distribution menu by its first letter, as the keyboard does.
void chooseKind(Panel& editor, char letter) {
  auto* menu = editor.gadget<QComboBox>("ODistType");
  menu->setFocus();
  QTest::keyClicks(menu, QString(QChar(letter)));
}

// Selects everything in a field or the formula box and types over it.
void typeOver(QWidget* field, const std::string& text) {
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, QString::fromStdString(text));
}

void typeFormula(Panel& editor, const std::string& formula) {
  auto* box = editor.gadget<MultiLineText>("TeRelation");
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::fromStdString(formula));
}

// Types a value into a cell of a table through the cell's own editor.
void typeIntoCell(Matrix& table, int row, int column, const std::string& text) {
  clickCell(table, row, column);
  table.editItem(table.item(row, column));
  auto* editor = table.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QString::fromStdString(text));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view takes the typed text from a queued call
}

// Each modal window takes the next action queued for its panel class; a window with none left
// (or left open by its action) is cancelled.
class Windows {
 public:
  Windows() : hook_([this](QWidget* window) { handle(window); }) {}
  void then(const std::string& panelClass, std::function<void(Panel&)> action) {
    actions_[panelClass].push_back(std::move(action));
  }
  std::vector<std::string> opened;

 private:
  void handle(QWidget* window) {
    auto* panel = qobject_cast<Panel*>(window);
    if (panel == nullptr) {
      window->hide();
      return;
    }
    opened.push_back(panel->panelClass());
    auto& queue = actions_[panel->panelClass()];
    if (!queue.empty()) {
      auto action = std::move(queue.front());
      queue.pop_front();
      action(*panel);
    }
    if (panel->isVisible()) panel->runCallback("cancel");
    if (panel->isVisible()) panel->hide();
  }
  std::map<std::string, std::deque<std::function<void(Panel&)>>> actions_;
  ScopedModalHook hook_;
};

// ---- sample checks ----------------------------------------------------------------------------------

std::vector<double> column(const SampleValues& samples, int c) {
  std::vector<double> values(static_cast<size_t>(samples.getLineCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) samples.getElement(i, c, values[static_cast<size_t>(i)]);
  return values;
}

std::vector<double> ranks(const std::vector<double>& x) {
  std::vector<int> order(x.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
  std::vector<double> r(x.size());
  for (size_t p = 0; p < order.size(); ++p) r[static_cast<size_t>(order[p])] = static_cast<double>(p);
  return r;
}

double rankCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  const double n = static_cast<double>(x.size());
  const double mean = (n - 1) / 2;
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
  }
  return sxy / sxx;
}

// Generates the section's sample with its own design (or the given one); the error text on failure.
std::string generate(PrepConfiguration section, SampleValues& samples,
                     const SamplingMethod* design = nullptr) {
  if (design != nullptr) section.setSamplingMethod(design);
  if (!section.prepareGeneration()) return section.getErrorText();
  int reached = 0;
  while (reached >= 0 && reached < 100) reached = section.generateStep(reached + 1);
  if (reached < 0) return section.getErrorText();
  samples = section.getSamples();
  return "";
}

class FactorChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    resetNonameCounter();
    TruncatedFactor::resetDefaultTruncations();
    dir = testDirectory("pyxtar_factor_changes");
    home = fs::current_path();
  }
  // The file browsers enter the chosen file's directory.
  void TearDown() override {
    fs::current_path(home);
    resetRememberedDirectories();
    fs::remove_all(dir);
  }

  // The input factors window of a copy of `source`, shown (not modal) so that its buttons take clicks.
  std::unique_ptr<InputFactorsController> window(const FactorList& source) {
    auto controller = std::make_unique<InputFactorsController>(source, nullptr, 0);
    controller->panel().fillTable();
    controller->panel().show();
    return controller;
  }
  static Matrix& table(InputFactorsController& c) { return *c.panel().gadget<Matrix>("MaFactors"); }

  // A Stein reference file with columns X, Y, Z: Y close to X (a few ranks swapped), Z drawn on
  // its own. The columns are returned too.
  std::string steinFile(int rows, std::vector<std::vector<double>>& columns) {
    std::mt19937 draw(20261213u);
    auto unit = [&] { return static_cast<double>(draw()) / 4294967296.0; };
    columns.assign(3, std::vector<double>());
    for (int i = 0; i < rows; ++i) {
      const double x = unit();
      columns[0].push_back(x);
      columns[1].push_back(x + 0.04 * (unit() - 0.5));
      columns[2].push_back(unit());
    }
    const fs::path path = dir / "reference.txt";
    std::ofstream out(path, std::ios::binary);
    out << rows << " 3\nX\nY\nZ\n";
    out.precision(17);
    for (int i = 0; i < rows; ++i)
      out << columns[0][static_cast<size_t>(i)] << ' ' << columns[1][static_cast<size_t>(i)] << ' '
          << columns[2][static_cast<size_t>(i)] << '\n';
    return path.string();
  }

  fs::path dir, home;
  ScriptedDialogs dialogs;
};

// ---- Stein reference columns --------------------------------------------------------------------

// Imported X, Y, Z; X modified into a Constant: Y and Z keep their own reference columns, so a
// Stein Latin Hypercube gives Y the ranks of Y's reference and Z those of Z's (independent of Y).
TEST_F(FactorChangesTest, ModifiedFactorLeavesEveryOtherFactorOnItsOwnSteinColumn) {
  constexpr int kRows = 40;
  std::vector<std::vector<double>> reference;
  const std::string file = steinFile(kRows, reference);
  ASSERT_GT(rankCorrelation(reference[0], reference[1]), 0.95);
  ASSERT_LT(rankCorrelation(reference[0], reference[1]), 1.0);
  ASSERT_LT(std::abs(rankCorrelation(reference[1], reference[2])), 0.5);

  auto controller = window(FactorList());
  dialogs.answerFile(file);
  click(controller->panel(), "BStein");
  FactorList& list = controller->getFactors();
  ASSERT_EQ(namesOf(list), std::vector<std::string>({"X", "Y", "Z"}));
  ASSERT_EQ(list.getCorrelationMethod(), kSteinSample);

  Windows windows;
  windows.then("PDistUnif", [](Panel& editor) { chooseKind(editor, 'C'); });
  windows.then("PConstant", [](Panel& editor) {
    typeOver(editor.gadget<QLineEdit>("NValue"), "7");
    click(editor, "BOk");
  });
  clickCell(table(*controller), 0, 0);
  click(controller->panel(), "BModify");
  EXPECT_EQ(windows.opened, std::vector<std::string>({"PDistUnif", "PConstant"}));
  ASSERT_EQ(list.getFactor(0)->getTypeName(), "Constant");
  EXPECT_TRUE(dialogs.boxes.empty());  // every factor keeps its column: nothing to drop
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  EXPECT_EQ(list.getSteinSample().getLineCount(), kRows);

  PrepConfiguration section;
  section.getFactors() = list;
  LatinSampling latin;
  latin.setExecutions(kRows);
  SampleValues samples;
  ASSERT_EQ(generate(section, samples, &latin), "");
  const std::vector<double> x = column(samples, 0), y = column(samples, 1), z = column(samples, 2);
  for (double value : x) EXPECT_EQ(value, 7.0);
  EXPECT_EQ(ranks(y), ranks(reference[1]));
  EXPECT_EQ(ranks(z), ranks(reference[2]));
  EXPECT_NEAR(rankCorrelation(y, z), rankCorrelation(reference[1], reference[2]), 1e-12);
  EXPECT_LT(std::abs(rankCorrelation(y, z)), 0.5);
}

// A reference sample attached to a list that also holds a Constant has the stochastic factors'
// columns only: a factor that stops being stochastic would shift them, so the edit asks to drop
// the Stein set-up first and declining leaves the list as it was.
TEST_F(FactorChangesTest, NarrowSteinSampleIsDroppedOrTheEditUndone) {
  FactorList source;
  addFactor(source, "Constant", "K");
  addFactor(source, "Uniform", "A");
  addFactor(source, "Uniform", "B");
  const fs::path file = dir / "two.txt";
  std::ofstream(file, std::ios::binary) << "4 2\nA\nB\n0.1 0.4\n0.2 0.3\n0.3 0.2\n0.4 0.1\n";
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "kept");
    auto controller = window(source);
    dialogs.boxes.clear();
    dialogs.answerFile(file.string());
    dialogs.answerBox(false);  // keep the factors: the file becomes the reference sample
    click(controller->panel(), "BStein");
    FactorList& list = controller->getFactors();
    ASSERT_EQ(list.getSteinSample().getColumnCount(), 2);
    ASSERT_EQ(list.getCorrelationMethod(), kSteinSample);
    EXPECT_EQ(list.getSteinColumn(2), 1);

    Windows windows;
    windows.then("PDistUnif", [](Panel& editor) { chooseKind(editor, 'C'); });
    windows.then("PConstant", [](Panel& editor) { click(editor, "BOk"); });
    dialogs.boxes.clear();
    dialogs.answerBox(drop);
    clickCell(table(*controller), 1, 0);
    click(controller->panel(), "BModify");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message,
              "You are trying to modify the list of factors. This will discard the current Stein "
              "configuration");
    EXPECT_EQ(list.getFactor(1)->getTypeName(), drop ? "Constant" : "Uniform");
    EXPECT_EQ(table(*controller).cellText(1, 1), drop ? "Constant" : "Uniform");
    EXPECT_EQ(list.getSteinSample().getLineCount(), drop ? 0 : 4);
    EXPECT_EQ(list.getCorrelationMethod(), drop ? kNoCorrelation : kSteinSample);
    EXPECT_EQ(controller->isModified(), drop ? 1 : 0);
  }
}

// ---- a Relation that uses a factor ----------------------------------------------------------------

// A, R = X + 1, X: X cannot become a Relation while R uses it; the box names R and the editor
// opens again. Kept as a Normal, X's values reach R.
TEST_F(FactorChangesTest, FactorUsedByARelationCannotBecomeOne) {
  FactorList source;
  addFactor(source, "Uniform", "A");
  addRelation(source, "R", "X + 1");
  addFactor(source, "Normal", "X");
  auto controller = window(source);
  Windows windows;
  windows.then("PDistNorm", [](Panel& editor) { chooseKind(editor, 'R'); });
  windows.then("PRelation", [](Panel& editor) {
    typeFormula(editor, "A*3");
    click(editor, "BOk");
  });
  windows.then("PRelation", [](Panel& editor) { click(editor, "BCancel"); });
  clickCell(table(*controller), 2, 0);
  click(controller->panel(), "BModify");
  EXPECT_EQ(windows.opened, std::vector<std::string>({"PDistNorm", "PRelation", "PRelation"}));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "   The relation R uses this factor:\n a Relation cannot use another Relation");
  const FactorList& list = controller->getFactors();
  EXPECT_EQ(list.getFactor(2)->getTypeName(), "Normal");
  EXPECT_EQ(controller->isModified(), 0);

  PrepConfiguration section;
  section.getFactors() = list;
  LatinSampling latin;
  latin.setExecutions(4);
  SampleValues samples;
  ASSERT_EQ(generate(section, samples, &latin), "");
  const std::vector<double> r = column(samples, 1), x = column(samples, 2);
  for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], x[i] + 1, 1e-5 * (1 + std::abs(x[i])));
}


// An OK that the factors window refuses once the editor has closed: the box stands over the
// factors window (not where the pointer was left, on the editor's OK button at the right edge of
// the screen), and the editor opens again with everything that was typed in it. The real box is
// shown and answered with its button.
TEST_F(FactorChangesTest, RefusedOkShowsItsBoxOverTheFactorsWindowAndKeepsWhatWasTyped) {
  struct Case {
    const char* label;
    std::function<void(Panel&)> edit;  // in the editor of X, before OK
    const char* reopened;              // the panel class opened again
    std::function<void(Panel&)> check;  // what it shows
    const char* message;
  };
  const Case cases[] = {
      {"a used factor made a Relation",
       [](Panel& editor) { chooseKind(editor, 'R'); },
       "PRelation",
       [](Panel& editor) {
         EXPECT_EQ(editor.gadget<MultiLineText>("TeRelation")->toPlainText().toStdString(), "A*3");
       },
       "   The relation R uses this factor:\n a Relation cannot use another Relation"},
      {"a name in use",
       [](Panel& editor) {
         typeOver(editor.gadget<QLineEdit>("TName"), "A");
         typeOver(editor.gadget<QLineEdit>("NMean"), "5");
         typeOver(editor.gadget<QLineEdit>("NStdDeviation"), "2.5");
       },
       "PDistNorm",
       [](Panel& editor) {
         EXPECT_EQ(editor.gadget<QLineEdit>("TName")->text().toStdString(), "A");
         EXPECT_EQ(editor.gadget<QLineEdit>("NMean")->text().toStdString(), "5");
         EXPECT_EQ(editor.gadget<QLineEdit>("NStdDeviation")->text().toStdString(), "2.5");
       },
       "   The name of this factor is already in use"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    FactorList source;
    addFactor(source, "Uniform", "A");
    addRelation(source, "R", "X + 1");
    addFactor(source, "Normal", "X");
    auto controller = window(source);
    Panel& factorsWindow = controller->panel();
    moveToScreenEdge(&factorsWindow, Qt::AlignLeft, 50, 0);
    QCoreApplication::processEvents();

    std::vector<std::string> opened;
    std::vector<std::string> messages;
    QRect box, factorsFrame;
    const std::size_t refusedWindow = std::string(k.reopened) == "PRelation" ? 2 : 1;
    ScopedModalHook hook([&](QWidget* window) {
      if (auto* message = qobject_cast<QMessageBox*>(window)) {
        messages.push_back(message->text().toStdString());
        box = message->frameGeometry();
        factorsFrame = factorsWindow.frameGeometry();
        QTest::mouseClick(message->findChild<QPushButton*>("apply"), Qt::LeftButton);
        return;
      }
      auto* editor = qobject_cast<Panel*>(window);
      ASSERT_NE(editor, nullptr);
      opened.push_back(editor->panelClass());
      if (opened.size() > refusedWindow) {  // opened again after the box
        k.check(*editor);
        editor->runCallback("cancel");
        return;
      }
      if (opened.size() == 1) k.edit(*editor);
      if (opened.size() < refusedWindow) return;  // the kind changed: its editor comes next
      if (opened.back() == "PRelation") typeFormula(*editor, "A*3");
      // The pointer is on OK when the user clicks it.
      auto* ok = editor->gadget<QPushButton>("BOk");
      QCursor::setPos(ok->mapToGlobal(ok->rect().center()));
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    setDialogServices(nullptr);  // the real box
    clickCell(table(*controller), 2, 0);
    click(factorsWindow, "BModify");
    setDialogServices(&dialogs);
    const std::vector<std::string> expected =
        std::string(k.reopened) == "PRelation" ? std::vector<std::string>{"PDistNorm", "PRelation", "PRelation"}
                                               : std::vector<std::string>{"PDistNorm", "PDistNorm"};
    EXPECT_EQ(opened, expected);
    ASSERT_EQ(messages, std::vector<std::string>{k.message});
    EXPECT_TRUE(factorsFrame.contains(box.center()))
        << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
        << ", factors window at " << factorsFrame.x() << "," << factorsFrame.y() << " "
        << factorsFrame.width() << "x" << factorsFrame.height();
    const FactorList& list = controller->getFactors();
    EXPECT_EQ(list.getFactor(2)->getName(), "X");
    EXPECT_EQ(list.getFactor(2)->getTypeName(), "Normal");
    EXPECT_EQ(controller->isModified(), 0);
  }
}

// ---- typed Fixed samples -----------------------------------------------------------------------------

class FixedSamplesTest : public FactorChangesTest {
 protected:
  std::unique_ptr<PrepMainController> preprocessor(const PrepConfiguration& current) {
    auto controller = std::make_unique<PrepMainController>(current, nullptr, 0);
    controller->panel().show();
    return controller;
  }
  static void chooseMethod(PrepMainController& c, const std::string& name) {
    auto* list = c.panel().gadget<QListWidget>("SlMethods");
    const QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    click(c.panel(), "BSpecify");
  }
  static std::vector<std::vector<double>> rowsOf(const SamplingMethod* method) {
    std::vector<std::vector<double>> rows;
    const auto* fixed = dynamic_cast<const FixedSampling*>(method);
    if (fixed == nullptr) return rows;
    const int n = fixed->getFixedSamples().getColumnCount();
    for (int r = 0; r < fixed->getRowCount(); ++r) {
      std::unique_ptr<double[]> row = fixed->getRow(r);
      if (row) rows.emplace_back(row.get(), row.get() + n);
    }
    return rows;
  }
  static std::vector<std::vector<double>> cellsOf(Panel& dialog) {
    Matrix& table = *dialog.gadget<Matrix>("MaSamples");
    std::vector<std::vector<double>> rows;
    for (int r = 1; r < table.rows(); ++r) {
      std::vector<double> row;
      for (int c = 0; c < table.columnCount(); ++c) row.push_back(table.number(c, r).value_or(NAN));
      rows.push_back(row);
    }
    return rows;
  }
};

// Rows typed with C = 5 and R = A + C; C modified to 10 and R to A*C: the dialog shows and the
// generation gives C = 10 and R = A*C for the typed A.
TEST_F(FixedSamplesTest, ConstantsAndRelationsOfTypedRowsFollowTheirFactors) {
  PrepConfiguration prep;
  addFactor(prep.getFactors(), "Uniform", "A");
  auto constant = makeFactor("Constant", "C");
  static_cast<ConstantFactor*>(constant.get())->setValue(5);
  prep.getFactors().addFactor(std::move(constant));
  addRelation(prep.getFactors(), "R", "A + C");
  prep.getFactors().setSourceLabel("Using factors from panel");
  prep.setSampleFileName((dir / "out.sam").string());
  auto controller = preprocessor(prep);
  PrepMainPanel& panel = controller->panel();

  Windows windows;
  windows.then("PFixed", [](Panel& dialog) {
    click(dialog, "BAdd");
    typeIntoCell(*dialog.gadget<Matrix>("MaSamples"), 1, 0, "0.25");
    click(dialog, "BOk");
  });
  chooseMethod(*controller, "Fixed samples");
  ASSERT_EQ(rowsOf(controller->configuration().getMethod()),
            std::vector<std::vector<double>>({{0.25, 5, 5.25}}));

  windows.then("PInputFactors", [](Panel& factors) {
    Matrix& table = *factors.gadget<Matrix>("MaFactors");
    clickCell(table, 1, 0);
    click(factors, "BModify");
    clickCell(table, 2, 0);
    click(factors, "BModify");
    click(factors, "BOk");
  });
  windows.then("PConstant", [](Panel& editor) {
    typeOver(editor.gadget<QLineEdit>("NValue"), "10");
    click(editor, "BOk");
  });
  windows.then("PRelation", [](Panel& editor) {
    typeFormula(editor, "A*C");
    click(editor, "BOk");
  });
  click(panel, "BModify");
  EXPECT_TRUE(dialogs.boxes.empty());  // kept by name: nothing dropped
  ASSERT_EQ(static_cast<const RelationFactor*>(controller->configuration().getFactors().getFactor(2))
                ->getExpression(),
            "A*C");

  std::vector<std::vector<double>> shown;
  bool constantEditable = true, relationEditable = true;
  windows.then("PFixed", [&](Panel& dialog) {
    shown = cellsOf(dialog);
    testing::saveGrab(dialog, "fixed_samples", "followed_rows");
    Matrix& table = *dialog.gadget<Matrix>("MaSamples");
    constantEditable = (table.item(1, 1)->flags() & Qt::ItemIsEditable) != 0;
    relationEditable = (table.item(1, 2)->flags() & Qt::ItemIsEditable) != 0;
    click(dialog, "BOk");
  });
  chooseMethod(*controller, "Fixed samples");
  EXPECT_EQ(shown, std::vector<std::vector<double>>({{0.25, 10, 2.5}}));
  EXPECT_FALSE(constantEditable);
  EXPECT_FALSE(relationEditable);

  SampleValues samples;
  ASSERT_EQ(generate(controller->configuration(), samples), "");
  ASSERT_EQ(samples.getLineCount(), 1);
  EXPECT_EQ(column(samples, 0), std::vector<double>({0.25}));
  EXPECT_EQ(column(samples, 1), std::vector<double>({10}));
  EXPECT_EQ(column(samples, 2), std::vector<double>({2.5}));
}

// A stored design whose constants changed behind it (a loaded study) still generates the constants
// as they are and computes its Relations again.
TEST_F(FixedSamplesTest, GenerationTakesTheCurrentConstantsAndComputesRelations) {
  PrepConfiguration prep;
  addFactor(prep.getFactors(), "Uniform", "A");
  auto constant = makeFactor("Constant", "C");
  static_cast<ConstantFactor*>(constant.get())->setValue(10);
  prep.getFactors().addFactor(std::move(constant));
  addRelation(prep.getFactors(), "R", "A*C");
  FixedSampling fixed;
  fixed.setFactorCount(3);
  for (const std::vector<double>& row : {std::vector<double>{0.25, 5, 5.25}, std::vector<double>{0.5, 5, 5.5}})
    fixed.addRow(row.data());
  fixed.setExecutions(2);
  SampleValues samples;
  ASSERT_EQ(generate(prep, samples, &fixed), "");
  EXPECT_EQ(column(samples, 0), std::vector<double>({0.25, 0.5}));
  EXPECT_EQ(column(samples, 1), std::vector<double>({10, 10}));
  EXPECT_EQ(column(samples, 2), std::vector<double>({2.5, 5}));
}

// A deleted and a new factor in one visit: the rows are not shifted onto other factors; they are
// dropped with a message (a new stochastic factor has no typed values), and Fixed is asked again.
TEST_F(FixedSamplesTest, RowsOfDeletedAndAddedFactorsAreDroppedNotShifted) {
  PrepConfiguration prep;
  for (const char* name : {"A", "B", "C"}) addFactor(prep.getFactors(), "Uniform", name);
  prep.getFactors().setSourceLabel("Using factors from panel");
  prep.setSampleFileName((dir / "out.sam").string());
  FixedSampling fixed;
  fixed.setFactorCount(3);
  const double typed[] = {0.1, 0.2, 0.3};
  fixed.addRow(typed);
  fixed.setExecutions(1);
  prep.setSamplingMethod(&fixed);
  auto controller = preprocessor(prep);
  Windows windows;
  windows.then("PInputFactors", [&](Panel& factors) {
    clickCell(*factors.gadget<Matrix>("MaFactors"), 0, 0);
    dialogs.answerBox(true);  // really delete
    click(factors, "BDelete");
    click(factors, "BAdd");
    click(factors, "BOk");
  });
  windows.then("PDistUnif", [](Panel& editor) {
    typeOver(editor.gadget<QLineEdit>("TName"), "D");
    click(editor, "BOk");
  });
  click(controller->panel(), "BModify");
  ASSERT_EQ(namesOf(controller->configuration().getFactors()), std::vector<std::string>({"B", "C", "D"}));
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.boxes.back().message,
            "The fixed samples hold no values for factor D: they are dropped, enter them again");
  EXPECT_TRUE(rowsOf(controller->configuration().getMethod()).empty());
  EXPECT_EQ(controller->configuration().getMethod()->getExecutions(), 0);
  EXPECT_TRUE(rowsOf(controller->methods().getMethod(kFixedSampling)).empty());
  EXPECT_EQ(controller->panel().label("MlMethodInfo"), "No Method");

  // Without the new factor the rows stay by name: B and C keep their own values.
  PrepConfiguration again = prep;
  auto second = preprocessor(again);
  windows.then("PInputFactors", [&](Panel& factors) {
    clickCell(*factors.gadget<Matrix>("MaFactors"), 0, 0);
    dialogs.answerBox(true);
    click(factors, "BDelete");
    click(factors, "BOk");
  });
  dialogs.boxes.clear();
  click(second->panel(), "BModify");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Really delete this factor?");
  EXPECT_EQ(rowsOf(second->configuration().getMethod()), std::vector<std::vector<double>>({{0.2, 0.3}}));
}

// Another factor file with the same counts: rows typed for other names are dropped with a message
// and the design is asked for again; the same names in another order keep their values.
TEST_F(FixedSamplesTest, LoadedFactorFileKeepsTypedRowsOnlyByName) {
  auto write = [&](const std::string& name, std::vector<const char*> names) {
    FactorList list;
    for (const char* factor : names) addFactor(list, "Uniform", factor);
    std::ofstream out(dir / name, std::ios::binary);
    list.write(out);
    return (dir / name).string();
  };
  struct Case {
    std::string file;
    bool kept;
    std::vector<std::vector<double>> rows;
  };
  const std::vector<Case> cases = {{write("other.fac", {"u", "v"}), false, {}},
                                   {write("swapped.fac", {"q", "p"}), true, {{0.7, 0.3}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PrepConfiguration prep;
    for (const char* name : {"p", "q"}) addFactor(prep.getFactors(), "Uniform", name);
    prep.getFactors().setSourceLabel("Using factors from panel");
    prep.setSampleFileName((dir / "out.sam").string());
    FixedSampling fixed;
    fixed.setFactorCount(2);
    const double typed[] = {0.3, 0.7};
    fixed.addRow(typed);
    fixed.setExecutions(1);
    prep.setSamplingMethod(&fixed);
    auto controller = preprocessor(prep);
    ASSERT_EQ(controller->panel().label("MlMethodInfo"), "Currently selected: Fixed samples");
    dialogs.boxes.clear();
    dialogs.answerFile(c.file);
    click(controller->panel(), "BInputSelection");
    EXPECT_EQ(rowsOf(controller->configuration().getMethod()), c.rows);
    EXPECT_EQ(controller->panel().label("MlMethodInfo"),
              c.kept ? "Currently selected: Fixed samples" : "No Method");
    EXPECT_EQ(controller->panel().isSensitive("BOk"), c.kept);
    if (c.kept) {
      EXPECT_TRUE(dialogs.boxes.empty());
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message,
                "The fixed samples hold no values for factor u: they are dropped, enter them again");
    }
  }
}

}  // namespace
}  // namespace pyxtar
