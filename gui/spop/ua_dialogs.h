#pragma once
// The two dialogs of the uncertainty analysis window: the variable selection (names moved between
// the available and the shown list) and the settings (confidence levels and the class scale).

#include "gui/framework/panel.h"
#include "gui/spop/ua_controllers.h"
#include "ui_PUaSelect.h"
#include "ui_PUaSetting.h"

#include <vector>

namespace pyxtar {

// The moves of the variable selection over its two lists, with the sensitivity of the four move
// buttons. Rows are positions in a list; moved entries are appended to the other list in their
// order and leave their own.
class UaSelectionMoves {
 public:
  struct Buttons {
    bool right = false, left = false, addAll = false, removeAll = false;
    bool operator==(const Buttons&) const = default;
  };

  // The lists as the caller fills them; the buttons then follow their contents.
  void fill(std::vector<UaListEntry> available, std::vector<UaListEntry> selected);
  // Move the entries at these rows (nothing when there are none). Shown entries are limited only
  // in that the right button goes out when a move leaves exactly ten of them.
  void right(const std::vector<int>& rows);
  void left(const std::vector<int>& rows);
  void addAll();
  void removeAll();

  const std::vector<UaListEntry>& available() const { return available_; }
  const std::vector<UaListEntry>& selected() const { return selected_; }
  const Buttons& buttons() const { return buttons_; }

  static constexpr std::size_t kRightLimit = 10;

 private:
  std::vector<UaListEntry> available_, selected_;
  Buttons buttons_;
};

class PUaSelect : public Panel {
 public:
  explicit PUaSelect(const PanelArgs& args) : Panel(args, "PUaSelect") { buildForm(ui); }
  PYXTAR_CALLBACKS(ok, selectSelected, left, selectAvailable, cancel, removeAll, right, addAll)
 protected:
  Ui::PUaSelect ui;
};

class UaSelectPanel : public PUaSelect {
 public:
  explicit UaSelectPanel(const PanelArgs& args);

  void ok(QObject* gadget) override;
  void selectSelected(QObject* gadget) override;
  void left(QObject* gadget) override;
  void selectAvailable(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void removeAll(QObject* gadget) override;
  void right(QObject* gadget) override;
  void addAll(QObject* gadget) override;

  void fill(std::vector<UaListEntry> available, std::vector<UaListEntry> selected);
  // The outputs of "SlSelected", top to bottom.
  std::vector<int> selectedOutputs() const;
  const UaSelectionMoves& moves() const { return moves_; }

 private:
  std::vector<int> selectedRows(const char* list) const;
  void showLists();

  UaSelectionMoves moves_;
};

class PUaSetting : public Panel {
 public:
  explicit PUaSetting(const PanelArgs& args) : Panel(args, "PUaSetting") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok, cheby, kolmog)
 protected:
  Ui::PUaSetting ui;
};

class UaSettingPanel : public PUaSetting {
 public:
  explicit UaSettingPanel(const PanelArgs& args);

  void cancel(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void cheby(QObject* gadget) override;
  void kolmog(QObject* gadget) override;

  // The levels in force before the dialog; `ok` replaces each by its menu's item, if any.
  void setLevels(double tchebychev, double kolmogorov);
  // Selects the menu items of the two levels (no item when a level matches none).
  void selectItemsOfLevels();

  double tchebychevLevel = 0.75;
  double kolmogorovLevel = 0.9;
};

}  // namespace pyxtar
