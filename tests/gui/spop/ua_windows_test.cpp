// The uncertainty analysis windows: graphs window, single-variable window, settings and selection.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/ua_controllers.h"
#include "gui/spop/ua_dialogs.h"
#include "gui/spop/ua_graphics_panel.h"
#include "gui/spop/ua_single_panel.h"
#include "platform/remembered_dirs.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/plots/plot_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"
#include "tests/gui/spop/ua_fixture.h"
#include "gui/spop/spop_windows.h"
#include "study/configuration.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace pyxtar {
namespace {

using testing::evenValues;
using testing::uaResultsOf;

std::string readFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 0, 1, ..., 100: one value per class.
std::vector<double> ramp() { return evenValues(0, 1, 101); }

// Acts on every modal window of type T as it opens (other windows are left alone).
template <class T>
ScopedModalHook onModal(std::function<void(T&)> action) {
  return ScopedModalHook([action](QWidget* window) {
    if (auto* typed = dynamic_cast<T*>(window)) action(*typed);
  });
}

class UaWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(dir.isValid());
    cwd = QDir::currentPath();
  }
  void TearDown() override {
    QDir::setCurrent(cwd);
    resetRememberedDirectories();
  }
  QTemporaryDir dir;
  QString cwd;
};

bool checked(const Panel& panel, int menu, int entry) {
  QAction* action = panel.menuEntry("MnMenu", menu, entry);
  return action != nullptr && action->isChecked();
}

// ---- graphs window ------------------------------------------------------------------------------

TEST_F(UaWindowsTest, GraphsWindowOpensOnTheFrequencyAreaOfOutputZero) {
  UaResults results = uaResultsOf({"Y1", "Y2"}, {ramp(), ramp()});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  EXPECT_EQ(panel.windowTitle().toStdString(), "Uncertainty analysis");
  EXPECT_EQ(panel.objectName().toStdString(), "SelVar");
  EXPECT_EQ(panel.size(), QSize(600, 367));
  EXPECT_EQ(panel.minimumSize(), QSize(600, 367));
  testing::expectGeneratedCallbacks(panel);
  ASSERT_EQ(panel.curves().size(), 1u);
  EXPECT_EQ(panel.curves()[0]->kind, SeriesChart::Kind::Polygon);
  EXPECT_EQ(panel.curves()[0]->colour, x11Colour("Medium Slate Blue"));
  EXPECT_EQ(panel.curves()[0]->data, *controller.model().curves(0).frequency);
  ASSERT_EQ(panel.legend()->entries.size(), 1u);
  EXPECT_EQ(panel.legend()->entries[0].label, "Y1");
  EXPECT_EQ(panel.function(), 0);
  EXPECT_EQ(panel.style(), 1);
  EXPECT_TRUE(checked(panel, 0, 0));
  EXPECT_TRUE(checked(panel, 1, 1));
  EXPECT_EQ(panel.chartArea()->size(), QSize(580, 275));
  EXPECT_EQ(panel.legend()->origin.x(), 470);

  UaController demo(results, nullptr, 1);
  EXPECT_EQ(demo.panel()->windowTitle().toStdString(), "Uncertainty analisys (Demo mode)");
}

TEST_F(UaWindowsTest, MenuChoicesRedrawTheCurvesOfTheirFunctionAndStyle) {
  UaResults results = uaResultsOf({"Y1"}, {ramp()});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  const UaCurveSets& sets = controller.model().curves(0);
  struct Case {
    const char* callback;
    int function, style;
    SeriesChart::Kind kind;
    const UaDataSet* data;
  };
  const Case cases[] = {
      {"cumulative", 1, 1, SeriesChart::Kind::Polygon, &sets.cumulative},
      {"histogram", 1, 0, SeriesChart::Kind::Stair, &sets.cumulative},
      {"invCumulative", 2, 0, SeriesChart::Kind::Stair, &sets.inverseCumulative},
      {"outline", 2, 2, SeriesChart::Kind::Polyline, &sets.inverseCumulative},
      {"outline", 2, 2, SeriesChart::Kind::Polyline, &sets.inverseCumulative},
      {"frequency", 0, 2, SeriesChart::Kind::Polyline, &sets.frequency},
      {"area", 0, 1, SeriesChart::Kind::Polygon, &sets.frequency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    ASSERT_TRUE(panel.runCallback(c.callback));
    EXPECT_EQ(panel.function(), c.function);
    EXPECT_EQ(panel.style(), c.style);
    ASSERT_EQ(panel.curves().size(), 1u);
    EXPECT_EQ(panel.curves()[0]->kind, c.kind);
    EXPECT_EQ(panel.curves()[0]->data, **c.data);
    for (int item = 0; item < 3; ++item) {
      EXPECT_EQ(checked(panel, 0, item), item == c.function);
      EXPECT_EQ(checked(panel, 1, item), item == c.style);
    }
  }
}

TEST_F(UaWindowsTest, LabelFormatsSwitchToGeneralAndStaySo) {
  struct Case {
    const char* what;
    std::vector<double> first;  // output 0
    std::vector<double> later;  // shown after it ({} for none)
    const char* horizontal;
  };
  const Case cases[] = {
      {"range 0.05 at opening", evenValues(0, 0.0005, 101), {}, "%g"},
      {"range 0.5 at opening", evenValues(0, 0.005, 101), {}, "%.1f"},
      {"then range 0.05", evenValues(0, 0.005, 101), evenValues(0, 0.0005, 101), "%.1f"},
      {"then range 0.0005", evenValues(0, 0.005, 101), evenValues(0, 0.000005, 101), "%g"},
      {"then range 2000", evenValues(0, 0.005, 101), evenValues(0, 20, 101), "%g"},
      {"20000 to 20001", evenValues(20000, 0.01, 101), {}, "%g"},
      {"0 to 1", evenValues(0, 0.01, 101), {}, "%.1f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<double>> columns{c.first};
    if (!c.later.empty()) columns.push_back(c.later);
    UaResults results = uaResultsOf({"A", "B"}, columns);
    UaController controller(results, nullptr, 0);
    if (!c.later.empty()) {
      controller.model().showOutputs({0, 1});
      controller.panel()->redraw();
    }
    EXPECT_EQ(controller.panel()->horizontalFormat(), c.horizontal);
    EXPECT_EQ(controller.panel()->horizontalScale()->format, c.horizontal);
  }

  // Vertical: counts of 1 keep "%.1f"; the cumulative curve below 1 over its first 100 points
  // switches to "%g" for good; a count above 1000 switches at opening.
  UaResults results = uaResultsOf({"A"}, {ramp()});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  EXPECT_EQ(panel.verticalFormat(), "%.1f");
  panel.runCallback("cumulative");
  EXPECT_EQ(panel.verticalFormat(), "%g");
  panel.runCallback("frequency");
  EXPECT_EQ(panel.verticalFormat(), "%g");
  EXPECT_EQ(panel.verticalScale()->format, "%g");

  std::vector<double> crowded(1500, 0.0);
  crowded.push_back(1.0);
  UaResults many = uaResultsOf({"A"}, {crowded});
  UaController crowdedController(many, nullptr, 0);
  EXPECT_EQ(crowdedController.panel()->verticalFormat(), "%g");
}

TEST_F(UaWindowsTest, FirstOutputIsDrawnOnTopAndCurvesFillThePlot) {
  // A, B and C cover the same classes; B and C hold more values, so A's area is the smallest.
  std::vector<double> a = ramp(), b = ramp(), c = ramp();
  a.insert(a.end(), {10, 20, 30, 40});
  b.insert(b.end(), {50, 50, 50, 51});
  c.insert(c.end(), {60, 60, 60, 60});
  UaResults results = uaResultsOf({"A", "B", "C"}, {a, b, c});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1, 2});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  ASSERT_EQ(panel.curves().size(), 3u);
  EXPECT_EQ(panel.curves()[0]->name, "C");
  EXPECT_EQ(panel.curves()[2]->name, "A");
  EXPECT_EQ(panel.curves()[0]->colour, chartColorB(2));
  EXPECT_EQ(panel.curves()[1]->colour, chartColorB(1));
  EXPECT_EQ(panel.curves()[2]->colour, chartColorB(0));
  ASSERT_EQ(panel.legend()->entries.size(), 3u);
  EXPECT_EQ(panel.legend()->entries[0].label, "A");
  EXPECT_EQ(panel.legend()->entries[2].label, "C");
  // Drawing order in the chart area: C, B, A, with the legend last.
  GraphicSet& set = panel.chartArea()->graphics();
  std::vector<const Graphic*> order;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (dynamic_cast<SeriesChart*>(set.at(i)) != nullptr) order.push_back(set.at(i));
  EXPECT_EQ(order, (std::vector<const Graphic*>(panel.curves().begin(), panel.curves().end())));
  EXPECT_EQ(set.at(set.size() - 1), panel.legend());

  // Values to pixels: the class points span the plot, the largest count (C's 5) reaches its top.
  const QRectF plot = panel.plotRect();
  const ValueMapping& mapping = panel.curves()[0]->mapping;
  EXPECT_NEAR(mapping.toPixel(0, 0).x(), plot.left(), 1e-9);
  EXPECT_NEAR(mapping.toPixel(100, 0).x(), plot.right(), 1e-9);
  EXPECT_NEAR(mapping.toPixel(0, 0).y(), plot.bottom(), 1e-9);
  EXPECT_NEAR(mapping.toPixel(0, 5).y(), plot.top(), 1e-9);
  EXPECT_EQ(panel.horizontalScale()->minimum, 0);
  EXPECT_EQ(panel.horizontalScale()->maximum, 100);
  EXPECT_EQ(panel.verticalScale()->maximum, 5);

  // Where the three areas overlap, A's colour shows.
  panel.show();
  const QImage image = panel.chartArea()->grab().toImage();
  const QPoint overlap = mapping.toPixel(25.5, 0.5).toPoint();
  EXPECT_EQ(QColor(image.pixel(overlap)), chartColorB(0));
  panel.hide();
}

TEST_F(UaWindowsTest, LegendClickOpensTheWindowOfThatOutputInItsColour) {
  UaResults results = uaResultsOf({"A", "B", "C"}, {ramp(), evenValues(5, 2, 101), evenValues(-5, 1, 101)});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1, 2});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  panel.show();
  std::vector<std::string> opened;
  std::vector<QColor> colours;
  auto hook = onModal<UaSinglePanel>([&](UaSinglePanel& single) {
    opened.push_back(single.windowTitle().toStdString());
    colours.push_back(single.curveColor());
    EXPECT_EQ(single.chart()->colour, single.curveColor());
    single.runCallback("dismiss");
  });
  ChartArea* area = panel.chartArea();
  const QPoint onB = panel.legend()->entryBox(1).center().toPoint();
  auto release = [&](QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons held) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), area->mapToGlobal(QPointF(at)), button, held,
                      modifiers);
    QApplication::sendEvent(area, &event);
  };
  release(onB, Qt::LeftButton, Qt::ShiftModifier, Qt::NoButton);
  release(onB, Qt::LeftButton, Qt::ControlModifier, Qt::NoButton);
  release(onB, Qt::LeftButton, Qt::NoModifier, Qt::RightButton);
  release(onB, Qt::RightButton, Qt::NoModifier, Qt::NoButton);
  release(panel.curves()[2]->mapping.toPixel(50, 0.5).toPoint(), Qt::LeftButton, Qt::NoModifier, Qt::NoButton);
  release(panel.plotRect().bottomLeft().toPoint() + QPoint(20, 0), Qt::LeftButton, Qt::NoModifier, Qt::NoButton);
  EXPECT_TRUE(opened.empty());
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, onB);
  EXPECT_EQ(opened, std::vector<std::string>{"Single variable analysis for B"});
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0], chartColorB(1));
  panel.hide();
}

// A double click with the left button on a drawn curve opens that output's window in its colour,
// in every style: on the outline, in the filled area, on or under the bars of the histogram. A
// single click there, a double click beside the curve or with a modifier opens nothing; of two
// overlapping areas the one on top (the first shown output) opens.
TEST_F(UaWindowsTest, DoubleClickOnACurveOpensTheWindowOfThatOutput) {
  // A: 4 runs at each of 0 .. 49 and one at 100; B: 2 runs a class on 300 .. 400, half as high as
  // A; C: 4 runs at each of 20 .. 69 and one at 120, under A where they meet.
  auto fourEach = [](double from) {
    std::vector<double> values;
    for (int i = 0; i < 50; ++i) values.insert(values.end(), 4, from + i);
    values.push_back(from + 100);
    return values;
  };
  UaResults results = uaResultsOf({"A", "B", "C"}, {fourEach(0), evenValues(300, 0.5, 201), fourEach(20)});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1, 2});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  panel.show();
  std::vector<std::string> opened;
  std::vector<QColor> colours;
  auto hook = onModal<UaSinglePanel>([&](UaSinglePanel& single) {
    opened.push_back(single.windowTitle().toStdString());
    colours.push_back(single.curveColor());
    single.runCallback("dismiss");
  });
  ChartArea* area = panel.chartArea();
  enum class Where { OnLine, Below, Above };
  // The pixel between class points j and j + 1 of the curve of output position p: on its drawn
  // line, halfway down to 0, or 20 pixels above the line.
  auto at = [&](int position, int j, Where where) {
    const SeriesChart& curve = *panel.curves()[panel.curves().size() - 1 - static_cast<std::size_t>(position)];
    const QPointF a = curve.data[static_cast<std::size_t>(j)], b = curve.data[static_cast<std::size_t>(j + 1)];
    const double line = curve.kind == SeriesChart::Kind::Stair ? a.y() : (a.y() + b.y()) / 2;
    const QPointF pixel = curve.mapping.toPixel((a.x() + b.x()) / 2, where == Where::Below ? line / 2 : line);
    return (pixel + QPointF(0, where == Where::Above ? -20 : 0)).toPoint();
  };
  enum class Gesture { DoubleClick, Click, ShiftDoubleClick };
  struct Case {
    const char* style;
    int position, j;
    Where where;
    Gesture gesture;
    const char* opens;  // nullptr: nothing
  };
  const Case cases[] = {
      {"area", 1, 50, Where::Below, Gesture::DoubleClick, "B"},
      {"area", 1, 50, Where::OnLine, Gesture::DoubleClick, "B"},
      {"area", 1, 50, Where::Above, Gesture::DoubleClick, nullptr},
      {"area", 1, 50, Where::Below, Gesture::Click, nullptr},
      {"area", 1, 50, Where::Below, Gesture::ShiftDoubleClick, nullptr},
      {"area", 0, 25, Where::Below, Gesture::DoubleClick, "A"},
      {"outline", 1, 50, Where::OnLine, Gesture::DoubleClick, "B"},
      {"outline", 1, 50, Where::Below, Gesture::DoubleClick, nullptr},
      {"histogram", 1, 50, Where::OnLine, Gesture::DoubleClick, "B"},
      {"histogram", 1, 50, Where::Below, Gesture::DoubleClick, "B"},
      {"histogram", 1, 50, Where::Above, Gesture::DoubleClick, nullptr},
      {"histogram", 2, 40, Where::Below, Gesture::DoubleClick, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " position " + std::to_string(c.position) + " class " + std::to_string(c.j) +
                 " where " + std::to_string(static_cast<int>(c.where)));
    ASSERT_TRUE(panel.runCallback(c.style));
    opened.clear();
    colours.clear();
    const QPoint point = at(c.position, c.j, c.where);
    ASSERT_TRUE(panel.plotRect().contains(point));
    if (c.gesture == Gesture::Click) {
      QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point);
    } else {
      // As a double click arrives: press, release, double click, release.
      const Qt::KeyboardModifiers modifiers = c.gesture == Gesture::ShiftDoubleClick ? Qt::ShiftModifier : Qt::NoModifier;
      QTest::mouseClick(area, Qt::LeftButton, modifiers, point);
      QTest::mouseDClick(area, Qt::LeftButton, modifiers, point);
      QTest::mouseRelease(area, Qt::LeftButton, modifiers, point);
    }
    if (c.opens == nullptr) {
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{std::string("Single variable analysis for ") + c.opens});
      ASSERT_EQ(colours.size(), 1u);
      EXPECT_EQ(colours[0], chartColorB(c.opens[0] - 'A'));
    }
  }
  panel.hide();
}

TEST_F(UaWindowsTest, CurvesFromTheEleventhOnKeepTheDefaultColour) {
  std::vector<std::string> names;
  std::vector<std::vector<double>> columns;
  std::vector<int> all;
  for (int i = 0; i < 12; ++i) {
    names.push_back("V" + std::to_string(i));
    columns.push_back(evenValues(i, 1, 50));
    all.push_back(i);
  }
  UaResults results = uaResultsOf(names, columns);
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs(all);
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  ASSERT_EQ(panel.curves().size(), 12u);
  for (int position = 0; position < 12; ++position) {
    const QColor expected = position < 10 ? chartColorB(position) : QColor(Qt::black);
    EXPECT_EQ(panel.curves()[11 - position]->colour, expected) << position;
    EXPECT_EQ(panel.legend()->entries[position].colour, expected) << position;
  }
}

TEST_F(UaWindowsTest, ChooseRedrawsOnlyForANewScale) {
  UaResults results = uaResultsOf({"A"}, {evenValues(1, 1, 100)});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  int scaleChoice = 0;
  auto hook = onModal<UaSettingPanel>([&](UaSettingPanel& dialog) {
    dialog.gadget<Selector>("SelScale")->setSelected(scaleChoice);
    dialog.runCallback("ok");
  });
  // Marked curve: a redraw replaces it.
  panel.curves()[0]->colour = Qt::red;
  panel.runCallback("choose");
  EXPECT_EQ(panel.curves()[0]->colour, QColor(Qt::red));
  EXPECT_EQ(panel.drawnScale(), 0);

  scaleChoice = 1;
  panel.runCallback("choose");
  EXPECT_EQ(controller.model().scale(), 1);
  EXPECT_EQ(panel.drawnScale(), 1);
  EXPECT_EQ(panel.curves()[0]->colour, chartColorB(0));
  EXPECT_EQ(panel.curves()[0]->data, *controller.model().curves(0).frequency);
  EXPECT_FLOAT_EQ(panel.curves()[0]->data[100].x(), std::log(100.0));
}

TEST_F(UaWindowsTest, VisualizeShowsTheSelectedListInItsOrder) {
  // Two outputs named B: each copy is its own output.
  UaResults results = uaResultsOf({"A", "B", "C", "B"},
                                  {ramp(), evenValues(1, 1, 101), evenValues(2, 1, 101), evenValues(3, 1, 101)});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  std::vector<std::string> availableLabels;
  std::function<void(UaSelectPanel&)> script;
  auto hook = onModal<UaSelectPanel>([&](UaSelectPanel& dialog) { script(dialog); });
  auto labels = [](UaSelectPanel& dialog, const char* list) {
    std::vector<std::string> texts;
    auto* widget = dialog.gadget<QListWidget>(list);
    for (int row = 0; row < widget->count(); ++row) texts.push_back(widget->item(row)->text().toStdString());
    return texts;
  };
  script = [&](UaSelectPanel& dialog) {
    testing::expectGeneratedCallbacks(dialog);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Variable selection");
    EXPECT_EQ(dialog.size(), QSize(450, 300));
    EXPECT_EQ(labels(dialog, "SlSelected"), std::vector<std::string>{"A"});
    EXPECT_EQ(labels(dialog, "SlAvailable"), (std::vector<std::string>{"B", "C", "B"}));
    EXPECT_TRUE(dialog.isSensitive("BRight"));
    auto* available = dialog.gadget<QListWidget>("SlAvailable");
    available->item(2)->setSelected(true);  // the second B
    available->item(1)->setSelected(true);  // C
    dialog.runCallback("right");
    EXPECT_EQ(labels(dialog, "SlSelected"), (std::vector<std::string>{"A", "C", "B"}));
    // A double click on a shown name moves it back (the click has selected it).
    auto* shown = dialog.gadget<QListWidget>("SlSelected");
    shown->item(0)->setSelected(true);
    emit shown->itemDoubleClicked(shown->item(0));
    dialog.runCallback("ok");
  };
  panel.runCallback("visualize");
  EXPECT_EQ(controller.model().shownOutputs(), (std::vector<int>{2, 3}));
  ASSERT_EQ(panel.curves().size(), 2u);
  EXPECT_EQ(panel.legend()->entries[1].label, "B");
  EXPECT_EQ(panel.curves()[0]->data, *controller.model().curves(3).frequency);

  // Cancelled: nothing changes. Emptied: no curves, no legend entries.
  script = [](UaSelectPanel& dialog) {
    dialog.runCallback("removeAll");
    dialog.runCallback("cancel");
  };
  panel.runCallback("visualize");
  EXPECT_EQ(controller.model().shownOutputs(), (std::vector<int>{2, 3}));
  script = [](UaSelectPanel& dialog) {
    dialog.runCallback("removeAll");
    dialog.runCallback("ok");
  };
  panel.runCallback("visualize");
  EXPECT_TRUE(controller.model().shownOutputs().empty());
  EXPECT_TRUE(panel.curves().empty());
  EXPECT_TRUE(panel.legend()->entries.empty());
}

TEST_F(UaWindowsTest, DismissIsIgnoredWhileADialogRuns) {
  UaResults results = uaResultsOf({"A"}, {ramp()});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  panel.show();
  bool visibleDuringDialog = false;
  auto hook = onModal<UaSettingPanel>([&](UaSettingPanel& dialog) {
    EXPECT_TRUE(panel.busy());
    panel.runCallback("dismiss");
    panel.close();  // the close box runs dismiss
    visibleDuringDialog = panel.isVisible();
    dialog.runCallback("cancel");
  });
  panel.runCallback("choose");
  EXPECT_TRUE(visibleDuringDialog);
  EXPECT_FALSE(panel.busy());
  panel.close();
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(UaWindowsTest, ResizingLaysTheChartOutOnTheBackground) {
  UaResults results = uaResultsOf({"A"}, {ramp()});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  panel.show();
  panel.resize(820, 520);
  QApplication::processEvents();
  const auto* background = panel.gadget<QFrame>("TBackground");
  EXPECT_EQ(panel.chartArea()->size(), background->size() - QSize(8, 11));
  EXPECT_EQ(panel.legend()->origin.x(), panel.chartArea()->width() - 110);
  EXPECT_NEAR(panel.curves()[0]->mapping.toPixel(100, 0).x(), panel.plotRect().right(), 1e-9);
  EXPECT_EQ(panel.plotRect().right(), panel.chartArea()->width() - 120 - 12);
  const QWidget* save = panel.gadget<QWidget>("BSaveImg");
  EXPECT_EQ(panel.height() - save->mapTo(&panel, QPoint(0, save->height())).y(), 9);
  panel.hide();
}

// ---- settings dialog ----------------------------------------------------------------------------

TEST_F(UaWindowsTest, SettingsDialogShowsAndTakesTheLevels) {
  UaResults results = uaResultsOf({"A", "B"}, {evenValues(-1, 1, 10), evenValues(1, 1, 10)});
  UaController controller(results, nullptr, 0);
  struct Case {
    const char* what;
    double tchebychev, kolmogorov;  // before
    int shownTchebychev, shownKolmogorov;
    std::function<void(UaSettingPanel&)> act;
    int result;
    double tchebychevAfter, kolmogorovAfter;
  };
  auto pick = [](int t, int k) {
    return [t, k](UaSettingPanel& dialog) {
      dialog.gadget<QComboBox>("OTcheby")->setCurrentIndex(t);
      dialog.gadget<QComboBox>("OKolmog")->setCurrentIndex(k);
    };
  };
  const Case cases[] = {
      {"untouched OK", 0.95, 0.9, 2, 0, [](UaSettingPanel& d) { d.runCallback("ok"); }, 1, 0.95, 0.9},
      {"items 5 and 2", 0.75, 0.9, 0, 0,
       [&](UaSettingPanel& d) {
         pick(5, 2)(d);
         d.runCallback("ok");
       },
       1, 0.995, 0.98},
      {"cancelled", 0.75, 0.9, 0, 0,
       [&](UaSettingPanel& d) {
         pick(6, 3)(d);
         d.runCallback("cancel");
       },
       0, 0.75, 0.9},
      {"close box", 0.99, 0.95, 4, 1,
       [&](UaSettingPanel& d) {
         pick(1, 2)(d);
         d.close();
       },
       0, 0.99, 0.95},
      {"level matching no item", 0.8, 0.97, -1, -1, [](UaSettingPanel& d) { d.runCallback("ok"); }, 1, 0.8, 0.97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    results.setTchebychevLevel(c.tchebychev);
    results.setKolmogorovLevel(c.kolmogorov);
    auto hook = onModal<UaSettingPanel>([&](UaSettingPanel& dialog) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Settings for UA");
      testing::expectGeneratedCallbacks(dialog);
      EXPECT_EQ(dialog.size(), QSize(435, 217));
      EXPECT_EQ(dialog.gadget<QComboBox>("OTcheby")->count(), 7);
      EXPECT_EQ(dialog.gadget<QComboBox>("OKolmog")->count(), 4);
      EXPECT_EQ(dialog.gadget<QComboBox>("OTcheby")->currentIndex(), c.shownTchebychev);
      EXPECT_EQ(dialog.gadget<QComboBox>("OKolmog")->currentIndex(), c.shownKolmogorov);
      // Output A, shown, has a negative minimum: no logarithmic scale.
      EXPECT_FALSE(dialog.isSensitive("SelScale"));
      EXPECT_FALSE(dialog.isSensitive("MlScale"));
      EXPECT_EQ(dialog.gadget<Selector>("SelScale")->whichSelected(), 0);
      c.act(dialog);
    });
    EXPECT_EQ(controller.runSettingsDialog(), c.result);
    EXPECT_EQ(results.getTchebychevLevel(), c.tchebychevAfter);
    EXPECT_EQ(results.getKolmogorovLevel(), c.kolmogorovAfter);
    EXPECT_EQ(controller.model().scale(), 0);
  }
  // With B alone shown the scale can be chosen.
  controller.model().showOutputs({1});
  auto hook = onModal<UaSettingPanel>([](UaSettingPanel& dialog) {
    EXPECT_TRUE(dialog.isSensitive("SelScale"));
    dialog.runCallback("cancel");
  });
  EXPECT_EQ(controller.runSettingsDialog(), 0);
}

// ---- single-variable window ----------------------------------------------------------------------

struct SingleWindow {
  explicit SingleWindow(UaResults& results, int output = 0, int scale = 0) : model(results) {
    model.setScale(scale);
    controller = std::make_unique<SingleVariableUaController>(output, scale, results, model.curves(output), nullptr);
  }
  UaSinglePanel& panel() { return *controller->panel(); }
  UaChartModel model;
  std::unique_ptr<SingleVariableUaController> controller;
};

TEST_F(UaWindowsTest, SingleWindowNumberTexts) {
  EXPECT_EQ(uaSheetText(12.5), "12.500000");
  EXPECT_EQ(uaSheetText(0.0005), " 0.0005");
  EXPECT_EQ(uaSheetText(123456), "1.23e+05");
  EXPECT_EQ(uaSheetText(-10000), "-10000.000000");
  EXPECT_EQ(uaSheetText(0), "      0");
  EXPECT_EQ(uaShareText(0.0004), " 0.0004");
  EXPECT_EQ(uaShareText(0.5), "0.500000");
  EXPECT_EQ(uaShareText(12345), "12345.000000");

  // Mean 12.5 in the sheet; the table of the class points of 10 and 15.
  std::vector<double> values(10, 10.0);
  values.insert(values.end(), 10, 15.0);
  UaResults results = uaResultsOf({"Y"}, {values});
  SingleWindow window(results);
  UaSinglePanel& panel = window.panel();
  EXPECT_EQ(panel.windowTitle().toStdString(), "Single variable analysis for Y");
  EXPECT_EQ(panel.size(), QSize(560, 566));
  EXPECT_EQ(panel.minimumSize(), QSize(560, 390));
  testing::expectGeneratedCallbacks(panel);
  const Matrix& sheet = *panel.gadget<Matrix>("MaStatistics");
  EXPECT_EQ(sheet.cellText(1, 0), "12.500000");
  EXPECT_EQ(sheet.cellText(1, 1), "6.250000");
  EXPECT_EQ(sheet.cellText(1, 2), "2.500000");
  const Matrix& table = *panel.gadget<Matrix>("MaPoints");
  EXPECT_EQ(table.columns(), 5);
  EXPECT_EQ(table.rows(), 102);
  EXPECT_EQ(table.cellText(0, 1), "10.000000");
  EXPECT_EQ(table.cellText(1, 1), "10");
  EXPECT_EQ(table.cellText(2, 1), "0.500000");  // the first class's share: 10 of 20
  EXPECT_EQ(table.cellText(3, 1), "0.500000");
  EXPECT_EQ(table.cellText(4, 101), "      0");
  EXPECT_EQ(table.cellText(2, 101), "0.500000");
  EXPECT_EQ(panel.gadget<QTabWidget>("NoVariable")->currentIndex(), 0);
  EXPECT_EQ(panel.gadget<NumberField>("NLower")->number(), 10.0);
  EXPECT_EQ(panel.gadget<NumberField>("NUpper")->number(), 15.0);
  EXPECT_EQ(panel.chart()->kind, SeriesChart::Kind::Polygon);
  EXPECT_EQ(panel.chart()->colour, x11Colour("Medium Slate Blue"));
  EXPECT_TRUE(checked(panel, 0, 0));
  EXPECT_TRUE(checked(panel, 1, 1));
  EXPECT_EQ(panel.tableHeading()[2], "      mean:    12.5");
}

TEST_F(UaWindowsTest, SingleWindowAxisFormats) {
  struct Case {
    const char* what;
    std::vector<double> values;
    const char* horizontalOpen;
    const char* verticalOpen;
    const char* horizontalAfter;
    const char* verticalAfter;
  };
  std::vector<double> crowded(1500, 0.0), full(1000, 0.0);
  crowded.push_back(10);
  full.push_back(10);
  const Case cases[] = {
      {"a count of 1500", crowded, "%f", "%g", "%.2f", "%g"},
      {"a largest count of 1000", full, "%f", "%.1f", "%.2f", "%.1f"},
      {"points 0 to 0.05", evenValues(0, 0.0005, 101), "%g", "%.1f", "%.2f", "%.1f"},
      {"points 0 to 0.005", evenValues(0, 0.00005, 101), "%g", "%.1f", "%7.3g", "%.1f"},
      {"points 20000 to 20001", evenValues(20000, 0.01, 101), "%g", "%.1f", "%7.3g", "%.1f"},
      {"points 0 to 5000", evenValues(0, 50, 101), "%g", "%.1f", "%7.3g", "%.1f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UaResults results = uaResultsOf({"Y"}, {c.values});
    SingleWindow window(results);
    UaSinglePanel& panel = window.panel();
    EXPECT_EQ(panel.horizontalScale()->format, c.horizontalOpen);
    EXPECT_EQ(panel.verticalScale()->format, c.verticalOpen);
    panel.runCallback("cumulative");
    EXPECT_EQ(panel.horizontalScale()->format, c.horizontalAfter);
    EXPECT_EQ(panel.verticalScale()->format, c.verticalAfter);
    EXPECT_EQ(panel.dataKind(), 1);
    EXPECT_EQ(panel.chart()->data, *window.controller->cumulativeData());
    panel.runCallback("histogram");
    EXPECT_EQ(panel.chart()->kind, SeriesChart::Kind::Stair);
    EXPECT_TRUE(checked(panel, 0, 1));
    EXPECT_TRUE(checked(panel, 1, 0));
    EXPECT_FALSE(checked(panel, 1, 1));
  }
}

// The bounds typed into the window's fields and Compute pressed: the probability, or a bound that
// is not a number refused with a word (no probability shown).
TEST_F(UaWindowsTest, SingleWindowProbabilityBetweenTheBounds) {
  UaResults results = uaResultsOf({"Y"}, {ramp()});
  SingleWindow window(results);
  UaSinglePanel& panel = window.panel();
  panel.show();
  struct Case {
    const char* lower;
    const char* upper;
    const char* shown;
    bool refused;
  };
  const Case cases[] = {
      {"0", "100", "1", false},  {"0", "99.5", "0.985149", false}, {"-50", "500", "1", false},
      {"0", "50", "0.49505", false}, {"50", "0", "0", false},      {"20", "20", "0", false},
      {"abc", "50", "", true},   {"0", "", "", true},              {"200", "300", "0", false},
      {"1e999", "50", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " " + c.upper);
    ScriptedDialogs dialogs;
    for (const char* field : {"NLower", "NUpper"}) {
      auto* number = panel.gadget<NumberField>(field);
      number->clear();
      QTest::keyClicks(number, field == std::string("NLower") ? c.lower : c.upper);
    }
    QTest::mouseClick(panel.gadget<QPushButton>("BBoundSet"), Qt::LeftButton);
    EXPECT_EQ(panel.gadget<NumberField>("NValue")->text().toStdString(), c.shown);
    ASSERT_EQ(dialogs.boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(dialogs.boxes[0].message, "  Both bounds must be numbers.");
      EXPECT_EQ(dialogs.boxes[0].title, "Error");
    }
  }
  panel.hide();
  EXPECT_EQ(window.controller->probabilityBetween(-1e300, 1e300), 1.0);
}

TEST_F(UaWindowsTest, SingleWindowSavesTheTableAndTheChart) {
  std::vector<double> values = evenValues(10, 0.05, 101);
  values.insert(values.end(), {10, 10, 12.5});
  UaResults results = uaResultsOf({"Tremont"}, {values});
  SingleWindow window(results);
  UaSinglePanel& panel = window.panel();
  ScriptedDialogs dialogs;
  const QString table = dir.filePath("table.txt");
  dialogs.answerFile(table.toStdString());
  panel.runCallback("saveTable");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save table");
  EXPECT_EQ(readFile(table), readFile(QString(PYXTAR_SOURCE_DIR) + "/tests/gui/spop/golden/ua_single_table.txt"));
  EXPECT_EQ(spopDirectory(), dir.path().toStdString());

  // A file that cannot be written is reported.
  dialogs.answerFile(dir.filePath("missing/table.txt").toStdString());
  panel.runCallback("saveTable");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");

  // The chart dump: a path that cannot be opened, then a good one.
  dialogs.answerFile(dir.filePath("missing/chart.ps").toStdString());
  panel.runCallback("saveImg");
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "I cannot save the file");
  EXPECT_EQ(dialogs.boxes[1].placement, Placement::Mouse);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/chart.ps")));
  const QString eps = dir.filePath("chart.ps");
  dialogs.answerFile(eps.toStdString());
  panel.runCallback("saveImg");
  EXPECT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(readFile(eps).rfind("%!PS-Adobe", 0), 0u);
  EXPECT_EQ(testing::outsidePrintableMargin(eps), "");
#ifdef PYXTAR_GHOSTSCRIPT
  EXPECT_FALSE(testing::renderEps(eps, testing::picturePath("spop", dir.path(), "ua_single_eps.png")).isNull());
#endif
}

TEST_F(UaWindowsTest, SingleWindowResizedOnTheTablePageStaysThere) {
  UaResults results = uaResultsOf({"Y"}, {ramp()});
  SingleWindow window(results);
  UaSinglePanel& panel = window.panel();
  panel.show();
  QApplication::processEvents();
  const auto* background = panel.gadget<QFrame>("TBackground");
  EXPECT_EQ(panel.chartView()->size(), background->size() - QSize(5, 5));
  const QSize before = panel.chartView()->size();
  auto* notebook = panel.gadget<QTabWidget>("NoVariable");
  notebook->setCurrentIndex(1);
  panel.resize(760, 700);
  QApplication::processEvents();
  EXPECT_EQ(notebook->currentIndex(), 1);
  EXPECT_EQ(panel.chartView()->size(), before + QSize(200, 134));
  EXPECT_EQ(panel.chartView()->size(), background->size() - QSize(5, 5));
  panel.hide();
}

// ---- graphs dump ---------------------------------------------------------------------------------

TEST_F(UaWindowsTest, GraphsDumpLandsTheChartAreaOnTheLandscapePage) {
  UaResults results = uaResultsOf({"A", "B"}, {ramp(), evenValues(20, 0.5, 101)});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  ScriptedDialogs dialogs;
  dialogs.answerFile(dir.filePath("missing/graphs.ps").toStdString());
  panel.runCallback("saveImg");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "I cannot save the file");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/graphs.ps")));
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.ps (postscript's files)");

  const QString eps = dir.filePath("graphs.ps");
  dialogs.answerFile(eps.toStdString());
  panel.runCallback("saveImg");
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  ASSERT_TRUE(QFile::exists(eps));
#ifdef PYXTAR_GHOSTSCRIPT
  const QString png = dir.filePath("graphs.png");
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-g595x842",
                                "-dFIXEDMEDIA", "-sOutputFile=" + png, eps});
  ASSERT_TRUE(gs.waitForFinished(60000));
  ASSERT_EQ(gs.exitCode(), 0);
  const QImage page(png);
  ASSERT_FALSE(page.isNull());
  // The view point (x, y) lies at the page point (s y + 10, 837 - s x), s = min(832/580, 585/275).
  const double s = std::min(832.0 / 580, 585.0 / 275);
  auto onPage = [&](QPointF view) { return QPoint(int(s * view.y() + 10), int(837 - s * view.x())); };
  const QPointF insideA = panel.curves()[1]->mapping.toPixel(10.5, 0.5);
  const QColor inkA(page.pixel(onPage(insideA)));
  EXPECT_LT(std::abs(inkA.red() - 123) + std::abs(inkA.green() - 104) + std::abs(inkA.blue() - 238), 30);
  // Nothing beyond the chart area's width on the page.
  EXPECT_EQ(QColor(page.pixel(500, 400)), QColor(Qt::white));
#endif
}

// The post-processor's "ua" opens the graphs window through its slot; the levels set there are
// saved with the project and read back.
TEST_F(UaWindowsTest, UncertaintySlotRunsTheGraphsWindowAndLevelsSurviveTheProject) {
  std::unique_ptr<Configuration> study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("Y2");
  study->getSpop().getUaResults() = testing::uaResults(*study);
  installSpopWindows();
  std::vector<std::string> seen;
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* graphs = dynamic_cast<GraphicsPanel*>(window)) {
      seen.push_back(graphs->windowTitle().toStdString());
      EXPECT_EQ(graphs->x(), screenArea(graphs).left() + 20);
      ASSERT_EQ(graphs->curves().size(), 1u);
      EXPECT_EQ(graphs->legend()->entries[0].label, "Y1");
      graphs->runCallback("choose");
      graphs->runCallback("dismiss");
    } else if (auto* settings = dynamic_cast<UaSettingPanel*>(window)) {
      seen.push_back(settings->windowTitle().toStdString());
      // 20 pixels from the right edge, counted to the frame once one has been seen (to the
      // window's inside for the first window framed).
      const int edge = screenArea(settings).right() + 1 - 20;
      const int frameRight = settings->x() + settings->frameGeometry().width();
      EXPECT_TRUE(frameRight == edge || settings->x() + settings->width() == edge) << frameRight;
      EXPECT_LE(frameRight, screenArea(settings).right() + 1);
      settings->gadget<QComboBox>("OTcheby")->setCurrentIndex(4);
      settings->runCallback("ok");
    }
  });
  openUncertaintyWindows(study->getSpop().getUaResults(), nullptr, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Uncertainty analisys (Demo mode)", "Settings for UA"}));
  EXPECT_EQ(study->getSpop().getUaResults().getTchebychevLevel(), 0.99);

  const std::string path = dir.filePath("study.psc").toStdString();
  ASSERT_EQ(study->save(path), 1) << study->getErrorText();
  Configuration loaded;
  ASSERT_EQ(loaded.load(path), 1) << loaded.getErrorText();
  EXPECT_EQ(loaded.getSpop().getUaResults().getTchebychevLevel(), 0.99);
  EXPECT_EQ(loaded.getSpop().getUaResults().getKolmogorovLevel(), 0.9);
}

// Offscreen pictures of the four windows, for looking at (only when PYXTAR_GRAB_DIR is set).
TEST_F(UaWindowsTest, Grabs) {
  const QByteArray target = qgetenv("PYXTAR_GRAB_DIR");
  if (target.isEmpty()) GTEST_SKIP() << "PYXTAR_GRAB_DIR not set";
  const QString out = QString::fromLocal8Bit(target);
  std::vector<double> b = evenValues(2, 0.2, 300), c = evenValues(0, 0.1, 200);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = 2 + 20 * std::pow(static_cast<double>(i) / 300, 2);
  UaResults results = uaResultsOf({"Tremont y", "Linear y", "g-function"},
                                  {evenValues(0, 0.1, 300), b, evenValues(-3, 0.03, 300)});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1, 2});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  panel.show();
  QApplication::processEvents();
  panel.grab().save(out + "/graphs.png");
  panel.runCallback("histogram");
  panel.resize(900, 520);
  QApplication::processEvents();
  panel.grab().save(out + "/graphs_wide.png");
  panel.runCallback("cumulative");
  panel.runCallback("outline");
  QApplication::processEvents();
  panel.grab().save(out + "/graphs_cumulative.png");
  ScriptedDialogs dialogs;
  dialogs.answerFile((out + "/graphs.ps").toStdString());
  panel.runCallback("saveImg");
  panel.hide();

  SingleWindow window(results, 1);
  window.panel().setCurveColor(chartColorB(1));
  window.panel().show();
  QApplication::processEvents();
  window.panel().grab().save(out + "/single.png");
  dialogs.answerFile((out + "/single.ps").toStdString());
  window.panel().runCallback("saveImg");
  window.panel().gadget<QTabWidget>("NoVariable")->setCurrentIndex(1);
  QApplication::processEvents();
  window.panel().grab().save(out + "/single_table.png");
  window.panel().hide();

  UaSelectPanel select(PanelArgs{"SelWin", "Variable selection", std::nullopt, nullptr});
  select.fill({{"Linear y", 1}, {"g-function", 2}}, {{"Tremont y", 0}});
  select.show();
  QApplication::processEvents();
  select.grab().save(out + "/select.png");
  UaSettingPanel setting(PanelArgs{"SetWin", "Settings for UA", std::nullopt, nullptr});
  setting.selectItemsOfLevels();
  setting.show();
  QApplication::processEvents();
  setting.grab().save(out + "/setting.png");
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A statistic that is not a finite number is never shown as a number: an output whose values
// were all left out has none, and the variance of values near the largest double lies beyond it.
TEST_F(UaWindowsTest, SingleWindowShowsNoNumberForAStatisticThatIsNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), top = std::numeric_limits<double>::max();
  EXPECT_EQ(uaSheetText(nan), "not finite");
  EXPECT_EQ(uaShareText(-std::numeric_limits<double>::infinity()), "not finite");
  UaResults results = uaResultsOf({"none", "wide"}, {{nan, nan}, {-top, top}});
  struct Case {
    int output;
    std::vector<std::string> sheet;  // mean, variance, deviation, skewness, kurtosis
    std::string meanLine;
  } cases[] = {
      {0, {"not finite", "not finite", "not finite", "not finite", "not finite"}, "      mean: not finite"},
      {1, {"      0", "not finite", uaSheetText(top), "      0", "-1.000000"}, "      mean:       0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    SingleWindow window(results, c.output);
    const Matrix& sheet = *window.panel().gadget<Matrix>("MaStatistics");
    for (int row = 0; row < 5; ++row) EXPECT_EQ(sheet.cellText(1, row), c.sheet[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(window.panel().tableHeading()[2], c.meanLine);
  }
}

// Values beyond the single-precision range keep their class points: the graphs window and the
// single variable window draw the curve over the values' own range, with no point left out.
TEST_F(UaWindowsTest, ValuesBeyondSinglePrecisionAreDrawnWhereTheyLie) {
  UaResults results = uaResultsOf({"Y"}, {evenValues(1e300, 1e298, 101)});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  ASSERT_EQ(panel.curves().size(), 1u);
  for (QPointF p : panel.curves()[0]->data) EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
  EXPECT_EQ(panel.curves()[0]->data.front().x(), 1e300);
  EXPECT_EQ(panel.curves()[0]->data.back().x(), results.getMax(0));
  EXPECT_EQ(panel.horizontalScale()->minimum, 1e300);
  EXPECT_EQ(panel.horizontalScale()->maximum, results.getMax(0));
  SingleWindow window(results);
  EXPECT_EQ(window.panel().gadget<NumberField>("NLower")->number(), 1e300);
  EXPECT_EQ(window.panel().gadget<Matrix>("MaPoints")->cellText(0, 1), uaSheetText(1e300));
  // Within the single-precision range the points keep their double values too.
  UaResults small = uaResultsOf({"Y"}, {evenValues(0.1, 0.1, 101)});
  UaChartModel model(small);
  EXPECT_EQ(model.curves(0).frequency->front().x(), 0.1);
}

// An output without a single finite value, and one whose values are all equal, are drawn and
// shown without trouble.
TEST_F(UaWindowsTest, OutputsWithoutSpreadOrValuesOpenSafely) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  UaResults results = uaResultsOf({"none", "flat"}, {std::vector<double>(20, nan), std::vector<double>(20, 3.0)});
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  for (const SeriesChart* curve : panel.curves())
    for (QPointF p : curve->data) EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
  panel.show();
  EXPECT_FALSE(panel.grab().isNull());
  panel.hide();
  for (int output = 0; output < 2; ++output) {
    SingleWindow window(results, output);
    window.panel().show();
    EXPECT_FALSE(window.panel().grab().isNull());
    // Without a value nothing lies between the bounds; equal values lie in their range.
    ScriptedDialogs dialogs;
    window.panel().runCallback("boundSet");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window.panel().gadget<NumberField>("NValue")->text().toStdString(), output == 0 ? "0" : "1");
    window.panel().hide();
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// On the logarithmic scale the class points, the bounds and the probability are in natural
// logarithms of the values.
TEST_F(UaWindowsTest, SingleWindowOnTheLogarithmicScale) {
  UaResults results = uaResultsOf({"Y"}, {evenValues(1, 1, 100)});
  SingleWindow window(results, 0, 1);
  UaSinglePanel& panel = window.panel();
  EXPECT_EQ(panel.gadget<NumberField>("NLower")->number(), 0.0);
  EXPECT_NEAR(*panel.gadget<NumberField>("NUpper")->number(), std::log(100.0), 1e-5);
  EXPECT_EQ(panel.gadget<Matrix>("MaPoints")->cellText(0, 101), uaSheetText(static_cast<float>(std::log(100.0))));
  panel.gadget<NumberField>("NLower")->setText("0");
  panel.gadget<NumberField>("NUpper")->setText(QString::number(std::log(10.5), 'g', 17));
  panel.runCallback("boundSet");
  EXPECT_NEAR(*panel.gadget<NumberField>("NValue")->number(), results.probabilityBetween(0, std::log(10.5), 0, 1),
              1e-5);
  EXPECT_NEAR(*panel.gadget<NumberField>("NValue")->number(), 0.1, 0.02);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The logarithmic scale is offered only while every shown output has a minimum above 0: a minimum
// of exactly 0 has no logarithm, like a negative one. Settings... of the graphs window, the
// logarithmic choice and OK.
TEST_F(UaWindowsTest, OnlyPositiveMinimaOfferTheLogarithmicScale) {
  UaResults results = uaResultsOf({"below", "zero", "above"},
                                  {evenValues(-1, 1, 10), evenValues(0, 1, 10), evenValues(1, 1, 10)});
  const struct {
    int output;
    bool offered;
  } cases[] = {{0, false}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    UaController controller(results, nullptr, 0);
    controller.model().showOutputs({c.output});
    GraphicsPanel& panel = *controller.panel();
    panel.show();
    bool sensitive = !c.offered;
    auto hook = onModal<UaSettingPanel>([&](UaSettingPanel& dialog) {
      sensitive = dialog.isSensitive("SelScale");
      if (sensitive) dialog.gadget<Selector>("SelScale")->setSelected(1);
      dialog.runCallback("ok");
    });
    QTest::mouseClick(panel.gadget<QPushButton>("BChoose"), Qt::LeftButton);
    EXPECT_EQ(sensitive, c.offered);
    EXPECT_EQ(controller.model().scale(), c.offered ? 1 : 0);
    panel.hide();
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

std::vector<std::string> fileLines(const QString& path) {
  std::vector<std::string> lines;
  std::istringstream text(readFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The cells of a saved table line (each "%20s" and a TAB), without their padding.
std::vector<std::string> savedCells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream text(line);
  for (std::string cell; std::getline(text, cell, '\t');) {
    const std::size_t start = cell.find_first_not_of(' ');
    cells.push_back(start == std::string::npos ? "" : cell.substr(start));
  }
  return cells;
}

// Each class's share is its count over the number of values, the first class's too, on screen, in
// the frequency curve and in the saved table; the last class's cumulative share is exactly 1.
// {1, 1, 1, 2, 3, 3, 5}: classes 0, 25, 50 and 100 hold 3, 1, 2 and 1 of the 7 values.
TEST_F(UaWindowsTest, SingleWindowSharesAreCountsOverTheValues) {
  UaResults results = uaResultsOf({"Y"}, {{1, 1, 1, 2, 3, 3, 5}});
  SingleWindow window(results);
  UaSinglePanel& panel = window.panel();
  const Matrix& table = *panel.gadget<Matrix>("MaPoints");
  const struct {
    int row;
    std::vector<std::string> cells;
  } rows[] = {
      {1, {"1.000000", "3", "0.428571", "0.428571", "0.571429"}},
      {26, {"2.000000", "1", "0.142857", "0.571429", "0.428571"}},
      {51, {"3.000000", "2", "0.285714", "0.857143", "0.142857"}},
      {101, {"5.000000", "1", "0.142857", "1.000000", "      0"}},
  };
  for (const auto& r : rows)
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(table.cellText(column, r.row), r.cells[static_cast<std::size_t>(column)]) << r.row << " " << column;
  double shares = 0.0;
  for (QPointF p : *window.controller->stepData()) shares += p.y();
  EXPECT_NEAR(shares, 1.0, 1e-6);
  EXPECT_EQ(window.controller->stepData()->front().y(), static_cast<float>(3.0 / 7.0));

  panel.show();
  ScriptedDialogs dialogs;
  const QString path = dir.filePath("shares.txt");
  dialogs.answerFile(path.toStdString());
  auto* tabs = panel.gadget<QTabWidget>("NoVariable");
  tabs->setCurrentIndex(1);
  QTest::mouseClick(panel.gadget<QPushButton>("BSaveTable"), Qt::LeftButton);
  const std::vector<std::string> lines = fileLines(path);
  ASSERT_EQ(lines.size(), 8u + 102u);
  for (const auto& r : rows) {
    std::vector<std::string> cells = savedCells(lines[8 + static_cast<std::size_t>(r.row)]);
    std::vector<std::string> expected = r.cells;
    for (std::string& cell : expected) cell = cell.substr(cell.find_first_not_of(' '));
    cells.resize(5);
    EXPECT_EQ(cells, expected) << r.row;
  }
  panel.hide();
}

// Whatever the values, the last class's cumulative share is exactly 1 and its inverse exactly 0,
// and the bounds the window opens with hold every value: their probability is 1.
TEST_F(UaWindowsTest, SingleWindowDefaultRangeHoldsEveryValue) {
  std::vector<double> tenths;
  for (int i = 1; i <= 30; ++i) tenths.push_back(0.1 * i * 1.37);
  const struct {
    const char* what;
    std::vector<double> values;
  } cases[] = {
      {"0 1 2 3 4 10", {0, 1, 2, 3, 4, 10}},
      {"sevenths", {1, 1, 1, 2, 3, 3, 5}},
      {"thirty scaled tenths", tenths},
      {"ramp", ramp()},
      {"ten of 10, 15 and 12.5", {10, 10, 10, 15, 15, 15, 12.5, 10.05, 10.1, 14.95}},
      // Without spread the range is the one value, [2.5, 2.5], and holds every run.
      {"one run", {2.5}},
      {"three equal runs", {-4, -4, -4}},
      // Outputs far from 0 whose spread is a few units in the last place: their class points
      // round to a grid coarser than the classes.
      {"1e15 + 0.01 i", evenValues(1e15, 0.01, 101)},
      {"1e12 + 1e-5 i", evenValues(1e12, 1e-5, 101)},
      {"1e15 + i", evenValues(1e15, 1, 101)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UaResults results = uaResultsOf({"Y"}, {c.values});
    SingleWindow window(results);
    UaSinglePanel& panel = window.panel();
    const Matrix& table = *panel.gadget<Matrix>("MaPoints");
    EXPECT_EQ(table.cellText(3, 101), "1.000000");
    EXPECT_EQ(table.cellText(4, 101), "      0");
    EXPECT_EQ(window.controller->cumulativeData()->back().y(), 1.0);
    EXPECT_EQ(window.controller->inverseCumulativeData()->back().y(), 0.0);
    panel.show();
    QTest::mouseClick(panel.gadget<QPushButton>("BBoundSet"), Qt::LeftButton);
    EXPECT_EQ(panel.gadget<NumberField>("NValue")->text().toStdString(), "1");
    EXPECT_EQ(panel.gadget<NumberField>("NLower")->number(), results.getMin(0));
    EXPECT_EQ(panel.gadget<NumberField>("NUpper")->number(), results.getMax(0));
    panel.hide();
  }
}

// An output whose values are all equal: its inverse cumulative curve drops from 1 to 0 at the
// value, as its cumulative curve rises there, in the graphs window and in the output's own window.
TEST_F(UaWindowsTest, CurvesOfAnOutputWithoutSpreadStepAtTheValue) {
  UaResults results = uaResultsOf({"flat"}, {std::vector<double>(20, 3.0)});
  UaController controller(results, nullptr, 0);
  GraphicsPanel& graphs = *controller.panel();
  SingleWindow single(results);
  UaSinglePanel& window = single.panel();
  const UaCurveSets& sets = controller.model().curves(0);
  // Inverse cumulative: 1 at the first point, 0 after it; cumulative: 1 everywhere.
  for (int j = 0; j < 101; ++j) {
    EXPECT_EQ((*sets.inverseCumulative)[static_cast<std::size_t>(j)], QPointF(3.0, j == 0 ? 1.0 : 0.0)) << j;
    EXPECT_EQ((*sets.cumulative)[static_cast<std::size_t>(j)], QPointF(3.0, 1.0)) << j;
  }
  EXPECT_EQ(window.gadget<Matrix>("MaPoints")->cellText(4, 1), "1.000000");
  EXPECT_EQ(window.gadget<Matrix>("MaPoints")->cellText(4, 2), "      0");
  // The pixels of the vertical line at the value between the heights 0.2 and 0.8 are drawn.
  auto stepDrawn = [](ChartArea& area, const SeriesChart& curve) {
    const QImage image = area.grab().toImage();
    int drawn = 0, tried = 0;
    for (double y = 0.2; y <= 0.8; y += 0.1, ++tried) {
      const QPoint at = curve.mapping.toPixel(3.0, y).toPoint();
      for (int dx = -1; dx <= 1; ++dx)
        if (QColor(image.pixel(at + QPoint(dx, 0))) == curve.colour) {
          ++drawn;
          break;
        }
    }
    return drawn == tried;
  };
  graphs.show();
  window.show();
  // The cumulative curve rises at the value and the inverse cumulative drops there, in every style.
  const struct {
    const char *function, *style;
  } cases[] = {{"cumulative", "histogram"},    {"cumulative", "area"},    {"cumulative", "outline"},
               {"invCumulative", "histogram"}, {"invCumulative", "area"}, {"invCumulative", "outline"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.style);
    ASSERT_TRUE(graphs.runCallback(c.function));
    ASSERT_TRUE(graphs.runCallback(c.style));
    ASSERT_EQ(graphs.curves().size(), 1u);
    EXPECT_TRUE(stepDrawn(*graphs.chartArea(), *graphs.curves()[0]));
    ASSERT_TRUE(window.runCallback(c.function));
    ASSERT_TRUE(window.runCallback(c.style));
    EXPECT_TRUE(stepDrawn(*window.chartView(), *window.chart()));
  }
  window.hide();
  graphs.hide();
}

// Whether the inverse cumulative curve starts at 1 is for the values to tell, not the class points.
// 1e15 + {0, 0, 0, 0.125, 0.375, 0.625, 1}: the logarithms of all seven values are one double, so
// every logarithmic class point is ln 1e15, yet the values differ. Their classes are at 100 ln(v /
// min) / ln(max / min) = 100 (v - min) / (max - min) within 1e-15 relative: 0, 0, 0, 12.5, 37.5,
// 62.5 and 100, none near a class limit. So 3 of the 7 values are at the first point and the
// inverse cumulative starts at 4 / 7, on either scale; equal values start it at 1.
TEST_F(UaWindowsTest, InverseCumulativeStartsAtOneOnlyForEqualValues) {
  const double base = 1e15;
  const std::vector<double> farFromZero = {base, base, base, base + 0.125, base + 0.375, base + 0.625, base + 1};
  const struct {
    const char* what;
    std::vector<double> values;
    int scale;
    double first;  // the inverse cumulative share at the first point
    const char* text;
  } cases[] = {
      {"logarithms equal, values not", farFromZero, 1, 4.0 / 7.0, "0.571429"},
      {"the same values, linear scale", farFromZero, 0, 4.0 / 7.0, "0.571429"},
      {"equal values, logarithmic scale", std::vector<double>(7, base), 1, 1.0, "1.000000"},
      {"equal values, linear scale", std::vector<double>(7, base), 0, 1.0, "1.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UaResults results = uaResultsOf({"Y"}, {c.values});
    SingleWindow window(results, 0, c.scale);
    const UaCurveSets& sets = window.model.curves(0);
    if (c.scale == 1) {
      ASSERT_NE(results.getCumulative(0), nullptr);
      EXPECT_EQ(results.getCumulative(0)[0].x, results.getCumulative(0)[100].x);
    }
    EXPECT_EQ((*sets.inverseCumulative)[0].y(), static_cast<float>(c.first));
    EXPECT_EQ((*sets.cumulative)[0].y(), static_cast<float>(c.first == 1.0 ? 1.0 : 3.0 / 7.0));
    EXPECT_EQ((*sets.inverseCumulative)[100].y(), 0.0);
    UaSinglePanel& panel = window.panel();
    EXPECT_EQ(panel.gadget<Matrix>("MaPoints")->cellText(4, 1), c.text);
    ASSERT_TRUE(panel.runCallback("invCumulative"));
    ASSERT_FALSE(panel.chart()->data.empty());
    EXPECT_EQ(panel.chart()->data.front().y(), static_cast<float>(c.first));
  }
}

// A statistic without a value shows as such, on screen and in the saved table: one run has no
// spread, no shape and no half-width; equal values have no shape. Two values 1 and 3: deviation 1
// (divisor n), skewness 0, kurtosis 2 / 1 - 3 = -1, Tchebychev 2 x 1 / sqrt 2 at the level 0.75,
// Student t with 1 degree of freedom at 0.875: tan(0.375 pi) = 2.414214, times s' / sqrt 2 = 1.
TEST_F(UaWindowsTest, SingleWindowShowsWhichStatisticsHaveNoValue) {
  const struct {
    const char* what;
    std::vector<double> values;
    std::vector<std::string> sheet;  // mean, variance, deviation, skewness, kurtosis, Tcheb., t
    std::string tcheb, tTest;         // the saved table's lines
  } cases[] = {
      {"one run", {7}, {"7.000000", "      0", "      0", "n/a", "n/a", "n/a", "n/a"}, "     Tcheb:     n/a",
       "     TTest:     n/a"},
      {"two equal", {3, 3}, {"3.000000", "      0", "      0", "n/a", "n/a", "      0", "      0"},
       "     Tcheb:       0", "     TTest:       0"},
      {"1 and 3", {1, 3}, {"2.000000", "1.000000", "1.000000", "      0", "-1.000000", "1.414214", "2.414214"},
       "     Tcheb:    1.41", "     TTest:    2.41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UaResults results = uaResultsOf({"Y"}, {c.values});
    SingleWindow window(results);
    UaSinglePanel& panel = window.panel();
    const Matrix& sheet = *panel.gadget<Matrix>("MaStatistics");
    for (int row = 0; row < 7; ++row) {
      EXPECT_EQ(sheet.cellText(1, row), c.sheet[static_cast<std::size_t>(row)]) << row;
      // Every value not available says why; the others carry no note.
      const QTableWidgetItem* item = sheet.item(row, 1);
      ASSERT_NE(item, nullptr);
      const std::string reason = item->toolTip().toStdString();
      if (c.sheet[static_cast<std::size_t>(row)] != "n/a") {
        EXPECT_EQ(reason, "") << row;
      } else if (row >= 5) {
        EXPECT_EQ(reason, "One value only gives no estimate of the spread.") << row;
      } else {
        EXPECT_EQ(reason, c.values.size() == 1 ? "One value only: the skewness and the kurtosis are 0/0."
                                               : "All values are equal: the skewness and the kurtosis are 0/0.")
            << row;
      }
    }
    panel.show();
    ScriptedDialogs dialogs;
    const QString path = dir.filePath("statistics.txt");
    dialogs.answerFile(path.toStdString());
    panel.gadget<QTabWidget>("NoVariable")->setCurrentIndex(1);
    QTest::mouseClick(panel.gadget<QPushButton>("BSaveTable"), Qt::LeftButton);
    const std::vector<std::string> lines = fileLines(path);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5], c.tcheb);
    EXPECT_EQ(lines[6], c.tTest);
    EXPECT_EQ(readFile(path).find("-1\n"), std::string::npos);
    panel.hide();
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The window of every output that the user opens from the post-processor window ("ua", the
// variables shown, a click on a legend entry) over a study whose outputs are its factors
// U[1e9, 1e9 + 1], U[-3e6, -3e6 + 1e-3] and U[1e12, 1e12 + 4096], and the constant 0.1: the
// statistics are those of a two-pass reference in long double over the run values, and the
// equal values show no spread and no shape.
TEST_F(UaWindowsTest, WindowsFromThePostProcessorShowTheMomentsOfOutputsFarFromZero) {
  const SpopWindows savedWindows = spopWindows();
  installSpopWindows();
  const struct {
    const char* factor;
    double lower, upper;
  } ranges[] = {{"x1", 1e9, 1e9 + 1}, {"x2", -3e6, -3e6 + 1e-3}, {"x3", 1e12, 1e12 + 4096}};
  Configuration study;
  {
    PrepConfiguration prep;
    for (const auto& range : ranges) {
      auto factor = std::make_unique<UniformFactor>();
      factor->setName(range.factor);
      factor->clearIntervals();
      ASSERT_EQ(factor->addInterval(Interval(range.lower, range.upper, 1.0)), 1);
      prep.getFactors().addFactor(std::move(factor));
    }
    prep.getFactors().setCorrelationMethod(kNoCorrelation);
    RandomSampling random;
    random.setExecutions(4000);
    random.setSeed(5);
    prep.setSamplingMethod(&random);
    testing::generateFixtureSample(prep);
    study.setPrep(prep);
  }
  const std::vector<std::string> names = {"Y1", "Y2", "Y3", "C"};
  testing::installFixtureResults(
      study, names, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&study](int run, double) {
        return std::vector<double>{testing::factorValue(study, run, "x1"), testing::factorValue(study, run, "x2"),
                                   testing::factorValue(study, run, "x3"), 0.1};
      });
  for (const std::string& name : names) study.getSpop().addSelected(name);

  // The reference: mean, deviation (divisor n), skewness and kurtosis (divisor n - 1) of each
  // output's run values, about the first value (exact differences) and then about the mean.
  const SampleValues outputs = testing::outputsOf(study);
  const int runs = outputs.getLineCount();
  ASSERT_EQ(runs, 4000);
  std::vector<std::vector<std::string>> expected;
  std::vector<long double> means, deviations;
  for (int i = 0; i < 4; ++i) {
    std::vector<long double> y(static_cast<std::size_t>(runs));
    for (int r = 0; r < runs; ++r) {
      double v = 0;
      ASSERT_EQ(outputs.getElement(r, i, v), 1);
      y[static_cast<std::size_t>(r)] = v;
    }
    long double above = 0, m2 = 0, m3 = 0, m4 = 0;
    for (long double v : y) above += v - y[0];
    above /= runs;
    for (long double v : y) {
      const long double d = (v - y[0]) - above;
      m2 += d * d;
      m3 += d * d * d;
      m4 += d * d * d * d;
    }
    const long double s = std::sqrt(m2 / runs);
    means.push_back(y[0] + above);
    deviations.push_back(s);
    const bool shape = s > 0;
    expected.push_back({uaSheetText(static_cast<double>(y[0] + above)), uaSheetText(static_cast<double>(s * s)),
                        uaSheetText(static_cast<double>(s)),
                        shape ? uaSheetText(static_cast<double>(m3 / ((runs - 1) * s * s * s))) : "n/a",
                        shape ? uaSheetText(static_cast<double>(m4 / ((runs - 1) * s * s * s * s) - 3)) : "n/a"});
  }

  SpopController spop(study, nullptr, 0);
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> sheets;
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* graphs = dynamic_cast<GraphicsPanel*>(window)) {
      graphs->runCallback("visualize");
      ASSERT_EQ(graphs->legend()->entries.size(), 4u);
      for (int k = 0; k < 4; ++k)
        QTest::mouseRelease(graphs->chartArea(), Qt::LeftButton, Qt::NoModifier,
                            graphs->legend()->entryBox(k).center().toPoint());
      graphs->runCallback("dismiss");
    } else if (auto* select = dynamic_cast<UaSelectPanel*>(window)) {
      select->runCallback("addAll");
      select->runCallback("ok");
    } else if (auto* single = dynamic_cast<UaSinglePanel*>(window)) {
      titles.push_back(single->windowTitle().toStdString());
      const Matrix& sheet = *single->gadget<Matrix>("MaStatistics");
      std::vector<std::string> texts;
      for (int row = 0; row < 5; ++row) texts.push_back(sheet.cellText(1, row));
      sheets.push_back(texts);
      single->runCallback("dismiss");
    }
  });
  spop.panel().runCallback("ua");
  spopWindows() = savedWindows;
  ASSERT_EQ(titles, (std::vector<std::string>{"Single variable analysis for Y1", "Single variable analysis for Y2",
                                              "Single variable analysis for Y3", "Single variable analysis for C"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sheets[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << names[i];
  // Beyond the sheet's digits: the statistics that the windows showed.
  const UaResults& results = study.getSpop().getUaResults();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
    const double mean = static_cast<double>(means[static_cast<std::size_t>(i)]);
    const double s = static_cast<double>(deviations[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(results.getMean(i), mean, 1e-15 * std::fabs(mean));
    EXPECT_NEAR(results.getStd(i), s, 1e-12 * s);
  }
  EXPECT_EQ(results.getMean(3), 0.1);
  EXPECT_EQ(results.getStd(3), 0.0);
}

}  // namespace
}  // namespace pyxtar
