#pragma once
// A StudyUi for tests: canned answers and window results, "stop after k steps" for the progress
// and external-run windows, hooks that run inside the event pump or inside a window, and a log
// of every call in order. Header only, so that other test programs can use it too.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "study/study_ui.h"

namespace pyxtar::testing {

class ScriptedStudyUi : public StudyUi {
 public:
  // --- script ---
  // Answers of the question box, in order; `defaultAnswer` once they are used up.
  std::deque<int> answers;
  int defaultAnswer = 1;
  // Results of the study's windows.
  int prepEditorResult = 1;
  int modelSelectionResult = 1;
  int linkFactorsResult = 1;
  // Edits made "by the user" inside a window, before it ends.
  std::function<void(PrepConfiguration&)> prepEdit;
  std::function<void(ModelLink&)> modelEdit;
  std::function<void(InternalModel&)> linkEdit;
  std::function<void(Configuration&)> postProcessorAction;
  // The stop button of the open progress or external-run window is pressed during the k-th
  // event pump after the window opened (k from 1); -1: never.
  int stopAfterSteps = -1;
  // Runs inside every event pump (main window actions while a long operation is going on).
  std::function<void()> onEvents;
  // The program is asked to end while the first message box is up (a termination signal): from
  // then on ending() answers 1.
  bool endAtFirstMessage = false;

  // --- record ---
  std::vector<std::string> log;
  int pumpCount = 0;
  int openWindows = 0;

  // Log lines that begin with `prefix`.
  std::vector<std::string> entries(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& line : log)
      if (line.starts_with(prefix)) out.push_back(line);
    return out;
  }
  std::vector<std::string> messages() const { return entries("message "); }
  bool logged(std::string_view line) const {
    for (const auto& entry : log)
      if (entry == line) return true;
    return false;
  }

  // --- StudyUi ---
  void message(MessageKind kind, std::string_view title, std::string_view text) override {
    const char* kindName = kind == MessageKind::Error     ? "error"
                           : kind == MessageKind::Warning ? "warning"
                                                          : "information";
    log.push_back("message " + std::string(kindName) + " [" + std::string(title) + "] " +
                  std::string(text));
    if (endAtFirstMessage) ending_ = 1;
  }

  int ending() const override { return ending_; }

  int question(std::string_view text) override {
    int answer = defaultAnswer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    log.push_back("question " + std::string(text) + " -> " + std::to_string(answer));
    return answer;
  }

  void processEvents() override {
    ++pumpCount;
    log.push_back("events");
    if (running_ && stopAfterSteps >= 0) {
      ++stepsSinceOpen_;
      if (stepsSinceOpen_ >= stopAfterSteps) *running_ = 0;
    }
    if (onEvents) onEvents();
  }

  std::unique_ptr<ProgressWindow> openProgressWindow(std::string_view name,
                                                     std::string_view title) override {
    log.push_back("progress open " + std::string(name) + " / " + std::string(title));
    return std::make_unique<Progress>(*this);
  }

  std::unique_ptr<ExternalRunWindow> openExternalRunWindow(std::string_view name,
                                                           std::string_view title,
                                                           std::string_view modelName,
                                                           std::string_view fileName) override {
    log.push_back("external open " + std::string(name) + " / " + std::string(title) + " / " +
                  std::string(modelName) + " / " + std::string(fileName));
    return std::make_unique<External>(*this);
  }

  int runPrepEditor(PrepConfiguration& copy, int demoMode) override {
    log.push_back("prep editor demo=" + std::to_string(demoMode) + " -> " +
                  std::to_string(prepEditorResult));
    if (prepEdit) prepEdit(copy);
    return prepEditorResult;
  }

  int runModelSelection(const PrepConfiguration&, ModelLink& copy) override {
    log.push_back("model selection -> " + std::to_string(modelSelectionResult));
    if (modelEdit) modelEdit(copy);
    return modelSelectionResult;
  }

  int runLinkFactors(const PrepConfiguration&, InternalModel& copy,
                     std::string_view title) override {
    log.push_back("link factors " + std::string(title) + " -> " +
                  std::to_string(linkFactorsResult));
    if (linkEdit) linkEdit(copy);
    return linkFactorsResult;
  }

  void runPostProcessor(Configuration& study, int demoMode) override {
    log.push_back("post-processor demo=" + std::to_string(demoMode));
    if (postProcessorAction) postProcessorAction(study);
  }

  void runSamplePlots(PrepConfiguration&) override { log.push_back("sample plots"); }

  void showLogFile(std::string_view name, std::string_view title) override {
    log.push_back("log file " + std::string(name) + " / " + std::string(title));
  }

  void showAbout(std::string_view name, std::string_view title, std::string_view text) override {
    log.push_back("about " + std::string(name) + " / " + std::string(title) + " / " +
                  std::string(text));
  }

  void showHelp(std::string_view title, std::string_view label,
                const std::string& picturePath) override {
    log.push_back("help " + std::string(title) + " / " + std::string(label) + " / " + picturePath);
  }

 private:
  // One window with a running flag at a time, as in the program.
  void opened(int* running) {
    ++openWindows;
    running_ = running;
    stepsSinceOpen_ = 0;
  }
  void closed(int* running) {
    --openWindows;
    if (running_ == running) running_ = nullptr;
  }

  class Progress : public ProgressWindow {
   public:
    explicit Progress(ScriptedStudyUi& ui) : ui_(ui) { ui_.opened(&running_); }
    ~Progress() override {
      ui_.log.push_back("progress closed");
      ui_.closed(&running_);
    }
    void setPercentage(float percentage) override {
      ui_.log.push_back("progress " + std::to_string(static_cast<int>(percentage)) + "%");
    }
    void setFileLabel(std::string_view text) override {
      ui_.log.push_back("progress label " + std::string(text));
    }
    void setTitleText(std::string_view text) override {
      ui_.log.push_back("progress title " + std::string(text));
    }
    int isRunning() const override { return running_; }

   private:
    ScriptedStudyUi& ui_;
    int running_ = 1;
  };

  class External : public ExternalRunWindow {
   public:
    explicit External(ScriptedStudyUi& ui) : ui_(ui) { ui_.opened(&running_); }
    ~External() override {
      ui_.log.push_back("external closed");
      ui_.closed(&running_);
    }
    void animateTask() override { ui_.log.push_back("external animate"); }
    int isRunning() const override { return running_; }

   private:
    ScriptedStudyUi& ui_;
    int running_ = 1;
  };

  int* running_ = nullptr;
  int stepsSinceOpen_ = 0;
  int ending_ = 0;
};

}  // namespace pyxtar::testing
