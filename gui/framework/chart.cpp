#include "gui/framework/chart.h"

#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "platform/number_format.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pyxtar {

// ---- markers and line styles -------------------------------------------------------------------

LineStyle lineStyleFromName(std::string_view name) {
  struct Named {
    const char* name;
    LineStyle style;
  };
  static const Named names[] = {
      {"solid", LineStyle::Solid},         {"dot", LineStyle::Dot},
      {"dash", LineStyle::Dash},           {"dashdot", LineStyle::DashDot},
      {"dashdoubledot", LineStyle::DashDoubleDot}, {"alternate", LineStyle::Alternate},
      {"doubledot", LineStyle::DoubleDot}, {"longdash", LineStyle::LongDash},
  };
  for (const Named& n : names)
    if (name == n.name) return n.style;
  return LineStyle::Solid;
}

std::string lineStyleName(LineStyle style) {
  switch (style) {
    case LineStyle::Solid: return "solid";
    case LineStyle::Dot: return "dot";
    case LineStyle::Dash: return "dash";
    case LineStyle::DashDot: return "dashdot";
    case LineStyle::DashDoubleDot: return "dashdoubledot";
    case LineStyle::Alternate: return "alternate";
    case LineStyle::DoubleDot: return "doubledot";
    case LineStyle::LongDash: return "longdash";
  }
  return "solid";
}

QPen styledPen(const QColor& colour, LineStyle style, qreal width) {
  QPen pen(colour);
  pen.setWidthF(width);
  pen.setCosmetic(width == 0);
  pen.setCapStyle(Qt::FlatCap);
  switch (style) {
    case LineStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case LineStyle::Dot: pen.setDashPattern({1, 3}); break;
    case LineStyle::Dash: pen.setDashPattern({4, 4}); break;
    case LineStyle::DashDot: pen.setDashPattern({4, 3, 1, 3}); break;
    case LineStyle::DashDoubleDot: pen.setDashPattern({4, 3, 1, 3, 1, 3}); break;
    case LineStyle::Alternate: pen.setDashPattern({1, 1}); break;
    case LineStyle::DoubleDot: pen.setDashPattern({1, 2, 1, 5}); break;
    case LineStyle::LongDash: pen.setDashPattern({8, 4}); break;
  }
  return pen;
}

void drawMarker(QPainter& painter, QPointF c, MarkerShape shape, int size, const QColor& colour) {
  painter.save();
  const qreal s = size;
  QPen pen(colour);
  pen.setWidthF(1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QPolygonF diamond({QPointF(c.x(), c.y() - s), QPointF(c.x() + s, c.y()), QPointF(c.x(), c.y() + s),
                     QPointF(c.x() - s, c.y())});
  QRectF square(c.x() - s, c.y() - s, 2 * s, 2 * s);
  switch (shape) {
    case MarkerShape::FilledSquare:
      painter.setBrush(colour);
      [[fallthrough]];
    case MarkerShape::Square: painter.drawRect(square); break;
    case MarkerShape::FilledDiamond:
      painter.setBrush(colour);
      [[fallthrough]];
    case MarkerShape::Diamond: painter.drawPolygon(diamond); break;
    case MarkerShape::FilledCircle:
      painter.setBrush(colour);
      [[fallthrough]];
    case MarkerShape::Circle: painter.drawEllipse(c, s, s); break;
    case MarkerShape::Plus:
      painter.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
      painter.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
      break;
    case MarkerShape::Cross:
      painter.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
      painter.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
      break;
    case MarkerShape::Triangle:
      painter.drawPolygon(QPolygonF(
          {QPointF(c.x(), c.y() - s), QPointF(c.x() + s, c.y() + s), QPointF(c.x() - s, c.y() + s)}));
      break;
  }
  painter.restore();
}

QPixmap markerPicture(MarkerShape shape, int size, const QColor& colour, QSize cellSize, QPoint at) {
  QPixmap picture(cellSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  drawMarker(painter, at, shape, size, colour);
  return picture;
}

SeriesStyle chartSeriesStyle(int index) {
  static const SeriesStyle table[9] = {
      {LineStyle::Solid, MarkerShape::Square},
      {LineStyle::Dot, MarkerShape::Diamond},
      {LineStyle::Dash, MarkerShape::Circle},
      {LineStyle::DashDot, MarkerShape::Plus},
      {LineStyle::DashDoubleDot, MarkerShape::FilledDiamond},
      {LineStyle::Alternate, MarkerShape::FilledSquare},
      {LineStyle::DoubleDot, MarkerShape::FilledCircle},
      {LineStyle::LongDash, MarkerShape::FilledDiamond},
      {LineStyle::Solid, MarkerShape::Triangle},
  };
  return table[((index % 9) + 9) % 9];
}

QColor chartColorA(int index) {
  static const int table[10][3] = {{255, 105, 61}, {138, 43, 226}, {255, 203, 103}, {0, 250, 154},
                                   {255, 123, 202}, {70, 130, 180}, {176, 48, 96},  {77, 185, 255},
                                   {129, 177, 81},  {175, 181, 255}};
  const int* rgb = table[((index % 10) + 10) % 10];
  return colourFromBytes(rgb[0], rgb[1], rgb[2]);
}

QColor chartColorB(int index) {
  static const char* const names[10] = {"Medium Slate Blue", nullptr,        "Dark Green",
                                        "Dark Turquoise",    "Gold",         "Lime Green",
                                        "Medium Orchid",     "Pink",         "Sienna",
                                        "Pale Green"};
  int row = ((index % 10) + 10) % 10;
  if (names[row] == nullptr) return colourFromBytes(225, 58, 62);
  return x11Colour(names[row]);
}

// ---- step labels -------------------------------------------------------------------------------

std::vector<std::string> stepLabels(double minimum, double maximum, int steps, const char* format,
                                    StepArithmetic arithmetic) {
  std::vector<std::string> labels;
  if (steps < 1) steps = 1;
  if (arithmetic == StepArithmetic::SingleAccumulate) {
    float low = static_cast<float>(minimum);
    float step = static_cast<float>((maximum - minimum) / steps);
    float value = low;
    for (int i = 0; i <= steps; ++i) {
      labels.push_back(formatNumber(format, value));
      value += step;
    }
  } else {
    for (int i = 0; i <= steps; ++i)
      labels.push_back(formatNumber(format, minimum + i * (maximum - minimum) / steps));
  }
  return labels;
}

// ---- Scale -------------------------------------------------------------------------------------

std::vector<std::string> Scale::labelTexts() const {
  if (!labels.empty()) return labels;
  return stepLabels(minimum, maximum, steps, format.c_str());
}

int Scale::stepCount() const {
  if (!labels.empty()) return std::max<int>(1, static_cast<int>(labels.size()) - 1);
  return std::max(1, steps);
}

QPointF Scale::stepPoint(int i) const {
  double along = static_cast<double>(length) * i / stepCount();
  if (orientation == Orientation::Horizontal) return QPointF(origin.x() + along, origin.y());
  return QPointF(origin.x(), origin.y() - along);
}

namespace {

// Least room between two labels of a scale.
constexpr double kLabelSpacing = 6;

// Characters after which a label may break onto the next line.
bool breaksAfter(QChar c) { return QStringLiteral(" +-*/,;:=_()|&<>").contains(c); }

}  // namespace

std::vector<std::string> wrapLabel(const std::string& text, double width, int lines, const QFontMetricsF& metrics) {
  const QString whole = toQString(text);
  lines = std::max(1, lines);
  if (metrics.horizontalAdvance(whole) <= width) return {text};
  // Greedy filling: a line takes pieces while it fits; each line starts at a break.
  std::vector<int> starts{0};
  int lineStart = 0, lastBreak = -1;
  for (int i = 0; i < whole.size(); ++i) {
    const int pieceEnd = i + 1;
    // A break after a blank or an operator, or before a time in brackets ("I129" / "[max]").
    if (pieceEnd != whole.size() && !breaksAfter(whole[i]) && whole[pieceEnd] != QChar('[')) continue;
    const QString line = whole.mid(lineStart, pieceEnd - lineStart).trimmed();
    if (metrics.horizontalAdvance(line) > width && lastBreak > lineStart) {
      lineStart = lastBreak;
      starts.push_back(lineStart);
    }
    lastBreak = pieceEnd;
  }
  std::vector<std::string> out;
  const int kept = std::min<int>(lines, static_cast<int>(starts.size()));
  for (int k = 0; k < kept; ++k) {
    // The last line kept takes the rest of the text.
    const int end = k + 1 < kept ? starts[static_cast<std::size_t>(k) + 1] : static_cast<int>(whole.size());
    const int start = starts[static_cast<std::size_t>(k)];
    QString line = whole.mid(start, end - start).trimmed();
    if (metrics.horizontalAdvance(line) > width) line = metrics.elidedText(line, Qt::ElideMiddle, width);
    out.push_back(line.toStdString());
  }
  return out;
}

std::vector<Scale::PlacedLabel> Scale::placedLabels() const { return placedLabels(QFontMetricsF(font)); }

std::vector<Scale::PlacedLabel> Scale::placedLabels(const QFontMetricsF& metrics) const {
  const std::vector<std::string> texts = labelTexts();
  const int n = static_cast<int>(texts.size());
  std::vector<PlacedLabel> out(static_cast<std::size_t>(n));
  const bool horizontal = orientation == Orientation::Horizontal;
  const bool given = !labels.empty();
  const bool bounded = !labelBounds.isEmpty();
  const double gap = stepTick + 2;
  const double lineHeight = metrics.height();
  // Given labels of a horizontal scale share the axis: each has the room of one step.
  const double room = std::max(1.0, static_cast<double>(length) / stepCount() - kLabelSpacing);
  int lines = std::max(1, maxLabelLines);
  if (horizontal && bounded) {
    const double height = side == LabelSide::LeftOrBelow ? labelBounds.bottom() - (origin.y() + gap)
                                                         : (origin.y() - gap) - labelBounds.top();
    lines = std::clamp(static_cast<int>(height / lineHeight), 1, lines);
  }
  // The lines of every label in a room of `width` and `most` lines.
  auto shape = [&](double width, int most) {
    std::vector<std::vector<std::string>> shapes;
    for (const std::string& text : texts)
      shapes.push_back(horizontal && given ? wrapLabel(text, width, most, metrics) : std::vector<std::string>{text});
    return shapes;
  };
  auto charactersShown = [](const std::vector<std::vector<std::string>>& shapes) {
    int count = 0;
    for (const auto& lines : shapes)
      for (const std::string& line : lines) count += static_cast<int>(toQString(line).remove(QChar(0x2026)).size());
    return count;
  };
  std::vector<std::vector<std::string>> shapes = shape(room, lines);
  // Names that lose text side by side alternate between two bands instead, each with the room of
  // two steps, when that shows more of them.
  int bandLines = 0;
  if (horizontal && given && lines >= 2) {
    std::vector<std::vector<std::string>> staggered = shape(2 * room + kLabelSpacing, lines / 2);
    if (charactersShown(staggered) > charactersShown(shapes)) {
      shapes = std::move(staggered);
      bandLines = lines / 2;
    }
  }
  for (int i = 0; i < n; ++i) {
    PlacedLabel& label = out[static_cast<std::size_t>(i)];
    label.full = texts[static_cast<std::size_t>(i)];
    const std::vector<std::string>& shown = shapes[static_cast<std::size_t>(i)];
    label.shortened = shown.size() != 1 || shown.front() != label.full;
    double w = 0;
    for (const std::string& line : shown) {
      w = std::max(w, metrics.horizontalAdvance(toQString(line)));
      label.text += (label.text.empty() ? "" : "\n") + line;
    }
    const double h = lineHeight * static_cast<double>(shown.size());
    const QPointF p = stepPoint(i);
    QRectF box;
    if (horizontal) {
      // In alternating bands every second label stands one band further from the axis.
      const double band = bandLines > 0 && i % 2 == 1 ? bandLines * lineHeight : 0;
      const double y = side == LabelSide::LeftOrBelow ? p.y() + gap + band : p.y() - gap - h - band;
      box = QRectF(p.x() - w / 2, y, w, h);
    } else {
      const double x = side == LabelSide::LeftOrBelow ? p.x() - gap - w : p.x() + gap;
      box = QRectF(x, p.y() - h / 2, w, h);
    }
    if (bounded) {
      // Along the axis a label at an end moves inside the bounds rather than being cut.
      if (horizontal) {
        if (box.right() > labelBounds.right()) box.moveRight(labelBounds.right());
        if (box.left() < labelBounds.left()) box.moveLeft(labelBounds.left());
      } else {
        if (box.bottom() > labelBounds.bottom()) box.moveBottom(labelBounds.bottom());
        if (box.top() < labelBounds.top()) box.moveTop(labelBounds.top());
      }
    }
    label.box = box;
  }
  // Thinning: the smallest k for which every k-th label keeps clear of the next one kept.
  // (The least room is kept along the axis; labels in two bands may touch across it.)
  auto clash = [&](const QRectF& a, const QRectF& b) {
    const double x = horizontal ? kLabelSpacing / 2 : 0;
    const double y = horizontal ? 0 : 0.5;
    return a.adjusted(-x, -y, x, y).intersects(b.adjusted(-x, -y, x, y));
  };
  int every = 1;
  for (; every < n; ++every) {
    bool clear = true;
    int previous = -1;
    for (int i = 0; i < n && clear; i += every) {
      if (out[static_cast<std::size_t>(i)].text.empty()) continue;
      if (previous >= 0 && clash(out[static_cast<std::size_t>(previous)].box, out[static_cast<std::size_t>(i)].box))
        clear = false;
      previous = i;
    }
    if (clear) break;
  }
  for (int i = 0; i < n; ++i) {
    if (i % every == 0) continue;
    PlacedLabel& label = out[static_cast<std::size_t>(i)];
    label.text.clear();
    // A name left out keeps its place for the tooltip; a value is read from its neighbours.
    label.shortened = given && !label.full.empty();
  }
  return out;
}

QRectF Scale::labelBox(int i) const {
  const std::vector<PlacedLabel> placed = placedLabels();
  if (i < 0 || i >= static_cast<int>(placed.size())) return {};
  return placed[static_cast<std::size_t>(i)].box;
}

void Scale::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(QPen(colour, 1));
  painter.setFont(font);
  QPointF end = stepPoint(stepCount());
  painter.drawLine(QPointF(origin), end);
  const bool horizontal = orientation == Orientation::Horizontal;
  // Ticks point towards the labels, as scales usually draw them, unless asked otherwise.
  const double direction = (side == LabelSide::LeftOrBelow ? 1 : -1) * (ticksAwayFromLabels ? -1 : 1);
  auto tick = [&](QPointF p, int size) {
    if (horizontal)
      painter.drawLine(p, QPointF(p.x(), p.y() + direction * size));
    else
      painter.drawLine(p, QPointF(p.x() - direction * size, p.y()));
  };
  const int count = stepCount();
  for (int i = 0; i <= count; ++i) {
    QPointF p = stepPoint(i);
    tick(p, stepTick);
    if (i < count)
      for (int k = 1; k < substeps; ++k) {
        double along = static_cast<double>(length) * (i + static_cast<double>(k) / substeps) / count;
        QPointF q = horizontal ? QPointF(origin.x() + along, origin.y())
                               : QPointF(origin.x(), origin.y() - along);
        tick(q, subTick);
      }
  }
  // Laid out in the device's own metrics, so that a printed page keeps the screen's spacing.
  const QFontMetricsF metrics(font, painter.device());
  for (const PlacedLabel& label : placedLabels(metrics))
    if (!label.text.empty()) {
      if (labelBackground) painter.fillRect(label.box, *labelBackground);
      painter.drawText(label.box, Qt::AlignCenter | Qt::TextDontClip, toQString(label.text));
    }
  painter.restore();
}

QRectF Scale::boundingBox() const {
  QRectF box = QRectF(QPointF(origin), stepPoint(stepCount())).normalized().adjusted(-stepTick, -stepTick, stepTick, stepTick);
  for (const PlacedLabel& label : placedLabels()) box |= label.box;
  return box;
}

std::string Scale::toolTipAt(QPointF point) const {
  if (!visible) return {};
  for (const PlacedLabel& label : placedLabels())
    if (label.shortened && label.box.contains(point)) return label.full;
  return {};
}

// ---- simple graphics ---------------------------------------------------------------------------

void LineGraphic::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(styledPen(colour, style, width));
  painter.drawLine(from, to);
  painter.restore();
}

QRectF LineGraphic::boundingBox() const { return QRectF(from, to).normalized(); }

void PolylineGraphic::draw(QPainter& painter) const {
  if (!visible || points.empty()) return;
  painter.save();
  painter.setPen(styledPen(colour, style, width));
  painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  painter.restore();
}

QRectF PolylineGraphic::boundingBox() const {
  return QPolygonF(QList<QPointF>(points.begin(), points.end())).boundingRect();
}

void RectGraphic::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(QPen(colour, 1));
  painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
  painter.drawRect(rect);
  painter.restore();
}

void MarkerGraphic::draw(QPainter& painter) const {
  if (visible) drawMarker(painter, at, shape, size, colour);
}

QRectF MarkerGraphic::boundingBox() const {
  return QRectF(at.x() - size, at.y() - size, 2 * size, 2 * size);
}

void TextGraphic::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(colour);
  painter.setFont(font);
  QString shown = toQString(text);
  if (elide != Qt::ElideNone) shown = QFontMetricsF(font, painter.device()).elidedText(shown, elide, box.width());
  painter.drawText(box, static_cast<int>(alignment), shown);
  painter.restore();
}

void PictureGraphic::draw(QPainter& painter) const {
  if (visible && !picture.isNull()) painter.drawPixmap(at, picture);
}

QRectF PictureGraphic::boundingBox() const {
  return QRectF(at, picture.isNull() ? QSizeF(1, 1) : QSizeF(picture.size()));
}

// ---- SeriesChart -------------------------------------------------------------------------------

void SeriesChart::setSeries(const std::vector<double>& values) {
  data.clear();
  for (std::size_t q = 0; q < values.size(); ++q)
    data.emplace_back(static_cast<double>(q), values[q]);
}

std::vector<QPointF> SeriesChart::pixels() const {
  std::vector<QPointF> out;
  out.reserve(data.size());
  for (QPointF value : data) out.push_back(mapping.toPixel(value.x(), value.y()));
  return out;
}

void SeriesChart::draw(QPainter& painter) const {
  if (!visible || data.empty()) return;
  std::vector<QPointF> points = pixels();
  painter.save();
  switch (kind) {
    case Kind::Polyline: {
      // A value that is not a number breaks the line: each run of finite points is drawn alone.
      painter.setPen(styledPen(colour, style, width));
      std::size_t start = 0;
      for (std::size_t i = 0; i <= points.size(); ++i) {
        if (i < points.size() && std::isfinite(points[i].x()) && std::isfinite(points[i].y())) continue;
        if (i > start) painter.drawPolyline(points.data() + start, static_cast<int>(i - start));
        start = i + 1;
      }
      break;
    }
    case Kind::Stair: {
      QPolygonF steps;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) steps << QPointF(points[i].x(), points[i - 1].y());
        steps << points[i];
      }
      painter.setPen(styledPen(colour, style, width));
      painter.drawPolyline(steps);
      break;
    }
    case Kind::Polygon: {
      QPolygonF area;
      double base = mapping.oy;  // the value 0
      area << QPointF(points.front().x(), base);
      for (QPointF p : points) area << p;
      area << QPointF(points.back().x(), base);
      painter.setPen(styledPen(colour, style, width));
      painter.setBrush(fill ? *fill : colour);
      painter.drawPolygon(area);
      break;
    }
    case Kind::Scatter:
      for (QPointF p : points)
        if (std::isfinite(p.x()) && std::isfinite(p.y())) drawMarker(painter, p, marker, markerSize, colour);
      break;
  }
  for (std::size_t i = 0; i < marks.size() && i < points.size(); ++i)
    if (marks[i] && std::isfinite(points[i].y())) drawMarker(painter, points[i] + marks[i]->offset, marks[i]->shape, marks[i]->size, marks[i]->colour);
  if (!pointLabels.empty()) {
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < pointLabels.size() && i < points.size(); ++i) {
      const QPointF p = points[i];
      if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || pointLabels[i].empty()) continue;
      painter.drawText(QRectF(p, pointLabelSize), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                       toQString(pointLabels[i]));
    }
  }
  painter.restore();
}

QRectF SeriesChart::boundingBox() const {
  std::vector<QPointF> points = pixels();
  if (points.empty()) return QRectF(mapping.ox, mapping.oy, 1, 1);
  double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (QPointF p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  double widen = kind == Kind::Scatter ? markerSize : 0;
  return QRectF(left - widen, top - widen, std::max(1.0, right - left + 2 * widen),
                std::max(1.0, bottom - top + 2 * widen));
}

// ---- PieChart ----------------------------------------------------------------------------------

std::pair<double, double> PieChart::sliceAngles(int i) const {
  double total = 0;
  for (double v : values)
    if (v > 0 && std::isfinite(v)) total += v;
  double angle = startAngle;
  for (int k = 0; k < static_cast<int>(values.size()); ++k) {
    double v = values[k];
    double sweep = (total > 0 && v > 0 && std::isfinite(v)) ? range * v / total : 0;
    if (k == i) return {angle, sweep};
    angle += sweep;
  }
  return {angle, 0};
}

void PieChart::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(QPen(outline, 1));
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    auto [start, sweep] = sliceAngles(i);
    if (sweep <= 0) continue;
    QColor colour = i < static_cast<int>(colours.size()) ? colours[i] : QColor(Qt::gray);
    painter.setBrush(colour);
    painter.drawPie(box, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(sweep * 16)));
  }
  painter.restore();
}

// ---- Legend ------------------------------------------------------------------------------------

QRectF Legend::entryBox(int i) const {
  if (i < 0 || i >= static_cast<int>(entries.size())) return {};
  QFontMetricsF metrics(font);
  double width = sampleWidth + 4 + metrics.horizontalAdvance(toQString(entries[i].label));
  if (maxWidth > 0) width = std::min(width, maxWidth);
  return QRectF(origin.x(), origin.y() + static_cast<double>(i) * rowHeight, width, rowHeight);
}

int Legend::hitTest(QPointF point) const {
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    QRectF box = entryBox(i);
    if (point.x() > box.left() && point.x() < box.right() && point.y() > box.top() &&
        point.y() < box.bottom())
      return i;
  }
  return -1;
}

void Legend::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setFont(font);
  const QFontMetricsF metrics(font, painter.device());
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const Entry& entry = entries[i];
    QRectF box = entryBox(i);
    QPointF middle(box.left() + sampleWidth / 2.0, box.center().y());
    switch (entry.sample) {
      case Entry::Sample::Line:
        painter.setPen(styledPen(entry.colour, entry.style, 2));
        painter.drawLine(QPointF(box.left() + 2, middle.y()), QPointF(box.left() + sampleWidth - 2, middle.y()));
        break;
      case Entry::Sample::Marker:
        drawMarker(painter, middle, entry.marker, entry.markerSize, entry.colour);
        break;
      case Entry::Sample::Box:
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(entry.colour);
        painter.drawRect(QRectF(box.left() + 4, box.top() + 3, sampleWidth - 8, rowHeight - 6));
        break;
    }
    painter.setPen(Qt::black);
    const QRectF textBox(box.left() + sampleWidth + 4, box.top(), std::max(0.0, box.width() - sampleWidth - 4), rowHeight);
    QString label = toQString(entry.label);
    if (maxWidth > 0 && metrics.horizontalAdvance(label) > textBox.width())
      label = metrics.elidedText(label, Qt::ElideMiddle, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label);
  }
  painter.restore();
}

QRectF Legend::boundingBox() const {
  QRectF box;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) box |= entryBox(i);
  return box;
}

std::string Legend::toolTipAt(QPointF point) const {
  if (!visible || maxWidth <= 0) return {};
  const int i = hitTest(point);
  if (i < 0) return {};
  const Entry& entry = entries[static_cast<std::size_t>(i)];
  const double natural = sampleWidth + 4 + QFontMetricsF(font).horizontalAdvance(toQString(entry.label));
  return natural > maxWidth ? entry.label : std::string();
}

// ---- GraphicSet and ChartArea ------------------------------------------------------------------

std::unique_ptr<Graphic> GraphicSet::take(const Graphic* graphic) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->get() == graphic) {
      std::unique_ptr<Graphic> out = std::move(*it);
      items_.erase(it);
      return out;
    }
  return nullptr;
}

Graphic* GraphicSet::find(std::string_view name) const {
  for (const auto& item : items_)
    if (item->name == name) return item.get();
  return nullptr;
}

void GraphicSet::draw(QPainter& painter) const {
  if (!visible) return;
  for (const auto& item : items_) item->draw(painter);
}

QRectF GraphicSet::boundingBox() const {
  QRectF box;
  for (const auto& item : items_) box |= item->boundingBox();
  return box;
}

std::string GraphicSet::toolTipAt(QPointF point) const {
  if (!visible) return {};
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->visible) {
      std::string tip = (*it)->toolTipAt(point);
      if (!tip.empty()) return tip;
    }
  return {};
}

ChartArea::ChartArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ChartArea::setBackground(const QColor& colour) {
  background_ = colour;
  update();
}

std::array<double, 4> ChartArea::fitSeries(const QRectF& plotArea) {
  bool any = false;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::vector<SeriesChart*> charts;
  for (std::size_t i = 0; i < graphics_.size(); ++i)
    if (auto* chart = dynamic_cast<SeriesChart*>(graphics_.at(i))) {
      charts.push_back(chart);
      for (QPointF v : chart->data) {
        if (!std::isfinite(v.x()) || !std::isfinite(v.y())) continue;
        if (!any) {
          xmin = xmax = v.x();
          ymin = ymax = v.y();
          any = true;
        }
        xmin = std::min(xmin, v.x());
        xmax = std::max(xmax, v.x());
        ymin = std::min(ymin, v.y());
        ymax = std::max(ymax, v.y());
      }
    }
  ymin = std::min(ymin, 0.0);
  if (xmax <= xmin) xmax = xmin + 1;
  if (ymax <= ymin) ymax = ymin + 1;
  ValueMapping mapping;
  mapping.fx = plotArea.width() / (xmax - xmin);
  mapping.fy = plotArea.height() / (ymax - ymin);
  mapping.ox = plotArea.left() - xmin * mapping.fx;
  mapping.oy = plotArea.bottom() + ymin * mapping.fy;
  for (SeriesChart* chart : charts) chart->mapping = mapping;
  update();
  return {xmin, xmax, ymin, ymax};
}

void ChartArea::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->position().toPoint(), event->button());
}

void ChartArea::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) emit dragged(event->position().toPoint(), event->buttons());
}

void ChartArea::mouseReleaseEvent(QMouseEvent* event) {
  emit released(event->position().toPoint(), event->button(), event->modifiers(), event->buttons());
}

void setMatrixMarker(Matrix& matrix, int column, int row, MarkerShape shape, int size,
                     const QColor& colour, QPoint at) {
  matrix.setLabel(column, row, "");
  QSize cell(std::max(matrix.columnWidth(column), at.x() + size + 1),
             std::max(matrix.rowHeight(row), at.y() + size + 1));
  matrix.setCellPicture(column, row, markerPicture(shape, size, colour, cell, at));
  matrix.setCellEditable(column, row, false);
}

bool ChartArea::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const std::string tip = graphics_.toolTipAt(help->pos());
  if (tip.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), toQString(tip), this);
  }
  return true;
}

void ChartArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  graphics_.draw(painter);
}

}  // namespace pyxtar
