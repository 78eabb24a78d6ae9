// The FAST windows (first order; first and total order) and the importance measures window over
// engine-made studies: sheets, normalisation, pies and their choosers, tables, dumps, the
// callbacks that do nothing and the busy guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "analysis/analysis_math.h"
#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "analysis/output_columns.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_index_panels.h"
#include "platform/number_format.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

// Returns an empty string when the file cannot be opened, so a table that was never written splits
// into no lines and fails the size check instead of the test reading garbage.
std::string readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Keeps only text ended by a newline, so "a\n\nb\n" gives {"a", "", "b"} while "a\nb" gives just
// {"a"}; empty lines between blocks survive as "".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// All tests share one set of scripted dialogs, which records help calls, message boxes and file
// answers. `sa` is declared after `study`, so it is destroyed first.
class SaIndexPanelsTest : public ::testing::Test {
 protected:
  // A Qt application must exist before any window or gadget is built.
  void SetUp() override { pyxtar::testing::testApplication(); }

  // A study of the design whose result holds values chosen by `choose` (computed first).
  template <class Result>
  void makeStudy(SaDesign design, const std::function<void(testing::ChosenResult<Result>&)>& choose) {
    study = makeSaStudy(design, {"y1", "y2", "y3"});
    { SaController first(*study, nullptr, 0); }
    // The design must produce a result of type Result, or the cast gives null.
    testing::ChosenResult<Result> chosen(*dynamic_cast<Result*>(study->getSpop().getResult()));
    choose(chosen);
    study->getSpop().setResult(&chosen);
    study->getSpop().setModified(0);
  }
  template <class Window>
  Window& open(int demo = 0) {
    // A nonzero `demo` opens the window in demo mode, which shows in its title.
    sa = std::make_unique<SaController>(*study, nullptr, demo);
    auto* window = dynamic_cast<Window*>(sa->panel.get());
    EXPECT_NE(window, nullptr);
    return *window;
  }
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SaController> sa;
};

// Entries of the extended design: x1, k (constant), x2, x3; two values per output.
void chooseFast(testing::ChosenResult<FastResult>& r) {
  r.setValue(0, 0, 0.25);    // x1 first order, y1
  r.setValue(2, 0, 0.0005);  // x2
  r.setValue(3, 0, 1000);    // x3
  // The y1 totals sum to 0.6 + 0 + 0.3 + 0.3 = 1.2, so normalising gives 0.5, 0.25 and 0.25 for
  // x1, x2 and x3.
  r.setValue(0, 1, 0.6);     // total order, y1
  r.setValue(1, 1, 0.0);
  r.setValue(2, 1, 0.3);
  r.setValue(3, 1, 0.3);
  r.setValue(0, 3, 0.25);    // x1 total order, y2
}

TEST_F(SaIndexPanelsTest, FirstAndTotalOrderSheetsKeepTheirOwnFormats) {
  makeStudy<FastResult>(SaDesign::FastExtended, chooseFast);
  SaFastTOPanel& w = open<SaFastTOPanel>();
  testing::expectGeneratedCallbacks(w);
  auto* first = w.gadget<Matrix>("ShFirst");
  auto* total = w.gadget<Matrix>("ShTotal");
  // Four columns (names plus y1..y3) and five rows (a title row plus x1, k, x2, x3). cellText
  // takes column then row, while item takes row then column, so item(2, 0) is k's name cell.
  EXPECT_EQ(first->columns(), 4);
  EXPECT_EQ(first->rows(), 5);
  EXPECT_EQ(total->rows(), 5);
  EXPECT_EQ(first->cellText(1, 1), "0.2500");
  // Same x1 value in two formats: four decimals on the first-order sheet, six on the total-order
  // sheet (y2's 0.25 from column 3).
  EXPECT_EQ(total->cellText(2, 1), "0.250000");
  // 0.0005 and 1000 come out seven wide, " 0.0005" and "  1e+03", unlike 0.25's "0.2500".
  EXPECT_EQ(first->cellText(1, 3), " 0.0005");
  EXPECT_EQ(first->cellText(1, 4), "  1e+03");
  EXPECT_EQ(first->cellText(1, 2), "Constant");
  // The constant k reads "Constant" on the first-order sheet but a blank on the total-order one.
  EXPECT_EQ(total->cellText(2, 2), " ");
  EXPECT_EQ(first->item(2, 0)->background().color(), x11Colour("gray"));
  EXPECT_EQ(first->item(1, 1)->background().color(), x11Colour("White"));
  EXPECT_EQ(w.gadget<QGroupBox>("FFirst")->title(), "First Order");
  // One chooser entry per output.
  EXPECT_EQ(w.gadget<QComboBox>("ScPieNameFO")->maxVisibleItems(), 3);
  // One marker series and one legend row per shown factor; the constant k is not drawn.
  EXPECT_EQ(w.firstGraph().markers().size(), 3u);
  EXPECT_EQ(w.gadget<Matrix>("MaLabels")->rows(), 3);
  w.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 22);

  // The saved table: both blocks, the second after an empty line.
  const QString path = dir.filePath("fast.txt");
  dialogs.answerFile(path.toStdString());
  w.runCallback("saveTable");
  const std::vector<std::string> text = lines(readFile(path));
  // Title, header and four rows; an empty line; the second title, header and four rows: 13 lines.
  ASSERT_EQ(text.size(), 1u + 5 + 1 + 1 + 5);
  EXPECT_EQ(text[0], "Fast first order indexes");
  // Each cell is right-aligned in 20 characters and ends with a tab; the header's first cell is
  // blank.
  EXPECT_EQ(text[1], std::string(20, ' ') + "\t" + std::string(18, ' ') + "y1\t" + std::string(18, ' ') + "y2\t" +
                         std::string(18, ' ') + "y3\t");
  // "x1" padded to 20, a tab, "0.2500" padded to 20, a tab: 42 characters.
  EXPECT_EQ(text[2].substr(0, 42), std::string(18, ' ') + "x1\t" + std::string(14, ' ') + "0.2500\t");
  EXPECT_EQ(text[6], "");
  EXPECT_EQ(text[7], "Fast total order Indexes");
  EXPECT_EQ(text[8], text[1]);
  // Total-order cells use six decimals: 12 spaces plus "0.250000" fill the 20 columns.
  EXPECT_NE(text[9].find(std::string(12, ' ') + "0.250000\t"), std::string::npos);
  // A file that cannot be written.
  dialogs.answerFile(dir.filePath("no/such/dir/fast.txt").toStdString());
  // No box was raised by the first save, so the single box here comes from the unwritable path.
  w.runCallback("saveTable");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
}

TEST_F(SaIndexPanelsTest, NormalisedTotalsAndPiesThatFollowBothChoosers) {
  makeStudy<FastResult>(SaDesign::FastExtended, chooseFast);
  SaFastTOPanel& w = open<SaFastTOPanel>();
  // Series p is shown factor p (x1, x2, x3); point 0 is output y1.
  auto y1 = [&](int p) { return w.totalGraph().markers()[static_cast<std::size_t>(p)]->data[0].y(); };
  EXPECT_FLOAT_EQ(y1(0), 0.6f);
  // Each switch toggles rawTotals; 0 means the graph shows totals divided by their sum.
  w.runCallback("switchNorm");
  EXPECT_EQ(w.rawTotals, 0);
  EXPECT_FLOAT_EQ(y1(0), 0.5f);
  EXPECT_FLOAT_EQ(y1(1), 0.25f);
  EXPECT_FLOAT_EQ(y1(2), 0.25f);
  // The total-order graph is not widened: its extreme values touch the axis ends.
  double largest = -1e308, smallest = 1e308;
  for (const SeriesChart* chart : w.totalGraph().markers())
    for (QPointF point : chart->data) {
      largest = std::max(largest, point.y());
      smallest = std::min(smallest, point.y());
    }
  EXPECT_NEAR(w.totalGraph().range().maximum, largest, 1e-6);
  EXPECT_NEAR(w.totalGraph().range().minimum, smallest, 1e-6);
  EXPECT_EQ(w.gadget<Matrix>("ShTotal")->cellText(1, 1), "0.600000");  // the sheet stays raw
  w.runCallback("switchNorm");
  EXPECT_FLOAT_EQ(y1(0), 0.6f);
  // A zero sum leaves the values at zero rather than dividing by it.
  EXPECT_EQ(normalisedBySum({0.0, 0.0}, 2).values, (std::vector<double>{0.0, 0.0}));

  auto* pieTotal = dynamic_cast<PieChart*>(w.gadget<ChartArea>("GraphPage")->graphics().find("FastPieTotal"));
  ASSERT_NE(pieTotal, nullptr);
  // One slice per entry, k included.
  EXPECT_EQ(pieTotal->values.size(), 4u);
  EXPECT_FLOAT_EQ(pieTotal->values[0], 0.6f);
  EXPECT_EQ(pieTotal->values.back(), 0.0);  // the constant k, not shown, holds 0
  auto* toChooser = w.gadget<QComboBox>("ScPieNameTO");
  // Picking y2 on the total-order chooser also moves the first-order chooser, and both pies
  // redraw.
  toChooser->setCurrentIndex(1);
  w.runCallback("changePie", toChooser);
  EXPECT_EQ(w.gadget<QComboBox>("ScPieNameFO")->currentIndex(), 1);
  pieTotal = dynamic_cast<PieChart*>(w.gadget<ChartArea>("GraphPage")->graphics().find("FastPieTotal"));
  // x1's total order for y2, set to 0.25 by chooseFast.
  EXPECT_FLOAT_EQ(pieTotal->values[0], 0.25f);
}

// "Normalise totals" with a total-order index that is not a number: the others are divided by the
// sum of those that are numbers, that one is not drawn, and a warning names it; back to the values
// as computed, nothing is said.
TEST_F(SaIndexPanelsTest, NormalisationLeavesOutTotalsThatAreNoNumbersAndSaysWhich) {
  makeStudy<FastResult>(SaDesign::FastExtended, [](testing::ChosenResult<FastResult>& r) {
    chooseFast(r);
    r.setValue(3, 1, std::nan(""));  // x3 total order, y1
  });
  SaFastTOPanel& w = open<SaFastTOPanel>();
  // The window is shown so the mouse click reaches the real button.
  w.show();
  auto y1 = [&](int p) { return w.totalGraph().markers()[static_cast<std::size_t>(p)]->data[0].y(); };
  QTest::mouseClick(w.gadget<QPushButton>("BSwitchNorm"), Qt::LeftButton);
  EXPECT_EQ(w.rawTotals, 0);
  // The numeric totals sum to 0.6 + 0 + 0.3 = 0.9, so x1 becomes 0.667 and x2 0.333.
  EXPECT_FLOAT_EQ(y1(0), static_cast<float>(0.6 / 0.9));
  EXPECT_FLOAT_EQ(y1(1), static_cast<float>(0.3 / 0.9));
  EXPECT_TRUE(std::isnan(y1(2)));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message,
            "   Total order indexes that are not numbers are left out of\n   the normalisation and not drawn:\n"
            "   y1: x3");
  // Going back to raw totals raises no new box.
  QTest::mouseClick(w.gadget<QPushButton>("BSwitchNorm"), Qt::LeftButton);
  EXPECT_EQ(w.rawTotals, 1);
  EXPECT_FLOAT_EQ(y1(0), 0.6f);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  w.hide();
}

TEST_F(SaIndexPanelsTest, GroupsComeFirstAndTheFramesSaySo) {
  // In this design x1 and x2 form the group G12, listed before k and x3.
  study = makeSaStudy(SaDesign::FastGroups, {"y1", "y2"});
  SaFastTOPanel& w = open<SaFastTOPanel>(1);
  EXPECT_EQ(w.windowTitle(), "Sensitivity Analysis (Demo mode)");
  EXPECT_EQ(w.gadget<QGroupBox>("FFirst")->title(), "First Order (on groups)");
  EXPECT_EQ(w.gadget<QGroupBox>("FTotal")->title(), "Total Order (on groups)");
  auto* first = w.gadget<Matrix>("ShFirst");
  EXPECT_EQ(first->cellText(0, 1), "G12");
  EXPECT_EQ(first->cellText(0, 2), "k");
  EXPECT_EQ(first->cellText(0, 3), "x3");
  EXPECT_EQ(w.gadget<Matrix>("MaLabels")->cellText(1, 0), "G12");
  // Two outputs, so two chooser entries.
  EXPECT_EQ(w.gadget<QComboBox>("ScPieNameTO")->maxVisibleItems(), 2);
}

TEST_F(SaIndexPanelsTest, FirstOrderWindowKeepsTheDefaultDoubleClick) {
  study = makeSaStudy(SaDesign::FastClassic, {"y1", "y2"});
  SaFastPanel& w = open<SaFastPanel>();
  testing::expectGeneratedCallbacks(w);
  EXPECT_NE(w.gadget<ChartArea>("GraphPage")->graphics().find("FastPie"), nullptr);
  MessageCapture messages;
  // This window does not override doppioClick, so the default prints one message line.
  w.runCallback("doppioClick", w.gadget<Matrix>("ShIndexes"));
  ASSERT_EQ(messages.lines().size(), 1u);
  EXPECT_NE(messages.lines()[0].find(": doppioClick method ..."), std::string::npos);

  const QString path = dir.filePath("first.txt");
  dialogs.answerFile(path.toStdString());
  w.runCallback("saveTable");
  const std::vector<std::string> text = lines(readFile(path));
  // One block only: title, header and four rows.
  ASSERT_EQ(text.size(), 1u + 5);
  EXPECT_EQ(text[0], "Fast first order indexes");
  // The FAST axes end 20 short of the legend, the vertical one 10 below its top.
  w.resize(900, 500);
  w.show();
  QApplication::processEvents();
  const QRect legend = boxInPage(w.gadget<Matrix>("MaLabels"), w.gadget<ChartArea>("GraphPage"));
  EXPECT_EQ(w.graph().xScale()->origin.x() + w.graph().xScale()->length, legend.left() - 20);
  EXPECT_EQ(w.graph().yScale()->origin.y() - w.graph().yScale()->length, legend.top() + 10);
  // The pie follows the chooser.
  auto* chooser = w.gadget<QComboBox>("ScPieName");
  chooser->setCurrentIndex(1);
  w.runCallback("changePie", chooser);
  auto* pie = dynamic_cast<PieChart*>(w.gadget<ChartArea>("GraphPage")->graphics().find("FastPie"));
  ASSERT_NE(pie, nullptr);
  // After choosing index 1 the pie holds y2's first-order indexes, led by x1's.
  EXPECT_FLOAT_EQ(pie->values[0], static_cast<float>(sa->getFirstOrderIndexes(1)[0]));
  testing::saveGrab(w, "sa", "fast");
}

TEST_F(SaIndexPanelsTest, ImportanceMeasuresWithSixDecimalsAndASilentDoubleClick) {
  makeStudy<ImportanceResult>(SaDesign::RepLatin, [](testing::ChosenResult<ImportanceResult>& r) {
    r.setValue(0, 0, 0.25);
    r.setValue(2, 0, 1234.5);
    // Factor type 2 shows as "Correlated factor" and drops x3 from the graph.
    r.setType(3, 2);
  });
  SaImpMeasuresPanel& w = open<SaImpMeasuresPanel>();
  testing::expectGeneratedCallbacks(w);
  auto* sheet = w.gadget<Matrix>("ShIndexes");
  EXPECT_EQ(sheet->columns(), 4);
  EXPECT_EQ(sheet->rows(), 5);
  EXPECT_EQ(sheet->cellText(1, 1), "0.250000");
  // Importance cells keep six decimals even for 1234.5, where the FAST sheets switch to a
  // seven-wide format.
  EXPECT_EQ(sheet->cellText(1, 3), "1234.500000");
  EXPECT_EQ(sheet->cellText(1, 4), "Correlated factor");
  EXPECT_EQ(sheet->cellText(2, 4), " ");
  EXPECT_EQ(sheet->cellText(1, 2), "Constant");
  EXPECT_EQ(w.graph().markers().size(), 2u);  // x1, x2: x3 counts as excluded now
  // The lowest axis label is the range minimum with three decimals.
  EXPECT_EQ(w.graph().yScale()->labels.front(), formatNumber("%.3f", w.graph().range().minimum));
  MessageCapture messages;
  // This window overrides doppioClick with a handler that prints nothing.
  w.runCallback("doppioClick", sheet);
  EXPECT_TRUE(messages.lines().empty());
  w.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 23);

  const QString path = dir.filePath("importance.txt");
  dialogs.answerFile(path.toStdString());
  w.runCallback("saveTable");
  const std::vector<std::string> text = lines(readFile(path));
  // Title, header and four factor rows.
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(text[0], "Importance indicators");

  // Busy while choosing: dismiss and the close box are ignored.
  w.show();
  // componentChooser is a shared hook; it is saved and restored so later code gets the original.
  // While it runs the window is busy, so close is ignored, and returning 0 cancels the choice.
  ComponentChooser saved = componentChooser();
  componentChooser() = [&](QWidget*, ComponentChoice&) {
    w.close();
    EXPECT_TRUE(w.isVisible());
    return 0;
  };
  w.runCallback("visualize");
  componentChooser() = saved;
  EXPECT_EQ(w.graph().markers().size(), 2u);  // cancelled: unchanged
  w.close();
  // Once visualize returns the window is no longer busy, so close hides it.
  EXPECT_FALSE(w.isVisible());
}

// An output that takes the same value in every run (y2 = 5) has no variance to share: the FAST
// windows and the importance window show "n/a" with the reason in every cell of it, draw no point
// of it and no slice of its pies (not a full grey disc of the remainder 1 - 0), and their saved
// tables say why; y1 keeps its numbers (the importance analysis is not refused for all outputs).
TEST_F(SaIndexPanelsTest, AConstantOutputShowsNotAvailableWithItsReason) {
  const std::string reason = kConstantOutputReason;
  // y2 is always 5, so it has no variance to share.
  const testing::SaModel model = [](double x1, double x2, double x3) {
    return std::vector<double>{x1 + 2.0 * x2 + 0.1 * x3, 5.0, x1 * x3};
  };
  // Each case names the window's sheets, its pies and its pie chooser; the importance window has
  // no pies or chooser.
  struct Case {
    const char* what;
    SaDesign design;
    std::vector<const char*> sheets;
    std::vector<const char*> pies;
    const char* chooser;
  };
  const std::vector<Case> cases = {
      {"FAST extended", SaDesign::FastExtended, {"ShFirst", "ShTotal"}, {"FastPieFirst", "FastPieTotal"}, "ScPieNameFO"},
      {"FAST classic", SaDesign::FastClassic, {"ShIndexes"}, {"FastPie"}, "ScPieName"},
      {"importance", SaDesign::RepLatin, {"ShIndexes"}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    study = makeSaStudy(c.design, {"y1", "y2"}, model);
    // The controller is built directly because the window class differs from case to case.
    sa = std::make_unique<SaController>(*study, nullptr, 0);
    ASSERT_EQ(sa->isComputed(), 1);
    Panel* w = sa->panel.get();
    ASSERT_NE(w, nullptr);
    for (const char* name : c.sheets) {
      const Matrix* sheet = w->gadget<Matrix>(name);
      // Column 2 is y2 and column 1 is y1.
      for (int row : {1, 3, 4}) {  // x1, x2, x3 (k, a constant, has no value)
        SCOPED_TRACE(std::string(name) + " row " + std::to_string(row));
        EXPECT_EQ(sheet->cellText(2, row), "n/a");
        EXPECT_EQ(sheet->item(row, 2)->toolTip().toStdString(), reason);
        EXPECT_NE(sheet->cellText(1, row), "n/a");
        EXPECT_EQ(sheet->item(row, 1)->toolTip().toStdString(), "");
      }
    }
    std::vector<IndexGraph*> graphs;
    // Only one of the three casts matches, picking the graphs of that window.
    if (auto* fastTO = dynamic_cast<SaFastTOPanel*>(w)) graphs = {&fastTO->firstGraph(), &fastTO->totalGraph()};
    if (auto* fast = dynamic_cast<SaFastPanel*>(w)) graphs = {&fast->graph()};
    if (auto* importance = dynamic_cast<SaImpMeasuresPanel*>(w)) graphs = {&importance->graph()};
    ASSERT_FALSE(graphs.empty());
    for (const IndexGraph* graph : graphs) {
      ASSERT_FALSE(graph->markers().empty());
      for (const SeriesChart* chart : graph->markers()) {
        // Point 0 is y1, which has numbers; point 1 is y2, which is not drawn.
        EXPECT_FALSE(std::isnan(chart->data.at(0).y()));
        EXPECT_TRUE(std::isnan(chart->data.at(1).y()));
      }
    }
    if (c.chooser != nullptr) {
      auto* chooser = w->gadget<QComboBox>(c.chooser);
      // Index 1 selects y2; every slice must then span zero degrees.
      chooser->setCurrentIndex(1);
      w->runCallback("changePie", chooser);
      for (const char* name : c.pies) {
        const auto* pie = dynamic_cast<const PieChart*>(w->gadget<ChartArea>("GraphPage")->graphics().find(name));
        ASSERT_NE(pie, nullptr) << name;
        for (int i = 0; i < static_cast<int>(pie->values.size()); ++i)
          EXPECT_EQ(pie->sliceAngles(i).second, 0.0) << name << " " << i << ": " << pie->values[static_cast<std::size_t>(i)];
      }
    }
    const QString path = dir.filePath("constant.txt");
    dialogs.answerFile(path.toStdString());
    w->runCallback("saveTable");
    const std::string table = readFile(path);
    // The saved table must end with a note naming the output, its factors and the reason.
    const std::string note = "\nn/a:\ny2 of x1, x2, x3: " + reason + "\n";
    ASSERT_GE(table.size(), note.size()) << table;
    EXPECT_EQ(table.substr(table.size() - note.size()), note) << table;
    // Values that are not available must not be written as "nan".
    EXPECT_EQ(table.find("nan"), std::string::npos) << table;
    // The controller over this study is destroyed before the next case replaces the study.
    sa.reset();
  }
}

TEST_F(SaIndexPanelsTest, DumpedPageHoldsBothGraphsPiesAndTitles) {
  study = makeSaStudy(SaDesign::FastExtended, {"y1", "y2", "y3"});
  SaFastTOPanel& w = open<SaFastTOPanel>();
  w.show();
  QApplication::processEvents();
  testing::saveGrab(w, "sa", "fastto");
  const QString eps = dir.filePath("fastto.ps");
  dialogs.answerFile(eps.toStdString());
  w.runCallback("saveImg");
  EXPECT_TRUE(dialogs.boxes.empty());
  ASSERT_TRUE(QFile::exists(eps));
  const std::string content = readFile(eps);
  // rfind from position 0 checks that the file starts with the PostScript header.
  EXPECT_EQ(content.rfind("%!PS", 0), 0u);
#ifdef PYXTAR_GHOSTSCRIPT
  const QString png = testing::picturePath("sa", dir.path(), "fastto_eps.png");
  QProcess gs;
  // Ghostscript renders the dump to a 72 dpi PNG; the wait allows 30 seconds.
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-o", png, eps});
  ASSERT_TRUE(gs.waitForFinished(30000));
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  // Palette A ink of the first series (the pies and the markers).
  int coloured = 0;
  // Counts exact pixels of palette A's first colour; more than 50 shows the first series' markers
  // and pies reached the page.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == chartColorA(0)) ++coloured;
  EXPECT_GT(coloured, 50);
#endif
}

}  // namespace
}  // namespace pyxtar
