/*
 * Edits the Replicated Latin Hypercube settings on the controller's copy of a design. The panel
 * holds fields for the seed, the base design size m and the replications r, plus a sampling-choice
 * menu and a table of ticks for the stochastic factors. A click on a table row goes through
 * clickMatrix to toggleEntry, which flips the entry in the copy and redraws its tick. The size
 * field always shows m x r, and ok checks it against the maximum. run writes the fields into the
 * copy only on OK; the caller then takes the copy with getCopy.
 */
#include "gui/prep/sampling/rep_latin_sampling_controller.h"

#include "prep/factor.h"
#include "prep/factor_list.h"

#include <QComboBox>
#include <QHeaderView>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace pyxtar {

namespace {
// A tick that only the row's click callback flips (a click on the box itself would flip it twice).
void showTick(Matrix& table, int row, bool on) {
  // If the cell has no item, only the toggle is set.
  table.setToggle(0, row, on);
  if (QTableWidgetItem* item = table.item(row, 0)) {
    // Without the checkable flag Qt won't flip the box on its own click, so the tick changes only
    // through toggleEntry.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  }
}
}  // namespace

RepLatinPanel::RepLatinPanel(const PanelArgs& args, RepLatinSamplingController* controller)
    : DesignDialog(args, kHelpContext), controller_(controller) {
  // The seed, base design and replications fields accept only integers within the default bounds.
  for (const char* name : {"NSeed", "NBaseDesign", "NReplications"}) setIntegerBounds(*this, name);
  setSensitive("SCChoice", false);
  auto* table = gadget<Matrix>("MaElements");
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows can be selected but not edited, so a click only selects a row and triggers clickMatrix.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void RepLatinPanel::changeSize(QObject*) {
  writeIntegerField(*this, "NSampleSize", controller_->computeSampleSize());
}

void RepLatinPanel::changeSampling(QObject*) {
  const int choice = gadget<QComboBox>("SCChoice")->currentIndex();
  // Choice 0 uses the replications field and disables the factor table; any other choice enables
  // the table and fixes replications at 1.
  setSensitive("MaElements", choice != 0);
  if (choice != 0) writeIntegerField(*this, "NReplications", 1);
  gadget<NumberField>("NReplications")->setReadOnly(choice != 0);
  controller_->setChoice(choice);
  // The sample size shown follows the new replications value.
  changeSize(nullptr);
}

void RepLatinPanel::clickMatrix(QObject*) {
  auto* table = gadget<Matrix>("MaElements");
  // Only the row matters, since the table has one tick per row.
  if (auto selected = table->firstSelectedCell()) controller_->toggleEntry(selected->second);
}

// The design draws m x r rows: both must be at least 1 and the product within the maximum.
void RepLatinPanel::ok(QObject*) {
  // With a Stein sample of 100 lines, m = 20 and r = 6 give 120, which is over 100 and refused.
  const long long size = controller_->computeSampleSize();
  if (readIntegerField(*this, "NSeed") > 0 && readIntegerField(*this, "NBaseDesign") >= 1 &&
      readIntegerField(*this, "NReplications") >= 1 && size <= controller_->getMaxSampleSize()) {
    finish(1);
    return;
  }
  errorBox(this, "Incorrect value for Seed or Number of executions", kWrongValuesTitle,
           Placement::Mouse);
}

void RepLatinPanel::help(QObject*) {
  showDesignHint(this, {"repLatin", "Help - replicated Latin hypercube",
                        "Pratictioner's Hint. rep Latin"});
}

RepLatinSamplingController::RepLatinSamplingController(const RepLatinSampling* design,
                                                       FactorList* factors, QWidget* parent)
    : factors_(factors) {
  // The dialog works on a copy; the design passed in is never written.
  copy_ = *design;
  // Done before the panel exists, since it only touches the copy.
  alignEntries();
  panel_ = std::make_unique<RepLatinPanel>(
      PanelArgs{"Replicated Latin Hypercube", "Replicated Latin Hypercube for Importance measures",
                std::nullopt, parent},
      this);
  RepLatinPanel& dialog = *panel_;
  dialog.setMinimumPanelSize(408, 395);
  writeIntegerField(dialog, "NSeed", copy_.getSeed());
  writeIntegerField(dialog, "NBaseDesign", copy_.getBaseDesignSize());
  writeIntegerField(dialog, "NReplications", copy_.getReplications());
  // Must follow the two writes above, because computeSampleSize reads the base design and
  // replications back from the panel.
  writeIntegerField(dialog, "NSampleSize", computeSampleSize());
  // Any nonzero choice shows as the menu's second entry.
  dialog.gadget<QComboBox>("SCChoice")->setCurrentIndex(copy_.getChoice() != 0 ? 1 : 0);
  dialog.gadget<NumberField>("NReplications")->setReadOnly(copy_.getChoice() != 0);
  if (factors_->getCorrelationMethod() == kSteinSample) {
    const long long n = factors_->getSteinSample().getLineCount();
    char text[96];
    std::snprintf(text, sizeof text, "Sample size (max %lld)", n);
    dialog.setLabel("labSamSize", text);
    // Truncated square root: 50 lines suggest at most 7 replications. Fewer than 4 lines give a
    // suggestion of 1 or less, so that label keeps its text.
    const long long suggested = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    if (suggested > 1) {
      std::snprintf(text, sizeof text, "N\u00b0 of replications (max value suggested %lld)",
                    suggested);
      dialog.setLabel("labNumRep", text);
    }
  }
  auto* table = dialog.gadget<Matrix>("MaElements");
  int shown = 0;
  for (int i = 0; i < copy_.getEntryCount(); ++i) {
    if (copy_.getEntryValue(i) != -1) ++shown;
  }
  // One row for each entry not marked -1, so a table row is not an entry index; toggleEntry maps
  // one back to the other.
  table->reinitialize(2, shown);
  int row = 0;
  for (int i = 0; i < copy_.getEntryCount(); ++i) {
    if (copy_.getEntryValue(i) == -1) continue;
    showTick(*table, row, copy_.getEntryValue(i) == 1);
    table->setLabel(1, row, *copy_.getEntryName(i));
    ++row;
  }
  table->resizeColumnToContents(0);
  table->horizontalHeader()->setStretchLastSection(true);
  dialog.setSensitive("MaElements", copy_.getChoice() != 0);
}

RepLatinSamplingController::~RepLatinSamplingController() = default;

// One entry per factor in list order: -1 for a Constant or Relation factor, else the tick the
// factor had under the same name (unticked when it is new or was renamed).
void RepLatinSamplingController::alignEntries() {
  // The old entries are saved before they are removed, so their ticks can be looked up by name.
  std::vector<RepLatinEntry> old;
  for (int i = 0; i < copy_.getEntryCount(); ++i) {
    old.push_back({*copy_.getEntryName(i), copy_.getEntryValue(i)});
  }
  while (copy_.getEntryCount() > 0) copy_.removeEntry(copy_.getEntryCount() - 1);
  for (int i = 0; i < factors_->size(); ++i) {
    const std::string& name = factors_->getFactor(i)->getName();
    int value = -1;
    if (factors_->isStochastic(i)) {
      value = 0;
      for (const RepLatinEntry& entry : old) {
        // With duplicate names, the first match wins.
        if (entry.name == name) {
          value = entry.value;
          break;
        }
      }
      // A factor that was a Constant or Relation before, and is stochastic now, starts unticked.
      if (value == -1) value = 0;
    }
    copy_.insertEntry({name, value}, i);
  }
}

void RepLatinSamplingController::toggleEntry(int row) {
  int shown = -1;
  for (int i = 0; i < copy_.getEntryCount(); ++i) {
    // Short-circuiting means shown counts only entries not marked -1. With entries [-1, 0, 1], row
    // 1 reaches entry 2 and flips 1 to 0. A row past the shown entries changes nothing.
    if (copy_.getEntryValue(i) == -1 || ++shown != row) continue;
    const int value = copy_.getEntryValue(i) == 1 ? 0 : 1;
    copy_.setEntryValue(i, value);
    auto* table = panel_->gadget<Matrix>("MaElements");
    showTick(*table, row, value == 1);
    // Clearing the selection lets a second click on the same row select it again and flip it back.
    table->clearSelection();
    table->update();
    return;
  }
}

long long RepLatinSamplingController::computeSampleSize() const {
  // Widened before the multiply: 50000 x 50000 = 2,500,000,000 would overflow int.
  return static_cast<long long>(readIntegerField(*panel_, "NBaseDesign")) *
         readIntegerField(*panel_, "NReplications");
}

long long RepLatinSamplingController::getMaxSampleSize() const {
  if (factors_->getCorrelationMethod() == kSteinSample) {
    return factors_->getSteinSample().getLineCount();
  }
  return kLargestCount;
}

int RepLatinSamplingController::run() {
  panel_->moveToScreen();
  const int result = panel_->showModal();
  if (result == 1) {
    copy_.setSeed(readIntegerField(*panel_, "NSeed"));
    copy_.setBaseDesignSize(readIntegerField(*panel_, "NBaseDesign"));
    copy_.setReplications(readIntegerField(*panel_, "NReplications"));
    // Narrowing is safe on this path because ok accepts a size only up to getMaxSampleSize.
    copy_.setExecutions(static_cast<int>(computeSampleSize()));
  }
  return result;
}

}  // namespace pyxtar
