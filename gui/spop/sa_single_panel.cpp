/*
 * Builds the single-output result window and its forecast window. SaSinglePanel fills two sheets
 * made from one page form: one holds the seven measures and the other their ranks. It colours the
 * significance of four of the measures and shows the four coefficients of determination. A double
 * click on a measure's title asks the controller to run that measure's forecast. ForecastPanel
 * draws one horizontal bar per ForecastBar around a zero line, with a scale that is symmetric over
 * the largest magnitude, and lays out the bars and labels again whenever the viewport is resized.
 * SingleOutputSaController::run and runForecast place both windows from the screen's right edge
 * and show them modally.
 */
#include "gui/spop/sa_single_panel.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/spop/index_charts.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {
// PEAR, SPEA, SRC and SRRC carry significance colours; PCC, PRCC and Smirnov stay white.
bool colouredMeasure(int kind) { return kind == 0 || kind == 1 || kind == 4 || kind == 5; }

// Right-aligns text in a 20-character field and leaves longer text whole; for example, "0.25" gets
// 16 leading spaces.
std::string padded(const std::string& text) {
  return text.size() < 20 ? std::string(20 - text.size(), ' ') + text : text;
}
}  // namespace

std::string singleOutputText(double value) {
  if (std::isnan(value)) return kIndexNotAvailableText;
  // For example, 0.5 prints as 0.5 through %g, while 0.0002 and 12345 go through %7.3g as "
  // 0.0002" and "1.23e+04". Every negative value takes %7.3g.
  return formatNumber(value >= 0.001 && value < 1000 ? "%g" : "%7.3g", value);
}

// ---- single-output window ----------------------------------------------------------------------

SaSinglePanel::SaSinglePanel(SingleOutputSaController& controller, const PanelArgs& args)
    : PSaSingle(args), controller_(controller) {
  // The close box goes through dismiss, so it is ignored while a forecast is open.
  setCloseBox([this] { runCallback("dismiss"); });
  setMinimumPanelSize(535, 346);
  // One page form for both pages; each sheet's double click runs "doppioClick" with that sheet.
  auto* valuesPage = new QWidget;
  values_.setupUi(valuesPage);
  auto* ranksPage = new QWidget;
  ranks_.setupUi(ranksPage);
  ui.NoIndexes->addTab(valuesPage, "Indexes");
  ui.NoIndexes->addTab(ranksPage, "Ranks");
  // Each lambda captures its own sheet, so doppioClick learns which page was clicked.
  for (Matrix* sheet : {values_.ShIndexes, ranks_.ShIndexes})
    connect(sheet, &QTableWidget::cellDoubleClicked, this, [this, sheet] { runCallback("doppioClick", sheet); });

  ui.MlTitle->setText(toQString("Sensitivity indexes for " + controller_.outputName()));
  fillSheet(valuesSheet(), false);
  fillSheet(ranksSheet(), true);
  ui.MlRow->setText(toQString(singleOutputText(controller_.getDetermination())));
  ui.MlRank->setText(toQString(singleOutputText(controller_.getRankDetermination())));
  ui.MlRowAdj->setText(toQString(singleOutputText(controller_.getAdjustedDetermination())));
  ui.MlRankAdj->setText(toQString(singleOutputText(controller_.getRankAdjustedDetermination())));
}

void SaSinglePanel::fillSheet(Matrix& sheet, bool ranks) {
  const int n = controller_.factorCount();
  // Row 0 and column 0 are titles, so n factors give n + 1 rows and seven measures give eight
  // columns.
  SheetGrid grid(static_cast<std::size_t>(n + 1), std::vector<SheetCell>(8));
  for (int k = 0; k < 7; ++k) grid[0][static_cast<std::size_t>(k + 1)] = sheetHeaderCell(SingleOutputSaController::getIndexKindName(k));
  for (int f = 0; f < n; ++f) {
    // The factor title gets the flag factorType(f) == 3, which is the only type that receives
    // values below.
    SheetCell name = sheetHeaderCell(controller_.factorName(f), controller_.factorType(f) == 3);
    name.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    grid[static_cast<std::size_t>(f + 1)][0] = name;
  }
  for (int k = 0; k < 7; ++k) {
    const std::vector<double> values = ranks ? controller_.getRanks(k) : controller_.getIndexes(k);
    const std::vector<double> flags = controller_.getSignificanceFlags(k);
    for (int f = 0; f < n; ++f) {
      const int type = controller_.factorType(f);
      SheetCell& cell = grid[static_cast<std::size_t>(f + 1)][static_cast<std::size_t>(k + 1)];
      // A factor of any other type, or one beyond the values returned, gets the cell built by
      // sheetTypeCell for its type instead of a value.
      if (type != 3 || f >= static_cast<int>(values.size())) {
        cell = sheetTypeCell(type, k == 0, "Correlated factor");
        continue;
      }
      const double v = values[static_cast<std::size_t>(f)];
      // A measure that is not available shows so on both pages (its rank is 0), with the reason.
      cell.toolTip = controller_.getMissingReason(k, f);
      if (!cell.toolTip.empty())
        cell.text = kIndexNotAvailableText;
      else
        cell.text = ranks ? (std::isfinite(v) ? std::to_string(static_cast<long long>(v)) : singleOutputText(v))
                          : singleOutputText(v);
      cell.background = "White";
      if (colouredMeasure(k) && cell.toolTip.empty()) {
        // A missing flag counts as 0, which means not significant.
        const double flag = f < static_cast<int>(flags.size()) ? flags[static_cast<std::size_t>(f)] : 0.0;
        // A non-zero flag gives Pale Green and a zero flag gives Indian Red, which tableText later
        // marks with a star.
        cell.background = static_cast<int>(flag) != 0 ? "Pale Green" : "Indian Red";
      }
    }
  }
  pyxtar::fillSheet(sheet, grid);
}

std::string SaSinglePanel::tableText() const {
  // The text is built from what the window shows, not from the controller, so the saved figures
  // and marks match the displayed ones.
  std::string text = "\t\t" + toStdString(ui.MlTitle->text()) + "\n\n";
  text += "\nCoefficients of model determination:\n";
  text += "    on row data: " + padded(toStdString(ui.MlRow->text())) + "\t" + "    on ranks: " +
          padded(toStdString(ui.MlRank->text())) + "\n";
  text += "on row data adj: " + padded(toStdString(ui.MlRowAdj->text())) + "\t" + "on ranks adj: " +
          padded(toStdString(ui.MlRankAdj->text())) + "\n\n";
  const QColor notSignificant = x11Colour("Indian Red");
  auto rows = [&](const Matrix& sheet) {
    for (int r = 0; r < sheet.rows(); ++r) {
      // cellText takes the column first and then the row.
      for (int c = 0; c < sheet.columns(); ++c) {
        const QTableWidgetItem* item = sheet.item(r, c);
        text += padded(sheet.cellText(c, r));
        // A star marks only cells whose background is exactly Indian Red, that is, coloured
        // measures flagged as not significant; white cells get no star.
        if (item != nullptr && item->background().color() == notSignificant) text += "*";
        text += "\t";
      }
      text += "\n";
    }
  };
  text += "Sensitivity indexes\n";
  rows(valuesSheet());
  text += "\nRanks\n";
  rows(ranksSheet());
  // Why the values shown "n/a" are not available: one line per measure and reason.
  text += notAvailableNotes({&valuesSheet()});
  return text;
}

void SaSinglePanel::saveTable(QObject*) { exportText(this, tableText(), spopStage()); }

void SaSinglePanel::doppioClick(QObject* gadget) {
  // The sheet that fired; both sheets have the same titles.
  auto* sheet = qobject_cast<Matrix*>(gadget);
  // A gadget that is not a sheet falls back to the values sheet.
  if (sheet == nullptr) sheet = &valuesSheet();
  const auto cell = sheet->firstSelectedCell();
  // Only a double click in title row 0 over one of the seven measure columns opens a forecast;
  // column c runs measure c - 1, so column 3 runs measure 2.
  if (cell && cell->second == 0 && cell->first >= 1 && cell->first <= 7) {
    // forecastOpen stays 1 while the modal forecast runs, so dismiss does nothing in the meantime.
    forecastOpen = 1;
    controller_.runForecast(cell->first - 1);
    forecastOpen = 0;
  }
  // The selection is cleared whether or not a forecast ran.
  sheet->clearSelection();
  sheet->viewport()->update();
}

void SaSinglePanel::dismiss(QObject*) {
  if (forecastOpen) return;
  setResult(0);
  hide();
}

// ---- forecast ----------------------------------------------------------------------------------

ForecastPanel::ForecastPanel(const std::vector<ForecastBar>& bars, const PanelArgs& args) : PForecast(args) {
  setCloseBox([this] { runCallback("ok"); });
  setMinimumPanelSize(473, 340);
  // Both the background and the scroll viewport are painted white, and auto-fill is needed for the
  // palette colour to show.
  for (QWidget* white : {static_cast<QWidget*>(ui.TBackground), ui.GadCon->viewport()}) {
    QPalette palette = white->palette();
    palette.setColor(QPalette::Window, x11Colour("White"));
    white->setPalette(palette);
    white->setAutoFillBackground(true);
  }
  ui.BarArea->setBackground(x11Colour("White"));
  ui.AxisArea->setBackground(x11Colour("White"));
  barCount = static_cast<int>(bars.size());
  for (const ForecastBar& bar : bars) {
    values_.push_back(bar.value);
    // maxMagnitude is the largest absolute bar value, and it sets both the zoom and the scale.
    maxMagnitude = std::max(maxMagnitude, std::fabs(bar.value));
    auto rect = std::make_unique<RectGraphic>();
    rect->colour = x11Colour("Blue Violet");
    rect->fill = x11Colour("Blue Violet");
    barGraphics_.push_back(ui.BarArea->graphics().add(std::move(rect)));
    auto* label = new QLabel(toQString(bar.label), ui.BarArea);
    label->resize(150, 30);
    labels_.push_back(label);
  }
  zeroLine_ = ui.BarArea->graphics().add(std::make_unique<LineGraphic>());
  auto scale = std::make_unique<Scale>();
  scale->name = "RsX";
  // The scale is symmetric around 0: bar values of -0.4 and 0.7 give a scale from -0.7 to 0.7 in 5
  // steps with three decimals.
  scale->minimum = maxMagnitude > 0 ? -maxMagnitude : 0.0;
  scale->maximum = maxMagnitude;
  scale->steps = 5;
  scale->format = "%.3f";
  scale_ = ui.AxisArea->graphics().add(std::move(scale));
  // Bars and labels are laid out again on every resize of the viewport, and once right now.
  onResize(ui.GadCon->viewport(), [this] { layoutBars(); });
  layoutBars();
}

void ForecastPanel::setVariable(const std::string& name) { ui.MlVariable->setText(toQString(name)); }
void ForecastPanel::setIndexName(const std::string& name) { ui.MlIndex->setText(toQString(name)); }

double ForecastPanel::zoom() const {
  // All bars 0: the bars map over -1 .. 1 (the scale still reads 0.000).
  const double half = std::max(1, scale_->length) / 2.0;
  // For example, a 400-pixel scale and a largest magnitude of 0.5 give 200 / 0.5 = 400 pixels per
  // unit.
  return half / (maxMagnitude > 0 ? maxMagnitude : 1.0);
}

int ForecastPanel::barRow(int i) const {
  // Bar 0 (the smallest magnitude) at the bottom, 40 pixels a bar.
  return ui.BarArea->height() - 40 * i - 20;
}

void ForecastPanel::layoutBars() {
  const int width = ui.GadCon->viewport()->width();
  // The area is at least 40 pixels per bar, so it grows taller than the viewport when the bars do
  // not fit.
  const int height = std::max(40 * barCount, ui.GadCon->viewport()->height());
  ui.BarArea->resize(width, height);
  // A width of 440 gives x0 = 210 and a scale length of 400, so the scale starts at shift + 10 and
  // is centred on x0.
  x0_ = (width - 20) / 2;
  scale_->length = std::max(1, width - 40);
  // The axis area is wider than the bars (room for the end labels): x0 in its own pixels.
  const int shift = ui.GadCon->viewport()->mapTo(ui.TBackground, QPoint(0, 0)).x() -
                    ui.AxisArea->mapTo(ui.TBackground, QPoint(0, 0)).x();
  scale_->origin = QPoint(shift + x0_ - scale_->length / 2, 4);
  const double z = zoom();
  for (int i = 0; i < barCount; ++i) {
    const double v = values_[static_cast<std::size_t>(i)];
    const int y = barRow(i);
    const double end = x0_ + v * z;
    // The rectangle runs from x0 to the value's end on either side and is 13 pixels tall, centred
    // on its row; v = -0.25 at 400 pixels per unit spans x0 - 100 to x0.
    barGraphics_[static_cast<std::size_t>(i)]->rect = QRectF(std::min<double>(x0_, end), y - 6.5, std::fabs(end - x0_), 13);
    QLabel* label = labels_[static_cast<std::size_t>(i)];
    // The label on the side of the axis opposite its bar.
    if (v <= 0) {
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->move(x0_ + 15, y - 13);
    } else {
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The label is 150 pixels wide, so its right edge ends 15 pixels left of the axis.
      label->move(x0_ - 15 - 150, y - 13);
    }
  }
  zeroLine_->from = QPointF(x0_, 0);
  zeroLine_->to = QPointF(x0_, height);
  ui.BarArea->update();
  ui.AxisArea->update();
}

void ForecastPanel::ok(QObject*) {
  setResult(1);
  hide();
}

// ---- the controller's windows ------------------------------------------------------------------

int SingleOutputSaController::run() {
  panel = std::make_unique<SaSinglePanel>(*this, PanelArgs{"UaSingle", "Sensitivity Analysis", std::nullopt, owner_});
  // 20 pixels from the right edge, 30 pixels and half its height above the centre.
  moveToScreenEdge(panel.get(), Qt::AlignRight, 20, 0);
  panel->move(panel->x(), panel->y() - 30 - panel->height() / 2);
  keepOnScreen(panel.get());
  panel->showModal();
  // The window is released once the modal loop returns, so a later runForecast uses owner_ as its
  // parent; run always returns 1.
  panel.reset();
  return 1;
}

void SingleOutputSaController::runForecast(int kind) {
  const std::vector<ForecastBar> bars = forecastBars(kind);
  // With no bars, no forecast window opens.
  if (bars.empty()) return;
  // The forecast is parented to the single-output window while it exists.
  QWidget* parent = panel ? static_cast<QWidget*>(panel.get()) : owner_;
  ForecastPanel forecast(bars, PanelArgs{"Fore", "Forecast", std::nullopt, parent});
  forecast.setVariable(outputName());
  forecast.setIndexName(getIndexKindName(kind));
  // Under the single-output window: 30 pixels and half that window's height below the centre.
  moveToScreenEdge(&forecast, Qt::AlignRight, 20, 0);
  forecast.move(forecast.x(), forecast.y() + 30 + (panel ? panel->height() / 2 : 0));
  keepOnScreen(&forecast);
  forecast.showModal();
}

}  // namespace pyxtar
