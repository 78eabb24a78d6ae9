#pragma once
// Gadgets that Qt lacks, usable as custom widgets in Qt Designer forms (header
// "gui/framework/gadgets.h", class "pyxtar::NumberField" and so on).

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QButtonGroup;

namespace pyxtar {

// A number field: a double (or, with the property `integer`, an integer) typed in the C locale.
// Its state tells an empty, unreadable or out-of-bounds entry apart from a valid one.
// A value given by setValue is kept as it is: the field shows it in its format, and number()
// gives that value back, not the shown text read again, until the text changes. A text typed (or
// set) since is read.
class NumberField : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool integer READ isInteger WRITE setInteger)
  Q_PROPERTY(QString format READ format WRITE setFormat)

 public:
  enum class State { Valid, Empty, Unreadable, OutOfBounds };

  explicit NumberField(QWidget* parent = nullptr);

  bool isInteger() const { return integer_; }
  void setInteger(bool integer) { integer_ = integer; }
  // printf format of setValue for doubles ("%g" by default).
  QString format() const;
  void setFormat(const QString& format);

  void setBounds(double minimum, double maximum);
  void clearBounds();
  std::optional<std::pair<double, double>> bounds() const { return bounds_; }

  void setValue(double value);
  void setIntValue(long long value);
  State state() const;
  // The value, or none unless the state is Valid.
  std::optional<double> number() const;
  std::optional<long long> integerNumber() const;
  // As the kit's getValue: the value and a flag set when the entry is not valid.
  double getValue(bool& error) const;

 private:
  // The value the text was written from by setValue, while the text has not changed since.
  std::optional<double> givenValue() const;

  bool integer_ = false;
  std::string format_ = "%g";
  std::optional<std::pair<double, double>> bounds_;
  std::optional<double> given_;  // value of the last setValue, until the text changes
  bool settingValue_ = false;
};

// A selector: a group of exclusive choices (the radio buttons placed in it, in form order).
class Selector : public QGroupBox {
  Q_OBJECT
 public:
  explicit Selector(QWidget* parent = nullptr);
  // -1 when no choice is selected.
  int whichSelected() const;
  void setSelected(int index);
  int count() const;
  std::string choiceLabel(int index) const;
  // Gathers the choices (done on every use; the panel binder calls it once the form is built).
  Q_INVOKABLE void collectChoices() const;

 signals:
  // A choice was selected by the user.
  void choiceChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  mutable QButtonGroup* group_ = nullptr;
};

// A matrix of cells addressed by (column, row), row 0 being the title row when there is one.
// Cells are labels, filled labels, numbers or toggles; the matrix's own Qt headers are hidden.
class Matrix : public QTableWidget {
  Q_OBJECT
 public:
  explicit Matrix(QWidget* parent = nullptr);

  // Empties the matrix and gives it the size.
  void reinitialize(int columns, int rows);
  int columns() const { return columnCount(); }
  int rows() const { return rowCount(); }

  void setLabel(int column, int row, std::string_view text);
  void setFilledLabel(int column, int row, std::string_view text, const QColor& background);
  // A number cell; a null format shows the value in shortest round-trip form. The cell keeps the
  // value itself, whatever digits its format shows. A text typed into the cell becomes its value
  // when it reads as a finite number (C locale), and numberTyped tells the window; other text is
  // refused, the cell shows its value again and numberRefused tells the window. What the person
  // commits in the cell's editor is read whatever its text, also the very text the cell showed
  // (typing 101325 over a cell that shows 101325 for 101325.123456789 means 101325); an editor
  // closed untouched leaves the value alone. Otherwise the cell's text is read only when it is
  // no longer the one the cell last showed, so that colours or flags never re-read it.
  void setNumber(int column, int row, double value, const char* format = "%g");
  std::optional<double> number(int column, int row) const;
  void setToggle(int column, int row, bool on);
  bool toggle(int column, int row) const;
  // The text the cell shows ("" for an empty cell; a toggle gives "1" or "0").
  std::string cellText(int column, int row) const;

  void setCellColours(int column, int row, const QColor& background, const QColor& foreground);
  // Read-only cells keep their normal look (not greyed).
  void setCellEditable(int column, int row, bool editable);
  // Insensitive cells are greyed and cannot be selected.
  void setCellSensitive(int column, int row, bool sensitive);
  void setCellAlignment(int column, int row, Qt::Alignment alignment);
  // A picture (for example a legend marker) in the cell.
  void setCellPicture(int column, int row, const QPixmap& picture);

  // Title row 0 / column 0: kept as row 0 / column 0 of the cells, shown frozen as the header.
  void setTitleRow(bool on);
  void setTitleColumn(bool on);
  // Title rows 0 .. count − 1 (count 0 to 2; 1 is setTitleRow): kept as rows of the cells, shown
  // frozen above the cells with their texts, pictures and colours, so they stay in view while
  // the cells scroll.
  void setTitleRows(int count);
  int titleRows() const;
  // With a title row and a title column, the text of cell (0, 0), shown in the corner where the
  // two titles meet ("" otherwise).
  std::string cornerTitle() const;
  // Column headings shown above the cells; they are no cells (not addressed, read or saved) and
  // stay across reinitialize. An empty list removes them.
  void setColumnHeadings(const std::vector<std::string>& headings);
  std::string columnHeading(int column) const;
  // Every column as wide as its widest text (heading included), the room left shared out among
  // them: a long number makes the table scroll sideways instead of being cut.
  void setFittedColumns(bool on);
  // Selecting a cell selects its whole row.
  void setWholeRowSelection(bool on);
  // The selected cell with the smallest row (then column); none when nothing is selected.
  std::optional<std::pair<int, int>> firstSelectedCell() const;

 signals:
  // A text typed into a number cell was refused; the cell already shows its value again.
  void numberRefused(int column, int row, const QString& typed);
  // A number typed into a number cell is now its value (number()); `previous` was its value before.
  void numberTyped(int column, int row, double previous);

 protected:
  void showEvent(QShowEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // Ctrl+A in a number cell that keys can edit selects the cell's text, as in a text box, instead
  // of every cell of the table.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class CellEditorCommit;  // hands a number cell what its editor commits

  QTableWidgetItem* cell(int column, int row);
  void styleTitles();
  // Reads a number cell's text: always when `committed` (the editor's text), else only when it
  // is not the text the cell last showed.
  void takeTypedNumber(QTableWidgetItem* item, bool committed = false);
  void fitColumnsLater();
  void fitColumns();
  void shareColumnWidths();
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::vector<std::string> columnHeadings_;
  bool fittedColumns_ = false;
  std::vector<int> columnNeeds_;  // width each column's texts need
  bool fitPending_ = false;
  bool settingNumber_ = false;
  bool committingEditor_ = false;  // an editor's text is being put in its cell
  bool titleRow_ = false;
  bool titleColumn_ = false;
  bool stackedTitles_ = false;  // two title rows, drawn by a header of their own
  bool syncingTitles_ = false;
};

// A multi-line text addressed line by line (lines counted from 0).
class MultiLineText : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MultiLineText(QWidget* parent = nullptr);
  void setText(std::string_view text);
  void setLines(const std::vector<std::string>& lines);
  void addLine(std::string_view line);
  // Replaces line `index`; lines are added up to it when the text is shorter.
  void setLine(int index, std::string_view line);
  std::string line(int index) const;
  int lineCount() const;
  std::string text() const;
  void setCursorAt(int line, int column);
  std::pair<int, int> cursorAt() const;  // (line, column)
};

// A text of a file path (or a text that ends with one) shortened to `width` pixels of `metrics`:
// the whole text when it fits; else the file name whole and the folders before it shortened in
// their middle ("/home/ann/…/runs/model.exe"); a file name that does not fit itself is shortened
// in its middle after "…/".
QString shortenPath(const QString& text, const QFontMetrics& metrics, int width);

// A message label for a file path: it never widens its window. A text longer than the label is
// shown shortened by shortenPath, and its tooltip is then the whole text. text() stays the whole
// text.
class PathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PathLabel(QWidget* parent = nullptr);
  // What the label shows at its present width.
  QString shownText() const;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect() const;
};

// A gauge that shows a fraction from 0 to 1.
class Gauge : public QProgressBar {
  Q_OBJECT
 public:
  explicit Gauge(QWidget* parent = nullptr);
  void setFraction(double fraction);
  double fraction() const;
};

// The X11 colour of a name as the program writes it ("gray", "Midnight blue", "Indian Red",
// "Pale Green"; case and blanks do not matter). An invalid colour for an unknown name.
QColor x11Colour(std::string_view name);
// A colour given by 8-bit intensities that the display asks for with 16-bit ones (byte x 257).
QColor colourFromBytes(int red, int green, int blue);

}  // namespace pyxtar
