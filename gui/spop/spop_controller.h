#pragma once
// The post-processor main window's controller: it works directly on the study's post-processor
// section (no copy) and carries out every command of the window that changes the section or
// starts an analysis: adding output variables (at their maximum, one time or a range of times),
// derived expressions over the outputs, record values, the sensitivity and uncertainty analyses,
// and the post-processor file.

#include <memory>
#include <string>

class QWidget;

namespace pyxtar {

class Configuration;
class SpopMainPanel;

class SpopController {
 public:
  // Makes the main window ("Spop", "Statistical Post Processor - Main Panel") owned by `owner`.
  SpopController(Configuration& study, QWidget* owner, int demoMode);
  ~SpopController();
  SpopController(const SpopController&) = delete;
  SpopController& operator=(const SpopController&) = delete;

  // Centres the window on the screen and shows it modally until it is dismissed.
  void run();

  // The variable dialog for output record i: 0 cancelled, 1 names added to the selection, 2 a
  // reference inserted into the expression being composed.
  int addVariable(int i);
  // Adds the expression (time selectors kept) to the selection when it parses with the model's
  // outputs, uses no other name and, over outputs that carry time, evaluates for every run as the
  // analyses evaluate it; 1 accepted, 0 refused (nothing changes). An expression that is there
  // already is accepted and stays once.
  int addExpression(const std::string& text);
  // Why the last addExpression refused its text, in the words of the analysis that could not
  // evaluate it; empty when the text is no expression over the outputs at all.
  const std::string& expressionError() const { return expressionError_; }
  // Stores a non-negative value in record i; 0 when refused.
  int setVariableValue(int i, float value);
  // "sa": the sensitivity windows registered for the study's method.
  void runSensitivityAnalysis();
  // "ua": the statistics of the selected names over all runs, then the uncertainty windows.
  void runUncertaintyAnalysis();
  // Writes the post-processor file; on failure shows the write error and returns 0.
  int saveConfiguration(const std::string& path);

  // 1 while the main window composes an expression (a variable was sent into it).
  int expressionMode() const { return expressionMode_; }
  void setExpressionMode(int mode) { expressionMode_ = mode ? 1 : 0; }
  int demoMode() const { return demoMode_; }
  Configuration& study() const { return *study_; }
  SpopMainPanel& panel() const { return *panel_; }

 private:
  int expressionMode_ = 0;
  std::string expressionError_;
  Configuration* study_;
  int demoMode_;
  std::unique_ptr<SpopMainPanel> panel_;
};

}  // namespace pyxtar
