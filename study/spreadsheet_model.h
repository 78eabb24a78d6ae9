#pragma once
// A workbook as the model of a study, run through LibreOffice Calc.
//
// Model kind 1 (the program runs the model): the sample goes into the sheet "Inputs" (a missing
// one is added) as one block from A1: the factor names in row 1, one sample run per row below, one
// column per factor. The run writes only that block and clears only what an earlier sample wrote
// there (the workbook records the block it holds; a workbook without that record is taken to hold
// the block of names and numbers from A1); every other cell of the sheet is the user's and stays,
// and a cell of the user's in the sample's columns makes the run refuse, naming it. When the
// earlier names row holds the study's factors in another order, the sample follows the sheet's
// order. The workbook is shown in Calc so that the user lets it compute, saves and closes it; the
// program waits for that Calc, our own child process, with events pumped. A Calc that restarts
// itself (after some changes of its options), crashes or is killed while it shows the workbook
// ends the run within seconds with the reason, and nothing of it is taken, not even a save made
// before. That Calc recomputes every workbook it loads (also through File > Reload), so the values
// a file kept never stand in for what it computes. A workbook that opens with automatic
// calculation off is recalculated once the sample is written. Each save of the
// workbook's file in that Calc (also by the document File > Reload, or closing and opening the
// workbook again, makes of it) records what the run reads, as Calc holds it, every double in full
// (a format such as .xlsx or .ods keeps 15 significant digits in the file): whether the sample
// block of "Inputs" is as written, and the names and runs of "Outputs". Kind 1 reads what the
// last save recorded: its sample block must hold this run's sample bit for bit, with nothing below
// it in its columns (else the workbook was closed, or Calc ended, without saving), and the file
// must be as that save left it (not a copy saved over it later). Model kind 2 (read only) reads
// the saved file with a hidden Calc; read with a sample, a workbook with an "Inputs" sheet must
// hold the sample there as kind 1 writes it, bit for bit: a cell that differs is named, with the
// format's rounding when that changed it. A file that is not a workbook is refused before Calc
// opens it. In both, "Outputs" gives the results: the
// variable names are the texts in row 1 from A1 on (repaired as a model output file's names are,
// and refused when they repeat or when expressions cannot read them), and each following row with
// numbers is one run (no time data): the runs end at a row with nothing in the names' columns, or
// at a row without numbers once the sample's runs are all there (notes below them); any other cell
// of a run that holds no number fails the run, naming the cell and what it holds, and an error
// value (#DIV/0!, #NUM!) fails it as a value that is not a finite number.

#include <functional>
#include <string>
#include <vector>

#include "study/model_output_file.h"

namespace pyxtar {

class SampleValues;
class SpreadsheetOffice;

// How a run meets its caller while it waits for Calc.
struct SpreadsheetModelHooks {
  // Called about every 50 ms while we wait for Calc; false stops the run.
  std::function<bool()> pump;
  // Called once the workbook is shown to the user, with the UNO connection name of that Calc.
  std::function<void(const std::string& connectName)> shown;
  // A running headless instance to read the workbook with; without one the run starts its own.
  SpreadsheetOffice* reader = nullptr;
  // Warnings for the user (an output name repaired), as a model output file's reader gives them.
  ModelMessageFn message;
  // Notices for the log (Calc started a second time); standard error when empty.
  std::function<void(const std::string&)> notice;
};

struct SpreadsheetModelRun {
  std::string workbookPath;      // .xlsx, .ods, ...; relative to the current directory
  bool writeInputs = true;       // true for model kind 1, false for kind 2 (only read)
  std::vector<std::string> factorNames;  // every factor in list order (kind 1)
  const SampleValues* samples = nullptr;  // one line per run, one column per factor (kind 1)
  SpreadsheetModelHooks hooks;
};

struct SpreadsheetModelSink {
  // The output variable names, before the first run.
  std::function<int(const std::vector<std::string>& names)> setNames;
  // The values of one run, one per variable.
  std::function<int(const std::vector<double>& values)> addRun;
};

// 1 when the results were read, else 0 with the reason in `errorText` (the caller shows it after
// "Error in the LibreOffice Calc model execution"). No failure of LibreOffice ends the program.
int runSpreadsheetModel(const SpreadsheetModelRun& run, const SpreadsheetModelSink& sink,
                        std::string& errorText);

// The sheet names and texts of the workbook model.
inline constexpr const char* kInputsSheet = "Inputs";
inline constexpr const char* kOutputsSheet = "Outputs";
// The user-defined workbook property that records the sample block of "Inputs" ("A1:C501").
inline constexpr const char* kSampleBlockProperty = "PyxtarSampleBlock";

}  // namespace pyxtar
