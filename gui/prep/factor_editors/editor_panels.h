#pragma once
// The hand-written edit panels of the twelve kinds.
#include <string>

#include "gui/prep/factor_editors/editor_base.h"
#include "gui/prep/factor_editors/generated_panels.h"

namespace pyxtar {

class Matrix;
class TableController;
class RelationFactorController;

// The distribution panels: the common conduct and the graph on boundGraph.
template <class Generated>
class DistPanel : public EditPanel<Generated> {
 public:
  DistPanel(EditorController* controller, const PanelArgs& args);
};

// The table panels (Uniform, LogUniform, Discrete): add, del, save, load and row selection.
template <class Generated>
class TablePanel : public DistPanel<Generated> {
 public:
  TablePanel(EditorController* controller, const PanelArgs& args);
  void add(QObject*);
  void del(QObject*);
  void save(QObject*);
  void load(QObject*);
  // The double click on a cell: selects the whole row.
  void selectRow(int row);

 private:
  TableController& table() const;
};

class ConstantPanel : public EditPanel<PConstant> {
 public:
  using EditPanel::EditPanel;
};
class DistNormPanel : public DistPanel<PDistNorm> {
 public:
  using DistPanel::DistPanel;
};
class DistLogNormPanel : public DistPanel<PDistNorm> {
 public:
  DistLogNormPanel(EditorController* controller, const PanelArgs& args);
};
class DistBetaPanel : public DistPanel<PDistBeta> {
 public:
  using DistPanel::DistPanel;
};
class DistTriangPanel : public DistPanel<PDistTriang> {
 public:
  using DistPanel::DistPanel;
};
class DistExpPanel : public DistPanel<PDistExp> {
 public:
  using DistPanel::DistPanel;
};
class DistGammaPanel : public DistPanel<PDistGamma> {
 public:
  using DistPanel::DistPanel;
};
class DistWeibPanel : public DistPanel<PDistWeib> {
 public:
  using DistPanel::DistPanel;
};
class DistUnifPanel : public TablePanel<PDistUnif> {
 public:
  using TablePanel::TablePanel;
};
class DistLogUnifPanel : public TablePanel<PDistUnif> {
 public:
  DistLogUnifPanel(EditorController* controller, const PanelArgs& args);
};
class DistDiscPanel : public TablePanel<PDistDisc> {
 public:
  using TablePanel::TablePanel;
};

class RelationPanel : public EditPanel<PRelation> {
 public:
  RelationPanel(EditorController* controller, const PanelArgs& args);
  void operation(QObject* gadget) override;
  void selFunction(QObject* gadget) override;
  void apply(QObject* gadget) override;
  void power(QObject* gadget) override;
  void moved(QObject* gadget) override;
  void closePar(QObject* gadget) override;
  void openPar(QObject* gadget) override;
  void number(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void dot(QObject* gadget) override;
  void addFactor(QObject* gadget) override;
  void reset(QObject* gadget) override;
  // Inserts the text at the cursor and moves the cursor `advance` columns on from where it went in.
  void insertAtCursor(const std::string& text, int advance);
  // The formula: the whole text of TeRelation (one line; blanks at its ends do not count).
  std::string formula() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RelationFactorController& relation() const;
  // Line breaks (pasted, or left by a caller) become blanks: the formula is what the box shows.
  void keepOneLine();
  bool inMoved_ = false;
};

}  // namespace pyxtar
