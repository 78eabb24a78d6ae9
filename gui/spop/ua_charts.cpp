#include "gui/spop/ua_charts.h"

#include "platform/number_format.h"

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

std::vector<QPointF> uaChartPoints(const UaCurveSets& sets, int function) {
  const UaDataSet& data = uaCurveOf(sets, function);
  if (!data) return {};
  std::vector<QPointF> points;
  points.reserve(data->size() + 1);
  if (function == 1 && sets.withoutSpread && !data->empty()) points.emplace_back(data->front().x(), 0.0);
  points.insert(points.end(), data->begin(), data->end());
  return points;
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

namespace {

// Between half of `most` and `most` steps, the count whose step value prints shortest (the larger
// count on a tie), so that a range of 1 is cut in fifths rather than ninths. (The steps of a range
// past the largest double are finite numbers too.)
int roundSteps(double minimum, double maximum, int most) {
  most = std::max(2, most);
  int best = most;
  std::size_t bestLength = std::string::npos;
  for (int n = most; n >= std::max(2, most / 2); --n) {
    const std::size_t length = formatNumber("%.6g", stepWidth(minimum, maximum, n)).size();
    if (length < bestLength) {
      best = n;
      bestLength = length;
    }
  }
  return best;
}

}  // namespace

void fitUaScales(ChartArea& area, const QRectF& plot, Scale& horizontal, Scale& vertical, int stepPixels) {
  const auto [xmin, xmax, ymin, ymax] = area.fitSeries(plot);
  // The labels at the ends of the axes stay inside the view.
  const QRectF view(0, 0, area.width(), area.height());
  horizontal.labelBounds = view;
  vertical.labelBounds = view;
  horizontal.origin = plot.bottomLeft().toPoint();
  horizontal.length = static_cast<int>(std::lround(plot.width()));
  horizontal.minimum = xmin;
  horizontal.maximum = xmax;
  horizontal.steps = roundSteps(xmin, xmax, static_cast<int>(plot.width() / stepPixels));
  vertical.origin = plot.bottomLeft().toPoint();
  vertical.length = static_cast<int>(std::lround(plot.height()));
  vertical.minimum = ymin;
  vertical.maximum = ymax;
  vertical.steps = roundSteps(ymin, ymax, static_cast<int>(plot.height() / 40));
  area.update();
}

}  // namespace pyxtar
