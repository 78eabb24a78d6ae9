#pragma once
// Chart pieces shared by the two uncertainty windows: the curve of a function, the chart kind of a
// drawing shape, the scales and their fit to the plotted values.

#include "gui/framework/chart.h"
#include "gui/spop/ua_controllers.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

// The data set of a function: 0 frequency, 1 cumulative, 2 inverse cumulative.
const UaDataSet& uaCurveOf(const UaCurveSets& sets, int function);
// The points a chart draws of a function: its data set's points (none without a set). The
// cumulative curve of an output without spread starts at (x, 0) before its points (x, 1), so that
// its rise from 0 to 1 at the value is drawn in every shape, as the inverse curve's drop is.
std::vector<QPointF> uaChartPoints(const UaCurveSets& sets, int function);
// The chart of a shape: 0 histogram (stair), 1 area (filled polygon), 2 outline (polyline).
SeriesChart::Kind uaChartKind(int shape);
// A scale with sub-steps, labels printed with `format`.
std::unique_ptr<Scale> makeUaScale(Scale::Orientation orientation, std::string format);
// Fits the charts of the area to the plot rectangle and lays both scales along its left and
// bottom edges over the ranges of the values; a horizontal step is about `stepPixels` pixels.
void fitUaScales(ChartArea& area, const QRectF& plot, Scale& horizontal, Scale& vertical, int stepPixels);

}  // namespace pyxtar
