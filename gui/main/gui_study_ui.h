#pragma once
// The study's door to the user, opened on the program's windows: boxes, the progress windows of
// long jobs, the event pump, and the windows the study opens. Windows of the pre-processor, the
// model selection, the link factors window, the post-processor and the sample plots are supplied by
// their own folders through studyWindows(); until one is supplied its call writes one line to the
// message output and answers "cancelled".

#include "study/study_ui.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

// The study's windows that live outside this folder; each is given the main window as owner.
struct StudyWindows {
  std::function<int(QWidget*, PrepConfiguration&, int demoMode)> prepEditor;
  std::function<int(QWidget*, const PrepConfiguration&, ModelLink&)> modelSelection;
  std::function<int(QWidget*, const PrepConfiguration&, InternalModel&, std::string_view title)>
      linkFactors;
  std::function<void(QWidget*, Configuration&, int demoMode)> postProcessor;
  std::function<void(QWidget*, PrepConfiguration&)> samplePlots;
};
StudyWindows& studyWindows();

class GuiStudyUi : public StudyUi {
 public:
  // `mainWindow`: the owner of every box and window (may be null in tests).
  explicit GuiStudyUi(QWidget* mainWindow) : mainWindow_(mainWindow) {}

  // While `into` is set, error boxes are not shown: their texts are added to `into`.
  void gatherErrors(std::vector<std::string>* into) { gathered_ = into; }

  void message(MessageKind kind, std::string_view title, std::string_view text) override;
  int question(std::string_view text) override;
  void processEvents() override;
  int ending() const override;
  std::unique_ptr<ProgressWindow> openProgressWindow(std::string_view name,
                                                     std::string_view title) override;
  std::unique_ptr<ExternalRunWindow> openExternalRunWindow(std::string_view name,
                                                           std::string_view title,
                                                           std::string_view modelName,
                                                           std::string_view fileName) override;
  int runPrepEditor(PrepConfiguration& copy, int demoMode) override;
  int runModelSelection(const PrepConfiguration& prep, ModelLink& copy) override;
  int runLinkFactors(const PrepConfiguration& prep, InternalModel& copy,
                     std::string_view title) override;
  void runPostProcessor(Configuration& study, int demoMode) override;
  void runSamplePlots(PrepConfiguration& prep) override;
  void showLogFile(std::string_view name, std::string_view title) override;
  void showAbout(std::string_view name, std::string_view title, std::string_view text) override;
  void showHelp(std::string_view title, std::string_view label,
                const std::string& picturePath) override;

 private:
  QWidget* mainWindow_;
  std::vector<std::string>* gathered_ = nullptr;
};

}  // namespace pyxtar
