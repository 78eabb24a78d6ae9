#include "gui/spop/ua_charts.h"

#include <algorithm>
#include <cmath>

namespace pyxtar {

const UaDataSet& uaCurveOf(const UaCurveSets& sets, int function) {
  switch (function) {
    case 1: return sets.cumulative;
    case 2: return sets.inverseCumulative;
    default: return sets.frequency;
  }
}

SeriesChart::Kind uaChartKind(int shape) {
  switch (shape) {
    case 0: return SeriesChart::Kind::Stair;
    case 1: return SeriesChart::Kind::Polygon;
    default: return SeriesChart::Kind::Polyline;
  }
}

std::unique_ptr<Scale> makeUaScale(Scale::Orientation orientation, std::string format) {
  auto scale = std::make_unique<Scale>();
  scale->orientation = orientation;
  scale->format = std::move(format);
  scale->substeps = 2;
  return scale;
}

void fitUaScales(ChartArea& area, const QRectF& plot, Scale& horizontal, Scale& vertical, int stepWidth) {
  const auto [xmin, xmax, ymin, ymax] = area.fitSeries(plot);
  horizontal.origin = plot.bottomLeft().toPoint();
  horizontal.length = static_cast<int>(std::lround(plot.width()));
  horizontal.minimum = xmin;
  horizontal.maximum = xmax;
  horizontal.steps = std::max(2, static_cast<int>(plot.width() / stepWidth));
  vertical.origin = plot.bottomLeft().toPoint();
  vertical.length = static_cast<int>(std::lround(plot.height()));
  vertical.minimum = ymin;
  vertical.maximum = ymax;
  vertical.steps = std::max(2, static_cast<int>(plot.height() / 40));
  area.update();
}

}  // namespace pyxtar
