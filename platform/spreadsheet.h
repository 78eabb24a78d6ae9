#pragma once
// Spreadsheet workbooks through LibreOffice Calc.
//
// A SpreadsheetOffice is one LibreOffice instance of our own: started as our child process with a
// private user profile (a fresh directory made with mkdtemp and removed afterwards), so it never
// hands a file over to an instance the user already runs, and driven over UNO by a small Python
// bridge (python3-uno), also our child, that talks to us over a Unix socket in the same private
// directory. When we go away without shutting the instance down (a crash), the bridge ends the
// instance and removes the directory.
//
// Every call returns 1 on success and 0 on failure with the reason in errorText(); nothing here
// ends the process. Paths, sheet names and texts are UTF-8. Sheets, rows and columns count from 1.
//
// While a call waits for LibreOffice, the event pump (setEventPump) is called about every 50 ms,
// so a GUI stays live; when it returns false the wait is abandoned and the call fails. Waits have
// no time limit of their own (a start on a busy machine may take minutes): they end with an
// answer, with the end of the bridge or of our instance, or through the pump.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pyxtar {

struct SpreadsheetCell {
  enum Kind { Empty = 0, Number = 1, Text = 2, Error = 3 };
  Kind kind = Empty;
  double number = 0.0;
  std::string text;  // the text of a Text cell, the error text ("#DIV/0!") of an Error cell

  static SpreadsheetCell ofNumber(double value) { return {Number, value, {}}; }
  static SpreadsheetCell ofText(std::string value) { return {Text, 0.0, std::move(value)}; }
  bool isNumber() const { return kind == Number; }
  bool isText() const { return kind == Text; }
};

// A rectangle of cells: its top left cell and its size.
struct SpreadsheetRange {
  int row = 1, column = 1, rows = 0, columns = 0;
  bool contains(int r, int c) const {
    return r >= row && r < row + rows && c >= column && c < column + columns;
  }
};

// What a save of a watched workbook records of one of its sheets (SpreadsheetOffice::watchSaves).
struct SpreadsheetSaveWatch {
  enum Kind {
    // Only whether the block of `rows` x `columns` cells from A1 still holds what it held when
    // the watch began (else its first cell that differs), and the first cell with a content
    // below the block in its columns.
    Block,
    // The names row (the texts of row 1 from A1 on) and, in those columns, at least `rows` rows
    // below it, then further rows while each holds a number or an error value.
    Table
  };
  std::string sheet;
  Kind kind = Block;
  int rows = 0, columns = 0;  // `columns` for a Block only
};

// The values of some sheets of a workbook as it was last saved (SpreadsheetOffice::watchSaves).
struct SpreadsheetSavedSheet {
  std::string name;
  bool found = false;     // the workbook had a sheet of that name
  int rows = 0, columns = 0;  // a Table: the cells held, from A1; a Block: its size
  std::vector<SpreadsheetCell> cells;  // row by row (a Table)
  // A Block: whether it held what it held when watched; if not, its first cell (by row, then
  // column) that differs, and what that cell held.
  bool unchanged = true;
  int changedRow = 0, changedColumn = 0;
  SpreadsheetCell changed;
  // A Block: the first cell (by row, then column) with a content below it in its columns (0 and
  // 0 when there is none).
  int belowRow = 0, belowColumn = 0;

  // The cell at (row, column); an empty cell outside what is held.
  const SpreadsheetCell& at(int row, int column) const;
};

struct SpreadsheetSavedValues {
  bool saved = false;  // the workbook's file was saved since it was watched
  // The file's stamp (spreadsheetFileStamp) right after that save.
  std::string fileStamp;
  bool propertyPresent = false;
  std::string property;
  std::vector<SpreadsheetSavedSheet> sheets;

  // The sheet of that name (null when it was not asked for).
  const SpreadsheetSavedSheet* sheet(const std::string& name) const;
};

// Modification time, size and file number of a file, as one text: another text means the file
// was written (or replaced) in between; "" when the file cannot be looked at.
std::string spreadsheetFileStamp(const std::string& path);

// The program that runs workbooks, as the user is told.
inline constexpr const char* kSpreadsheetProgramName = "LibreOffice Calc";

// The A1-style name of a cell ("B7") and of a column ("AB").
std::string spreadsheetColumnName(int column);
std::string spreadsheetCellName(int row, int column);

class SpreadsheetOffice {
 public:
  // Hidden: a headless instance, nothing is shown; a workbook opens with the values its file kept.
  // Visible: Calc's windows are shown to the user (it needs a display: DISPLAY or
  // WAYLAND_DISPLAY, or a LibreOffice backend chosen through SAL_USE_VCLPLUGIN), and every
  // workbook it loads, also through File > Reload, is recomputed as it opens.
  enum class Mode { Hidden, Visible };

  // Where LibreOffice and a Python with the UNO module are. 1 when both are there, else 0 with
  // the reason (to show the user, or to skip tests on machines without LibreOffice).
  static int locate(std::string& office, std::string& python, std::string& reason);
  // The same, with `pump` called while the Python found is tried (it is run once): when it answers
  // false the try is stopped and nothing is decided (the next call looks again).
  static int locate(std::string& office, std::string& python, std::string& reason,
                    const std::function<bool()>& pump);

  SpreadsheetOffice();
  ~SpreadsheetOffice();  // shuts the instance down (see shutdown)
  SpreadsheetOffice(const SpreadsheetOffice&) = delete;
  SpreadsheetOffice& operator=(const SpreadsheetOffice&) = delete;

  // Starts our own instance and connects to it. An instance that ends before it has answered
  // (LibreOffice may abort at its start on a loaded machine) is started once more, with a fresh
  // private profile; the notice sink is told.
  int start(Mode mode);
  // Connects to an instance started by another SpreadsheetOffice (its connectName()), without
  // owning it; shutdown only disconnects.
  int attach(const std::string& connectName);
  // Ends the instance we own (it is asked to terminate and then ends by itself; it is killed when
  // it cannot be asked or does not agree, when it has not answered and ended within two minutes,
  // or at once when the event pump, which these waits call too, answers false), stops the bridge
  // and removes the private directory.
  // Always leaves the object stopped; 0 when the instance had to be killed.
  int shutdown();
  bool isRunning() const;

  void setEventPump(std::function<bool()> pump) { pump_ = std::move(pump); }
  // Where notices go (what happened without failing, such as a second start); standard error
  // when none is set.
  void setNoticeSink(std::function<void(const std::string&)> sink) { notice_ = std::move(sink); }
  // For tests: the program started in place of the LibreOffice found by locate ("" again for
  // that one). Process-wide.
  static void setOfficeProgram(const std::string& path);
  const std::string& errorText() const { return errorText_; }
  // The name under which other UNO clients reach our instance ("" when none is running).
  const std::string& connectName() const { return connectName_; }

  // --- workbooks; a workbook is named by a handle > 0 ---
  // Opens an .xlsx, .ods (or any other workbook Calc reads). In a Visible instance the workbook
  // is shown; readOnly opens it without locking or changing the file.
  int openWorkbook(const std::string& path, bool readOnly, int& book);
  // A new empty workbook (one sheet), not yet stored anywhere.
  int createWorkbook(int& book);
  // The handle of a workbook already open in the instance (opened by someone else).
  int attachWorkbook(const std::string& path, int& book);
  int saveWorkbook(int book);
  // Stores a copy under `path`; the type follows the extension (.xlsx, .xlsm, .xls, .ods).
  int saveWorkbookAs(int book, const std::string& path);
  int closeWorkbook(int book);  // closes without saving
  int releaseWorkbook(int book);  // forgets the handle, leaves the workbook open
  int setUnmodified(int book);  // the workbook counts as saved
  int isModified(int book, int& modified);
  int isWorkbookOpen(int book, int& open);
  int documentCount(int& count);  // documents open in the instance
  int recalculate(int book);
  // Whether Calc recomputes the workbook as its cells change (Data > Calculate > AutoCalculate;
  // stored with the workbook).
  int automaticCalculation(int book, int& on);
  int setAutomaticCalculation(int book, bool on);
  // File > Reload in the workbook's window: Calc replaces the open document by one read from
  // the file (unsaved changes are dropped); `book` then names the new one.
  int reloadWorkbook(int book);

  // --- sheets ---
  int sheetCount(int book, int& count);
  int sheetName(int book, int sheet, std::string& name);
  int setSheetName(int book, int sheet, const std::string& name);
  // The index of the sheet named exactly `name`, 0 when there is none.
  int findSheet(int book, const std::string& name, int& sheet);
  // Appends a sheet named `name`; its index.
  int addSheet(int book, const std::string& name, int& sheet);
  // Removes every cell's content and format.
  int clearSheet(int book, int sheet);
  // Rows and columns of the used area from A1 (0 and 0 for an empty sheet).
  int usedSize(int book, int sheet, int& rows, int& columns);
  // The cells with a content (value, text or formula) within a block, as rectangles.
  int contentRanges(int book, int sheet, const SpreadsheetRange& block,
                    std::vector<SpreadsheetRange>& ranges);
  // Removes the contents of a block (values, texts, formulas); formats and notes stay.
  int clearContents(int book, int sheet, const SpreadsheetRange& block);

  // --- user-defined properties of a workbook (stored with it) ---
  // `present` 0 and `value` "" when the workbook has no property of that name.
  int documentProperty(int book, const std::string& name, std::string& value, int& present);
  int setDocumentProperty(int book, const std::string& name, const std::string& value);

  // --- cells ---
  int getCell(int book, int sheet, int row, int column, SpreadsheetCell& cell);
  int setCell(int book, int sheet, int row, int column, const SpreadsheetCell& cell);
  int setFormula(int book, int sheet, int row, int column, const std::string& formula);
  // A block of rows x columns cells from (row, column), row by row.
  int getBlock(int book, int sheet, int row, int column, int rows, int columns,
               std::vector<SpreadsheetCell>& cells);
  int setBlock(int book, int sheet, int row, int column, int rows, int columns,
               const std::vector<SpreadsheetCell>& cells);

  // --- the values a save writes ---
  // From now on each save of `book`'s file (by this document, or by another that Calc made of
  // the file later: File > Reload, the workbook closed and opened again) records, as the saved
  // document holds them (every double in full, whatever number of digits the file's format
  // keeps), the user-defined property `property`, what `sheets` ask for, and the file's stamp.
  // A save under another name is not the file's. Watching again replaces the earlier watch.
  int watchSaves(int book, const std::string& property, const std::vector<SpreadsheetSaveWatch>& sheets);
  // What the last such save recorded; `saved` false when there was none. Also answers once the
  // instance has ended (until shutdown).
  int savedValues(int book, SpreadsheetSavedValues& values);

  // --- the user's turn (Visible instance) ---
  // Waits, pumping events, until the user has closed `book` and the instance has ended. When the
  // workbook has been closed and no other document is open, the instance is asked to end, so
  // closing the workbook window is enough. 0 when the pump asks to stop (the instance is then
  // ended) or the instance cannot be watched. The wait is cut short within seconds, with 0 and
  // the reason, and the instance ended, when the instance that shows the workbook goes while the
  // user has it: Calc restarts itself (after some changes of its options; the new instance its
  // launcher starts shows nothing of the old), it ends without having been closed (a crash,
  // killed), or it stops answering and does not end. With `saved`, a watched workbook's last
  // save (savedValues) is given there before the instance is let go.
  int waitForUser(int book, SpreadsheetSavedValues* saved = nullptr);
  // Calc restarts itself, as Tools > Options does with "Restart Now" (for tests).
  int restartOffice();

 private:
  struct Impl;
  int fail(std::string text);
  // One request and its reply, waited for as long as the bridge and the instance live. A wait
  // that is abandoned (the pump) drops the connection, since its reply would answer the next
  // request.
  int request(const std::vector<std::string>& fields, std::vector<std::string>& reply);
  int request(const std::vector<std::string>& fields);
  // A request the bridge answers alone, also after the instance has gone (what the saves recorded,
  // how the user's turn stands).
  int bridgeRequest(const std::vector<std::string>& fields, std::vector<std::string>& reply);
  int drop(std::string text);
  // How the user's turn with a workbook stands, as the bridge sees it: the instance `gone` (it
  // no longer answers), or whether the workbook is `open` and how many `documents` it holds; and
  // the end the instance announced ("end", "restart"; "" none).
  struct Turn {
    bool gone = false;
    bool open = true;
    int documents = 1;
    std::string ending;
  };
  int lookAtTurn(int book, Turn& turn);
  // The cells of `count` kind and value pairs of a reply from `first`.
  int parseCells(const std::vector<std::string>& reply, std::size_t first, std::size_t count,
                 std::vector<SpreadsheetCell>& cells);
  // `endedAtStart` (may be null) tells how our own instance ended when a failure was its end
  // before it answered ("" otherwise).
  int launch(Mode mode, bool ownOffice, const std::string& connectName, std::string* endedAtStart);
  void notice(const std::string& text);

  std::unique_ptr<Impl> impl_;
  std::function<bool()> pump_;
  std::function<void(const std::string&)> notice_;
  std::string errorText_;
  std::string connectName_;
  bool withoutOffice_ = false;  // a request the bridge answers alone (the instance may be gone)
};

}  // namespace pyxtar
