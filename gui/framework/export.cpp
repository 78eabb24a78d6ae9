/*
 * Turns a table or a composed text into a plain text file, and a drawing into a landscape EPS
 * file, each at a path picked in a file browser that starts in the stage directory. tableText
 * builds the text row by row through tableRowText, reading cells through the Matrix when the table
 * is one and through its items otherwise. The text flows go through saveFileSafely and report a
 * failed save or an unflushed file in message boxes. dumpPostScript picks the path and calls
 * writeLandscapeEps, whose EpsWrite tells it whether opening or writing failed, which chooses the
 * box shown.
 */
#include "gui/framework/export.h"

#include "gui/framework/eps_device.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "platform/plain_files.h"
#include "platform/safe_save.h"

#include <QPainter>
#include <QTableWidget>
#include <QWidget>

namespace pyxtar {
namespace {

// The reason, the system's, on a line of its own.
void writeErrorBox(QWidget* window, const std::string& path, const std::string& reason) {
  errorBox(window, "  I cannot write the file\n  " + path + "\n" + reason, "Write error",
           Placement::Mouse);
}

// A file written that the disk may lose in a power cut.
void unflushedBox(QWidget* window, const std::string& warning) {
  if (!warning.empty()) warningBox(window, warning, "Warning");
}

// On a plain table, a cell carrying any check state reads "1" when checked and "0" otherwise, as
// Matrix toggles do; a missing item reads as empty.
std::string cellText(const QTableWidget& table, const Matrix* matrix, int column, int row) {
  if (matrix != nullptr) return matrix->cellText(column, row);
  const QTableWidgetItem* item = table.item(row, column);
  if (item == nullptr) return {};
  if (item->data(Qt::CheckStateRole).isValid())
    return std::string(1, item->checkState() == Qt::Checked ? '1' : '0');
  return toStdString(item->text());
}

}  // namespace

std::string tableText(const QTableWidget& table, const std::vector<std::string>& titleLines) {
  // qobject_cast gives null unless the table is a Matrix, and cellText then reads the items
  // themselves.
  const auto* matrix = qobject_cast<const Matrix*>(&table);
  std::string text;
  for (const std::string& line : titleLines) text += line + "\n";
  std::vector<std::string> cells;
  for (int row = 0; row < table.rowCount(); ++row) {
    cells.clear();
    for (int column = 0; column < table.columnCount(); ++column) cells.push_back(cellText(table, matrix, column, row));
    text += tableRowText(cells);
  }
  return text;
}

std::string tableRowText(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& cell : cells) {
    // Example: "3.5" gets 17 spaces to fill 20 characters; a 25-character cell gets none and is
    // kept whole.
    if (cell.size() < 20) line.append(20 - cell.size(), ' ');
    line += cell;
    line += '\t';
  }
  line += '\n';
  return line;
}

void exportTable(QWidget* window, const QTableWidget& table, const StageDirectory& stage,
                 const std::vector<std::string>& titleLines) {
  exportText(window, tableText(table, titleLines), stage);
}

void exportText(QWidget* window, const std::string& text, const StageDirectory& stage) {
  FileBrowserRequest request;
  request.owner = window;
  request.title = "Save table";
  request.save = true;
  request.filters = {{"*.*", "*.* (all files)"}};
  request.placement = Placement::Screen;
  std::optional<std::string> path = chooseFile(request, &stage);
  if (!path) return;
  std::string error, warning;
  const bool saved = saveFileSafely(
      *path,
      [&text](std::ostream& out) {
        // The lambda returns the stream's state after the write, so a failed write makes the save
        // fail with its error.
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
      },
      error, warning);
  if (!saved) writeErrorBox(window, *path, error);
  // Reached after a failed save too; an empty warning shows nothing.
  unflushedBox(window, warning);
}

int writeLandscapeEps(const std::string& path, const std::function<void(QPainter&)>& draw,
                      QSize scaling, EpsWrite* outcome) {
  QSizeF page = paperSize();
  EpsDevice device(page);
  EpsWrite ignored;
  // Without an outcome the results land in a local that is dropped, so the code below fills one
  // place either way.
  EpsWrite& result = outcome != nullptr ? *outcome : ignored;
  result = {};
  if (!device.open(path)) {
    result.error = device.error();
    return 0;
  }
  result.opened = true;
  {
    QPainter painter(&device);
    painter.setTransform(landscapeTransform(QSizeF(scaling), page));
    // The dump is the view: nothing drawn beyond it reaches the page's margin.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(scaling)));
    draw(painter);
  }
  const bool written = device.close();
  // Error and warning are read after close(), since closing is where a write can still fail.
  result.error = device.error();
  result.warning = device.warning();
  return written ? 1 : 0;
}

void dumpPostScript(QWidget* window, const std::function<void(QPainter&)>& draw, QSize scaling,
                    const StageDirectory& stage, std::string_view failureMessage) {
  FileBrowserRequest request;
  request.owner = window;
  request.title = "Postscript dump";
  request.save = true;
  request.filters = {{"*.ps", "*.ps (postscript's files)"}, {"*.*", "*.* (all files)"}};
  request.placement = Placement::Screen;
  std::optional<std::string> path = chooseFile(request, &stage);
  if (!path) return;
  EpsWrite outcome;
  // Success shows only a possible unflushed warning; a file never opened gets the caller's
  // message, one opened but not completed gets the path and the system's reason.
  if (writeLandscapeEps(*path, draw, scaling, &outcome) == 1) return unflushedBox(window, outcome.warning);
  if (!outcome.opened)
    errorBox(window, failureMessage, "Error", Placement::Mouse);
  else
    writeErrorBox(window, *path, outcome.error);
}

void dumpPostScript(QWidget* window, QWidget* view, QSize scaling, const StageDirectory& stage,
                    std::string_view failureMessage) {
  dumpPostScript(
      window, [view](QPainter& painter) { view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); },
      scaling, stage, failureMessage);
}

}  // namespace pyxtar
