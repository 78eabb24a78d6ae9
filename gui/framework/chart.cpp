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
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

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

double stepWidth(double minimum, double maximum, int steps) {
  steps = std::max(1, steps);
  const double range = maximum - minimum;
  // A range past the largest double (ends of both signs near it) is divided in parts, which fit
  // from two steps on.
  if (std::isfinite(range) || !std::isfinite(minimum) || !std::isfinite(maximum)) return range / steps;
  return maximum / steps - minimum / steps;
}

namespace {

// Whether a and b lie within `share` of a step of `steps` from minimum to maximum of each other.
// Where their difference or the step exceeds the doubles, both are taken in halves, which fit.
bool withinShareOfStep(double a, double b, double share, double minimum, double maximum, int steps) {
  steps = std::max(1, steps);
  const double distance = std::fabs(a - b);
  const double step = std::fabs(stepWidth(minimum, maximum, steps));
  if (std::isfinite(distance) && std::isfinite(step)) return distance <= share * step;
  return std::fabs(a / 2 - b / 2) <= share * (std::fabs(maximum / 2 - minimum / 2) / steps);
}

}  // namespace

double stepValue(double minimum, double maximum, int steps, int i) {
  steps = std::max(1, steps);
  if (i >= steps) return maximum;
  const double range = maximum - minimum;
  const double step = stepWidth(minimum, maximum, steps);
  double value = 0;
  if (std::isfinite(range) || !std::isfinite(minimum) || !std::isfinite(maximum)) {
    // The range times i, divided once, is the nearer value; near the largest double that product
    // exceeds the doubles, and the step is taken first.
    value = minimum + (std::isfinite(range * i) ? range * i / steps : step * i);
  } else {
    // The range exceeds the doubles: the same in halves of the values (exact at that size), whose
    // range fits, and doubled back (the value lies between the ends).
    const double half = maximum / 2 - minimum / 2;
    value = 2 * (minimum / 2 + (std::isfinite(half * i) ? half * i / steps : half / steps * i));
  }
  const bool nearZero = std::isfinite(step) ? std::fabs(value) < 1e-9 * std::fabs(step)
                                            : std::fabs(value / 2) < 1e-9 * std::fabs(maximum / 2 - minimum / 2) / steps;
  return nearZero ? 0.0 : value;
}

std::optional<double> labelNumber(const std::string& text) { return parseNumber(text); }

namespace {

// The longest text of a "%.17g" label ("-1.2345678901234567e-308").
constexpr std::size_t kLongestLabel = 24;

// Whether `format` states every value to within the tolerance and tells neighbours apart, in
// texts no longer than a "%.17g" label (a fixed-point format prints hundreds of digits for 1e300).
bool statesEveryValue(double minimum, double maximum, int steps, const char* format) {
  std::string previous;
  for (int i = 0; i <= steps; ++i) {
    const double value = stepValue(minimum, maximum, steps, i);
    const std::string text = formatNumber(format, value);
    if (text.size() > kLongestLabel) return false;
    const std::optional<double> stated = labelNumber(text);
    if (!stated || !withinShareOfStep(*stated, value, kLabelTolerance, minimum, maximum, steps)) return false;
    if (i > 0 && text == previous) return false;
    previous = text;
  }
  return true;
}

}  // namespace

std::string stepLabelFormat(double minimum, double maximum, int steps, const std::string& preferred) {
  steps = std::max(1, steps);
  if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(maximum != minimum)) return preferred;
  if (statesEveryValue(minimum, maximum, steps, preferred.c_str())) return preferred;
  for (int digits = 1; digits <= 17; ++digits) {
    const std::string format = "%." + std::to_string(digits) + "g";
    if (statesEveryValue(minimum, maximum, steps, format.c_str())) return format;
  }
  return "%.17g";
}

namespace {

// Whether a label's number states a value exactly: to within a billionth of a step, beyond the
// rounding of the doubles at the range's ends.
bool statesExactly(double stated, double value, double minimum, double maximum, int steps) {
  steps = std::max(1, steps);
  const double rounding = 1e-15 * std::max(std::fabs(minimum), std::fabs(maximum));
  const double distance = std::fabs(stated - value);
  const double step = std::fabs(stepWidth(minimum, maximum, steps));
  if (std::isfinite(distance) && std::isfinite(step)) return distance <= 1e-9 * step + rounding;
  // In halves where the difference or the step exceeds the doubles.
  return std::fabs(stated / 2 - value / 2) <= 1e-9 * (std::fabs(maximum / 2 - minimum / 2) / steps) + rounding / 2;
}

// `format` with `more` digits of precision added ("%.1f" gives "%.2f", "%7.3g" "%7.4g", "%g"
// "%.7g"); none when it is not a single f, e or g conversion.
std::optional<std::string> morePrecise(const std::string& format, int more) {
  const std::size_t percent = format.find('%');
  if (percent == std::string::npos) return std::nullopt;
  auto digit = [&](std::size_t at) { return at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])); };
  std::size_t at = percent + 1;
  while (at < format.size() && std::strchr("-+ #0", format[at]) != nullptr) ++at;
  while (digit(at)) ++at;
  const std::size_t precisionAt = at;
  int precision = 6;
  if (at < format.size() && format[at] == '.') {
    const std::size_t from = ++at;
    while (digit(at)) ++at;
    precision = at > from ? std::stoi(format.substr(from, at - from)) : 0;
  }
  if (at >= format.size() || std::strchr("fFeEgG", format[at]) == nullptr) return std::nullopt;
  if (format.find('%', at) != std::string::npos) return std::nullopt;
  return format.substr(0, precisionAt) + "." + std::to_string(precision + more) + format.substr(at);
}

// The formats of labels that state their values exactly, tried in turn: the labels' own format
// (which states each value to within the tolerance), then with one and two digits more.
std::vector<std::string> exactFormats(double minimum, double maximum, int steps, const std::string& preferred) {
  const std::string approximate = stepLabelFormat(minimum, maximum, steps, preferred);
  std::vector<std::string> formats{approximate};
  for (int more = 1; more <= 2; ++more)
    if (std::optional<std::string> format = morePrecise(approximate, more)) formats.push_back(*format);
  return formats;
}

}  // namespace

std::vector<std::string> stepLabels(double minimum, double maximum, int steps, const char* format) {
  std::vector<std::string> labels;
  if (steps < 1) steps = 1;
  const std::string chosen = stepLabelFormat(minimum, maximum, steps, format);
  for (int i = 0; i <= steps; ++i)
    labels.push_back(formatNumber(chosen.c_str(), stepValue(minimum, maximum, steps, i)));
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

namespace {

constexpr char32_t kEllipsis = U'\u2026';

// Parts of a name to keep, [from, to) each.
using KeptParts = std::vector<std::pair<int, int>>;

// The characters [0, head), the kept parts and [size - tail, size) of a name, an ellipsis for each
// run of characters left out.
QString keptText(const std::u32string& name, int head, const KeptParts& parts, int tail) {
  const int size = static_cast<int>(name.size());
  std::u32string out;
  bool gap = false;
  for (int i = 0; i < size; ++i) {
    bool kept = i < head || i >= size - tail;
    for (const auto& [from, to] : parts) kept = kept || (i >= from && i < to);
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap) out += kEllipsis;
    gap = false;
    out += name[static_cast<std::size_t>(i)];
  }
  if (gap) out += kEllipsis;
  return QString::fromStdU32String(out);
}

// The shortened text of a name keeping the given parts: its start, then its end, grow while the
// text fits (by turns without parts to keep; with parts, the start first up to the first part).
// Whether the text fits.
std::pair<QString, bool> shortenedText(const std::u32string& name, const KeptParts& parts,
                                       const std::function<bool(const QString&)>& fits) {
  const int size = static_cast<int>(name.size());
  int headMost = size, tailMost = size;
  for (const auto& [from, to] : parts) {
    headMost = std::min(headMost, from);
    tailMost = std::min(tailMost, size - to);
  }
  int head = 0, tail = 0;
  auto text = [&](int h, int t) { return keptText(name, h, parts, t); };
  for (bool grew = true; grew;) {
    grew = false;
    // A text keeping every character is the name itself, which does not fit.
    if (head < headMost && head + 1 + tail < size && fits(text(head + 1, tail))) {
      ++head;
      grew = true;
      if (!parts.empty()) continue;
    }
    if (tail < tailMost && head + tail + 1 < size && fits(text(head, tail + 1))) {
      ++tail;
      grew = true;
    }
  }
  const QString shown = text(head, tail);
  return {shown, fits(shown)};
}

// How `name` differs from `other`: the first character that differs from the start, the last
// that differs from the end (-1 for none: `name` is `other`'s start or end), and the whole part
// between them (around the place of the missing characters when `name` is `other` with a part
// left out).
struct Difference {
  int first = -1;
  int last = -1;
  std::pair<int, int> part;
};

Difference differenceFrom(const std::u32string& name, const std::u32string& other) {
  const std::size_t shorter = std::min(name.size(), other.size());
  std::size_t prefix = 0;
  while (prefix < shorter && name[prefix] == other[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter && name[name.size() - 1 - suffix] == other[other.size() - 1 - suffix]) ++suffix;
  Difference d;
  if (prefix < name.size()) d.first = static_cast<int>(prefix);
  if (suffix < name.size()) d.last = static_cast<int>(name.size() - 1 - suffix);
  const std::size_t between = std::min(suffix, shorter - prefix);
  int from = static_cast<int>(prefix);
  int to = static_cast<int>(name.size() - between);
  if (from >= to) {
    // Nothing of its own: keep the characters on both sides of the gap, so no ellipsis stands there.
    from = std::max(0, from - 1);
    to = std::min(static_cast<int>(name.size()), from + 2);
  }
  d.part = {from, to};
  return d;
}

}  // namespace

std::vector<std::string> distinctShortNames(const std::vector<std::string>& names,
                                            const std::function<bool(const QString&)>& fits) {
  const std::size_t n = names.size();
  std::vector<std::u32string> characters(n);
  std::vector<QString> texts(n);
  // Whole: the name itself (it fits, or nothing shorter told it apart).
  std::vector<bool> whole(n, false);
  std::vector<int> stuck(n, 0);
  std::vector<std::vector<std::size_t>> against(n);  // the names each one must be told apart from
  for (std::size_t i = 0; i < n; ++i) {
    const QString name = toQString(names[i]);
    characters[i] = name.toStdU32String();
    whole[i] = fits(name);
    texts[i] = whole[i] ? name : shortenedText(characters[i], {}, fits).first;
  }
  // Each round, every name that shows like another keeps the part in which it differs from the
  // names it met so far when that fits, else the characters that first and last differ. A name
  // whose text cannot change leaves the change to the others once, then is shown whole: so the
  // rounds end, with no two different names alike.
  for (std::size_t round = 0; round <= 2 * n * n + 2; ++round) {
    std::map<QString, std::vector<std::size_t>> byText;
    for (std::size_t i = 0; i < n; ++i) byText[texts[i]].push_back(i);
    std::vector<bool> clashes(n, false);
    for (const auto& [text, group] : byText)
      for (std::size_t i : group)
        for (std::size_t j : group) {
          if (names[i] == names[j]) continue;
          clashes[i] = true;
          if (std::find(against[i].begin(), against[i].end(), j) == against[i].end()) against[i].push_back(j);
        }
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!clashes[i] || whole[i]) continue;
      changed = true;
      std::pair<int, int> part{static_cast<int>(characters[i].size()), 0};
      KeptParts marks;
      for (std::size_t j : against[i]) {
        const Difference d = differenceFrom(characters[i], characters[j]);
        part = {std::min(part.first, d.part.first), std::max(part.second, d.part.second)};
        for (int at : {d.first, d.last})
          if (at >= 0) marks.emplace_back(at, at + 1);
      }
      auto [text, fitting] = shortenedText(characters[i], {part}, fits);
      if (!fitting && !marks.empty()) text = shortenedText(characters[i], marks, fits).first;
      if (text != texts[i]) {
        texts[i] = text;
        stuck[i] = 0;
      } else if (++stuck[i] >= 2) {
        whole[i] = true;
        texts[i] = toQString(names[i]);
      }
    }
    if (!changed) break;
  }
  std::vector<std::string> out;
  out.reserve(n);
  for (const QString& text : texts) out.push_back(text.toStdString());
  return out;
}

std::vector<std::string> distinctShortNames(const std::vector<std::string>& names, double width,
                                            const QFontMetricsF& metrics) {
  return distinctShortNames(names, [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; });
}

namespace {

// The lines of a text broken greedily: a line takes pieces while it fits; each line starts at a
// break (after a blank or an operator, or before a time in brackets: "I129" / "[max]").
std::vector<QString> brokenLines(const QString& whole, double width, const QFontMetricsF& metrics) {
  std::vector<int> starts{0};
  int lineStart = 0, lastBreak = -1;
  for (int i = 0; i < whole.size(); ++i) {
    const int pieceEnd = i + 1;
    if (pieceEnd != whole.size() && !breaksAfter(whole[i]) && whole[pieceEnd] != QChar('[')) continue;
    const QString line = whole.mid(lineStart, pieceEnd - lineStart).trimmed();
    if (metrics.horizontalAdvance(line) > width && lastBreak > lineStart) {
      lineStart = lastBreak;
      starts.push_back(lineStart);
    }
    lastBreak = pieceEnd;
  }
  std::vector<QString> out;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int end = k + 1 < starts.size() ? starts[k + 1] : static_cast<int>(whole.size());
    out.push_back(whole.mid(starts[k], end - starts[k]).trimmed());
  }
  return out;
}

// The lines of a text in at most `lines` lines no wider than `width`; none when it needs more.
std::optional<std::vector<QString>> wrappedWhole(const QString& text, double width, int lines,
                                                 const QFontMetricsF& metrics) {
  if (metrics.horizontalAdvance(text) <= width) return std::vector<QString>{text};
  std::vector<QString> broken = brokenLines(text, width, metrics);
  if (static_cast<int>(broken.size()) > lines) return std::nullopt;
  for (const QString& line : broken)
    if (metrics.horizontalAdvance(line) > width) return std::nullopt;
  return broken;
}

}  // namespace

namespace {

// wrapLabels, counting the labels that take more room than given to be told apart.
std::vector<std::vector<std::string>> wrappedLabels(const std::vector<std::string>& texts, double width, int lines,
                                                    const QFontMetricsF& metrics, int& overflowing) {
  overflowing = 0;
  lines = std::max(1, lines);
  const std::vector<std::string> shown = distinctShortNames(
      texts, [&](const QString& text) { return wrappedWhole(text, width, lines, metrics).has_value(); });
  std::vector<std::vector<std::string>> out;
  for (const std::string& text : shown) {
    const QString label = toQString(text);
    std::vector<QString> broken;
    if (std::optional<std::vector<QString>> wrapped = wrappedWhole(label, width, lines, metrics)) {
      broken = std::move(*wrapped);
    } else {
      // Wider than the room (it tells this name apart): whole, the last line taking the rest.
      ++overflowing;
      broken = brokenLines(label, width, metrics);
      while (static_cast<int>(broken.size()) > lines) {
        const QString last = broken.back();
        broken.pop_back();
        broken.back() += (broken.back().endsWith(' ') ? "" : " ") + last;
      }
    }
    std::vector<std::string> lineTexts;
    for (const QString& line : broken) lineTexts.push_back(line.toStdString());
    out.push_back(std::move(lineTexts));
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> wrapLabels(const std::vector<std::string>& texts, double width, int lines,
                                                 const QFontMetricsF& metrics) {
  int overflowing = 0;
  return wrappedLabels(texts, width, lines, metrics, overflowing);
}

std::vector<std::string> wrapLabel(const std::string& text, double width, int lines, const QFontMetricsF& metrics) {
  return wrapLabels({text}, width, lines, metrics).front();
}

std::vector<Scale::PlacedLabel> Scale::placedLabels() const { return placedLabels(QFontMetricsF(font)); }

std::vector<Scale::PlacedLabel> Scale::placedLabels(const QFontMetricsF& metrics) const {
  const std::vector<std::string> texts = labelTexts();
  const int n = static_cast<int>(texts.size());
  std::vector<PlacedLabel> out(static_cast<std::size_t>(n));
  const bool horizontal = orientation == Orientation::Horizontal;
  // Given names may wrap and be shortened; values never are.
  const bool given = !labels.empty() && !givenValues;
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
  // The lines of every label in a room of `width` and `most` lines, and how many labels take
  // more room than that to be told apart.
  auto shape = [&](double width, int most, int& overflowing) {
    std::vector<std::vector<std::string>> shapes;
    overflowing = 0;
    if (horizontal && given) return wrappedLabels(texts, width, most, metrics, overflowing);
    for (const std::string& text : texts) shapes.push_back({text});
    return shapes;
  };
  auto charactersShown = [](const std::vector<std::vector<std::string>>& shapes) {
    int count = 0;
    for (const auto& lines : shapes)
      for (const std::string& line : lines) count += static_cast<int>(toQString(line).remove(QChar(0x2026)).size());
    return count;
  };
  int overflowing = 0;
  std::vector<std::vector<std::string>> shapes = shape(room, lines, overflowing);
  // Names that lose text side by side alternate between two bands instead, each with the room of
  // two steps, when that tells more of them apart within their room, or shows more of them.
  int bandLines = 0;
  if (horizontal && given && lines >= 2) {
    int staggeredOverflowing = 0;
    std::vector<std::vector<std::string>> staggered =
        shape(2 * room + kLabelSpacing, lines / 2, staggeredOverflowing);
    if (staggeredOverflowing < overflowing ||
        (staggeredOverflowing == overflowing && charactersShown(staggered) > charactersShown(shapes))) {
      shapes = std::move(staggered);
      bandLines = lines / 2;
    }
  }
  // Label i showing the lines `shown` of its text `label.full`, at its tick.
  auto place = [&](int i, const std::vector<std::string>& shown, PlacedLabel& label) {
    label.shortened = shown.size() != 1 || shown.front() != label.full;
    label.text.clear();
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
  };
  for (int i = 0; i < n; ++i) {
    PlacedLabel& label = out[static_cast<std::size_t>(i)];
    label.full = texts[static_cast<std::size_t>(i)];
    place(i, shapes[static_cast<std::size_t>(i)], label);
  }
  // Whether every k-th label keeps clear of the next one kept. (The least room is kept along the
  // axis; labels in two bands may touch across it.)
  auto clash = [&](const QRectF& a, const QRectF& b) {
    const double x = horizontal ? kLabelSpacing / 2 : 0;
    const double y = horizontal ? 0 : 0.5;
    return a.adjusted(-x, -y, x, y).intersects(b.adjusted(-x, -y, x, y));
  };
  auto clear = [&](const std::vector<PlacedLabel>& set, int every) {
    int previous = -1;
    for (int i = 0; i < n; i += every) {
      if (set[static_cast<std::size_t>(i)].text.empty()) continue;
      if (previous >= 0 && clash(set[static_cast<std::size_t>(previous)].box, set[static_cast<std::size_t>(i)].box))
        return false;
      previous = i;
    }
    return true;
  };
  // Every k-th computed label stating its value exactly, when such labels keep clear of each other
  // and whole inside the bounds: the labels' format, else one or two digits more.
  auto exactly = [&](int every) -> std::optional<std::vector<PlacedLabel>> {
    const int steps = stepCount();
    if (!labels.empty() || !std::isfinite(minimum) || !std::isfinite(maximum) || !(maximum != minimum)) return std::nullopt;
    for (const std::string& chosen : exactFormats(minimum, maximum, steps, format)) {
      std::vector<PlacedLabel> set = out;
      bool exact = true;
      for (int i = 0; i < n && exact; i += every) {
        const double value = stepValue(minimum, maximum, steps, i);
        PlacedLabel& label = set[static_cast<std::size_t>(i)];
        label.full = formatNumber(chosen.c_str(), value);
        const std::optional<double> stated = labelNumber(label.full);
        exact = stated && statesExactly(*stated, value, minimum, maximum, steps);
        place(i, {label.full}, label);
      }
      if (!exact) continue;
      // More digits only take more room.
      if (!clear(set, every)) return std::nullopt;
      for (int i = 0; i < n && bounded; i += every)
        if (!labelBounds.contains(set[static_cast<std::size_t>(i)].box)) return std::nullopt;
      return set;
    }
    return std::nullopt;
  };
  // Thinning: the smallest k for which every k-th label keeps clear of the next one kept. Labels
  // stating their values exactly take the place of the others where they fit, unless that keeps
  // fewer than half as many labels.
  int every = 1;
  while (every < n && !clear(out, every)) ++every;
  const int kept = (n - 1) / every + 1;
  for (int k = 1; k < n && 2 * ((n - 1) / k + 1) >= kept; ++k)
    if (std::optional<std::vector<PlacedLabel>> exact = exactly(k)) {
      out = std::move(*exact);
      every = k;
      break;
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

std::pair<double, double> Scale::endLabelReach() const {
  const QFontMetricsF metrics(font);
  const bool horizontal = orientation == Orientation::Horizontal;
  const std::vector<std::string> texts = labelTexts();
  const int steps = stepCount();
  auto reach = [&](int i) {
    if (i >= static_cast<int>(texts.size())) return 0.0;
    std::vector<std::string> choices{texts[static_cast<std::size_t>(i)]};
    if (labels.empty())
      for (const std::string& exact : exactFormats(minimum, maximum, steps, format))
        choices.push_back(formatNumber(exact.c_str(), stepValue(minimum, maximum, steps, i)));
    double most = 0;
    for (const std::string& text : choices)
      most = std::max(most, horizontal ? metrics.horizontalAdvance(toQString(text)) / 2 : metrics.height() / 2);
    return most;
  };
  return {reach(0), reach(steps)};
}

double Scale::widestLabel() const {
  const QFontMetricsF metrics(font);
  double widest = 0;
  if (labels.empty()) {
    for (const PlacedLabel& label : placedLabels(metrics))
      if (!label.text.empty()) widest = std::max(widest, metrics.horizontalAdvance(toQString(label.text)));
    return widest;
  }
  for (const std::string& text : labelTexts()) widest = std::max(widest, metrics.horizontalAdvance(toQString(text)));
  return widest;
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
  painter.restore();
  if (drawsLabels) drawLabels(painter);
}

void Scale::drawLabels(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(QPen(colour, 1));
  painter.setFont(font);
  // Laid out in the device's own metrics, so that a printed page keeps the screen's spacing.
  const QFontMetricsF metrics(font, painter.device());
  for (const PlacedLabel& label : placedLabels(metrics))
    if (!label.text.empty()) painter.drawText(label.box, Qt::AlignCenter | Qt::TextDontClip, toQString(label.text));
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

std::string TextGraphic::shownText(const QFontMetricsF& metrics) const {
  if (elide == Qt::ElideNone || metrics.horizontalAdvance(toQString(text)) <= box.width()) return text;
  if (elide != Qt::ElideMiddle) return metrics.elidedText(toQString(text), elide, box.width()).toStdString();
  std::vector<std::string> names = group;
  auto own = std::find(names.begin(), names.end(), text);
  if (own == names.end()) own = names.insert(names.end(), text);
  const auto index = own - names.begin();
  return distinctShortNames(names, box.width(), metrics)[static_cast<std::size_t>(index)];
}

void TextGraphic::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setPen(colour);
  painter.setFont(font);
  const QString shown = toQString(shownText(QFontMetricsF(font, painter.device())));
  // A text that tells its name apart only when wider than the box is drawn whole.
  painter.drawText(box, static_cast<int>(alignment) | (elide != Qt::ElideNone ? Qt::TextDontClip : 0), shown);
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
  if (drawsPointLabels && !pointLabels.empty()) {
    PointLabels own;
    own.charts = {this};
    own.font = painter.font();
    own.draw(painter);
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

namespace {

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = QPointF::dotProduct(d, d);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
  const QPointF nearest = a + t * d;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

bool finitePixel(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

bool SeriesChart::covers(QPointF pixel, double reach) const {
  if (!visible || data.empty()) return false;
  const std::vector<QPointF> points = pixels();
  const double base = mapping.oy;  // the value 0
  auto near = [&](QPointF a, QPointF b) {
    return finitePixel(a) && finitePixel(b) && distanceToSegment(pixel, a, b) <= reach;
  };
  auto between = [](double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  switch (kind) {
    case Kind::Polyline:
      if (points.size() == 1) return near(points[0], points[0]);
      for (std::size_t i = 1; i < points.size(); ++i)
        if (near(points[i - 1], points[i])) return true;
      return false;
    case Kind::Stair:
      for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p = points[i];
        if (!finitePixel(p)) continue;
        if (i + 1 < points.size() && finitePixel(points[i + 1])) {
          const QPointF corner(points[i + 1].x(), p.y());
          // The step, the rise to the next one, and the bar below the step.
          if (near(p, corner) || near(corner, points[i + 1])) return true;
          if (between(pixel.x(), p.x(), corner.x()) && between(pixel.y(), p.y(), base)) return true;
        } else if (near(p, p)) {
          return true;
        }
      }
      return false;
    case Kind::Polygon: {
      QPolygonF area;
      area << QPointF(points.front().x(), base);
      for (QPointF p : points)
        if (finitePixel(p)) area << p;
      area << QPointF(points.back().x(), base);
      if (area.containsPoint(pixel, Qt::OddEvenFill)) return true;
      for (int i = 1; i < area.size(); ++i)
        if (near(area[i - 1], area[i])) return true;
      return false;
    }
    case Kind::Scatter:
      for (QPointF p : points)
        if (finitePixel(p) && std::abs(pixel.x() - p.x()) <= markerSize + reach &&
            std::abs(pixel.y() - p.y()) <= markerSize + reach)
          return true;
      return false;
  }
  return false;
}

// ---- PointLabels -------------------------------------------------------------------------------

namespace {

bool drawnPoint(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// The pixels a chart's marker of `size` covers at a point, its pen included; a chart without
// markers covers its point.
QRectF markerCover(const SeriesChart& chart, QPointF centre) {
  const double reach = chart.kind == SeriesChart::Kind::Scatter ? chart.markerSize + 1.0 : 1.0;
  return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
}

// Room kept between a label and what it must not cover.
constexpr double kLabelClearance = 1;
// Farthest a label moves from its point, in steps of this many pixels.
constexpr int kLabelSearchSteps = 16;
constexpr double kLabelSearchStep = 4;

}  // namespace

std::vector<QRectF> PointLabels::markerBoxes() const {
  std::vector<QRectF> boxes;
  for (const SeriesChart* chart : charts) {
    if (chart == nullptr || !chart->visible) continue;
    for (QPointF p : chart->pixels())
      if (drawnPoint(p)) boxes.push_back(markerCover(*chart, p));
  }
  return boxes;
}

std::vector<PointLabels::Placed> PointLabels::placed() const { return placed(QFontMetricsF(font)); }

std::vector<PointLabels::Placed> PointLabels::placed(const QFontMetricsF& metrics) const {
  // What the layout is made from; the last layout serves while that stays the same.
  auto layout = std::make_shared<Layout>();
  for (const SeriesChart* chart : charts) {
    if (chart == nullptr || !chart->visible) continue;
    const std::vector<QPointF> pixels = chart->pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i)
      layout->points.emplace_back(pixels[i], i < chart->pointLabels.size() ? chart->pointLabels[i] : std::string());
  }
  layout->markers = markerBoxes();
  layout->bounds = bounds;
  layout->maxWidth = maxWidth;
  layout->font = font.toString();
  layout->lineHeight = metrics.height();
  layout->characterWidth = metrics.horizontalAdvance(QStringLiteral("x4, x5"));
  if (layout_ && layout_->points == layout->points && layout_->markers == layout->markers &&
      layout_->bounds == layout->bounds && layout_->maxWidth == layout->maxWidth && layout_->font == layout->font &&
      layout_->lineHeight == layout->lineHeight && layout_->characterWidth == layout->characterWidth)
    return layout_->placed;

  // The places: points less than a pixel apart are one place; each name once, in order.
  struct Place {
    QPointF at;
    double reach = 1;  // half the widest marker there
    std::vector<std::string> names;
  };
  std::vector<Place> places;
  for (const SeriesChart* chart : charts) {
    if (chart == nullptr || !chart->visible) continue;
    const std::vector<QPointF> pixels = chart->pixels();
    for (std::size_t i = 0; i < pixels.size() && i < chart->pointLabels.size(); ++i) {
      const QPointF p = pixels[i];
      const std::string& name = chart->pointLabels[i];
      if (!drawnPoint(p) || name.empty()) continue;
      auto place = std::find_if(places.begin(), places.end(), [&](const Place& q) {
        return std::fabs(q.at.x() - p.x()) < 1 && std::fabs(q.at.y() - p.y()) < 1;
      });
      if (place == places.end()) place = places.insert(places.end(), Place{p, 1, {}});
      place->reach = std::max(place->reach, markerCover(*chart, p).width() / 2);
      if (std::find(place->names.begin(), place->names.end(), name) == place->names.end()) place->names.push_back(name);
    }
  }
  std::vector<std::string> fulls;
  for (const Place& place : places) {
    std::string full;
    for (const std::string& name : place.names) full += (full.empty() ? "" : ", ") + name;
    fulls.push_back(full);
  }
  const std::vector<std::string> texts = distinctShortNames(fulls, maxWidth, metrics);

  std::vector<QRectF> taken = layout->markers;
  const bool bounded = !bounds.isEmpty();
  const double h = metrics.height();
  std::vector<Placed> out;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const Place& place = places[k];
    Placed label;
    label.at = place.at;
    label.full = fulls[k];
    const std::string& text = texts[k];
    const double w = metrics.horizontalAdvance(toQString(text)) + 2;
    const double x = place.at.x(), y = place.at.y();
    const double reach = place.reach + kLabelClearance;
    // Candidates: beside the marker on the right, on the left, above and below, then further out.
    std::vector<double> lefts, tops;
    for (int i = 0; i <= kLabelSearchSteps; ++i) {
      const double d = i * kLabelSearchStep;
      lefts.insert(lefts.end(), {x + reach + d, x - reach - w - d, x - w / 2 + d, x - w / 2 - d});
      tops.insert(tops.end(), {y - h / 2 + d, y - h / 2 - d, y - reach - h - d, y + reach + d});
    }
    struct Candidate {
      double cost;
      QRectF box;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(lefts.size() * tops.size());
    for (double left : lefts)
      for (double top : tops) {
        const QRectF box(left, top, w, h);
        if (bounded && !bounds.contains(box)) continue;
        // Nearest first; among equals the right side, then the box centred on the point's height.
        const double dx = std::max({0.0, box.left() - x, x - box.right()});
        const double dy = std::max({0.0, box.top() - y, y - box.bottom()});
        const double cost = std::hypot(dx, dy) + (box.center().x() < x ? 2.5 : 0) + 0.01 * std::fabs(box.center().y() - y);
        candidates.push_back({cost, box});
      }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    // Only what lies within the farthest candidate can be in the way.
    const double far = reach + kLabelSearchSteps * kLabelSearchStep + kLabelClearance;
    const QRectF around(x - far - w, y - far - h, 2 * (far + w), 2 * (far + h));
    std::vector<QRectF> near;
    for (const QRectF& box : taken)
      if (box.intersects(around)) near.push_back(box);
    for (const Candidate& candidate : candidates) {
      const QRectF clear = candidate.box.adjusted(-kLabelClearance, -kLabelClearance, kLabelClearance, kLabelClearance);
      if (std::none_of(near.begin(), near.end(), [&](const QRectF& box) { return box.intersects(clear); })) {
        label.box = candidate.box;
        label.text = text;
        break;
      }
    }
    label.shortened = label.text != label.full;
    if (!label.text.empty()) taken.push_back(label.box);
    out.push_back(std::move(label));
  }
  layout->placed = out;
  layout_ = std::move(layout);
  return out;
}

void PointLabels::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (const Placed& label : placed(QFontMetricsF(font, painter.device())))
    if (!label.text.empty())
      painter.drawText(label.box, Qt::AlignCenter | Qt::TextDontClip, toQString(label.text));
  painter.restore();
}

QRectF PointLabels::boundingBox() const {
  QRectF box;
  for (const Placed& label : placed()) box |= label.text.empty() ? QRectF(label.at, QSizeF(1, 1)) : label.box;
  return box;
}

std::string PointLabels::toolTipAt(QPointF point) const {
  if (!visible) return {};
  for (const Placed& label : placed()) {
    if (!label.shortened) continue;
    if (!label.text.empty() ? label.box.contains(point)
                            : QRectF(label.at.x() - 4, label.at.y() - 4, 8, 8).contains(point))
      return label.full;
  }
  return {};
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

std::vector<std::string> Legend::shownLabels() const { return shownLabels(QFontMetricsF(font)); }

std::vector<std::string> Legend::shownLabels(const QFontMetricsF& metrics) const {
  std::vector<std::string> labels;
  for (const Entry& entry : entries) labels.push_back(entry.label);
  if (maxWidth <= 0) return labels;
  return distinctShortNames(labels, std::max(0.0, maxWidth - sampleWidth - 4), metrics);
}

void Legend::draw(QPainter& painter) const {
  if (!visible) return;
  painter.save();
  painter.setFont(font);
  const std::vector<std::string> labels = shownLabels(QFontMetricsF(font, painter.device()));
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
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     toQString(labels[static_cast<std::size_t>(i)]));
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
  const std::string& label = entries[static_cast<std::size_t>(i)].label;
  return shownLabels()[static_cast<std::size_t>(i)] != label ? label : std::string();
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
  // A zero range grows with its value (1 is lost in a value beyond 2^53). Along x the value keeps
  // a tenth of its size on each side (-0.1 .. 0.1 at 0), so the curves stand clear of the axes;
  // y, which starts at 0 or below, grows upwards by 1, or by a tenth of its size when that is more.
  // Near the largest double the range stops at it.
  if (xmax <= xmin) {
    const double margin = xmin == 0 ? 0.1 : 0.1 * std::fabs(xmin);
    xmin = std::max(xmin - margin, -std::numeric_limits<double>::max());
    xmax = std::min(xmax + margin, std::numeric_limits<double>::max());
  }
  if (ymax <= ymin) ymax = ymin + std::max(1.0, 0.1 * std::fabs(ymin));
  ValueMapping mapping;
  mapping.fitX(xmin, xmax, plotArea.left(), plotArea.right());
  mapping.fitY(ymin, ymax, plotArea.bottom(), plotArea.top());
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
