// The cobweb plots: layout and value-to-pixel placement, band drags and clicks, the manual bounds
// dialog, saving a band's runs, the busy window, the output variant, a grab and its EPS dump.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/visual_sa.h"
#include "tests/gui/plots/plot_test_support.h"
#include "tests/support/refusing_disk.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace pyxtar {
namespace {

using testing::uniformStudy;

class CobwebsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    resetQuickRandomForTesting();
    resetRememberedDirectories();
    // a = run, b = 2 run, c = 100 - run over 30 runs.
    prep = uniformStudy(3, 30, [](int r, int c) { return c == 0 ? r : c == 1 ? 2.0 * r : 100.0 - r; });
  }

  // Runs the plot; `act` runs while it is shown, then the window is closed.
  void runPlot(const std::function<void(SampleCobwebsController&, CobwebsPanel&)>& act) {
    SampleCobwebsController plot(*prep, {"alpha", "b", "c"}, {0, 1, 2}, nullptr);
    bool ran = false;
    ScopedModalHook hook([&](QWidget* window) {
      if (window != &plot.panel()) return;
      ran = true;
      act(plot, plot.panel());
      plot.panel().runCallback("close");
    });
    EXPECT_EQ(plot.run(), 1);
    EXPECT_TRUE(ran);
  }

  std::unique_ptr<PrepConfiguration> prep;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

TEST_F(CobwebsTest, AxesStandEvenlyAndRunsCrossThemAtTheirValues) {
  runPlot([](SampleCobwebsController& plot, CobwebsPanel& panel) {
    const QRect b = panel.backgroundBox();
    // The first axis leaves room on its left for its labels; the last stands 10 pixels from the
    // right edge.
    double reach = panel.axisX(0);
    for (const Scale::PlacedLabel& label : panel.axisScale(0).placedLabels()) reach = std::min(reach, label.box.left());
    EXPECT_GE(reach, b.x() + 4);
    EXPECT_LE(reach, b.x() + 5);
    const int spacing = (b.x() + b.width() - 10 - panel.axisX(0)) / 2;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(panel.axisX(k), panel.axisX(0) + k * spacing);
    EXPECT_GE(panel.axisX(2), b.x() + b.width() - 12);
    EXPECT_EQ(panel.axisBottom(), b.y() + b.height() - 10);
    EXPECT_EQ(panel.axisBottom() - panel.axisTop(), b.height() - 20);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(panel.axisScale(k).side, Scale::LabelSide::LeftOrBelow);
    EXPECT_EQ(panel.axisScale(2).format, "%.2f");
    EXPECT_EQ(panel.labelScale().labels, (std::vector<std::string>{"alp", "b", "c"}));
    // Axis a runs from -3.19 to 31.9: the values 0, 15 and 29 of runs 0, 15 and 29.
    const double top = panel.axisTop(), length = panel.axisBottom() - panel.axisTop();
    ASSERT_EQ(panel.lineCount(), 30);
    for (int run : {0, 15, 29}) {
      EXPECT_EQ(panel.lineRun(run), run);
      const double expected = std::trunc(top + (31.9 - run) * length / 35.09);
      EXPECT_NEAR(panel.line(run).points[0].y(), expected, 1.0) << run;
      EXPECT_EQ(panel.line(run).points[0].y(), panel.pixelOf(0, run));
      EXPECT_EQ(panel.line(run).points[2].x(), panel.axisX(2));
      EXPECT_TRUE(panel.lineShown(run));
    }
    // High values of the first axis red, low ones midnight blue.
    EXPECT_EQ(panel.line(29).colour, x11Colour("Red"));
    EXPECT_EQ(panel.line(0).colour, x11Colour("Midnight blue"));
    EXPECT_EQ(panel.band(1).colour, x11Colour("Indian Red"));
    EXPECT_EQ(panel.band(1).width, 3);
    EXPECT_DOUBLE_EQ(plot.lowerBound(1), plot.axis(1).min);
    panel.help();
  });
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 13);
}

TEST_F(CobwebsTest, NoTickStandsBetweenAnAxisAndItsLabels) {
  // A tick between an axis and a label reads as a minus sign ("-10.75" for 10.75).
  runPlot([](SampleCobwebsController&, CobwebsPanel& panel) {
    const QImage image = panel.chartArea().grab().toImage();
    const QColor black(Qt::black);
    for (int k = 0; k < 3; ++k) {
      const Scale& scale = panel.axisScale(k);
      const std::vector<Scale::PlacedLabel> labels = scale.placedLabels();
      for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        if (labels[i].text.empty()) continue;
        const QRectF box = labels[i].box;
        const int y = static_cast<int>(std::lround(scale.stepPoint(i).y()));
        // From the label's edge to beside the band marker on the axis.
        const int from = static_cast<int>(box.right()) + 1;
        const int to = panel.axisX(k) - 3;
        for (int row = y - 1; row <= y + 1; ++row)
          for (int x = from; x <= to; ++x)
            EXPECT_NE(image.pixelColor(x, row), black) << "axis " << k << " label " << i << " at " << x << "," << row;
      }
    }
  });
}

// The value labels hide no run line: a line that passes a label is drawn whole over it, up to its
// axis (no run line stops short beside a number, where its end would read as a sign). The first
// axis's labels stand on its left, where no run line goes, and inside the plot.
void expectRunLinesWholeOverTheLabels(CobwebsPanel& panel, int axes) {
  const QImage image = panel.chartArea().grab().toImage();
  // Run lines are coloured; the labels are black on white, so every mixture of them is grey.
  auto runLineAt = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 24;
  };
  int labelsSeen = 0, pointsSeen = 0;
  for (int k = 0; k < axes; ++k)
    for (const Scale::PlacedLabel& label : panel.axisScale(k).placedLabels()) {
      if (label.text.empty()) continue;
      ++labelsSeen;
      EXPECT_GE(label.box.left(), 0) << "axis " << k << " " << label.text;
      // From a gap before the text to the axis, the band marker left out.
      const QRectF around(QPointF(label.box.left() - 5, label.box.top()), QPointF(panel.axisX(k) - 3, label.box.bottom()));
      int hidden = 0;
      for (int j = 0; j < panel.lineCount(); ++j) {
        if (!panel.lineShown(j) || k == 0) continue;
        const QPointF a = panel.line(j).points[static_cast<std::size_t>(k - 1)], b = panel.line(j).points[static_cast<std::size_t>(k)];
        for (int x = static_cast<int>(std::ceil(around.left())); x <= static_cast<int>(around.right()); ++x) {
          const double y = a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
          if (y < around.top() || y > around.bottom()) continue;
          ++pointsSeen;
          const int row = static_cast<int>(std::lround(y));
          if (!runLineAt(x, row - 1) && !runLineAt(x, row) && !runLineAt(x, row + 1)) ++hidden;
        }
      }
      EXPECT_EQ(hidden, 0) << "axis " << k << " label " << label.text;
    }
  EXPECT_GE(labelsSeen, 2 * axes);
  EXPECT_GT(pointsSeen, 0) << "no run line passes a label";
  // Left of the first axis nothing but its labels.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < panel.axisX(0) - 2; ++x) ASSERT_FALSE(runLineAt(x, y)) << x << "," << y;
  // The column labels stand whole inside the plot.
  for (const Scale::PlacedLabel& label : panel.labelScale().placedLabels()) {
    EXPECT_GE(label.box.left(), 0) << label.text;
    EXPECT_FALSE(label.shortened) << label.text;
  }
}

TEST_F(CobwebsTest, RunLinesPassWholeOverTheValueLabels) {
  runPlot([](SampleCobwebsController&, CobwebsPanel& panel) { expectRunLinesWholeOverTheLabels(panel, 3); });
}

TEST_F(CobwebsTest, APressFourPixelsBesideAnAxisTakesItFiveDoNot) {
  runPlot([](SampleCobwebsController& plot, CobwebsPanel& panel) {
    ChartArea* area = &panel.chartArea();
    const int x = panel.axisX(1);
    const int y = (panel.axisTop() + panel.axisBottom()) / 2;
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(x + 5, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(x + 5, y));
    EXPECT_DOUBLE_EQ(plot.upperBound(1), plot.axis(1).max);
    EXPECT_EQ(panel.band(1).from.y(), panel.axisTop());
    // A click 4 pixels beside: a band of one pixel row, both bounds that row's value.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(x - 4, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(x - 4, y));
    EXPECT_EQ(panel.band(1).from, QPointF(x, y));
    EXPECT_EQ(panel.band(1).to, QPointF(x, y));
    EXPECT_DOUBLE_EQ(plot.lowerBound(1), panel.valueOf(1, y));
    EXPECT_DOUBLE_EQ(plot.upperBound(1), panel.valueOf(1, y));
    int shown = 0;
    for (int j = 0; j < panel.lineCount(); ++j) {
      const bool onRow = panel.line(j).points[1].y() == y;
      EXPECT_EQ(panel.lineShown(j), onRow) << j;
      shown += panel.lineShown(j);
    }
    EXPECT_LE(shown, 2);
  });
}

TEST_F(CobwebsTest, ADragSetsABandClampedToTheAxis) {
  runPlot([](SampleCobwebsController& plot, CobwebsPanel& panel) {
    ChartArea* area = &panel.chartArea();
    const int x = panel.axisX(0);
    const int y0 = panel.pixelOf(0, 20.5), y1 = panel.pixelOf(0, 9.5);
    testing::leftDrag(area, QPoint(x + 2, y0), {QPoint(x + 30, panel.axisBottom() + 40)}, QPoint(x, y1));
    EXPECT_EQ(panel.band(0).from.y(), y0);
    EXPECT_EQ(panel.band(0).to.y(), y1);
    EXPECT_NEAR(plot.upperBound(0), 20.5, 0.2);
    EXPECT_NEAR(plot.lowerBound(0), 9.5, 0.2);
    for (int j = 0; j < panel.lineCount(); ++j)
      EXPECT_EQ(panel.lineShown(j), j >= 10 && j <= 20) << j;
    // Dragged past the bottom: held at the axis end.
    testing::leftDrag(area, QPoint(x, y0), {}, QPoint(x, panel.axisBottom() + 50));
    EXPECT_EQ(panel.band(0).to.y(), panel.axisBottom());
    EXPECT_NEAR(plot.lowerBound(0), plot.axis(0).min, 1e-9);
  });
}

// The manual dialog of axis 1 (b: 0 .. 58, axis -6.38 .. 63.8) answered with two typed bounds
// and a button.
struct ManualCase {
  const char* name;
  const char* lower;
  const char* upper;
  const char* button;
  double expectLower, expectUpper;  // NAN: the axis end
  bool errorBox;
};

TEST_F(CobwebsTest, ManualBoundsAreCutToTheAxisOrRefused) {
  const double lo = -6.38, hi = 63.8;
  const ManualCase cases[] = {
      {"equal", "20", "20", "BApply", 20, 20, false},
      {"past the ends", "-100", "1000", "BApply", lo, hi, false},
      {"within", "10", "30", "BApply", 10, 30, false},
      {"wholly outside keeps the old", "500", "600", "BApply", 10, 30, false},
      {"lower above upper", "30", "10", "BApply", 10, 30, true},
      {"cancel", "1", "2", "BCancel", 10, 30, false},
      {"reset", "1", "2", "BReset", lo, hi, false},
  };
  runPlot([&](SampleCobwebsController& plot, CobwebsPanel& panel) {
    for (const ManualCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> titles;
      bool closedWhileUp = true;
      {
        ScopedModalHook hook([&](QWidget* window) {
          auto* dialog = dynamic_cast<CobSelectPanel*>(window);
          if (dialog == nullptr) return;
          titles.push_back(window->windowTitle().toStdString());
          EXPECT_TRUE(panel.busy());
          panel.runCallback("close");  // refused while the dialog is up
          closedWhileUp = !panel.isHidden();
          dialog->gadget<QLineEdit>("NLowerBound")->setText(c.lower);
          dialog->gadget<QLineEdit>("NUpperBound")->setText(c.upper);
          dialog->gadget<QPushButton>(c.button)->click();
          if (!dialog->isHidden()) dialog->gadget<QPushButton>("BCancel")->click();
        });
        const size_t boxes = dialogs.boxes.size();
        QTest::mouseRelease(&panel.chartArea(), c.name[0] == 'r' ? Qt::MiddleButton : Qt::RightButton, {},
                            QPoint(panel.axisX(1) + 3, 40));
        EXPECT_EQ(dialogs.boxes.size() - boxes, c.errorBox ? 1u : 0u);
        if (c.errorBox && !dialogs.boxes.empty()) {
          EXPECT_EQ(dialogs.boxes.back().message, "  Upper bound must be greater than lower bound.");
          EXPECT_EQ(dialogs.boxes.back().title, "Error");
        }
      }
      EXPECT_EQ(titles, std::vector<std::string>{"Manual selection"});
      EXPECT_TRUE(closedWhileUp);
      EXPECT_FALSE(panel.busy());
      EXPECT_NEAR(plot.lowerBound(1), c.expectLower, 1e-9);
      EXPECT_NEAR(plot.upperBound(1), c.expectUpper, 1e-9);
      EXPECT_EQ(panel.band(1).from.y(), panel.pixelOf(1, plot.upperBound(1)));
      EXPECT_EQ(panel.band(1).to.y(), panel.pixelOf(1, plot.lowerBound(1)));
    }
  });
}

// The manual selection gives back the bounds it was opened with, or those typed, to their last
// digit, whatever digits its fields show: Apply without typing changes nothing, at the first
// opening (axis ends of more than six digits) as after bounds were typed.
TEST_F(CobwebsTest, ManualBoundsKeepEveryDigit) {
  const struct {
    const char* name;
    std::function<double(int)> value;  // of axis a, run r
    const char* lower;                 // typed at the first opening; null: Apply without typing
    const char* upper;
  } cases[] = {
      // The lower end 100000.601 shown as "100001" would leave out 100000.7.
      {"axis ends of seven digits", [](int r) { return 100000.7 + 0.225 * r; }, nullptr, nullptr},
      {"typed bounds",
       [](int r) { return r == 0 ? 1.23456789e-12 : r == 4 ? 1000000000.1234567 : r; },
       "1.23456789e-12", "1000000000.1234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prep = uniformStudy(3, 5, [&](int r, int column) { return column == 0 ? c.value(r) : r; });
    const std::string path = dir.filePath(QString("kept%1.sam").arg(c.name[0])).toStdString();
    dialogs.boxes.clear();
    dialogs.answerFile(path);
    runPlot([&](SampleCobwebsController& plot, CobwebsPanel& panel) {
      double lower = plot.lowerBound(0), upper = plot.upperBound(0);
      if (c.lower != nullptr) lower = std::strtod(c.lower, nullptr), upper = std::strtod(c.upper, nullptr);
      for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ScopedModalHook hook([&](QWidget* window) {
          auto* dialog = dynamic_cast<CobSelectPanel*>(window);
          if (dialog == nullptr) return;
          if (opening == 1 && c.lower != nullptr) {
            dialog->gadget<QLineEdit>("NLowerBound")->setText(c.lower);
            dialog->gadget<QLineEdit>("NUpperBound")->setText(c.upper);
          }
          dialog->gadget<QPushButton>("BApply")->click();
          if (!dialog->isHidden()) dialog->gadget<QPushButton>("BCancel")->click();
        });
        QTest::mouseRelease(&panel.chartArea(), Qt::RightButton, {}, QPoint(panel.axisX(0) + 3, 40));
        EXPECT_EQ(plot.lowerBound(0), lower);
        EXPECT_EQ(plot.upperBound(0), upper);
      }
      panel.runCallback("save");
    });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, "Total samples: 5\nSaved samples: 5");
  }
}

// The manual selection opens over the plot, centred on the pointer that pressed it, with the size
// it shows with, its first opening included.
TEST_F(CobwebsTest, TheManualSelectionOpensCentredOnThePointer) {
  runPlot([&](SampleCobwebsController&, CobwebsPanel& panel) {
    panel.show();
    QApplication::processEvents();
    const QPoint release(panel.axisX(1) + 3, 40);
    const QPoint pointer = panel.chartArea().mapToGlobal(release);
    QCursor::setPos(pointer);
    if (QCursor::pos() != pointer) GTEST_SKIP() << "the pointer cannot be moved here";
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(opening);
      QRect shown;
      ScopedModalHook hook([&](QWidget* window) {
        if (dynamic_cast<CobSelectPanel*>(window) == nullptr) return;
        shown = window->frameGeometry();
        window->hide();
      });
      QTest::mouseRelease(&panel.chartArea(), Qt::RightButton, {}, release);
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_LE((shown.center() - pointer).manhattanLength(), 4)
          << shown.x() << ", " << shown.y() << " " << shown.width() << " x " << shown.height();
    }
  });
}

TEST_F(CobwebsTest, SavingWritesTheRunsInsideEveryBandAndLoadsBack) {
  const std::string path = dir.filePath("band.sam").toStdString();
  dialogs.answerFile(path);
  bool closedDuringBox = false;
  CobwebsPanel* shown = nullptr;
  dialogs.onBox = [&](const BoxRequest&) {
    shown->runCallback("close");
    closedDuringBox = shown->isHidden();
  };
  runPlot([&](SampleCobwebsController& plot, CobwebsPanel& panel) {
    shown = &panel;
    ASSERT_EQ(plot.setBounds(0, 19, 10), 1);  // both bounds included
    ASSERT_EQ(plot.setBounds(2, 0, 85), 1);   // c <= 85: a >= 15
    panel.runCallback("save");
  });
  EXPECT_FALSE(closedDuringBox);
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save selected samples");
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.sam (sample files)");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Total samples: 30\nSaved samples: 5");
  PrepConfiguration read;
  ASSERT_EQ(read.loadSampleFile(path), 1) << read.getErrorText();
  ASSERT_EQ(read.getSamples().getLineCount(), 5);
  double first = 0;
  read.getSamples().getElement(0, 0, first);
  EXPECT_EQ(first, 15);
}

// A failed save says the system's reason on a line of its own, and shows no counts.
TEST_F(CobwebsTest, AFailedSaveSaysSoAndShowsNoCounts) {
  const std::string path = dir.filePath("missing/x.sam").toStdString();
  dialogs.answerFile(path);
  runPlot([](SampleCobwebsController&, CobwebsPanel& panel) { panel.runCallback("save"); });
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "  Error writing output file\n " + path + "\nCannot create a file in " +
                                          dir.filePath("missing").toStdString() +
                                          ": No such file or directory");
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
  // Cancelled browser: nothing at all.
  runPlot([](SampleCobwebsController&, CobwebsPanel& panel) { panel.runCallback("save"); });
  EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// Over an older file, on a disk that does not take the data (the old file stays, the box says
// why) and on one that does not take the folder (the selection is saved, its counts shown, and a
// warning says that a power cut may lose it).
TEST_F(CobwebsTest, ASaveTheDiskDoesNotTakeSaysWhyAndOneItMayLoseWarns) {
  const std::string path = dir.filePath("band.sam").toStdString();
  const std::string old = "an older file\n";
  for (const int fileError : {EIO, 0}) {
    SCOPED_TRACE(fileError);
    dialogs.boxes.clear();
    std::ofstream(path, std::ios::binary) << old;
    dialogs.answerFile(path);
    {
      testing::RefusingDisk disk(fileError, fileError == 0 ? EIO : 0);
      runPlot([](SampleCobwebsController& plot, CobwebsPanel& panel) {
        ASSERT_EQ(plot.setBounds(0, 19, 10), 1);
        panel.runCallback("save");
      });
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (fileError != 0) {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message,
                "  Error writing output file\n " + path + "\nCannot write " + path + ": Input/output error");
      EXPECT_EQ(text, old);
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 2u);
      EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
      EXPECT_EQ(dialogs.boxes[0].message,
                testing::folderNotTakenWarning(path));
      EXPECT_EQ(dialogs.boxes[1].message, "Total samples: 30\nSaved samples: 10");
      PrepConfiguration read;
      ASSERT_EQ(read.loadSampleFile(path), 1) << read.getErrorText();
      EXPECT_EQ(read.getSamples().getLineCount(), 10);
    }
  }
}

TEST_F(CobwebsTest, AnEmptySampleShowsZeroAxesAndSavesNoRows) {
  prep = uniformStudy(2, 0, [](int, int) { return 0.0; });
  const std::string path = dir.filePath("none.sam").toStdString();
  dialogs.answerFile(path);
  SampleCobwebsController plot(*prep, {"a", "b"}, {0, 1}, nullptr);
  ScopedModalHook hook([&](QWidget* window) {
    if (window != &plot.panel()) return;
    EXPECT_EQ(plot.panel().lineCount(), 0);
    EXPECT_EQ(plot.axis(0).min, -0.1);
    plot.panel().runCallback("save");
    plot.panel().runCallback("close");
  });
  plot.run();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Total samples: 0\nSaved samples: 0");
}

TEST_F(CobwebsTest, HiddenRunsFollowTheAxesWhenTheWindowIsResized) {
  runPlot([](SampleCobwebsController& plot, CobwebsPanel& panel) {
    plot.setBounds(0, 10, 20);
    QTest::mouseRelease(&panel.chartArea(), Qt::RightButton, {}, QPoint(-100, -100));  // no axis
    panel.resize(700, 500);
    QApplication::processEvents();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(panel.line(3).points[k].x(), panel.axisX(k));
    EXPECT_EQ(panel.labelScale().length, panel.axisX(2) - panel.axisX(0));
  });
}

// An output source of three columns over 150 runs.
class TableSource : public CobwebSource {
 public:
  int columnCount() const override { return 3; }
  std::string columnName(int k) const override { return k == 2 ? "Output" : std::string(1, 'x' + k); }
  AxisRange axis(int k) const override { return k == 2 ? AxisRange{1.000, 1.008} : AxisRange{-1, 11}; }
  int runCount() const override { return 150; }
  double value(int run, int k) const override { return k == 2 ? 1.0 + run * 0.00005 : run % 10; }
};

TEST_F(CobwebsTest, TheOutputPlotIsAPlainPicture) {
  TableSource source;
  VisualSACobwebsPanel panel(PanelArgs{"Cobwebs", "Cobwebs plot", std::nullopt, nullptr}, source);
  panel.show();
  panel.drawCobwebs();
  QApplication::processEvents();
  EXPECT_TRUE(panel.gadget<QPushButton>("BSave")->isHidden());
  EXPECT_EQ(panel.lineCount(), 100);
  EXPECT_EQ(panel.axisScale(2).format, "%.2f");
  expectRunLinesWholeOverTheLabels(panel, 3);
  const QPointF before = panel.band(0).from;
  testing::leftDrag(&panel.chartArea(), QPoint(panel.axisX(0), 60), {}, QPoint(panel.axisX(0), 80));
  EXPECT_EQ(panel.band(0).from, before);
  panel.help();
  EXPECT_TRUE(dialogs.helpCalls.empty());
  panel.runCallback("close");
  EXPECT_TRUE(panel.isHidden());
}

TEST_F(CobwebsTest, GrabAndDumpOfACobwebPlotWithABand) {
  const QString eps = dir.filePath("cobwebs.ps");
  dialogs.answerFile(eps.toStdString());
  QPoint axisInWindow;
  QSize window;
  runPlot([&](SampleCobwebsController& plot, CobwebsPanel& panel) {
    plot.setBounds(1, 12, 40);
    QTest::mouseRelease(&panel.chartArea(), Qt::LeftButton, {}, QPoint(0, 0));
    testing::leftDrag(&panel.chartArea(), QPoint(panel.axisX(1), panel.pixelOf(1, 40)), {},
                      QPoint(panel.axisX(1), panel.pixelOf(1, 12)));
    QApplication::processEvents();
    testing::saveGrab(panel, "cobwebs");
    axisInWindow = panel.chartArea().mapTo(&panel, QPoint(panel.axisX(0), (panel.axisTop() + panel.axisBottom()) / 2));
    window = panel.size();
    panel.runCallback("saveImg");
  });
  ASSERT_TRUE(QFile::exists(eps));
  EXPECT_EQ(testing::outsidePrintableMargin(eps), "");
#ifdef PYXTAR_GHOSTSCRIPT
  QImage page = testing::renderEps(eps, testing::picturePath("plots", dir.path(), "cobwebs_eps.png"));
  ASSERT_FALSE(page.isNull());
  const QTransform onPage = landscapeTransform(QSizeF(window), paperSize());
  const QPointF axis = onPage.map(QPointF(axisInWindow));
  EXPECT_TRUE(testing::inkNear(page, static_cast<int>(axis.x()), static_cast<int>(axis.y())));
  // Where nothing is drawn there is no ink: beyond the window's height on the page.
  const double beyond = onPage.map(QPointF(0, window.height())).x() + 30;
  if (beyond < 595) {
    EXPECT_FALSE(testing::inkNear(page, static_cast<int>(beyond), 400));
  }
#endif
}

}  // namespace
}  // namespace pyxtar
