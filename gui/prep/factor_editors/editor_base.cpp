/*
 * Implements the shared controller base of the twelve factor editors: a per-kind table of panel
 * and inspector descriptions indexed by type id, the name-rule helpers, and EditorController's
 * operations. The controller owns the factor and keeps at most one window. showPanel discards any
 * inspector before building or reusing the edit panel, and showInspector does the reverse; each
 * runs its window modally while state_ is 2 (panel) or 1 (inspector), and 0 otherwise. Before a
 * panel exists, name and note go straight to the factor, with a refused name held in typedName_;
 * afterwards they go through the TName and TNote gadgets.
 */
#include "gui/prep/factor_editors/editor_base.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <ostream>

#include "gui/framework/chart.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/placement.h"
#include "gui/prep/factor_editors/graph_view.h"
#include "gui/prep/inspectors/wrap_note.h"
#include "platform/number_format.h"
#include "prep/factor.h"

namespace pyxtar {

namespace {

// Each row's first field equals its index, which factorKind relies on when it indexes by type id.
// Fields follow FactorKind's order; Constant's minimum size 0,0 means none, and isRandom is 0 only
// for Constant and Relation.
const FactorKind kKinds[] = {
    {0, "NormalFactorController", "DistNormPanel", "PDistNorm", "Normal", "Normal Distribution", 473, 480, 473, 480, 24,
     "Normal distribution (Demo mode)", 1, "InspectorNormPanel", "InspectorNorm", "NormInsp", "Inspector: Normal", 386,
     400},
    {1, "LogNormalFactorController", "DistLogNormPanel", "PDistNorm", "Log Normal", "LogNormal Distribution", 473, 480,
     473, 480, 25, "LogNormal distribution (Demo mode)", 1, "InspectorLogNormPanel", "InspectorNorm", "LogNormInsp",
     "Inspector: LogNormal", 386, 400},
    {2, "UniformFactorController", "DistUnifPanel", "PDistUnif", "Uniform", "UniformDistribution", 473, 500, 473, 500,
     26, "Uniform distribution (Demo mode)", 1, "InspectorUnifPanel", "InspectorUnif", "UniformInsp",
     "Inspector: Uniform", 386, 458},
    {3, "LogUniformFactorController", "DistLogUnifPanel", "PDistUnif", "LogUniform", "LogUniformDistribution", 473, 500,
     473, 480, 27, "LogUniform distribution (Demo mode)", 1, "InspectorLogUnifPanel", "InspectorUnif",
     "LogUniformInsp", "Inspector: LogUniform", 386, 458},
    {4, "WeibullFactorController", "DistWeibPanel", "PDistWeib", "Weibull", "Weibull Distribution", 473, 480, 473, 480,
     28, "Weibull distribution (Demo mode)", 1, "InspectorWeibPanel", "InspectorWeib", "WeibInsp",
     "Inspector: Weibull", 386, 421},
    {5, "ConstantFactorController", "ConstantPanel", "PConstant", "Constant", "Constant", 473, 240, 0, 0, 29,
     "Constant (Demo mode)", 0, "InspectorConstPanel", "InspectorConst", "ConstInsp", "Inspector: Constant", 386, 181},
    {6, "ExponentialFactorController", "DistExpPanel", "PDistExp", "Expo", "Exponential Distribution", 473, 480, 473,
     480, 30, "Exponential distribution (Demo mode)", 1, "InspectorExpPanel", "InspectorExp", "ExpInsp",
     "Inspector: Exponential", 386, 400},
    {7, "GammaFactorController", "DistGammaPanel", "PDistGamma", "Gamma", "Gamma Distribution", 473, 480, 473, 480, 31,
     "Gamma distribution (Demo mode)", 1, "InspectorGammaPanel", "InspectorGamma", "GammaInsp", "Inspector: Gamma",
     386, 421},
    {8, "BetaFactorController", "DistBetaPanel", "PDistBeta", "Beta", "BetaDistribution", 473, 480, 473, 480, 32,
     "Beta distribution (Demo mode)", 1, "InspectorBetaPanel", "InspectorBeta", "BetaInsp", "Inspector: Beta", 384,
     362},
    {9, "TriangularFactorController", "DistTriangPanel", "PDistTriang", "Triangular", "Triangular Distribution", 473,
     480, 473, 480, 33, "Triangular distribution (Demo mode)", 1, "InspectorTriangPanel", "InspectorTriang",
     "TriangInsp", "Inspector: Triangular", 386, 400},
    {10, "RelationFactorController", "RelationPanel", "PRelation", "Relation", "Relation", 473, 430, 473, 430, 34,
     "Relation (Demo mode)", 0, "InspectorRelatPanel", "InspectorRelat", "Relation", "Inspector: Relation", 386, 217},
    {11, "DiscreteFactorController", "DistDiscPanel", "PDistDisc", "Discrete", "Discrete Distribution", 473, 500, 473,
     500, 26, "Discrete distribution (Demo mode)", 1, "InspectorDiscPanel", "InspectorDisc", "DiscreteInsp",
     "Inspector: Discrete", 386, 458},
};

}  // namespace

const FactorKind* factorKind(int typeId) {
  // The bounds match the table's twelve rows, so any other id answers null instead of reading past
  // the array.
  if (typeId < 0 || typeId > 11) return nullptr;
  return &kKinds[typeId];
}

// Only the space character is trimmed, so tabs and other white space stay in the text; for
// example, "  ab c " becomes "ab c".
std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// The answer is the trimmed name, so "  x1 " is stored as "x1", not as typed.
std::optional<std::string> acceptedFactorName(std::string_view text) {
  std::string name = trimBlanks(text);
  if (!isValidFactorName(name)) return std::nullopt;
  return name;
}

// The long-name messages spell out "19", so changing the limit must also change their wording.
static_assert(kMaxFactorNameLength == 19, "the long-name messages state the limit");

// The length is measured after trimming, so surrounding blanks never make a name too long.
bool factorNameTooLong(std::string_view text) {
  const std::string name = trimBlanks(text);
  // Characters, not bytes: continuation bytes of UTF-8 are not counted.
  const auto characters = std::count_if(name.begin(), name.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  // Example: a name of 18 ASCII letters plus "é" (two bytes, 0xC3 0xA9) is 20 bytes but 19
  // characters, so it is not too long.
  return characters > kMaxFactorNameLength;
}

// The choice depends on length alone: an over-long name gets the long message even when it also
// breaks the character rule.
const char* nameRefusal(std::string_view text, const char* message, const char* longMessage) {
  return factorNameTooLong(text) ? longMessage : message;
}

// While the box is up, the panel's boxUp flag makes EditPanel::cancel ignore the close box.
// Without a panel, the box is shown with no flag to set.
void panelErrorBox(EditorController& controller, std::string_view message, std::string_view title,
                   Placement placement) {
  EditPanelState* state = controller.panelState();
  if (state != nullptr) state->boxUp = 1;
  errorBox(controller.panel(), message, title, placement);
  if (state != nullptr) state->boxUp = 0;
}

// kind_ refers into the static table, so the reference stays valid as long as the controller does.
EditorController::EditorController(int typeId, std::unique_ptr<Factor> factor, const FactorControllerArgs& args)
    : FactorController(factorKind(typeId)->isRandom), factor_(std::move(factor)), kind_(*factorKind(typeId)),
      args_(args) {}

// The windows are destroyed explicitly, panel first, while factor_, kind_ and args_ are still
// alive; otherwise members would go in reverse declaration order, inspector_ first.
EditorController::~EditorController() {
  panel_.reset();
  inspector_.reset();
}

std::unique_ptr<Factor> EditorController::cloneFactor() const { return factor_->clone(); }

// With a panel, this is the combo's current index, which can differ from the kind once the user
// picks another distribution.
int EditorController::getDistType() const {
  if (!panel_) return kind_.typeId;
  return combo("ODistType")->currentIndex();
}

std::string EditorController::getName() const {
  // A refused name kept in typedName_ takes precedence, so text typed under another kind is not
  // lost.
  if (!panel_) return typedName_ ? *typedName_ : factor_->getName();
  return lineEdit("TName")->text().toStdString();
}

std::string EditorController::getNote() const {
  if (!panel_) return factor_->getNote();
  return lineEdit("TNote")->text().toStdString();
}

int EditorController::panelResult() const { return panel_ ? panel_->result() : 0; }

// Only a factor of the same type id is taken; otherwise the answer is null and the current factor
// stays. The argument is cloned, so the caller keeps ownership, and the int parameter is ignored.
Factor* EditorController::replaceFactor(const Factor* factor, int) {
  if (factor == nullptr || factor->getTypeId() != kind_.typeId) return nullptr;
  factor_ = factor->clone();
  typedName_.reset();
  return factor_.get();
}

void EditorController::print(std::ostream& out) const { out << *factor_; }

void EditorController::setName(const std::string& text) {
  if (panel_) {
    lineEdit("TName")->setText(QString::fromStdString(text));
    return;
  }
  // Before the panel exists (a name typed under another kind): a name that the rule accepts once
  // its blanks are trimmed goes into the factor; any other text waits for the name field, where
  // ok refuses it with the rule's message.
  if (std::optional<std::string> name = acceptedFactorName(text)) {
    factor_->setName(*name);
    typedName_.reset();
  } else {
    // The raw, untrimmed text is kept, so the name field later shows exactly what was typed.
    typedName_ = text;
  }
}

void EditorController::setNote(const std::string& text) {
  if (panel_)
    lineEdit("TNote")->setText(QString::fromStdString(text));
  else
    factor_->setNote(text);
}

// The panel is built only once through the kind's makePanel, then reused. The answer is the
// panel's result word: 0 for cancel, 1 for ok, 2 when another kind was chosen.
int EditorController::showPanel() {
  if (inspector_) {
    inspector_->hide();
    inspector_.reset();
  }
  if (!panel_) {
    PanelArgs args;
    args.name = kind_.panelName;
    args.title = kind_.title;
    args.geometry = QRect(0, 0, kind_.width, kind_.height);
    args.transientFor = args_.parentView;
    makePanel(args);
  }
  // Other kinds fill their panel only when it is built, so edits left in a reused panel survive
  // between shows.
  if (fillsPanelOnShow()) fillPanel();
  moveToScreenEdge(panel_.get(), Qt::AlignRight, 100);
  state_ = 2;
  const int result = panel_->showModal();
  state_ = 0;
  return result;
}

void EditorController::showInspector() {
  // panelState_ points into the panel that buildPanel made, so it must be cleared with it;
  // drawGraph then returns early.
  if (panel_) {
    panel_->hide();
    panel_.reset();
    panelState_ = nullptr;
  }
  if (!inspector_) {
    PanelArgs args;
    args.name = kind_.inspectorName;
    args.title = kind_.inspectorTitle;
    args.geometry = QRect(0, 0, kind_.inspectorWidth, kind_.inspectorHeight);
    args.transientFor = args_.parentView;
    inspector_ = makeInspector(args);
    Panel* window = inspector_.get();
    // The close box runs the window's "dismiss" callback rather than just hiding it.
    window->setCloseBox([window] { window->runCallback("dismiss"); });
    window->setFixedSize(kind_.inspectorWidth, kind_.inspectorHeight);
    // showFactor runs only when the inspector is freshly built, so its graph is computed once per
    // window.
    showFactor();
  }
  if (fillsInspectorOnShow()) fillInspector();
  moveToScreen(inspector_.get());
  state_ = 1;
  inspector_->showModal();
  state_ = 0;
}

void EditorController::fillInspector() {
  if (!inspector_) return;
  inspector_->setLabel("LaName", factor_->getName());
  // Unlike showFactor, the note is set here without wrapNote's 27-column wrapping, and the labels
  // are requested with refill true.
  if (auto* note = inspector_->gadget<MultiLineText>("TeNote")) note->setText(factor_->getNote());
  for (const auto& [name, text] : inspectorLabels(true)) inspector_->setLabel(name, text);
}

void EditorController::showFactor() {
  inspector_->setLabel("LaName", factor_->getName());
  if (auto* note = inspector_->gadget<MultiLineText>("TeNote")) note->setText(wrapNote(factor_->getNote(), 27));
  for (const auto& [name, text] : inspectorLabels(false)) inspector_->setLabel(name, text);
  if (auto* area = inspector_->gadget<ChartArea>("boundGraph")) {
    GraphModel model = graphModel(GraphOccasion::Inspector);
    // Only Discrete places the warning over the inspector; other kinds pass no parent.
    if (!model.shown) warningBox(kind_.typeId == kDiscreteFactor ? inspector_.get() : nullptr, kGraphWarning);
    auto* view = new GraphView(area);
    view->show(std::move(model));
  }
}

GraphModel EditorController::graphModel(GraphOccasion occasion) const { return computeGraph(*factor_, occasion); }

void EditorController::drawGraph(GraphOccasion occasion) {
  // Kinds without a graph leave graph null, so they draw nothing and raise no warning.
  if (panelState_ == nullptr || panelState_->graph == nullptr) return;
  GraphModel model = graphModel(occasion);
  // A model that cannot be shown is still passed to the view, which then draws its empty axes
  // after the warning.
  if (!model.shown) {
    panelState_->boxUp = 1;
    warningBox(panel_.get(), kGraphWarning);
    panelState_->boxUp = 0;
  }
  panelState_->graph->show(std::move(model));
  panel_->update();
}

QLineEdit* EditorController::lineEdit(const char* name) const { return panel_->gadget<QLineEdit>(name); }
QComboBox* EditorController::combo(const char* name) const { return panel_->gadget<QComboBox>(name); }

void EditorController::setField(const char* name, double value) {
  // A missing gadget is skipped silently; formatRoundTrip text is meant to read back as the same
  // double.
  if (auto* field = panel_->gadget<NumberField>(name)) field->setText(QString::fromStdString(formatRoundTrip(value)));
}

void EditorController::fillNameAndNote() {
  // typedName_ is shown once and then dropped, so later fills use the factor's own name.
  lineEdit("TName")->setText(QString::fromStdString(typedName_ ? *typedName_ : factor_->getName()));
  typedName_.reset();
  lineEdit("TNote")->setText(QString::fromStdString(factor_->getNote()));
}

bool EditorController::takeNameAndNote(Report report) {
  const std::string typed = lineEdit("TName")->text().toStdString();
  std::optional<std::string> name = acceptedFactorName(typed);
  // On refusal, neither name nor note reaches the factor; the note is stored only after the name
  // is accepted.
  if (!name) {
    refuse(nameRefusal(typed), report);
    return false;
  }
  factor_->setName(*name);
  factor_->setNote(lineEdit("TNote")->text().toStdString());
  return true;
}

std::optional<double> EditorController::field(const char* name, const char* message, Report report) {
  auto* gadget = panel_->gadget<NumberField>(name);
  std::optional<double> value = gadget ? gadget->number() : std::nullopt;
  // A missing gadget, unreadable text, NaN and infinity all lead to the same refusal message.
  if (!value || !std::isfinite(*value)) {
    refuse(message, report);
    return std::nullopt;
  }
  return value;
}

// The answer 0 lets a kind's readPanel write `return refuse(...)`. A box has no parent, while a
// message goes both to the message output and to the panel's label.
int EditorController::refuse(const std::string& text, Report report) {
  if (report == Report::Box) {
    errorBox(nullptr, text, "Error");
  } else {
    writeMessage(text);
    setMessageLabel(text);
  }
  return 0;
}

int EditorController::accepted() {
  setMessageLabel("");
  return 1;
}

void EditorController::setMessageLabel(const std::string& text) {
  // Panels without a labMessage gadget simply show no message.
  if (panel_ && panel_->gadget<QLabel>("labMessage")) panel_->setLabel("labMessage", text);
}

}  // namespace pyxtar
