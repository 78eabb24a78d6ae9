/*
 * Runs the two-page component chooser: runComponentSelection fills page 0 with the outputs and
 * page 1 with the factors, each through showPage then fillShownPage. It shows the dialog modally
 * and, when the result is 1, reads both pages back with pageItems. The helpers list, moveSelected,
 * moveAll and setButtons act only on the page shown, because both pages repeat the same gadget
 * names, so a page must be shown before it is filled or edited. Each list row keeps its index
 * under Qt::UserRole; appendItem writes it and itemsOf reads it back, so labels and indices move
 * together.
 */
#include "gui/spop/sa_random_select_panel.h"

#include "gui/framework/placement.h"
#include "gui/framework/qt_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace pyxtar {

namespace {

// Both pages hold a list with this name, so the page shown decides which list comes back.
QListWidget* list(const SaRandomSelectPanel& panel, const char* name) {
  return panel.pageGadget<QListWidget>(panel.shownPage(), name);
}

void appendItem(QListWidget& list, const ComponentItem& item) {
  auto* row = new QListWidgetItem(toQString(item.label), &list);
  row->setData(Qt::UserRole, item.index);
}

// A null list, which pageGadget gives for a page that does not exist, yields no items.
std::vector<ComponentItem> itemsOf(const QListWidget* list) {
  std::vector<ComponentItem> items;
  if (list == nullptr) return items;
  for (int row = 0; row < list->count(); ++row)
    items.push_back({toStdString(list->item(row)->text()), list->item(row)->data(Qt::UserRole).toInt()});
  return items;
}

}  // namespace

SaRandomSelectPanel::SaRandomSelectPanel(const PanelArgs& args) : PSaRandomSelect(args) {
  // The close box counts as Cancel, so the dialog's result is 0.
  setCloseBox([this] { runCallback("cancel"); });
  setMinimumPanelSize(475, 363);
  // Page 1 lists factors (or factors and groups); the form gives both pages the texts of page 0.
  const int shown = shownPage();
  showPage(1);
  pageGadget<QGroupBox>(1, "FAvailable")->setTitle(toQString(mnemonicLabel("^Available factors")));
  pageGadget<QGroupBox>(1, "FSelected")->setTitle(toQString(mnemonicLabel("^Selected factors")));
  pageGadget<QLabel>(1, "MlTitle")->setText("Select the factors to be displayed :");
  showPage(shown);
}

void SaRandomSelectPanel::showPage(int index) { ui.NoSelect->setCurrentIndex(index); }

int SaRandomSelectPanel::shownPage() const { return ui.NoSelect->currentIndex(); }

QWidget* SaRandomSelectPanel::page(int index) const { return ui.NoSelect->widget(index); }

void SaRandomSelectPanel::fillShownPage(const ComponentPage& items) {
  QListWidget* available = list(*this, "SlAvailable");
  QListWidget* selected = list(*this, "SlSelected");
  available->clear();
  selected->clear();
  for (const ComponentItem& item : items.available) appendItem(*available, item);
  for (const ComponentItem& item : items.selected) appendItem(*selected, item);
  // Buttons are enabled only towards a list that has items to give: for example, 3 available and 0
  // selected enables BRight and BAddAll and disables BLeft and BRemoveAll.
  setButtons(available->count() > 0, selected->count() > 0);
}

ComponentPage SaRandomSelectPanel::pageItems(int index) const {
  ComponentPage items;
  items.available = itemsOf(pageGadget<QListWidget>(index, "SlAvailable"));
  items.selected = itemsOf(pageGadget<QListWidget>(index, "SlSelected"));
  return items;
}

// The move buttons of the page shown: "BRight" and "BAddAll" move towards the selected list,
// "BLeft" and "BRemoveAll" back.
void SaRandomSelectPanel::setButtons(bool toSelected, bool toAvailable) {
  QWidget* shown = page(shownPage());
  for (const char* name : {"BRight", "BAddAll"}) shown->findChild<QPushButton*>(name)->setEnabled(toSelected);
  for (const char* name : {"BLeft", "BRemoveAll"}) shown->findChild<QPushButton*>(name)->setEnabled(toAvailable);
}

void SaRandomSelectPanel::moveSelected(const char* fromName, const char* toName) {
  QListWidget* from = list(*this, fromName);
  QListWidget* to = list(*this, toName);
  std::vector<int> rows;
  // Rows are collected before any are taken, because taking an item shifts the row numbers below
  // it.
  for (int row = 0; row < from->count(); ++row)
    if (from->item(row)->isSelected()) rows.push_back(row);
  if (rows.empty()) return;
  std::vector<QListWidgetItem*> moved;
  // Items are taken from the last row up so the earlier row numbers stay valid, and each is
  // inserted at the front, so the original order is kept: rows 1 and 3 are taken as 3 then 1 and
  // added as 1, 3.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) moved.insert(moved.begin(), from->takeItem(*row));
  for (QListWidgetItem* item : moved) {
    to->addItem(item);
    // A moved item arrives unselected in its new list.
    item->setSelected(false);
  }
  // Only what the move changed: an emptied source list and a filled destination list.
  QWidget* shown = page(shownPage());
  const bool towardsSelected = std::string_view(toName) == "SlSelected";
  if (from->count() == 0)
    for (const char* name : towardsSelected ? std::array{"BRight", "BAddAll"} : std::array{"BLeft", "BRemoveAll"})
      shown->findChild<QPushButton*>(name)->setEnabled(false);
  if (to->count() > 0)
    for (const char* name : towardsSelected ? std::array{"BLeft", "BRemoveAll"} : std::array{"BRight", "BAddAll"})
      shown->findChild<QPushButton*>(name)->setEnabled(true);
  from->update();
  to->update();
}

void SaRandomSelectPanel::moveAll(const char* fromName, const char* toName) {
  QListWidget* from = list(*this, fromName);
  QListWidget* to = list(*this, toName);
  while (from->count() > 0) {
    QListWidgetItem* item = from->takeItem(0);
    to->addItem(item);
    item->setSelected(false);
  }
  const bool towardsSelected = std::string_view(toName) == "SlSelected";
  // After a full move the source is empty and the destination is not, so only the buttons back
  // towards the source are enabled; a move to SlSelected enables BLeft and BRemoveAll.
  setButtons(!towardsSelected, towardsSelected);
}

void SaRandomSelectPanel::right(QObject*) { moveSelected("SlAvailable", "SlSelected"); }
void SaRandomSelectPanel::left(QObject*) { moveSelected("SlSelected", "SlAvailable"); }
// Runs the same move as the right button, from the available list to the selected list.
void SaRandomSelectPanel::selectAvailable(QObject*) { right(nullptr); }
void SaRandomSelectPanel::selectSelected(QObject*) { left(nullptr); }
void SaRandomSelectPanel::addAll(QObject*) { moveAll("SlAvailable", "SlSelected"); }
void SaRandomSelectPanel::removeAll(QObject*) { moveAll("SlSelected", "SlAvailable"); }

void SaRandomSelectPanel::ok(QObject*) {
  // runComponentSelection treats result 1 as the user's confirmation.
  setResult(1);
  hide();
}

void SaRandomSelectPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

int runComponentSelection(QWidget* owner, ComponentChoice& choice) {
  SaRandomSelectPanel dialog(PanelArgs{"SelWin", "Select components", std::nullopt, owner});
  // fillShownPage writes to whichever page is shown, so page 0 is shown for the outputs and page 1
  // for the factors, and page 0 is shown again for the user.
  dialog.showPage(0);
  dialog.fillShownPage(choice.outputs);
  dialog.showPage(1);
  dialog.fillShownPage(choice.factors);
  dialog.showPage(0);
  const QRect area = screenArea(&dialog);
  // The left edge goes 20 pixels right of the screen's centre and the dialog is centred
  // vertically; keepOnScreen then pulls it back inside the screen if needed.
  dialog.move(area.center().x() + 20, area.top() + (area.height() - dialog.height()) / 2);
  keepOnScreen(&dialog);
  const int answer = dialog.showModal();
  // On cancel or the close box, the choice stays as it was passed in.
  if (answer == 1) {
    choice.outputs = dialog.pageItems(0);
    choice.factors = dialog.pageItems(1);
  }
  return answer;
}

}  // namespace pyxtar
