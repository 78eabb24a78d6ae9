#include "study/spreadsheet_model.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"
#include "platform/spreadsheet.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

constexpr int kBlockRows = 4096;  // rows moved per request

// Read back from a saved file, a written value may come back in its last bit.
bool sameValue(double written, double read) {
  if (written == read) return true;
  return std::fabs(written - read) <= 1e-14 * std::max(std::fabs(written), std::fabs(read));
}

// Names go into files with one name a line: no line breaks or other control characters.
std::string cleanName(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  return name;
}

class Run {
 public:
  Run(const SpreadsheetModelRun& run, const SpreadsheetModelSink& sink, std::string& error)
      : run_(run), sink_(sink), error_(error) {}

  int execute() {
    if (run_.writeInputs && !writeInputsAndWait()) return 0;
    return readOutputs();
  }

 private:
  int fail(std::string text) {
    error_ = std::move(text);
    return 0;
  }
  int officeFail(SpreadsheetOffice& office, const std::string& what) {
    return fail(what + ": " + office.errorText());
  }

  int startOffice(SpreadsheetOffice& office, SpreadsheetOffice::Mode mode) {
    office.setEventPump(run_.hooks.pump);
    if (!office.start(mode)) {
      return fail("Excel not registered properly (LibreOffice Calc: " + office.errorText() + ")");
    }
    return 1;
  }

  // The sample into "Inputs" of the workbook shown in Calc; then the user's turn.
  int writeInputsAndWait() {
    const SampleValues* samples = run_.samples;
    const int factors = static_cast<int>(run_.factorNames.size());
    if (!samples || factors == 0) return fail("There is no sample to write into the workbook");
    if (samples->getColumnCount() != factors) {
      return fail("The sample has " + std::to_string(samples->getColumnCount()) +
                  " columns for " + std::to_string(factors) + " factors");
    }
    SpreadsheetOffice office;
    if (!startOffice(office, SpreadsheetOffice::Mode::Visible)) return 0;
    int book = 0;
    if (!office.openWorkbook(run_.workbookPath, false, book)) {
      return officeFail(office, "The workbook cannot be opened");
    }
    int sheet = 0;
    if (!office.findSheet(book, kInputsSheet, sheet)) return officeFail(office, "Workbook error");
    if (sheet > 0) {
      if (!office.clearSheet(book, sheet)) return officeFail(office, "The \"Inputs\" sheet cannot be cleared");
    } else if (!office.addSheet(book, kInputsSheet, sheet)) {
      return officeFail(office, "The \"Inputs\" sheet cannot be added");
    }
    std::vector<SpreadsheetCell> cells;
    for (const auto& name : run_.factorNames) cells.push_back(SpreadsheetCell::ofText(name));
    if (!office.setBlock(book, sheet, 1, 1, 1, factors, cells)) {
      return officeFail(office, "The factor names cannot be written");
    }
    const int lines = samples->getLineCount();
    std::vector<double> line(static_cast<std::size_t>(factors));
    for (int first = 0; first < lines; first += kBlockRows) {
      const int rows = std::min(kBlockRows, lines - first);
      cells.clear();
      for (int r = first; r < first + rows; ++r) {
        if (!samples->getLine(r, line.data())) return fail(samples->getErrorText());
        for (double v : line) cells.push_back(SpreadsheetCell::ofNumber(v));
      }
      if (!office.setBlock(book, sheet, first + 2, 1, rows, factors, cells)) {
        return officeFail(office, "The sample cannot be written");
      }
    }
    // The written inputs count as unchanged.
    if (!office.setUnmodified(book)) return officeFail(office, "Workbook error");
    if (run_.hooks.shown) run_.hooks.shown(office.connectName());
    if (!office.waitForUser(book)) return officeFail(office, "LibreOffice Calc");
    return 1;
  }

  // Whether the saved workbook holds the sample that was written, and nothing else in its
  // "Inputs" sheet: the outputs of a workbook saved with other inputs (an earlier run's, when
  // Calc was closed or ended without saving) are never taken.
  int checkInputs(SpreadsheetOffice& office, int book) {
    const std::string notSaved =
        "The workbook was closed without saving the sample in its \"Inputs\" sheet";
    int sheet = 0;
    if (!office.findSheet(book, kInputsSheet, sheet)) return officeFail(office, "Workbook error");
    if (sheet == 0) return fail(notSaved);
    const int factors = static_cast<int>(run_.factorNames.size());
    int usedRows = 0, usedColumns = 0;
    if (!office.usedSize(book, sheet, usedRows, usedColumns)) return officeFail(office, "Workbook error");
    if (usedRows != run_.samples->getLineCount() + 1 || usedColumns != factors) return fail(notSaved);
    std::vector<SpreadsheetCell> cells;
    if (!office.getBlock(book, sheet, 1, 1, 1, factors, cells)) return officeFail(office, "Workbook error");
    for (int j = 0; j < factors; ++j) {
      if (!cells[j].isText() || cells[j].text != run_.factorNames[j]) return fail(notSaved);
    }
    const int lines = run_.samples->getLineCount();
    std::vector<double> line(static_cast<std::size_t>(factors));
    for (int first = 0; first < lines; first += kBlockRows) {
      const int rows = std::min(kBlockRows, lines - first);
      if (!office.getBlock(book, sheet, first + 2, 1, rows, factors, cells)) {
        return officeFail(office, "Workbook error");
      }
      for (int r = 0; r < rows; ++r) {
        if (!run_.samples->getLine(first + r, line.data())) return fail(run_.samples->getErrorText());
        for (int j = 0; j < factors; ++j) {
          const SpreadsheetCell& cell = cells[static_cast<std::size_t>(r * factors + j)];
          if (!cell.isNumber() || !sameValue(line[j], cell.number)) return fail(notSaved);
        }
      }
    }
    return 1;
  }

  int readOutputs() {
    SpreadsheetOffice own;
    SpreadsheetOffice* reader = run_.hooks.reader;
    if (!reader || !reader->isRunning()) {
      if (!startOffice(own, SpreadsheetOffice::Mode::Hidden)) return 0;
      reader = &own;
    }
    SpreadsheetOffice& office = *reader;
    int book = 0;
    if (!office.openWorkbook(run_.workbookPath, true, book)) {
      return officeFail(office, "The workbook cannot be opened");
    }
    // The workbook is closed again on every way out (a shared reader stays running).
    struct CloseBook {
      SpreadsheetOffice& office;
      int book;
      ~CloseBook() { office.closeWorkbook(book); }
    } closeBook{office, book};
    if (run_.writeInputs && !checkInputs(office, book)) return 0;

    int sheet = 0;
    if (!office.findSheet(book, kOutputsSheet, sheet)) return officeFail(office, "Workbook error");
    if (sheet == 0) return fail("Model Output variables not found");
    int usedRows = 0, usedColumns = 0;
    if (!office.usedSize(book, sheet, usedRows, usedColumns)) return officeFail(office, "Workbook error");

    // Names: the texts in row 1 from A1 on.
    std::vector<std::string> names;
    std::vector<SpreadsheetCell> cells;
    if (usedColumns > 0) {
      if (!office.getBlock(book, sheet, 1, 1, 1, usedColumns, cells)) {
        return officeFail(office, "Workbook error");
      }
      for (const auto& cell : cells) {
        if (!cell.isText() || cell.text.empty()) break;
        names.push_back(cleanName(cell.text));
      }
    }
    if (names.empty()) return fail("Model Output variables not found");
    if (!sink_.setNames(names)) return fail("The results cannot be stored");

    // Runs: the k-th probe (k from 1) looks at row k + 1, column ((k - 1) mod n) + 1; the runs are
    // the rows up to the first probe without a number, and every value of a run must be a number.
    const int n = static_cast<int>(names.size());
    int runs = 0;
    std::vector<double> values(static_cast<std::size_t>(n));
    bool more = true;
    for (int first = 2; more && first <= usedRows; first += kBlockRows) {
      const int rows = std::min(kBlockRows, usedRows - first + 1);
      if (!office.getBlock(book, sheet, first, 1, rows, n, cells)) return officeFail(office, "Workbook error");
      for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        const int k = row - 1;
        const SpreadsheetCell& probe = cells[static_cast<std::size_t>(r * n + (k - 1) % n)];
        // An error value (#DIV/0!, #NUM!, ...) is what the workbook gives for a result that is
        // not a finite number: a run that holds one fails, naming it.
        if (!probe.isNumber() && probe.kind != SpreadsheetCell::Error) {
          more = false;
          break;
        }
        for (int j = 0; j < n; ++j) {
          const SpreadsheetCell& cell = cells[static_cast<std::size_t>(r * n + j)];
          if (cell.kind == SpreadsheetCell::Error) {
            return fail("The value of " + names[static_cast<std::size_t>(j)] + " in run " +
                        std::to_string(runs + 1) + " is not a finite number (" + cell.text + ")");
          }
          if (!cell.isNumber()) {
            return fail("Not a number in the \"Outputs\" sheet at row " + std::to_string(row) +
                        ", column " + std::to_string(j + 1));
          }
          values[static_cast<std::size_t>(j)] = cell.number;
        }
        if (!sink_.addRun(values)) return fail("The results cannot be stored");
        ++runs;
      }
    }
    if (runs < 1) return fail("There are no model runs in the \"Outputs\" sheet");
    return 1;
  }

  const SpreadsheetModelRun& run_;
  const SpreadsheetModelSink& sink_;
  std::string& error_;
};

}  // namespace

int runSpreadsheetModel(const SpreadsheetModelRun& run, const SpreadsheetModelSink& sink,
                        std::string& errorText) {
  errorText.clear();
  if (run.workbookPath.empty()) {
    errorText = "No workbook is selected";
    return 0;
  }
  if (!sink.setNames || !sink.addRun) {
    errorText = "Nowhere to store the results";
    return 0;
  }
  return Run(run, sink, errorText).execute();
}

}  // namespace pyxtar
