#pragma once
// The two progress windows of long jobs, shown without a modal loop while the study works in steps
// on the GUI thread: the percentage window (sample generation, internal model runs) and the
// animation window (external model runs). The study tests `running` after letting the windows
// process their events; the stop button is the only way to stop (the close box is ignored).

#include "gui/framework/panel.h"
#include "ui_PExternalModel.h"
#include "ui_PGenerate.h"

#include <QPixmap>

#include <array>

namespace pyxtar {

class PGenerate : public Panel {
 public:
  explicit PGenerate(const PanelArgs& args) : Panel(args, "PGenerate") { buildForm(ui); }
  PYXTAR_CALLBACKS(stop)
 protected:
  Ui::PGenerate ui;
};

class GeneratePanel : public PGenerate {
 public:
  explicit GeneratePanel(const PanelArgs& args);
  ~GeneratePanel() override;

  // Shows p (0 to 100) as "%d%%" (truncated) and on the gauge; any other value, NaN included, is
  // ignored.
  void setPercentage(float p);
  // The gauge's value, 0 to 100.
  double gaugeValue() const;

  void stop(QObject* gadget) override;
  int running = 1;
};

class PExternalModel : public Panel {
 public:
  explicit PExternalModel(const PanelArgs& args) : Panel(args, "PExternalModel") { buildForm(ui); }
  PYXTAR_CALLBACKS(stop)
 protected:
  Ui::PExternalModel ui;
};

class ExternalModelPanel : public PExternalModel {
 public:
  static constexpr int kFrameCount = 14;
  static constexpr int kIconCount = 7;

  // Built at 0, 0 with 430 by 220 whatever geometry the arguments give.
  explicit ExternalModelPanel(const PanelArgs& args);
  ~ExternalModelPanel() override;

  // Next animation step: the frame advances by one (13 wraps to 0) and icon k (1 to 7) shows
  // frame (frame + k - 1) modulo 14.
  void animateTask();
  // The frame an icon shows (-1 when it shows none yet).
  int iconFrame(int icon) const;

  void stop(QObject* gadget) override;
  int running = 1;
  int frame = 0;

 private:
  std::array<QPixmap, kFrameCount> frames_;
  std::array<int, kIconCount> shown_{-1, -1, -1, -1, -1, -1, -1};
};

// Stops every progress window that exists (as its stop button would): the job it watches ends
// after its current step.
void stopProgressWindows();
// Whether a progress window exists (a job is running).
bool progressWindowActive();

}  // namespace pyxtar
