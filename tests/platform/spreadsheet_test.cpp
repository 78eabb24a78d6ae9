#include "platform/spreadsheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <csignal>
#include <unistd.h>
#include <sys/wait.h>

#include "tests/platform/test_dir.h"

namespace pyxtar {
namespace {

using testing::ScratchDir;

std::string readProcFile(const std::filesystem::path& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// True while some process runs with `needle` in its command line.
// A running process whose command line holds `needle` and, when `inEnvironment` is given, whose
// environment holds that text too (so that processes of tests running beside this one do not count).
bool processWith(const std::string& needle, const std::string& inEnvironment = "") {
  // Processes come and go while we look: no step may throw.
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (readProcFile(it->path() / "cmdline").find(needle) == std::string::npos) continue;
    if (inEnvironment.empty() ||
        readProcFile(it->path() / "environ").find(inEnvironment) != std::string::npos)
      return true;
  }
  return false;
}

#define SKIP_WITHOUT_LIBREOFFICE()                                        \
  do {                                                                    \
    std::string office_, python_, reason_;                                \
    if (!SpreadsheetOffice::locate(office_, python_, reason_))            \
      GTEST_SKIP() << "LibreOffice is needed: " << reason_;               \
  } while (0)

// Calc stores values with 15 significant digits.
void expectStored(const SpreadsheetCell& cell, double value) {
  EXPECT_EQ(cell.kind, SpreadsheetCell::Number);
  EXPECT_NEAR(cell.number, value, 1e-14 * std::fabs(value));
}

TEST(Spreadsheet, WorkbooksSheetsAndCellsInBothFormats) {
  SKIP_WITHOUT_LIBREOFFICE();
  ScratchDir dir;
  const std::string folder = dir.file("dossier é");
  std::filesystem::create_directory(folder);
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  const std::string tricky = "héllo\tworld\nnext \\ line";
  const std::string stored = "héllo world\nnext \\ line";
  for (const std::string ext : {".xlsx", ".ods"}) {
    SCOPED_TRACE(ext);
    const std::string path = folder + "/classeur ü" + ext;
    int book = 0;
    ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
    ASSERT_EQ(office.setSheetName(book, 1, "Données"), 1) << office.errorText();
    int sheet = 0;
    ASSERT_EQ(office.addSheet(book, "Inputs", sheet), 1) << office.errorText();
    EXPECT_EQ(sheet, 2);
    EXPECT_EQ(office.addSheet(book, "Inputs", sheet), 0);
    EXPECT_NE(office.errorText().find("a sheet of that name exists"), std::string::npos);
    // Row 1: two numbers, a text with characters of our protocol, an empty cell.
    ASSERT_EQ(office.setBlock(book, 2, 1, 1, 1, 4,
                              {SpreadsheetCell::ofNumber(0.1), SpreadsheetCell::ofNumber(-2.5e-300),
                               SpreadsheetCell::ofText(tricky), SpreadsheetCell{}}),
              1)
        << office.errorText();
    ASSERT_EQ(office.setFormula(book, 2, 2, 1, "=A1*3"), 1) << office.errorText();
    ASSERT_EQ(office.setFormula(book, 2, 2, 2, "=1/0"), 1) << office.errorText();
    ASSERT_EQ(office.setFormula(book, 2, 2, 3, "=\"\""), 1) << office.errorText();
    SpreadsheetCell cell;
    ASSERT_EQ(office.getCell(book, 2, 1, 3, cell), 1) << office.errorText();
    EXPECT_EQ(cell.text, tricky);
    // Files keep no tab in a cell text.
    ASSERT_EQ(office.setCell(book, 2, 1, 3, SpreadsheetCell::ofText(stored)), 1);
    int modified = 0;
    ASSERT_EQ(office.isModified(book, modified), 1);
    EXPECT_EQ(modified, 1);
    ASSERT_EQ(office.setUnmodified(book), 1);
    ASSERT_EQ(office.isModified(book, modified), 1);
    EXPECT_EQ(modified, 0);
    ASSERT_EQ(office.saveWorkbookAs(book, path), 1) << office.errorText();
    ASSERT_EQ(office.closeWorkbook(book), 1) << office.errorText();

    ASSERT_EQ(office.openWorkbook(path, true, book), 1) << office.errorText();
    int count = 0;
    ASSERT_EQ(office.sheetCount(book, count), 1);
    EXPECT_EQ(count, 2);
    std::string name;
    ASSERT_EQ(office.sheetName(book, 1, name), 1);
    EXPECT_EQ(name, "Données");
    ASSERT_EQ(office.findSheet(book, "Inputs", sheet), 1);
    EXPECT_EQ(sheet, 2);
    ASSERT_EQ(office.findSheet(book, "inputs", sheet), 1);
    EXPECT_EQ(sheet, 0) << "names are compared exactly";
    int rows = 0, columns = 0;
    ASSERT_EQ(office.usedSize(book, 2, rows, columns), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 3);
    std::vector<SpreadsheetCell> cells;
    ASSERT_EQ(office.getBlock(book, 2, 1, 1, 2, 4, cells), 1) << office.errorText();
    expectStored(cells[0], 0.1);
    expectStored(cells[1], -2.5e-300);
    EXPECT_EQ(cells[2].kind, SpreadsheetCell::Text);
    EXPECT_EQ(cells[2].text, stored);
    EXPECT_EQ(cells[3].kind, SpreadsheetCell::Empty);
    expectStored(cells[4], 0.3);                        // the formula's result
    EXPECT_EQ(cells[5].kind, SpreadsheetCell::Error);   // =1/0
    EXPECT_EQ(cells[6].kind, SpreadsheetCell::Text);    // ="" is an empty text, not an empty cell
    EXPECT_EQ(cells[6].text, "");
    EXPECT_EQ(cells[7].kind, SpreadsheetCell::Empty);
    // Opened read-only: it can be neither saved nor changed.
    EXPECT_EQ(office.saveWorkbook(book), 0);
    EXPECT_EQ(office.errorText(), "the workbook is open read-only");
    EXPECT_EQ(office.clearSheet(book, 2), 0);
    EXPECT_EQ(office.setCell(book, 2, 1, 1, SpreadsheetCell::ofNumber(1)), 0);
    EXPECT_EQ(office.errorText(), "the workbook is open read-only");
    ASSERT_EQ(office.closeWorkbook(book), 1);
    // Opened for writing, a sheet is cleared of everything.
    ASSERT_EQ(office.openWorkbook(path, false, book), 1) << office.errorText();
    ASSERT_EQ(office.clearSheet(book, 2), 1) << office.errorText();
    ASSERT_EQ(office.usedSize(book, 2, rows, columns), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    ASSERT_EQ(office.closeWorkbook(book), 1);
  }

  // Faults come back as errors; the instance goes on working.
  SpreadsheetCell cell;
  EXPECT_EQ(office.getCell(99, 1, 1, 1, cell), 0);
  EXPECT_EQ(office.errorText(), "no such workbook: 99");
  int book = 0;
  ASSERT_EQ(office.createWorkbook(book), 1);
  EXPECT_EQ(office.getCell(book, 7, 1, 1, cell), 0);
  EXPECT_EQ(office.errorText(), "no sheet 7 (the workbook has 1)");
  EXPECT_EQ(office.getCell(book, 1, 0, 1, cell), 0);
  EXPECT_EQ(office.setCell(book, 1, 1, 1, SpreadsheetCell::ofNumber(std::nan(""))), 0);
  EXPECT_EQ(office.setBlock(book, 1, 1, 1, 2, 2, {SpreadsheetCell{}}), 0);
  EXPECT_EQ(office.saveWorkbookAs(book, dir.file("book.txt2")), 0);
  EXPECT_EQ(office.openWorkbook(dir.file("missing.xlsx"), true, book), 0);
  EXPECT_NE(office.errorText().find("does not exist"), std::string::npos);
  ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.setCell(book, 1, 3, 2, SpreadsheetCell::ofText("ok")), 1);
  ASSERT_EQ(office.getCell(book, 1, 3, 2, cell), 1);
  EXPECT_EQ(cell.text, "ok");

  const std::string name = office.connectName();
  EXPECT_TRUE(processWith(name));
  EXPECT_EQ(office.shutdown(), 1);
  EXPECT_FALSE(office.isRunning());
  EXPECT_FALSE(processWith(name));
  EXPECT_EQ(office.getCell(book, 1, 1, 1, cell), 0);
  EXPECT_EQ(office.errorText(), "LibreOffice is not running");

  // A wait abandoned by the event pump stops the instance; nothing of ours keeps running.
  SpreadsheetOffice stopped;
  stopped.setEventPump([] { return false; });
  EXPECT_EQ(stopped.start(SpreadsheetOffice::Mode::Hidden), 0);
  EXPECT_EQ(stopped.errorText().rfind("Stopped while", 0), 0u) << stopped.errorText();
  EXPECT_FALSE(stopped.isRunning());
  EXPECT_FALSE(processWith("pyxtar_calc_" + std::to_string(::getpid()) + "_"));
}

TEST(Spreadsheet, VisibleInstanceWaitsUntilTheUserClosesTheWorkbook) {
  SKIP_WITHOUT_LIBREOFFICE();
  // Unattended there is no screen: Calc's headless backend stands in for one.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SAL_USE_VCLPLUGIN", "svp", 1);
  ScratchDir dir;
  const std::string path = dir.file("shown.ods");
  SpreadsheetOffice calc;
  ASSERT_EQ(calc.start(SpreadsheetOffice::Mode::Visible), 1) << calc.errorText();
  int book = 0;
  ASSERT_EQ(calc.createWorkbook(book), 1);
  ASSERT_EQ(calc.saveWorkbookAs(book, path), 1) << calc.errorText();
  ASSERT_EQ(calc.closeWorkbook(book), 1);
  ASSERT_EQ(calc.openWorkbook(path, false, book), 1) << calc.errorText();
  ASSERT_EQ(calc.setCell(book, 1, 1, 1, SpreadsheetCell::ofNumber(7)), 1);
  ASSERT_EQ(calc.setUnmodified(book), 1);
  const std::string name = calc.connectName();

  // The scripted user: some polls later it saves and closes the workbook window. The wait then
  // follows Calc, however long it takes on a busy machine; a workbook the user failed to close
  // stops it instead of waiting for nobody.
  int polls = 0;
  calc.setEventPump([&] {
    if (++polls != 10) return true;
    SpreadsheetOffice user;
    EXPECT_EQ(user.attach(name), 1) << user.errorText();
    int theirs = 0;
    EXPECT_EQ(user.attachWorkbook(path, theirs), 1) << user.errorText();
    EXPECT_EQ(user.setCell(theirs, 1, 2, 1, SpreadsheetCell::ofText("seen")), 1);
    EXPECT_EQ(user.saveWorkbook(theirs), 1) << user.errorText();
    EXPECT_EQ(user.closeWorkbook(theirs), 1) << user.errorText();
    EXPECT_TRUE(processWith(name)) << "a client does not end the instance";
    int open = 1;
    return user.isWorkbookOpen(theirs, open) == 1 && open == 0;
  });
  ASSERT_EQ(calc.waitForUser(book), 1) << calc.errorText();
  EXPECT_GE(polls, 10);
  EXPECT_FALSE(calc.isRunning());
  EXPECT_FALSE(processWith(name));

  // A workbook closed by the program itself also ends the wait.
  SpreadsheetOffice again;
  ASSERT_EQ(again.start(SpreadsheetOffice::Mode::Visible), 1) << again.errorText();
  ASSERT_EQ(again.openWorkbook(path, true, book), 1) << again.errorText();
  ASSERT_EQ(again.closeWorkbook(book), 1);
  EXPECT_EQ(again.waitForUser(book), 1) << again.errorText();
  EXPECT_FALSE(again.isRunning());

  // What the user saved is in the file.
  SpreadsheetOffice reader;
  ASSERT_EQ(reader.start(SpreadsheetOffice::Mode::Hidden), 1) << reader.errorText();
  ASSERT_EQ(reader.openWorkbook(path, true, book), 1) << reader.errorText();
  std::vector<SpreadsheetCell> cells;
  ASSERT_EQ(reader.getBlock(book, 1, 1, 1, 2, 1, cells), 1);
  EXPECT_EQ(cells[0].number, 7.0);
  EXPECT_EQ(cells[1].text, "seen");
}

// What a watched save records: of a block, only whether it holds what it held when watched (else
// its first cell that differs) and the first cell below it in its columns; of a table, its names
// row and, in the names' columns, the rows a reading of its runs looks at (at least the rows
// asked for, then on while a row holds a number), not the columns beside them nor the notes
// below; and the file's stamp right after the save. A save of another file is not recorded.
TEST(Spreadsheet, AWatchedSaveRecordsWhatARunReads) {
  SKIP_WITHOUT_LIBREOFFICE();
  ScratchDir dir;
  const std::string path = dir.file("watched.ods");
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  int book = 0, outputs = 0;
  ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.setSheetName(book, 1, "Inputs"), 1);
  ASSERT_EQ(office.addSheet(book, "Outputs", outputs), 1);
  const auto n = [](double v) { return SpreadsheetCell::ofNumber(v); };
  const auto t = [](const char* v) { return SpreadsheetCell::ofText(v); };
  ASSERT_EQ(office.setBlock(book, 1, 1, 1, 3, 2, {t("a"), t("b"), n(1), n(2), n(3), n(4)}), 1);
  // Names p, q (D1 lies beyond the empty C1); runs in rows 2 to 5 (two more than asked for),
  // helper values in C and D, notes in row 6, numbers again in row 7.
  ASSERT_EQ(office.setBlock(book, outputs, 1, 1, 7, 4,
                            {t("p"), t("q"), SpreadsheetCell{}, t("note"),
                             n(10), n(11), n(12), n(13),
                             n(20), n(21), n(22), n(23),
                             n(30), n(31), n(32), n(33),
                             n(40), n(41), n(42), n(43),
                             t("mean"), t("-"), SpreadsheetCell{}, SpreadsheetCell{},
                             n(50), n(51), n(52), n(53)}),
            1)
      << office.errorText();
  ASSERT_EQ(office.saveWorkbookAs(book, path), 1) << office.errorText();
  ASSERT_EQ(office.closeWorkbook(book), 1);
  ASSERT_EQ(office.openWorkbook(path, false, book), 1) << office.errorText();
  ASSERT_EQ(office.watchSaves(book, "Block",
                              {{"Inputs", SpreadsheetSaveWatch::Block, 3, 2},
                               {"Outputs", SpreadsheetSaveWatch::Table, 2, 0},
                               {"Missing", SpreadsheetSaveWatch::Table, 2, 0}}),
            1)
      << office.errorText();
  SpreadsheetSavedValues saved;
  ASSERT_EQ(office.savedValues(book, saved), 1) << office.errorText();
  EXPECT_FALSE(saved.saved);

  ASSERT_EQ(office.saveWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.savedValues(book, saved), 1) << office.errorText();
  ASSERT_TRUE(saved.saved);
  EXPECT_EQ(saved.fileStamp, spreadsheetFileStamp(path));
  EXPECT_FALSE(saved.fileStamp.empty());
  EXPECT_FALSE(saved.propertyPresent);
  ASSERT_EQ(saved.sheets.size(), 3u);
  const SpreadsheetSavedSheet* inputs = saved.sheet("Inputs");
  ASSERT_NE(inputs, nullptr);
  EXPECT_TRUE(inputs->found);
  EXPECT_TRUE(inputs->unchanged);
  EXPECT_TRUE(inputs->cells.empty());
  EXPECT_EQ(inputs->belowRow, 0);
  const SpreadsheetSavedSheet* table = saved.sheet("Outputs");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows, 6);
  EXPECT_EQ(table->columns, 2);
  EXPECT_EQ(table->at(1, 2).text, "q");
  EXPECT_EQ(table->at(5, 2).number, 41.0);
  EXPECT_EQ(table->at(6, 1).text, "mean");
  EXPECT_EQ(table->at(7, 1).kind, SpreadsheetCell::Empty);
  EXPECT_EQ(table->at(2, 3).kind, SpreadsheetCell::Empty);
  EXPECT_FALSE(saved.sheet("Missing")->found);

  // The user changes a sample value, types below the block and the property is set.
  ASSERT_EQ(office.setCell(book, 1, 3, 2, n(9)), 1);
  ASSERT_EQ(office.setCell(book, 1, 8, 1, t("total")), 1);
  ASSERT_EQ(office.setCell(book, 1, 5, 2, n(0)), 1);
  ASSERT_EQ(office.setDocumentProperty(book, "Block", "A1:B3"), 1);
  ASSERT_EQ(office.saveWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.savedValues(book, saved), 1) << office.errorText();
  inputs = saved.sheet("Inputs");
  ASSERT_NE(inputs, nullptr);
  EXPECT_FALSE(inputs->unchanged);
  EXPECT_EQ(inputs->changedRow, 3);
  EXPECT_EQ(inputs->changedColumn, 2);
  EXPECT_EQ(inputs->changed.kind, SpreadsheetCell::Number);
  EXPECT_EQ(inputs->changed.number, 9.0);
  EXPECT_EQ(inputs->belowRow, 5);
  EXPECT_EQ(inputs->belowColumn, 2);
  EXPECT_TRUE(saved.propertyPresent);
  EXPECT_EQ(saved.property, "A1:B3");
  const std::string stamp = saved.fileStamp;
  EXPECT_EQ(stamp, spreadsheetFileStamp(path));

  // Another workbook saved under another name is not the watched file.
  int other = 0;
  ASSERT_EQ(office.createWorkbook(other), 1);
  ASSERT_EQ(office.saveWorkbookAs(other, dir.file("other.ods")), 1) << office.errorText();
  ASSERT_EQ(office.savedValues(book, saved), 1) << office.errorText();
  EXPECT_EQ(saved.fileStamp, stamp);
  EXPECT_EQ(saved.property, "A1:B3");
}

// Sends `signal` to every process with `needle` in its command line; how many there were.
int signalProcessesWith(const std::string& needle, int signal) {
  int sent = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (readProcFile(it->path() / "cmdline").find(needle) == std::string::npos) continue;
    if (::kill(static_cast<pid_t>(std::stol(name)), signal) == 0) ++sent;
  }
  return sent;
}

// Ending an instance that no longer answers (frozen) with a workbook open for editing: the wait
// for its answer keeps the events coming, and when the user stops it the instance is killed at
// once, not after the time limit. Its lock file does not outlive it (the next instance would take
// the workbook for one in use elsewhere).
TEST(Spreadsheet, EndingAFrozenInstanceKeepsEventsComingAndStopsWhenTheUserStops) {
  SKIP_WITHOUT_LIBREOFFICE();
  ScratchDir dir;
  const std::string path = dir.file("edited.ods");
  const std::string lock = dir.file(".~lock.edited.ods#");
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  int book = 0;
  ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.saveWorkbookAs(book, path), 1) << office.errorText();
  ASSERT_EQ(office.closeWorkbook(book), 1) << office.errorText();
  ASSERT_EQ(office.openWorkbook(path, false, book), 1) << office.errorText();
  ASSERT_TRUE(std::filesystem::exists(lock));
  const std::string name = office.connectName();
  const std::string marker = "--accept=pipe,name=" + name + ";";
  ASSERT_GT(signalProcessesWith(marker, SIGSTOP), 0);
  int pumped = 0;
  office.setEventPump([&pumped] { return ++pumped < 20; });
  EXPECT_EQ(office.shutdown(), 0) << "the instance had to be killed";
  EXPECT_EQ(pumped, 20) << "events came while the instance was asked to end, until the stop";
  EXPECT_FALSE(office.isRunning());
  // A killed process may take a moment to go.
  for (int look = 0; look < 200 && processWith(marker); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(processWith(marker)) << "LibreOffice outlived its end";
  if (processWith(marker)) signalProcessesWith(marker, SIGKILL);
  EXPECT_FALSE(std::filesystem::exists(lock)) << "the killed instance's lock file is left";
}

TEST(Spreadsheet, NothingIsLeftBehindWhenTheProgramDies) {
  SKIP_WITHOUT_LIBREOFFICE();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    auto* office = new SpreadsheetOffice;  // never destroyed: we die without cleaning up
    std::string name = office->start(SpreadsheetOffice::Mode::Hidden) ? office->connectName() : "";
    name += "\n";
    if (::write(fds[1], name.data(), name.size()) < 0) ::_exit(2);
    ::_exit(3);
  }
  ::close(fds[1]);
  std::string name;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') name += c;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(name.empty()) << "the instance did not start";
  const std::string suffix = name.substr(name.size() - 6);
  auto leftovers = [&] {
    std::error_code ec;
    return processWith(name) ||
           std::filesystem::exists(std::filesystem::temp_directory_path(ec) / ("pyxtar-calc-" + suffix), ec) ||
           std::filesystem::exists("/tmp/pyxtar-calc-" + suffix, ec);
  };
  // The bridge ends the instance and removes the directory before it ends itself: wait for the
  // bridge, however long that takes on a busy machine, then look for what it was to remove.
  const std::string bridge = "pyxtar-calc-" + suffix + "/bridge.py";
  while (processWith(bridge)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(processWith(name)) << "LibreOffice outlived the program";
  EXPECT_FALSE(leftovers()) << "the private directory outlived the program";
}

// LibreOffice may abort while it starts on a loaded machine: an instance of ours that ends before
// it has answered is started once more, in a fresh private profile, and the log says so; when the
// second start ends the same way, the start fails saying both did. The stand-in for LibreOffice
// ends with the status of an abort on the starts it is told to, and runs the real one otherwise.
TEST(Spreadsheet, AnInstanceThatEndsAtItsStartIsStartedOnceMoreWithAFreshProfile) {
  SKIP_WITHOUT_LIBREOFFICE();
  std::string soffice, python, reason;
  ASSERT_EQ(SpreadsheetOffice::locate(soffice, python, reason), 1);
  ScratchDir dir;
  const std::string starts = dir.file("starts");
  // Every start appends its arguments to `starts`; the first `failing` starts end at once.
  const auto standIn = [&](const std::string& name, int failing) {
    const std::string path = dir.file(name);
    std::ofstream(path) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$*\" >> '" << starts << "'\n"
                        << "if [ $(wc -l < '" << starts << "') -le " << failing << " ]; then exit 134; fi\n"
                        << "exec '" << soffice << "' \"$@\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  };
  const auto startLines = [&] {
    std::vector<std::string> lines;
    std::ifstream in(starts);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const auto profileOf = [](const std::string& line) {
    const std::size_t at = line.find("-env:UserInstallation=file://");
    return at == std::string::npos ? std::string() : line.substr(at + 29, line.find(' ', at) - at - 29);
  };
  struct Reset {
    ~Reset() { SpreadsheetOffice::setOfficeProgram(""); }
  } reset;

  SpreadsheetOffice::setOfficeProgram(standIn("aborts-once.sh", 1));
  std::vector<std::string> notices;
  {
    SpreadsheetOffice office;
    office.setNoticeSink([&notices](const std::string& text) { notices.push_back(text); });
    ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
    int book = 0;
    EXPECT_EQ(office.createWorkbook(book), 1) << office.errorText();
    EXPECT_EQ(notices, std::vector<std::string>{"LibreOffice Calc ended at its start before it answered "
                                                "(exit code 134): it is started once more with a fresh profile"});
    const std::vector<std::string> lines = startLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string first = profileOf(lines[0]), second = profileOf(lines[1]);
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second) << "the second start has a profile of its own";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(first).parent_path()))
        << "the first start's private directory is left";
  }

  std::filesystem::remove(starts);
  notices.clear();
  SpreadsheetOffice::setOfficeProgram(standIn("aborts-always.sh", 99));
  SpreadsheetOffice office;
  office.setNoticeSink([&notices](const std::string& text) { notices.push_back(text); });
  EXPECT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 0);
  EXPECT_EQ(office.errorText(), "LibreOffice Calc ended at its start before it answered (exit code 134), "
                                "also when started a second time with a fresh profile");
  EXPECT_EQ(startLines().size(), 2u) << "started twice, not more";
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_FALSE(office.isRunning());
}

constexpr const char* kProbeReport = "PYXTAR_TEST_PROBE_REPORT";

// In a program of its own (the interpreter is tried once a process): a start whose user stops at
// the first event. The events it saw and its error text go to the report file.
TEST(SpreadsheetProbe, DISABLED_StartStoppedAtOnce) {
  const char* report = std::getenv(kProbeReport);
  if (report == nullptr) GTEST_SKIP() << "run by InterpreterProbeKeepsEventsComingAndStops";
  int pumped = 0;
  SpreadsheetOffice office;
  office.setEventPump([&pumped] {
    ++pumped;
    return false;
  });
  const int started = office.start(SpreadsheetOffice::Mode::Hidden);
  std::ofstream(report) << started << "\n" << pumped << "\n" << office.errorText() << "\n";
  std::exit(0);
}

TEST(Spreadsheet, TheInterpreterProbeKeepsEventsComingAndStopsWhenTheUserStops) {
  ScratchDir dir;
  const std::string report = dir.file("report");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "env " + std::string(kProbeReport) + "='" + report + "' '" + self +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=SpreadsheetProbe.DISABLED_StartStoppedAtOnce >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(report);
  int started = -1, pumped = -1;
  std::string text;
  in >> started >> pumped;
  in.ignore();
  std::getline(in, text);
  if (text.find("not installed") != std::string::npos) GTEST_SKIP() << text;
  EXPECT_EQ(started, 0);
  EXPECT_EQ(pumped, 1) << "the stop was taken at the first event";
  EXPECT_EQ(text, "Stopped while looking for a Python with the LibreOffice UNO module");
  EXPECT_FALSE(processWith("import uno", report)) << "the stopped interpreter is gone";
}

}  // namespace
}  // namespace pyxtar
