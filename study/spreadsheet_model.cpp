#include "study/spreadsheet_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <span>

#include "numerics/program_names.h"
#include "platform/number_format.h"
#include "platform/spreadsheet.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

constexpr int kBlockRows = 4096;  // rows moved per request
constexpr int kSheetRows = 1048576;
constexpr const char* kNotSaved = "The workbook was closed without saving the sample in its \"Inputs\" sheet";
constexpr const char* kWrittenLater =
    "The workbook file was written after its last save in LibreOffice Calc (a copy saved over it, "
    "or another program): its \"Outputs\" are not known to come from this run's sample; run the "
    "model again";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The record of a sample block from A1: "A1:C501".
std::string blockRecord(const SpreadsheetRange& block) {
  return "A1:" + spreadsheetCellName(block.rows, block.columns);
}

// The block a record names; false when it is no record of ours.
bool parseBlockRecord(const std::string& text, SpreadsheetRange& block) {
  if (text.rfind("A1:", 0) != 0) return false;
  std::size_t i = 3;
  long long column = 0, row = 0;
  for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z' && column <= 16384; ++i) {
    column = column * 26 + (text[i] - 'A' + 1);
  }
  const std::size_t digits = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && row <= kSheetRows; ++i) {
    row = row * 10 + (text[i] - '0');
  }
  if (i != text.size() || digits == 3 || i == digits || column < 1 || column > 16384 || row < 1 ||
      row > kSheetRows) {
    return false;
  }
  block = {1, 1, static_cast<int>(row), static_cast<int>(column)};
  return true;
}

// What a cell holds, for messages.
std::string describeCell(const SpreadsheetCell& cell) {
  switch (cell.kind) {
    case SpreadsheetCell::Number: return formatRoundTrip(cell.number);
    case SpreadsheetCell::Text: return quoted(cell.text);
    case SpreadsheetCell::Error: return cell.text;
    default: return "nothing";
  }
}

// When `held` is `value` rounded as the workbook's file format keeps numbers, that format's
// rule ("the .ods format keeps numbers to ..."); else "". An .xls file keeps every double.
std::string formatRounding(const std::string& path, double value, double held) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto rounded = [](const char* format, double v) {
    return parseNumber(formatNumber(format, v)).value_or(v);
  };
  const double digits = rounded("%.15g", value);
  if (extension == ".xlsx" || extension == ".xlsm") {
    if (held == digits) return "the " + extension + " format keeps numbers to 15 significant digits";
  } else if (extension == ".ods") {
    if (held == digits || held == rounded("%.20f", value) || held == rounded("%.20f", digits)) {
      return "the .ods format keeps numbers to 15 significant digits and 20 decimals";
    }
  }
  return {};
}

// The first cell (by row, then column) of `ranges` that lies outside `kept` (a block from A1).
bool firstCellOutside(const std::vector<SpreadsheetRange>& ranges, const SpreadsheetRange& kept,
                      int& row, int& column) {
  bool found = false;
  auto take = [&](int r, int c) {
    if (!found || r < row || (r == row && c < column)) {
      row = r;
      column = c;
      found = true;
    }
  };
  const int lastRow = kept.rows;        // 0 for an empty block
  const int lastColumn = kept.columns;
  for (const auto& range : ranges) {
    if (lastRow == 0 || lastColumn == 0) {
      take(range.row, range.column);
      continue;
    }
    if (range.column + range.columns - 1 > lastColumn) {
      take(range.row, std::max(range.column, lastColumn + 1));
    }
    if (range.row + range.rows - 1 > lastRow) take(std::max(range.row, lastRow + 1), range.column);
  }
  return found;
}

// Where the results are read: a workbook open in Calc (the saved file, for model kind 2), or the
// values a save of the workbook recorded as Calc held them (model kind 1).
class CellSource {
 public:
  virtual ~CellSource() = default;
  // The sheet's handle, 0 when there is no sheet of that name.
  virtual int findSheet(const std::string& name, int& sheet) = 0;
  virtual int usedSize(int sheet, int& rows, int& columns) = 0;
  virtual int getBlock(int sheet, int row, int column, int rows, int columns,
                       std::vector<SpreadsheetCell>& cells) = 0;
  virtual std::string errorText() const = 0;
};

class OpenWorkbook : public CellSource {
 public:
  OpenWorkbook(SpreadsheetOffice& office, int book) : office_(office), book_(book) {}
  int findSheet(const std::string& name, int& sheet) override { return office_.findSheet(book_, name, sheet); }
  int usedSize(int sheet, int& rows, int& columns) override {
    return office_.usedSize(book_, sheet, rows, columns);
  }
  int getBlock(int sheet, int row, int column, int rows, int columns,
               std::vector<SpreadsheetCell>& cells) override {
    return office_.getBlock(book_, sheet, row, column, rows, columns, cells);
  }
  // The first cell (by row, then column) with a content within `block`; false when none.
  int firstContent(int sheet, const SpreadsheetRange& block, bool& found, int& row, int& column) {
    std::vector<SpreadsheetRange> ranges;
    if (!office_.contentRanges(book_, sheet, block, ranges)) return 0;
    found = false;
    for (const auto& range : ranges) {
      if (!found || range.row < row || (range.row == row && range.column < column)) {
        row = range.row;
        column = range.column;
        found = true;
      }
    }
    return 1;
  }
  std::string errorText() const override { return office_.errorText(); }

 private:
  SpreadsheetOffice& office_;
  int book_;
};

class SavedWorkbook : public CellSource {
 public:
  explicit SavedWorkbook(const SpreadsheetSavedValues& values) : values_(values) {}
  int findSheet(const std::string& name, int& sheet) override {
    sheet = 0;
    for (std::size_t i = 0; i < values_.sheets.size(); ++i) {
      if (values_.sheets[i].name == name && values_.sheets[i].found) sheet = static_cast<int>(i) + 1;
    }
    return 1;
  }
  int usedSize(int sheet, int& rows, int& columns) override {
    rows = at(sheet).rows;
    columns = at(sheet).columns;
    return 1;
  }
  int getBlock(int sheet, int row, int column, int rows, int columns,
               std::vector<SpreadsheetCell>& cells) override {
    cells.clear();
    for (int r = row; r < row + rows; ++r) {
      for (int c = column; c < column + columns; ++c) cells.push_back(at(sheet).at(r, c));
    }
    return 1;
  }
  std::string errorText() const override { return "Workbook error"; }

 private:
  const SpreadsheetSavedSheet& at(int sheet) const { return values_.sheets[static_cast<std::size_t>(sheet - 1)]; }
  const SpreadsheetSavedValues& values_;
};

class Run {
 public:
  Run(const SpreadsheetModelRun& run, const SpreadsheetModelSink& sink, std::string& error)
      : run_(run), sink_(sink), error_(error) {}

  // Model kind 1 takes the results from the values the user's last save of the workbook
  // recorded, as Calc computed them: a format that keeps 15 significant digits (.xlsx, .ods)
  // changes neither the sample the check compares nor the results. Kind 2 reads the saved file.
  int execute() {
    if (!run_.writeInputs) return readSavedFile();
    if (!writeInputsAndWait()) return 0;
    if (!saved_.saved) return fail(kNotSaved);
    // The file must hold what that save wrote: a copy saved over it, or another program's write,
    // is no save of Calc's that was seen.
    if (spreadsheetFileStamp(run_.workbookPath) != saved_.fileStamp) return fail(kWrittenLater);
    if (!checkSavedInputs()) return 0;
    SavedWorkbook workbook(saved_);
    return readOutputs(workbook);
  }

 private:
  int fail(std::string text) {
    error_ = std::move(text);
    return 0;
  }
  int officeFail(SpreadsheetOffice& office, const std::string& what) {
    return fail(what + ": " + office.errorText());
  }
  int sourceFail(const CellSource& source) { return fail("Workbook error: " + source.errorText()); }

  int startOffice(SpreadsheetOffice& office, SpreadsheetOffice::Mode mode) {
    office.setEventPump(run_.hooks.pump);
    if (run_.hooks.notice) office.setNoticeSink(run_.hooks.notice);
    if (!office.start(mode)) {
      return fail(std::string(kSpreadsheetProgramName) + " cannot be started: " + office.errorText());
    }
    return 1;
  }

  // The block an earlier sample wrote into "Inputs": the one the workbook records, else (a
  // workbook that never had a sample of ours, or one of an older version) the names row of texts
  // from A1 with the rows of numbers below it. Its names row goes to `names`.
  int findEarlierSample(SpreadsheetOffice& office, int book, int sheet, SpreadsheetRange& earlier,
                        std::vector<std::string>& names) {
    earlier = {1, 1, 0, 0};
    names.clear();
    std::string record;
    int present = 0;
    if (!office.documentProperty(book, kSampleBlockProperty, record, present)) {
      return officeFail(office, "Workbook error");
    }
    std::vector<SpreadsheetCell> cells;
    if (present && parseBlockRecord(record, earlier)) {
      if (!office.getBlock(book, sheet, 1, 1, 1, earlier.columns, cells)) {
        return officeFail(office, "Workbook error");
      }
      for (const auto& cell : cells) names.push_back(cell.isText() ? cell.text : std::string());
      return 1;
    }
    int usedRows = 0, usedColumns = 0;
    if (!office.usedSize(book, sheet, usedRows, usedColumns)) return officeFail(office, "Workbook error");
    if (usedRows == 0 || usedColumns == 0) return 1;
    if (!office.getBlock(book, sheet, 1, 1, 1, usedColumns, cells)) return officeFail(office, "Workbook error");
    for (const auto& cell : cells) {
      if (!cell.isText() || cell.text.empty()) break;
      names.push_back(cell.text);
    }
    const int columns = static_cast<int>(names.size());
    if (columns == 0) return 1;
    int rows = 1;
    for (int first = 2; first <= usedRows && rows == first - 1; first += kBlockRows) {
      const int count = std::min(kBlockRows, usedRows - first + 1);
      if (!office.getBlock(book, sheet, first, 1, count, columns, cells)) {
        return officeFail(office, "Workbook error");
      }
      for (int r = 0; r < count; ++r) {
        const auto begin = cells.begin() + static_cast<std::ptrdiff_t>(r) * columns;
        if (!std::all_of(begin, begin + columns, [](const SpreadsheetCell& c) { return c.isNumber(); })) break;
        ++rows;
      }
    }
    earlier = {1, 1, rows, columns};
    return 1;
  }

  // A sample of one column per factor that fits into a sheet with its names row.
  int checkSampleShape(const SampleValues& samples, int factors) {
    if (samples.getColumnCount() != factors) {
      return fail("The sample has " + std::to_string(samples.getColumnCount()) + " columns for " +
                  std::to_string(factors) + " factors");
    }
    if (const int lines = samples.getLineCount(); lines + 1 > kSheetRows) {
      return fail("The sample of " + std::to_string(lines) + " rows does not fit into a sheet of " +
                  std::to_string(kSheetRows) + " rows");
    }
    return 1;
  }

  // Column j of the sample block holds factor order_[j]: the study's order, or the sheet's when
  // its names row holds the same factors in another order (the workbook's formulas read by
  // column).
  void takeOrder(const std::vector<std::string>& sheetNames) {
    const int factors = static_cast<int>(run_.factorNames.size());
    order_.resize(static_cast<std::size_t>(factors));
    for (int j = 0; j < factors; ++j) order_[static_cast<std::size_t>(j)] = j;
    if (sheetNames.size() != run_.factorNames.size() || sheetNames == run_.factorNames) return;
    std::vector<int> sheetOrder;
    for (const auto& name : sheetNames) {
      const auto at = std::find(run_.factorNames.begin(), run_.factorNames.end(), name);
      if (at == run_.factorNames.end() ||
          std::find(sheetOrder.begin(), sheetOrder.end(), at - run_.factorNames.begin()) != sheetOrder.end()) {
        return;
      }
      sheetOrder.push_back(static_cast<int>(at - run_.factorNames.begin()));
    }
    order_ = sheetOrder;
  }

  // The sample into "Inputs" of the workbook shown in Calc; then the user's turn.
  int writeInputsAndWait() {
    const SampleValues* samples = run_.samples;
    const int factors = static_cast<int>(run_.factorNames.size());
    if (!samples || factors == 0) return fail("There is no sample to write into the workbook");
    if (!checkSampleShape(*samples, factors)) return 0;
    const int lines = samples->getLineCount();
    SpreadsheetOffice office;
    if (!startOffice(office, SpreadsheetOffice::Mode::Visible)) return 0;
    int book = 0;
    if (!office.openWorkbook(run_.workbookPath, false, book)) {
      return officeFail(office, "The workbook cannot be opened");
    }
    int sheet = 0;
    if (!office.findSheet(book, kInputsSheet, sheet)) return officeFail(office, "Workbook error");
    if (sheet == 0 && !office.addSheet(book, kInputsSheet, sheet)) {
      return officeFail(office, "The \"Inputs\" sheet cannot be added");
    }

    SpreadsheetRange earlier;
    std::vector<std::string> earlierNames;
    if (!findEarlierSample(office, book, sheet, earlier, earlierNames)) return 0;
    takeOrder(earlierNames);
    block_ = {1, 1, lines + 1, factors};

    // The sample's columns hold the sample only: a cell there that no earlier sample wrote is the
    // user's, and the run would write over it or leave it below the sample.
    std::vector<SpreadsheetRange> used;
    if (!office.contentRanges(book, sheet, {1, 1, kSheetRows, factors}, used)) {
      return officeFail(office, "Workbook error");
    }
    int row = 0, column = 0;
    if (firstCellOutside(used, earlier, row, column)) {
      SpreadsheetCell cell;
      if (!office.getCell(book, sheet, row, column, cell)) return officeFail(office, "Workbook error");
      return fail("The cell " + spreadsheetCellName(row, column) + " of the \"Inputs\" sheet holds " +
                  describeCell(cell) + ", which no sample wrote there; the sample goes into columns A to " +
                  spreadsheetColumnName(factors) +
                  ", which hold nothing else: move the cell out of these columns");
    }
    if (!office.clearContents(book, sheet, earlier)) {
      return officeFail(office, "The earlier sample cannot be cleared");
    }

    std::vector<SpreadsheetCell> cells;
    for (int j : order_) cells.push_back(SpreadsheetCell::ofText(run_.factorNames[static_cast<std::size_t>(j)]));
    if (!office.setBlock(book, sheet, 1, 1, 1, factors, cells)) {
      return officeFail(office, "The factor names cannot be written");
    }
    std::vector<double> line(static_cast<std::size_t>(factors));
    for (int first = 0; first < lines; first += kBlockRows) {
      const int rows = std::min(kBlockRows, lines - first);
      cells.clear();
      for (int r = first; r < first + rows; ++r) {
        if (!samples->getLine(r, line.data())) return fail(samples->getErrorText());
        for (int j : order_) cells.push_back(SpreadsheetCell::ofNumber(line[static_cast<std::size_t>(j)]));
      }
      if (!office.setBlock(book, sheet, first + 2, 1, rows, factors, cells)) {
        return officeFail(office, "The sample cannot be written");
      }
    }
    // A workbook saved with automatic calculation off (Data > Calculate > AutoCalculate) opens
    // with it off: its "Outputs" would keep the values of an earlier sample. It is recalculated
    // for this one (the setting stays the user's).
    int automatic = 1;
    if (!office.automaticCalculation(book, automatic)) return officeFail(office, "Workbook error");
    if (!automatic && !office.recalculate(book)) {
      return officeFail(office, "The workbook cannot be recalculated for the sample");
    }
    if (!office.setDocumentProperty(book, kSampleBlockProperty, blockRecord(block_))) {
      return officeFail(office, "Workbook error");
    }
    // The written inputs count as unchanged.
    if (!office.setUnmodified(book)) return officeFail(office, "Workbook error");
    // What the user's saves of the file write is recorded as Calc holds it, and only what the
    // run reads: whether the sample block of "Inputs" is as written (and what lies below it),
    // and the names and runs of "Outputs".
    if (!office.watchSaves(book, kSampleBlockProperty,
                           {{kInputsSheet, SpreadsheetSaveWatch::Block, block_.rows, factors},
                            {kOutputsSheet, SpreadsheetSaveWatch::Table, lines, 0}})) {
      return officeFail(office, "Workbook error");
    }
    if (run_.hooks.shown) run_.hooks.shown(office.connectName());
    // A turn cut short (Calc restarted itself or ended before the workbook was closed) takes
    // nothing, not even a save made before: the person never said the workbook was done.
    if (!office.waitForUser(book, &saved_)) {
      return fail(office.errorText() + ": the run takes no results from it; run the model again");
    }
    return 1;
  }

  // What the sample block holds at (row, column), for messages: the factor's name in row 1, its
  // sample value below.
  int expectedText(int row, int column, std::string& text, double& value, bool& isValue) {
    const std::size_t factor = static_cast<std::size_t>(order_[static_cast<std::size_t>(column - 1)]);
    isValue = row > 1;
    if (!isValue) {
      text = "the name " + quoted(run_.factorNames[factor]);
      return 1;
    }
    std::vector<double> line(run_.factorNames.size());
    if (!run_.samples->getLine(row - 2, line.data())) return fail(run_.samples->getErrorText());
    value = line[factor];
    text = formatRoundTrip(value);
    return 1;
  }

  // The refusal of a sample block whose cell (row, column) holds `held`: kind 1 asks for a save
  // of the sample as written; kind 2 says the saved outputs come from other inputs. A number
  // that is the sample's value as the file's format rounds it is said to be so.
  int inputsDiffer(int row, int column, const SpreadsheetCell& held) {
    std::string expected;
    double value = 0.0;
    bool isValue = false;
    if (!expectedText(row, column, expected, value, isValue)) return 0;
    std::string text = "The cell " + spreadsheetCellName(row, column) + " of the \"Inputs\" sheet holds " +
                       describeCell(held) + " where " +
                       (run_.writeInputs ? "this run's sample" : "the study's sample") + " has " + expected;
    if (isValue && held.isNumber()) {
      if (const std::string rule = formatRounding(run_.workbookPath, value, held.number); !rule.empty()) {
        text += ", rounded as " + rule;
      }
    }
    return fail(text + (run_.writeInputs ? ": save the workbook with the sample as the run wrote it"
                                         : ": the saved workbook's outputs were computed from other "
                                           "inputs than the study's sample"));
  }

  int inputsBelow(int row, int column) {
    return fail("The cell " + spreadsheetCellName(row, column) +
                " of the \"Inputs\" sheet lies below the sample in its columns (A to " +
                spreadsheetColumnName(block_.columns) + "), which hold the sample only");
  }

  // Kind 1: whether the last save of the workbook held the sample that was written, bit for
  // bit, with nothing below it in its columns: the outputs of a workbook saved with other inputs
  // (an earlier run's, when Calc was closed or ended without saving) are never taken. The rest
  // of the sheet is the user's.
  int checkSavedInputs() {
    const SpreadsheetSavedSheet* inputs = saved_.sheet(kInputsSheet);
    if (inputs == nullptr || !inputs->found) return fail(kNotSaved);
    if (!saved_.propertyPresent || saved_.property != blockRecord(block_)) return fail(kNotSaved);
    if (!inputs->unchanged) return inputsDiffer(inputs->changedRow, inputs->changedColumn, inputs->changed);
    if (inputs->belowRow > 0) return inputsBelow(inputs->belowRow, inputs->belowColumn);
    return 1;
  }

  // Kind 2: a saved workbook with an "Inputs" sheet computed its outputs from what that sheet
  // holds: read with a sample, its block must hold the study's sample bit for bit (the names
  // row may order the factors otherwise), with nothing below it in its columns. A workbook
  // without "Inputs", or read without a sample, is taken as it is.
  int checkFileInputs(OpenWorkbook& source) {
    const SampleValues* samples = run_.samples;
    const int lines = samples != nullptr ? samples->getLineCount() : 0;
    const int factors = static_cast<int>(run_.factorNames.size());
    if (lines <= 0 || factors == 0) return 1;
    int sheet = 0;
    if (!source.findSheet(kInputsSheet, sheet)) return sourceFail(source);
    if (sheet == 0) return 1;
    if (!checkSampleShape(*samples, factors)) return 0;
    block_ = {1, 1, lines + 1, factors};
    std::vector<SpreadsheetCell> cells;
    if (!source.getBlock(sheet, 1, 1, 1, factors, cells)) return sourceFail(source);
    std::vector<std::string> names;
    for (const auto& cell : cells) names.push_back(cell.isText() ? cell.text : std::string());
    takeOrder(names);
    for (int j = 0; j < factors; ++j) {
      const std::string& name = run_.factorNames[static_cast<std::size_t>(order_[static_cast<std::size_t>(j)])];
      if (!cells[static_cast<std::size_t>(j)].isText() || cells[static_cast<std::size_t>(j)].text != name) {
        return inputsDiffer(1, j + 1, cells[static_cast<std::size_t>(j)]);
      }
    }
    std::vector<double> line(static_cast<std::size_t>(factors));
    for (int first = 0; first < lines; first += kBlockRows) {
      const int rows = std::min(kBlockRows, lines - first);
      if (!source.getBlock(sheet, first + 2, 1, rows, factors, cells)) return sourceFail(source);
      for (int r = 0; r < rows; ++r) {
        if (!samples->getLine(first + r, line.data())) return fail(samples->getErrorText());
        for (int j = 0; j < factors; ++j) {
          const SpreadsheetCell& cell = cells[static_cast<std::size_t>(r * factors + j)];
          if (!cell.isNumber() || cell.number != line[static_cast<std::size_t>(order_[static_cast<std::size_t>(j)])]) {
            return inputsDiffer(first + r + 2, j + 1, cell);
          }
        }
      }
    }
    if (block_.rows < kSheetRows) {
      bool below = false;
      int row = 0, column = 0;
      if (!source.firstContent(sheet, {block_.rows + 1, 1, kSheetRows - block_.rows, factors}, below, row,
                               column)) {
        return sourceFail(source);
      }
      if (below) return inputsBelow(row, column);
    }
    return 1;
  }

  // The output names of row 1, as a model output file's names are taken: cut at the first blank
  // and with the characters that cannot stand in a name turned into "_" (with a warning), and
  // refused when repeated; a name the expressions cannot read is refused.
  int takeNames(const std::vector<SpreadsheetCell>& cells, std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (std::size_t j = 0; j < cells.size(); ++j) {
      const SpreadsheetCell& cell = cells[j];
      if (!cell.isText() || cell.text.empty()) break;
      std::string name = repairModelVariableName(cell.text);
      if (!isIdentifier(name)) {
        return fail("Incorrect model variable name: " + cell.text + " (cell " +
                    spreadsheetCellName(1, static_cast<int>(j) + 1) +
                    " of the \"Outputs\" sheet): a name is a letter or \"_\" followed by letters, "
                    "digits and \"_\"");
      }
      if (name != cell.text && run_.hooks.message) {
        run_.hooks.message("Warning", "The model variable " + cell.text + " will be modified in " + name);
      }
      if (!seen.insert(name).second) return fail("Duplicate model variable name: " + name);
      names.push_back(std::move(name));
    }
    return 1;
  }

  // Model kind 2: the saved file, read with a hidden Calc.
  int readSavedFile() {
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
    OpenWorkbook workbook(office, book);
    if (!checkFileInputs(workbook)) return 0;
    return readOutputs(workbook);
  }

  int readOutputs(CellSource& source) {
    int sheet = 0;
    if (!source.findSheet(kOutputsSheet, sheet)) return sourceFail(source);
    if (sheet == 0) return fail("Model Output variables not found");
    int usedRows = 0, usedColumns = 0;
    if (!source.usedSize(sheet, usedRows, usedColumns)) return sourceFail(source);

    // Names: the texts in row 1 from A1 on.
    std::vector<std::string> names;
    std::vector<SpreadsheetCell> cells;
    if (usedColumns > 0) {
      if (!source.getBlock(sheet, 1, 1, 1, usedColumns, cells)) return sourceFail(source);
      if (!takeNames(cells, names)) return 0;
    }
    if (names.empty()) return fail("Model Output variables not found");
    if (!sink_.setNames(names)) return fail("The results cannot be stored");

    // Runs: the rows from row 2 on, each with one value per name. A row with nothing in those
    // columns ends them; so does a row without a number once the sample's runs are all there, or
    // when no sample is known (notes below the results). Any other row is a run, and each of its
    // cells must hold a number: the first that does not is named with what it holds.
    const int n = static_cast<int>(names.size());
    const int expected = run_.samples != nullptr ? run_.samples->getLineCount() : 0;
    int runs = 0;
    std::vector<double> values(static_cast<std::size_t>(n));
    bool more = true;
    for (int first = 2; more && first <= usedRows; first += kBlockRows) {
      const int rows = std::min(kBlockRows, usedRows - first + 1);
      if (!source.getBlock(sheet, first, 1, rows, n, cells)) return sourceFail(source);
      for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        const auto rowCells = std::span<const SpreadsheetCell>(cells).subspan(
            static_cast<std::size_t>(r) * static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        // An error value (#DIV/0!, #NUM!, ...) is what the workbook gives for a result that is
        // not a finite number: it counts as a value.
        const bool anyValue = std::any_of(rowCells.begin(), rowCells.end(), [](const SpreadsheetCell& c) {
          return c.isNumber() || c.kind == SpreadsheetCell::Error;
        });
        const bool empty = std::all_of(rowCells.begin(), rowCells.end(), [](const SpreadsheetCell& c) {
          return c.kind == SpreadsheetCell::Empty;
        });
        if (empty || (!anyValue && (expected <= 0 || runs >= expected))) {
          more = false;
          break;
        }
        for (int j = 0; j < n; ++j) {
          const SpreadsheetCell& cell = rowCells[static_cast<std::size_t>(j)];
          if (cell.kind == SpreadsheetCell::Error) {
            return fail("The value of " + names[static_cast<std::size_t>(j)] + " in run " +
                        std::to_string(runs + 1) + " is not a finite number (" + cell.text + ")");
          }
          if (!cell.isNumber()) {
            const std::string where = spreadsheetCellName(row, j + 1);
            return fail("Not a number in the \"Outputs\" sheet at row " + std::to_string(row) +
                        ", column " + std::to_string(j + 1) + ": " +
                        (cell.isText() ? "the cell " + where + " holds the text " + quoted(cell.text)
                                       : "the cell " + where + " is empty"));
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
  SpreadsheetRange block_;  // the sample block this run wrote
  SpreadsheetSavedValues saved_;  // what the user's last save of the workbook recorded
  std::vector<int> order_;  // column j of the block holds factor order_[j]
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
