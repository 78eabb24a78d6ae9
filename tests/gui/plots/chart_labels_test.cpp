// One table over every chart with value labels and the ranges that misstated them: each window
// is opened as the user opens it, its chart drawn on a recording device, and the labels, ticks
// and points read back from what was drawn. Every label states the value at its tick (from the
// tick's pixel and the axis mapping) to within a twentieth of a step, neighbouring labels differ,
// every label lies whole inside the chart, and the points and curves lie at the pixels of their
// double values. The curve windows state their horizontal ticks exactly, each label centred on
// its tick; no label of a cobweb plot covers a run line.

#include "analysis/importance_result.h"
#include "analysis/morris_result.h"
#include "analysis/ua_results.h"
#include "gui/framework/chart.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/histogram.h"
#include "gui/plots/scatter.h"
#include "gui/plots/visual_sa.h"
#include "gui/prep/correlation/correlation_controller.h"
#include "gui/prep/correlation/correlation_panel.h"
#include "gui/prep/factor_editors/factor_controller.h"
#include "gui/spop/output_plot_windows.h"
#include "gui/spop/output_plots.h"
#include "gui/spop/sa_morris_panel.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_index_panels.h"
#include "gui/spop/spop_windows.h"
#include "gui/spop/ua_controllers.h"
#include "gui/spop/ua_graphics_panel.h"
#include "gui/spop/ua_single_panel.h"
#include "numerics/random.h"
#include "prep/factor_normal.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "tests/gui/framework/drawing_record.h"
#include "tests/gui/plots/plot_test_support.h"
#include "tests/gui/spop/spop_fixture.h"
#include "tests/gui/spop/ua_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

using testing::DrawingRecord;

struct Range {
  const char* name;
  double a, b;
};
const Range kRanges[] = {
    {"[1000, 1000.5]", 1000, 1000.5},     {"[0.1, 0.1000001]", 0.1, 0.1000001}, {"[-7, -3]", -7, -3},
    {"[1e12, 2e12]", 1e12, 2e12},         {"[-2, 3]", -2, 3},                   {"[1e12, 1e12 + 5e5]", 1e12, 1e12 + 5e5},
    // Every value one number, too large for a widening by 1 to change it.
    {"1e17 everywhere", 1e17, 1e17},
    // Wider than a fifth of the largest double: a step times its index overflows.
    {"[-1e307, 1e308]", -1e307, 1e308},
};

// Value i of n + 1 evenly spaced values of the range (in long double, where no range overflows).
double even(const Range& r, int i, int n = 10) {
  return i == n ? r.b : static_cast<double>(r.a + (static_cast<long double>(r.b) - r.a) * i / n);
}

// An axis of a drawn chart: its scale and the value of a pixel along it (the chart's mapping).
struct Axis {
  std::string name;
  const Scale* scale;
  std::function<double(QPointF)> valueAt;
};

// The value of a pixel along a scale, from the scale alone (its ends and their values).
std::function<double(QPointF)> alongScale(const Scale* s, double minimum, double maximum) {
  return [s, minimum, maximum](QPointF p) {
    const bool horizontal = s->orientation == Scale::Orientation::Horizontal;
    const double share = horizontal ? (p.x() - s->origin.x()) / s->length : (s->origin.y() - p.y()) / s->length;
    return minimum + (maximum - minimum) * share;
  };
}
std::function<double(QPointF)> alongScale(const Scale* s) { return alongScale(s, s->minimum, s->maximum); }

// The chart area drawn on a recording device, as its paint event draws it.
std::unique_ptr<DrawingRecord> record(ChartArea& area) {
  auto drawing = std::make_unique<DrawingRecord>(area.size(), area);
  QPainter painter(drawing.get());
  area.graphics().draw(painter);
  painter.end();
  return drawing;
}

// The pixel of a value on an axis, from its end ticks and their values.
double pixelOf(const Axis& axis, double value) {
  const Scale& s = *axis.scale;
  const QPointF p0 = s.stepPoint(0), pn = s.stepPoint(s.stepCount());
  const double v0 = axis.valueAt(p0), vn = axis.valueAt(pn);
  const bool horizontal = s.orientation == Scale::Orientation::Horizontal;
  const double from = horizontal ? p0.x() : p0.y(), to = horizontal ? pn.x() : pn.y();
  return from + (value - v0) / (vn - v0) * (to - from);
}

// What an axis must show beyond a right label at each tick.
struct Demands {
  // Each label states the scale's value at its tick exactly (to a billionth of a step).
  bool exact = false;
  // Each label stands centred on its tick along the axis (to a pixel).
  bool centred = false;
  int leastLabels = 2;
};

// The checks of one axis in a drawing of a chart area of `size`.
void checkAxis(const DrawingRecord& drawing, QSize size, const Axis& axis, Demands demands = {}) {
  SCOPED_TRACE(axis.name);
  const Scale& s = *axis.scale;
  const bool horizontal = s.orientation == Scale::Orientation::Horizontal;
  const int n = s.stepCount();
  const double gap = s.stepTick + 2;
  std::vector<QPointF> ticks;
  for (int i = 0; i <= n; ++i) ticks.push_back(s.stepPoint(i));
  // Every tick is drawn: a segment across the axis from the tick's point.
  const auto segments = drawing.segments();
  for (const QPointF& tick : ticks) {
    const bool drawn = std::any_of(segments.begin(), segments.end(), [&](const auto& segment) {
      for (auto [from, to] : {segment, std::pair{segment.second, segment.first}})
        if (std::hypot(from.x() - tick.x(), from.y() - tick.y()) < 0.01 &&
            (horizontal ? std::fabs(to.x() - from.x()) < 0.01 : std::fabs(to.y() - from.y()) < 0.01))
          return true;
      return false;
    });
    EXPECT_TRUE(drawn) << "no tick at " << tick.x() << ", " << tick.y();
  }
  const double step = std::fabs(axis.valueAt(ticks[1]) - axis.valueAt(ticks[0]));
  ASSERT_GT(step, 0);
  // The labels of the axis: number texts beside it on the labels' side.
  struct Read {
    std::string text;
    QRectF box;
    int tick;
  };
  std::vector<Read> labels;
  const QPointF origin = ticks.front();
  for (const DrawingRecord::Text& text : drawing.texts) {
    if (!labelNumber(text.text)) continue;
    const QRectF& b = text.box;
    const bool beside = horizontal ? std::fabs(b.top() - (origin.y() + gap)) < 1.5 && b.right() > ticks.front().x() - 1 &&
                                         b.left() < ticks.back().x() + 1
                                   : std::fabs(b.right() - (origin.x() - gap)) < 1.5 && b.bottom() > ticks.back().y() - 1 &&
                                         b.top() < ticks.front().y() + 1;
    if (!beside) continue;
    int nearest = 0;
    for (int i = 1; i <= n; ++i) {
      auto along = [&](QPointF p) { return horizontal ? std::fabs(p.x() - b.center().x()) : std::fabs(p.y() - b.center().y()); };
      if (along(ticks[static_cast<std::size_t>(i)]) < along(ticks[static_cast<std::size_t>(nearest)])) nearest = i;
    }
    labels.push_back({text.text, b, nearest});
  }
  ASSERT_GE(labels.size(), static_cast<std::size_t>(demands.leastLabels)) << "labels drawn";
  std::sort(labels.begin(), labels.end(), [](const Read& x, const Read& y) { return x.tick < y.tick; });
  const QRectF window(QPointF(0, 0), QSizeF(size));
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const Read& label = labels[k];
    const double tickValue = axis.valueAt(ticks[static_cast<std::size_t>(label.tick)]);
    const double stated = *labelNumber(label.text);
    EXPECT_LE(std::fabs(stated - tickValue), kLabelTolerance * step + 1e-12 * std::fabs(tickValue))
        << "\"" << label.text << "\" at the tick of " << std::to_string(tickValue) << " (" << tickValue << ")";
    EXPECT_TRUE(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(label.box))
        << "\"" << label.text << "\" cut at the edge: " << label.box.left() << ".." << label.box.right() << " of "
        << size.width();
    if (k > 0) {
      EXPECT_NE(label.tick, labels[k - 1].tick) << "two labels at one tick";
      EXPECT_NE(label.text, labels[k - 1].text) << "neighbouring labels alike";
    }
    if (demands.exact) {
      // The scale's own value at the tick, in long double.
      const long double lo = s.minimum, hi = s.maximum;
      const long double value = lo + (hi - lo) * label.tick / n;
      EXPECT_LE(std::fabs(static_cast<long double>(stated) - value), 1e-9L * (hi - lo) / n)
          << "\"" << label.text << "\" for " << std::to_string(static_cast<double>(value));
    }
    if (demands.centred) {
      const QPointF tick = ticks[static_cast<std::size_t>(label.tick)];
      EXPECT_NEAR(horizontal ? label.box.center().x() : label.box.center().y(), horizontal ? tick.x() : tick.y(), 1.0)
          << "\"" << label.text << "\" off its tick";
    }
  }
}

// The points of the drawn run lines that a label or a filled shape drawn after them covers, of
// those sampled every 2 pixels along them (away from the axes, where the axes and bands cross
// them); and how many were sampled.
std::pair<int, int> coveredLinePoints(const DrawingRecord& drawing, const CobwebsPanel& panel) {
  int covered = 0, sampled = 0;
  for (int j = 0; j < panel.lineCount(); ++j) {
    if (!panel.lineShown(j)) continue;
    const std::vector<QPointF>& points = panel.line(j).points;
    // The line as drawn: a path through its points.
    int order = -1;
    for (std::size_t p = 0; p < drawing.paths.size() && order < 0; ++p) {
      const QPainterPath& path = drawing.paths[p];
      if (path.elementCount() != static_cast<int>(points.size())) continue;
      bool same = true;
      for (int e = 0; e < path.elementCount() && same; ++e)
        same = std::hypot(path.elementAt(e).x - points[static_cast<std::size_t>(e)].x(),
                          path.elementAt(e).y - points[static_cast<std::size_t>(e)].y()) < 0.01;
      if (same) order = drawing.pathsDrawn[p].order;
    }
    EXPECT_GE(order, 0) << "run line " << j << " not drawn";
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const QPointF a = points[k], b = points[k + 1];
      const int count = static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y()) / 2);
      for (int t = 1; t < count; ++t) {
        const QPointF p = a + (b - a) * t / count;
        if (std::fabs(p.x() - a.x()) < 3 || std::fabs(p.x() - b.x()) < 3) continue;
        ++sampled;
        bool hidden = false;
        for (const DrawingRecord::Text& text : drawing.texts) hidden = hidden || (text.order > order && text.box.contains(p));
        for (std::size_t q = 0; q < drawing.paths.size() && !hidden; ++q)
          hidden = drawing.pathsDrawn[q].order > order && drawing.pathsDrawn[q].filled && drawing.paths[q].contains(p);
        covered += hidden ? 1 : 0;
      }
    }
  }
  return {covered, sampled};
}

// Every expected pixel is one of the drawn ones (within `tolerance`).
void expectDrawnAt(const std::vector<QPointF>& drawn, const std::vector<QPointF>& expected, double tolerance,
                   const char* what) {
  int missing = 0;
  for (const QPointF& e : expected) {
    const bool found = std::any_of(drawn.begin(), drawn.end(), [&](QPointF d) {
      return (std::isnan(e.x()) || std::fabs(d.x() - e.x()) <= tolerance) && (std::isnan(e.y()) || std::fabs(d.y() - e.y()) <= tolerance);
    });
    if (!found && ++missing <= 3) ADD_FAILURE() << what << " not drawn at " << e.x() << ", " << e.y();
  }
  EXPECT_EQ(missing, 0) << what;
}

// The centres of the drawn closed shapes no wider than `size` (markers).
std::vector<QPointF> markerCentres(const DrawingRecord& drawing, double size) {
  std::vector<QPointF> out;
  for (const QPainterPath& path : drawing.paths) {
    const QRectF box = path.boundingRect();
    if (box.width() > 0 && box.width() <= size && box.height() <= size && path.elementCount() > 2) out.push_back(box.center());
  }
  return out;
}

// Every vertex of the drawn paths with more than `least` elements (curves).
std::vector<QPointF> curveVertices(const DrawingRecord& drawing, int least) {
  std::vector<QPointF> out;
  for (const QPainterPath& path : drawing.paths)
    if (path.elementCount() > least)
      for (int i = 0; i < path.elementCount(); ++i) out.emplace_back(path.elementAt(i));
  return out;
}

class ChartLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    resetQuickRandomForTesting();
  }
  ScriptedDialogs dialogs;
  QTemporaryDir scratch;
};

// Two sample columns: the range's values up, then down.
std::unique_ptr<PrepConfiguration> rangeStudy(const Range& r) {
  return testing::uniformStudy(2, 11, [&r](int run, int column) { return even(r, column == 0 ? run : 10 - run); });
}

TEST_F(ChartLabelsTest, EveryChartStatesTheValueAtEachTick) {
  const SpopWindows saved = spopWindows();
  installSpopWindows();  // the result windows (Morris)
  installOutputPlotWindows();
  for (const Range& range : kRanges) {
    SCOPED_TRACE(range.name);
    std::vector<double> values, down;
    for (int i = 0; i <= 10; ++i) {
      values.push_back(even(range, i));
      down.push_back(even(range, 10 - i));
    }
    std::vector<std::string> seen;
    auto prep = rangeStudy(range);
    // A picture of each window (kept when asked for: PYXTAR_GRAB_DIR).
    const int rangeIndex = static_cast<int>(&range - kRanges);
    auto grab = [&](QWidget& area, const char* name) {
      testing::saveGrab(*area.window(), "chart_labels", QString("%1 %2").arg(rangeIndex).arg(name));
    };
    // The last range's charts are dumped as the user dumps them; the pages are rendered for a
    // person to look at when pictures are asked for.
    auto dump = [&](Panel& window, const char* name) {
      if (rangeIndex != 5) return;
      const QString eps = scratch.path() + "/" + QString(name).replace(' ', '_') + ".eps";
      dialogs.answerFile(eps.toStdString());
      window.runCallback("saveImg");
      EXPECT_EQ(testing::outsidePrintableMargin(eps), "") << name;
#ifdef PYXTAR_GHOSTSCRIPT
      if (!testing::grabFolder("chart_labels").isEmpty())
        testing::renderEps(eps, testing::grabFolder("chart_labels") + "/dump " + name + ".png");
#endif
    };

    // Scattergrams: the sample's and the outputs'.
    auto checkScatter = [&](ScatterPanel& panel, const char* name) {
      SCOPED_TRACE(name);
      seen.push_back(name);
      QApplication::processEvents();
      grab(panel.chartArea(), name);
      const auto recorded = record(panel.chartArea());
      const DrawingRecord& drawing = *recorded;
      const ValueMapping& m = panel.points().mapping;
      const Axis x{"x", &panel.xScale(), [m](QPointF p) { return m.toValue(p).x(); }};
      const Axis y{"y", &panel.yScale(), [m](QPointF p) { return m.toValue(p).y(); }};
      checkAxis(drawing, panel.chartArea().size(), x);
      checkAxis(drawing, panel.chartArea().size(), y);
      std::vector<QPointF> expected;
      for (int i = 0; i <= 10; ++i) expected.emplace_back(pixelOf(x, values[i]), pixelOf(y, down[i]));
      expectDrawnAt(markerCentres(drawing, 2 * panel.points().markerSize + 1), expected, 0.25, "point");
      dump(panel, name);
    };
    {
      SampleScatterController plot(*prep, 0, 1, nullptr);
      ScopedModalHook hook([&](QWidget* window) {
        if (window != &plot.panel()) return;
        checkScatter(plot.panel(), "sample scattergram");
        plot.panel().runCallback("close");
      });
      plot.run();
    }

    // Cobweb plots: the axes' labels; the run lines at their values' rows.
    auto checkCobwebs = [&](CobwebsPanel& panel, const char* name) {
      SCOPED_TRACE(name);
      seen.push_back(name);
      QApplication::processEvents();
      grab(panel.chartArea(), name);
      const auto recorded = record(panel.chartArea());
      const DrawingRecord& drawing = *recorded;
      for (int k = 0; k < 2; ++k) {
        const Axis axis{"axis " + std::to_string(k), &panel.axisScale(k), [&panel, k](QPointF p) {
                          const Scale& s = panel.axisScale(k);
                          return s.minimum + (s.maximum - s.minimum) / s.length * (s.origin.y() - p.y());
                        }};
        checkAxis(drawing, panel.chartArea().size(), axis);
        std::vector<QPointF> expected;
        for (int i = 0; i <= 10; ++i)
          expected.emplace_back(panel.axisX(k), pixelOf(axis, k == 0 ? values[i] : down[i]));
        std::vector<QPointF> vertices;
        for (int j = 0; j < panel.lineCount(); ++j) vertices.push_back(panel.line(j).points[static_cast<std::size_t>(k)]);
        expectDrawnAt(vertices, expected, 1.0, "run line");
      }
      // The labels leave every run line in sight.
      const auto [covered, sampled] = coveredLinePoints(drawing, panel);
      EXPECT_GT(sampled, 100);
      EXPECT_EQ(covered, 0) << "of " << sampled << " points sampled along the run lines";
      dump(panel, name);
    };
    {
      SampleCobwebsController plot(*prep, {"a", "b"}, {0, 1}, nullptr);
      ScopedModalHook hook([&](QWidget* window) {
        if (window != &plot.panel()) return;
        checkCobwebs(plot.panel(), "sample cobwebs");
        plot.panel().runCallback("close");
      });
      plot.run();
    }

    // The output plots of a study whose two outputs hold the range's values.
    {
      auto study = testing::scalarStudy();
      study->getSpop().addSelected("Y1");
      study->getSpop().addSelected("Y2");
      SampleValues outputs(2);
      for (int run = 0; run < testing::kFixtureRuns; ++run)
        outputs.appendLine(std::vector<double>{values[static_cast<std::size_t>(run % 11)], down[static_cast<std::size_t>(run % 11)]});
      ScopedModalHook hook([&](QWidget* window) {
        if (auto* plots = dynamic_cast<VisualSAPanel*>(window)) {
          auto* list = plots->gadget<QListWidget>("SlAvailVar");
          list->item(0)->setSelected(true);
          list->item(1)->setSelected(true);
          plots->gadget<QPushButton>("BRight")->click();
          plots->gadget<QPushButton>("BCobwebs")->click();
          plots->gadget<QPushButton>("BScatter")->click();
          plots->runCallback("dismiss");
        } else if (auto* cobwebs = dynamic_cast<VisualSACobwebsPanel*>(window)) {
          checkCobwebs(*cobwebs, "output cobwebs");
          cobwebs->runCallback("close");
        } else if (auto* scatter = dynamic_cast<VisualSAScatterPanel*>(window)) {
          checkScatter(*scatter, "output scattergram");
          scatter->runCallback("close");
        }
      });
      OutputPlotsController plots(*study, outputs);
      plots.run(nullptr);
    }

    // Curves over the range: the class points x_j = a + (b - a) j / 100 at their pixels.
    auto checkCurves = [&](Panel& window, ChartArea& area, const Scale& xs, const Scale& ys, const ValueMapping& m,
                           const char* name) {
      SCOPED_TRACE(name);
      seen.push_back(name);
      QApplication::processEvents();
      grab(area, name);
      const auto recorded = record(area);
      const DrawingRecord& drawing = *recorded;
      const Axis x{"x", &xs, [m](QPointF p) { return m.toValue(p).x(); }};
      const Axis y{"y", &ys, [m](QPointF p) { return m.toValue(p).y(); }};
      // The curve windows of the sample state each horizontal tick exactly, on it, where the
      // values are short decimals (every range of the table).
      const bool sampleCurves = std::string(name) == "histogram" || std::string(name) == "single factor";
      checkAxis(drawing, area.size(), x, sampleCurves ? Demands{true, true, 3} : Demands{});
      checkAxis(drawing, area.size(), y);
      std::vector<QPointF> expected;
      for (int j = 0; j <= 100; ++j) expected.emplace_back(pixelOf(x, even(range, j, 100)), std::nan(""));
      // Over a single value the curve is one upright line, a path of a few corners.
      expectDrawnAt(curveVertices(drawing, range.a < range.b ? 50 : 2), expected, 0.25, "class point");
      dump(window, name);
    };
    {
      SampleHistogramController histogram(*prep, {"a"}, {0}, nullptr);
      ScopedModalHook hook([&](QWidget* window) {
        if (auto* single = dynamic_cast<SingleFactorPanel*>(window)) {
          CurveView& view = single->chartView();
          checkCurves(*single, view.area(), view.xScale(), view.yScale(), view.chart(0).mapping, "single factor");
          single->closePanel();
        } else if (window == &histogram.panel()) {
          CurveView& view = histogram.panel().chartView();
          checkCurves(histogram.panel(), view.area(), view.xScale(), view.yScale(), view.chart(0).mapping, "histogram");
          // The single factor window opens from the curve's legend entry.
          QTest::mouseRelease(&view.area(), Qt::LeftButton, {}, view.legend().entryBox(0).center().toPoint());
          histogram.panel().runCallback("dismiss");
        }
      });
      histogram.run();
    }
    {
      UaResults results = testing::uaResultsOf({"A"}, {values});
      UaController controller(results, nullptr, 0);
      GraphicsPanel& panel = *controller.panel();
      panel.show();
      QApplication::processEvents();
      checkCurves(panel, *panel.chartArea(), *panel.horizontalScale(), *panel.verticalScale(), panel.curves()[0]->mapping,
                  "uncertainty");
      ScopedModalHook hook([&](QWidget* window) {
        auto* single = dynamic_cast<UaSinglePanel*>(window);
        if (single == nullptr) return;
        checkCurves(*single, *single->chartView(), *single->horizontalScale(), *single->verticalScale(), single->chart()->mapping,
                    "single variable");
        single->runCallback("dismiss");
      });
      QTest::mouseRelease(panel.chartArea(), Qt::LeftButton, {}, panel.legend()->entryBox(0).center().toPoint());
      panel.hide();
    }

    // The factor graphs: a Uniform over the range and a Normal whose ±4 standard deviations span it,
    // in the editor as built, after Apply, and in the inspector.
    const char* kindName = "";
    auto checkGraph = [&](Panel& window, const std::function<double(double)>& density, const char* name) {
      SCOPED_TRACE(name);
      seen.push_back(name);
      QApplication::processEvents();
      auto* area = window.gadget<ChartArea>("boundGraph");
      ASSERT_NE(area, nullptr);
      auto* xs = dynamic_cast<Scale*>(area->graphics().find("xAxis"));
      auto* ys = dynamic_cast<Scale*>(area->graphics().find("yAxis"));
      ASSERT_TRUE(xs != nullptr && ys != nullptr);
      ASSERT_NE(area->graphics().find("outline"), nullptr) << "no curve drawn";
      grab(*area, (std::string(kindName) + " " + name).c_str());
      const auto recorded = record(*area);
      const DrawingRecord& drawing = *recorded;
      const Axis x{"x", xs, alongScale(xs)};
      const Axis y{"y", ys, alongScale(ys)};
      checkAxis(drawing, area->size(), x);
      checkAxis(drawing, area->size(), y);
      std::vector<QPointF> expected;
      for (int i = 0; i < 7500; i += 375) {
        const double v = even(range, i, 7499);
        expected.emplace_back(pixelOf(x, v), pixelOf(y, density(v)));
      }
      expectDrawnAt(curveVertices(drawing, 7000), expected, 0.5, "curve point");
    };
    const double mean = (range.a + range.b) / 2, sigma = (range.b - range.a) / 8;
    struct Kind {
      int type;
      const char* name;
      std::function<void(Factor&)> set;
      std::function<double(double)> density;
    };
    const Kind kinds[] = {
        {kUniformFactor, "Uniform",
         [&](Factor& f) {
           auto& u = static_cast<UniformFactor&>(f);
           u.clearIntervals();
           u.addInterval(Interval(range.a, range.b, 1));
         },
         [&](double) { return 1 / (range.b - range.a); }},
        {kNormalFactor, "Normal",
         [&](Factor& f) {
           auto& normal = static_cast<NormalFactor&>(f);
           normal.setMean(mean);
           normal.setStandardDeviation(sigma);
         },
         [&](double v) { return std::exp(-(v - mean) * (v - mean) / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI)); }},
    };
    // The factor windows draw densities of factors over the range: no factor spans a single value,
    // and their graphs work in single precision, which holds no range beyond 3.4e38.
    const bool factorSpan = range.a < range.b && std::fabs(range.a) < 1e38 && std::fabs(range.b) < 1e38;
    for (const Kind& kind : factorSpan ? std::vector<Kind>(std::begin(kinds), std::end(kinds)) : std::vector<Kind>{}) {
      SCOPED_TRACE(kind.name);
      kindName = kind.name;
      auto controller = createFactorController(kind.type, FactorControllerArgs{nullptr, 0, nullptr});
      kind.set(*controller->getFactor());
      {
        ScopedModalHook hook([&](QWidget* window) {
          auto* panel = dynamic_cast<Panel*>(window);
          if (panel == nullptr) return;
          checkGraph(*panel, kind.density, "editor");
          QTest::mouseClick(panel->gadget<QPushButton>("BApply"), Qt::LeftButton);
          checkGraph(*panel, kind.density, "editor after Apply");
          panel->hide();
        });
        controller->showPanel();
      }
      ScopedModalHook hook([&](QWidget* window) {
        if (auto* panel = dynamic_cast<Panel*>(window)) checkGraph(*panel, kind.density, "inspector");
        window->hide();
      });
      controller->showInspector();
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? std::string() : dialogs.boxes.front().message);
    dialogs.boxes.clear();

    // The importance window: nine indices over the range.
    {
      auto study = testing::makeSaStudy(testing::SaDesign::RepLatin, {"y1", "y2", "y3"});
      { SaController first(*study, nullptr, 0); }
      testing::ChosenResult<ImportanceResult> chosen(*dynamic_cast<ImportanceResult*>(study->getSpop().getResult()));
      std::vector<double> indices;
      int k = 0;
      for (int entry : {0, 2, 3})
        for (std::size_t output = 0; output < 3; ++output) {
          indices.push_back(even(range, k++, 8));
          chosen.setValue(entry, output, indices.back());
        }
      study->getSpop().setResult(&chosen);
      study->getSpop().setModified(0);
      SaController sa(*study, nullptr, 0);
      auto* window = dynamic_cast<SaImpMeasuresPanel*>(sa.panel.get());
      ASSERT_NE(window, nullptr);
      window->show();
      QApplication::processEvents();
      seen.push_back("importance");
      IndexGraph& graph = window->graph();
      auto* page = window->findChild<ChartArea*>("GraphPage");
      ASSERT_NE(page, nullptr);
      grab(*page, "importance");
      const auto recorded = record(*page);
      const DrawingRecord& drawing = *recorded;
      const ValueMapping m = graph.mapping();
      const Axis y{"importance", graph.yScale(), [m](QPointF p) { return m.toValue(p).y(); }};
      checkAxis(drawing, page->size(), y);
      std::vector<QPointF> expected;
      for (double v : indices) expected.emplace_back(std::nan(""), pixelOf(y, v));
      std::vector<QPointF> drawn;
      for (const SeriesChart* marker : graph.markers())
        for (QPointF p : marker->pixels()) drawn.push_back(p);
      expectDrawnAt(drawn, expected, 0.25, "index");
      dump(*window, "importance");
      window->hide();
    }

    // The Morris window: three factors' mu and sigma over the range, placed from the axes'
    // labelled values.
    {
      auto study = testing::morrisStudy();
      study->getSpop().addSelected("Y");
      const double mu[] = {even(range, 0), even(range, 3), even(range, 10)};
      const double sigma[] = {even(range, 10), even(range, 7), even(range, 0)};
      testing::installChosenResult<testing::ChosenResult<MorrisResult>, MorrisResult>(
          *study, [&](testing::ChosenResult<MorrisResult>& r) {
            for (int f = 0; f < 3; ++f) {
              r.setValue(f, 0, mu[f]);
              r.setValue(f, 1, sigma[f]);
            }
          });
      SaController sa(*study, nullptr, 0);
      auto* window = dynamic_cast<SaMorrisPanel*>(sa.panel.get());
      ASSERT_NE(window, nullptr);
      window->show();
      QApplication::processEvents();
      seen.push_back("Morris");
      auto* page = window->findChild<ChartArea*>("GraphPage");
      ASSERT_NE(page, nullptr);
      grab(*page, "Morris");
      const auto recorded = record(*page);
      const DrawingRecord& drawing = *recorded;
      // The axes hold their labels as texts: their values are the window's bounds.
      const Axis x{"mu", window->xScale(), alongScale(window->xScale(), window->muMin, window->muMax)};
      const Axis y{"sigma", window->yScale(), alongScale(window->yScale(), window->sigmaMin, window->sigmaMax)};
      checkAxis(drawing, page->size(), x);
      checkAxis(drawing, page->size(), y);
      std::vector<QPointF> expected;
      for (int f = 0; f < 3; ++f) expected.emplace_back(pixelOf(x, mu[f]), pixelOf(y, sigma[f]));
      expectDrawnAt(markerCentres(drawing, 2 * window->scatterCharts[0]->markerSize + 1), expected, 0.25, "factor");
      window->hide();
    }

    // The correlation window's preview of a tree edge between two Uniform factors over the range:
    // the parent's values are the range's share of the preview's random draws.
    if (factorSpan) {
      FactorList factors;
      for (const char* name : {"a", "b"}) {
        auto factor = std::make_unique<UniformFactor>();
        factor->setName(name);
        factor->clearIntervals();
        factor->addInterval(Interval(range.a, range.b, 1));
        factors.addFactor(std::move(factor));
      }
      factors.getNode(1)->parent = factors.getNode(0);
      factors.getNode(1)->value = 0.5;
      factors.getNode(0)->children.push_back(factors.getNode(1));
      factors.setCorrelationMethod(kDependenceTree);
      CorrelationController controller(&factors, nullptr);
      ScopedModalHook hook([&](QWidget* window) {
        auto* panel = dynamic_cast<CorrelationPanel*>(window);
        if (panel == nullptr) return;
        seen.push_back("correlation");
        panel->resize(575, 550);
        QApplication::processEvents();
        for (QTreeWidgetItem* item : panel->tree()->findItems("b", Qt::MatchEndsWith | Qt::MatchRecursive))
          item->setSelected(true);
        resetQuickRandomForTesting();
        QTest::mouseClick(panel->gadget<QPushButton>("BPlot"), Qt::LeftButton);
        QApplication::processEvents();
        ChartArea& area = *panel->chart();
        grab(area, "correlation");
        const auto recorded = record(area);
        const DrawingRecord& drawing = *recorded;
        const Axis x{"x", panel->xScale(), alongScale(panel->xScale())};
        const Axis y{"y", panel->yScale(), alongScale(panel->yScale())};
        checkAxis(drawing, area.size(), x);
        checkAxis(drawing, area.size(), y);
        resetQuickRandomForTesting();
        std::vector<QPointF> expected;
        for (int t = 0; t < 100; ++t) expected.emplace_back(pixelOf(x, range.a + (range.b - range.a) * quickRandom()), std::nan(""));
        expectDrawnAt(markerCentres(drawing, 2 * panel->scatter()->markerSize + 1), expected, 0.25, "point");
        panel->runCallback("cancel");
      });
      controller.run();
    }

    std::vector<std::string> charts{"sample scattergram", "sample cobwebs", "output cobwebs", "output scattergram",
                                    "histogram",          "single factor",  "uncertainty",    "single variable"};
    if (factorSpan)
      charts.insert(charts.end(), {"editor", "editor after Apply", "inspector", "editor", "editor after Apply", "inspector"});
    charts.insert(charts.end(), {"importance", "Morris"});
    if (factorSpan) charts.push_back("correlation");
    EXPECT_EQ(seen, charts);
  }
  spopWindows() = saved;
}

// The factors the issue named, which drew no curve: each is drawn, on labels that tell its values.
TEST_F(ChartLabelsTest, NarrowNormalFactorsDrawTheirCurve) {
  struct Case {
    double mean, sigma;
  };
  for (const Case& c : {Case{101325, 0.1}, Case{100, 1e-4}, Case{1e12, 1e5}, Case{1e12, 1}, Case{101325, 0.2}}) {
    SCOPED_TRACE(::testing::Message() << "Normal(" << c.mean << ", " << c.sigma << ")");
    auto controller = createFactorController(kNormalFactor, FactorControllerArgs{nullptr, 0, nullptr});
    bool drawn = false;
    std::vector<std::string> labels;
    ScopedModalHook hook([&](QWidget* window) {
      auto* panel = dynamic_cast<Panel*>(window);
      if (panel == nullptr) return;
      for (auto [field, value] : {std::pair{"NMean", c.mean}, std::pair{"NStdDeviation", c.sigma}}) {
        auto* box = panel->gadget<QLineEdit>(field);
        box->selectAll();
        QTest::keyClicks(box, QString::number(value, 'g', 17));
      }
      QTest::mouseClick(panel->gadget<QPushButton>("BApply"), Qt::LeftButton);
      QApplication::processEvents();
      auto* area = panel->gadget<ChartArea>("boundGraph");
      drawn = area->graphics().find("outline") != nullptr;
      auto* xs = dynamic_cast<Scale*>(area->graphics().find("xAxis"));
      for (const Scale::PlacedLabel& label : xs->placedLabels())
        if (!label.text.empty()) labels.push_back(label.text);
      panel->hide();
    });
    controller->showPanel();
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(dialogs.boxes.empty());
    dialogs.boxes.clear();
    EXPECT_GE(labels.size(), 3u);
    EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end());
  }
}

}  // namespace
}  // namespace pyxtar
