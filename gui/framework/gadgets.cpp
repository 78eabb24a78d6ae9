/*
 * Qt widgets that keep more than they show: a number field and a table's number cells hold an
 * exact double behind their formatted text, a label shortens a path to its width while keeping the
 * file name, and a group box gathers its radio buttons into an exclusive button group when first
 * asked. The table stores each cell's kind, value, format and last shown text in item data roles,
 * which its item-changed handler and its editor delegate compare to tell typed text from text the
 * code set. Title rows and columns stay in the table as cells and are copied into frozen headers,
 * and column widths are measured once after each batch of changes and then spread over the
 * viewport. Flags guard the title, width and number updates so that the changes they make do not
 * re-enter them. Colour helpers look names up in a table by binary search and widen 8-bit channels
 * to 16 bits.
 */
#include "gui/framework/gadgets.h"

#include "gui/framework/qt_text.h"
#include "platform/number_format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QPainter>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QStyleOptionHeader>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pyxtar {

namespace {

// The header of a matrix whose first two rows are titles: each section shows the two cells of its
// column one above the other (text, picture and colours as the cells hold them).
class StackedTitleHeader : public QHeaderView {
 public:
  static constexpr int kRows = 2;
  explicit StackedTitleHeader(QTableWidget* table) : QHeaderView(Qt::Horizontal, table), table_(table) {
    // The header only shows the title cells, so it takes no clicks and marks no selection.
    setSectionsClickable(false);
    setHighlightSections(false);
  }

  // Starts at the vertical header's default row height and grows to fit the tallest picture in
  // rows 0 and 1 plus 4 pixels; e.g. a default of 30 and a 40-pixel picture give 44.
  int rowHeight() const {
    int height = table_->verticalHeader()->defaultSectionSize();
    for (int column = 0; column < table_->columnCount(); ++column)
      for (int row = 0; row < kRows; ++row)
        if (const QTableWidgetItem* item = table_->item(row, column)) {
          const QPixmap picture = item->data(Qt::DecorationRole).value<QPixmap>();
          if (!picture.isNull()) height = std::max(height, picture.height() + 4);
        }
    return height;
  }

  QSize sizeHint() const override {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(kRows * rowHeight());
    return size;
  }

 protected:
  // A section is as wide as the widest of its two cells, text plus 12 or picture plus 8 pixels,
  // and two rows high.
  QSize sectionSizeFromContents(int logicalIndex) const override {
    int width = 0;
    const QFontMetrics metrics(table_->font());
    for (int row = 0; row < kRows; ++row)
      if (const QTableWidgetItem* item = table_->item(row, logicalIndex)) {
        width = std::max(width, metrics.horizontalAdvance(item->text()) + 12);
        const QPixmap picture = item->data(Qt::DecorationRole).value<QPixmap>();
        if (!picture.isNull()) width = std::max(width, picture.width() + 8);
      }
    return QSize(width, kRows * rowHeight());
  }

  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    painter->save();
    // Each title cell gets half of the section's height (integer division).
    const int height = rect.height() / kRows;
    for (int row = 0; row < kRows; ++row) {
      const QRect box(rect.left(), rect.top() + row * height, rect.width(), height);
      const QTableWidgetItem* item = table_->item(row, logicalIndex);
      const QBrush background = item != nullptr && item->background().style() != Qt::NoBrush
                                    ? item->background()
                                    : palette().brush(QPalette::Base);
      painter->fillRect(box, background);
      painter->setPen(palette().color(QPalette::Mid));
      // Grid lines on each box's bottom and right edges; an empty cell still gets its background
      // and lines.
      painter->drawLine(box.bottomLeft(), box.bottomRight());
      painter->drawLine(box.topRight(), box.bottomRight());
      if (item == nullptr) continue;
      const QPixmap picture = item->data(Qt::DecorationRole).value<QPixmap>();
      if (!picture.isNull())
        painter->drawPixmap(box.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
      const QBrush foreground = item->foreground();
      painter->setPen(foreground.style() != Qt::NoBrush ? foreground.color() : palette().color(QPalette::Text));
      painter->setFont(table_->font());
      // An alignment of 0 means none was set, and the text is then centred.
      const int alignment = item->textAlignment() != 0 ? item->textAlignment() : int(Qt::AlignCenter);
      painter->drawText(box.adjusted(3, 0, -3, 0), alignment, item->text());
    }
    painter->restore();
  }

 private:
  QTableWidget* table_;
};

}  // namespace

// ---- NumberField -------------------------------------------------------------------------------

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
  // Any text change not made by setValue drops the kept value, so typed text becomes what the
  // field means again.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!settingValue_) given_.reset();
  });
}

QString NumberField::format() const { return toQString(format_); }

void NumberField::setFormat(const QString& format) { format_ = toStdString(format); }

void NumberField::setBounds(double minimum, double maximum) { bounds_ = {minimum, maximum}; }

void NumberField::clearBounds() { bounds_.reset(); }

void NumberField::setValue(double value) {
  // Integer mode rounds half away from zero (2.5 shows "3") and keeps no exact value.
  if (integer_) {
    given_.reset();
    setText(toQString(formatInt("%lld", std::llround(value))));
    return;
  }
  // The text may show fewer digits than the value has: the value itself is kept.
  settingValue_ = true;
  setText(toQString(formatNumber(format_.c_str(), value)));
  settingValue_ = false;
  given_ = value;
}

void NumberField::setIntValue(long long value) {
  given_.reset();
  setText(toQString(formatInt("%lld", value)));
}

std::optional<double> NumberField::givenValue() const {
  // A kept value counts only in decimal mode; integer fields are always read from their text.
  if (!given_ || integer_) return std::nullopt;
  return given_;
}

NumberField::State NumberField::state() const {
  double value = 0;
  // A kept value is checked instead of the text it shows; otherwise blank or whitespace-only text
  // is Empty, and text that will not parse, or parses to a non-finite number, is Unreadable.
  if (const std::optional<double> given = givenValue()) {
    if (!std::isfinite(*given)) return State::Unreadable;
    value = *given;
  } else {
    std::string entry = toStdString(text());
    if (entry.find_first_not_of(" \t") == std::string::npos) return State::Empty;
    if (integer_) {
      auto parsed = parseInteger(entry);
      if (!parsed) return State::Unreadable;
      value = static_cast<double>(*parsed);
    } else {
      auto parsed = parseNumber(entry);
      if (!parsed || !std::isfinite(*parsed)) return State::Unreadable;
      value = *parsed;
    }
  }
  // Bounds are inclusive: with bounds 0 to 10, 10 is Valid and 10.5 OutOfBounds.
  if (bounds_ && (value < bounds_->first || value > bounds_->second)) return State::OutOfBounds;
  return State::Valid;
}

std::optional<double> NumberField::number() const {
  if (state() != State::Valid) return std::nullopt;
  // The kept value is returned with all of its digits rather than the shorter text parsed again.
  if (const std::optional<double> given = givenValue()) return given;
  std::string entry = toStdString(text());
  // State Valid in integer mode means the text parsed, so the dereference has a value.
  if (integer_) return static_cast<double>(*parseInteger(entry));
  return parseNumber(entry);
}

std::optional<long long> NumberField::integerNumber() const {
  if (!integer_ || state() != State::Valid) return std::nullopt;
  return parseInteger(toStdString(text()));
}

double NumberField::getValue(bool& error) const {
  std::optional<double> value = number();
  // A field that is not Valid gives 0 with error set.
  error = !value.has_value();
  return value.value_or(0.0);
}

// ---- path label ---------------------------------------------------------------------------------

QString shortenPath(const QString& text, const QFontMetrics& metrics, int width) {
  // A path that fits is returned unchanged; otherwise it is split at its last slash or backslash
  // and the folder part is shortened in the middle first, so the file name stays whole as long as
  // there is room for it.
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  // The larger index picks whichever separator comes last; -1 when the text has neither.
  const qsizetype slash = std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  if (slash < 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
  const QString folder = text.left(slash);
  const QString separator = text.mid(slash, 1);
  const QString name = text.mid(slash + 1);
  // Negative when the name alone is wider than the label.
  const int room = width - metrics.horizontalAdvance(separator + name);
  if (room >= metrics.horizontalAdvance(ellipsis)) {
    const QString shortFolder = metrics.elidedText(folder, Qt::ElideMiddle, room);
    // elidedText may return empty when not even an ellipsis fits; the name is then shortened
    // instead.
    if (!shortFolder.isEmpty()) return shortFolder + separator + name;
  }
  const QString lead = ellipsis + separator;
  // Example: a name too wide for the label gives "…/" followed by the name cut in its middle; the
  // width is kept from going negative.
  return lead + metrics.elidedText(name, Qt::ElideMiddle, std::max(0, width - metrics.horizontalAdvance(lead)));
}

// Plain text, so a path is shown as it stands and never read as markup.
PathLabel::PathLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// The width available to the text: the contents rectangle less the margin on every side and less a
// positive indent on the left; shownText shortens to this width.
QRect PathLabel::textRect() const {
  QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  if (indent() > 0) rect.adjust(indent(), 0, 0, 0);
  return rect;
}

QString PathLabel::shownText() const { return shortenPath(text(), fontMetrics(), textRect().width()); }

QSize PathLabel::minimumSizeHint() const {
  // As narrow as an ellipsis and a few letters: the window's size is not the path's.
  QSize hint = QLabel::minimumSizeHint();
  // A label may shrink to "…/abc" plus its margins, indent and contents margins, and min() never
  // raises QLabel's own hint.
  const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("\u2026/abc")) + 2 * margin() +
                     std::max(indent(), 0) + contentsMargins().left() + contentsMargins().right();
  hint.setWidth(std::min(hint.width(), narrow));
  return hint;
}

bool PathLabel::event(QEvent* event) {
  // Only when the caller set no tooltip of its own; the event is consumed whether or not a tip is
  // shown.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    // The whole text, when the label shows it shortened.
    auto* help = static_cast<QHelpEvent*>(event);
    if (shownText() != text())
      QToolTip::showText(help->globalPos(), text(), this, rect());
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

void PathLabel::paintEvent(QPaintEvent* event) {
  // Rich text and pixmaps fall back to QLabel's own painting, unshortened.
  if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())) ||
      !pixmap().isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  // Draws the shortened text in the text rectangle, alignment mirrored for the layout direction.
  style()->drawItemText(&painter, textRect(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), shownText(), foregroundRole());
}

// ---- Selector ----------------------------------------------------------------------------------

Selector::Selector(QWidget* parent) : QGroupBox(parent) {}

// Rebuilt whenever the number of direct radio-button children differs from the group's, so reads
// work before the box is shown; ids follow child order from 0, and clicks are passed on as
// choiceChanged with the id.
void Selector::collectChoices() const {
  const QList<QRadioButton*> buttons =
      findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (group_ != nullptr && group_->buttons().size() == buttons.size()) return;
  // The group is parented to the selector, which a const method can reach only through a cast.
  auto* self = const_cast<Selector*>(this);
  delete group_;
  group_ = new QButtonGroup(self);
  group_->setExclusive(true);
  int id = 0;
  for (QRadioButton* button : buttons) group_->addButton(button, id++);
  connect(group_, &QButtonGroup::idClicked, self, &Selector::choiceChanged);
}

void Selector::showEvent(QShowEvent* event) {
  collectChoices();
  QGroupBox::showEvent(event);
}

int Selector::whichSelected() const {
  collectChoices();
  // checkedId is -1 when no button is checked.
  return group_->checkedId();
}

void Selector::setSelected(int index) {
  collectChoices();
  // An index with no button changes nothing.
  if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

int Selector::count() const {
  collectChoices();
  return static_cast<int>(group_->buttons().size());
}

std::string Selector::choiceLabel(int index) const {
  collectChoices();
  QAbstractButton* button = group_->button(index);
  // An index with no button gives an empty label.
  return button != nullptr ? toStdString(button->text()) : "";
}

// ---- Matrix ------------------------------------------------------------------------------------

namespace {
// Cell kinds are kept as these strings; a cell without one is read as text.
constexpr int kindRole = Qt::UserRole + 1;    // "label", "number", "toggle"
constexpr int numberRole = Qt::UserRole + 2;  // the value of a number cell
constexpr int numberFormatRole = Qt::UserRole + 3;  // its display format ("" for round trip)
constexpr int numberTextRole = Qt::UserRole + 4;    // the text the cell last showed for its value

std::string numberText(const char* format, double value) {
  // A null format means round-trip text, enough digits to read back the same double.
  return format ? formatNumber(format, value) : formatRoundTrip(value);
}
}  // namespace

// A person who types into a number cell's editor and confirms means what they typed, even when it
// is the text the cell already showed: that text may stand for a value with more digits than it
// shows, and the model, given the same text, changes nothing and says nothing. So the editor's
// text is handed to the cell here, where the confirmation happens, not found by comparing texts.
class Matrix::CellEditorCommit : public QStyledItemDelegate {
 public:
  explicit CellEditorCommit(Matrix* matrix) : QStyledItemDelegate(matrix), matrix_(matrix) {}

  // Cells that are not numbers, and editors that are not line edits, commit as usual.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    QTableWidgetItem* item = matrix_->item(index.row(), index.column());
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (item == nullptr || line == nullptr || item->data(kindRole).toString() != "number") {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    // An editor opened and left untouched changes nothing: the value keeps all of its digits.
    if (!line->isModified() && line->text() == item->text()) return;
    // The flag makes the itemChanged handler, which runs inside the commit, skip the cell; the
    // text is then read once here with committed set, even when it equals the old text.
    matrix_->committingEditor_ = true;
    QStyledItemDelegate::setModelData(editor, model, index);
    matrix_->committingEditor_ = false;
    matrix_->takeTypedNumber(item, true);
  }

 private:
  Matrix* matrix_;
};

Matrix::Matrix(QWidget* parent) : QTableWidget(parent) {
  // Both headers stay hidden until titles or headings are set.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setItemDelegate(new CellEditorCommit(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // A change to a title cell copies the titles into the headers again, then a typed number is
    // read and a column fit is queued.
    if ((titleRow_ && item->row() == 0) || (titleColumn_ && item->column() == 0)) styleTitles();
    takeTypedNumber(item);
    fitColumnsLater();
  });
  // The corner where a title row meets a title column shows the title of both (cell (0, 0)).
  if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
    corner->installEventFilter(this);
}

std::string Matrix::cornerTitle() const {
  // Empty unless the table has both a title row and a title column.
  return titleRow_ && titleColumn_ ? cellText(0, 0) : std::string();
}

bool Matrix::eventFilter(QObject* watched, QEvent* event) {
  auto* corner = qobject_cast<QAbstractButton*>(watched);
  // Only paint events of this table's own corner button are drawn here; the rest go on as usual.
  if (corner == nullptr || event->type() != QEvent::Paint || corner->parent() != this)
    return QTableWidget::eventFilter(watched, event);
  QStyleOptionHeader option;
  option.initFrom(corner);
  option.rect = corner->rect();
  option.position = QStyleOptionHeader::OnlyOneSection;
  option.text = toQString(cornerTitle());
  option.textAlignment = Qt::AlignCenter;
  if (const QTableWidgetItem* item = QTableWidget::item(0, 0);
      item != nullptr && item->foreground().style() != Qt::NoBrush)
    option.palette.setColor(QPalette::ButtonText, item->foreground().color());
  QPainter painter(corner);
  corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
  // Returning true stops the button's own painting over the header drawn here.
  return true;
}

void Matrix::setColumnHeadings(const std::vector<std::string>& headings) {
  // Headings are shown only when there is no title row of either kind (see styleTitles).
  columnHeadings_ = headings;
  styleTitles();
  fitColumnsLater();
}

std::string Matrix::columnHeading(int column) const {
  if (column < 0 || column >= static_cast<int>(columnHeadings_.size())) return "";
  return columnHeadings_[static_cast<size_t>(column)];
}

void Matrix::setFittedColumns(bool on) {
  fittedColumns_ = on;
  // Fitted columns take one line per cell, so word wrap is off; widths are then set by code, with
  // no stretched last section.
  setWordWrap(!on);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  if (on) fitColumnsLater();
}

void Matrix::fitColumnsLater() {
  // Measured once after a batch of changes (filling a table sets every cell in turn).
  if (!fittedColumns_ || fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(this, [this] { fitColumns(); }, Qt::QueuedConnection);
}

void Matrix::fitColumns() {
  // Cleared first, so changes made after this run queue a new fit.
  fitPending_ = false;
  if (!fittedColumns_) return;
  // Each column needs its widest text, heading included, every row counted (not only those in
  // view, so that scrolling never reaches a cut text).
  QHeaderView* header = horizontalHeader();
  const QFontMetrics metrics(font());
  // Example: a focus frame margin of 2 gives 2 * 3 + 6 = 12 pixels of padding.
  const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
  // One need per column, hidden ones left at 0; shareColumnWidths checks this size against the
  // column count.
  columnNeeds_.assign(static_cast<size_t>(columnCount()), 0);
  for (int column = 0; column < columnCount(); ++column) {
    if (isColumnHidden(column)) continue;
    // With the header hidden a column needs at least 20 pixels, else the header's size hint for
    // its section.
    int need = header->isHidden() ? 20 : header->sectionSizeHint(column);
    for (int row = 0; row < rowCount(); ++row)
      if (const QTableWidgetItem* item = QTableWidget::item(row, column); item != nullptr && !isRowHidden(row))
        need = std::max(need, metrics.horizontalAdvance(item->text()) + padding);
    columnNeeds_[static_cast<size_t>(column)] = need;
  }
  shareColumnWidths();
}

void Matrix::shareColumnWidths() {
  // The room left over is shared out evenly; columns that need more than the table's width
  // make it scroll sideways.
  if (!fittedColumns_ || static_cast<int>(columnNeeds_.size()) != columnCount()) return;
  int total = 0, shown = 0;
  for (int column = 0; column < columnCount(); ++column)
    if (!isColumnHidden(column)) total += columnNeeds_[static_cast<size_t>(column)], ++shown;
  if (shown == 0) return;
  // A negative room counts as none: columns get exactly their needs and the table scrolls.
  const int spare = std::max(0, viewport()->width() - total);
  int given = 0;
  for (int column = 0; column < columnCount(); ++column) {
    if (isColumnHidden(column)) continue;
    // Shares add up to exactly the spare room: 10 pixels over 3 columns give 3, 3 and 4.
    const int share = spare * (given + 1) / shown - spare * given / shown;
    setColumnWidth(column, columnNeeds_[static_cast<size_t>(column)] + share);
    ++given;
  }
}

void Matrix::showEvent(QShowEvent* event) {
  // Measured at once on showing, so the first paint has fitted widths.
  fitColumns();
  QTableWidget::showEvent(event);
}

bool Matrix::viewportEvent(QEvent* event) {
  // The room to share changes with the table's size and with a scroll bar coming or going.
  if (event->type() == QEvent::Resize) shareColumnWidths();
  return QTableWidget::viewportEvent(event);
}

void Matrix::keyPressEvent(QKeyEvent* event) {
  // A user who clicks a number and presses Ctrl+A means the number, as in every text box; taken as
  // "select all", it left every row selected behind the one value typed, and the row commands then
  // worked on the first row instead of the clicked one. The cell opens with its text selected, so
  // that what is typed replaces it, and the selection stays what the click made it.
  if (event->matches(QKeySequence::SelectAll) && state() != EditingState) {
    const QTableWidgetItem* item = currentItem();
    if (item != nullptr && item->data(kindRole).toString() == "number" &&
        edit(currentIndex(), EditKeyPressed, event)) {
      event->accept();
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

void Matrix::takeTypedNumber(QTableWidgetItem* item, bool committed) {
  // settingNumber_ makes changes made by setNumber, and by this method itself, skip the read.
  if (settingNumber_ || item->data(kindRole).toString() != "number") return;
  // An editor's text is read once, after it is in the cell.
  if (committingEditor_ && !committed) return;
  // A cell changed otherwise (colours, flags) still shows its value: its text is not read again,
  // so a value shown with fewer digits keeps all of its own.
  const QString shown = item->text();
  // Text equal to what the cell last showed was not typed, so nothing is parsed.
  if (!committed && shown == item->data(numberTextRole).toString()) return;
  const std::string typed = toStdString(shown);
  const std::optional<double> value = parseNumber(typed);
  // The old value goes out with numberTyped.
  const double previous = item->data(numberRole).toDouble();
  settingNumber_ = true;
  {
    // The window hears of the typing once, through itemChanged and numberTyped, not of each role
    // set here.
    const QSignalBlocker quiet(this);
    if (value && std::isfinite(*value)) {
      item->setData(numberRole, *value);
      item->setData(numberTextRole, shown);
    } else {
      // Not a finite number: the cell keeps its value.
      const QString format = item->data(numberFormatRole).toString();
      // Refused text is replaced by the old value in the cell's own format, or in round-trip text
      // when it has none.
      const std::string text = format.isEmpty() ? formatRoundTrip(previous)
                                                : formatNumber(format.toLatin1().constData(), previous);
      item->setText(toQString(text));
      // Recording the restored text makes the next change showing the same text be ignored.
      item->setData(numberTextRole, item->text());
    }
  }
  settingNumber_ = false;
  // The signals go out after the guard and the blocker are gone.
  if (value && std::isfinite(*value))
    emit numberTyped(item->column(), item->row(), previous);
  else
    emit numberRefused(item->column(), item->row(), toQString(typed));
}

void Matrix::reinitialize(int columns, int rows) {
  // clear() removes every item, header items included; negative counts become 0.
  clear();
  setColumnCount(std::max(columns, 0));
  setRowCount(std::max(rows, 0));
  styleTitles();
}

// Arguments are column first, the reverse of QTableWidget; the table grows to hold the cell and a
// missing item is created, while negative coordinates give null.
QTableWidgetItem* Matrix::cell(int column, int row) {
  if (column < 0 || row < 0) return nullptr;
  if (column >= columnCount()) setColumnCount(column + 1);
  if (row >= rowCount()) setRowCount(row + 1);
  QTableWidgetItem* item = QTableWidget::item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    setItem(row, column, item);
  }
  return item;
}

void Matrix::setLabel(int column, int row, std::string_view text) {
  if (QTableWidgetItem* item = cell(column, row)) {
    item->setData(kindRole, "label");
    // A former toggle loses its check state, so it is shown and read as text.
    item->setData(Qt::CheckStateRole, QVariant());
    item->setText(toQString(text));
  }
  // Called on every change, so a header copying this cell follows it.
  styleTitles();
}

void Matrix::setFilledLabel(int column, int row, std::string_view text, const QColor& background) {
  setLabel(column, row, text);
  if (QTableWidgetItem* item = cell(column, row)) item->setBackground(background);
}

void Matrix::setNumber(int column, int row, double value, const char* format) {
  if (QTableWidgetItem* item = cell(column, row)) {
    // The flag makes takeTypedNumber skip the itemChanged raised by these changes; the recorded
    // text makes a later change of colours or flags leave the value alone.
    settingNumber_ = true;
    item->setData(kindRole, "number");
    item->setData(numberRole, value);
    item->setData(numberFormatRole, format ? QString::fromLatin1(format) : QString());
    item->setText(toQString(numberText(format, value)));
    item->setData(numberTextRole, item->text());
    settingNumber_ = false;
  }
  styleTitles();
}

std::optional<double> Matrix::number(int column, int row) const {
  const QTableWidgetItem* item = QTableWidget::item(row, column);
  if (item == nullptr) return std::nullopt;
  // Number cells give their stored double with all its digits; other cells give whatever
  // parseNumber makes of their text.
  if (item->data(kindRole).toString() == "number") return item->data(numberRole).toDouble();
  return parseNumber(toStdString(item->text()));
}

void Matrix::setToggle(int column, int row, bool on) {
  if (QTableWidgetItem* item = cell(column, row)) {
    item->setData(kindRole, "toggle");
    // The user-checkable flag lets a click change the toggle.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

bool Matrix::toggle(int column, int row) const {
  const QTableWidgetItem* item = QTableWidget::item(row, column);
  // A missing cell reads as off.
  return item != nullptr && item->checkState() == Qt::Checked;
}

std::string Matrix::cellText(int column, int row) const {
  const QTableWidgetItem* item = QTableWidget::item(row, column);
  if (item == nullptr) return "";
  // Toggles read "1" or "0", as tableText writes them.
  if (item->data(kindRole).toString() == "toggle") return toggle(column, row) ? "1" : "0";
  return toStdString(item->text());
}

void Matrix::setCellColours(int column, int row, const QColor& background,
                            const QColor& foreground) {
  if (QTableWidgetItem* item = cell(column, row)) {
    // An invalid colour leaves that colour as it was.
    if (background.isValid()) item->setBackground(background);
    if (foreground.isValid()) item->setForeground(foreground);
  }
}

void Matrix::setCellEditable(int column, int row, bool editable) {
  if (QTableWidgetItem* item = cell(column, row))
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
}

void Matrix::setCellSensitive(int column, int row, bool sensitive) {
  if (QTableWidgetItem* item = cell(column, row))
    item->setFlags(sensitive ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                             : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

void Matrix::setCellAlignment(int column, int row, Qt::Alignment alignment) {
  if (QTableWidgetItem* item = cell(column, row))
    item->setTextAlignment(alignment | Qt::AlignVCenter);
}

void Matrix::setCellPicture(int column, int row, const QPixmap& picture) {
  if (QTableWidgetItem* item = cell(column, row)) item->setData(Qt::DecorationRole, picture);
}

// Off means no title rows at all, stacked ones included.
void Matrix::setTitleRow(bool on) { setTitleRows(on ? 1 : 0); }

void Matrix::setTitleColumn(bool on) {
  titleColumn_ = on;
  styleTitles();
}

void Matrix::setTitleRows(int count) {
  // Two or more rows use the stacked header, which shows kRows rows whatever the count; one row is
  // copied into the standard header.
  const bool stacked = count >= 2;
  // The stacked header is created only when switching to it, and replaced by a plain one when
  // switching away.
  if (stacked && !stackedTitles_) setHorizontalHeader(new StackedTitleHeader(this));
  stackedTitles_ = stacked;
  titleRow_ = count == 1;
  if (!stacked && dynamic_cast<StackedTitleHeader*>(horizontalHeader()) != nullptr)
    setHorizontalHeader(new QHeaderView(Qt::Horizontal, this));
  styleTitles();
}

int Matrix::titleRows() const { return stackedTitles_ ? StackedTitleHeader::kRows : titleRow_ ? 1 : 0; }

void Matrix::styleTitles() {
  // A title row (column) stays in the table as row 0 (column 0), so it is addressed, read and
  // saved like any row; it is shown frozen in the table's header, which does not scroll away.
  // Two title rows are drawn by a header of their own from the cells of rows 0 and 1.
  if (syncingTitles_) return;
  syncingTitles_ = true;
  const int titles = titleRows();
  horizontalHeader()->setVisible(titles > 0 || !columnHeadings_.empty());
  verticalHeader()->setVisible(titleColumn_);
  // Title rows stay in the table but are hidden from its body; their text shows in the header.
  for (int row = 0; row < rowCount(); ++row) setRowHidden(row, row < titles);
  if (stackedTitles_) {
    // The stacked header is fixed at its two-row height.
    horizontalHeader()->setFixedHeight(horizontalHeader()->sizeHint().height());
    horizontalHeader()->viewport()->update();
  }
  for (int column = 0; column < columnCount(); ++column)
    setColumnHidden(column, titleColumn_ && column == 0);
  // A header item copies the cell's text (toggles as "1" or "0"), foreground and alignment.
  auto headerItem = [this](int column, int row) {
    auto* copy = new QTableWidgetItem(toQString(cellText(column, row)));
    if (const QTableWidgetItem* item = QTableWidget::item(row, column)) {
      copy->setForeground(item->foreground());
      copy->setTextAlignment(Qt::Alignment(item->textAlignment()));
    }
    return copy;
  };
  // A single title row outranks headings; the stacked header draws its cells itself and gets no
  // items.
  if (titleRow_)
    for (int column = 0; column < columnCount(); ++column)
      setHorizontalHeaderItem(column, headerItem(column, 0));
  else if (!stackedTitles_ && !columnHeadings_.empty())
    for (int column = 0; column < columnCount(); ++column)
      setHorizontalHeaderItem(column, new QTableWidgetItem(toQString(columnHeading(column))));
  if (titleRow_ && titleColumn_)
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) corner->update();
  if (titleColumn_)
    for (int row = 0; row < rowCount(); ++row) setVerticalHeaderItem(row, headerItem(0, row));
  syncingTitles_ = false;
}

void Matrix::setWholeRowSelection(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

std::optional<std::pair<int, int>> Matrix::firstSelectedCell() const {
  // The topmost selected cell, leftmost among equals, as (column, row); none when nothing is
  // selected.
  std::optional<std::pair<int, int>> first;
  const QModelIndexList indexes = selectionModel()->selectedIndexes();
  for (const QModelIndex& index : indexes) {
    std::pair<int, int> found{index.column(), index.row()};
    if (!first || found.second < first->second ||
        (found.second == first->second && found.first < first->first))
      first = found;
  }
  return first;
}

// ---- MultiLineText -----------------------------------------------------------------------------

MultiLineText::MultiLineText(QWidget* parent) : QPlainTextEdit(parent) {
  // Without wrapping each line is one text block, which lineCount and line rely on.
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void MultiLineText::setText(std::string_view text) { setPlainText(toQString(text)); }

void MultiLineText::setLines(const std::vector<std::string>& lines) {
  QStringList all;
  for (const std::string& line : lines) all << toQString(line);
  setPlainText(all.join('\n'));
}

void MultiLineText::addLine(std::string_view line) {
  // An empty editor takes the line as its whole text; otherwise it is appended as a new paragraph.
  if (document()->isEmpty() && lineCount() <= 1 && toPlainText().isEmpty())
    setPlainText(toQString(line));
  else
    appendPlainText(toQString(line));
}

int MultiLineText::lineCount() const {
  // Empty text counts as no lines, though an empty document still holds one block.
  return toPlainText().isEmpty() ? 0 : document()->blockCount();
}

std::string MultiLineText::line(int index) const {
  if (index < 0 || index >= lineCount()) return "";
  return toStdString(document()->findBlockByNumber(index).text());
}

void MultiLineText::setLine(int index, std::string_view line) {
  if (index < 0) return;
  // Empty text starts with no lines rather than one empty line, and lines are added up to the
  // index: setLine(2, "x") on empty text gives "\n\nx".
  QStringList lines = toPlainText().isEmpty() ? QStringList() : toPlainText().split('\n');
  while (lines.size() <= index) lines << QString();
  lines[index] = toQString(line);
  setPlainText(lines.join('\n'));
}

std::string MultiLineText::text() const { return toStdString(toPlainText()); }

void MultiLineText::setCursorAt(int line, int column) {
  // The line is clamped to the existing blocks and the column to the block's length less one, the
  // block's separator, so the cursor stays within that line.
  QTextBlock block = document()->findBlockByNumber(std::clamp(line, 0, std::max(0, document()->blockCount() - 1)));
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                      std::clamp(column, 0, static_cast<int>(block.length()) - 1));
  setTextCursor(cursor);
}

std::pair<int, int> MultiLineText::cursorAt() const {
  QTextCursor cursor = textCursor();
  return {cursor.blockNumber(), cursor.positionInBlock()};
}

// ---- Gauge -------------------------------------------------------------------------------------

Gauge::Gauge(QWidget* parent) : QProgressBar(parent) {
  // Steps of a tenth of a percent; the text shows whole percents.
  setRange(0, 1000);
  setValue(0);
  setFormat("%p%");
}

void Gauge::setFraction(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  // Non-finite becomes 0, then the fraction is clamped to 0..1 and rounded: 0.12345 gives 123.
  setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
}

double Gauge::fraction() const { return value() / 1000.0; }

// ---- colours -----------------------------------------------------------------------------------

namespace {
struct NamedColour {
  const char* name;
  int red, green, blue;
};
// Looked up by binary search, which relies on the table being in strcmp order of name.
const NamedColour x11Colours[] = {
#include "gui/framework/x11_colour_table.inc"
};
}  // namespace

QColor x11Colour(std::string_view name) {
  std::string key;
  // Spaces and tabs are dropped and letters lowered, so "Light Blue" is looked up as "lightblue".
  for (char c : name)
    if (c != ' ' && c != '\t') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto end = std::end(x11Colours);
  auto found = std::lower_bound(std::begin(x11Colours), end, key,
                                [](const NamedColour& colour, const std::string& wanted) {
                                  return std::strcmp(colour.name, wanted.c_str()) < 0;
                                });
  // A name not in the table gives an invalid QColor.
  if (found == end || key != found->name) return QColor();
  return QColor(found->red, found->green, found->blue);
}

QColor colourFromBytes(int red, int green, int blue) {
  // Each byte is clamped to 0..255 and multiplied by 257, mapping 255 to 65535 and 128 to 32896.
  auto wide = [](int byte) { return static_cast<quint16>(std::clamp(byte, 0, 255) * 257); };
  return QColor::fromRgba64(wide(red), wide(green), wide(blue));
}

}  // namespace pyxtar
