#pragma once
// The component selection dialog of the sensitivity result windows: page 0 the outputs, page 1 the
// factors (or Sobol' factors and groups), each page a list of available and a list of selected
// items with four buttons that move items between them. The dialog knows nothing of outputs or
// factors: it moves labelled items (each carrying the index it stands for) and tells whether the
// user confirmed.

#include "gui/framework/panel.h"
#include "gui/spop/component_choice.h"
#include "ui_PSaRandomSelect.h"
#include "ui_PSaRandomSelectSubPage.h"

#include <array>

class QListWidget;

namespace pyxtar {

// Both notebook pages are made of one page form and repeat its gadget names.
class PSaRandomSelect : public Panel {
 public:
  explicit PSaRandomSelect(const PanelArgs& args) : Panel(args, "PSaRandomSelect") {
    buildForm(ui);
    pages[0].setupUi(ui.OutputsPage);
    pages[1].setupUi(ui.FactorsPage);
    bindPage(ui.OutputsPage);
    bindPage(ui.FactorsPage);
  }
  PYXTAR_CALLBACKS(removeAll, cancel, selectSelected, ok, selectAvailable, addAll, left, right)

 protected:
  Ui::PSaRandomSelect ui;
  std::array<Ui::PSaRandomSelectSubPage, 2> pages;
};

class SaRandomSelectPanel : public PSaRandomSelect {
 public:
  explicit SaRandomSelectPanel(const PanelArgs& args);

  void removeAll(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void selectSelected(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void selectAvailable(QObject* gadget) override;
  void addAll(QObject* gadget) override;
  void left(QObject* gadget) override;
  void right(QObject* gadget) override;

  // The page that "NoSelect" shows (0 outputs, 1 factors) and its gadgets.
  void showPage(int page);
  int shownPage() const;
  QWidget* page(int page) const;
  template <class T>
  T* pageGadget(int page, const char* name) const {
    QWidget* widget = this->page(page);
    return widget != nullptr ? widget->findChild<T*>(name) : nullptr;
  }
  // Fills the lists of the page shown; the move buttons then follow the lists' contents.
  void fillShownPage(const ComponentPage& items);
  // The items of a page's lists, top to bottom.
  ComponentPage pageItems(int page) const;

 private:
  void moveSelected(const char* from, const char* to);
  void moveAll(const char* from, const char* to);
  void setButtons(bool toSelected, bool toAvailable);
};

// The chooser of every result window: the dialog "SelWin" titled "Select components" over the
// window, both pages filled from the choice, page 0 shown, the dialog's left edge 20 pixels right
// of the screen's centre and vertically centred, shown modally; on OK the choice takes the lists
// as the user left them. Returns the dialog's result (1 OK, 0 cancel or close box).
int runComponentSelection(QWidget* owner, ComponentChoice& choice);

}  // namespace pyxtar
