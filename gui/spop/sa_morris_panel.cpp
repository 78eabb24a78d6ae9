/*
 * Builds the Morris result window: a mu-sigma scatter chart with one series per shown output and
 * one point per shown factor, a legend of output names, and a sheet of mu and sigma for every
 * output and factor. The constructor adds the two axes and the mu and sigma pictures to the chart
 * page once, and they stay for the panel's whole life. buildGraph takes the axis bounds from
 * morrisAxis and adds the series and one shared PointLabels, and layoutGraph places everything
 * from the current widget geometry. clearGraph removes the series and labels, and visualize
 * rebuilds them after the controller's component choice changes. The sheet is filled once, because
 * it already lists every output and factor whatever the choice.
 */
#include "gui/spop/sa_morris_panel.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/resources.h"
#include "gui/spop/index_charts.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/spop_windows.h"

#include <QLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pyxtar {

namespace {

constexpr const char* kDemoTitle = "Sensitivity Analysis (Demo mode)";
constexpr int kMarkerSize = 5;
// Markers are drawn one size smaller in the printable copy that addPrintableCopy makes.
constexpr int kPrintedMarkerSize = 4;

// Each axis starts with two empty labels and one step; buildGraph replaces them with value labels
// in four steps.
std::unique_ptr<Scale> axis(const char* name, Scale::Orientation orientation) {
  auto scale = std::make_unique<Scale>();
  scale->name = name;
  scale->orientation = orientation;
  scale->labels = {"", ""};
  scale->steps = 1;
  return scale;
}

}  // namespace

namespace {

// A tenth of a - b (which may pass the largest double: then taken in tenths).
double tenthOf(double a, double b) {
  // Example: a = 1e308 and b = -1e308 overflow to infinity, so 0.1a - 0.1b is used instead and
  // gives 2e307.
  const double difference = a - b;
  return std::isfinite(difference) ? 0.1 * difference : 0.1 * a - 0.1 * b;
}

// The value, or the largest double of its sign beyond it.
double withinDoubles(double v) {
  // Clamping turns plus or minus infinity into the largest finite double of that sign.
  constexpr double top = std::numeric_limits<double>::max();
  return std::clamp(v, -top, top);
}

}  // namespace

MorrisAxis morrisAxis(double smallest, double largest) {
  // Also reached when no finite value was seen, because buildGraph then passes smallest 1e308
  // above largest -1e308. It is reached too when a bound is NaN, since every comparison with NaN
  // is false. The result is the default [0, 1], marked unusable.
  if (!(smallest <= largest)) return {0.0, 1.0, false};
  // Bounds past the largest double stop at it, so that every value shown keeps its place.
  double maximum = withinDoubles(largest == 0 ? 0.1 : 1.1 * largest);
  // Example, values 2..10: maximum is 11 and minimum 1.8 (0.9 of the smallest). Maximum then grows
  // by a tenth of the 9.2 span to 11.92, and minimum shrinks by a tenth of the new 10.12 span to
  // 0.788.
  double minimum = withinDoubles(smallest == 0 ? -0.1 : smallest - 0.1 * smallest);
  maximum = withinDoubles(maximum + tenthOf(maximum, minimum));
  // This step uses the already widened maximum, so 0 alone gives 0.12 and then -0.1 - 0.022 =
  // -0.122.
  minimum = withinDoubles(minimum - tenthOf(maximum, minimum));
  // The widening keeps every value inside while none is negative; otherwise a tenth of the span
  // (of the value itself when all are equal) on each side.
  if (minimum < maximum && minimum <= smallest && maximum >= largest) return {minimum, maximum, true};
  // Example, values -10..-2: the scaling moves both bounds toward 0 (-9 .. -2.2, widened to -9.748
  // .. -1.52), which no longer holds -10. The margin 0.8 then gives -10.8 .. -1.2. Equal values of
  // -5 give a margin of 0.5 and -5.5 .. -4.5.
  const double margin =
      largest > smallest ? tenthOf(largest, smallest) : (largest == 0 ? 0.1 : 0.1 * std::fabs(largest));
  return {withinDoubles(smallest - margin), withinDoubles(largest + margin), true};
}

const char* morrisLabelFormat(const MorrisAxis& axis) {
  const double span = axis.maximum - axis.minimum;
  // A span of 0.5 gets four fixed decimals; a span of 5000, 0.0001 or NaN fails the test and gets
  // three significant digits.
  return span >= 0.001 && span < 1000 ? "%.4f" : "%7.3g";
}

SaMorrisPanel::SaMorrisPanel(SaController& controller, const PanelArgs& args)
    : PSaMorris(args), controller_(controller) {
  // The close box runs the same dismiss callback as the button, so it is ignored while busy is
  // set.
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(21);
  setMinimumPanelSize(550, 410);
  muBitmap_ = loadPicture("../bitmaps/mu.png");
  sigmaBitmap_ = loadPicture("../bitmaps/sigma.png");
  ui.MlTitle->setText("Sensitivity analysis for Morris");

  // The scales and pictures are added only here and are kept through every rebuild; they must
  // exist before buildGraph, whose layoutGraph call places them.
  ChartArea* page = ui.GraphPage;
  xScale_ = page->graphics().add(axis("RsX", Scale::Orientation::Horizontal));
  yScale_ = page->graphics().add(axis("RsY", Scale::Orientation::Vertical));
  auto sigma = std::make_unique<PictureGraphic>();
  sigma->name = "IcSigma";
  sigma->picture = sigmaBitmap_;
  sigmaIcon_ = page->graphics().add(std::move(sigma));
  auto mu = std::make_unique<PictureGraphic>();
  mu->name = "IcMu";
  mu->picture = muBitmap_;
  muIcon_ = page->graphics().add(std::move(mu));

  // The graph is built before the legend is filled; layoutGraph reads the legend's box and runs
  // again on every resize of the page.
  buildGraph();
  fillLegend();
  onResize(page, [this] { layoutGraph(); });
  fillSheet();
  if (controller_.demoMode) setWindowTitle(kDemoTitle);
}

SaMorrisPanel::~SaMorrisPanel() {
  clearGraph();
  clearLegend();
}

// Only factors of entry type 3 get mu and sigma values in the sheet; every other factor shows a
// type cell.
bool SaMorrisPanel::isStochastic(int factor) const { return controller_.getEntryType(factor) == 3; }

// ---- chart -------------------------------------------------------------------------------------

ValueMapping SaMorrisPanel::mapping() const {
  // Measured from the axes' minima, so that a narrow range far from 0 keeps its pixels.
  const QPoint o = xScale_->origin;
  ValueMapping m;
  m.fitX(muMin, muMax, o.x(), o.x() + xScale_->length);
  // Screen y grows downward, so sigmaMin maps to the origin and sigmaMax to the top end of the y
  // axis.
  m.fitY(sigmaMin, sigmaMax, o.y(), o.y() - yScale_->length);
  return m;
}

void SaMorrisPanel::buildGraph() {
  const std::vector<int>& outputs = controller_.shownOutputs;
  const std::vector<int>& factors = controller_.shownFactors;
  // Bounds over every shown value; a value that is not a finite number takes no part (nor is it
  // drawn).
  double muHigh = -1e308, muLow = 1e308, sigmaHigh = -1e308, sigmaLow = 1e308;
  // Every shown factor keeps a slot in each series, even when its point is not finite, so a
  // point's index matches its name in names below.
  std::vector<std::vector<QPointF>> points(outputs.size());
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::vector<double> mu = controller_.getMu(outputs[k]);
    const std::vector<double> sigma = controller_.getSigma(outputs[k]);
    for (int f : factors) {
      // A factor outside the returned vector gets NaN, which is left out of the bounds like any
      // other non-finite value.
      const double x = f >= 0 && f < static_cast<int>(mu.size()) ? mu[static_cast<std::size_t>(f)] : std::nan("");
      const double y = f >= 0 && f < static_cast<int>(sigma.size()) ? sigma[static_cast<std::size_t>(f)] : std::nan("");
      if (std::isfinite(x)) {
        muHigh = std::max(muHigh, x);
        muLow = std::min(muLow, x);
      }
      if (std::isfinite(y)) {
        sigmaHigh = std::max(sigmaHigh, y);
        sigmaLow = std::min(sigmaLow, y);
      }
      points[k].emplace_back(x, y);
    }
  }
  const MorrisAxis muAxis = morrisAxis(muLow, muHigh);
  const MorrisAxis sigmaAxis = morrisAxis(sigmaLow, sigmaHigh);
  // Both axes must be usable: if every sigma is NaN, no series is drawn even when some mu values
  // are finite.
  usableRange = muAxis.usable && sigmaAxis.usable;
  muMin = muAxis.minimum;
  muMax = muAxis.maximum;
  sigmaMin = sigmaAxis.minimum;
  sigmaMax = sigmaAxis.maximum;
  // The labels are values: thinned when crowded, never wrapped as names are.
  xScale_->labels = stepLabels(muMin, muMax, 4, morrisLabelFormat(muAxis));
  xScale_->givenValues = true;
  xScale_->steps = 4;
  yScale_->labels = stepLabels(sigmaMin, sigmaMax, 4, morrisLabelFormat(sigmaAxis));
  yScale_->givenValues = true;
  yScale_->steps = 4;

  std::vector<std::string> names;
  for (int f : factors) names.push_back(controller_.factorListName(f));
  // Without a usable range there is nothing to place: empty axes over [0, 1].
  if (usableRange) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      auto chart = std::make_unique<SeriesChart>();
      chart->kind = SeriesChart::Kind::Scatter;
      chart->data = points[k];
      chart->pointLabels = names;
      chart->drawsPointLabels = false;
      // Colours repeat every 10 outputs and markers every 9, so a colour and marker pair repeats
      // only after 90 series.
      chart->colour = chartColorB(static_cast<int>(k % 10));
      chart->marker = chartSeriesStyle(static_cast<int>(k % 9)).marker;
      chart->markerSize = kMarkerSize;
      // scatterCharts keeps the pointer returned by add; layoutGraph gives it a new mapping and
      // clearGraph passes it to remove.
      scatterCharts.push_back(ui.GraphPage->graphics().add(std::move(chart)));
    }
    // The names over every series, so that no label covers another or a marker.
    auto labels = std::make_unique<PointLabels>();
    labels->name = "PointLabels";
    labels->font = ui.GraphPage->font();
    labels->charts.assign(scatterCharts.begin(), scatterCharts.end());
    pointLabels_ = ui.GraphPage->graphics().add(std::move(labels));
  }
  // The bounds have changed, so each new series needs a fresh mapping and the labels a box.
  layoutGraph();
}

void SaMorrisPanel::clearGraph() {
  // The pointer is set to null so that layoutGraph and addPrintableCopy skip the labels until
  // buildGraph adds new ones.
  if (pointLabels_ != nullptr) ui.GraphPage->graphics().remove(pointLabels_);
  pointLabels_ = nullptr;
  for (SeriesChart* chart : scatterCharts) ui.GraphPage->graphics().remove(chart);
  scatterCharts.clear();
}

void SaMorrisPanel::fillLegend() {
  // legendNames_ is kept because addPrintableCopy draws the legend again from it.
  legendNames_.clear();
  for (int o : controller_.shownOutputs) legendNames_.push_back(controller_.outputName(o));
  fillSeriesLegend(*ui.MaLabels, legendNames_, false);
}

void SaMorrisPanel::clearLegend() {
  legendNames_.clear();
  ui.MaLabels->reinitialize(1, 1);
}

void SaMorrisPanel::layoutGraph() {
  ChartArea* page = ui.GraphPage;
  // Activating the layout first makes the boxes read below match the page's current size.
  if (page->layout() != nullptr) page->layout()->activate();
  QPoint o = boxInPage(ui.RsX, page).topLeft();
  // Room for the widest sigma label, so that none is cut at the page's left edge.
  o.setX(std::max(o.x(), static_cast<int>(std::ceil(yScale_->widestLabel())) + yScale_->stepTick + 4));
  const QRect legend = boxInPage(ui.MaLabels, page);
  xScale_->origin = o;
  // The x axis ends 10 pixels left of the legend and the y axis 10 pixels below its top. Both
  // lengths stay at least 1, so the mapping never gets an empty pixel range.
  xScale_->length = std::max(1, legend.left() - o.x() - 10);
  yScale_->origin = o;
  yScale_->length = std::max(1, o.y() - legend.top() - 10);
  muIcon_->at = QPointF(o.x() + xScale_->length + 20, o.y() - 10);
  sigmaIcon_->at = QPointF(o.x() + 10, o.y() - yScale_->length - 10);
  const ValueMapping m = mapping();
  // Every resize changes the axis lengths, so the mapping is recomputed and handed to each series.
  for (SeriesChart* chart : scatterCharts) chart->mapping = m;
  // The labels stay within the axes.
  if (pointLabels_ != nullptr) pointLabels_->bounds = plotBox();
  page->update();
}

QRectF SaMorrisPanel::plotBox() const {
  const QPoint o = xScale_->origin;
  // The box starts one pixel inside the left and bottom axis lines, so labels do not sit on them.
  return QRectF(o.x() + 1, o.y() - yScale_->length, xScale_->length, yScale_->length - 1);
}

void SaMorrisPanel::addPrintableCopy(GraphicSet& set) const {
  // The scales are copied by value, so the printed set carries their current origin, length and
  // labels.
  set.add(std::make_unique<Scale>(*xScale_));
  set.add(std::make_unique<Scale>(*yScale_));
  addLegendCopy(set, *ui.MaLabels, ui.GraphPage, legendNames_, false);
  auto labels = std::make_unique<PointLabels>();
  labels->bounds = plotBox();
  if (pointLabels_ != nullptr) labels->font = pointLabels_->font;
  for (const SeriesChart* chart : scatterCharts) {
    auto copy = std::make_unique<SeriesChart>(*chart);
    copy->markerSize = kPrintedMarkerSize;
    labels->charts.push_back(set.add(std::move(copy)));
  }
  // Laid out again over the printed markers, in the printer's metrics.
  if (!scatterCharts.empty()) set.add(std::move(labels));
}

// ---- sheet -------------------------------------------------------------------------------------

void SaMorrisPanel::fillSheet() {
  const int outputs = controller_.outputCount();
  const int factors = controller_.factorListSize();
  // Example: 3 outputs and 4 factors give 6 rows (two title rows) and 7 columns. Output j uses
  // column 2j+1 for mu and 2j+2 for sigma, so output 1 fills columns 3 and 4.
  SheetGrid grid(static_cast<std::size_t>(factors + 2), std::vector<SheetCell>(static_cast<std::size_t>(2 * outputs + 1)));
  grid[0][0].text = "";
  grid[1][0] = sheetHeaderCell("SA - MORRIS");
  grid[1][0].foreground = "Navy Blue";
  for (int j = 0; j < outputs; ++j) {
    grid[0][static_cast<std::size_t>(2 * j + 1)] = grid[0][static_cast<std::size_t>(2 * j + 2)] =
        sheetHeaderCell(controller_.outputName(j));
  }
  for (int i = 0; i < factors; ++i) {
    SheetCell name = sheetHeaderCell(controller_.factorListName(i), isStochastic(i));
    name.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    grid[static_cast<std::size_t>(i + 2)][0] = name;
  }
  for (int j = 0; j < outputs; ++j) {
    for (int part = 0; part < 2; ++part) {
      const std::vector<double> values = part == 0 ? controller_.getMu(j) : controller_.getSigma(j);
      const int column = 2 * j + 1 + part;
      for (int i = 0; i < factors; ++i) {
        SheetCell& cell = grid[static_cast<std::size_t>(i + 2)][static_cast<std::size_t>(column)];
        if (!isStochastic(i)) {
          // A factor that is not stochastic gets a type cell instead of numbers; the flag passed
          // is true only in the first data column.
          cell = sheetTypeCell(controller_.getEntryType(i), column == 1);
          continue;
        }
        const double v = i < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i)] : std::nan("");
        cell.text = indexText(v);
        // NaN and infinity get different tooltips; a finite value gets none.
        if (std::isnan(v)) cell.toolTip = kMorrisNotAvailableReason;
        if (std::isinf(v)) cell.toolTip = kMorrisPastLargestReason;
        cell.background = "white";
      }
    }
  }
  Matrix& sheet = *ui.ShIndexes;
  sheet.setTitleRows(2);
  pyxtar::fillSheet(sheet, grid);
  for (int j = 0; j < outputs; ++j) {
    // setCellPicture takes the column first and then the row; row 1 holds the mu and sigma
    // pictures over each column pair.
    sheet.setCellPicture(2 * j + 1, 1, muBitmap_);
    sheet.setCellPicture(2 * j + 2, 1, sigmaBitmap_);
  }
}

std::string SaMorrisPanel::tableText() const {
  const Matrix& sheet = *ui.ShIndexes;
  std::string text = "Morris indexes\n";
  std::vector<std::string> cells;
  for (int row = 0; row < sheet.rows(); ++row) {
    cells.clear();
    for (int column = 0; column < sheet.columns(); ++column) {
      // Row 1 holds pictures in the sheet, so the saved text writes Mu in odd columns and Sigma in
      // even ones in their place.
      if (row != 1)
        cells.push_back(sheet.cellText(column, row));
      else
        cells.push_back(column == 0 ? "Morris Index" : column % 2 == 1 ? "Mu" : "Sigma");
    }
    text += tableRowText(cells);
  }
  return text;
}

// ---- callbacks ---------------------------------------------------------------------------------

void SaMorrisPanel::saveTable(QObject*) { exportText(this, tableText(), spopStage()); }

void SaMorrisPanel::saveImg(QObject*) {
  dumpChartPage(this, ui.GraphPage, [this](GraphicSet& set) { addPrintableCopy(set); }, spopStage());
}

void SaMorrisPanel::visualize(QObject*) {
  // busy makes dismiss ignore the close box while the component choice is open.
  busy = 1;
  // Only a result of 1 rebuilds the graph and legend; the sheet stays, since it already lists
  // every output and factor.
  if (controller_.selectComponents() == 1) {
    clearGraph();
    clearLegend();
    buildGraph();
    fillLegend();
    ui.GraphPage->update();
  }
  busy = 0;
}

void SaMorrisPanel::dismiss(QObject*) {
  if (busy) return;
  setResult(0);
  hide();
}

}  // namespace pyxtar
