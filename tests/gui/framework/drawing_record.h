#pragma once
// A paint device that keeps what a QPainter draws on it, in device pixels: every text with the box
// it takes, every path (lines, polylines, polygons, ellipses and rectangles become paths), each
// with its place in the drawing order and, for paths, whether it was filled. Tests draw a window's
// chart on it and read back the label texts, the ticks and the points, and what covers what.

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <memory>
#include <string>
#include <vector>

namespace pyxtar::testing {

class DrawingRecord : public QPaintDevice {
 public:
  struct Text {
    std::string text;
    QRectF box;
    int order = 0;  // place in the drawing order, counted over texts and paths
  };
  struct PathDrawn {
    int order = 0;
    bool filled = false;  // its inside painted (a brush on a closed shape)
  };
  // `like`: the device whose resolution the drawing takes (the widget the chart is shown on).
  DrawingRecord(QSize size, const QPaintDevice& like) : size_(size), dpiX_(like.logicalDpiX()), dpiY_(like.logicalDpiY()) {
    engine_ = std::make_unique<Engine>(this);
  }

  std::vector<Text> texts;
  std::vector<QPainterPath> paths;
  std::vector<PathDrawn> pathsDrawn;  // one per path

  QPaintEngine* paintEngine() const override { return engine_.get(); }

  // The two ends of every path that is one straight segment.
  std::vector<std::pair<QPointF, QPointF>> segments() const {
    std::vector<std::pair<QPointF, QPointF>> out;
    for (const QPainterPath& path : paths)
      if (path.elementCount() == 2 && path.elementAt(1).isLineTo())
        out.emplace_back(QPointF(path.elementAt(0)), QPointF(path.elementAt(1)));
    return out;
  }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return qRound(size_.width() * 25.4 / dpiX_);
      case PdmHeightMM: return qRound(size_.height() * 25.4 / dpiY_);
      case PdmNumColors: return 1 << 24;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX: return dpiX_;
      case PdmDpiY:
      case PdmPhysicalDpiY: return dpiY_;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawingRecord* record) : QPaintEngine(AllFeatures), record_(record) {}
    bool begin(QPaintDevice*) override {
      setActive(true);
      return true;
    }
    bool end() override {
      setActive(false);
      return true;
    }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyBrush) brushed_ = state.brush().style() != Qt::NoBrush;
    }
    void drawPath(const QPainterPath& path) override { keep(path, brushed_); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
      if (count <= 0) return;
      QPainterPath path;
      path.moveTo(points[0]);
      for (int i = 1; i < count; ++i) path.lineTo(points[i]);
      if (mode != PolylineMode) path.closeSubpath();
      keep(path, brushed_ && mode != PolylineMode);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
      std::vector<QPointF> converted(points, points + count);
      drawPolygon(converted.data(), count, mode);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
      record_->texts.push_back({item.text().toStdString(), painter()->deviceTransform().mapRect(box), record_->drawn_++});
    }

   private:
    void keep(const QPainterPath& path, bool filled) {
      record_->paths.push_back(painter()->deviceTransform().map(path));
      record_->pathsDrawn.push_back({record_->drawn_++, filled});
    }
    DrawingRecord* record_;
    bool brushed_ = false;
  };

  QSize size_;
  int dpiX_, dpiY_;
  int drawn_ = 0;
  std::unique_ptr<Engine> engine_;
};

}  // namespace pyxtar::testing
