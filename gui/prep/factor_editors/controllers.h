/*
 * Declares the editor controllers, each owning one factor held by EditorController in factor_ and
 * tying an editing panel and an inspector to it. KindController<F> gives typed access to that
 * factor and a setterStep helper that reads one field, passes the value to a factor setter and
 * reports the factor's own error text when the setter refuses. The uniform, log-uniform and
 * discrete kinds share TableController, which handles rows of a fixed column count, default rows,
 * row deletion limits and file chooser settings. The Relation kind reads its panel only through
 * validateRelation.
 */
#pragma once
// The twelve factor controllers. Only createFactorController builds them; tests name them.
#include <string>
#include <vector>

#include "gui/prep/factor_editors/editor_base.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/relation_factor.h"

namespace pyxtar {

// Only declared here: the header uses Matrix just through the pointer table() returns, so the full
// type is not needed.
class Matrix;

// A controller of one factor class F.
template <class F>
class KindController : public EditorController {
 public:
  // Builds a default-constructed F and gives it to the base, which keeps it in factor_; both
  // factor() casts depend on factor_ still holding that F.
  KindController(int typeId, const FactorControllerArgs& args) : EditorController(typeId, std::make_unique<F>(), args) {}
  F& factor() { return static_cast<F&>(*factor_); }
  const F& factor() const { return static_cast<const F&>(*factor_); }

 protected:
  // A field read, then the factor's setter; a refused value reports "Error: <the factor's text>"
  // on the message output.
  template <class Setter>
  bool setterStep(const char* gadget, const char* message, Setter setter) {
    // field handles its own problem report with Report::Box; an empty result stops the step before
    // the setter is called, so the factor is left unchanged.
    std::optional<double> value = field(gadget, message, Report::Box);
    if (!value) return false;
    // A false return is the factor's refusal. The error text is read after the call, so it is
    // whatever the setter left in the factor.
    if (!setter(*value)) {
      refuse("Error: " + factor().getErrorText(), Report::Message);
      return false;
    }
    return true;
  }
};

class ConstantFactorController : public KindController<ConstantFactor> {
 public:
  explicit ConstantFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;
  // Of the controllers declared here, only this one overrides okRefused.
  void okRefused() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  // The Constant kind shows no label pairs in its inspector, fills both panel and inspector each
  // time they are shown, and has nothing to draw in showFactor.
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool) const override { return {}; }
  bool fillsPanelOnShow() const override { return true; }
  bool fillsInspectorOnShow() const override { return true; }
  void showFactor() override {}

 private:
  // Starts false for every new controller.
  bool nameRefused_ = false;
};

class NormalFactorController : public KindController<NormalFactor> {
 public:
  explicit NormalFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  // Lets a subclass pass its own type id while KindController still builds a NormalFactor, so
  // factor() keeps returning a NormalFactor reference.
  NormalFactorController(int typeId, const FactorControllerArgs& args) : KindController(typeId, args) {}
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

// LogNormal keeps its factor as a NormalFactor-derived LogNormalFactor.
class LogNormalFactorController : public EditorController {
 public:
  explicit LogNormalFactorController(const FactorControllerArgs& args);
  // The cast is written out here because this class derives from EditorController directly; it
  // requires factor_ to hold a LogNormalFactor.
  LogNormalFactor& factor() { return static_cast<LogNormalFactor&>(*factor_); }
  const LogNormalFactor& factor() const { return static_cast<const LogNormalFactor&>(*factor_); }
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

class BetaFactorController : public KindController<BetaFactor> {
 public:
  explicit BetaFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

class TriangularFactorController : public KindController<TriangularFactor> {
 public:
  explicit TriangularFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

class ExponentialFactorController : public KindController<ExponentialFactor> {
 public:
  explicit ExponentialFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

class GammaFactorController : public KindController<GammaFactor> {
 public:
  explicit GammaFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

class WeibullFactorController : public KindController<WeibullFactor> {
 public:
  explicit WeibullFactorController(const FactorControllerArgs& args);
  void fillPanel() override;
  int readPanel() override;
  void resetPanel() override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const override;
};

// The table kinds: the table's columns, default rows, checks and file choosers.
class TableController : public EditorController {
 public:
  using EditorController::EditorController;
  Matrix* table() const;
  // The fixed number of values per row: 3 for the uniform kinds, 2 for the discrete kind.
  virtual int columns() const = 0;
  // defaultRows are the kind's starting rows, used by resetPanel and for the default graph;
  // factorRows are read back from the current factor.
  virtual std::vector<std::vector<double>> defaultRows() const = 0;
  virtual std::vector<std::vector<double>> factorRows() const = 0;
  // "del" with no cell selected.
  virtual void noRowSelected() = 0;
  // Fewest rows "del" leaves.
  virtual int minimumRows() const { return 1; }
  // Settings for one file chooser: the filter set to offer and the window title.
  struct Chooser {
    int filters;
    const char* title;
  };
  virtual Chooser saveChooser() const = 0;
  virtual Chooser loadChooser() const = 0;
  // Title of the error box for a file that cannot be saved or opened; LogUniform replaces it with
  // "Error: Open File".
  virtual const char* saveOpenErrorTitle() const { return "Error"; }
  // setRows writes rows into the table and rows reads them back, one inner vector per row with
  // columns() values.
  void setRows(const std::vector<std::vector<double>>& rows);
  std::vector<std::vector<double>> rows() const;
  void fillPanel() override;
  void resetPanel() override;
  GraphModel graphModel(GraphOccasion occasion) const override;

 protected:
  // Table kinds show no label pairs and have nothing to refill in the inspector; they refill it on
  // every show instead.
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool) const override { return {}; }
  bool fillsInspectorOnShow() const override { return true; }
  void showFactor() override;
  void fillInspector() override {}
  // A factor of the kind holding the rows (for the graph of the kind's default rows).
  virtual std::unique_ptr<Factor> factorOf(const std::vector<std::vector<double>>& rows) const = 0;
};

class UniformFactorController : public TableController {
 public:
  explicit UniformFactorController(const FactorControllerArgs& args);
  UniformFactor& factor() { return static_cast<UniformFactor&>(*factor_); }
  int readPanel() override;
  // Three values per row, so each row of the table describes one interval of the uniform factor.
  int columns() const override { return 3; }
  std::vector<std::vector<double>> defaultRows() const override;
  std::vector<std::vector<double>> factorRows() const override;
  void noRowSelected() override;
  Chooser saveChooser() const override;
  Chooser loadChooser() const override;

 protected:
  // Takes an already built factor so that LogUniform can pass its own; factor() still casts to
  // UniformFactor, so that factor must be a UniformFactor.
  UniformFactorController(int typeId, std::unique_ptr<Factor> factor, const FactorControllerArgs& args)
      : TableController(typeId, std::move(factor), args) {}
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::unique_ptr<Factor> factorOf(const std::vector<std::vector<double>>& rows) const override;
};

// Inherits readPanel, factorRows, columns and factor() from the uniform kind and changes only the
// defaults, the row-deletion message, the choosers, the error title, the panels and the graph
// factor.
class LogUniformFactorController : public UniformFactorController {
 public:
  explicit LogUniformFactorController(const FactorControllerArgs& args);
  std::vector<std::vector<double>> defaultRows() const override;
  void noRowSelected() override;
  Chooser saveChooser() const override;
  Chooser loadChooser() const override;
  const char* saveOpenErrorTitle() const override { return "Error: Open File"; }

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::unique_ptr<Factor> factorOf(const std::vector<std::vector<double>>& rows) const override;
  // The only table kind that replaces TableController's showFactor.
  void showFactor() override;
};

class DiscreteFactorController : public TableController {
 public:
  explicit DiscreteFactorController(const FactorControllerArgs& args);
  DiscreteFactor& factor() { return static_cast<DiscreteFactor&>(*factor_); }
  int readPanel() override;
  // Two values per row, so each row of the table holds one point and its weight.
  int columns() const override { return 2; }
  std::vector<std::vector<double>> defaultRows() const override;
  std::vector<std::vector<double>> factorRows() const override;
  void noRowSelected() override;
  // "del" never leaves fewer than two rows, compared with one for the uniform kinds.
  int minimumRows() const override { return 2; }
  Chooser saveChooser() const override;
  Chooser loadChooser() const override;

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::unique_ptr<Factor> factorOf(const std::vector<std::vector<double>>& rows) const override;
};

class RelationFactorController : public KindController<RelationFactor> {
 public:
  // factors is kept as a pointer; the list it names must outlive the controller.
  RelationFactorController(const FactorList* factors, const FactorControllerArgs& args);
  void fillPanel() override;
  // Always 0: a Relation is read from its panel only by validateRelation.
  int readPanel() override { return 0; }
  // Nothing to reset: validateRelation reads everything this kind needs from the panel.
  void resetPanel() override {}
  // Checks the formula, stores it, then reads and checks the name and the note.
  int validateRelation(const std::string& expression);
  // Why the last validateRelation refused the formula, when more can be said than that it cannot be
  // evaluated (a second statement: "x1 / 2,5"); "" otherwise.
  const std::string& formulaProblem() const { return formulaProblem_; }
  // The returned reference stays valid only while this controller lives, and is refilled whenever
  // candidates_ changes.
  const std::vector<std::string>& candidateNames() const { return candidates_; }

 protected:
  void makePanel(const PanelArgs& args) override;
  std::unique_ptr<Panel> makeInspector(const PanelArgs& args) override;
  std::vector<std::pair<std::string, std::string>> inspectorLabels(bool) const override { return {}; }
  bool fillsPanelOnShow() const override { return true; }
  void showFactor() override;
  // Unlike the table kinds, this fills its inspector itself, while inspectorLabels stays empty.
  void fillInspector() override;

 private:
  // The names offered for use in the formula, returned by candidateNames.
  std::vector<std::string> candidates_;
  // Set by validateRelation; empty when the formula was accepted or when nothing more specific can
  // be said.
  std::string formulaProblem_;
};

}  // namespace pyxtar
