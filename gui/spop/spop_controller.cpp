#include "gui/spop/spop_controller.h"

#include "analysis/spop_configuration.h"
#include "gui/framework/dialogs.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/selection_names.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "numerics/expression.h"
#include "numerics/program_names.h"
#include "numerics/random.h"
#include "platform/number_format.h"
#include "platform/out_of_memory.h"
#include "prep/sample_values.h"
#include "study/configuration.h"

#include <optional>

namespace pyxtar {

namespace {

constexpr const char* kWriteError =
    "Error trying to write to the Statistical post processor file.\nIs it locked by another "
    "application?";
constexpr const char* kNoRuns = "   No model runs to analyse.";

// The text without its time selectors: everything from a "[" up to and including the next "]".
std::string withoutSelectors(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inSelector = false;
  for (char c : text) {
    if (inSelector) {
      if (c == ']') inSelector = false;
    } else if (c == '[') {
      inSelector = true;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

SpopController::SpopController(Configuration& study, QWidget* owner, int demoMode)
    : study_(&study), demoMode_(demoMode) {
  panel_ = std::make_unique<SpopMainPanel>(
      *this, PanelArgs{"Spop", "Statistical Post Processor - Main Panel", std::nullopt, owner});
}

SpopController::~SpopController() = default;

void SpopController::run() {
  panel_->moveToScreen();
  panel_->showModal();
}

int SpopController::addVariable(int i) {
  SpopConfiguration& spop = study_->getSpop();
  const SpopRecord* record = spop.getRecord(i);
  if (record == nullptr) return 0;
  const std::string name = record->name;
  VariableSelectController dialog(*study_, expressionMode_, panel_.get(), name);
  const int result = dialog.run();
  const bool carriesTime = study_->getModel().getTimeMode() != TimeMode::None;
  if (result == 1) {
    VariableChoice choice;
    choice.timeChoice = dialog.timeChoice();
    choice.time = dialog.readSelectedTime();
    choice.lower = dialog.readLowerBound();
    choice.upper = dialog.readUpperBound();
    choice.step = dialog.readStep();
    for (const std::string& selected : selectionNames(name, carriesTime, choice))
      spop.addSelected(selected);
  } else if (result == 2) {
    expressionMode_ = 1;
    const std::string text = expressionReference(name, carriesTime, dialog.readSelectedTime());
    panel_->insertExpressionText(text, static_cast<int>(text.size()));
  }
  return result;
}

int SpopController::addExpression(const std::string& text) {
  expressionError_.clear();
  if (isBlank(text)) return 0;
  // A program that gives every model output a value and then evaluates the expression: it parses
  // only when the expression is well formed, and afterwards the symbol table must hold nothing but
  // output names. The values are random, never zero, so that dividing by an output cannot fail.
  std::string program = withoutSelectors(text);
  // The output is the expression's value: a second statement would be computed and thrown away.
  if (const std::string problem = extraStatementProblem(program); !problem.empty()) {
    expressionError_ = "   Expression can't be evaluated.\n   " + problem;
    return 0;
  }
  for (const std::string& output : study_->getModel().getVariableNames())
    program = output + " = " + formatNumber("%g", quickRandom()) + ";\n" + program;
  SymbolTable& symbols = symbolTable();
  symbols.clear();
  // A zero divisor at the drawn values says nothing about the expression.
  if (checkProgram(program) != 0) return 0;
  SpopConfiguration& spop = study_->getSpop();
  for (int s = 0; s < symbols.count(); ++s) {
    const std::string& symbol = symbols.entry(s).name;
    bool isRecord = false;
    for (int r = 0; r < spop.getRecordCount() && !isRecord; ++r)
      isRecord = spop.getRecord(r)->name == symbol;
    if (!isRecord) return 0;
  }
  // Over outputs that carry time, every output needs a time reference the runs can give: the
  // expression is evaluated as the analyses will evaluate it, and refused with their message.
  ModelLink& model = study_->getModel();
  if (model.getTimeMode() != TimeMode::None) {
    SampleValues values;
    if (!model.computeSelectedOutputs(1, {text}, values)) {
      expressionError_ = model.getErrorText();
      return 0;
    }
  }
  spop.addSelected(text);
  expressionMode_ = 0;
  return 1;
}

int SpopController::setVariableValue(int i, float value) {
  SpopConfiguration& spop = study_->getSpop();
  if (i < 0 || i >= spop.getRecordCount()) return 0;
  return spop.setValue(i, value);
}

void SpopController::runSensitivityAnalysis() {
  openSensitivityWindows(*study_, panel_.get(), demoMode_);
}

void SpopController::runUncertaintyAnalysis() {
  const std::vector<std::string> names = study_->getSpop().getSelection();
  ModelLink& model = study_->getModel();
  UaResults& results = study_->getSpop().getUaResults();
  // An analysis that cannot get its memory leaves the statistics held before.
  std::optional<UaResults> before;
  int computed = 0;
  if (ranOutOfMemory([&] {
        SampleValues outputs;
        if (!model.computeSelectedOutputs(static_cast<int>(names.size()), names, outputs)) {
          errorBox(panel_.get(), model.getErrorText(), "Error");
          return;
        }
        if (outputs.getLineCount() == 0) {
          errorBox(panel_.get(), kNoRuns, "Error");
          return;
        }
        before.emplace(results);
        results.compute(names, outputs);
        computed = 1;
      })) {
    if (before) results = *before;
    before.reset();
    errorBox(panel_.get(), analysisMemoryText("uncertainty", model.getRunCount(), static_cast<int>(names.size())),
             "Error");
    return;
  }
  if (!computed) return;
  if (!results.getMessage().empty()) warningBox(panel_.get(), results.getMessage(), "Warning");
  openUncertaintyWindows(results, panel_.get(), demoMode_);
}

int SpopController::saveConfiguration(const std::string& path) {
  std::string error, warning;
  bool outOfMemory = false;
  if (saveAnalysisFile(path, study_->getPrep(), study_->getModel(), study_->getSpop(), error,
                       warning, &outOfMemory)) {
    // The file holds the study: it is saved, and the user learns that a power cut may lose it.
    if (!warning.empty()) warningBox(panel_.get(), warning, "Warning");
    return 1;
  }
  // A save without the memory it needs says so alone, in the words of the loads.
  if (outOfMemory) {
    errorBox(panel_.get(), "Not enough memory to save the file\n" + path, "Error");
    return 0;
  }
  // The reason (a full disk, a file-size limit, a disk that refused the data) on a line of its own.
  errorBox(panel_.get(), std::string(kWriteError) + "\n" + error, "Error");
  return 0;
}

}  // namespace pyxtar
