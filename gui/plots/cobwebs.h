#pragma once
// The cobweb plot: one vertical axis per chosen column and one polyline per run (at most 100,
// thinned at random), coloured by the run's place on the first axis. The sample variant lets the
// user cut bands on the axes (left drag, or a dialog on a middle or right release) and save the
// runs inside every band as a sample file; the output variant is a plain picture.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "gui/plots/plot_sources.h"
#include "ui_PCobSelect.h"
#include "ui_PCobwebs.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;

class PCobwebs : public Panel {
 public:
  explicit PCobwebs(const PanelArgs& args) : Panel(args, "PCobwebs") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveImg, save, close)
 protected:
  Ui::PCobwebs ui;
};

class CobwebsPanel : public PCobwebs {
 public:
  // `selection` null: no bands, no saving, no mouse, no F1 (the output variant).
  CobwebsPanel(const PanelArgs& args, const CobwebSource& source, CobwebSelection* selection,
               double formatThreshold, StageDirectory stage);
  ~CobwebsPanel() override;

  // Builds the run lines (once, before the window is shown).
  void drawCobwebs();

  void saveImg(QObject* gadget) override;
  void save(QObject* gadget) override;
  void close(QObject* gadget) override;

  // The drawing, as the tests read it (pixels of the chart area).
  ChartArea& chartArea() const { return *ui.TeBackground; }
  QRect backgroundBox() const;
  int axisX(int k) const;
  int axisTop() const { return top_; }
  int axisBottom() const { return bottom_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  int lineRun(int j) const { return lineRuns_[j]; }
  const PolylineGraphic& line(int j) const { return *lines_[j]; }
  bool lineShown(int j) const { return lines_[j]->visible; }
  const LineGraphic& band(int k) const { return *bands_[k]; }
  const Scale& axisScale(int k) const { return *scales_[k]; }
  const Scale& labelScale() const { return *labels_; }
  bool busy() const { return busy_; }
  // The pixel row of a value on axis k, and the value of a pixel row (the top and length of
  // axis 0 serve every axis).
  int pixelOf(int k, double v) const;
  double valueOf(int k, int y) const;
  // The colour of a run's line by its value on the first axis.
  static QColor runColour(double w, AxisRange first);

 protected:
  // The layout follows the chart area's size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layout(bool replaceBands);
  void placeBand(int k);
  void updateVisibleRuns();
  void pressed(QPoint at, Qt::MouseButton button);
  void dragged(QPoint at);
  void released(QPoint at, Qt::MouseButton button);
  int axisAt(int x) const;
  int clampY(int y) const;
  void drawForDump(QPainter& painter);

  const CobwebSource& source_;
  CobwebSelection* selection_;
  double formatThreshold_;
  StageDirectory stage_;
  bool busy_ = false;
  bool dragging_ = false;
  int draggedAxis_ = -1;
  int top_ = 0, bottom_ = 0, length_ = 1;
  std::vector<int> axisX_;
  RectGraphic* background_ = nullptr;
  std::vector<PolylineGraphic*> lines_;
  std::vector<int> lineRuns_;
  std::vector<Scale*> scales_;
  std::vector<LineGraphic*> bands_;
  Scale* labels_ = nullptr;
};

// The output cobweb plot: the same drawing over an output source, no selection.
class VisualSACobwebsPanel : public CobwebsPanel {
 public:
  VisualSACobwebsPanel(const PanelArgs& args, const CobwebSource& source);
};

class PCobSelect : public Panel {
 public:
  explicit PCobSelect(const PanelArgs& args) : Panel(args, "PCobSelect") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, apply, reset)
 protected:
  Ui::PCobSelect ui;
};

// The manual bounds of one axis: result 0 cancel, 1 apply, 3 reset.
class CobSelectPanel : public PCobSelect {
 public:
  explicit CobSelectPanel(const PanelArgs& args);
  void setBounds(double lower, double upper);
  double lower() const { return lower_; }
  double upper() const { return upper_; }
  void cancel(QObject* gadget) override;
  void apply(QObject* gadget) override;
  void reset(QObject* gadget) override;

 private:
  double lower_ = 0, upper_ = 0;
};

// The sample cobweb plot: axes over chosen sample columns, bands kept as value bounds.
class SampleCobwebsController : public CobwebSource, public CobwebSelection {
 public:
  SampleCobwebsController(const PrepConfiguration& prep, std::vector<std::string> names,
                          std::vector<int> columns, QWidget* parent);
  ~SampleCobwebsController() override;

  // Centres the window, draws it and shows it modally; 1 when it is closed.
  int run();
  CobwebsPanel& panel() { return *panel_; }

  int columnCount() const override { return static_cast<int>(columns_.size()); }
  std::string columnName(int k) const override { return names_[k]; }
  AxisRange axis(int k) const override { return axes_[k]; }
  int runCount() const override;
  double value(int run, int k) const override;

  double lowerBound(int k) const override { return lower_[k]; }
  double upperBound(int k) const override { return upper_[k]; }
  int setBounds(int k, double a, double b) override;
  int resetBounds(int k) override;
  // The manual selection dialog for axis k; its result word.
  int runManualSelection(int k) override;
  int saveSelectedSamples(QWidget* window, const std::string& path) override;

 private:
  const PrepConfiguration& prep_;
  std::vector<std::string> names_;
  std::vector<int> columns_;
  std::vector<AxisRange> axes_;
  std::vector<double> lower_, upper_;
  std::unique_ptr<CobwebsPanel> panel_;
};

// Writes the chosen rows of the study's sample, then shows "Total samples: %ld\nSaved samples:
// %ld"; a failed write shows "Write error" instead, one without the memory it needs the box of
// noMemoryToSaveRows. 1 when written.
// The box of a save of chosen rows that cannot get its memory ("Not enough memory to save the
// sample file"); 0.
int noMemoryToSaveRows(QWidget* window, const std::string& path);
int writeSelectedRows(QWidget* window, const PrepConfiguration& prep, const std::vector<int>& rows,
                      const std::string& path);

}  // namespace pyxtar
