#pragma once
// The input factors window: the factor list of an input factors controller as a three-column
// table (name, distribution, note) and the list commands. The rules live in the controller; the
// window checks the selection, asks its questions, calls the controller and redraws.

#include "gui/framework/panel.h"
#include "ui_PInputFactors.h"

#include <QPixmap>

#include <optional>

namespace pyxtar {

class InputFactorsController;

class PInputFactors : public Panel {
 public:
  explicit PInputFactors(const PanelArgs& args) : Panel(args, "PInputFactors") { buildForm(ui); }
  PYXTAR_CALLBACKS(deletion, modify, selectItem, ok, truncation, cancel, correlate, open, impStein,
                   doppioclick, add, newFactors, save, visualize)
 protected:
  Ui::PInputFactors ui;
};

class InputFactorsPanel : public PInputFactors {
 public:
  InputFactorsPanel(InputFactorsController& controller, const PanelArgs& args);

  void deletion(QObject* gadget) override;
  void modify(QObject* gadget) override;
  void selectItem(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void truncation(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void correlate(QObject* gadget) override;
  void open(QObject* gadget) override;
  void impStein(QObject* gadget) override;
  void doppioclick(QObject* gadget) override;
  void add(QObject* gadget) override;
  void newFactors(QObject* gadget) override;
  void save(QObject* gadget) override;
  void visualize(QObject* gadget) override;

  // The table from the controller's list, before the window is shown.
  void fillTable();
  void showFactorRow(int row);
  // BCorrelate, BDelete, BSave (with its face), the menu's Save entry, BVisualize and BModify.
  void setEditButtons(bool sensitive, bool redraw);
  int selectedRow() const { return selectedRow_; }
  // Asks before a change of the list drops a loaded Stein reference sample; false: cancelled.
  bool steinWarning();

  // The window is busy while a command has a window or box of its own open: cancel and the close
  // box do nothing meanwhile.
  bool isBusy() const { return busy_ > 0; }
  class BusyMark {
   public:
    explicit BusyMark(InputFactorsPanel& panel) : panel_(panel) { ++panel_.busy_; }
    ~BusyMark() { --panel_.busy_; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

   private:
    InputFactorsPanel& panel_;
  };

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildTable();
  void emptyTable();
  void alignRow(int row);
  void clearSelection();
  void scrollToEnd();
  // The row of the first selected cell; none when nothing is selected.
  std::optional<int> selectedTableRow() const;
  // The factor a one-factor command works on: none without a selection (after saying so) or
  // when the selected row is blank.
  std::optional<int> commandRow();
  // MaTitles takes the width of MaFactors' cell area and its column widths.
  void syncTitles();

  InputFactorsController& controller_;
  // The default truncations when the window opened: Truncations... changes them for the factors
  // made in this window, and Cancel gives them back.
  double openingLeftTruncation_, openingRightTruncation_;
  int busy_ = 0;
  int selectedRow_ = -1;
  QPixmap saveIcon_, saveIconInactive_;
  QPixmap openIcon_, openIconInactive_;
  QPixmap newIcon_, newIconInactive_;
};

}  // namespace pyxtar
