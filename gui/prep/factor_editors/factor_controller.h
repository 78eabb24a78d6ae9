#pragma once
// The editor object of one input factor: it owns a copy of the factor, the factor's modal edit
// panel and its read-only inspector window. One controller class per distribution kind; the other
// windows reach them only through createFactorController.
//
// How a caller edits a factor:
//   auto c = createFactorController(factor.getTypeId(), {parentView, demo, &factors});
//   c->replaceFactor(&factor, 1);            // first round only
//   c->setName(savedName); ...               // when restarting after result 2
//   int r = c->showPanel();                  // 0 cancel, 1 ok, 2 another kind chosen
//   r == 1: take c->cloneFactor();  r == 2: keep getName()/getNote(), restart with getDistType().
// Inspection: replaceFactor(&factor, 1); showInspector().
#include <iosfwd>
#include <memory>
#include <string>

class QWidget;

namespace pyxtar {

class Factor;
class FactorList;

class FactorController {
 public:
  virtual ~FactorController() = default;

  // A new copy of the owned factor; the caller owns it.
  virtual std::unique_ptr<Factor> cloneFactor() const = 0;
  // The type id selected in the edit panel's kind menu (the own type id before the first show).
  virtual int getDistType() const = 0;
  // The owned factor; the controller keeps it.
  virtual Factor* getFactor() = 0;
  // Fills the inspector window from the factor.
  virtual void fillInspector() = 0;
  // The texts typed in the edit panel (the factor's own before the first show).
  virtual std::string getName() const = 0;
  virtual std::string getNote() const = 0;
  // Copies the factor's values into the edit panel's gadgets.
  virtual void fillPanel() = 0;
  // 0 cancel or close box, 1 ok, 2 another kind chosen.
  virtual int panelResult() const = 0;
  // 0 for Constant and Relation (such a factor cannot stay correlated), 1 otherwise.
  int isRandom() const { return isRandom_; }
  // With deleteOld set the owned factor is destroyed first; the controller then owns a copy of
  // `factor` (of the controller's kind) and returns it. Null when the kind does not match.
  virtual Factor* replaceFactor(const Factor* factor, int deleteOld) = 0;
  // Writes the factor's record.
  virtual void print(std::ostream& out) const = 0;
  // Put the text into the edit panel's name and note fields. Before the first show the factor takes
  // the name when the name rule accepts it with its blanks trimmed; other text is kept for the name
  // field, so that ok refuses it with the rule's message.
  virtual void setName(const std::string& text) = 0;
  virtual void setNote(const std::string& text) = 0;
  // Takes the panel's values into the factor after the kind's checks: 1 when all were taken, 0 after
  // the first refusal (reported by the kind; values stored before it stay).
  virtual int readPanel() = 0;
  // Shows the edit panel modally and returns its result code.
  virtual int showPanel() = 0;
  // Shows the inspector window modally.
  virtual void showInspector() = 0;

 protected:
  explicit FactorController(int isRandom) : isRandom_(isRandom) {}
  FactorController(const FactorController&) = delete;
  FactorController& operator=(const FactorController&) = delete;

 private:
  int isRandom_;
};

struct FactorControllerArgs {
  QWidget* parentView = nullptr;  // the calling window; the panels are transient for it
  int demo = 0;                   // 1 in demo mode
  const FactorList* factors = nullptr;  // the study's factors (the Relation editor's candidates)
};

// The controller of a type id 0-11, starting from the kind's default factor; null for any other id
// (a Dummy factor of an imported sample has no editor).
std::unique_ptr<FactorController> createFactorController(int typeId, const FactorControllerArgs& args);

}  // namespace pyxtar
