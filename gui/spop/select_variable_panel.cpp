/*
 * Builds and runs the dialog for one output. The constructor fills the time labels, the bound
 * fields and, when runs share their times, the time list, then picks single time and lets
 * changeSel set which gadgets are live. Each button checks its entries and then hides the dialog
 * with a result, which run() returns from showModal. After run(), the controller reads the choice
 * and the number fields back out of the gadgets, giving -1 for anything missing or out of range.
 */
#include "gui/spop/select_variable_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/spop/selection_names.h"
#include "platform/number_format.h"
#include "study/configuration.h"

#include <QComboBox>

namespace pyxtar {

namespace {

// Gives the field's number, or `fallback` when its text does not read as one; the range checks use
// 0 and the controller's reads use -1.
double fieldOr(const NumberField* field, double fallback) {
  return field->number().value_or(fallback);
}

}  // namespace

// Zero, negatives, times below 0.001 and times of 1000 or more all take the width-7, three-digit
// form.
std::string timeLabelText(double time) {
  return formatNumber(time >= 0.001 && time < 1000.0 ? "%g" : "%7.3g", time);
}

// ---- SelectVariablePanel --------------------------------------------------------------------

SelectVariablePanel::SelectVariablePanel(VariableSelectController& controller,
                                         const PanelArgs& args)
    : PSelectVariable(args), controller_(controller) {
  // Closing from the window's box runs the same path as Cancel, so the result is 0.
  setCloseBox([this] { cancel(nullptr); });
  setMinimumPanelSize(335, 198);
  const ModelLink& model = controller_.study().getModel();
  const double minTime = model.getMinTime(), maxTime = model.getMaxTime();
  ui.MlMin->setText(toQString(timeLabelText(minTime)));
  ui.NLower->setText(toQString(formatRoundTrip(minTime)));
  ui.MlMax->setText(toQString(timeLabelText(maxTime)));
  ui.NUpper->setText(toQString(formatRoundTrip(maxTime)));

  // The times to pick from, when every run has the same ones.
  timeListRows_ = 0;
  // Only a shared time grid makes run 0's times valid for every run; with no runs the list stays
  // empty and timeListRows_ is 0.
  if (model.getTimeMode() == TimeMode::Shared && model.getRunCount() > 0) {
    const std::vector<double>& times = model.getResults().run(0).times;
    timeListRows_ = std::min(ui.ScTimesAvail->maxVisibleItems(), static_cast<int>(times.size()));
    for (double t : times) ui.ScTimesAvail->addItem(toQString(formatNumber("%30.20g", t)));
    // The first item added becomes current, so a lone time stays picked; with several times
    // nothing is picked.
    if (times.size() != 1) ui.ScTimesAvail->setCurrentIndex(-1);
  }
  ui.ScTimesAvail->setMaxVisibleItems(std::max(timeListRows_, 1));
  if (timeListRows_ == 0) ui.ScTimesAvail->setEditText("");

  // One time is the choice that lets every output, with time or without, into an expression.
  ui.SelTime->setSelected(kTimeSingle);
  // Sets the gadgets for single time now; the disabling below must come after it, or changeSel
  // would turn those gadgets back on.
  changeSel(nullptr);
  if (minTime == maxTime) {
    for (const char* name : {"SelTime", "FSingle", "FMulti", "FMax", "MlMin", "MlMax", "ScTimesAvail"})
      setSensitive(name, false);
  }
  // Expression mode locks the choice at single time, because changeSel makes BNewExpr live only
  // for that choice.
  if (controller_.expressionMode()) {
    setSensitive("BNewVar", false);
    setSensitive("SelTime", false);
    setLabel("BNewExpr", mnemonicLabel("Add to ^Expr."));
    ui.BNewExpr->setDefault(true);
  }
}

void SelectVariablePanel::changeSel(QObject*) {
  const int choice = ui.SelTime->whichSelected();
  if (choice < kTimeMaximum || choice > kTimeRange) return;
  const bool single = choice == kTimeSingle, range = choice == kTimeRange;
  for (const char* name : {"MlMin", "MlMax", "ScTimesAvail"}) setSensitive(name, single);
  for (const char* name : {"MlLower", "MlUpper", "MlStep", "NLower", "NUpper", "NNumPoints"})
    setSensitive(name, range);
  // An expression takes one time only, so the expression button is live only for that choice.
  setSensitive("BNewExpr", single);
  update();
}

void SelectVariablePanel::cancel(QObject*) {
  setResult(0);
  hide();
}

bool SelectVariablePanel::singleTimeAccepted() const {
  const ModelLink& model = controller_.study().getModel();
  std::optional<double> time = controller_.typedTime();
  if (!time) {
    // Outputs without time take no time at all: their plain name is used.
    if (model.getTimeMode() != TimeMode::None) return false;
    time = 0.0;
  }
  // Both ends are inclusive: with times 0..10, typing 10 passes and 10.5 fails.
  return model.getMinTime() <= *time && *time <= model.getMaxTime();
}

bool SelectVariablePanel::rangeAccepted() {
  const ModelLink& model = controller_.study().getModel();
  // The fallback 0 only keeps the comparisons defined; a field that does not read as a number
  // still fails the last two tests.
  const double lower = fieldOr(ui.NLower, 0.0), upper = fieldOr(ui.NUpper, 0.0);
  if (upper > model.getMaxTime() || lower < model.getMinTime() || lower > upper ||
      !ui.NLower->number() || !ui.NUpper->number()) {
    errorBox(this, "Wrong bound value", "Error");
    return false;
  }
  // NNumPoints holds the step between times, not a count of points.
  const double step = fieldOr(ui.NNumPoints, 0.0);
  // rangeTimes stops after kMaxRangeTimes + 1 times, so a size above the cap marks too fine a step
  // without building an unbounded list.
  if (step <= 0.0 || !ui.NNumPoints->number() ||
      static_cast<int>(rangeTimes(lower, upper, step).size()) > kMaxRangeTimes) {
    errorBox(this, "Wrong interval value", "Error");
    return false;
  }
  return true;
}

void SelectVariablePanel::newExpr(QObject*) {
  // Only single time has an entry to check here; the button is dead for the other choices.
  if (ui.SelTime->whichSelected() == kTimeSingle && !singleTimeAccepted()) {
    errorBox(this, "Wrong value", "Error");
    return;
  }
  setResult(2);
  hide();
}

void SelectVariablePanel::newVar(QObject*) {
  const int choice = ui.SelTime->whichSelected();
  if (choice == kTimeSingle && !singleTimeAccepted()) {
    errorBox(this, "Wrong value", "Error");
    return;
  }
  if (choice == kTimeRange && !rangeAccepted()) return;
  setResult(1);
  hide();
}

// ---- VariableSelectController ---------------------------------------------------------------

VariableSelectController::VariableSelectController(Configuration& study, int expressionMode,
                                                   QWidget* owner, std::string outputName)
    : expressionMode_(expressionMode), study_(&study), outputName_(std::move(outputName)) {
  panel_ = std::make_unique<SelectVariablePanel>(
      *this, PanelArgs{"SelVar", "Select variable for analysis", std::nullopt, owner});
}

VariableSelectController::~VariableSelectController() = default;

int VariableSelectController::run() {
  panel_->setWindowTitle(toQString("Adding variable " + outputName_));
  panel_->moveToScreen();
  return panel_->showModal();
}

int VariableSelectController::timeChoice() const {
  return panel_->gadget<Selector>("SelTime")->whichSelected();
}

double VariableSelectController::readLowerBound() const {
  return fieldOr(panel_->gadget<NumberField>("NLower"), -1.0);
}

double VariableSelectController::readUpperBound() const {
  return fieldOr(panel_->gadget<NumberField>("NUpper"), -1.0);
}

double VariableSelectController::readStep() const {
  return fieldOr(panel_->gadget<NumberField>("NNumPoints"), -1.0);
}

std::optional<double> VariableSelectController::typedTime() const {
  // The combo text, picked or typed, goes through readTimeText, so leading blanks and one sign are
  // allowed and text after the number is ignored.
  return readTimeText(toStdString(panel_->gadget<QComboBox>("ScTimesAvail")->currentText()));
}

double VariableSelectController::readSelectedTime() const {
  const std::optional<double> time = typedTime();
  if (!time) return -1.0;
  const ModelLink& model = study_->getModel();
  // Uses the same inclusive test as singleTimeAccepted, but an empty or unreadable text gives -1
  // here instead of passing as 0.
  if (!(model.getMinTime() <= *time && *time <= model.getMaxTime())) return -1.0;
  return *time;
}

}  // namespace pyxtar
