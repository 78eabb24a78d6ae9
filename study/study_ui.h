#pragma once
// The one door through which the study reaches the user: message and question boxes, the progress
// windows of long operations, the event pump that keeps the main window alive during them, and
// one call per window the study opens. study/ holds no window code; the GUI implements this
// interface with its panels, tests with a scripted implementation.
//
// Every box and window is modal unless said otherwise and owned by the main window. Texts are the
// study's own: the implementation shows them as given.

#include <memory>
#include <string>
#include <string_view>

namespace pyxtar {

class Configuration;
class InternalModel;
class ModelLink;
class PrepConfiguration;

enum class MessageKind {
  Information,  // a plain box without the error icon
  Warning,
  Error,
};

// The progress window of a generation or an internal model run (shown non-modal while the work
// goes on). Destroying the object hides and deletes the window.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // The gauge and the percentage label ("%d%%" of the whole number).
  virtual void setPercentage(float percentage) = 0;
  // The file label ("Output file: ...", "Model name:  ...", "Copying data to file..."); the
  // window is redrawn at once.
  virtual void setFileLabel(std::string_view text) = 0;
  // The title text inside the window ("MODEL EXECUTION").
  virtual void setTitleText(std::string_view text) = 0;
  // 1 until the user pressed the stop button.
  virtual int isRunning() const = 0;
};

// The window shown while an external model program runs (non-modal). Destroying the object hides
// and deletes the window.
class ExternalRunWindow {
 public:
  virtual ~ExternalRunWindow() = default;
  // Shows the next picture of the animation.
  virtual void animateTask() = 0;
  // 1 until the user pressed the stop button.
  virtual int isRunning() const = 0;
};

class StudyUi {
 public:
  virtual ~StudyUi() = default;

  // --- boxes (modal, centred on the screen) ---
  // An empty title leaves the box its own default title.
  virtual void message(MessageKind kind, std::string_view title, std::string_view text) = 0;
  // The question box; 1 for the positive answer, 0 otherwise.
  virtual int question(std::string_view text) = 0;

  // Lets the GUI handle every pending event (repaints, the stop buttons, main window actions).
  virtual void processEvents() = 0;
  // 1 once the program has been asked to end: boxes and windows then answer as cancelled, and a
  // job that asked for one goes no further.
  virtual int ending() const { return 0; }

  // --- long operations ---
  // A progress window, centred and shown, gauge at 0, its running flag 1.
  virtual std::unique_ptr<ProgressWindow> openProgressWindow(std::string_view name,
                                                             std::string_view title) = 0;
  // The external model window, centred and shown, with the model and sample file labels.
  virtual std::unique_ptr<ExternalRunWindow> openExternalRunWindow(std::string_view name,
                                                                   std::string_view title,
                                                                   std::string_view modelName,
                                                                   std::string_view fileName) = 0;

  // --- the study's windows; each edits the copy it is given and returns 1 on OK, 0 on cancel ---
  // The pre-processor main window on a copy of the pre-processor section's definition (no sample
  // rows: PrepConfiguration::copyDefinitionFrom).
  virtual int runPrepEditor(PrepConfiguration& copy, int demoMode) = 0;
  // The model selection window on a copy of the model choice (no results:
  // ModelLink::copyChoiceFrom).
  virtual int runModelSelection(const PrepConfiguration& prep, ModelLink& copy) = 0;
  // The window that orders the inputs of an internal model (a copy) to match the sample's factors.
  virtual int runLinkFactors(const PrepConfiguration& prep, InternalModel& copy,
                             std::string_view title) = 0;
  // The post-processor main window, working on the study itself.
  virtual void runPostProcessor(Configuration& study, int demoMode) = 0;
  // The sample plots window.
  virtual void runSamplePlots(PrepConfiguration& prep) = 0;

  // --- small viewers ---
  virtual void showLogFile(std::string_view name, std::string_view title) = 0;
  virtual void showAbout(std::string_view name, std::string_view title, std::string_view text) = 0;
  // The help window with a picture (path relative to the current directory) and a title label.
  virtual void showHelp(std::string_view title, std::string_view label,
                        const std::string& picturePath) = 0;

  // An "Error" box.
  void error(std::string_view text) { message(MessageKind::Error, "Error", text); }
};

}  // namespace pyxtar
