/*
 * Carries out the two dialogs of the uncertainty analysis window. UaSelectionMoves keeps the
 * available and selected entry lists and the sensitivity of the four move buttons. UaSelectPanel
 * hands each button to it, with the rows picked in the matching list widget, then repaints both
 * widgets and the buttons from it through showLists. UaSettingPanel keeps two levels given by
 * setLevels, selects their menu items on request and reads the menus back only in ok. Both panels
 * close with result 1 for OK and 0 for cancel or the close box.
 */
#include "gui/spop/ua_dialogs.h"

#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"

#include <QComboBox>
#include <QListWidget>

namespace pyxtar {
namespace {

// Takes the entries at `rows` (in list order) out of `from` and appends them to `to`.
bool moveRows(std::vector<UaListEntry>& from, std::vector<UaListEntry>& to, const std::vector<int>& rows) {
  // Rows outside `from`, and rows given twice, are ignored because only a flag per position is
  // set. With from = [a, b, c] and rows {2, 0}, `to` gets a then c, and `from` becomes [b]. When
  // no row is valid, false tells the callers to leave their buttons as they are.
  std::vector<bool> chosen(from.size(), false);
  bool any = false;
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(from.size())) chosen[static_cast<std::size_t>(row)] = any = true;
  if (!any) return false;
  std::vector<UaListEntry> kept;
  for (std::size_t i = 0; i < from.size(); ++i) (chosen[i] ? to : kept).push_back(std::move(from[i]));
  from = std::move(kept);
  return true;
}

}  // namespace

// ---- UaSelectionMoves --------------------------------------------------------------------------

void UaSelectionMoves::fill(std::vector<UaListEntry> available, std::vector<UaListEntry> selected) {
  available_ = std::move(available);
  selected_ = std::move(selected);
  buttons_.addAll = !available_.empty();
  // Right needs something to move, and is off only when exactly kRightLimit entries are already
  // selected.
  buttons_.right = buttons_.addAll && selected_.size() != kRightLimit;
  buttons_.left = buttons_.removeAll = !selected_.empty();
}

void UaSelectionMoves::right(const std::vector<int>& rows) {
  if (!moveRows(available_, selected_, rows)) return;
  if (available_.empty()) buttons_.right = buttons_.addAll = false;
  if (!selected_.empty()) {
    buttons_.left = buttons_.removeAll = true;
    // The move that brings the selected count to exactly kRightLimit turns the right button off,
    // even though entries remain available.
    if (selected_.size() == kRightLimit) buttons_.right = false;
  }
}

void UaSelectionMoves::left(const std::vector<int>& rows) {
  if (!moveRows(selected_, available_, rows)) return;
  if (selected_.empty()) buttons_.left = buttons_.removeAll = false;
  // Moving entries back turns right and add-all on again once something is available and fewer
  // than kRightLimit are selected.
  if (!available_.empty() && selected_.size() < kRightLimit) buttons_.right = buttons_.addAll = true;
}

void UaSelectionMoves::addAll() {
  for (UaListEntry& entry : available_) selected_.push_back(std::move(entry));
  available_.clear();
  // The values follow the field order of Buttons (right, left, addAll, removeAll): left and
  // remove-all on, the other two off. No limit is applied to the count here.
  buttons_ = {false, true, false, true};
}

void UaSelectionMoves::removeAll() {
  for (UaListEntry& entry : selected_) available_.push_back(std::move(entry));
  selected_.clear();
  buttons_ = {true, false, true, false};
}

// ---- UaSelectPanel -----------------------------------------------------------------------------

UaSelectPanel::UaSelectPanel(const PanelArgs& args) : PUaSelect(args) {
  setMinimumPanelSize(450, 300);
  setCloseBox([this] { cancel(nullptr); });
  // The moves start empty, so this clears both widgets and turns all four buttons off until fill
  // is called.
  showLists();
}

void UaSelectPanel::fill(std::vector<UaListEntry> available, std::vector<UaListEntry> selected) {
  moves_.fill(std::move(available), std::move(selected));
  showLists();
}

// Rows come back in ascending order. A missing widget gives no rows, which makes the move a no-op.
std::vector<int> UaSelectPanel::selectedRows(const char* list) const {
  std::vector<int> rows;
  if (const auto* widget = gadget<QListWidget>(list))
    for (int row = 0; row < widget->count(); ++row)
      if (widget->item(row)->isSelected()) rows.push_back(row);
  return rows;
}

std::vector<int> UaSelectPanel::selectedOutputs() const {
  std::vector<int> outputs;
  if (const auto* widget = gadget<QListWidget>("SlSelected"))
    for (int row = 0; row < widget->count(); ++row) outputs.push_back(widget->item(row)->data(Qt::UserRole).toInt());
  return outputs;
}

// Shows the lists and the buttons of the moves.
void UaSelectPanel::showLists() {
  // Each widget is rebuilt from the moves every time, so the selection the user made in it is
  // dropped after each move.
  auto refill = [this](const char* name, const std::vector<UaListEntry>& entries) {
    auto* widget = gadget<QListWidget>(name);
    if (widget == nullptr) return;
    widget->clear();
    for (const UaListEntry& entry : entries) {
      auto* item = new QListWidgetItem(toQString(entry.label), widget);
      item->setData(Qt::UserRole, entry.output);
    }
  };
  refill("SlAvailable", moves_.available());
  refill("SlSelected", moves_.selected());
  const UaSelectionMoves::Buttons& buttons = moves_.buttons();
  setSensitive("BRight", buttons.right);
  setSensitive("BLeft", buttons.left);
  setSensitive("BAddAll", buttons.addAll);
  setSensitive("BRemoveAll", buttons.removeAll);
}

void UaSelectPanel::ok(QObject*) {
  setResult(1);
  hide();
}

void UaSelectPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

void UaSelectPanel::right(QObject*) {
  moves_.right(selectedRows("SlAvailable"));
  showLists();
}

void UaSelectPanel::left(QObject*) {
  moves_.left(selectedRows("SlSelected"));
  showLists();
}

// Picking in a list acts like the matching move button.
void UaSelectPanel::selectAvailable(QObject* gadget) { right(gadget); }
void UaSelectPanel::selectSelected(QObject* gadget) { left(gadget); }

void UaSelectPanel::addAll(QObject*) {
  moves_.addAll();
  showLists();
}

void UaSelectPanel::removeAll(QObject*) {
  moves_.removeAll();
  showLists();
}

// ---- UaSettingPanel ----------------------------------------------------------------------------

UaSettingPanel::UaSettingPanel(const PanelArgs& args) : PUaSetting(args) {
  setMinimumPanelSize(435, 217);
  setCloseBox([this] { cancel(nullptr); });
}

void UaSettingPanel::setLevels(double tchebychev, double kolmogorov) {
  tchebychevLevel = tchebychev;
  kolmogorovLevel = kolmogorov;
}

void UaSettingPanel::selectItemsOfLevels() {
  if (auto* menu = gadget<QComboBox>("OTcheby")) menu->setCurrentIndex(tchebychevItem(tchebychevLevel));
  if (auto* menu = gadget<QComboBox>("OKolmog")) menu->setCurrentIndex(kolmogorovItem(kolmogorovLevel));
}

void UaSettingPanel::ok(QObject*) {
  if (const auto* menu = gadget<QComboBox>("OTcheby"))
    if (auto level = tchebychevLevelOf(menu->currentIndex())) tchebychevLevel = *level;
  if (const auto* menu = gadget<QComboBox>("OKolmog"))
    if (auto level = kolmogorovLevelOf(menu->currentIndex())) kolmogorovLevel = *level;
  setResult(1);
  hide();
}

void UaSettingPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

// Choosing an item takes effect through OK only.
void UaSettingPanel::cheby(QObject*) {}
void UaSettingPanel::kolmog(QObject*) {}

}  // namespace pyxtar
