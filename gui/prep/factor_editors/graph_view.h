#pragma once
// Draws a GraphModel on a ChartArea ("boundGraph") with the chart layer: the x scale below and the
// y scale to the left of the plot rectangle (the area less the label margins), the filled curve,
// its gray outline, the dashed reference curve, or diamonds for points. The model is kept, and a
// resize of the area rebuilds the drawing from it.
#include <QObject>
#include <QRectF>

#include "gui/prep/factor_editors/distribution_graph.h"

namespace pyxtar {

class ChartArea;
struct ValueMapping;

class GraphView : public QObject {
 public:
  explicit GraphView(ChartArea* area);
  // Keeps the model and draws it.
  void show(GraphModel model);
  const GraphModel& model() const { return model_; }
  // The plot rectangle in the area's pixels.
  QRectF plotRect() const;
  // The mapping from curve values to the area's pixels.
  ValueMapping mapping() const;
  ChartArea* area() const { return area_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  ChartArea* area_;
  GraphModel model_;
};

}  // namespace pyxtar
