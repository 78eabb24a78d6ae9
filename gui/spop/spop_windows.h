#pragma once
// The post-processor as the study opens it ("Analyse"), and the windows it opens in turn.
//
// The post-processor main window computes what its commands need and hands it to the result
// windows through spopWindows(): each family of result windows fills its slots in its own block of
// installSpopWindows(). A slot left empty writes one line to the message output and opens nothing.

#include <functional>

class QWidget;

namespace pyxtar {

class Configuration;
class UaResults;
class OutputPlotsController;
class OutputCobwebsController;
class OutputScatterController;
struct StageDirectory;

struct SpopWindows {
  // "sa": the sensitivity analysis of the study's method (computed when needed) and its result
  // window, owned by `owner` (the post-processor main window).
  std::function<void(Configuration& study, QWidget* owner, int demoMode)> sensitivity;
  // "ua": the uncertainty windows on the statistics the main window has just computed.
  std::function<void(UaResults& results, QWidget* owner, int demoMode)> uncertainty;
  // The windows of the three output plot controllers: made, placed, shown modally and deleted.
  std::function<void(OutputPlotsController& controller, QWidget* owner)> outputPlots;
  std::function<void(OutputCobwebsController& controller, QWidget* owner)> outputCobwebs;
  std::function<void(OutputScatterController& controller, QWidget* owner)> outputScatter;
};
SpopWindows& spopWindows();

// The slots as the callers use them: an empty slot writes "<what> is not available".
void openSensitivityWindows(Configuration& study, QWidget* owner, int demoMode);
void openUncertaintyWindows(UaResults& results, QWidget* owner, int demoMode);
void openOutputPlotsWindow(OutputPlotsController& controller, QWidget* owner);
void openOutputCobwebsWindow(OutputCobwebsController& controller, QWidget* owner);
void openOutputScatterWindow(OutputScatterController& controller, QWidget* owner);

// The remembered post-processor directory, where every file chooser of the post-processor
// starts ("save", "Save table", "Postscript dump") and which a chosen directory replaces.
const StageDirectory& spopStage();

// Fills studyWindows().postProcessor and the post-processor's own window slots, one block per
// family of windows (the program and window tests call it).
void installSpopWindows();

}  // namespace pyxtar
