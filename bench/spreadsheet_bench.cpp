// libs: pyxtar_platform
// A save in LibreOffice Calc of an .xlsx workbook of 20000 runs of 62 factors: "Inputs" holds the
// sample (20001 x 62 cells with its names row), "Outputs" two named outputs per run beside 60
// columns of intermediate values. Saved unwatched, and watched as a workbook run watches it (each
// save then records what the run reads: whether the sample block is as written, and the names
// and runs of "Outputs"). Each iteration is one save by the user; the time is Calc's save with
// what the watch records. Skipped when LibreOffice is not installed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/spreadsheet.h"

namespace {

using pyxtar::SpreadsheetCell;
using pyxtar::SpreadsheetOffice;

constexpr int kRuns = 20000;
constexpr int kFactors = 62;
constexpr int kHelpers = 60;
constexpr int kChunk = 4096;

// The workbook, made once and left open for writing.
struct Workbook {
  SpreadsheetOffice office;
  int book = 0;
  std::string dir, path, error;
  bool watched = false;

  ~Workbook() {
    office.shutdown();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  bool fail(const std::string& what) {
    error = what + ": " + office.errorText();
    return false;
  }

  bool make() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pyxtar-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return fail("no scratch directory");
    dir = tmpl;
    path = dir + "/model.xlsx";
    if (!office.start(SpreadsheetOffice::Mode::Hidden)) return fail("start");
    if (!office.createWorkbook(book) || !office.setSheetName(book, 1, "Inputs")) return fail("workbook");
    int outputs = 0;
    if (!office.addSheet(book, "Outputs", outputs)) return fail("sheet");
    std::vector<SpreadsheetCell> cells;
    for (int j = 0; j < kFactors; ++j) cells.push_back(SpreadsheetCell::ofText("x" + std::to_string(j + 1)));
    if (!office.setBlock(book, 1, 1, 1, 1, kFactors, cells)) return fail("names");
    cells = {SpreadsheetCell::ofText("y1"), SpreadsheetCell::ofText("y2")};
    if (!office.setBlock(book, outputs, 1, 1, 1, 2, cells)) return fail("output names");
    for (int first = 0; first < kRuns; first += kChunk) {
      const int rows = std::min(kChunk, kRuns - first);
      cells.clear();
      for (int r = first; r < first + rows; ++r) {
        for (int j = 0; j < kFactors; ++j) cells.push_back(SpreadsheetCell::ofNumber((r * 0.7071067811865476 + j) / 3.0));
      }
      if (!office.setBlock(book, 1, first + 2, 1, rows, kFactors, cells)) return fail("sample");
      cells.clear();
      for (int r = first; r < first + rows; ++r) {
        for (int j = 0; j < 2 + kHelpers; ++j) cells.push_back(SpreadsheetCell::ofNumber(r * 1e-3 + j / 7.0));
      }
      if (!office.setBlock(book, outputs, first + 2, 1, rows, 2 + kHelpers, cells)) return fail("outputs");
    }
    if (!office.saveWorkbookAs(book, path) || !office.closeWorkbook(book)) return fail("first save");
    if (!office.openWorkbook(path, false, book)) return fail("open");
    return true;
  }
};

Workbook* workbook(benchmark::State& state) {
  static std::unique_ptr<Workbook> made;
  static std::string skip;
  if (!made && skip.empty()) {
    std::string office, python, reason;
    if (!SpreadsheetOffice::locate(office, python, reason)) {
      skip = "LibreOffice is needed: " + reason;
    } else {
      made = std::make_unique<Workbook>();
      if (!made->make()) {
        skip = made->error;
        made.reset();
      }
    }
  }
  if (!made) state.SkipWithError(skip.c_str());
  return made.get();
}

// One save per iteration, after an edit of the user's beside the outputs (not timed).
void save(benchmark::State& state, Workbook& w) {
  double edit = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    w.office.setCell(w.book, 2, 1, 70, SpreadsheetCell::ofNumber(++edit));
    state.ResumeTiming();
    if (!w.office.saveWorkbook(w.book)) {
      state.SkipWithError(w.office.errorText().c_str());
      break;
    }
  }
}

void BM_SaveUnwatched(benchmark::State& state) {
  Workbook* w = workbook(state);
  if (w == nullptr || w->watched) return;
  save(state, *w);
}

void BM_SaveWatchedAsARunWatchesIt(benchmark::State& state) {
  Workbook* w = workbook(state);
  if (w == nullptr) return;
  if (!w->watched) {
    if (!w->office.watchSaves(w->book, "PyxtarSampleBlock",
                              {{"Inputs", pyxtar::SpreadsheetSaveWatch::Block, kRuns + 1, kFactors},
                               {"Outputs", pyxtar::SpreadsheetSaveWatch::Table, kRuns, 0}})) {
      state.SkipWithError(w->office.errorText().c_str());
      return;
    }
    w->watched = true;
  }
  save(state, *w);
  pyxtar::SpreadsheetSavedValues saved;
  if (!w->office.savedValues(w->book, saved) || !saved.saved || saved.sheets.size() != 2 ||
      !saved.sheets[0].unchanged || saved.sheets[1].rows != kRuns + 1 || saved.sheets[1].columns != 2) {
    state.SkipWithError("the saves were not recorded as the run reads them");
  }
}

}  // namespace

BENCHMARK(BM_SaveUnwatched)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SaveWatchedAsARunWatchesIt)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
