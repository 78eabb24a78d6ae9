/*
 * Carries out the study's user-interface calls on Qt windows owned by the main window. Messages
 * become boxes unless error gathering is on. Progress and external-run windows are panels shown
 * when they are created and hidden when their owning unique_ptr destroys them. The study's larger
 * windows come from the process-wide StudyWindows registry, and yes/no answers are given as 1 or
 * 0.
 */
#include "gui/main/gui_study_ui.h"

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/main/progress_windows.h"
#include "gui/main/viewers.h"

namespace pyxtar {
namespace {

// A leading space starts the line, as the program's other message-output lines do.
void notThere(const char* window) {
  writeMessage(std::string(" ") + window + ": this window is not part of the program yet");
}

// Wraps a GeneratePanel for the life of the object: the constructor places, shows and paints it at
// once, and the destructor hides it.
class GuiProgressWindow : public ProgressWindow {
 public:
  GuiProgressWindow(QWidget* owner, std::string_view name, std::string_view title)
      : panel_(PanelArgs{std::string(name), std::string(title), std::nullopt, owner}) {
    panel_.moveToScreen();
    panel_.show();
    // repaint paints immediately instead of queuing a paint, so the window appears even while the
    // caller's job keeps the event loop from running.
    panel_.repaint();
  }
  ~GuiProgressWindow() override { panel_.hide(); }
  void setPercentage(float percentage) override { panel_.setPercentage(percentage); }
  void setFileLabel(std::string_view text) override {
    panel_.setLabel("MlFileName", text);
    // The label is repainted at once for the same reason; a panel without that gadget just skips
    // the repaint.
    if (QWidget* label = panel_.gadget<QWidget>("MlFileName")) label->repaint();
  }
  void setTitleText(std::string_view text) override {
    panel_.setLabel("TeTitle", text);
    if (QWidget* label = panel_.gadget<QWidget>("TeTitle")) label->repaint();
  }
  // A window of a program that is ending counts as stopped.
  int isRunning() const override { return panel_.running && !endingRequested() ? 1 : 0; }

 private:
  GeneratePanel panel_;
};

class GuiExternalRunWindow : public ExternalRunWindow {
 public:
  GuiExternalRunWindow(QWidget* owner, std::string_view name, std::string_view title,
                       std::string_view modelName, std::string_view fileName)
      : panel_(PanelArgs{std::string(name), std::string(title), std::nullopt, owner}) {
    panel_.setLabel("MlModelName", modelName);
    panel_.setLabel("MlFileName", fileName);
    panel_.moveToScreen();
    panel_.show();
    panel_.repaint();
  }
  ~GuiExternalRunWindow() override { panel_.hide(); }
  void animateTask() override { panel_.animateTask(); }
  // Like the progress window, this one reports stopped once the program's end has been requested.
  int isRunning() const override { return panel_.running && !endingRequested() ? 1 : 0; }

 private:
  ExternalModelPanel panel_;
};

}  // namespace

StudyWindows& studyWindows() {
  // One registry for the process, built on first use; each member stays empty until something
  // assigns it.
  static StudyWindows windows;
  return windows;
}

void GuiStudyUi::message(MessageKind kind, std::string_view title, std::string_view text) {
  // Only errors are gathered; warnings and information still show boxes while gathering is on.
  if (kind == MessageKind::Error && gathered_ != nullptr) {
    gathered_->emplace_back(text);
    return;
  }
  switch (kind) {
    case MessageKind::Error: errorBox(mainWindow_, text, title); break;
    case MessageKind::Warning: warningBox(mainWindow_, text, title); break;
    case MessageKind::Information: informationBox(mainWindow_, text, title); break;
  }
}

int GuiStudyUi::question(std::string_view text) { return questionBox(mainWindow_, text) ? 1 : 0; }

void GuiStudyUi::processEvents() { drainEvents(); }

int GuiStudyUi::ending() const { return endingRequested() ? 1 : 0; }

std::unique_ptr<ProgressWindow> GuiStudyUi::openProgressWindow(std::string_view name,
                                                               std::string_view title) {
  return std::make_unique<GuiProgressWindow>(mainWindow_, name, title);
}

std::unique_ptr<ExternalRunWindow> GuiStudyUi::openExternalRunWindow(std::string_view name,
                                                                     std::string_view title,
                                                                     std::string_view modelName,
                                                                     std::string_view fileName) {
  return std::make_unique<GuiExternalRunWindow>(mainWindow_, name, title, modelName, fileName);
}

int GuiStudyUi::runPrepEditor(PrepConfiguration& copy, int demoMode) {
  // An empty std::function tests false, so a window that was never supplied writes one line and
  // answers 0.
  if (auto& window = studyWindows().prepEditor) return window(mainWindow_, copy, demoMode);
  notThere("the pre-processor");
  return 0;
}

int GuiStudyUi::runModelSelection(const PrepConfiguration& prep, ModelLink& copy) {
  if (auto& window = studyWindows().modelSelection) return window(mainWindow_, prep, copy);
  notThere("the model selection");
  return 0;
}

int GuiStudyUi::runLinkFactors(const PrepConfiguration& prep, InternalModel& copy,
                               std::string_view title) {
  if (auto& window = studyWindows().linkFactors) return window(mainWindow_, prep, copy, title);
  notThere("the link between model and sample factors");
  return 0;
}

void GuiStudyUi::runPostProcessor(Configuration& study, int demoMode) {
  // Returning the void call keeps the fallback below from running.
  if (auto& window = studyWindows().postProcessor) return window(mainWindow_, study, demoMode);
  notThere("the post-processor");
}

void GuiStudyUi::runSamplePlots(PrepConfiguration& prep) {
  if (auto& window = studyWindows().samplePlots) return window(mainWindow_, prep);
  notThere("the sample plots");
}

void GuiStudyUi::showLogFile(std::string_view name, std::string_view title) {
  showLogFileWindow(mainWindow_, std::string(name), std::string(title));
}

void GuiStudyUi::showAbout(std::string_view name, std::string_view title, std::string_view text) {
  showAboutWindow(mainWindow_, std::string(name), std::string(title), std::string(text));
}

void GuiStudyUi::showHelp(std::string_view title, std::string_view label,
                          const std::string& picturePath) {
  // The order is reversed here: the picture path comes first and the title last.
  showPictureHelp(mainWindow_, picturePath, std::string(label), std::string(title));
}

}  // namespace pyxtar
