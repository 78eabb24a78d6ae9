/*
 * Fills the paged tables of runs and reads or trims the entry lists that the sample and output
 * plot windows share. fillRunPage sizes the table to one header row plus one row per run, reads
 * each run through the caller's readRun, and colours value cells by the caller's background
 * function.
 */
#include "gui/plots/run_tables.h"

#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "platform/number_format.h"

#include <QHeaderView>
#include <QListWidget>

#include <algorithm>

namespace pyxtar {

void setHeaderCell(Matrix& table, int column, int row, const std::string& text) {
  table.setFilledLabel(column, row, text, Qt::white);
  table.setCellColours(column, row, Qt::white, Qt::red);
  table.setCellEditable(column, row, false);
}

int runsOnPage(int runs, int page) {
  // Example: with 250 runs, page 0 holds 100, page 2 holds 50 and page 3 holds 0. The clamp keeps
  // pages past the end at 0.
  return std::clamp(runs - kRunsPerPage * page, 0, kRunsPerPage);
}

void fillRunPage(Matrix& table, int first, int count, int valueColumns,
                 const std::function<void(int, double*)>& readRun,
                 const std::function<QColor(int)>& background) {
  // Repainting is held off while every cell is written, then done once at the end.
  table.setUpdatesEnabled(false);
  table.setColumnCount(valueColumns + 1);
  table.setRowCount(count + 1);
  // At least one slot keeps data() valid with no columns. readRun must write valueColumns values.
  std::vector<double> values(static_cast<size_t>(std::max(1, valueColumns)));
  for (int r = 1; r <= count; ++r) {
    // Table row r, counted from 1 below the header, shows run first + r - 1.
    const int run = first + r - 1;
    readRun(run, values.data());
    table.setLabel(0, r, std::to_string(run + 1));
    table.setCellColours(0, r, Qt::white, table.palette().color(QPalette::Text));
    table.setCellEditable(0, r, false);
    for (int c = 1; c <= valueColumns; ++c) {
      table.setLabel(c, r, formatNumber("%g", values[c - 1]));
      QColor colour = background(c);
      // An invalid colour from background leaves the cell's colours as they were.
      if (colour.isValid()) table.setCellColours(c, r, colour, table.palette().color(QPalette::Text));
      table.setCellEditable(c, r, false);
    }
  }
  table.setTitleRow(true);
  table.setTitleColumn(true);
  table.setColumnWidth(0, 70);
  table.verticalHeader()->setFixedWidth(70);
  table.setUpdatesEnabled(true);
  table.update();
}

std::vector<std::string> selectedEntries(const QListWidget& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->isSelected()) out.push_back(toStdString(list.item(i)->text()));
  return out;
}

void removeSelected(QListWidget& list) {
  // Walking backwards keeps takeItem from shifting the indices still to be visited. takeItem hands
  // the item back, hence the delete.
  for (int i = list.count() - 1; i >= 0; --i)
    if (list.item(i)->isSelected()) delete list.takeItem(i);
}

std::vector<std::string> entries(const QListWidget& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(toStdString(list.item(i)->text()));
  return out;
}

}  // namespace pyxtar
