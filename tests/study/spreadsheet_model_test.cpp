// Workbook models run through a real LibreOffice Calc (headless; the user's visible step is played
// by a scripted user over UNO). Skipped when LibreOffice is not installed.

#include "study/spreadsheet_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/number_format.h"
#include "platform/spreadsheet.h"
#include "prep/factor_beta.h"
#include "scripted_study_ui.h"
#include "study/main_controller.h"
#include "study_fixture.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "study/model_link.h"
#include "prep/sample_values.h"
#include "tests/platform/test_dir.h"

namespace pyxtar {
namespace {

using testing::ScratchDir;

#define SKIP_WITHOUT_LIBREOFFICE()                                   \
  do {                                                               \
    std::string office_, python_, reason_;                           \
    if (!SpreadsheetOffice::locate(office_, python_, reason_))       \
      GTEST_SKIP() << "LibreOffice is needed: " << reason_;          \
  } while (0)

// One cell of a workbook made by a test: a number, a text or (with formula set) a formula.
struct Put {
  int row, column;
  SpreadsheetCell cell;
  std::string formula;
};
struct Sheet {
  std::string name;
  std::vector<Put> cells;
};

Put num(int r, int c, double v) { return {r, c, SpreadsheetCell::ofNumber(v), {}}; }
Put text(int r, int c, std::string t) { return {r, c, SpreadsheetCell::ofText(std::move(t)), {}}; }
Put formula(int r, int c, std::string f) { return {r, c, {}, std::move(f)}; }

// Writes the workbook `path` with the given sheets (the first replaces the new workbook's sheet).
void makeWorkbook(SpreadsheetOffice& office, const std::string& path, const std::vector<Sheet>& sheets) {
  int book = 0;
  ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    int sheet = 1;
    if (i == 0) {
      ASSERT_EQ(office.setSheetName(book, 1, sheets[i].name), 1) << office.errorText();
    } else {
      ASSERT_EQ(office.addSheet(book, sheets[i].name, sheet), 1) << office.errorText();
    }
    for (const auto& put : sheets[i].cells) {
      if (put.formula.empty()) {
        ASSERT_EQ(office.setCell(book, sheet, put.row, put.column, put.cell), 1) << office.errorText();
      } else {
        ASSERT_EQ(office.setFormula(book, sheet, put.row, put.column, put.formula), 1) << office.errorText();
      }
    }
  }
  ASSERT_EQ(office.saveWorkbookAs(book, path), 1) << office.errorText();
  ASSERT_EQ(office.closeWorkbook(book), 1) << office.errorText();
}

struct Collected {
  std::vector<std::string> names;
  std::vector<std::vector<double>> runs;
  SpreadsheetModelSink sink() {
    return {[this](const std::vector<std::string>& n) { names = n; return 1; },
            [this](const std::vector<double>& v) { runs.push_back(v); return 1; }};
  }
};

// Only reading: no display is needed, nothing is shown.
int readOnly(const std::string& path, Collected& out, std::string& error,
             SpreadsheetOffice* reader = nullptr) {
  SpreadsheetModelRun run;
  run.workbookPath = path;
  run.hooks.reader = reader;
  run.writeInputs = false;
  run.hooks.shown = [](const std::string&) { ADD_FAILURE() << "kind 2 showed the workbook"; };
  return runSpreadsheetModel(run, out.sink(), error);
}

SampleValues makeSample(const std::vector<std::vector<double>>& rows) {
  SampleValues samples(static_cast<int>(rows[0].size()));
  for (const auto& row : rows) samples.appendLine(row);
  return samples;
}

// Hooks of a run that reads with a running instance.
SpreadsheetModelHooks readWith(SpreadsheetOffice* office) {
  SpreadsheetModelHooks hooks;
  hooks.reader = office;
  return hooks;
}

void hideDisplay() {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SAL_USE_VCLPLUGIN");
}

TEST(SpreadsheetModel, ReadingOutputsInBothFormatsWithoutDisplay) {
  SKIP_WITHOUT_LIBREOFFICE();
  hideDisplay();
  ScratchDir dir;
  const std::string folder = dir.file("modèle été");
  std::filesystem::create_directory(folder);
  // Names in A1:C1 and ten runs in A2:C11 (the third column as formulas over the others).
  Sheet outputs{"Outputs", {text(1, 1, "debit"), text(1, 2, "Omega_2"), text(1, 3, "z")}};
  for (int r = 2; r <= 11; ++r) {
    outputs.cells.push_back(num(r, 1, 0.1 * r));
    outputs.cells.push_back(num(r, 2, -1.0 / r));
    outputs.cells.push_back(formula(r, 3, "=A" + std::to_string(r) + "*1000+B" + std::to_string(r)));
  }
  const std::vector<std::string> paths = {folder + "/book ü.xlsx", folder + "/book ü.ods"};
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  for (const auto& path : paths) makeWorkbook(office, path, {{"Notes", {text(1, 1, "x")}}, outputs});
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    Collected out;
    std::string error;
    ASSERT_EQ(readOnly(path, out, error, &office), 1) << error;
    EXPECT_EQ(out.names, (std::vector<std::string>{"debit", "Omega_2", "z"}));
    ASSERT_EQ(out.runs.size(), 10u);
    // Calc stores values with 15 significant digits in both formats.
    for (int r = 2; r <= 11; ++r) {
      const auto& run = out.runs[static_cast<std::size_t>(r - 2)];
      ASSERT_EQ(run.size(), 3u);
      const double expected[3] = {0.1 * r, -1.0 / r, 0.1 * r * 1000 - 1.0 / r};
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(run[j], expected[j], 1e-14 * std::fabs(expected[j]));
      }
    }
    // Opened read-only: the file is left as it was, without a lock file beside it.
    EXPECT_FALSE(std::filesystem::exists(folder + "/.~lock.book ü.xlsx#"));
  }

  // The model link of a read-only workbook model (kind 2): the sample is not needed.
  ModelLink link;
  ASSERT_EQ(link.setExcelFiles("Excel Application", paths[0], 1), 1);
  ASSERT_EQ(link.getKind(), ModelKind::OutputFile);
  SampleValues none;
  ASSERT_EQ(link.runExcel({}, none, readWith(&office)), 1) << link.getErrorText();
  EXPECT_EQ(link.getVariableCount(), 3);
  EXPECT_EQ(link.getRunCount(), 10);
  EXPECT_EQ(link.getTimeMode(), TimeMode::None);
  EXPECT_STREQ(link.getVariableName(1), "Omega_2");
  for (int r = 0; r < 10; ++r) EXPECT_EQ(link.getResults().run(r).times, std::vector<double>{0.0});
  std::vector<double> values(3);
  ASSERT_EQ(link.getResults().readTimePoint(9, 0, values), 1);
  EXPECT_NEAR(values[0], 1.1, 1e-14);
  EXPECT_NEAR(values[2], 1100 - 1.0 / 11, 1e-10);
  // With a sample, the runs must be as many as its rows, as for a model output file.
  {
    SampleValues three = makeSample({{1.0}, {2.0}, {3.0}});
    ModelLink paired;
    ASSERT_EQ(paired.setExcelFiles("Excel Application", paths[1], 1), 1);
    EXPECT_EQ(paired.runExcel({"x"}, three, readWith(&office)), 0);
    EXPECT_EQ(paired.getErrorText(),
              "The \"Outputs\" sheet holds 10 runs for a sample of 3 rows: every row of numbers "
              "below its names counts as a run, also rows of formulas filled below the sample's");
    EXPECT_EQ(paired.getRunCount(), 0);
    SampleValues ten(1);
    for (int r = 0; r < 10; ++r) ASSERT_EQ(ten.appendLine(std::vector<double>{double(r)}), 1);
    EXPECT_EQ(paired.runExcel({"x"}, ten, readWith(&office)), 1)
        << paired.getErrorText();
    EXPECT_EQ(paired.getRunCount(), 10);
  }
  // A failed run leaves the results as they were.
  ASSERT_EQ(link.setOutputFile(dir.file("missing.ods")), 1);
  EXPECT_EQ(link.runExcel({}, none, readWith(&office)), 0);
  EXPECT_NE(link.getErrorText().find("The workbook cannot be opened"), std::string::npos);
  EXPECT_EQ(link.getRunCount(), 10);
}

TEST(SpreadsheetModel, OutputsEdgeCases) {
  SKIP_WITHOUT_LIBREOFFICE();
  hideDisplay();
  ScratchDir dir;
  struct Case {
    const char* what;
    std::vector<Sheet> sheets;
    int result;
    std::size_t variables, runs;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a text cell in A2 gives no runs",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), text(2, 1, "oops"), num(2, 2, 1), num(3, 1, 2)}}},
       0, 2, 0,
       "Not a number in the \"Outputs\" sheet at row 2, column 1: the cell A2 holds the text \"oops\""},
      {"no Outputs sheet", {{"Results", {text(1, 1, "a"), num(2, 1, 1)}}}, 0, 0, 0,
       "Model Output variables not found"},
      {"Outputs without names", {{"Outputs", {num(1, 1, 5), num(2, 1, 1)}}}, 0, 0, 0,
       "Model Output variables not found"},
      {"empty Outputs", {{"Outputs", {}}}, 0, 0, 0, "Model Output variables not found"},
      // The runs end at the first row with nothing in the names' columns; what lies below is
      // not read.
      {"an empty row ends the runs",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), num(2, 1, 1), num(2, 2, 2), num(3, 1, 3),
                     num(3, 2, 4), num(5, 1, 4), num(5, 2, 5), text(4, 3, "beside")}}},
       1, 2, 2, ""},
      {"a text inside a run fails",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), num(2, 1, 1), num(2, 2, 2), text(3, 1, "t"),
                     num(3, 2, 4)}}},
       0, 2, 1, "Not a number in the \"Outputs\" sheet at row 3, column 1: the cell A3 holds the text \"t\""},
      // The names end at the first non-text cell of row 1; an error value is the workbook's
      // result that is not a finite number: its run fails, naming it.
      {"names end at the first non-text cell; an error value fails its run",
       {{"Outputs", {text(1, 1, "a"), num(1, 2, 7), text(1, 3, "c"), num(2, 1, 1), num(3, 1, 2),
                     formula(4, 1, "=1/0"), num(5, 1, 3)}}},
       0, 1, 2, "The value of a in run 3 is not a finite number (#DIV/0!)"},
      {"an error value beside the probe fails its run",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), num(2, 1, 1), num(2, 2, 2), num(3, 1, 3),
                     formula(3, 2, "=EXP(1000)")}}},
       0, 2, 1, "The value of b in run 2 is not a finite number (#NUM!)"},
      // A run with a number in one column and nothing in the other is a run with a cell missing
      // (it was read as the end of the runs, and the rows below were lost).
      {"an empty cell beside a number fails its run",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), num(2, 1, 1), num(2, 2, 2), num(3, 1, 3),
                     num(4, 1, 4), num(4, 2, 5)}}},
       0, 2, 1, "Not a number in the \"Outputs\" sheet at row 3, column 2: the cell B3 is empty"},
      // Notes below the runs, without numbers, end them.
      {"a row of texts below the runs ends them",
       {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), num(2, 1, 1), num(2, 2, 2), text(3, 1, "mean"),
                     text(3, 2, "-")}}},
       1, 2, 1, ""},
  };
  std::vector<std::string> paths;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir.file("case" + std::to_string(i) + ".xlsx"));
    makeWorkbook(office, paths.back(), cases[i].sheets);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    Collected out;
    std::string error;
    EXPECT_EQ(readOnly(paths[i], out, error, &office), cases[i].result);
    EXPECT_EQ(error, cases[i].error);
    EXPECT_EQ(out.names.size(), cases[i].variables);
    EXPECT_EQ(out.runs.size(), cases[i].runs);
  }

  // Thousands of runs, read in several blocks: row 4150 holds texts, which end them.
  {
    const std::string big = dir.file("big.ods");
    int book = 0;
    ASSERT_EQ(office.createWorkbook(book), 1);
    ASSERT_EQ(office.setSheetName(book, 1, "Outputs"), 1);
    std::vector<SpreadsheetCell> cells = {SpreadsheetCell::ofText("a"), SpreadsheetCell::ofText("b")};
    for (int row = 2; row <= 4201; ++row) {
      cells.push_back(row == 4150 ? SpreadsheetCell::ofText("end") : SpreadsheetCell::ofNumber(row));
      cells.push_back(row == 4150 ? SpreadsheetCell::ofText("end") : SpreadsheetCell::ofNumber(-row));
    }
    ASSERT_EQ(office.setBlock(book, 1, 1, 1, 4201, 2, cells), 1) << office.errorText();
    ASSERT_EQ(office.saveWorkbookAs(book, big), 1) << office.errorText();
    ASSERT_EQ(office.closeWorkbook(book), 1);
    Collected out;
    std::string error;
    ASSERT_EQ(readOnly(big, out, error, &office), 1) << error;
    ASSERT_EQ(out.runs.size(), 4148u);
    EXPECT_EQ(out.runs[4096], (std::vector<double>{4098, -4098}));
    EXPECT_EQ(out.runs.back(), (std::vector<double>{4149, -4149}));
  }

  // A missing workbook and a file that is no workbook fail with a message, and the reader goes on
  // working; the last read starts its own instance.
  Collected out;
  std::string error;
  EXPECT_EQ(readOnly(dir.file("missing.xlsx"), out, error, &office), 0);
  EXPECT_NE(error.find("The workbook cannot be opened"), std::string::npos) << error;
  { std::ofstream(dir.file("garbage.xlsx")) << "this is no workbook\n"; }
  EXPECT_EQ(readOnly(dir.file("garbage.xlsx"), out, error, &office), 0);
  EXPECT_NE(error.find("The workbook cannot be opened"), std::string::npos) << error;
  EXPECT_EQ(readOnly(paths[4], out, error), 1) << error;
  EXPECT_EQ(out.runs.size(), 2u);
}

// The runs of a workbook read for a sample of 5 rows: a cell of the run block that holds no number
// is named with what it holds, whatever its column; a wholly empty row ends the runs early and the
// count is said; notes below the sample's runs are left alone. The message of the failed run
// names the program that ran the workbook.
TEST(SpreadsheetModel, AnOutputsCellThatIsNoNumberIsNamed) {
  SKIP_WITHOUT_LIBREOFFICE();
  hideDisplay();
  ScratchDir dir;
  struct Case {
    const char* what;
    int columns;                // outputs a (and b): column j of row r holds 10 r + j
    std::vector<Put> replaced;  // cells put over the 5-row block
    std::string error;          // "": 5 runs read
  };
  const std::string rule = ": every row of numbers below its names counts as a run, also rows of "
                           "formulas filled below the sample's";
  const std::vector<Case> cases = {
      {"a text formula in A4", 2, {formula(4, 1, "=\"abc\"")},
       "Not a number in the \"Outputs\" sheet at row 4, column 1: the cell A4 holds the text \"abc\""},
      {"a text in B4", 2, {text(4, 2, "abc")},
       "Not a number in the \"Outputs\" sheet at row 4, column 2: the cell B4 holds the text \"abc\""},
      {"an empty A4", 2, {{4, 1, {}, {}}},
       "Not a number in the \"Outputs\" sheet at row 4, column 1: the cell A4 is empty"},
      {"a text formula in the only column", 1, {formula(4, 1, "=\"abc\"")},
       "Not a number in the \"Outputs\" sheet at row 4, column 1: the cell A4 holds the text \"abc\""},
      {"an empty row 4", 2, {{4, 1, {}, {}}, {4, 2, {}, {}}},
       "The \"Outputs\" sheet holds 2 runs for a sample of 5 rows" + rule},
      {"notes below the runs", 2, {text(7, 1, "mean"), formula(7, 2, "=\"n/a\"")}, ""},
  };
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Sheet outputs{"Outputs", {text(1, 1, "a")}};
    if (cases[i].columns == 2) outputs.cells.push_back(text(1, 2, "b"));
    for (int r = 2; r <= 6; ++r) {
      for (int j = 1; j <= cases[i].columns; ++j) {
        bool replaced = false;
        for (const Put& put : cases[i].replaced) replaced = replaced || (put.row == r && put.column == j);
        if (!replaced) outputs.cells.push_back(num(r, j, 10 * r + j));
      }
    }
    for (const Put& put : cases[i].replaced) {
      if (put.cell.kind != SpreadsheetCell::Empty || !put.formula.empty()) outputs.cells.push_back(put);
    }
    paths.push_back(dir.file("block" + std::to_string(i) + ".xlsx"));
    makeWorkbook(office, paths.back(), {outputs});
  }
  const SampleValues five = makeSample({{1.0}, {2.0}, {3.0}, {4.0}, {5.0}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    ModelLink link;
    ASSERT_EQ(link.setExcelFiles("Excel Application", paths[i], 1), 1);
    const int ran = link.runExcel({"x"}, five, readWith(&office));
    EXPECT_EQ(link.getErrorText(), c.error.empty() ? "No errors" : c.error);
    EXPECT_EQ(ran, c.error.empty() ? 1 : 0);
    EXPECT_EQ(link.getRunCount(), c.error.empty() ? 5 : 0);
  }

  // Through the Monte Carlo run: the box names the program that ran and the cell.
  testing::ScriptedStudyUi ui;
  MainController controller(ui, dir.path());
  Configuration& study = controller.getConfiguration();
  study.setPrep(testing::makePrep(5, dir.file("five.sam")));
  ASSERT_EQ(testing::generate(study.getPrep()), 1);
  ModelLink model;
  ASSERT_EQ(model.setExcelFiles("Excel Application", paths[0], 1), 1);
  study.setModel(model);
  EXPECT_EQ(controller.runMonteCarlo(1), 0);
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"message error [Error] Error in the LibreOffice Calc model "
                                      "execution\n" + cases[0].error}));
}

// --- the visible step, with a scripted user ---

// The user: attaches to the Calc that shows the workbook, checks what the program wrote there,
// lets `act` do the user's part (compute, save, close) and goes away. However long Calc takes to
// start and answer, the user waits for it; a user that leaves the workbook open (a failed step)
// stops the program's wait, as Calc then reports the workbook still open.
struct ScriptedUser {
  std::string connectName;
  bool done = false;
  std::function<void(SpreadsheetOffice&, int book)> act;
  std::string path;

  bool pump() {
    if (connectName.empty() || done) return true;
    done = true;
    SpreadsheetOffice user;
    EXPECT_EQ(user.attach(connectName), 1) << user.errorText();
    int book = 0;
    EXPECT_EQ(user.attachWorkbook(path, book), 1) << user.errorText();
    if (book <= 0) return false;
    act(user, book);
    int open = 1;
    if (user.isWorkbookOpen(book, open) && !open) return true;
    ADD_FAILURE() << "the user left the workbook open";
    return false;
  }

  // The hooks of a run that this user answers: the shown instance's name, then the user's step.
  SpreadsheetModelHooks hooks() {
    SpreadsheetModelHooks h;
    h.shown = [this](const std::string& name) { connectName = name; };
    h.pump = [this] { return pump(); };
    return h;
  }
};

void showUi() {
  // Calc's own windows need a display; unattended, the headless backend stands in for one.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SAL_USE_VCLPLUGIN", "svp", 1);
}

TEST(SpreadsheetModel, VisibleStepWritesInputsAndReadsRecomputedOutputs) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("modèle.xlsx");
  {
    SpreadsheetOffice office;
    ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
    // An "Inputs" sheet with an earlier sample, which goes, and a cell of the user's (E9), which
    // stays; "Outputs" computes from "Inputs".
    Sheet outputs{"Outputs", {text(1, 1, "sum"), text(1, 2, "product")}};
    for (int r = 2; r <= 4; ++r) {
      const std::string s = std::to_string(r);
      outputs.cells.push_back(formula(r, 1, "=Inputs.A" + s + "+Inputs.B" + s));
      outputs.cells.push_back(formula(r, 2, "=Inputs.A" + s + "*Inputs.B" + s));
    }
    makeWorkbook(office, path,
                 {{"Inputs", {text(1, 1, "old"), text(1, 2, "older"), num(2, 1, 1), num(2, 2, 1), num(3, 1, 1), num(3, 2, 1),
                              num(4, 1, 1), num(4, 2, 1), num(9, 5, 99)}},
                  outputs});
  }
  const std::vector<std::vector<double>> rows = {{0.5, 2.0}, {1.25, -4.0}, {0.1, 0.7}};
  SampleValues samples = makeSample(rows);

  ScriptedUser user;
  user.path = path;
  user.act = [&](SpreadsheetOffice& calc, int book) {
    // What the program wrote: names in A1:B1, values in A2:B4, in place of the earlier sample;
    // the user's cell is left alone.
    int sheet = 0;
    ASSERT_EQ(calc.findSheet(book, "Inputs", sheet), 1);
    ASSERT_GT(sheet, 0);
    int usedRows = 0, usedColumns = 0;
    ASSERT_EQ(calc.usedSize(book, sheet, usedRows, usedColumns), 1);
    EXPECT_EQ(usedRows, 9);
    EXPECT_EQ(usedColumns, 5);
    SpreadsheetCell users;
    ASSERT_EQ(calc.getCell(book, sheet, 9, 5, users), 1);
    EXPECT_EQ(users.number, 99.0);
    std::vector<SpreadsheetCell> cells;
    ASSERT_EQ(calc.getBlock(book, sheet, 1, 1, 4, 2, cells), 1) << calc.errorText();
    EXPECT_EQ(cells[0].text, "x1");
    EXPECT_EQ(cells[1].text, "x2");
    for (int r = 0; r < 3; ++r) {
      for (int j = 0; j < 2; ++j) EXPECT_EQ(cells[static_cast<std::size_t>(2 + 2 * r + j)].number, rows[r][j]);
    }
    int modified = 1;
    ASSERT_EQ(calc.isModified(book, modified), 1);
    EXPECT_EQ(modified, 0) << "the written inputs count as saved";
    // The user saves and closes the workbook window.
    EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
    EXPECT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
  };

  // Through the model link, as the Monte Carlo run calls it (kind 1).
  ModelLink link;
  ASSERT_EQ(link.setExcelFiles("Excel Application", path, 1), 1);
  link.setKind(ModelKind::External);
  const SpreadsheetModelHooks hooks = user.hooks();
  ASSERT_EQ(link.runExcel({"x1", "x2"}, samples, hooks), 1) << link.getErrorText();
  EXPECT_TRUE(user.done);
  EXPECT_EQ(link.getVariableNames(), (std::vector<std::string>{"sum", "product"}));
  ASSERT_EQ(link.getRunCount(), 3);
  for (int r = 0; r < 3; ++r) {
    std::vector<double> values(2);
    ASSERT_EQ(link.getResults().readTimePoint(r, 0, values), 1);
    EXPECT_DOUBLE_EQ(values[0], rows[r][0] + rows[r][1]);
    EXPECT_DOUBLE_EQ(values[1], rows[r][0] * rows[r][1]);
  }
}

TEST(SpreadsheetModel, VisibleStepAddsInputsToAnOdsWorkbook) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("model.ods");
  {
    SpreadsheetOffice office;
    ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
    makeWorkbook(office, path, {{"Sheet1", {text(1, 1, "notes")}}});
  }
  // The study's pre-processor section: factors a, b (stochastic) and c (a constant), and a sample
  // of more rows than one block of cells, so writing and reading back go in several blocks.
  PrepConfiguration prep;
  for (const char* name : {"a", "b", "c"}) {
    std::unique_ptr<Factor> factor;
    if (name[0] == 'c') {
      factor = std::make_unique<ConstantFactor>();
    } else {
      factor = std::make_unique<UniformFactor>();
    }
    factor->setName(name);
    ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  SampleValues& samples = prep.getSamples();
  ASSERT_EQ(samples.allocate(3), 1);
  ASSERT_EQ(samples.appendLine(std::vector<double>{1.0, 2.0, 3.0}), 1);
  ASSERT_EQ(samples.appendLine(std::vector<double>{4.0, 5.0, 6.0}), 1);
  for (int r = 2; r < 4500; ++r) ASSERT_EQ(samples.appendLine(std::vector<double>{r / 7.0, -r * 1e-5, 1e10 + r}), 1);
  ScriptedUser user;
  user.path = path;
  user.act = [&](SpreadsheetOffice& calc, int book) {
    // The user builds "Outputs" over the new "Inputs", saves and closes.
    int inputs = 0, outputs = 0;
    ASSERT_EQ(calc.findSheet(book, "Inputs", inputs), 1);
    EXPECT_GT(inputs, 0);
    ASSERT_EQ(calc.addSheet(book, "Outputs", outputs), 1) << calc.errorText();
    ASSERT_EQ(calc.setCell(book, outputs, 1, 1, SpreadsheetCell::ofText("total")), 1);
    ASSERT_EQ(calc.setFormula(book, outputs, 2, 1, "=SUM(Inputs.A2:C2)"), 1);
    ASSERT_EQ(calc.setFormula(book, outputs, 3, 1, "=SUM(Inputs.A3:C3)"), 1);
    // One run per sample row: the other rows' totals as numbers the user worked out from what
    // "Inputs" shows.
    for (int first = 4; first <= 4501; first += 2249) {
      const int rows = std::min(2249, 4501 - first + 1);
      std::vector<SpreadsheetCell> cells;
      ASSERT_EQ(calc.getBlock(book, inputs, first, 1, rows, 3, cells), 1) << calc.errorText();
      std::vector<SpreadsheetCell> totals;
      for (int r = 0; r < rows; ++r) {
        double total = 0.0;
        for (int j = 0; j < 3; ++j) total += cells[static_cast<std::size_t>(3 * r + j)].number;
        totals.push_back(SpreadsheetCell::ofNumber(total));
      }
      ASSERT_EQ(calc.setBlock(book, outputs, first, 1, rows, 1, totals), 1) << calc.errorText();
    }
    EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
    EXPECT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
  };
  ModelLink link;
  ASSERT_EQ(link.setExcelFiles("Excel Application", path, 1), 1);
  link.setKind(ModelKind::External);
  const SpreadsheetModelHooks hooks = user.hooks();
  ASSERT_EQ(link.runExcel(prep, hooks), 1) << link.getErrorText();
  EXPECT_EQ(link.getVariableNames(), std::vector<std::string>{"total"});
  ASSERT_EQ(link.getRunCount(), 4500);
  std::vector<double> value(1);
  ASSERT_EQ(link.getResults().readTimePoint(0, 0, value), 1);
  EXPECT_EQ(value[0], 6.0);
  ASSERT_EQ(link.getResults().readTimePoint(1, 0, value), 1);
  EXPECT_EQ(value[0], 15.0);
  ASSERT_EQ(link.getResults().readTimePoint(4499, 0, value), 1);
  EXPECT_NEAR(value[0], 4499 / 7.0 - 4499 * 1e-5 + 1e10 + 4499, 1e-3);
}

TEST(SpreadsheetModel, VisibleStepFailures) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("stale.xlsx");
  {
    SpreadsheetOffice office;
    ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
    makeWorkbook(office, path, {{"Outputs", {text(1, 1, "y"), num(2, 1, 42)}}});
  }
  SampleValues samples = makeSample({{1.0}, {2.0}});

  // Closed without saving: the stale "Outputs" are not taken.
  {
    ScriptedUser user;
    user.path = path;
    user.act = [](SpreadsheetOffice& calc, int book) { EXPECT_EQ(calc.closeWorkbook(book), 1); };
    SpreadsheetModelRun run;
    run.workbookPath = path;
    run.factorNames = {"x"};
    run.samples = &samples;
    run.hooks = user.hooks();
    Collected out;
    std::string error;
    EXPECT_EQ(runSpreadsheetModel(run, out.sink(), error), 0);
    EXPECT_EQ(error, "The workbook was closed without saving the sample in its \"Inputs\" sheet");
    EXPECT_TRUE(out.runs.empty());
  }
  // Saved with formulas left from an earlier, larger sample: more runs than sample rows.
  {
    const std::string larger = dir.file("larger.xlsx");
    {
      SpreadsheetOffice office;
      ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
      Sheet inputs{"Inputs", {text(1, 1, "x")}};
      Sheet outputs{"Outputs", {text(1, 1, "y")}};
      for (int r = 2; r <= 5; ++r) {
        inputs.cells.push_back(num(r, 1, r));
        outputs.cells.push_back(formula(r, 1, "=Inputs.A" + std::to_string(r) + "*2"));
      }
      makeWorkbook(office, larger, {inputs, outputs});
    }
    ScriptedUser user;
    user.path = larger;
    user.act = [](SpreadsheetOffice& calc, int book) {
      EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
      EXPECT_EQ(calc.closeWorkbook(book), 1);
    };
    ModelLink link;
    ASSERT_EQ(link.setExcelFiles("Excel Application", larger, 1), 1);
    link.setKind(ModelKind::External);
    const SpreadsheetModelHooks hooks = user.hooks();
    EXPECT_EQ(link.runExcel({"x"}, samples, hooks), 0);
    EXPECT_EQ(link.getErrorText(),
              "The \"Outputs\" sheet holds 4 runs for a sample of 2 rows: every row of numbers "
              "below its names counts as a run, also rows of formulas filled below the sample's");
    EXPECT_EQ(link.getRunCount(), 0);
  }
  // The program stops waiting (its stop button): nothing is read and Calc is ended.
  {
    std::string connectName;
    SpreadsheetModelRun run;
    run.workbookPath = path;
    run.factorNames = {"x"};
    run.samples = &samples;
    run.hooks.shown = [&](const std::string& name) { connectName = name; };
    run.hooks.pump = [&] { return connectName.empty(); };
    Collected out;
    std::string error;
    EXPECT_EQ(runSpreadsheetModel(run, out.sink(), error), 0);
    EXPECT_NE(error.find("Stopped while waiting for LibreOffice Calc"), std::string::npos) << error;
    EXPECT_TRUE(out.names.empty());
  }
  // A sample that does not fit the factor names.
  {
    SpreadsheetModelRun run;
    run.workbookPath = path;
    run.factorNames = {"x", "y"};
    run.samples = &samples;
    Collected out;
    std::string error;
    EXPECT_EQ(runSpreadsheetModel(run, out.sink(), error), 0);
    EXPECT_EQ(error, "The sample has 1 columns for 2 factors");
  }
  // Without any display, the visible step says so instead of waiting for nobody.
  {
    hideDisplay();
    SpreadsheetModelRun run;
    run.workbookPath = path;
    run.factorNames = {"x"};
    run.samples = &samples;
    Collected out;
    std::string error;
    EXPECT_EQ(runSpreadsheetModel(run, out.sink(), error), 0);
    EXPECT_EQ(error, "LibreOffice Calc cannot be started: There is no display to show "
                     "LibreOffice Calc on");
  }
}

// The pids of the processes with `needle` in their command line.
std::vector<pid_t> processesWith(const std::string& needle) {
  std::vector<pid_t> pids;
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(it->path() / "cmdline", std::ios::binary);
    const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmd.find(needle) != std::string::npos) pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

// The pids of Calc's own process (soffice.bin, not its launcher) that serves `connectName`.
std::vector<pid_t> instanceServing(const std::string& connectName) {
  std::vector<pid_t> pids;
  for (pid_t pid : processesWith("--accept=pipe,name=" + connectName + ";")) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string program;
    std::getline(in, program, '\0');
    if (std::filesystem::path(program).filename() == "soffice.bin") pids.push_back(pid);
  }
  return pids;
}

// The values of the first output a model link holds.
std::vector<double> heldValues(ModelLink& link) {
  std::vector<double> values;
  if (link.getRunCount() == 0) return values;
  SampleValues matrix;
  EXPECT_EQ(link.computeSelectedOutputs(1, {link.getVariableNames().at(0)}, matrix), 1)
      << link.getErrorText();
  for (int r = 0; r < matrix.getLineCount(); ++r) {
    double value = 0.0;
    EXPECT_EQ(matrix.getElement(r, 0, value), 1);
    values.push_back(value);
  }
  return values;
}

// Calc restarts itself (Tools > Options, "Restart Now", as its restart manager does it), or its
// instance crashes or is killed, while it shows the workbook and after the user saved it with
// the sample: the run ends within seconds with the reason and takes nothing, not even that save;
// the study keeps the results of its earlier run, no Calc is left (the restarted instance, which
// shows nothing, is ended too) nor its lock file beside the workbook; and the next run works.
// Calc and its launcher both killed, the run also says so. A run that still waits 45 s after
// Calc went is stopped and counts as a failure.
TEST(SpreadsheetModel, ACalcThatRestartsOrEndsWhileItShowsTheWorkbookEndsTheRun) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("model.ods");
  {
    SpreadsheetOffice office;
    ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
    makeWorkbook(office, path,
                 {{"Inputs", {}},
                  {"Outputs", {text(1, 1, "y"), formula(2, 1, "=Inputs.A2*2"), formula(3, 1, "=Inputs.A3*2")}}});
  }
  const std::string lockFile = dir.file(".~lock.model.ods#");
  using Clock = std::chrono::steady_clock;
  const auto signalInstance = [](int signal) {
    return [signal](SpreadsheetOffice&, int, const std::string& name) {
      const std::vector<pid_t> pids = instanceServing(name);
      ASSERT_EQ(pids.size(), 1u) << "Calc's process serving " << name;
      ASSERT_EQ(::kill(pids[0], signal), 0);
    };
  };
  const std::string noResults = ": the run takes no results from it; run the model again";
  struct Case {
    const char* what;
    std::function<void(SpreadsheetOffice& user, int book, const std::string& name)> act;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Calc restarts itself", [](SpreadsheetOffice& user, int, const std::string&) {
         EXPECT_EQ(user.restartOffice(), 1) << user.errorText();
       },
       "LibreOffice Calc restarted itself while it showed the workbook (as it does after some changes of "
       "its options), and the restarted Calc does not show it" + noResults},
      {"Calc's instance killed (kill -9)", signalInstance(SIGKILL),
       "LibreOffice Calc ended unexpectedly while it showed the workbook (exit code 137)" + noResults},
      {"Calc's instance crashes (SIGSEGV)", signalInstance(SIGSEGV),
       "LibreOffice Calc ended unexpectedly while it showed the workbook (exit code 134)" + noResults},
      {"Calc and its launcher killed",
       [](SpreadsheetOffice&, int, const std::string& name) {
         for (pid_t pid : processesWith("--accept=pipe,name=" + name + ";")) ::kill(pid, SIGKILL);
       },
       "LibreOffice Calc ended unexpectedly while it showed the workbook (killed by signal 9 (Killed))" +
           noResults},
  };
  // A run of a sample in which the user saves the workbook, then `act` (closing it when empty).
  ModelLink link;
  ASSERT_EQ(link.setExcelFiles("Excel Application", path, 1), 1);
  link.setKind(ModelKind::External);
  const auto run = [&](const std::vector<std::vector<double>>& sample,
                       const std::function<void(SpreadsheetOffice&, int, const std::string&)>& act,
                       double& secondsAfterAct, std::string& connectName) {
    const SampleValues samples = makeSample(sample);
    connectName.clear();
    bool acted = false;
    Clock::time_point actedAt{};
    SpreadsheetModelHooks hooks;
    hooks.shown = [&](const std::string& name) { connectName = name; };
    hooks.pump = [&] {
      if (connectName.empty()) return true;
      if (!acted) {
        acted = true;
        SpreadsheetOffice user;
        EXPECT_EQ(user.attach(connectName), 1) << user.errorText();
        int book = 0;
        EXPECT_EQ(user.attachWorkbook(path, book), 1) << user.errorText();
        EXPECT_EQ(user.saveWorkbook(book), 1) << user.errorText();
        if (act) {
          act(user, book, connectName);
        } else {
          EXPECT_EQ(user.closeWorkbook(book), 1) << user.errorText();
        }
        actedAt = Clock::now();
        return true;
      }
      if (Clock::now() - actedAt < std::chrono::seconds(45)) return true;
      ADD_FAILURE() << "the run still waits 45 s after the user's step";
      return false;
    };
    const int ran = link.runExcel({"x"}, samples, hooks);
    EXPECT_TRUE(acted);
    secondsAfterAct = std::chrono::duration<double>(Clock::now() - actedAt).count();
    return ran;
  };

  double seconds = 0;
  std::string name;
  ASSERT_EQ(run({{1}, {2}}, nullptr, seconds, name), 1) << link.getErrorText();
  ASSERT_EQ(heldValues(link), (std::vector<double>{2, 4}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run({{5}, {6}}, c.act, seconds, name), 0);
    EXPECT_LT(seconds, 15) << "the run ended " << seconds << " s after Calc went";
    EXPECT_EQ(link.getErrorText(), c.error);
    EXPECT_EQ(link.getVariableNames(), (std::vector<std::string>{"y"}));
    EXPECT_EQ(heldValues(link), (std::vector<double>{2, 4})) << "the study's results are kept";
    // Nothing of that Calc is left (a killed process may take a moment to go).
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!processesWith(name).empty() && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(processesWith(name).empty()) << "a Calc of the run is left running";
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << "Calc's lock file is left beside the workbook";
  }
  // The program goes on: the next run takes its results.
  EXPECT_EQ(run({{7}, {8}}, nullptr, seconds, name), 1) << link.getErrorText();
  EXPECT_EQ(heldValues(link), (std::vector<double>{14, 16}));
}

// Output names are taken as a model output file's names are: characters that cannot stand in a
// name become "_" with a warning (the name ends at its first blank), a repeated name is refused,
// and so is a name that expressions cannot read. Every output is then analysed with its own
// column.
TEST(SpreadsheetModel, OutputNamesAreTakenAsAModelOutputFileGivesThem) {
  SKIP_WITHOUT_LIBREOFFICE();
  hideDisplay();
  ScratchDir dir;
  const std::string rule = " of the \"Outputs\" sheet): a name is a letter or \"_\" followed by "
                           "letters, digits and \"_\"";
  struct Case {
    const char* what;
    std::vector<std::string> header;
    int result;
    std::vector<std::string> names;
    std::vector<std::string> warnings;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"repaired with a warning", {"out", "out-1", "rate (m/s)"}, 1, {"out", "out_1", "rate"},
       {"The model variable out-1 will be modified in out_1",
        "The model variable rate (m/s) will be modified in rate"},
       ""},
      {"a repeated name", {"Y", "Y"}, 0, {}, {}, "Duplicate model variable name: Y"},
      {"a name repeated once repaired", {"a-b", "a_b"}, 0, {},
       {"The model variable a-b will be modified in a_b"}, "Duplicate model variable name: a_b"},
      {"a letter expressions cannot read", {"x", "débit"}, 0, {}, {},
       "Incorrect model variable name: débit (cell B1" + rule},
      {"a leading digit", {"2nd"}, 0, {}, {}, "Incorrect model variable name: 2nd (cell A1" + rule},
  };
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Column j holds (j + 1) * 100 + row.
    Sheet outputs{"Outputs", {}};
    for (std::size_t j = 0; j < cases[i].header.size(); ++j) {
      const int column = static_cast<int>(j) + 1;
      outputs.cells.push_back(text(1, column, cases[i].header[j]));
      for (int r = 2; r <= 4; ++r) outputs.cells.push_back(num(r, column, column * 100 + r));
    }
    paths.push_back(dir.file("names" + std::to_string(i) + ".ods"));
    makeWorkbook(office, paths.back(), {outputs});
  }
  SampleValues none;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    ModelLink link;
    ASSERT_EQ(link.setExcelFiles("Excel Application", paths[i], 1), 1);
    std::vector<std::string> warnings;
    SpreadsheetModelHooks hooks = readWith(&office);
    hooks.message = [&warnings](std::string_view title, std::string_view text) {
      EXPECT_EQ(title, "Warning");
      warnings.emplace_back(text);
    };
    EXPECT_EQ(link.runExcel({}, none, hooks), c.result);
    EXPECT_EQ(warnings, c.warnings);
    if (c.result == 0) {
      EXPECT_EQ(link.getErrorText(), c.error);
      EXPECT_EQ(link.getRunCount(), 0);
      continue;
    }
    EXPECT_EQ(link.getVariableNames(), c.names);
    SampleValues matrix;
    ASSERT_EQ(link.computeSelectedOutputs(3, c.names, matrix), 1) << link.getErrorText();
    ASSERT_EQ(matrix.getLineCount(), 3);
    for (int r = 0; r < 3; ++r) {
      for (int j = 0; j < 3; ++j) {
        double value = 0.0;
        ASSERT_EQ(matrix.getElement(r, j, value), 1);
        EXPECT_EQ(value, (j + 1) * 100 + r + 2) << c.names[static_cast<std::size_t>(j)] << " run " << r;
      }
    }
  }

  // Through the Monte Carlo run (a workbook only read): the warnings are the user's boxes, and
  // the run goes on. The run starts Calc itself.
  {
    testing::ScriptedStudyUi ui;
    MainController controller(ui, dir.path());
    Configuration& study = controller.getConfiguration();
    study.setPrep(testing::makePrep(3, dir.file("three.sam")));
    ASSERT_EQ(testing::generate(study.getPrep()), 1);
    ModelLink model;
    ASSERT_EQ(model.setExcelFiles("Excel Application", paths[0], 1), 1);
    study.setModel(model);
    ASSERT_EQ(controller.runMonteCarlo(1), 1) << ::testing::PrintToString(ui.log);
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{
                  "message warning [Warning] The model variable out-1 will be modified in out_1",
                  "message warning [Warning] The model variable rate (m/s) will be modified in rate"}));
    EXPECT_EQ(study.getModel().getVariableNames(), cases[0].names);
    EXPECT_EQ(study.getModel().getRunCount(), 3);
  }
}

// A visible run of `factors` over `samples` in which the scripted user does `act` (nothing is to be
// shown when it is empty), read with `reader`.
int runShown(const std::string& path, const std::vector<std::string>& factors,
             const SampleValues& samples, std::function<void(SpreadsheetOffice&, int)> act,
             SpreadsheetOffice& reader, Collected& out, std::string& error) {
  ScriptedUser user;
  user.path = path;
  user.act = act ? std::move(act) : [](SpreadsheetOffice& calc, int book) {
    ADD_FAILURE() << "the workbook was shown";
    calc.closeWorkbook(book);
  };
  SpreadsheetModelRun run;
  run.workbookPath = path;
  run.factorNames = factors;
  run.samples = &samples;
  run.hooks = user.hooks();
  run.hooks.reader = &reader;
  return runSpreadsheetModel(run, out.sink(), error);
}

// The cells of a saved workbook's sheet.
std::vector<SpreadsheetCell> savedCells(SpreadsheetOffice& office, const std::string& path,
                                        const char* sheetName, int rows, int columns) {
  std::vector<SpreadsheetCell> cells;
  int book = 0, sheet = 0;
  EXPECT_EQ(office.openWorkbook(path, true, book), 1) << office.errorText();
  EXPECT_EQ(office.findSheet(book, sheetName, sheet), 1);
  if (sheet > 0) {
    EXPECT_EQ(office.getBlock(book, sheet, 1, 1, rows, columns, cells), 1);
  }
  office.closeWorkbook(book);
  cells.resize(static_cast<std::size_t>(rows * columns));
  return cells;
}

std::vector<double> firstValues(const Collected& out) {
  std::vector<double> values;
  for (const auto& run : out.runs) values.push_back(run.at(0));
  return values;
}

// "Inputs" is the user's beyond the sample block: a helper cell the outputs read stays through the
// runs, a note typed while the workbook is shown is saved with it, and a later run with fewer
// factors and rows clears what the earlier sample wrote and nothing else.
TEST(SpreadsheetModel, VisibleStepKeepsTheUsersCellsOfInputs) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("helper.xlsx");
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  // z = x1 + the helper E1 of "Inputs", on the rows the sample fills.
  Sheet outputs{"Outputs", {text(1, 1, "z")}};
  for (int r = 2; r <= 6; ++r) {
    const std::string a = "Inputs.A" + std::to_string(r);
    outputs.cells.push_back(formula(r, 1, "=IF(ISBLANK(" + a + ");\"\";" + a + "+Inputs.$E$1)"));
  }
  makeWorkbook(office, path, {{"Inputs", {num(1, 5, 10)}}, outputs});

  // The user types a note beside the sample, saves and closes.
  SampleValues four = makeSample({{0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, 4}});
  Collected out;
  std::string error;
  ASSERT_EQ(runShown(path, {"x1", "w"}, four,
                     [](SpreadsheetOffice& calc, int book) {
                       int sheet = 0;
                       EXPECT_EQ(calc.findSheet(book, "Inputs", sheet), 1);
                       EXPECT_EQ(calc.setCell(book, sheet, 3, 7, SpreadsheetCell::ofText("note")), 1);
                       EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
                       EXPECT_EQ(calc.closeWorkbook(book), 1);
                     },
                     office, out, error),
            1)
      << error;
  EXPECT_EQ(firstValues(out), (std::vector<double>{10.5, 11.5, 12.5, 13.5}));
  std::vector<SpreadsheetCell> cells = savedCells(office, path, "Inputs", 5, 7);
  EXPECT_EQ(cells[4].number, 10.0) << "E1";
  EXPECT_EQ(cells[2 * 7 + 6].text, "note") << "G3";
  EXPECT_EQ(cells[0].text, "x1");
  EXPECT_EQ(cells[1].text, "w");
  EXPECT_EQ(cells[4 * 7 + 1].number, 4.0) << "B5";

  // One factor and two rows now: the rest of the earlier sample goes, the user's cells stay.
  SampleValues two = makeSample({{7}, {8}});
  out = {};
  ASSERT_EQ(runShown(path, {"x1"}, two,
                     [](SpreadsheetOffice& calc, int book) {
                       EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
                       EXPECT_EQ(calc.closeWorkbook(book), 1);
                     },
                     office, out, error),
            1)
      << error;
  EXPECT_EQ(firstValues(out), (std::vector<double>{17, 18}));
  cells = savedCells(office, path, "Inputs", 5, 7);
  EXPECT_EQ(cells[0].text, "x1");
  EXPECT_EQ(cells[7].number, 7.0);
  EXPECT_EQ(cells[14].number, 8.0);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(cells[static_cast<std::size_t>(r * 7 + 1)].kind, SpreadsheetCell::Empty) << "B" << r + 1;
  for (int r = 3; r < 5; ++r) EXPECT_EQ(cells[static_cast<std::size_t>(r * 7)].kind, SpreadsheetCell::Empty) << "A" << r + 1;
  EXPECT_EQ(cells[4].number, 10.0) << "E1";
  EXPECT_EQ(cells[2 * 7 + 6].text, "note") << "G3";
}

// What the sample block must hold after the user's turn, a cell of the user's where the sample
// goes, and a names row that orders the study's factors otherwise.
TEST(SpreadsheetModel, VisibleStepSampleBlockRules) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  Sheet doubled{"Outputs", {text(1, 1, "y")}};
  for (int r = 2; r <= 3; ++r) doubled.cells.push_back(formula(r, 1, "=Inputs.A" + std::to_string(r) + "*2"));
  // "Inputs" headed b, a over an earlier sample, "Outputs" d = column A - column B.
  Sheet difference{"Outputs", {text(1, 1, "d")}};
  for (int r = 2; r <= 4; ++r) {
    const std::string s = std::to_string(r);
    difference.cells.push_back(formula(r, 1, "=Inputs.A" + s + "-Inputs.B" + s));
  }
  const Sheet headedBA{"Inputs", {text(1, 1, "b"), text(1, 2, "a"), num(2, 1, 1), num(2, 2, 1), num(3, 1, 1), num(3, 2, 1)}};
  const auto saveAfter = [](std::function<void(SpreadsheetOffice&, int, int)> edit) {
    return [edit](SpreadsheetOffice& calc, int book) {
      int sheet = 0;
      EXPECT_EQ(calc.findSheet(book, "Inputs", sheet), 1);
      if (edit) edit(calc, book, sheet);
      EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
      EXPECT_EQ(calc.closeWorkbook(book), 1);
    };
  };
  const SampleValues xy = makeSample({{1, 10}, {2, 20}});
  const SampleValues ab = makeSample({{1, 10}, {2, 20}, {3, 30}});
  struct Case {
    const char* what;
    std::vector<Sheet> sheets;
    std::vector<std::string> factors;
    const SampleValues* samples;
    std::function<void(SpreadsheetOffice&, int)> act;
    int result;
    std::string error;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {"a sample value changed by the user", {doubled}, {"x", "y"}, &xy,
       saveAfter([](SpreadsheetOffice& calc, int book, int sheet) {
         EXPECT_EQ(calc.setCell(book, sheet, 3, 1, SpreadsheetCell::ofNumber(5)), 1);
       }),
       0, "The cell A3 of the \"Inputs\" sheet holds 5 where this run's sample has 2: save the workbook "
          "with the sample as the run wrote it", {}},
      {"a cell typed below the sample", {doubled}, {"x", "y"}, &xy,
       saveAfter([](SpreadsheetOffice& calc, int book, int sheet) {
         EXPECT_EQ(calc.setCell(book, sheet, 5, 2, SpreadsheetCell::ofText("total")), 1);
       }),
       0, "The cell B5 of the \"Inputs\" sheet lies below the sample in its columns (A to B), which hold "
          "the sample only", {}},
      {"a cell of the user's in the sample's columns",
       {{"Inputs", {text(9, 1, "total"), num(1, 4, 3)}}, doubled}, {"x", "y"}, &xy, nullptr, 0,
       "The cell A9 of the \"Inputs\" sheet holds \"total\", which no sample wrote there; the sample goes "
       "into columns A to B, which hold nothing else: move the cell out of these columns", {}},
      {"the sheet's order of the factors", {headedBA, difference}, {"a", "b"}, &ab, saveAfter(nullptr), 1,
       "", {9, 18, 27}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("block" + std::to_string(i) + ".ods");
    makeWorkbook(office, path, c.sheets);
    Collected out;
    std::string error;
    EXPECT_EQ(runShown(path, c.factors, *c.samples, c.act, office, out, error), c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(firstValues(out), c.values);
  }
  // The refused workbook is as it was; the one of the sheet's order keeps its names row.
  std::vector<SpreadsheetCell> cells = savedCells(office, dir.file("block2.ods"), "Inputs", 9, 4);
  EXPECT_EQ(cells[8 * 4].text, "total");
  EXPECT_EQ(cells[3].number, 3.0);
  EXPECT_EQ(cells[0].kind, SpreadsheetCell::Empty);
  cells = savedCells(office, dir.file("block3.ods"), "Inputs", 4, 2);
  EXPECT_EQ(cells[0].text, "b");
  EXPECT_EQ(cells[1].text, "a");
  EXPECT_EQ(cells[6].number, 30.0);
  EXPECT_EQ(cells[7].number, 3.0);
}

// Values of 17 significant digits through a workbook saved as .xlsx, .ods (formats that keep 15
// digits) and .xls: U[1000000000.1234567, 1000000001.7654321], Normal(101325, 0.2) and
// U[1e-12, 2e-12] into "Inputs", "Outputs" copying them and y = a*3+b, 50 runs. The results the
// study holds are, bit for bit, what Calc computed from the sample: the inputs themselves and
// a*3+b worked out here in double from the same inputs.
TEST(SpreadsheetModel, ResultsKeepEveryDigitWhateverTheWorkbookFormat) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  constexpr int kRuns = 50;
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> uniformA(1000000000.1234567, 1000000001.7654321);
  std::normal_distribution<double> normalB(101325.0, 0.2);
  std::uniform_real_distribution<double> uniformC(1e-12, 2e-12);
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < kRuns; ++r) rows.push_back({uniformA(random), normalB(random), uniformC(random)});
  const SampleValues samples = makeSample(rows);
  // The values need all 17 digits: 15 would change most of them.
  int rounded = 0;
  for (const auto& row : rows) {
    for (double v : row) rounded += std::stod(formatNumber("%.15g", v)) != v ? 1 : 0;
  }
  ASSERT_GT(rounded, kRuns);

  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  for (const char* extension : {".xlsx", ".ods", ".xls"}) {
    SCOPED_TRACE(extension);
    const std::string path = dir.file(std::string("digits") + extension);
    makeWorkbook(office, path, {{"Outputs", {text(1, 1, "a"), text(1, 2, "b"), text(1, 3, "c"), text(1, 4, "y")}}});
    ScriptedUser user;
    user.path = path;
    user.act = [&](SpreadsheetOffice& calc, int book) {
      int outputs = 0;
      ASSERT_EQ(calc.findSheet(book, "Outputs", outputs), 1);
      for (int r = 2; r <= kRuns + 1; ++r) {
        const std::string n = std::to_string(r);
        for (const char* column : {"A", "B", "C"}) {
          ASSERT_EQ(calc.setFormula(book, outputs, r, column[0] - 'A' + 1, std::string("=Inputs.") + column + n), 1)
              << calc.errorText();
        }
        ASSERT_EQ(calc.setFormula(book, outputs, r, 4, "=A" + n + "*3+B" + n), 1) << calc.errorText();
      }
      EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
      EXPECT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
    };
    ModelLink link;
    ASSERT_EQ(link.setExcelFiles("Excel Application", path, 1), 1);
    link.setKind(ModelKind::External);
    const SpreadsheetModelHooks hooks = user.hooks();
    ASSERT_EQ(link.runExcel({"a", "b", "c"}, samples, hooks), 1) << link.getErrorText();
    EXPECT_TRUE(user.done);
    ASSERT_EQ(link.getRunCount(), kRuns);
    int differing = 0;
    for (int r = 0; r < kRuns; ++r) {
      std::vector<double> values(4);
      ASSERT_EQ(link.getResults().readTimePoint(r, 0, values), 1);
      const double a = rows[r][0], b = rows[r][1], c = rows[r][2];
      const double tripled = a * 3;
      const double y = tripled + b;
      const double expected[4] = {a, b, c, y};
      for (int j = 0; j < 4; ++j) {
        if (values[static_cast<std::size_t>(j)] != expected[j]) {
          ++differing;
          ADD_FAILURE() << "run " << r + 1 << ", output " << j + 1 << ": " << formatRoundTrip(values[static_cast<std::size_t>(j)])
                        << " for " << formatRoundTrip(expected[j]);
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A file that is no workbook (random bytes named .xls) is refused before Calc opens it: it is
// neither shown nor written, and no lock is left beside it; read only (model kind 2), the same.
TEST(SpreadsheetModel, AFileThatIsNoWorkbookIsRefusedBeforeItIsOpened) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  const std::string path = dir.file("random.xls");
  std::string bytes;
  std::mt19937 random(54);
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(random() & 0xff);
  { std::ofstream(path, std::ios::binary) << bytes; }
  const std::string refused =
      "The workbook cannot be opened: the file is not a workbook (.xlsx, .xlsm, .xls or .ods): " + path;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  const SampleValues two = makeSample({{1.0}, {2.0}});
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "model kind 1" : "model kind 2");
    Collected out;
    std::string error;
    if (shown) {
      EXPECT_EQ(runShown(path, {"x"}, two, nullptr, office, out, error), 0);
    } else {
      EXPECT_EQ(readOnly(path, out, error, &office), 0);
    }
    EXPECT_EQ(error, refused);
    EXPECT_TRUE(out.names.empty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".~lock.random.xls#")));
  }
}

// The run takes what the workbook's FILE last received from Calc, whichever document of Calc
// saved it: the user saves once (y = x * 1), then reloads the workbook (File > Reload) or closes
// and opens it again while Calc stays open, sets the factor to 20 and saves again; the run gives
// the later values. A copy saved over the file is no save the run saw: it is refused. Reloaded
// from an .xlsx, 17-digit inputs come back with 15 digits: refused, naming the cell and the
// rounding.
TEST(SpreadsheetModel, VisibleStepFollowsTheSavesOfTheWorkbooksFile) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  // "Outputs" y = x * the factor in A1 of "Notes".
  Sheet outputs{"Outputs", {text(1, 1, "y")}};
  for (int r = 2; r <= 3; ++r) outputs.cells.push_back(formula(r, 1, "=Inputs.A" + std::to_string(r) + "*Notes.$A$1"));
  const auto setFactor = [](SpreadsheetOffice& calc, int book, double factor) {
    int notes = 0;
    EXPECT_EQ(calc.findSheet(book, "Notes", notes), 1);
    EXPECT_EQ(calc.setCell(book, notes, 1, 1, SpreadsheetCell::ofNumber(factor)), 1) << calc.errorText();
  };
  const auto save = [](SpreadsheetOffice& calc, int book) {
    EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
  };
  const auto close = [](SpreadsheetOffice& calc, int book) {
    EXPECT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
  };
  struct Case {
    const char* what;
    const char* extension;
    std::vector<std::vector<double>> sample;
    std::function<void(SpreadsheetOffice&, int, const std::string&)> act;
    int result;
    std::vector<double> values;
    std::string error;
  };
  const std::vector<std::vector<double>> simple = {{2.5}, {4}};
  const std::vector<Case> cases = {
      {"File > Reload, an edit, a save", ".ods", simple,
       [&](SpreadsheetOffice& calc, int book, const std::string&) {
         save(calc, book);
         EXPECT_EQ(calc.reloadWorkbook(book), 1) << calc.errorText();
         setFactor(calc, book, 20);
         save(calc, book);
         close(calc, book);
       },
       1, {50, 80}, ""},
      {"closed and opened again, an edit, a save", ".xlsx", simple,
       [&](SpreadsheetOffice& calc, int book, const std::string& path) {
         save(calc, book);
         close(calc, book);
         int again = 0;
         EXPECT_EQ(calc.openWorkbook(path, false, again), 1) << calc.errorText();
         setFactor(calc, again, 20);
         save(calc, again);
         close(calc, again);
       },
       1, {50, 80}, ""},
      {"a copy saved over the file", ".ods", simple,
       [&](SpreadsheetOffice& calc, int book, const std::string& path) {
         save(calc, book);
         setFactor(calc, book, 20);
         EXPECT_EQ(calc.saveWorkbookAs(book, path), 1) << calc.errorText();
         close(calc, book);
       },
       0, {},
       "The workbook file was written after its last save in LibreOffice Calc (a copy saved over it, "
       "or another program): its \"Outputs\" are not known to come from this run's sample; run the "
       "model again"},
      {"File > Reload of an .xlsx with 17-digit inputs", ".xlsx", {{1000000000.1234567}, {4}},
       [&](SpreadsheetOffice& calc, int book, const std::string&) {
         save(calc, book);
         EXPECT_EQ(calc.reloadWorkbook(book), 1) << calc.errorText();
         setFactor(calc, book, 20);
         save(calc, book);
         close(calc, book);
       },
       0, {},
       "The cell A2 of the \"Inputs\" sheet holds 1000000000.12346 where this run's sample has "
       "1000000000.1234567, rounded as the .xlsx format keeps numbers to 15 significant digits: save "
       "the workbook with the sample as the run wrote it"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("file" + std::to_string(i) + c.extension);
    makeWorkbook(office, path, {{"Notes", {num(1, 1, 1)}}, {"Inputs", {}}, outputs});
    const SampleValues samples = makeSample(c.sample);
    Collected out;
    std::string error;
    EXPECT_EQ(runShown(path, {"x"}, samples,
                       [&](SpreadsheetOffice& calc, int book) { c.act(calc, book, path); }, office, out,
                       error),
              c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(firstValues(out), c.values);
  }
}

// What Calc computes, every digit, also from an .xlsx, which keeps 15 significant digits of each
// value a formula last gave: the Outputs y = x / 7 and z = x * Notes.A1, where Notes.A1 holds
// =1/3, over 100 runs of x = k + 0.5 (values the format keeps). Shown as saved, and saved again
// after File > Reload: the results are, bit for bit, the quotient x / 7 and the product of x and
// the double nearest 1/3, correctly rounded as Calc computes them, not the file's kept values
// (with those, most of them differ in their last digits).
TEST(SpreadsheetModel, VisibleStepGivesWhatCalcComputesFromAnXlsxAlsoAfterAReload) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  constexpr int kRuns = 100;
  Sheet outputs{"Outputs", {text(1, 1, "y"), text(1, 2, "z")}};
  std::vector<std::vector<double>> sample;
  for (int k = 1; k <= kRuns; ++k) {
    const std::string row = std::to_string(k + 1);
    outputs.cells.push_back(formula(k + 1, 1, "=Inputs.A" + row + "/7"));
    outputs.cells.push_back(formula(k + 1, 2, "=Inputs.A" + row + "*Notes.$A$1"));
    sample.push_back({k + 0.5});
  }
  const double third = 1.0 / 3;
  const std::string made = dir.file("made.xlsx");
  makeWorkbook(office, made, {{"Notes", {formula(1, 1, "=1/3")}}, {"Inputs", {}}, outputs});
  struct Case {
    const char* what;
    bool reload;
  };
  for (const Case& c : {Case{"saved as shown", false}, Case{"saved again after File > Reload", true}}) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.reload ? "reloaded" : "shown") + ".xlsx");
    std::filesystem::copy_file(made, path);
    const SampleValues samples = makeSample(sample);
    Collected out;
    std::string error;
    ASSERT_EQ(runShown(path, {"x"}, samples,
                       [&](SpreadsheetOffice& calc, int book) {
                         EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
                         if (c.reload) {
                           EXPECT_EQ(calc.reloadWorkbook(book), 1) << calc.errorText();
                           EXPECT_EQ(calc.saveWorkbook(book), 1) << calc.errorText();
                         }
                         EXPECT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
                       },
                       office, out, error),
              1)
        << error;
    ASSERT_EQ(out.names, (std::vector<std::string>{"y", "z"}));
    ASSERT_EQ(out.runs.size(), static_cast<std::size_t>(kRuns));
    int differ = 0;
    for (int k = 1; k <= kRuns; ++k) {
      const double x = k + 0.5;
      const std::vector<double> expected = {x / 7, x * third};
      if (out.runs[static_cast<std::size_t>(k - 1)] != expected) {
        if (++differ <= 3) {
          ADD_FAILURE() << "run " << k << ": y " << formatRoundTrip(out.runs[static_cast<std::size_t>(k - 1)][0])
                        << " z " << formatRoundTrip(out.runs[static_cast<std::size_t>(k - 1)][1]) << ", Calc computes "
                        << formatRoundTrip(expected[0]) << " and " << formatRoundTrip(expected[1]);
        }
      }
    }
    EXPECT_EQ(differ, 0) << "runs whose results are not what Calc computes";
  }
}

// A workbook saved with automatic calculation off (Data > Calculate > AutoCalculate) opens with
// it off, and its "Outputs" still show an earlier sample's values (y = 2 x of x = 1): the run's
// results are computed from this run's sample, and the setting stays as the user left it. (Calc
// keeps the setting in an .ods; it writes no such setting into an .xlsx.)
TEST(SpreadsheetModel, VisibleStepRecalculatesAWorkbookWithAutomaticCalculationOff) {
  SKIP_WITHOUT_LIBREOFFICE();
  showUi();
  ScratchDir dir;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  struct Case {
    const char* what;
    // The constant in C1 of "Outputs" (y = x C1) the person types while the workbook is shown,
    // saved without recalculating; 0: nothing typed (C1 stays 2).
    double typed;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"saved as it opened", 0, {6, 9}},
      {"a constant the Outputs read changed during the run", 10, {30, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet outputs{"Outputs", {text(1, 1, "y"), num(1, 3, 2)}};
    for (int r = 2; r <= 3; ++r) outputs.cells.push_back(formula(r, 1, "=Inputs.A" + std::to_string(r) + "*$C$1"));
    const std::string path = dir.file(std::string(c.typed != 0 ? "edited" : "manual") + ".ods");
    makeWorkbook(office, path, {{"Inputs", {text(1, 1, "x"), num(2, 1, 1), num(3, 1, 1)}}, outputs});
    int book = 0, on = 1;
    ASSERT_EQ(office.openWorkbook(path, false, book), 1) << office.errorText();
    ASSERT_EQ(office.setAutomaticCalculation(book, false), 1) << office.errorText();
    ASSERT_EQ(office.saveWorkbook(book), 1) << office.errorText();
    ASSERT_EQ(office.closeWorkbook(book), 1);
    const SampleValues samples = makeSample({{3}, {4.5}});
    Collected out;
    std::string error;
    ASSERT_EQ(runShown(path, {"x"}, samples,
                       [&](SpreadsheetOffice& calc, int shown) {
                         int automatic = 1;
                         EXPECT_EQ(calc.automaticCalculation(shown, automatic), 1) << calc.errorText();
                         EXPECT_EQ(automatic, 0) << "the workbook opens with automatic calculation off";
                         if (c.typed != 0) {
                           int sheet = -1;
                           ASSERT_EQ(calc.findSheet(shown, "Outputs", sheet), 1) << calc.errorText();
                           EXPECT_EQ(calc.setCell(shown, sheet, 1, 3, SpreadsheetCell::ofNumber(c.typed)), 1)
                               << calc.errorText();
                           SpreadsheetCell stale;
                           EXPECT_EQ(calc.getCell(shown, sheet, 2, 1, stale), 1) << calc.errorText();
                           EXPECT_EQ(stale.number, 6) << "the Outputs wait for a recalculation";
                         }
                         EXPECT_EQ(calc.saveWorkbook(shown), 1) << calc.errorText();
                         EXPECT_EQ(calc.closeWorkbook(shown), 1);
                       },
                       office, out, error),
              1)
        << error;
    EXPECT_EQ(firstValues(out), c.expected);
    ASSERT_EQ(office.openWorkbook(path, true, book), 1) << office.errorText();
    ASSERT_EQ(office.automaticCalculation(book, on), 1) << office.errorText();
    EXPECT_EQ(on, 0);
    office.closeWorkbook(book);
  }
}

// A saved workbook only read (model kind 2) computed its "Outputs" from its "Inputs": with the
// study's sample, these must hold it bit for bit (the names row may order the factors otherwise),
// else the run is refused naming the cell, and the format's rounding when that is what changed
// the value. A workbook without "Inputs" is read as before. The 17-digit values:
// 1.3712466412954782e-12 (an .ods keeps 20 decimals: 1.37124664e-12; an .xlsx 15 digits) and
// 1000000000.1234567; an .xls keeps every double.
TEST(SpreadsheetModel, ReadingASavedWorkbookComparesItsInputsWithTheSample) {
  SKIP_WITHOUT_LIBREOFFICE();
  hideDisplay();
  ScratchDir dir;
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  const std::vector<std::vector<double>> digits = {{1.3712466412954782e-12, 1000000000.1234567},
                                                   {2e-12, 1000000001.7654321}};
  const std::vector<std::vector<double>> plain = {{0.5, 1000}, {-2.25, 3}};
  // "Inputs" a, b holding `rows`; "Outputs" s = a + b.
  const auto sheets = [](const std::vector<std::vector<double>>& rows, std::vector<Put> extra = {},
                         bool swapped = false) {
    Sheet inputs{"Inputs", {text(1, 1, swapped ? "b" : "a"), text(1, 2, swapped ? "a" : "b")}};
    Sheet outputs{"Outputs", {text(1, 1, "s")}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int row = static_cast<int>(r) + 2;
      inputs.cells.push_back(num(row, 1, rows[r][swapped ? 1 : 0]));
      inputs.cells.push_back(num(row, 2, rows[r][swapped ? 0 : 1]));
      outputs.cells.push_back(formula(row, 1, "=Inputs.A" + std::to_string(row) + "+Inputs.B" + std::to_string(row)));
    }
    for (auto& put : extra) inputs.cells.push_back(put);
    return std::vector<Sheet>{inputs, outputs};
  };
  const std::string other = ": the saved workbook's outputs were computed from other inputs than the study's sample";
  struct Case {
    const char* what;
    const char* extension;
    std::vector<Sheet> sheets;
    const std::vector<std::vector<double>>* sample;
    std::string error;  // "": read
  };
  const std::vector<Case> cases = {
      {"17 digits in an .xlsx", ".xlsx", sheets(digits), &digits,
       "The cell A2 of the \"Inputs\" sheet holds 1.37124664129548e-12 where the study's sample has "
       "1.3712466412954782e-12, rounded as the .xlsx format keeps numbers to 15 significant digits" + other},
      {"17 digits in an .ods", ".ods", sheets(digits), &digits,
       "The cell A2 of the \"Inputs\" sheet holds 1.37124664e-12 where the study's sample has "
       "1.3712466412954782e-12, rounded as the .ods format keeps numbers to 15 significant digits and "
       "20 decimals" + other},
      {"a large value with 17 digits in an .ods", ".ods",
       sheets({{0.5, 1000000000.1234567}, {-2.25, 3}}), nullptr,
       "The cell B2 of the \"Inputs\" sheet holds 1000000000.12346 where the study's sample has "
       "1000000000.1234567, rounded as the .ods format keeps numbers to 15 significant digits and "
       "20 decimals" + other},
      {"17 digits in an .xls", ".xls", sheets(digits), &digits, ""},
      {"values an .xlsx keeps", ".xlsx", sheets(plain), &plain, ""},
      {"the sheet's order of the factors", ".ods", sheets(plain, {}, true), &plain, ""},
      {"another sample", ".xlsx", sheets({{0.5, 1000}, {-2.5, 3}}), &plain,
       "The cell A3 of the \"Inputs\" sheet holds -2.5 where the study's sample has -2.25" + other},
      {"another names row", ".ods", sheets(plain, {text(1, 2, "c")}), &plain,
       "The cell B1 of the \"Inputs\" sheet holds \"c\" where the study's sample has the name \"b\"" + other},
      {"a cell below the sample", ".xlsx", sheets(plain, {num(6, 2, 7)}), &plain,
       "The cell B6 of the \"Inputs\" sheet lies below the sample in its columns (A to B), which hold "
       "the sample only"},
      {"no \"Inputs\" sheet", ".xlsx", {{"Outputs", {text(1, 1, "s"), num(2, 1, 1000.5), num(3, 1, 0.75)}}},
       &plain, ""},
  };
  const std::vector<std::vector<double>> largeRows = {{0.5, 1000000000.1234567}, {-2.25, 3}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("read" + std::to_string(i) + c.extension);
    makeWorkbook(office, path, c.sheets);
    const auto& rows = c.sample != nullptr ? *c.sample : largeRows;
    const SampleValues samples = makeSample(rows);
    ModelLink link;
    ASSERT_EQ(link.setExcelFiles("Excel Application", path, 1), 1);
    ASSERT_EQ(link.getKind(), ModelKind::OutputFile);
    const int ran = link.runExcel({"a", "b"}, samples, readWith(&office));
    EXPECT_EQ(link.getErrorText(), c.error.empty() ? "No errors" : c.error);
    ASSERT_EQ(ran, c.error.empty() ? 1 : 0);
    if (ran == 0) {
      EXPECT_EQ(link.getRunCount(), 0);
      continue;
    }
    ASSERT_EQ(link.getRunCount(), 2);
    // What Calc computed, when the inputs are the sample's: a + b in double.
    for (int r = 0; r < 2; ++r) {
      std::vector<double> value(1);
      ASSERT_EQ(link.getResults().readTimePoint(r, 0, value), 1);
      const double sum = rows[static_cast<std::size_t>(r)][0] + rows[static_cast<std::size_t>(r)][1];
      EXPECT_EQ(value[0], sum) << "run " << r + 1;
    }
  }
}

}  // namespace
}  // namespace pyxtar
