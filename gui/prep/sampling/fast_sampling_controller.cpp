/*
 * Edits a FAST design in three parts: the controller keeps a copy of the design, pruned of members
 * whose factor no longer exists, the main panel edits seed, size, variant and groups on that copy,
 * and the group dialog picks the members of one group. The panel reads seed and size through the
 * controller, which parses the panel's own fields. The members of a group change on the copy only
 * when the member dialog ends with OK. busy_ is set while a nested box, prompt or dialog is open,
 * and cancel is ignored meanwhile.
 */
#include "gui/prep/sampling/fast_sampling_controller.h"

#include "prep/factor.h"
#include "prep/factor_list.h"

#include <QComboBox>
#include <QListWidget>

#include <string>
#include <vector>

namespace pyxtar {

namespace {

// Only spaces and tabs are trimmed; a text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Returns the first item Qt reports as selected, or null when there is none.
QListWidgetItem* selectedItem(QListWidget* list) {
  const QList<QListWidgetItem*> items = list->selectedItems();
  if (!items.isEmpty()) return items.front();
  return nullptr;
}

}  // namespace

// ---- FAST dialog -------------------------------------------------------------------------------

FastPanel::FastPanel(const PanelArgs& args, FastSamplingController* controller)
    : DesignDialog(args, kHelpContext), controller_(controller) {
  // Integer mode and bounds 0 .. kLargestCount, so readIntegerField turns anything outside them
  // into 0.
  setIntegerBounds(*this, "NSeed");
  setIntegerBounds(*this, "NExecution");
  FastSampling& copy = controller_->getCopy();
  auto* groups = gadget<QListWidget>("SlGroups");
  for (int i = 0; i < copy.getGroupCount(); ++i) {
    groups->addItem(QString::fromStdString(*copy.getGroupName(i)));
  }
  writeIntegerField(*this, "NSeed", copy.getSeed());
  // The size asked for: a generated extended design holds fewer rows, fitted to its units.
  writeIntegerField(*this, "NExecution", copy.getRequestedExecutions());
  auto* variants = gadget<QComboBox>("OSettings");
  // Above 50 factors the list holds two entries only, e.g. with 60 factors entries 0 and 1 stand
  // for modes 1 and 2.
  if (controller_->factors().getFactorCount() > FastSamplingController::kClassicLimit) {
    extendedOnly_ = true;
    variants->clear();
    variants->addItem("All first and total order effect calculation");
    variants->addItem("All first and total order effect calculation on groups");
    // The classic design is not defined here: a stored classic mode becomes the extended one.
    if (copy.getMode() == 0) copy.setMode(1);
  }
  variants->setCurrentIndex(entryOfMode(copy.getMode()));
  enableGroups(copy.getMode() == 2);
}

// With extendedOnly_ set, entry 1 means mode 2 (groups); without it entry 1 means mode 1.
int FastPanel::modeOfEntry(int entry) const { return extendedOnly_ ? entry + 1 : entry; }
int FastPanel::entryOfMode(int mode) const { return extendedOnly_ ? mode - 1 : mode; }

void FastPanel::enableGroups(bool enable) {
  // New group needs only the groups variant; Delete and Modify also need a group to act on.
  const bool anyGroup = controller_->getCopy().getGroupCount() > 0;
  setSensitive("MlGroups", enable);
  setSensitive("BNewGroup", enable);
  setSensitive("SlGroups", enable);
  setSensitive("BDelete", enable && anyGroup);
  setSensitive("BModify", enable && anyGroup);
}

void FastPanel::settings(QObject*) {
  // The chosen variant goes to the copy at once, not only on OK.
  const int mode = modeOfEntry(gadget<QComboBox>("OSettings")->currentIndex());
  controller_->getCopy().setMode(mode);
  enableGroups(mode == 2);
}

bool FastPanel::isValidGroupName(const std::string& name) const {
  // The trimmed name is looked up, so " a " clashes with a group named "a"; a size below 0 means
  // there is no such group.
  if (trimmed(name).empty() || name.find_first_of("\r\n") != std::string::npos) return false;
  return controller_->getCopy().getGroupSize(trimmed(name)) < 0;
}

void FastPanel::newGroup(QObject*) {
  busy_ = true;
  // An invalid name shows an error and prompts again; only a valid name or a cancelled prompt
  // leaves the loop.
  for (;;) {
    TextPromptRequest request;
    request.owner = this;
    request.title = "New group";
    request.label = "^Name for the new group:";
    request.placement = Placement::Window;
    std::optional<std::string> name = dialogs().promptText(request);
    if (!name) break;
    if (!isValidGroupName(*name)) {
      errorBox(this, kInvalidName, "Error", Placement::Mouse);
      continue;
    }
    FastSampling& copy = controller_->getCopy();
    copy.addGroup(trimmed(*name));
    gadget<QListWidget>("SlGroups")->addItem(QString::fromStdString(trimmed(*name)));
    // The first group makes Modify and Delete usable.
    if (copy.getGroupCount() == 1) {
      setSensitive("BModify", true);
      setSensitive("BDelete", true);
    }
    break;
  }
  busy_ = false;
}

void FastPanel::delGroup(QObject*) {
  busy_ = true;
  auto* groups = gadget<QListWidget>("SlGroups");
  QListWidgetItem* item = selectedItem(groups);
  if (item == nullptr) {
    errorBox(this, "   No group selected.", "Error", Placement::Mouse);
    busy_ = false;
    return;
  }
  const std::string name = item->text().toStdString();
  FastSampling& copy = controller_->getCopy();
  // An empty group is removed without asking; every early return clears busy_ so cancel works
  // again.
  if (copy.getGroupSize(name) > 0 &&
      !questionBox(this, "  This group contains some factors.\n   Erase it anyway?", "Delete Group",
                   QuestionButtons::YesNo, Placement::Mouse)) {
    busy_ = false;
    return;
  }
  copy.removeGroup(name);
  busy_ = false;
  // takeItem hands the item over from the list widget, so it is deleted here.
  delete groups->takeItem(groups->row(item));
  if (copy.getGroupCount() == 0) {
    setSensitive("BModify", false);
    setSensitive("BDelete", false);
  }
}

void FastPanel::modify(QObject*) {
  busy_ = true;
  QListWidgetItem* item = selectedItem(gadget<QListWidget>("SlGroups"));
  if (item == nullptr) {
    errorBox(this, "   No group selected.", "Error", Placement::Mouse);
  } else {
    // The member dialog is modal, so busy_ stays set until it closes.
    controller_->selectGroupMembers(item->text().toStdString());
  }
  busy_ = false;
}

void FastPanel::help(QObject*) {
  busy_ = true;
  showDesignHint(this, {"fast", "Help - Fast", "Pratictioner's Hint. Fast"});
  busy_ = false;
}

void FastPanel::cancel(QObject*) {
  // Cancel also arrives from the close box, through DesignDialog, and is ignored while a nested
  // window is open.
  if (!busy_) finish(0);
}

void FastPanel::ok(QObject*) {
  // An empty, unreadable or out-of-bounds field reads as 0, so this test catches those too.
  const int executions = controller_->getExecutions();
  if (executions <= 0) {
    errorBox(this, "  Number of executions must be a positive value", kWrongValuesTitle,
             Placement::Mouse);
    return;
  }
  if (controller_->getSeed() <= 0) {
    errorBox(this, kSeedRefusal, kWrongValuesTitle, Placement::Mouse);
    return;
  }
  FastSampling& copy = controller_->getCopy();
  // The same size asked for leaves the design as generated (its executions are the rows made).
  if (executions != copy.getRequestedExecutions()) copy.setExecutions(executions);
  copy.setSeed(controller_->getSeed());
  // Size and seed are already on the copy when this check fails, and the dialog stays open for a
  // change.
  if (!copy.checkSampleSize(controller_->factors().getFactorCount())) {
    errorBox(this, copy.getErrorText(), kWrongValuesTitle, Placement::Mouse);
    return;
  }
  // The word 1 is what showModal in run returns.
  finish(1);
}

// ---- group members -----------------------------------------------------------------------------

GroupSelectPanel::GroupSelectPanel(const PanelArgs& args, FastSamplingController* controller,
                                   const std::string& group)
    : DesignDialog(args, -1) {
  // Available lists the stochastic factors that isGroupMember does not report; selected lists the
  // group's current members in order.
  setMinimumPanelSize(418, 210);
  const FactorList& factors = controller->factors();
  const FastSampling& copy = controller->getCopy();
  auto* available = gadget<QListWidget>("SlAvailable");
  for (int i = 0; i < factors.size(); ++i) {
    const std::string& name = factors.getFactor(i)->getName();
    if (factors.isStochastic(i) && !copy.isGroupMember(name)) {
      available->addItem(QString::fromStdString(name));
    }
  }
  auto* selected = gadget<QListWidget>("SlSelected");
  const int members = copy.getGroupSize(group);
  for (int k = 0; k < members; ++k) {
    // Null member entries are skipped.
    if (const std::string* member = copy.getGroupMember(group, k)) {
      selected->addItem(QString::fromStdString(*member));
    }
  }
  updateButtons();
}

void GroupSelectPanel::updateButtons() {
  setSensitive("BRight", gadget<QListWidget>("SlAvailable")->count() > 0);
  setSensitive("BLeft", gadget<QListWidget>("SlSelected")->count() > 0);
}

void GroupSelectPanel::move(const char* sourceName, const char* targetName) {
  auto* source = gadget<QListWidget>(sourceName);
  auto* target = gadget<QListWidget>(targetName);
  std::vector<int> rows;
  // Selected rows are gathered first and removed from the highest down, so removal does not shift
  // the rows still to go; e.g. rows 1 and 3 go as 3, then 1.
  for (int i = 0; i < source->count(); ++i) {
    if (source->item(i)->isSelected()) rows.push_back(i);
  }
  if (rows.empty()) return;
  for (int row : rows) target->addItem(source->item(row)->text());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete source->takeItem(*it);
  updateButtons();
}

void GroupSelectPanel::right(QObject*) { move("SlAvailable", "SlSelected"); }
void GroupSelectPanel::left(QObject*) { move("SlSelected", "SlAvailable"); }

// ---- controller --------------------------------------------------------------------------------

FastSamplingController::FastSamplingController(const FastSampling* design, FactorList* factors,
                                               QWidget* parent)
    : factors_(factors) {
  // The design is copied, then members are checked against the original while being removed from
  // the copy.
  copy_ = *design;
  // Members whose factor was deleted or renamed since the groups were made drop out.
  for (int i = 0; i < design->getMemberCount(); ++i) {
    const std::string& member = *design->getMemberName(i);
    bool known = false;
    // A member is known when any factor has its exact name; the search stops at the first match.
    for (int f = 0; f < factors_->size() && !known; ++f) {
      known = factors_->getFactor(f)->getName() == member;
    }
    if (!known) copy_.removeGroupMember(member);
  }
  // The panel is built after pruning, since its constructor fills its gadgets from copy_.
  panel_ = std::make_unique<FastPanel>(PanelArgs{"Fast", "FAST", std::nullopt, parent}, this);
  panel_->setMinimumPanelSize(473, 354);
}

FastSamplingController::~FastSamplingController() = default;

int FastSamplingController::run() {
  panel_->moveToScreen();
  // Returns the word the panel finishes with: 1 for OK, 0 for cancel.
  return panel_->showModal();
}

int FastSamplingController::getExecutions() const { return readIntegerField(*panel_, "NExecution"); }
int FastSamplingController::getSeed() const { return readIntegerField(*panel_, "NSeed"); }

int FastSamplingController::selectGroupMembers(const std::string& group) {
  GroupSelectPanel dialog(
      PanelArgs{"selGroup", "Select members of " + group, std::nullopt, panel_.get()}, this, group);
  dialog.moveToScreen();
  if (dialog.showModal() == 1) {
    // Removing and re-adding the group moves it to the end of the list; with an empty selection it
    // remains as an empty group.
    copy_.removeGroup(group);
    copy_.addGroup(group);
    auto* selected = dialog.gadget<QListWidget>("SlSelected");
    for (int i = 0; i < selected->count(); ++i) {
      copy_.addGroupMember(group, selected->item(i)->text().toStdString());
    }
  }
  return 1;
}

}  // namespace pyxtar
