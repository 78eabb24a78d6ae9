/*
 * Keeps the factor list that the input factors window edits, and carries out that window's
 * commands. New and modified factors go through editFactor, which runs the editor returned by
 * factorControllers in a loop until the user cancels or confirms a result that passes the name,
 * correlation and Relation checks. modifyFactor takes the factor out of the list for the edit, so
 * those checks never meet the factor itself, and then puts it back with its node, correlation row
 * and Stein sample in place. Commands that change the list set modified_; load, save and clear
 * reset it to 0.
 */
#include "gui/prep/factors/input_factors_controller.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/framework/placement.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "prep/factor.h"
#include "prep/relation_factor.h"
#include "platform/plain_files.h"

#include <fstream>

namespace pyxtar {
namespace {

// The number in the next proposed default name: one variable for every controller of the process,
// raised by newFactor only when the user keeps the proposed name.
unsigned counter = 1;

constexpr const char* kPlaceholderRefusal =
    "   Factors of imported samples cannot be edited or inspected";

}  // namespace

unsigned nonameCounter() { return counter; }
void resetNonameCounter() { counter = 1; }

InputFactorsController::InputFactorsController(QWidget* parent, int demo) : demo_(demo) {
  panel_ = std::make_unique<InputFactorsPanel>(
      *this, PanelArgs{"InputFactors", "Input Factors Selection", std::nullopt, parent});
  panel_->moveToScreen();
}

InputFactorsController::InputFactorsController(const FactorList& source, QWidget* parent, int demo)
    : InputFactorsController(parent, demo) {
  factors_ = source;
}

// The panel holds a reference to this controller and its list, so it is destroyed here, while the
// rest of the object still exists.
InputFactorsController::~InputFactorsController() { panel_.reset(); }

int InputFactorsController::run() {
  panel_->fillTable();
  moveToScreenEdge(panel_.get(), Qt::AlignLeft, 50, 0);
  return panel_->showModal();
}

// A dummy factor gets a modal error box while the panel is marked busy; any other type without an
// editor only gets a line on the message output.
void InputFactorsController::refuseWithoutEditor(int type) {
  if (type != kDummyFactor) {
    // A distribution whose editor the program lacks: said on the message output only.
    writeMessage(" the editor of this distribution is not part of the program yet");
    return;
  }
  InputFactorsPanel::BusyMark busy(*panel_);
  errorBox(panel_.get(), kPlaceholderRefusal, "Error", Placement::Mouse);
}

int InputFactorsController::newFactor() {
  if (demo_) return 0;
  std::unique_ptr<Factor> candidate;
  // The new factor starts as a clone of the list's last factor, unless the list is empty or ends
  // with a dummy.
  if (factors_.size() > 0) {
    const Factor* last = factors_.getFactor(factors_.size() - 1);
    // A placeholder of an imported sample has no editor: a new factor starts as a default Normal.
    if (last->getTypeId() != kDummyFactor) candidate = last->clone();
  }
  if (!candidate) candidate = createFactor("Normal");
  // Example: with the counter at 3 the editor opens on "noname3"; if the user confirms under
  // another name, the counter stays at 3 and the next new factor is offered "noname3" again.
  const std::string proposed = "noname" + std::to_string(counter);
  candidate->setName(proposed);
  candidate->setNote("");
  const int result = editFactor(candidate, 0, 0);
  if (result != 1) return result;
  const bool kept = candidate->getName() == proposed;
  // The node is stochastic exactly when the type name is a stochastic one, and it starts with a
  // value of 0.
  auto node = std::make_unique<CorrelationNode>(
      candidate->getName(), isStochasticTypeName(candidate->getTypeName()) ? 1 : 0, 0.0);
  factors_.addFactor(std::move(candidate), std::move(node));
  if (kept) ++counter;
  modified_ = 1;
  return 1;
}

int InputFactorsController::editFactor(std::unique_ptr<Factor>& factor, int correlated,
                                       int updateRelations) {
  // The name and note are kept here between rounds, so a restarted editor shows what the user
  // typed; entryName keeps the name the factor had on entry, for the Relation check and for
  // renaming.
  std::string nameCopy = factor->getName();
  std::string noteCopy = factor->getNote();
  const std::string entryName = nameCopy;
  bool changed = false;
  int result = 0;
  int type = factor->getTypeId();
  std::unique_ptr<FactorController> editor;
  // What the user confirmed in an editor whose OK was then refused: the editor opens again with it.
  std::unique_ptr<Factor> refused;
  // A result of 2, whether from the editor or from a refused check, starts another round with a
  // fresh editor of getDistType; 1 ends the loop with the factor replaced; any other result
  // returns 0 and leaves *factor untouched.
  do {
    editor.reset();
    editor = factorControllers(type, FactorControllerArgs{panel_.get(), demo_, &factors_});
    if (!editor) {
      refuseWithoutEditor(type);
      return 0;
    }
    // The refused copy is used while its type is still current; the original factor is used until
    // something changed; otherwise the new type starts from the editor's own defaults.
    if (refused && refused->getTypeId() == type)
      editor->replaceFactor(refused.get(), 1);
    else if (!changed)
      editor->replaceFactor(factor.get(), 1);
    refused.reset();
    // The name and note typed so far; the editor trims the name or keeps a refused one for its
    // name field.
    editor->setName(nameCopy);
    editor->setNote(noteCopy);
    {
      InputFactorsPanel::BusyMark busy(*panel_);
      result = editor->showPanel();
    }
    if (result == 1) {
      InputFactorsPanel::BusyMark busy(*panel_);
      // The edited factor is outside the list here (modifyFactor removed it, newFactor has not
      // added it yet), so keeping its own name does not count as a name in use.
      if (nameInUse(editor->getFactor()->getName())) {
        result = 2;
        errorBox(panel_.get(), "   The name of this factor is already in use", "Error: wrong name",
                 Placement::Window);
      }
      if (correlated && editor->isRandom() == 0) {
        result = 2;
        errorBox(panel_.get(), "   Can't change to Constant\n or Relation a correlated factor",
                 "Error", Placement::Window);
      }
      // A Relation may use only factors that are not Relations: this factor cannot become one
      // while a Relation of the list uses it (by its old name or by the name it takes).
      if (editor->getFactor()->getTypeId() == kRelationFactor) {
        const std::string user =
            relationUsing({entryName, editor->getFactor()->getName()});
        if (!user.empty()) {
          result = 2;
          errorBox(panel_.get(),
                   "   The relation " + user +
                       " uses this factor:\n a Relation cannot use another Relation",
                   "Error", Placement::Window);
        }
      }
      // Each failed check sets 2 and shows its box; the clone lets the next round reopen on
      // exactly what was refused.
      if (result == 2) refused = editor->cloneFactor();
      changed = true;
    }
    if (result == 2) {
      nameCopy = editor->getName();
      noteCopy = editor->getNote();
      changed = true;
    }
    type = editor->getDistType();
  } while (result == 2);
  if (result == 1) {
    const std::string finalName = editor->getFactor()->getName();
    // When the name changed, every Relation that referenced the old name is rewritten; newFactor
    // passes 0 here.
    if (finalName != entryName && updateRelations) {
      for (Factor* other : factors_.getFactors()) {
        if (other->getTypeId() != kRelationFactor) continue;
        auto* relation = static_cast<RelationFactor*>(other);
        if (relation->references(entryName)) relation->renameReference(entryName, finalName);
      }
    }
    factor = editor->cloneFactor();
  }
  editor.reset();
  return result == 1 ? 1 : 0;
}

int InputFactorsController::modifyFactor(int index) {
  if (index < 0 || index >= factors_.size()) return 0;
  if (factors_.getFactor(index)->getTypeId() == kDummyFactor) {
    refuseWithoutEditor(kDummyFactor);
    return 0;
  }
  const int correlated = isCorrelated(index);
  const int wasStochastic = factors_.isStochastic(index);
  // A Stein reference sample that holds only the stochastic factors' columns cannot follow a
  // factor that starts or stops being stochastic: such an edit asks to drop it (as add and delete
  // do), and the list as it was comes back when the user declines.
  std::unique_ptr<FactorList> before;
  // The undo copy is needed only when a Stein sample has lines but does not hold a column for
  // every factor.
  if (factors_.getSteinSample().getLineCount() >= 1 && !factors_.hasSteinColumnPerFactor())
    before = std::make_unique<FactorList>(factors_);
  std::vector<double> savedRow;
  // The row omits the factor's own entry and ends with a diagonal of 1.0, ready for the factor at
  // the last stochastic index m-1. Example with 3 stochastic factors and k 0: {c(0,1), c(0,2),
  // 1.0}.
  const int k = factors_.getStochasticIndex(index);
  if (k >= 0) {
    const int m = factors_.getFactorCount();
    for (int j = 0; j < m; ++j)
      if (j != k) savedRow.push_back(factors_.getCorrelation(k, j));
    savedRow.push_back(1.0);
  }
  // The factor leaves the list while it is edited and comes back at its place: its reference
  // column stays where it is.
  std::unique_ptr<SampleValues> stein = factors_.takeSteinSample();
  // The factor and node move into unique_ptrs before removeFactor runs with 0, where deleteFactor
  // passes 1; they are added back whatever the edit returns.
  std::unique_ptr<Factor> factor(factors_.getFactor(index));
  std::unique_ptr<CorrelationNode> node(factors_.getNode(index));
  factors_.removeFactor(index, 0);
  int result = editFactor(factor, correlated, 1);
  node->name = factor->getName();
  // The node follows the factor's type: a factor that became Constant or Relation is no longer
  // offered to the correlation tree.
  node->stochastic = isStochasticTypeName(factor->getTypeName()) ? 1 : 0;
  factors_.addFactor(std::move(factor), std::move(node));
  const int last = factors_.size() - 1;
  // The row is written back only if the factor is still stochastic; the loop stops at the shorter
  // of m and the saved row.
  if (factors_.isStochastic(last) == 1 && !savedRow.empty()) {
    const int m = factors_.getFactorCount();
    for (int j = 0; j < m && j < static_cast<int>(savedRow.size()); ++j)
      factors_.setCorrelation(m - 1, j, savedRow[static_cast<size_t>(j)]);
  }
  factors_.moveFactor(last, index);
  factors_.restoreSteinSample(std::move(stein));
  // A confirmed edit that flips stochastic status asks through steinWarning; declining brings back
  // the copy taken on entry and reports 0.
  if (result == 1 && before && factors_.isStochastic(index) != wasStochastic &&
      !panel_->steinWarning()) {
    factors_ = *before;
    result = 0;
  }
  if (result == 1) modified_ = 1;
  return result;
}

int InputFactorsController::deleteFactor(int index) {
  if (index < 0 || index >= factors_.size()) return 0;
  // Checked here as well as in the panel, so the controller refuses this on its own.
  if (factors_.getCorrelationMethod() == kDependenceTree && isCorrelated(index)) return 0;
  factors_.removeFactor(index, 1);
  modified_ = 1;
  return 1;
}

void InputFactorsController::clear() {
  factors_.clear();
  modified_ = 0;
}

void InputFactorsController::restore(const FactorList& list, int modified) {
  factors_ = list;
  modified_ = modified;
}

std::string InputFactorsController::relationUsing(const std::vector<std::string>& names) const {
  for (const Factor* other : factors_.getFactors()) {
    if (other->getTypeId() != kRelationFactor) continue;
    const auto* relation = static_cast<const RelationFactor*>(other);
    for (const std::string& name : names)
      if (relation->references(name)) return relation->getName();
  }
  return "";
}

int InputFactorsController::isCorrelated(int index) const {
  const CorrelationNode* node = factors_.getNode(index);
  if (node == nullptr) return 0;
  return node->parent != nullptr || !node->children.empty() ? 1 : 0;
}

int InputFactorsController::nameInUse(const std::string& name) const {
  for (const Factor* factor : factors_.getFactors())
    if (factor->getName() == name) return 1;
  return 0;
}

int InputFactorsController::correlate() {
  // The result is installed inside the accept callback, while the window's copies still exist; the
  // list counts as modified only on OK.
  const int result = correlationWindow(factors_, panel_.get(), [this](const CorrelationResult& confirmed) {
    installCorrelation(factors_, confirmed);
  });
  if (result == 1) modified_ = 1;
  return result;
}

int InputFactorsController::load(const std::string& fileName) {
  lastError_.clear();
  {
    PlainFileStream probe = openPlainFile(fileName);
    if (!probe) {
      lastError_ = "Error opening factors file";
      writeMessage(lastError_);
      return 0;
    }
  }
  // From here on the list is replaced: it is cleared, modified_ becomes 0 even if loading fails,
  // and the failure text is kept only in lastError_.
  clear();
  std::string error;
  const int result = loadFactorFile(fileName, factors_, error);
  modified_ = 0;
  if (result != 1) lastError_ = error;
  return result;
}

int InputFactorsController::save(const std::string& fileName) {
  lastError_.clear();
  std::string error, warning;
  // On failure modified_ stays as it was, so cancel still offers to save.
  if (saveFactorFile(fileName, factors_, error, warning) != 1) {
    lastError_ = error;
    writeMessage(error);
    InputFactorsPanel::BusyMark busy(*panel_);
    errorBox(panel_.get(), error, "Error", Placement::Mouse);
    return 0;
  }
  modified_ = 0;
  if (!warning.empty()) {
    InputFactorsPanel::BusyMark busy(*panel_);
    warningBox(panel_.get(), warning, "Warning");
  }
  return 1;
}

int InputFactorsController::setDefaultTruncations(double left, double right) {
  return TruncatedFactor::setDefaultTruncations(left, right);
}

int InputFactorsController::inspectFactor(int index) {
  const Factor* factor = factors_.getFactor(index);
  if (factor == nullptr) return 1;
  // A dummy factor never reaches the factory; the inspector is always built with demo 0, and the
  // method returns 1 in every case.
  std::unique_ptr<FactorController> editor =
      factor->getTypeId() == kDummyFactor
          ? nullptr
          : factorControllers(factor->getTypeId(), FactorControllerArgs{panel_.get(), 0, &factors_});
  if (!editor) {
    refuseWithoutEditor(factor->getTypeId());
    return 1;
  }
  editor->replaceFactor(factor, 1);
  InputFactorsPanel::BusyMark busy(*panel_);
  editor->showInspector();
  return 1;
}

}  // namespace pyxtar
