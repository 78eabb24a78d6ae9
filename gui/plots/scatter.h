#pragma once
// The scattergram: two columns against each other, at most 1000 points picked at random, six
// labels a scale. The sample variant lets the user drag a rectangle over the points and save the
// runs strictly inside it as a sample file; the output variant is a plain picture.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "gui/plots/plot_sources.h"
#include "ui_PScatter.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;

class PScatter : public Panel {
 public:
  explicit PScatter(const PanelArgs& args) : Panel(args, "PScatter") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveImg, close, save)
 protected:
  Ui::PScatter ui;
};

class ScatterPanel : public PScatter {
 public:
  // `selection` null: no rectangle, no saving, no F1 (the output variant).
  ScatterPanel(const PanelArgs& args, const ScatterSource& source, ScatterSelection* selection,
               StageDirectory stage);
  ~ScatterPanel() override;

  void setVariableNames(const std::string& x, const std::string& y);
  // Lays the plot out over the background (the rectangle is not used).
  virtual void drawScatter(QRect rect = {});

  void saveImg(QObject* gadget) override;
  void close(QObject* gadget) override;
  void save(QObject* gadget) override;

  // As the tests read it (pixels of the chart area).
  ChartArea& chartArea() const { return *ui.TeBackground; }
  QRect backgroundBox() const;
  const SeriesChart& points() const { return *points_; }
  QRectF chartBox() const { return points_->boundingBox(); }
  const Scale& xScale() const { return *xScale_; }
  const Scale& yScale() const { return *yScale_; }
  const RectGraphic& selectionRectangle() const { return *selected_; }
  // The value bounds of the rectangle (clipped to the chart box).
  ValueRectangle selectedValues() const;
  bool busy() const { return busy_; }

 protected:
  // The layout follows the chart area's size.
  bool eventFilter(QObject* watched, QEvent* event) override;
  const ScatterSource& source_;

 private:
  void pressed(QPoint at, Qt::MouseButton button);
  void dragged(QPoint at);
  void released(QPoint at, Qt::MouseButton button);
  QRectF spanned(QPointF to) const;
  void relayout();
  void drawForDump(QPainter& painter);

  ScatterSelection* selection_;
  StageDirectory stage_;
  bool busy_ = false;
  bool dragging_ = false;
  bool laidOut_ = false;
  QPointF anchor_;
  RectGraphic* background_ = nullptr;
  SeriesChart* points_ = nullptr;
  Scale* xScale_ = nullptr;
  Scale* yScale_ = nullptr;
  RectGraphic* selected_ = nullptr;
};

// The output scattergram: no rectangle, no save, no F1; laid out before its first show.
class VisualSAScatterPanel : public ScatterPanel {
 public:
  VisualSAScatterPanel(const PanelArgs& args, const ScatterSource& source);
  // The first layout: centred on the screen, the plot laid out over the background.
  void showScatter();
};

// The sample scattergram over two sample columns.
class SampleScatterController : public ScatterSource, public ScatterSelection {
 public:
  SampleScatterController(const PrepConfiguration& prep, int xColumn, int yColumn, QWidget* parent);
  ~SampleScatterController() override;

  void setVariableNames(const std::string& x, const std::string& y);
  // Lays out and shows the window where its rectangle puts it; 1 when closed.
  int run();
  ScatterPanel& panel() { return *panel_; }
  const std::vector<int>& pickedRuns() const { return picked_; }

  AxisRange xAxis() const override { return x_; }
  AxisRange yAxis() const override { return y_; }
  const std::vector<QPointF>& points() const override { return points_; }
  std::vector<std::string> xLabels() const override;
  std::vector<std::string> yLabels() const override;
  int saveSelected(QWidget* window, const ValueRectangle& bounds, const std::string& path) override;

 private:
  const PrepConfiguration& prep_;
  int xColumn_, yColumn_;
  AxisRange x_, y_;
  std::vector<int> picked_;
  std::vector<QPointF> points_;
  std::unique_ptr<ScatterPanel> panel_;
};

// Picks at most 1000 of the runs, gives their value pairs (double precision) and the widened
// ranges of the pairs (the sample and output scattergrams share it).
struct ScatterPoints {
  std::vector<int> runs;
  std::vector<QPointF> points;
  AxisRange x, y;
};
ScatterPoints pickScatterPoints(int runs, const std::function<double(int run)>& xValue,
                                const std::function<double(int run)>& yValue);

}  // namespace pyxtar
