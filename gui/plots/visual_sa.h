#pragma once
// The output plots window of the post-processor: the non-constant input factors and the selected
// outputs offered for the output cobweb plot and the output scattergram, and the table of every
// run's inputs and outputs paged by 100. The window reads the study through a host, which the
// post-processor supplies; the plot sources of this header serve hosts that have no sources of
// their own.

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
  // Open the plots; they return when the plot window is closed.
  virtual void showCobwebs(const std::vector<std::string>& names) = 0;
  virtual void showScatter(const std::string& x, const std::string& y) = 0;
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

// Shows the output plots window of a host (centred, modal) and deletes it when it closes.
void showOutputPlots(QWidget* parent, OutputPlotsHost& host);

// The values of chosen items: each name is a factor of the study (its input sample column) or,
// failing that, a selected output (its output column). N is the output matrix's row count.
class OutputItems {
 public:
  OutputItems(const Configuration& study, const SampleValues& outputs, std::vector<std::string> names);
  int runCount() const;
  int count() const { return static_cast<int>(names_.size()); }
  const std::string& name(int k) const { return names_[k]; }
  double value(int run, int k) const;

 private:
  struct Column {
    const SampleValues* matrix = nullptr;
    int column = -1;
  };
  const SampleValues& outputs_;
  std::vector<std::string> names_;
  std::vector<Column> columns_;
};

// A cobweb source over output items: ranges over all runs with the cobweb margins.
class OutputCobwebSource : public CobwebSource {
 public:
  OutputCobwebSource(const Configuration& study, const SampleValues& outputs,
                     std::vector<std::string> names);
  int columnCount() const override { return items_.count(); }
  std::string columnName(int k) const override { return items_.name(k); }
  AxisRange axis(int k) const override { return axes_[k]; }
  int runCount() const override { return items_.runCount(); }
  double value(int run, int k) const override { return items_.value(run, k); }

 private:
  OutputItems items_;
  std::vector<AxisRange> axes_;
};

// A scatter source over two output items (x first): at most 1000 runs picked, labels "%.3f" or
// "%6.3g".
class OutputScatterSource : public ScatterSource {
 public:
  OutputScatterSource(const Configuration& study, const SampleValues& outputs, const std::string& x,
                      const std::string& y);
  AxisRange xAxis() const override { return x_; }
  AxisRange yAxis() const override { return y_; }
  const std::vector<QPointF>& points() const override { return points_; }
  std::vector<std::string> xLabels() const override;
  std::vector<std::string> yLabels() const override;

 private:
  AxisRange x_, y_;
  std::vector<QPointF> points_;
};

// The output cobweb plot ("Cobwebs plot") and the output scattergram ("Scattergram") of a source,
// each shown modally over `parent` and deleted when it closes.
void showOutputCobwebs(QWidget* parent, const CobwebSource& source);
void showOutputScatter(QWidget* parent, const ScatterSource& source, const std::string& x,
                       const std::string& y);

}  // namespace pyxtar
