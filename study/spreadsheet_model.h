#pragma once
// A workbook as the model of a study, run through LibreOffice Calc.
//
// Model kind 1 (the program runs the model): the sample goes into the sheet "Inputs" (factor
// names in row 1, one sample run per row from row 2; an existing "Inputs" sheet is cleared
// first, a missing one is added), the workbook is shown in Calc so that the user lets it compute,
// saves and closes it; the program waits for that Calc, our own child process, with events
// pumped. Then, and for model kind 2 (read only) at once, a hidden Calc reads the saved workbook:
// for kind 1 "Inputs" must hold the sample that was written and nothing else (else the workbook
// was closed, or Calc ended, without saving), and "Outputs" gives the results: the variable names
// are the texts in row 1 from A1 on, and each following row with numbers is one run (no time
// data); an error value in a run (#DIV/0!, #NUM!) fails the run as a value that is not a finite
// number.

#include <functional>
#include <string>
#include <vector>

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
// "Error in the Excel model execution"). No failure of LibreOffice ends the program.
int runSpreadsheetModel(const SpreadsheetModelRun& run, const SpreadsheetModelSink& sink,
                        std::string& errorText);

// The sheet names and texts of the workbook model.
inline constexpr const char* kInputsSheet = "Inputs";
inline constexpr const char* kOutputsSheet = "Outputs";

}  // namespace pyxtar
