#include "gui/framework/export.h"

#include "gui/framework/eps_device.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "platform/plain_files.h"

#include <QPainter>
#include <QSaveFile>
#include <QTableWidget>
#include <QWidget>

namespace pyxtar {
namespace {

void writeErrorBox(QWidget* window, const std::string& path) {
  errorBox(window, "  I cannot write the file\n  " + path, "Write error", Placement::Mouse);
}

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
  QSaveFile file(toQString(*path));
  // A device or FIFO is never replaced by the saved file.
  bool ok = !isSpecialFile(*path) && file.open(QIODevice::WriteOnly) &&
            file.write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size()) &&
            file.commit();
  if (!ok) {
    file.cancelWriting();
    writeErrorBox(window, *path);
  }
}

int writeLandscapeEps(const std::string& path, const std::function<void(QPainter&)>& draw,
                      QSize scaling, bool* opened) {
  QSizeF page = paperSize();
  EpsDevice device(page);
  if (opened != nullptr) *opened = false;
  if (!device.open(path)) return 0;
  if (opened != nullptr) *opened = true;
  {
    QPainter painter(&device);
    painter.setTransform(landscapeTransform(QSizeF(scaling), page));
    // The dump is the view: nothing drawn beyond it reaches the page's margin.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(scaling)));
    draw(painter);
  }
  return device.close() ? 1 : 0;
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
  bool opened = false;
  if (writeLandscapeEps(*path, draw, scaling, &opened) == 1) return;
  if (!opened)
    errorBox(window, failureMessage, "Error", Placement::Mouse);
  else
    writeErrorBox(window, *path);
}

void dumpPostScript(QWidget* window, QWidget* view, QSize scaling, const StageDirectory& stage,
                    std::string_view failureMessage) {
  dumpPostScript(
      window, [view](QPainter& painter) { view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); },
      scaling, stage, failureMessage);
}

}  // namespace pyxtar
