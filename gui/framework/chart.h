#pragma once
// The drawing layer of every chart of the program, on QPainter: markers, line styles, the series
// style tables, rectangular scales, lines, polylines, rectangles, texts, series charts (polyline,
// stair, filled polygon, scatter), pies and legends with hit boxes, gathered in graphic sets and
// shown by a ChartArea widget. Geometry is in window pixels, y growing downwards; a chart maps a
// value pair (x, y) to the pixel (ox + x·fx, oy − y·fy).

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace pyxtar {

// ---- markers and line styles -------------------------------------------------------------------

enum class MarkerShape {
  Square,         // outline
  Diamond,        // outline
  Circle,         // outline
  Plus,
  FilledDiamond,
  FilledSquare,
  FilledCircle,
  Triangle,       // outline, apex up
  Cross,
};

enum class LineStyle { Solid, Dot, Dash, DashDot, DashDoubleDot, Alternate, DoubleDot, LongDash };

// "solid", "dot", "dash", "dashdot", "dashdoubledot", "alternate", "doubledot", "longdash";
// an unknown name gives Solid.
LineStyle lineStyleFromName(std::string_view name);
std::string lineStyleName(LineStyle style);
// A pen of the colour and style; width 0 draws one pixel wide on every device.
QPen styledPen(const QColor& colour, LineStyle style, qreal width = 1);
// A marker centred on `centre`, reaching `size` pixels from it on each side.
void drawMarker(QPainter& painter, QPointF centre, MarkerShape shape, int size, const QColor& colour);
// A picture of `cellSize` with a marker centred at `at` (for legend cells of matrices).
QPixmap markerPicture(MarkerShape shape, int size, const QColor& colour, QSize cellSize, QPoint at);

// The series looks of the result charts: series i takes colour i mod 10 of its window's colour
// table and line style and marker of row i mod 9 of the style table.
struct SeriesStyle {
  LineStyle lineStyle;
  MarkerShape marker;
};
SeriesStyle chartSeriesStyle(int index);  // index taken mod 9
QColor chartColorA(int index);            // index taken mod 10
QColor chartColorB(int index);            // index taken mod 10

// ---- value mapping and step labels -------------------------------------------------------------

// A value pair's pixel: (ox + (x − x0)·fx, oy − (y − y0)·fy). The anchor values x0, y0 (0 unless
// set) are taken near the values drawn (an axis's minimum), so that a narrow range far from 0
// keeps its pixels: the difference x − x0 is exact where ox + x·fx would lose them. A difference
// past the largest double (values of both signs near it) is taken in halves, which fit.
struct ValueMapping {
  double ox = 0;  // pixel of the value x0 on x
  double oy = 0;  // pixel of the value y0 on y
  double fx = 1;  // pixels per unit along x
  double fy = 1;  // pixels per unit along y (upwards)
  double x0 = 0;
  double y0 = 0;
  QPointF toPixel(double x, double y) const { return {ox + pixelsFrom(x0, x, fx), oy - pixelsFrom(y0, y, fy)}; }
  QPointF toValue(QPointF pixel) const {
    return {valueAt(x0, pixel.x() - ox, fx), valueAt(y0, oy - pixel.y(), fy)};
  }
  // The mapping that takes the values `lo` .. `hi` onto the pixels `from` .. `to` along x (y).
  void fitX(double lo, double hi, double from, double to) {
    x0 = lo;
    ox = from;
    fx = pixelsPerUnit(to - from, lo, hi);
  }
  void fitY(double lo, double hi, double bottom, double top) {
    y0 = lo;
    oy = bottom;
    fy = pixelsPerUnit(bottom - top, lo, hi);
  }

  // `pixels` over the values lo .. hi.
  static double pixelsPerUnit(double pixels, double lo, double hi) {
    const double span = hi - lo;
    if (std::isfinite(span) || !std::isfinite(lo) || !std::isfinite(hi)) return pixels / span;
    return pixels / 2 / (hi / 2 - lo / 2);
  }
  // The pixels from the value v0 to v at f pixels per unit.
  static double pixelsFrom(double v0, double v, double f) {
    const double difference = v - v0;
    if (std::isfinite(difference) || !std::isfinite(v) || !std::isfinite(v0)) return difference * f;
    return (v / 2 - v0 / 2) * f * 2;
  }
  // The value `pixels` from the value v0 at f pixels per unit.
  static double valueAt(double v0, double pixels, double f) {
    const double difference = pixels / f;
    if (std::isfinite(difference) || !std::isfinite(pixels) || !std::isfinite(f) || f == 0) return v0 + difference;
    const double half = pixels / 2 / f;
    return v0 + half + half;
  }
};

// ---- value labels ------------------------------------------------------------------------------
// Every value label of every chart, on the screen and in a dump, follows one rule: it states the
// value at its tick to within kLabelTolerance of a step, so neighbouring labels differ.

// How far a label's value may lie from the value at its tick, as a share of the step.
inline constexpr double kLabelTolerance = 0.05;

// Value i of `steps` + 1 evenly spaced values from minimum to maximum (the last one is the maximum;
// a value within a billionth of a step from 0 is 0). Every value of finite ends is finite, a range
// wider than the largest double too.
double stepValue(double minimum, double maximum, int steps, int i);
// The difference between neighbouring values of those: finite for finite ends, except one step
// over a range wider than the largest double.
double stepWidth(double minimum, double maximum, int steps);
// The number a label states; none when the text is not a number.
std::optional<double> labelNumber(const std::string& text);
// The format of the labels of those values: `preferred` when it states each of them to within
// kLabelTolerance of a step in texts no longer than "%.17g" gives, else the first of "%.1g" ..
// "%.17g" that does (`preferred` when the range is empty or not finite).
std::string stepLabelFormat(double minimum, double maximum, int steps, const std::string& preferred);
// The labels of those values, printed with that format.
std::vector<std::string> stepLabels(double minimum, double maximum, int steps, const char* format);

// ---- graphics ----------------------------------------------------------------------------------

class Graphic {
 public:
  virtual ~Graphic() = default;
  virtual void draw(QPainter& painter) const = 0;
  virtual QRectF boundingBox() const = 0;
  // The full text behind an abbreviated or left-out label at the point; empty when there is none.
  virtual std::string toolTipAt(QPointF) const { return {}; }
  std::string name;
  bool visible = true;
};

// A rectangular scale: an axis line from its origin (the left end of a horizontal scale, the
// bottom end of a vertical one) over `length` pixels, with step ticks at every label, sub-step
// ticks between them and the labels on one side.
class Scale : public Graphic {
 public:
  enum class Orientation { Horizontal, Vertical };
  enum class LabelSide { LeftOrBelow, RightOrAbove };

  Orientation orientation = Orientation::Horizontal;
  QPoint origin;
  int length = 100;
  int steps = 5;       // used with a format; given labels set steps = labels − 1
  int substeps = 0;    // sub-steps per step
  int stepTick = 5;
  int subTick = 3;
  LabelSide side = LabelSide::LeftOrBelow;
  // Ticks on the side away from the labels, where a tick next to a number would read as its sign.
  bool ticksAwayFromLabels = false;
  // False: the labels are laid out as usual but drawn apart (drawLabels), so that what crosses the
  // area beside the axis can be drawn over them.
  bool drawsLabels = true;
  double minimum = 0;
  double maximum = 1;
  std::string format = "%g";
  std::vector<std::string> labels;  // given texts (empty: computed from minimum, maximum, format)
  // Given texts that are values (a number is never wrapped or shortened: the labels are thinned
  // out as computed ones are).
  bool givenValues = false;
  QColor colour = Qt::black;
  QFont font;
  // Where the labels may stand (empty: anywhere). Labels at the ends of the axis are moved inside
  // it, and a given label wraps onto no more lines than fit in it.
  QRectF labelBounds;
  int maxLabelLines = 2;  // lines a given label of a horizontal scale may wrap onto

  // A label as laid out. Computed labels that would touch their neighbours are thinned out (every
  // k-th one kept, k as small as it can be). They state their values exactly (the labels' format
  // or one with up to two more digits) where such labels fit, thinned as they need, unless that
  // keeps fewer than half as many labels; else in the labels' format, which states each value to
  // within kLabelTolerance of a step. A given label wider than its step wraps after blanks and
  // operators and is abbreviated when it still does not fit, keeping its full text for the
  // tooltip. When that shows more of the names, they alternate between two bands, each with the
  // room of two steps.
  struct PlacedLabel {
    std::string text;  // as drawn, lines separated by '\n'; empty: not drawn
    std::string full;  // as given
    QRectF box;
    bool shortened = false;  // drawn shorter than given, or left out (a given label)
  };

  std::vector<std::string> labelTexts() const;
  int stepCount() const;
  // Pixel of step i on the axis.
  QPointF stepPoint(int i) const;
  // The labels laid out in the scale's font on the screen, or in the given metrics (a printer's).
  std::vector<PlacedLabel> placedLabels() const;
  std::vector<PlacedLabel> placedLabels(const QFontMetricsF& metrics) const;
  // Box of label i as drawn on the screen.
  QRectF labelBox(int i) const;
  // The width of the widest label text drawn on the screen (the room a chart keeps beside a
  // vertical scale so that no label is cut at its edge).
  double widestLabel() const;
  // How far the labels of the first and of the last step, centred on their ticks, reach beyond
  // the axis's ends along it, in any text they may show (the room a chart keeps so that its end
  // labels stand on their ticks).
  std::pair<double, double> endLabelReach() const;
  void draw(QPainter& painter) const override;
  // The labels alone, as draw draws them.
  void drawLabels(QPainter& painter) const;
  QRectF boundingBox() const override;
  std::string toolTipAt(QPointF point) const override;
};

// Texts that tell names apart in a limited room: a name for which `fits` holds stays whole; a
// longer one is shortened, an ellipsis ("\u2026") standing for each part left out, keeping as much of
// its start and of its end as fits. Where that would show two different names alike, each of them
// keeps the part in which it differs from the other (from their first differing character to
// their last), then as much of the rest as fits; when that part alone does not fit, the text takes
// more room than given (at worst the whole name). So no two different names give the same text;
// equal names give equal texts.
std::vector<std::string> distinctShortNames(const std::vector<std::string>& names,
                                            const std::function<bool(const QString&)>& fits);
// The same for texts no wider than `width` in the metrics.
std::vector<std::string> distinctShortNames(const std::vector<std::string>& names, double width,
                                            const QFontMetricsF& metrics);

// The lines of a label in at most `lines` lines no wider than `width`: breaks after blanks and
// operators ("Tremont+" / "fabs(Tremont)") and before brackets ("I129" / "[max]"); what still does
// not fit is shortened with an ellipsis (as distinctShortNames does). A label that fits stays one
// line.
std::vector<std::string> wrapLabel(const std::string& text, double width, int lines, const QFontMetricsF& metrics);
// The lines of each of a set of labels so, shortened together: no two different labels show the
// same text.
std::vector<std::vector<std::string>> wrapLabels(const std::vector<std::string>& texts, double width, int lines,
                                                 const QFontMetricsF& metrics);

class LineGraphic : public Graphic {
 public:
  LineGraphic() = default;
  LineGraphic(QPointF from, QPointF to, QColor colour = Qt::black, LineStyle style = LineStyle::Solid,
              qreal width = 1)
      : from(from), to(to), colour(colour), style(style), width(width) {}
  QPointF from, to;
  QColor colour = Qt::black;
  LineStyle style = LineStyle::Solid;
  qreal width = 1;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
};

class PolylineGraphic : public Graphic {
 public:
  std::vector<QPointF> points;
  QColor colour = Qt::black;
  LineStyle style = LineStyle::Solid;
  qreal width = 1;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
};

class RectGraphic : public Graphic {
 public:
  QRectF rect;
  QColor colour = Qt::black;
  std::optional<QColor> fill;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override { return rect; }
};

class MarkerGraphic : public Graphic {
 public:
  QPointF at;
  MarkerShape shape = MarkerShape::Square;
  int size = 5;
  QColor colour = Qt::black;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
};

class TextGraphic : public Graphic {
 public:
  QRectF box;
  std::string text;
  QColor colour = Qt::black;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  QFont font;
  // A text wider than the box is abbreviated so (in the metrics of the device drawn on); with
  // Qt::ElideNone it is cut at the box. Abbreviated in the middle, it is shortened together with
  // the texts of `group` (the other rows of a legend, for one), so that no two show alike.
  Qt::TextElideMode elide = Qt::ElideNone;
  std::vector<std::string> group;
  // The text as drawn in the metrics.
  std::string shownText(const QFontMetricsF& metrics) const;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override { return box; }
};

// A picture with its top-left corner at a point (the axis pictures of a chart).
class PictureGraphic : public Graphic {
 public:
  QPointF at;
  QPixmap picture;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
};

// One series of values drawn through a value mapping.
class SeriesChart : public Graphic {
 public:
  enum class Kind { Polyline, Stair, Polygon, Scatter };
  struct PointMark {  // an extra mark at one point (a non-significance cross)
    MarkerShape shape = MarkerShape::Cross;
    int size = 6;
    QPointF offset;
    QColor colour = Qt::black;
  };

  Kind kind = Kind::Polyline;
  std::vector<QPointF> data;  // value pairs
  ValueMapping mapping;
  QColor colour = Qt::black;
  std::optional<QColor> fill;  // polygon fill (default: the colour)
  LineStyle style = LineStyle::Solid;
  qreal width = 1;
  MarkerShape marker = MarkerShape::Square;
  int markerSize = 5;
  std::vector<std::optional<PointMark>> marks;  // one slot per value, optional
  // A name for each point (one slot per value), drawn beside it as PointLabels lays them out; a
  // point that is not drawn has no label.
  std::vector<std::string> pointLabels;
  // False: a PointLabels graphic over several charts draws them instead.
  bool drawsPointLabels = true;

  // Values q = 0..n−1 at x = q (series over positions).
  void setSeries(const std::vector<double>& values);
  std::vector<QPointF> pixels() const;
  void draw(QPainter& painter) const override;
  // The pixel extent of the data (scatter: widened by the marker size; at least 1 by 1).
  QRectF boundingBox() const override;
  // True when the pixel lies on what the chart draws, within `reach` pixels: its line (polyline,
  // stair), its filled area (polygon), the bars under its steps down to the value 0 (stair) or a
  // marker (scatter). Points that are not finite are not drawn and hold nothing.
  bool covers(QPointF pixel, double reach) const;
};

// The point labels of scatter charts, laid out together so that no label covers another label or
// any marker of the charts. Points at one place (markers less than a pixel apart) share one label
// naming each of them once ("x4, x5, x6"); a label wider than `maxWidth` is shortened (see
// distinctShortNames) and shows its whole text as a tooltip. A label stands beside its point, at
// the nearest free place around it, the right side first; near points thus move theirs apart. A
// label that finds no free place within `bounds` is left out, and its text is the tooltip of its
// point.
class PointLabels : public Graphic {
 public:
  std::vector<const SeriesChart*> charts;  // not owned; their `pointLabels` name their points
  QRectF bounds;                           // where labels may stand (empty: anywhere)
  double maxWidth = 120;
  QFont font;
  struct Placed {
    QPointF at;        // the place (pixel) of the points
    std::string text;  // as drawn; empty: left out
    std::string full;  // the names of the points at that place
    QRectF box;
    bool shortened = false;  // drawn shorter than `full`, or left out
  };
  // The labels laid out on the screen, or in the given metrics (a printer's).
  std::vector<Placed> placed() const;
  std::vector<Placed> placed(const QFontMetricsF& metrics) const;
  // The boxes of the markers of the charts' drawn points (what no label may cover).
  std::vector<QRectF> markerBoxes() const;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
  std::string toolTipAt(QPointF point) const override;

 private:
  // The last layout and what it was made from (a crowded chart takes a while to lay out).
  struct Layout {
    std::vector<std::pair<QPointF, std::string>> points;
    std::vector<QRectF> markers;
    QRectF bounds;
    double maxWidth = 0;
    QString font;
    double lineHeight = 0, characterWidth = 0;
    std::vector<Placed> placed;
  };
  mutable std::shared_ptr<const Layout> layout_;
};

// A pie over a box: slices in proportion to their positive values, from `startAngle` over
// `range` degrees, counter-clockwise from three o'clock. Negative and zero slices take no room.
class PieChart : public Graphic {
 public:
  QRectF box;
  double startAngle = 0;
  double range = 360;
  std::vector<double> values;
  std::vector<QColor> colours;
  QColor outline = Qt::black;
  // Start angle and sweep of slice i in degrees.
  std::pair<double, double> sliceAngles(int i) const;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override { return box; }
};

// A legend: one row per entry with the series' look and its label; rows can be hit.
class Legend : public Graphic {
 public:
  struct Entry {
    std::string label;
    QColor colour = Qt::black;
    enum class Sample { Line, Marker, Box } sample = Sample::Line;
    LineStyle style = LineStyle::Solid;
    MarkerShape marker = MarkerShape::Square;
    int markerSize = 5;
  };
  QPointF origin;
  int rowHeight = 16;
  int sampleWidth = 24;
  // The widest an entry may be (0: as wide as its label); longer labels are shortened together
  // (see distinctShortNames, so that no two show alike) and show their full text as a tooltip.
  double maxWidth = 0;
  std::vector<Entry> entries;
  QFont font;
  QRectF entryBox(int i) const;
  // The labels as drawn, on the screen or in the given metrics (a printer's).
  std::vector<std::string> shownLabels() const;
  std::vector<std::string> shownLabels(const QFontMetricsF& metrics) const;
  // The entry whose box holds the point strictly inside; -1 for none.
  int hitTest(QPointF point) const;
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
  std::string toolTipAt(QPointF point) const override;
};

// An ordered set of graphics, drawn first to last; owns them.
class GraphicSet : public Graphic {
 public:
  template <class T>
  T* add(std::unique_ptr<T> graphic) {
    T* raw = graphic.get();
    items_.push_back(std::move(graphic));
    return raw;
  }
  // Takes a graphic out (ownership back to the caller); nullptr when it is not in the set.
  std::unique_ptr<Graphic> take(const Graphic* graphic);
  bool remove(const Graphic* graphic) { return take(graphic) != nullptr; }
  Graphic* find(std::string_view name) const;
  void clear() { items_.clear(); }
  // Room for `count` graphics: adds up to that many need no memory.
  void reserve(std::size_t count) { items_.reserve(count); }
  std::size_t size() const { return items_.size(); }
  Graphic* at(std::size_t i) const { return items_[i].get(); }
  void draw(QPainter& painter) const override;
  QRectF boundingBox() const override;
  // The tooltip of the topmost visible graphic that has one at the point.
  std::string toolTipAt(QPointF point) const override;

 private:
  std::vector<std::unique_ptr<Graphic>> items_;
};

// A widget that draws a graphic set over its background (usable in forms as "pyxtar::ChartArea");
// the full text of an abbreviated label shows as a tooltip.
class ChartArea : public QWidget {
  Q_OBJECT
 public:
  explicit ChartArea(QWidget* parent = nullptr);
  GraphicSet& graphics() { return graphics_; }
  void setBackground(const QColor& colour);
  // Fits the value mappings of every series chart of the set to a plot rectangle: x from the
  // smallest to the largest x of all series, y from min(0, smallest y) to the largest y; returns
  // the ranges as (xmin, xmax, ymin, ymax). A zero range grows with its value (a value beyond
  // 2^53 is not changed by 1): x by a tenth of the value's size on each side (-0.1 .. 0.1 at 0),
  // y upwards by 1 or by a tenth of the value's size, whichever is more; a range stops at the
  // largest double.
  std::array<double, 4> fitSeries(const QRectF& plotArea);

 signals:
  // Mouse buttons over the area, in its pixels (press, drag with buttons held, release). A release
  // also tells the keyboard modifiers and the buttons still held.
  void pressed(QPoint position, Qt::MouseButton button);
  void dragged(QPoint position, Qt::MouseButtons buttons);
  void released(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                Qt::MouseButtons buttons);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  GraphicSet graphics_;
  QColor background_ = Qt::white;
};

class Matrix;
// A legend marker in a matrix cell: the marker centred at `at` within the cell (10, 14 in the
// result windows' legends), the cell made read-only.
void setMatrixMarker(Matrix& matrix, int column, int row, MarkerShape shape, int size,
                     const QColor& colour, QPoint at = QPoint(10, 14));

}  // namespace pyxtar
