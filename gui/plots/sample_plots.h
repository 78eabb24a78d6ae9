#pragma once
// The sample plots window ("Visualize"): the sample paged by 100 runs, the correlations of the
// stochastic factors measured on the sample, and the choice of factors for the cobweb plot, the
// histogram window and the scattergram.

#include "gui/framework/panel.h"
#include "ui_PPlots.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;

class PPlots : public Panel {
 public:
  explicit PPlots(const PanelArgs& args) : Panel(args, "PPlots") { buildForm(ui); }
  PYXTAR_CALLBACKS(next, selectSelected, checkValue, saveCorrTable, cobwebs, histogram, dismiss,
                   selectAvailable, saveTable, right, scatter, left, previous)
 protected:
  Ui::PPlots ui;
};

class SamplePlotsController;

class PlotsPanel : public PPlots {
 public:
  PlotsPanel(const PanelArgs& args, SamplePlotsController& controller);

  void next(QObject* gadget) override;
  void previous(QObject* gadget) override;
  void selectSelected(QObject* gadget) override { left(gadget); }
  void selectAvailable(QObject* gadget) override { right(gadget); }
  void right(QObject* gadget) override;
  void left(QObject* gadget) override;
  void cobwebs(QObject* gadget) override;
  void histogram(QObject* gadget) override;
  void scatter(QObject* gadget) override;
  void saveTable(QObject* gadget) override;
  void saveCorrTable(QObject* gadget) override;
  void dismiss(QObject* gadget) override;

  int currentPage() const { return currentPage_; }
  // The plot buttons for c chosen factors.
  void updatePlotButtons();

 private:
  void fillPage();
  void fillCorrelations();

  SamplePlotsController& controller_;
  int currentPage_ = 0;
};

class SamplePlotsController {
 public:
  SamplePlotsController(const PrepConfiguration& prep, QWidget* parent);
  ~SamplePlotsController();

  // Centred on the screen, modal; the window's result (1 after dismiss).
  int run();
  PlotsPanel& panel() { return *panel_; }
  const PrepConfiguration& prep() const { return prep_; }

  void showCobwebs(const std::vector<std::string>& names);
  void showHistogram(const std::vector<std::string>& names);
  void showScatter(const std::string& x, const std::string& y);
  // The sample column of a factor name (the first factor of that name); -1 when none.
  int columnOf(const std::string& name) const;

 private:
  std::vector<int> columnsOf(const std::vector<std::string>& names) const;
  // 1 after an error box when a column to plot holds a value that is not a finite number.
  int refusesNonFiniteValues(const std::vector<std::string>& names, const std::vector<int>& columns) const;

  const PrepConfiguration& prep_;
  std::unique_ptr<PlotsPanel> panel_;
};

}  // namespace pyxtar
