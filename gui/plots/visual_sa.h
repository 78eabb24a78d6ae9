#pragma once
// The output plots window of the post-processor: the non-constant input factors and the selected
// outputs offered for the output cobweb plot and the output scattergram, and the table of every
// run's inputs and outputs paged by 100. The window reads the study through a host, which the
// post-processor supplies together with the plot sources (its output plot controllers).

#include "gui/framework/panel.h"
#include "gui/plots/plot_sources.h"
#include "ui_PVisualSA.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class Configuration;
class SampleValues;

// What the output plots window needs of the post-processor.
class OutputPlotsHost {
 public:
  virtual ~OutputPlotsHost() = default;
  virtual const Configuration& configuration() const = 0;
  // One row per model run, one column per selected output name.
  virtual const SampleValues& outputs() const = 0;
  // Open the plots of the chosen items (each a factor or an output, as the lists offered it); they
  // return when the plot window is closed.
  virtual void showCobwebs(const std::vector<PlotPick>& columns) = 0;
  virtual void showScatter(const PlotPick& x, const PlotPick& y) = 0;
};

class PVisualSA : public Panel {
 public:
  explicit PVisualSA(const PanelArgs& args) : Panel(args, "PVisualSA") { buildForm(ui); }
  PYXTAR_CALLBACKS(cobwebs, scatter, deSelect, saveTable, previous, left, selectAvailable,
                   selectSelected, next, dismiss, right)
 protected:
  Ui::PVisualSA ui;
};

class VisualSAPanel : public PVisualSA {
 public:
  VisualSAPanel(const PanelArgs& args, OutputPlotsHost& host);

  void cobwebs(QObject* gadget) override;
  void scatter(QObject* gadget) override;
  void deSelect(QObject* gadget) override;
  void saveTable(QObject* gadget) override;
  void previous(QObject* gadget) override;
  void next(QObject* gadget) override;
  void left(QObject* gadget) override;
  void right(QObject* gadget) override;
  void selectAvailable(QObject* gadget) override { right(gadget); }
  void selectSelected(QObject* gadget) override { left(gadget); }
  void dismiss(QObject* gadget) override;

  int currentPage() const { return currentPage_; }
  bool busy() const { return busy_; }

 private:
  void updatePlotButtons();
  void fillPage();
  int runCount() const;

  OutputPlotsHost& host_;
  bool busy_ = false;
  int currentPage_ = 0;
};

// The output cobweb plot ("Cobwebs plot") and the output scattergram ("Scattergram") of a source,
// each shown modally over `parent` and deleted when it closes.
void showOutputCobwebs(QWidget* parent, const CobwebSource& source);
void showOutputScatter(QWidget* parent, const ScatterSource& source, const std::string& x,
                       const std::string& y);

}  // namespace pyxtar
