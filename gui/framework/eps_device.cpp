/*
 * Renders QPainter drawing as an EPS file in two phases: while a painter is active, the engine
 * appends PostScript commands, in device points, to a text body and grows an ink box from
 * everything it draws, limited by the current clip. close() then wraps that body in a header whose
 * bounding box comes from the ink box, flips y for PostScript, and hands the whole text to
 * saveFileSafely. Calls must go open, paint, close; open and close both reset the engine, so one
 * page never leaks into the next. The page-size settings and the landscape placement used by dumps
 * sit at the end.
 */
#include "gui/framework/eps_device.h"

#include "gui/framework/qt_text.h"
#include "platform/number_format.h"
#include "platform/plain_files.h"
#include "platform/safe_save.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include <unistd.h>

namespace pyxtar {
namespace {

// Process-wide paper settings; 0 means unset, and paperSize then falls back to its defaults.
double paperWidthSetting = 0;
double paperHeightSetting = 0;

// Non-finite values become 0 so the file never gets "nan". Trimming turns "1.500" into "1.5" and
// "2.000" into "2", and "-0.0004" goes "-0.000", "-0.", "-0", then "0".
std::string num(double value) {
  if (!std::isfinite(value)) value = 0;
  std::string text = formatNumber("%.3f", value);
  // Trim trailing zeros to keep the file small.
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

// ---- paint engine ------------------------------------------------------------------------------

class EpsPaintEngine : public QPaintEngine {
 public:
  // Claiming every feature makes QPainter pass transforms, gradients and the like to this engine
  // instead of emulating them.
  explicit EpsPaintEngine(EpsDevice* device) : QPaintEngine(AllFeatures), device_(device) {}

  // A new painter's clip is unknown, so the cache is dropped. Returning false while the device is
  // not open makes QPainter::begin fail.
  bool begin(QPaintDevice*) override {
    setActive(true);
    clipDirty_ = true;
    return device_->isOpen();
  }
  bool end() override {
    setActive(false);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  // The cached clip is in device points, so a change of clip or transform invalidates it;
  // currentClip recomputes it lazily.
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform))
      clipDirty_ = true;
  }

  void drawPath(const QPainterPath& path) override { emitPath(path, true, true); }

  // Polyline mode only strokes the open path. Other modes close it and fill with the rule the mode
  // names.
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0) return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    if (mode == PolylineMode) {
      emitPath(path, false, true);
      return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    emitPath(path, true, true);
  }

  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    QList<QPointF> converted;
    converted.reserve(count);
    for (int i = 0; i < count; ++i) converted.append(QPointF(points[i]));
    drawPolygon(converted.constData(), count, mode);
  }

  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
  }

  void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags) override {
    // Only the source rectangle is kept, as 8-bit RGB, so any alpha is dropped. Empty results draw
    // nothing.
    QImage part = image.copy(source.toAlignedRect()).convertToFormat(QImage::Format_RGB888);
    if (part.isNull() || part.width() <= 0 || part.height() <= 0) return;
    // Maps the unit square onto the target and then to the device; colorimage draws the image into
    // the unit square, so it lands on the target.
    QTransform placement(target.width(), 0, 0, target.height(), target.x(), target.y());
    QTransform m = placement * painter()->deviceTransform();
    noteBox(m.mapRect(QRectF(0, 0, 1, 1)));
    std::string& out = body();
    out += "gsave\n";
    emitClip();
    out += "[" + num(m.m11()) + " " + num(m.m12()) + " " + num(m.m21()) + " " + num(m.m22()) + " " +
           num(m.dx()) + " " + num(m.dy()) + "] concat\n";
    const int w = part.width(), h = part.height();
    out += std::to_string(w) + " " + std::to_string(h) + " 8 [" + std::to_string(w) + " 0 0 " +
           std::to_string(h) + " 0 0] currentfile /ASCIIHexDecode filter false 3 colorimage\n";
    // Each byte becomes two hex digits; a break after every 36 bytes keeps lines at 72 characters.
    // The '>' ends the ASCIIHex data.
    static const char hex[] = "0123456789abcdef";
    int column = 0;
    for (int y = 0; y < h; ++y) {
      const uchar* line = part.constScanLine(y);
      for (int x = 0; x < w * 3; ++x) {
        out += hex[line[x] >> 4];
        out += hex[line[x] & 15];
        if (++column == 36) {
          out += '\n';
          column = 0;
        }
      }
    }
    out += ">\ngrestore\n";
  }

  // EpsDevice::close reads the body and the ink box; reset runs at open and at close.
  std::string& body() { return body_; }
  QRectF inkBox() const { return ink_; }
  void reset() {
    body_.clear();
    ink_ = QRectF();
  }

 private:
  // Only what the clip lets through is ink.
  void noteBox(QRectF box) {
    // Only the part inside the clip's bounding rectangle counts as ink. A null ink box takes the
    // first box as it is.
    if (const std::optional<QPainterPath>& clip = currentClip()) box = box.intersected(clip->boundingRect());
    if (box.isEmpty()) return;
    ink_ = ink_.isNull() ? box : ink_.united(box);
  }

  // Uses the m, l and c abbreviations from the prolog. Qt stores a cubic as one CurveToElement
  // followed by two data elements, so those are read here and skipped; a truncated curve ends the
  // output.
  void emitPathElements(const QPainterPath& devicePath) {
    std::string& out = body();
    for (int i = 0; i < devicePath.elementCount(); ++i) {
      QPainterPath::Element e = devicePath.elementAt(i);
      switch (e.type) {
        case QPainterPath::MoveToElement: out += num(e.x) + " " + num(e.y) + " m\n"; break;
        case QPainterPath::LineToElement: out += num(e.x) + " " + num(e.y) + " l\n"; break;
        case QPainterPath::CurveToElement: {
          if (i + 2 >= devicePath.elementCount()) return;
          QPainterPath::Element c2 = devicePath.elementAt(i + 1);
          QPainterPath::Element end = devicePath.elementAt(i + 2);
          out += num(e.x) + " " + num(e.y) + " " + num(c2.x) + " " + num(c2.y) + " " + num(end.x) +
                 " " + num(end.y) + " c\n";
          i += 2;
          break;
        }
        case QPainterPath::CurveToDataElement: break;
      }
    }
  }

  // The painter's clip in device points, brought up to date.
  const std::optional<QPainterPath>& currentClip() {
    // Recomputed only when dirty, mapped into device points through the painter's device
    // transform.
    if (clipDirty_) {
      clipDirty_ = false;
      clip_.reset();
      if (painter()->hasClipping())
        clip_ = painter()->deviceTransform().map(painter()->clipPath());
    }
    return clip_;
  }

  // Always called just after gsave, so the matching grestore undoes the clip. newpath drops the
  // clip path before the drawing path is built.
  void emitClip() {
    if (!currentClip()) return;
    emitPathElements(*clip_);
    body() += clip_->fillRule() == Qt::OddEvenFill ? "eoclip newpath\n" : "clip newpath\n";
  }

  static std::string colour(const QColor& c) {
    QColor rgb = c.toRgb();
    return num(rgb.redF()) + " " + num(rgb.greenF()) + " " + num(rgb.blueF()) + " setrgbcolor\n";
  }

  // A gradient is drawn flat in the colour of its first stop.
  static QColor brushColour(const QBrush& brush) {
    if (brush.gradient() != nullptr && !brush.gradient()->stops().isEmpty())
      return brush.gradient()->stops().front().second;
    return brush.color();
  }

  void emitPath(const QPainterPath& path, bool fill, bool stroke) {
    const QPen pen = painter()->pen();
    const QBrush brush = painter()->brush();
    const QTransform transform = painter()->deviceTransform();
    // A brush or pen with zero alpha draws nothing and adds no ink.
    bool doFill = fill && brush.style() != Qt::NoBrush && brushColour(brush).alpha() > 0;
    bool doStroke = stroke && pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush &&
                    brushColour(pen.brush()).alpha() > 0;
    if (!doFill && !doStroke) return;
    QPainterPath device = transform.map(path);
    std::string& out = body();
    out += "gsave\n";
    emitClip();
    if (doFill) {
      noteBox(device.boundingRect());
      out += colour(brushColour(brush));
      emitPathElements(device);
      out += path.fillRule() == Qt::OddEvenFill ? "eofill\n" : "fill\n";
    }
    if (doStroke) {
      // The square root of the determinant is the mean linear scale: uniform scale 2 gives
      // determinant 4, so scale 2, and a 1.5-wide pen strokes 3 points.
      double scale = std::sqrt(std::abs(transform.determinant()));
      double width = pen.widthF();
      // Cosmetic pens ignore the transform but are at least 0.5 points. Other pens below 1 are
      // raised to 1 before scaling, so 0.3 at scale 2 gives 2; width 0 is a 0.5-point hairline.
      double deviceWidth = pen.isCosmetic() ? std::max(width, 0.5) : std::max(width, 1.0) * scale;
      if (!pen.isCosmetic() && width == 0) deviceWidth = 0.5;
      // The stroke reaches up to the full width outside the path, so the ink box grows by that
      // much on every side.
      noteBox(device.boundingRect().adjusted(-deviceWidth, -deviceWidth, deviceWidth, deviceWidth));
      out += colour(brushColour(pen.brush()));
      out += num(deviceWidth) + " setlinewidth\n";
      // PostScript codes: round 1 and square 2, otherwise 0; for joins, round 1 and bevel 2,
      // otherwise 0.
      out += std::to_string(pen.capStyle() == Qt::RoundCap ? 1 : pen.capStyle() == Qt::SquareCap ? 2 : 0) +
             " setlinecap\n";
      out += std::to_string(pen.joinStyle() == Qt::RoundJoin ? 1 : pen.joinStyle() == Qt::BevelJoin ? 2 : 0) +
             " setlinejoin\n";
      if (pen.style() != Qt::SolidLine) {
        const QList<qreal> pattern = pen.dashPattern();
        // Qt dash lengths are in pen widths. A pattern {4, 2} at width 3 gives "[12 6 ]"; cosmetic
        // pens use a unit of at least 1.
        double unit = std::max(deviceWidth, pen.isCosmetic() ? 1.0 : deviceWidth);
        out += "[";
        for (qreal dash : pattern) out += num(dash * unit) + " ";
        out += "] " + num(pen.dashOffset() * unit) + " setdash\n";
      }
      emitPathElements(device);
      out += "stroke\n";
    }
    out += "grestore\n";
  }

  EpsDevice* device_;
  std::string body_;
  QRectF ink_;
  bool clipDirty_ = true;
  std::optional<QPainterPath> clip_;
};

// ---- device ------------------------------------------------------------------------------------

EpsDevice::EpsDevice(QSizeF page) : page_(page), engine_(std::make_unique<EpsPaintEngine>(this)) {}

EpsDevice::~EpsDevice() = default;

// Nothing is created here. These checks only tell early whether close can later save a new file in
// the folder.
bool EpsDevice::open(const std::string& path) {
  path_.reset();
  warning_.clear();
  // The file is made by the save at close, beside its target: the folder must take a new file.
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ignored;
  // A device or FIFO is never replaced by the saved file.
  if (path.empty()) {
    error_ = "no file name";
  } else if (isSpecialFile(path)) {
    error_ = "no plain file (a device, a FIFO or a kernel entry)";
  } else if (fs::is_directory(target, ignored)) {
    error_ = std::strerror(EISDIR);
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error_ = std::strerror(errno);
  } else {
    path_ = path;
  }
  // A failed open leaves the device closed and the engine's body untouched.
  if (!path_) return false;
  engine_->reset();
  return true;
}

bool EpsDevice::isOpen() const { return path_.has_value(); }

bool EpsDevice::close() {
  if (!path_) return false;
  const double width = page_.width(), height = page_.height();
  // The ink box is clipped to the page, rounded outwards and flipped. On an 842-high page, ink
  // from x 10.2 to 50.7 and y 100 to 200 gives 10 642 51 742. No ink gives 0 0 0 0.
  QRectF ink = engine_->inkBox().intersected(QRectF(0, 0, width, height));
  int llx = 0, lly = 0, urx = 0, ury = 0;
  if (!ink.isEmpty()) {
    llx = static_cast<int>(std::floor(ink.left()));
    urx = static_cast<int>(std::ceil(ink.right()));
    lly = static_cast<int>(std::floor(height - ink.bottom()));
    ury = static_cast<int>(std::ceil(height - ink.top()));
  }
  std::string text;
  text += "%!PS-Adobe-2.0 EPSF-2.0\n";
  text += "%%BoundingBox: " + std::to_string(llx) + " " + std::to_string(lly) + " " +
          std::to_string(urx) + " " + std::to_string(ury) + "\n";
  text += "%%Creator: Pyxtar\n%%Pages: 1\n%%EndComments\n";
  text += "%%BeginProlog\n/m {moveto} bind def\n/l {lineto} bind def\n/c {curveto} bind def\n"
          "%%EndProlog\n%%Page: 1 1\n";
  // Page points from the top-left corner downwards become PostScript's upward coordinates.
  text += "gsave\n0 " + num(height) + " translate 1 -1 scale\n";
  text += engine_->body();
  text += "grestore\nshowpage\n%%Trailer\n%%EOF\n";
  // path_ is cleared before saving, so the device is closed even when the save fails.
  engine_->reset();
  const std::string path = *std::exchange(path_, std::nullopt);
  error_.clear();
  // saveFileSafely fills error_ and warning_ and gives the result of close.
  return saveFileSafely(
      path,
      [&text](std::ostream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
      },
      error_, warning_);
}

QPaintEngine* EpsDevice::paintEngine() const { return engine_.get(); }

// One device unit is one point at 72 dpi. Millimetres are points × 25.4 / 72, so 595 gives 209.9,
// rounded to 210.
int EpsDevice::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return static_cast<int>(std::lround(page_.width()));
    case PdmHeight: return static_cast<int>(std::lround(page_.height()));
    case PdmWidthMM: return static_cast<int>(std::lround(page_.width() * 25.4 / 72));
    case PdmHeightMM: return static_cast<int>(std::lround(page_.height() * 25.4 / 72));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
  }
  return 0;
}

// ---- page settings and placement ---------------------------------------------------------------

QSizeF paperSize() {
  // Unset (0) settings fall back to 595 × 842 points.
  return QSizeF(paperWidthSetting > 0 ? paperWidthSetting : 595,
                paperHeightSetting > 0 ? paperHeightSetting : 842);
}

void setPaperSetting(std::string_view key, double value) {
  // Non-finite or non-positive values store 0, which restores the default.
  if (!std::isfinite(value) || value <= 0) value = 0;
  if (key == "paperWidth") paperWidthSetting = value;
  if (key == "paperHeight") paperHeightSetting = value;
}

// An empty view returns 1 rather than divide by zero. A view of 800 × 600 on a 595 × 842 page with
// m = 18 gives min(806/800, 559/600) = 0.9317.
double landscapeScale(QSizeF view, QSizeF page) {
  if (view.width() <= 0 || view.height() <= 0) return 1;
  const double m = 2 * kPrintableMargin;
  return std::min((page.height() - m) / view.width(), (page.width() - m) / view.height());
}

QTransform landscapeTransform(QSizeF view, QSizeF page) {
  // With QTransform's (m11, m12, m21, m22, dx, dy) order, view point (0, 0) lands at (18, H − 18).
  double s = landscapeScale(view, page);
  // x' = m + s·y, y' = (H − m) − s·x
  return QTransform(0, -s, s, 0, kPrintableMargin, page.height() - kPrintableMargin);
}

}  // namespace pyxtar
