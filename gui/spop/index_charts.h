#pragma once
// The charts shared by the sensitivity result windows: the value range of an index graph, the
// label and cell number formats, the index graph of a page (one polyline and one marker series
// per shown factor over the shown outputs, a dashed zero line), its legend, the pie of one output,
// the sheets, and the printable copy of a chart page for the PostScript dump.

#include "gui/framework/chart.h"
#include "gui/framework/dialogs.h"

#include <QColor>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace pyxtar {

class Matrix;

// ---- range and number formats ------------------------------------------------------------------

struct IndexRange {
  double minimum = 0;
  double maximum = 1;
  bool operator==(const IndexRange&) const = default;
};

// What the range does with a negative smallest value: the widening formula while its range holds
// every value (the FAST and importance graphs), or always a tenth of the span on each side (the
// standard graph).
enum class NegativeMinimum { Formula, TenthOfSpan };

// The vertical range of an index graph over the plotted values (not-a-number values take no
// part). The widening: a = 1.1 M, b = 0.9 m, U = a + 0.1 (a − b), L = b − 0.1 (U − b). It is kept
// when L < U and [L, U] holds every value (and, with TenthOfSpan, m >= 0); otherwise
// L = m − 0.1 d, U = M + 0.1 d with d = M − m. Equal values: a tenth of |value| each side (±0.1 at
// 0). Nothing plotted: [0, 1].
IndexRange indexRange(const std::vector<double>& values, NegativeMinimum rule);
// The range from the smallest to the largest value, without widening (the same fallbacks).
IndexRange exactRange(const std::vector<double>& values);

// The printf format of the value-axis labels: `fixed` when 0.001 <= span < 1000, else `other`;
// `other` null: always `fixed`.
const char* rangeLabelFormat(const IndexRange& range, const char* fixed, const char* other);

// What a sheet shows for an index that is not available (not-a-number), as the uncertainty window
// shows a statistic without value.
inline constexpr const char* kIndexNotAvailableText = "n/a";

// The text of an index value in a sheet: `fixed` for 0.001 <= v < 1000, else `other` (C locale);
// kIndexNotAvailableText for not-a-number.
std::string indexText(double value, const char* fixed = "%.4f", const char* other = "%7.3g");


// ---- sheets ------------------------------------------------------------------------------------

struct SheetCell {
  std::string text;
  std::string background = "white";
  std::string foreground = "black";
  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
  std::string toolTip = {};  // why a value is not available, for one
};
using SheetGrid = std::vector<std::vector<SheetCell>>;  // [row][column]

// Renders the grid into the matrix: every cell a read-only label in its colours (and its tooltip).
void fillSheet(Matrix& sheet, const SheetGrid& grid);

// Why the values of saved sheets that show kIndexNotAvailableText are not available, from their
// cells' tooltips: "\nn/a:\n" and, per column and reason, "<column title> of <row titles>: <reason>\n"
// (a line met before in an earlier sheet is not repeated); "" when every value is there.
std::string notAvailableNotes(const std::vector<const Matrix*>& sheets);

// The texts of the sheets of entries over outputs: the header cells ("white" on "red"), a
// stochastic entry's value, or the type text of another entry in the first output column
// ("Constant", "Related factor", `excludedText`) on "gray".
SheetCell sheetHeaderCell(const std::string& text, bool stochastic = true);
// The cell of an index value, indexText(value, fixed, "%7.3g") on `background`; one that is not a
// number says why in its tooltip (`missingReason`).
SheetCell indexValueCell(double value, const char* fixed, const char* background, const std::string& missingReason);
SheetCell sheetTypeCell(int type, bool firstColumn, const char* excludedText = " ");

// ---- index graph -------------------------------------------------------------------------------

struct IndexGraphStyle {
  bool paletteA = false;  // FAST windows: palette A; the others palette B
  int axisGap = 10;       // the horizontal axis ends this far short of the legend
  NegativeMinimum rule = NegativeMinimum::Formula;
  const char* labelFormat = "%.4f";
  const char* otherLabelFormat = "%5.3g";  // null: always labelFormat
  bool addLastFirst = true;  // series added to the page from the last to the first
  bool widen = true;         // false: the range runs from the smallest to the largest value
  // A range of its own over the plotted values (unset: the rules above).
  std::function<IndexRange(const std::vector<double>& values)> range;
};

QColor seriesColour(bool paletteA, int position);

// One index graph on a chart page. The axes are the page's Scale graphics named after the
// placeholder widgets of the form; their origin is the horizontal placeholder's top-left corner.
class IndexGraph {
 public:
  IndexGraph(ChartArea* page, QWidget* xPlaceholder, QWidget* yPlaceholder, Matrix* legend,
             IndexGraphStyle style);
  ~IndexGraph();
  IndexGraph(const IndexGraph&) = delete;
  IndexGraph& operator=(const IndexGraph&) = delete;

  // The vertical axis ends 10 below the top of `area` instead of 10 below the legend's top.
  void setTopBound(QWidget* area) { topBound_ = area; }
  // The horizontal labels: an empty label, the shown outputs' names, an empty label.
  void setOutputLabels(const std::vector<std::string>& names);
  // series[p][q]: value of shown factor p for shown output q; crosses[p][q]: a not-significant
  // mark (optional).
  void build(const std::vector<std::vector<double>>& series,
             const std::vector<std::vector<bool>>& crosses = {});
  // Series k of the next builds takes the colour and style of position looks[k] (empty: its own
  // position k), so a graph that leaves some shown entries out keeps the looks of the legend.
  void setSeriesLooks(std::vector<int> looks) { looks_ = std::move(looks); }
  void clear();
  // The legend: one row per shown factor (its marker and name).
  void fillLegend(const std::vector<std::string>& names);
  void clearLegend();
  // Fits axes, series and zero line to the page after a resize; the range stays.
  void layout();

  const IndexRange& range() const { return range_; }
  Scale* xScale() const { return xScale_; }
  Scale* yScale() const { return yScale_; }
  LineGraphic* zeroLine() const { return zeroLine_; }
  const std::vector<SeriesChart*>& markers() const { return markers_; }
  const std::vector<SeriesChart*>& lines() const { return lines_; }
  // The mapping of the series: value v of output position q at (x0 + s + q s, yz − v fy).
  ValueMapping mapping() const;
  int step() const;
  const IndexGraphStyle& style() const { return style_; }
  Matrix* legend() const { return legend_; }

  // Copies of the axes, the visible legend rows (marker size 4, rows 15 apart) and the series
  // (markers of size 4) for a printable page; the zero line stays out.
  void addPrintableCopy(GraphicSet& set) const;

 private:
  void placeAxes();
  void placeSeries();
  ChartArea* page_;
  QWidget* xPlace_;
  QWidget* yPlace_;
  Matrix* legend_;
  QWidget* topBound_ = nullptr;
  IndexGraphStyle style_;
  Scale* xScale_ = nullptr;
  Scale* yScale_ = nullptr;
  LineGraphic* zeroLine_ = nullptr;
  std::vector<SeriesChart*> markers_;
  std::vector<SeriesChart*> lines_;
  std::vector<int> looks_;
  IndexRange range_;
  std::vector<std::string> legendNames_;
};

// A legend of series: one row per name with the marker and colour of its position (size 5) and
// the name (whole in its cell's tooltip); `columns` columns (marker, name, then spare columns 1 wide) and `extraRows` empty rows
// after the names.
void fillSeriesLegend(Matrix& legend, const std::vector<std::string>& names, bool paletteA, int columns = 4,
                      int extraRows = 0);
// Every row of the legend, copied for a printable page whatever the matrix is scrolled to: per
// name a marker of size 4 and the name (abbreviated to its room), rows 15 apart from the legend's
// top-left corner, in columns side by side when the legend's box is too low for them all.
void addLegendCopy(GraphicSet& set, const Matrix& legend, const QWidget* page, const std::vector<std::string>& names,
                   bool paletteA);
// The columns of such a copy and the rows of each (the last may hold fewer) for `rows` names in a
// box `height` pixels high.
struct LegendCopyLayout {
  int columns = 1;
  int rows = 0;
};
LegendCopyLayout legendCopyLayout(int rows, int height);

// Runs `action` after every resize of `widget` (its layout has placed the children by then).
void onResize(QWidget* widget, std::function<void()> action);

// The sheet of result entries over outputs: the corner, the output names in row 0 ("red" on
// "white"), the entry names in column 0 (left-aligned; "black" on "gray" when not stochastic), and
// per output o and entry e the cell `valueCell`(value, o, e) of a stochastic entry, or the type
// text of another entry in the first output column ("Constant", "Related factor", `excludedText`)
// and " " elsewhere, on "gray".
struct EntrySheetSource {
  std::vector<std::string> outputs;
  std::vector<std::string> entries;
  std::function<int(int entry)> type;
  std::function<std::vector<double>(int output)> values;
  std::function<SheetCell(double value, int output, int entry)> valueCell;
  const char* excludedText = " ";
};
SheetGrid entrySheet(const EntrySheetSource& source);

// ---- pie ---------------------------------------------------------------------------------------

// The slices of a pie: one per shown factor, then the rest 1 − (sum of the shown entries), neither
// normalised nor clipped (not-a-number values count as 0).
std::vector<double> pieSlices(const std::vector<double>& values, const std::vector<int>& shownFactors);
// A pie of the slices in the box of the back frame (x + 5, y + 20, w − 10, h − 60); slice p in the
// palette's colour p, the rest "Light Gray".
std::unique_ptr<PieChart> indexPie(const std::vector<double>& slices, QRect backBox, bool paletteA,
                                   const std::string& name);
// The frame's box in the page's pixels.
QRect boxInPage(const QWidget* widget, const QWidget* page);
// Replaces the pie of that name on the page (removes it when `pie` is null) and redraws the page.
void replacePie(ChartArea* page, const std::string& name, std::unique_ptr<PieChart> pie);
// A text at the top-left corner of a gadget of the page (the dump's titles and output names).
std::unique_ptr<TextGraphic> textAt(const QWidget* gadget, const QWidget* page, const std::string& text);

// An output chooser: the names, the first current, as many drop-down lines as outputs under four.
void fillOutputChooser(QComboBox& chooser, const std::vector<std::string>& names);

// ---- printable copy ----------------------------------------------------------------------------

// The page's PostScript dump: browser "Postscript dump", "I cannot create the file" when the file
// cannot be made, the drawing in landscape over the page size.
void dumpChartPage(QWidget* window, ChartArea* page, const std::function<void(GraphicSet&)>& fill,
                   const StageDirectory& stage);

}  // namespace pyxtar
