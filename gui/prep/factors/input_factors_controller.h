#pragma once
// The list of input factors while the user edits it in the input factors window: default names
// of new factors, editing through the editor of each distribution, the name and correlation
// rules, deletion, keeping the correlation data in step, the correlation window, factor files,
// the default truncations and the read-only inspector.

#include "gui/prep/factors/factor_editing.h"
#include "prep/factor_list.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class Factor;
class InputFactorsPanel;

// The number in the next default factor name ("noname%u"); shared by every list of the process.
unsigned nonameCounter();
void resetNonameCounter();  // back to 1 (tests)

class InputFactorsController {
 public:
  // An empty list (the create command); `demo` 1 opens the editors in their demo form and refuses
  // new factors.
  InputFactorsController(QWidget* parent, int demo);
  // A copy of `source` (the modify command).
  InputFactorsController(const FactorList& source, QWidget* parent, int demo);
  ~InputFactorsController();
  InputFactorsController(const InputFactorsController&) = delete;
  InputFactorsController& operator=(const InputFactorsController&) = delete;

  // Fills the window, places it 50 pixels from the left screen edge and shows it modally: 1 OK,
  // 0 cancel.
  int run();

  // 1 added, 0 cancelled (or demo mode).
  int newFactor();
  // 1 when the edit was confirmed; the factor keeps its position, node and correlation row.
  int modifyFactor(int index);
  // 1 deleted; 0 for a correlated factor under the dependence tree.
  int deleteFactor(int index);
  void clear();
  // The list and its modified flag as they were before a command that did not complete.
  void restore(const FactorList& list, int modified);
  int isCorrelated(int index) const;
  // The name of the first Relation of the list whose formula uses one of the names; "" for none.
  std::string relationUsing(const std::vector<std::string>& names) const;
  int nameInUse(const std::string& name) const;
  int correlate();
  // Factor files. A failure returns 0 with its text in lastError() (also on the message output).
  int load(const std::string& fileName);
  int save(const std::string& fileName);
  // The class-wide default truncations: both stored when 0 < left < right < 1, else neither.
  static int setDefaultTruncations(double left, double right);
  int inspectFactor(int index);
  // Edits *factor through the editor of its type (type changes restart the editor with the new
  // type's defaults and the name and note typed so far). 1 OK (factor replaced by the edited
  // copy), 0 cancel (factor untouched).
  int editFactor(std::unique_ptr<Factor>& factor, int correlated, int updateRelations);

  FactorList& getFactors() { return factors_; }
  const FactorList& getFactors() const { return factors_; }
  int isModified() const { return modified_; }
  int isDemo() const { return demo_; }
  const std::string& lastError() const { return lastError_; }
  InputFactorsPanel& panel() { return *panel_; }

  // Replaceable for tests: the factor editors and the correlation window.
  FactorControllerFactory factorControllers = defaultFactorControllerFactory();
  CorrelationWindow correlationWindow = defaultCorrelationWindow();

 private:
  // Factors of imported samples have no editor: a box says so.
  void refuseWithoutEditor(int type);

  int demo_;
  FactorList factors_;
  int modified_ = 0;
  std::string lastError_;
  std::unique_ptr<InputFactorsPanel> panel_;
};

}  // namespace pyxtar
