/*
 * Shows the working factor list in a read-only table and opens the inspector of a chosen factor.
 * The controller owns the panel, fills it in run and shows it modally; the panel reads the factors
 * back through the controller and, on visualize, asks the controller for the inspector of the
 * selected row. Row 0 of the table holds the column titles, so factor i sits in row i + 1 and
 * every row taken from the table is lowered by one before it reaches the list.
 */
#include "gui/prep/main/vis_input_factors.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/prep/common/focused_row.h"
#include "prep/factor.h"
#include "prep/factor_list.h"

#include <QHeaderView>

#include <cstdio>

namespace pyxtar {

VisInputFactorsController::VisInputFactorsController(FactorList* factors, QWidget* parent)
    : factors_(factors) {
  panel_ = std::make_unique<VisInputFactorsPanel>(
      *this, PanelArgs{"VisInputFactors", "Available factors", std::nullopt, parent});
  panel_->moveToScreen();
}

VisInputFactorsController::~VisInputFactorsController() { panel_.reset(); }

void VisInputFactorsController::run() {
  panel_->fillTable();
  panel_->showModal();
}

int VisInputFactorsController::showFactor(int index) {
  const Factor* factor = factors_->getFactor(index);
  if (factor == nullptr) return 1;
  // Factors of type kDummyFactor never reach the factory; for any other type a null result means
  // the factory has no inspector for that distribution.
  std::unique_ptr<FactorController> inspector =
      factor->getTypeId() == kDummyFactor
          ? nullptr
          : factorControllers(factor->getTypeId(), FactorControllerArgs{panel_.get(), 0, factors_});
  // Both failures are reported here, one as an error box and one as a message line, and the return
  // value stays 1 as on success.
  if (!inspector) {
    if (factor->getTypeId() == kDummyFactor)
      errorBox(panel_.get(), "   Factors of imported samples cannot be edited or inspected",
               "Error", Placement::Mouse);
    else
      writeMessage(" the inspector of this distribution is not part of the program yet");
    return 1;
  }
  inspector->replaceFactor(factor, 1);
  inspector->showInspector();
  return 1;
}

VisInputFactorsPanel::VisInputFactorsPanel(VisInputFactorsController& controller,
                                           const PanelArgs& args)
    : PVisInputFactors(args), controller_(controller) {
  setMinimumPanelSize(480, 256);
  ui.MaFactors->setWholeRowSelection(true);
  // Row 0 holds the titles.
  selectFocusedRow(*ui.MaFactors, 1, [this] { selectItem(nullptr); });
  setCloseBox([this] { exit(nullptr); });
  setHelpContext(12);
}

void VisInputFactorsPanel::fillTable() {
  const FactorList& factors = controller_.getFactors();
  const int n = factors.size();
  // Row 0 holds the column titles (shown as the table's header); factor i is in row i + 1.
  ui.MaFactors->setTitleRow(true);
  // Three columns and one row more than there are factors, e.g. 4 factors give 5 rows, the first
  // for the titles.
  ui.MaFactors->reinitialize(3, n + 1);
  ui.MaFactors->setLabel(0, 0, "Name");
  ui.MaFactors->setLabel(1, 0, "Distribution");
  ui.MaFactors->setLabel(2, 0, "Note");
  ui.MaFactors->horizontalHeader()->setStretchLastSection(true);
  ui.MaFactors->verticalHeader()->setDefaultSectionSize(24);
  ui.MaFactors->setColumnWidth(0, 140);
  ui.MaFactors->setColumnWidth(1, 100);
  for (int i = 0; i < n; ++i) {
    const Factor* factor = factors.getFactor(i);
    ui.MaFactors->setLabel(0, i + 1, factor->getName());
    ui.MaFactors->setCellAlignment(0, i + 1, Qt::AlignLeft | Qt::AlignVCenter);
    ui.MaFactors->setLabel(1, i + 1, factor->getTypeName());
    ui.MaFactors->setLabel(2, i + 1, factor->getNote());
  }
  // snprintf cuts the text to the 80-byte buffer; with truncations 0.001 and 0.999 it reads
  // "Truncation: 0.001 - 0.999".
  char text[80];
  std::snprintf(text, sizeof text, "Truncation: %.3f - %.3f",
                TruncatedFactor::getDefaultLeftTruncation(),
                TruncatedFactor::getDefaultRightTruncation());
  setLabel("MlTruncation", text);
  // A refill drops any earlier selection, since a row may now hold another factor.
  selectedRow_ = -1;
}

void VisInputFactorsPanel::selectItem(QObject*) {
  std::optional<std::pair<int, int>> cell = ui.MaFactors->firstSelectedCell();
  // The cell pair is (column, row): a click in any cell of a factor row selects the whole row, and
  // a click in the title row or no selection at all leaves -1.
  if (cell && cell->second > 0) {
    ui.MaFactors->selectRow(cell->second);
    selectedRow_ = cell->second - 1;
  } else {
    selectedRow_ = -1;
  }
  ui.MaFactors->update();
}

void VisInputFactorsPanel::visualize(QObject*) {
  std::optional<std::pair<int, int>> cell = ui.MaFactors->firstSelectedCell();
  // The table's own selection is read here, not selectedRow_, and the title row counts as no
  // choice.
  if (!cell || cell->second < 1) {
    errorBox(this, "   No factor selected", "Error", Placement::Mouse);
    return;
  }
  // Table row 3, for example, opens the inspector of factor 2.
  controller_.showFactor(cell->second - 1);
  // Clearing the selection afterwards means the next visualize needs a fresh choice.
  selectedRow_ = -1;
  ui.MaFactors->clearSelection();
  ui.MaFactors->setCurrentItem(nullptr);
  ui.MaFactors->update();
}

// Hiding the window is what ends the modal display started in run.
void VisInputFactorsPanel::exit(QObject*) { hide(); }

}  // namespace pyxtar
