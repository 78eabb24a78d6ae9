/*
 * Implements the editor controllers for each kind of factor and a factory that picks one by type
 * id. Each controller fills its panel from the factor, reads the panel fields back in a fixed
 * order, and returns 0 at the first refusal after showing a box or message. It also resets the
 * fields to the kind's defaults and supplies the labels or cells its inspector shows. The uniform,
 * log-uniform and discrete kinds share TableController, which moves rows between the "MaValues"
 * matrix gadget and the factor. The relation controller checks a formula by running it with random
 * values assigned to every non-relation factor.
 */
#include "gui/prep/factor_editors/controllers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <algorithm>
#include <functional>

#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/prep/factor_editors/editor_panels.h"
#include "gui/prep/inspectors/generated_inspectors.h"
#include "gui/prep/inspectors/wrap_note.h"
#include "numerics/expression.h"
#include "numerics/program_names.h"
#include "numerics/random.h"
#include "numerics/symbol_table.h"
#include "platform/number_format.h"
#include "prep/factor_list.h"

namespace pyxtar {

namespace {

// Three significant digits with a printf-style format, so large or small values may switch to
// exponent form; f3f always gives three decimals.
std::string f3g(double v) { return formatNumber("%.3g", v); }
std::string f3f(double v) { return formatNumber("%.3f", v); }
// Joins both bounds with three decimals each; e.g. (0.001, 0.999) gives "0.001 - 0.999".
std::string truncations(double left, double right) { return f3f(left) + " - " + f3f(right); }
// Callers pass rows counted from 1; e.g. (2, "Weight value error") gives "Row 2: Weight value
// error".
std::string rowMessage(int row, const std::string& text) { return "Row " + std::to_string(row) + ": " + text; }

}  // namespace

// ---- Constant ---------------------------------------------------------------------------------

ConstantFactorController::ConstantFactorController(const FactorControllerArgs& args)
    : KindController(kConstantFactor, args) {}

void ConstantFactorController::makePanel(const PanelArgs& args) { buildPanel<ConstantPanel>(args); }

std::unique_ptr<Panel> ConstantFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorConstPanel>(args);
}

void ConstantFactorController::fillPanel() {
  // Nothing is filled until the panel has been built.
  if (!panel()) return;
  fillNameAndNote();
  setField("NValue", factor().getValue());
  panel()->update();
}

int ConstantFactorController::readPanel() {
  // Cleared on every read, so okRefused reports a name only when the latest read failed on it.
  nameRefused_ = false;
  std::optional<std::string> name = acceptedFactorName(lineEdit("TName")->text().toStdString());
  // A refused name returns 0 without a box; okRefused shows the refusal later.
  if (!name) {
    nameRefused_ = true;
    return 0;
  }
  // A missing gadget, unreadable text, infinity and NaN all end in the same box.
  auto* value = panel()->gadget<NumberField>("NValue");
  std::optional<double> number = value ? value->number() : std::nullopt;
  if (!number || !std::isfinite(*number)) {
    panelErrorBox(*this, "Value out of range!", "Error");
    return 0;
  }
  // Name, note and value are written only after both checks pass, so a refusal leaves the factor
  // unchanged.
  factor().setName(*name);
  factor().setNote(lineEdit("TNote")->text().toStdString());
  factor().setValue(*number);
  return 1;
}

void ConstantFactorController::okRefused() {
  // Only name refusals are shown here, because a bad value already showed its own box inside
  // readPanel.
  if (nameRefused_)
    panelErrorBox(*this,
                  nameRefusal(lineEdit("TName")->text().toStdString(), kConstantNameMessage, kConstantLongNameMessage),
                  kEmptyNameTitle);
}

void ConstantFactorController::resetPanel() {
  // The note field is not touched by a reset.
  lineEdit("TName")->setText("nonameConstant");
  setField("NValue", 1);
}

// ---- Normal -----------------------------------------------------------------------------------

NormalFactorController::NormalFactorController(const FactorControllerArgs& args)
    : KindController(kNormalFactor, args) {}

void NormalFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistNormPanel>(args);
}

std::unique_ptr<Panel> NormalFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorNormPanel>(args);
}

void NormalFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NMean", factor().getMeanParameter());
  setField("NStdDeviation", factor().getStandardDeviationParameter());
  setField("NLeftTrunc", factor().getLeftTruncation());
  setField("NRightTrunc", factor().getRightTruncation());
}

// Steps run in order: name and note, mean, standard deviation, truncations. Values set before a
// later refusal stay on the factor; e.g. a good mean with a bad deviation leaves the new mean set.
int NormalFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  NormalFactor& f = factor();
  std::optional<double> mean = field("NMean", "Mean value out of range!", Report::Box);
  if (!mean) return 0;
  f.setMean(*mean);
  std::optional<double> sd = field("NStdDeviation", "Standard deviation value out of range!", Report::Box);
  if (!sd) return 0;
  // The factor judges the deviation itself, and its error text becomes the box.
  if (!f.setStandardDeviation(*sd)) return refuse(f.getErrorText(), Report::Box);
  std::optional<double> left = field("NLeftTrunc", "Left Truncation value out of range!", Report::Box);
  if (!left) return 0;
  std::optional<double> right = field("NRightTrunc", "Right Truncation value out of range!", Report::Box);
  if (!right) return 0;
  // Both bounds are read before either is set, so the factor checks them as a pair.
  if (!f.setTruncations(*left, *right)) return refuse(f.getErrorText(), Report::Box);
  return accepted();
}

void NormalFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameNorm");
  setField("NMean", 0);
  setField("NStdDeviation", 1);
  setField("NLeftTrunc", 0.001);
  setField("NRightTrunc", 0.999);
}

// The refill flag is ignored; the labels show getMean and getStandardDeviation, not the parameter
// getters the panel uses.
std::vector<std::pair<std::string, std::string>> NormalFactorController::inspectorLabels(bool) const {
  const NormalFactor& f = factor();
  return {{"MlMean", f3g(f.getMean())},
          {"MlStdDeviation", f3g(f.getStandardDeviation())},
          {"MlTruncation", truncations(f.getLeftTruncation(), f.getRightTruncation())}};
}

// ---- LogNormal --------------------------------------------------------------------------------

LogNormalFactorController::LogNormalFactorController(const FactorControllerArgs& args)
    : EditorController(kLogNormalFactor, std::make_unique<LogNormalFactor>(), args) {}

void LogNormalFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistLogNormPanel>(args);
}

std::unique_ptr<Panel> LogNormalFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorLogNormPanel>(args);
}

void LogNormalFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NMean", factor().getMeanParameter());
  setField("NStdDeviation", factor().getStandardDeviationParameter());
  setField("NLeftTrunc", factor().getLeftTruncation());
  setField("NRightTrunc", factor().getRightTruncation());
}

// The same steps as the normal kind, but refusals go out as messages and factor errors gain an
// "Error: " prefix.
int LogNormalFactorController::readPanel() {
  if (!takeNameAndNote(Report::Message)) return 0;
  LogNormalFactor& f = factor();
  std::optional<double> mean = field("NMean", "Mean value out of range!", Report::Message);
  if (!mean) return 0;
  f.setMean(*mean);
  std::optional<double> sd = field("NStdDeviation", "Standard deviation value out of range!", Report::Message);
  if (!sd) return 0;
  if (!f.setStandardDeviation(*sd)) return refuse("Error: " + f.getErrorText(), Report::Message);
  std::optional<double> left = field("NLeftTrunc", "Left Truncation value out of range!", Report::Message);
  if (!left) return 0;
  std::optional<double> right = field("NRightTrunc", "Right Truncation value out of range!", Report::Message);
  if (!right) return 0;
  if (!f.setTruncations(*left, *right)) return refuse("Error: " + f.getErrorText(), Report::Message);
  return accepted();
}

void LogNormalFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameLogNorm");
  setField("NMean", 0);
  setField("NStdDeviation", 1);
  setField("NLeftTrunc", 0.001);
  setField("NRightTrunc", 0.999);
}

std::vector<std::pair<std::string, std::string>> LogNormalFactorController::inspectorLabels(bool refill) const {
  const LogNormalFactor& f = factor();
  std::vector<std::pair<std::string, std::string>> labels = {
      {"MlMean", f3g(f.getMean())},
      {"MlStdDeviation", f3g(f.getStandardDeviation())},
      {"MlTruncation", truncations(f.getLeftTruncation(), f.getRightTruncation())}};
  // The distribution and type labels are added only on a first fill, not on a refill.
  if (!refill) {
    labels.push_back({"LaDist", "LogNormal"});
    labels.push_back({"LaFactorType", "LogNormal"});
  }
  return labels;
}

// ---- Beta -------------------------------------------------------------------------------------

BetaFactorController::BetaFactorController(const FactorControllerArgs& args) : KindController(kBetaFactor, args) {}

void BetaFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistBetaPanel>(args);
}

std::unique_ptr<Panel> BetaFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorBetaPanel>(args);
}

void BetaFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NAlfa", factor().getAlfa());
  setField("NBeta", factor().getBeta());
  setField("NA", factor().getA());
  setField("NB", factor().getB());
}

int BetaFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  BetaFactor& f = factor();
  std::optional<double> alfa = field("NAlfa", "Alfa value out of range!", Report::Box);
  if (!alfa) return 0;
  // The negated test refuses zero and NaN as well as negative values.
  if (!(*alfa > 0)) {
    f.setErrorText("Wrong negative value assigned to Alfa");
    return refuse(f.getErrorText(), Report::Box);
  }
  f.setAlfa(*alfa);
  std::optional<double> beta = field("NBeta", "Beta value out of range!", Report::Box);
  if (!beta) return 0;
  if (!(*beta > 0)) {
    f.setErrorText("Wrong negative value assigned to Beta");
    return refuse(f.getErrorText(), Report::Box);
  }
  f.setBeta(*beta);
  std::optional<double> a = field("NA", "Left bound value out of range!", Report::Box);
  if (!a) return 0;
  std::optional<double> b = field("NB", "Right bound value out of range!", Report::Box);
  if (!b) return 0;
  // b must be strictly greater than a; e.g. a = 1 and b = 1 is refused.
  if (!(*b > *a)) {
    f.setErrorText("Negative or null definition interval: check a and b");
    return refuse(f.getErrorText(), Report::Box);
  }
  // Alfa and beta were already set above; they are passed again so all four parameters go in
  // together.
  f.setParameters(f.getAlfa(), f.getBeta(), *a, *b);
  return accepted();
}

void BetaFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameBeta");
  setField("NAlfa", 2);
  setField("NBeta", 2);
  setField("NA", 0);
  setField("NB", 1);
}

std::vector<std::pair<std::string, std::string>> BetaFactorController::inspectorLabels(bool) const {
  const BetaFactor& f = factor();
  return {{"MlAlfa", f3g(f.getAlfa())}, {"MlBeta", f3g(f.getBeta())}, {"MlA", f3g(f.getA())}, {"MlB", f3g(f.getB())}};
}

// ---- Triangular -------------------------------------------------------------------------------

TriangularFactorController::TriangularFactorController(const FactorControllerArgs& args)
    : KindController(kTriangularFactor, args) {}

void TriangularFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistTriangPanel>(args);
}

std::unique_ptr<Panel> TriangularFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorTriangPanel>(args);
}

void TriangularFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  // The panel fields map NAlfa to A, NBeta to C and NGamma to B, and readPanel reads them back in
  // the same mapping.
  setField("NAlfa", factor().getA());
  setField("NBeta", factor().getC());
  setField("NGamma", factor().getB());
}

int TriangularFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  TriangularFactor& f = factor();
  std::optional<double> a = field("NAlfa", "Alfa value out of range!", Report::Box);
  if (!a) return 0;
  std::optional<double> c = field("NBeta", "Beta value out of range!", Report::Box);
  if (!c) return 0;
  std::optional<double> b = field("NGamma", "Gamma value out of range!", Report::Box);
  if (!b) return 0;
  // The order must be strict, a < c < b. The defaults 0, 1, 2 pass; 0, 0, 2 is refused. Unlike the
  // other refusals here, this one is reported as a message.
  if (!(*a < *c && *c < *b)) {
    f.setErrorText("Wrong values assigned to the distribution definition interval: check alfa beta and gamma");
    return refuse(f.getErrorText(), Report::Message);
  }
  f.setParameters(*a, *c, *b);
  return accepted();
}

void TriangularFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameTriang");
  setField("NAlfa", 0);
  setField("NBeta", 1);
  setField("NGamma", 2);
}

std::vector<std::pair<std::string, std::string>> TriangularFactorController::inspectorLabels(bool) const {
  const TriangularFactor& f = factor();
  return {{"MlAlfa", f3g(f.getA())}, {"MlBeta", f3g(f.getC())}, {"MlGamma", f3g(f.getB())}};
}

// ---- Exponential ------------------------------------------------------------------------------

ExponentialFactorController::ExponentialFactorController(const FactorControllerArgs& args)
    : KindController(kExponentialFactor, args) {}

void ExponentialFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistExpPanel>(args);
}

std::unique_ptr<Panel> ExponentialFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorExpPanel>(args);
}

void ExponentialFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NLambda", factor().getLambda());
  setField("NB", factor().getB());
  setField("NRightTrunc", factor().getRightTruncation());
}

int ExponentialFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  ExponentialFactor& f = factor();
  // Each step reads one field and hands it to a factor setter; a step that fails ends the read,
  // and earlier setters stay applied.
  if (!setterStep("NLambda", "Lambda value out of range!", [&](double v) { return f.setLambda(v); })) return 0;
  if (!setterStep("NB", "b value out of range!", [&](double v) { return f.setB(v); })) return 0;
  if (!setterStep("NRightTrunc", "Right Truncation bound out of range!",
                  [&](double v) { return f.setRightTruncation(v); }))
    return 0;
  return accepted();
}

void ExponentialFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameExpo");
  setField("NLambda", 1);
  setField("NB", 0);
  setField("NRightTrunc", 0.999);
}

std::vector<std::pair<std::string, std::string>> ExponentialFactorController::inspectorLabels(bool) const {
  const ExponentialFactor& f = factor();
  return {{"MlLambda", f3g(f.getLambda())}, {"MlB", f3g(f.getB())}, {"MlTruncation", f3f(f.getRightTruncation())}};
}

// ---- Gamma ------------------------------------------------------------------------------------

GammaFactorController::GammaFactorController(const FactorControllerArgs& args) : KindController(kGammaFactor, args) {}

void GammaFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistGammaPanel>(args);
}

std::unique_ptr<Panel> GammaFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorGammaPanel>(args);
}

void GammaFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NR", factor().getR());
  setField("NLambda", factor().getLambda());
  setField("NB", factor().getB());
  setField("NRightTrunc", factor().getRightTruncation());
}

int GammaFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  GammaFactor& f = factor();
  // Reads R, lambda, b and then the truncation; the reset below sets the same fields in another
  // order, which is harmless because they are independent.
  if (!setterStep("NR", "R value out of range!", [&](double v) { return f.setR(v); })) return 0;
  if (!setterStep("NLambda", "Lambda out of range!", [&](double v) { return f.setLambda(v); })) return 0;
  if (!setterStep("NB", "B value out of range!", [&](double v) { return f.setB(v); })) return 0;
  if (!setterStep("NRightTrunc", "Right truncation bound out of range!",
                  [&](double v) { return f.setRightTruncation(v); }))
    return 0;
  return accepted();
}

void GammaFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameGamma");
  setField("NLambda", 1);
  setField("NB", 0);
  setField("NR", 1);
  setField("NRightTrunc", 0.999);
}

std::vector<std::pair<std::string, std::string>> GammaFactorController::inspectorLabels(bool) const {
  const GammaFactor& f = factor();
  return {{"MlR", f3g(f.getR())},
          {"MlLambda", f3g(f.getLambda())},
          {"MlB", f3g(f.getB())},
          {"MlTruncation", f3f(f.getRightTruncation())}};
}

// ---- Weibull ----------------------------------------------------------------------------------

WeibullFactorController::WeibullFactorController(const FactorControllerArgs& args)
    : KindController(kWeibullFactor, args) {}

void WeibullFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistWeibPanel>(args);
}

std::unique_ptr<Panel> WeibullFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorWeibPanel>(args);
}

void WeibullFactorController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  setField("NB", factor().getB());
  setField("NN", factor().getN());
  setField("NBeta", factor().getBeta());
  setField("NRightTrunc", factor().getRightTruncation());
}

int WeibullFactorController::readPanel() {
  if (!takeNameAndNote(Report::Box)) return 0;
  WeibullFactor& f = factor();
  // NBeta is read before NB and NN, whatever order the panel fills them in.
  if (!setterStep("NBeta", "Beta value out of range!", [&](double v) { return f.setBeta(v); })) return 0;
  if (!setterStep("NB", "B value out of range!", [&](double v) { return f.setB(v); })) return 0;
  if (!setterStep("NN", "N value out of range!", [&](double v) { return f.setN(v); })) return 0;
  if (!setterStep("NRightTrunc", "Right truncation value out of range!",
                  [&](double v) { return f.setRightTruncation(v); }))
    return 0;
  return accepted();
}

void WeibullFactorController::resetPanel() {
  lineEdit("TName")->setText("nonameWeib");
  setField("NB", 0);
  setField("NN", 1);
  setField("NBeta", 1);
  setField("NRightTrunc", 0.999);
}

std::vector<std::pair<std::string, std::string>> WeibullFactorController::inspectorLabels(bool refill) const {
  const WeibullFactor& f = factor();
  // A refill shows three significant digits, other fills three decimals; e.g. 12.3456 gives "12.3"
  // or "12.346". The truncation always uses three decimals.
  auto parameter = [refill](double v) { return refill ? f3g(v) : f3f(v); };
  return {{"MlBeta", parameter(f.getBeta())},
          {"MlN", parameter(f.getN())},
          {"MlB", parameter(f.getB())},
          {"MlTruncation", f3f(f.getRightTruncation())}};
}

// ---- tables -----------------------------------------------------------------------------------

namespace {

// Headed columns that share the table's width, each wide enough for the longest number.
void styleTable(Matrix& matrix, int columns) {
  // Three columns mean interval tables (uniform, log-uniform); any other count gets the two
  // discrete headings.
  if (columns == 3)
    matrix.setColumnHeadings({"Lower bound", "Upper bound", "Weight"});
  else
    matrix.setColumnHeadings({"Value", "Weight"});
  matrix.setFittedColumns(true);
}

}  // namespace

// Null when no panel is built or the panel has no "MaValues" matrix; every table helper checks for
// this.
Matrix* TableController::table() const { return panel() ? panel()->gadget<Matrix>("MaValues") : nullptr; }

void TableController::setRows(const std::vector<std::vector<double>>& rows) {
  Matrix* matrix = table();
  if (matrix == nullptr) return;
  // The matrix keeps at least one row; an empty row list gives one row of zeros, filled at the
  // end.
  const int count = std::max<int>(1, static_cast<int>(rows.size()));
  matrix->reinitialize(columns(), count);
  styleTable(*matrix, columns());
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < columns(); ++c) matrix->setNumber(c, r, rows[r][c], nullptr);
  if (rows.empty())
    for (int c = 0; c < columns(); ++c) matrix->setNumber(c, 0, 0, nullptr);
}

std::vector<std::vector<double>> TableController::rows() const {
  std::vector<std::vector<double>> result;
  Matrix* matrix = table();
  if (matrix == nullptr) return result;
  for (int r = 0; r < matrix->rows(); ++r) {
    std::vector<double> row;
    // A cell that does not read as a number becomes NaN, which the weight tests in the readers
    // then refuse.
    for (int c = 0; c < columns(); ++c) row.push_back(matrix->number(c, r).value_or(std::nan("")));
    result.push_back(std::move(row));
  }
  return result;
}

void TableController::fillPanel() {
  if (!panel()) return;
  fillNameAndNote();
  std::vector<std::vector<double>> rows = factorRows();
  // A factor with no rows yet shows the kind's default rows instead.
  setRows(rows.empty() ? defaultRows() : rows);
}

void TableController::resetPanel() {
  // The name is the default name of a freshly created factor of the same type.
  lineEdit("TName")->setText(QString::fromStdString(createFactor(factor_->getTypeName())->getName()));
  // -1 drops the remembered row selection along with the matrix selection.
  if (panelState()) panelState()->selectedRow = -1;
  if (table()) table()->clearSelection();
  setRows(defaultRows());
}

GraphModel TableController::graphModel(GraphOccasion occasion) const {
  // Outside the inspector, an empty factor is graphed from the default rows so the preview is not
  // blank; the inspector always graphs the factor as it is.
  if (occasion != GraphOccasion::Inspector && factorRows().empty())
    return computeGraph(*factorOf(defaultRows()), occasion);
  return computeGraph(*factor_, occasion);
}

void TableController::showFactor() {
  Panel* window = inspector();
  window->setLabel("LaName", factor_->getName());
  if (auto* note = window->gadget<MultiLineText>("TeNote")) note->setText(wrapNote(factor_->getNote(), 27));
  if (auto* matrix = window->gadget<Matrix>("MaValues")) {
    std::vector<std::vector<double>> rows = factorRows();
    // Sized to the exact row count (zero is allowed here, unlike setRows), with read-only cells
    // that show up to ten significant digits.
    matrix->reinitialize(columns(), static_cast<int>(rows.size()));
    styleTable(*matrix, columns());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      for (int c = 0; c < columns(); ++c) {
        matrix->setNumber(c, r, rows[r][c], "%.10g");
        matrix->setCellEditable(c, r, false);
      }
  }
  EditorController::showFactor();
}

namespace {

// Each row's weight must lie in (0, 1], then the interval class checks the bounds and the factor
// accepts the interval. After every row passes, the factor checks the weights as a whole. E.g. a
// weight of 0 in the first row gives "Row 1: Weight value error".
template <class IntervalClass>
int readIntervals(TableController& controller, UniformFactor& f, const std::vector<std::vector<double>>& rows,
                  const std::function<int(const std::string&)>& refuse) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    IntervalClass record;
    const double weight = rows[r][2];
    // The negated test also catches NaN from unreadable cells.
    if (!(weight > 0 && weight <= 1)) {
      record.setErrorText("Weight value error");
      return refuse(rowMessage(r + 1, record.getErrorText()));
    }
    record.setWeight(weight);
    if (!record.setBounds(rows[r][0], rows[r][1])) return refuse(rowMessage(r + 1, record.getErrorText()));
    if (!f.addInterval(record)) return refuse(rowMessage(r + 1, f.getErrorText()));
  }
  (void)controller;
  if (!f.checkWeights()) return refuse(f.getErrorText());
  return 1;
}

}  // namespace

UniformFactorController::UniformFactorController(const FactorControllerArgs& args)
    : TableController(kUniformFactor, std::make_unique<UniformFactor>(), args) {}

void UniformFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistUnifPanel>(args);
}

std::unique_ptr<Panel> UniformFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorUnifPanel>(args);
}

std::vector<std::vector<double>> UniformFactorController::defaultRows() const { return {{0, 1, 1}}; }

std::vector<std::vector<double>> UniformFactorController::factorRows() const {
  const auto& f = static_cast<const UniformFactor&>(*factor_);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < f.getIntervalCount(); ++i) {
    const Interval& record = *f.getInterval(i);
    rows.push_back({record.getLeft(), record.getRight(), record.getWeight()});
  }
  return rows;
}

int UniformFactorController::readPanel() {
  UniformFactor& f = factor();
  // The intervals are cleared before the name check, so any refusal leaves the factor with only
  // the rows accepted before it.
  f.clearIntervals();
  if (!takeNameAndNote(Report::Box)) return 0;
  auto refuseBox = [this](const std::string& text) { return refuse(text, Report::Box); };
  // Log-uniform controllers inherit this method, so the type id picks the interval class that
  // checks the bounds.
  const int ok = kind().typeId == kLogUniformFactor
                     ? readIntervals<LogInterval>(*this, f, rows(), refuseBox)
                     : readIntervals<Interval>(*this, f, rows(), refuseBox);
  return ok ? accepted() : 0;
}

std::unique_ptr<Factor> UniformFactorController::factorOf(const std::vector<std::vector<double>>& rows) const {
  auto f = std::make_unique<UniformFactor>();
  f->clearIntervals();
  // Built without any checks; only the graph preview of the default rows uses it.
  for (const auto& row : rows) f->addInterval(Interval(row[0], row[1], row[2]));
  return f;
}

void UniformFactorController::noRowSelected() {
  // boxUp is raised only while the warning box is open.
  if (panelState()) panelState()->boxUp = 1;
  warningBox(nullptr, "No row selected");
  if (panelState()) panelState()->boxUp = 0;
}

TableController::Chooser UniformFactorController::saveChooser() const {
  return {1, "Save tabulated uniform values file"};
}
TableController::Chooser UniformFactorController::loadChooser() const {
  return {2, "Select tabulated uniform values file"};
}

LogUniformFactorController::LogUniformFactorController(const FactorControllerArgs& args)
    : UniformFactorController(kLogUniformFactor, std::make_unique<LogUniformFactor>(), args) {}

void LogUniformFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistLogUnifPanel>(args);
}

std::unique_ptr<Panel> LogUniformFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorLogUnifPanel>(args);
}

// One interval from 1 to e with full weight.
std::vector<std::vector<double>> LogUniformFactorController::defaultRows() const { return {{1, std::exp(1.0), 1}}; }

std::unique_ptr<Factor> LogUniformFactorController::factorOf(const std::vector<std::vector<double>>& rows) const {
  auto f = std::make_unique<LogUniformFactor>();
  f->clearIntervals();
  for (const auto& row : rows) {
    LogInterval record;
    // The weight is set before the bounds, and failures are not checked, since this factor only
    // feeds the preview graph.
    record.setWeight(row[2]);
    record.setBounds(row[0], row[1]);
    f->addInterval(record);
  }
  return f;
}

void LogUniformFactorController::noRowSelected() {
  if (panelState()) panelState()->boxUp = 1;
  // Unlike the uniform and discrete kinds, the box is given the panel as its parent.
  warningBox(panel(), "   No row selected");
  if (panelState()) panelState()->boxUp = 0;
}

TableController::Chooser LogUniformFactorController::saveChooser() const {
  return {2, "Save tabulated uniform values file"};
}
TableController::Chooser LogUniformFactorController::loadChooser() const {
  return {1, "Select tabulated uniform values file"};
}

void LogUniformFactorController::showFactor() {
  // The base fills the inspector first, then the type label is overwritten.
  TableController::showFactor();
  inspector()->setLabel("LaFactorType", "LogUniform");
}

DiscreteFactorController::DiscreteFactorController(const FactorControllerArgs& args)
    : TableController(kDiscreteFactor, std::make_unique<DiscreteFactor>(), args) {}

void DiscreteFactorController::makePanel(const PanelArgs& args) {
  buildPanelWithGraph<DistDiscPanel>(args);
}

std::unique_ptr<Panel> DiscreteFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorDiscPanel>(args);
}

// Two points, 0 and 1, with half the weight each.
std::vector<std::vector<double>> DiscreteFactorController::defaultRows() const { return {{0, 0.5}, {1, 0.5}}; }

std::vector<std::vector<double>> DiscreteFactorController::factorRows() const {
  const auto& f = static_cast<const DiscreteFactor&>(*factor_);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < f.getPointCount(); ++i) rows.push_back({f.getPoint(i)->getLeft(), f.getPoint(i)->getWeight()});
  return rows;
}

int DiscreteFactorController::readPanel() {
  DiscreteFactor& f = factor();
  f.clearPoints();
  if (!takeNameAndNote(Report::Box)) return 0;
  const std::vector<std::vector<double>> table = rows();
  for (int r = 0; r < static_cast<int>(table.size()); ++r) {
    Interval point;
    const double weight = table[r][1];
    if (!(weight > 0 && weight <= 1)) {
      point.setErrorText("Weight value error");
      return refuse(rowMessage(r + 1, point.getErrorText()), Report::Box);
    }
    point.setWeight(weight);
    // A point is stored as the interval [x, x + 1]; e.g. 3 becomes [3, 4], and factorRows reads
    // back only the left end.
    if (!point.setBounds(table[r][0], table[r][0] + 1))
      return refuse(rowMessage(r + 1, point.getErrorText()), Report::Box);
    if (!f.addPoint(point)) return refuse(rowMessage(r + 1, f.getErrorText()), Report::Box);
  }
  // The rows are checked one by one first, then the weights of all points together.
  if (!f.checkWeights()) return refuse(f.getErrorText(), Report::Box);
  return accepted();
}

std::unique_ptr<Factor> DiscreteFactorController::factorOf(const std::vector<std::vector<double>>& rows) const {
  auto f = std::make_unique<DiscreteFactor>();
  f->clearPoints();
  // Uses the same [x, x + 1] encoding as readPanel, without checks.
  for (const auto& row : rows) f->addPoint(Interval(row[0], row[0] + 1, row[1]));
  return f;
}

void DiscreteFactorController::noRowSelected() {
  if (panelState()) panelState()->boxUp = 1;
  warningBox(nullptr, "No row selected");
  if (panelState()) panelState()->boxUp = 0;
}

TableController::Chooser DiscreteFactorController::saveChooser() const {
  return {1, "Save tabulated discrete values file"};
}
TableController::Chooser DiscreteFactorController::loadChooser() const {
  return {2, "Select tabulated discrete values file"};
}

// ---- Relation ---------------------------------------------------------------------------------

RelationFactorController::RelationFactorController(const FactorList* factors, const FactorControllerArgs& args)
    : KindController(kRelationFactor, args) {
  // The candidates are the names of every non-relation factor; without a list there are none, so
  // any name used in a formula is refused.
  if (factors == nullptr) return;
  for (int i = 0; i < factors->size(); ++i)
    if (!factors->isRelation(i)) candidates_.push_back(factors->getFactor(i)->getName());
}

void RelationFactorController::makePanel(const PanelArgs& args) { buildPanel<RelationPanel>(args); }

std::unique_ptr<Panel> RelationFactorController::makeInspector(const PanelArgs& args) {
  return std::make_unique<InspectorRelatPanel>(args);
}

void RelationFactorController::fillPanel() {
  auto* panel = dynamic_cast<RelationPanel*>(this->panel());
  if (panel == nullptr) return;
  fillNameAndNote();
  auto* text = panel->gadget<MultiLineText>("TeRelation");
  text->setText(factor().getExpression());
  // Places the cursor at the end of the first line of the formula.
  text->setCursorAt(0, static_cast<int>(text->line(0).size()));
  text->setFocus();
}

// Returns 0 on any refusal. formulaProblem_ holds text only for the extra-statement case, and the
// factor is changed only once every check passes.
int RelationFactorController::validateRelation(const std::string& expression) {
  // The factor's value is the formula's: a second statement would be computed and thrown away.
  formulaProblem_ = extraStatementProblem(expression);
  if (!formulaProblem_.empty()) return 0;
  std::string program = expression;
  // Cleared so that the loop below sees only the names this trial program defines.
  symbolTable().clear();
  for (const std::string& name : candidates_) {
    // Each candidate gets a random value, prepended as its own statement; e.g. candidates A, B
    // give "B = ...;\nA = ...;\n" followed by the formula.
    std::string number = formatNumber("%g", quickRandom());
    program = name + " = " + number + ";\n" + program;
  }
  // A zero divisor at the drawn values says nothing about the formula.
  if (checkProgram(program) != 0) return 0;
  for (int i = 0; i < symbolTable().count(); ++i) {
    const std::string& name = symbolTable().entry(i).name;
    // Every name left in the table must be a candidate, so an unknown or new variable in the
    // formula is refused.
    if (std::find(candidates_.begin(), candidates_.end(), name) == candidates_.end()) return 0;
  }
  if (!factor().setExpression(expression)) return 0;
  // Without a panel, only the expression is stored; name and note stay as they are.
  if (panel() == nullptr) return 1;
  const std::string typed = lineEdit("TName")->text().toStdString();
  std::optional<std::string> name = acceptedFactorName(typed);
  if (!name) {
    // A refused name shows its box here, with no parent, and the new expression is already set on
    // the factor.
    errorBox(nullptr, nameRefusal(typed), "Error");
    return 0;
  }
  factor().setName(*name);
  factor().setNote(lineEdit("TNote")->text().toStdString());
  return 1;
}

void RelationFactorController::showFactor() {
  EditorController::showFactor();
  // The inspector's relation text is set only when that gadget exists.
  if (auto* text = inspector()->gadget<MultiLineText>("TeRelation")) text->setText(factor().getExpression());
}

void RelationFactorController::fillInspector() {
  EditorController::fillInspector();
  if (inspector())
    if (auto* text = inspector()->gadget<MultiLineText>("TeRelation")) text->setText(factor().getExpression());
}

// ---- factory ----------------------------------------------------------------------------------

std::unique_ptr<FactorController> createFactorController(int typeId, const FactorControllerArgs& args) {
  // An unknown type id gives nullptr, so callers must check the result; the relation controller
  // also receives the factor list to collect its candidates.
  switch (typeId) {
    case kNormalFactor: return std::make_unique<NormalFactorController>(args);
    case kLogNormalFactor: return std::make_unique<LogNormalFactorController>(args);
    case kUniformFactor: return std::make_unique<UniformFactorController>(args);
    case kLogUniformFactor: return std::make_unique<LogUniformFactorController>(args);
    case kWeibullFactor: return std::make_unique<WeibullFactorController>(args);
    case kConstantFactor: return std::make_unique<ConstantFactorController>(args);
    case kExponentialFactor: return std::make_unique<ExponentialFactorController>(args);
    case kGammaFactor: return std::make_unique<GammaFactorController>(args);
    case kBetaFactor: return std::make_unique<BetaFactorController>(args);
    case kTriangularFactor: return std::make_unique<TriangularFactorController>(args);
    case kRelationFactor: return std::make_unique<RelationFactorController>(args.factors, args);
    case kDiscreteFactor: return std::make_unique<DiscreteFactorController>(args);
    default: return nullptr;
  }
}

}  // namespace pyxtar
