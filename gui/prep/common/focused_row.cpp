/*
 * Keeps a table's current row selected: each move of the current cell to a row at or past
 * `firstRow` selects that whole row and then runs the callback.
 */
#include "gui/prep/common/focused_row.h"

#include "gui/framework/gadgets.h"

#include <QItemSelectionModel>

namespace pyxtar {

void selectFocusedRow(Matrix& table, int firstRow, std::function<void()> selected) {
  QObject::connect(&table, &QTableWidget::currentCellChanged, &table,
                   [&table, firstRow, selected = std::move(selected)](int row, int, int, int) {
                     if (row < firstRow || row >= table.rowCount()) return;
                     // A row that is already selected is left as it is, so the callback does not
                     // run again for it.
                     if (table.selectionModel()->isRowSelected(row, QModelIndex())) return;
                     table.selectRow(row);
                     if (selected) selected();
                   });
}

}  // namespace pyxtar
