/*
 * Lets the user type fixed sample rows into a table that has one column per factor, with row 0 as
 * a title row of factor names, and hands those rows to the fixed design. The panel fills the table
 * from the design's stored rows or from add, and cellEdited and evaluateRelations keep each row's
 * Relation cells in step with the row's other cells. scrollTitle shows the selected cell's type,
 * value, density and cumulative. The filling_ flag is raised whenever the code itself writes
 * cells, so those writes are not handled as user edits. On OK, FixedSamplingController::run
 * replaces the design's rows with table rows 1 onward.
 */
#include "gui/prep/sampling/fixed_sampling_controller.h"

#include "gui/prep/common/factor_values.h"
#include "gui/prep/common/refused_numbers.h"
#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/fixed_sampling.h"
#include "prep/relation_factor.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pyxtar {

namespace {
// Six significant digits, so a cell holding 0.123456789 shows 0.123457.
constexpr const char* kCellFormat = "%.6g";
}

FixedPanel::FixedPanel(const PanelArgs& args, FixedSamplingController* controller)
    : DesignDialog(args, kHelpContext), controller_(controller) {
  const FactorList& factors = controller_->factors();
  const FixedSampling& design = controller_->design();
  Matrix& samples = table();
  // Raised for the whole fill, so none of the code's own writes counts as an edit.
  filling_ = true;
  // One column per factor and a single row 0 for the names; the title cells can't be selected, so
  // sample rows start at 1.
  samples.reinitialize(factors.size(), 1);
  for (int c = 0; c < factors.size(); ++c) {
    samples.setLabel(c, 0, factors.getFactor(c)->getName());
    samples.setCellColours(c, 0, QColor("white"), QColor("red"));
    samples.setCellSensitive(c, 0, false);
  }
  samples.setTitleRow(true);
  // Stored rows are loaded only when their column count matches the factor list; otherwise the
  // table starts with the title row alone.
  if (design.getFixedSamples().getColumnCount() == factors.size()) {
    // Stored rows show the constants as they are now and their Relations computed again; only
    // the stochastic factors' values are the user's.
    for (int r = 0; r < design.getRowCount(); ++r) {
      std::unique_ptr<double[]> values = design.getRow(r);
      // A row the design cannot give is skipped, not shown as empty.
      if (!values) continue;
      // The new row's index is the old row count, so the first stored row lands in row 1.
      const int row = samples.rows();
      samples.setRowCount(row + 1);
      for (int c = 0; c < factors.size(); ++c) {
        double value = values[static_cast<size_t>(c)];
        if (factors.isConstant(c) == 1)
          value = static_cast<const ConstantFactor*>(factors.getFactor(c))->getValue();
        showValue(c, row, value);
        // Only stochastic cells stay editable; constants and Relations are derived.
        if (factors.isStochastic(c) != 1) samples.setCellEditable(c, row, false);
      }
      // A failing Relation shows its error but the row stays.
      evaluateRelations(row);
    }
  }
  filling_ = false;
  clearInformation();
  // Connected only after the table is filled, so loading the stored rows never reaches cellEdited.
  connect(&samples, &Matrix::numberTyped, this,
          [this](int column, int row, double previous) { cellEdited(column, row, previous); });
  explainRefusedNumbers(samples, this);
}

Matrix& FixedPanel::table() { return *gadget<Matrix>("MaSamples"); }

void FixedPanel::showValue(int column, int row, double value) {
  table().setNumber(column, row, value, kCellFormat);
}

void FixedPanel::clearInformation() {
  setLabel("MlFactorType", "");
  setLabel("NValue", "");
  setLabel("NDensity", "");
  setLabel("NProbability", "");
}

// Appends a row: constants get their value, stochastic factors their median, and other factors 0
// until the Relations are computed. If a median or a Relation can't be computed, the row is taken
// back out.
void FixedPanel::add(QObject*) {
  FactorList& factors = controller_->factors();
  Matrix& samples = table();
  const int row = samples.rows();
  filling_ = true;
  samples.setRowCount(row + 1);
  for (int i = 0; i < factors.size(); ++i) {
    Factor* factor = factors.getFactor(i);
    if (factors.isConstant(i)) {
      showValue(i, row, static_cast<ConstantFactor*>(factor)->getValue());
      samples.setCellEditable(i, row, false);
    } else if (factors.isStochastic(i)) {
      // Passed in as the probability 0.5 and overwritten with the factor's value at that
      // probability.
      double median = 0.5;
      if (!factorValuesAt(*factor, &median, 1)) {
        samples.removeRow(row);
        // Reset here because this early return skips the reset at the end.
        filling_ = false;
        char text[96];
        // The factor is numbered from 1, so a failure at column index 2 reports "factor 3".
        std::snprintf(text, sizeof text, "%s %d",
                      "I cannot calculate the inverse cumulative of factor", i + 1);
        errorBox(this, text, "Error", Placement::Mouse);
        return;
      }
      showValue(i, row, median);
    } else {
      showValue(i, row, 0.0);
      samples.setCellEditable(i, row, false);
    }
  }
  const int evaluated = evaluateRelations(row);
  if (!evaluated) samples.removeRow(row);
  filling_ = false;
}

// All names and current cell numbers are gathered first, with empty cells read as 0, and then each
// Relation column is evaluated in column order. The pass stops at the first failure. Because
// values is not updated during the pass, a Relation that reads another Relation sees that cell as
// it was before this call.
int FixedPanel::evaluateRelations(int row) {
  FactorList& factors = controller_->factors();
  Matrix& samples = table();
  std::vector<std::string> names;
  std::vector<double> values;
  for (int i = 0; i < factors.size(); ++i) {
    names.push_back(factors.getFactor(i)->getName());
    values.push_back(samples.number(i, row).value_or(0.0));
  }
  // The caller's flag is restored afterwards, so calls from add or cellEdited keep their own
  // state, while the writes here never count as edits.
  const bool wasFilling = filling_;
  filling_ = true;
  int ok = 1;
  for (int i = 0; i < factors.size() && ok; ++i) {
    if (!factors.isRelation(i)) continue;
    auto* relation = static_cast<RelationFactor*>(factors.getFactor(i));
    double value = 0.0;
    if (relation->evaluate(names, values, value)) {
      showValue(i, row, value);
    } else {
      errorBox(this, relation->getErrorText(), "Error", Placement::Mouse);
      ok = 0;
    }
  }
  filling_ = wasFilling;
  return ok;
}

void FixedPanel::cellEdited(int column, int row, double previous) {
  // The cell holds the typed value itself, not the text it shows: a typed 0.123456789 stays that.
  if (filling_ || row < 1) return;
  if (!evaluateRelations(row)) {
    // The previous number is put back and the Relations are computed again from it, so the row
    // returns to a state that did compute.
    filling_ = true;
    showValue(column, row, previous);
    filling_ = false;
    evaluateRelations(row);
  }
  // The selected cell's value, density and cumulative follow what the row now holds.
  scrollTitle(nullptr);
}

void FixedPanel::remove(QObject*) {
  std::optional<std::pair<int, int>> selected = table().firstSelectedCell();
  // Nothing is removed without a selection, and the title row (0) is never removed.
  if (!selected || selected->second < 1) return;
  table().removeRow(selected->second);
  table().clearSelection();
  clearInformation();
}

void FixedPanel::scrollTitle(QObject*) {
  std::optional<std::pair<int, int>> selected = table().firstSelectedCell();
  const FactorList& factors = controller_->factors();
  // The title row, or a column past the factors, blanks the information fields.
  if (!selected || selected->second < 1 || selected->first >= factors.size()) {
    clearInformation();
    return;
  }
  const auto [column, row] = *selected;
  const double value = table().number(column, row).value_or(0.0);
  setLabel("MlFactorType", factors.getFactor(column)->getTypeName());
  gadget<NumberField>("NValue")->setValue(value);
  auto* distribution = dynamic_cast<ContinuousFactor*>(factors.getFactor(column));
  // Density and cumulative are shown only for stochastic factors that are continuous
  // distributions; any other factor leaves them blank.
  if (factors.isStochastic(column) && distribution != nullptr) {
    gadget<NumberField>("NDensity")->setValue(distribution->density(value));
    gadget<NumberField>("NProbability")->setValue(distribution->cumulative(value));
  } else {
    setLabel("NDensity", "");
    setLabel("NProbability", "");
  }
}

void FixedPanel::help(QObject*) {
  showDesignHint(this, {"fixed", "Help - Fixed Samples", "Pratictioner's Hint. Fixed Samples"});
}

FixedSamplingController::FixedSamplingController(FixedSampling* design, FactorList* factors,
                                                 QWidget* parent)
    : design_(design), factors_(factors) {
  // Built after design_ and factors_ are set, because the panel's constructor reads both through
  // the controller.
  panel_ = std::make_unique<FixedPanel>(
      PanelArgs{"Fixed", "Fixed samples selection", std::nullopt, parent}, this);
  panel_->setMinimumPanelSize(475, 421);
}

FixedSamplingController::~FixedSamplingController() = default;

int FixedSamplingController::run() {
  panel_->moveToScreen();
  const int result = panel_->showModal();
  // Cancel leaves the design untouched.
  if (result != 1) return result;
  Matrix& samples = *panel_->gadget<Matrix>("MaSamples");
  // The title row is not a sample, so a title plus 3 rows gives n = 3 and 3 executions.
  const int n = samples.rows() - 1;
  // The design's rows are replaced, not appended to.
  design_->clearRows();
  std::vector<double> row(static_cast<size_t>(factors_->size()));
  for (int r = 1; r <= n; ++r) {
    for (int c = 0; c < factors_->size(); ++c) {
      // Empty cells are stored as 0.
      row[static_cast<size_t>(c)] = samples.number(c, r).value_or(0.0);
    }
    design_->addRow(row.data());
  }
  design_->setExecutions(n < 0 ? 0 : n);
  return 1;
}

}  // namespace pyxtar
