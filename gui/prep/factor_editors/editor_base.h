#pragma once
// What the twelve factor editors share: the kinds table, the controller base with the common
// operations, the panel conduct (box-up flag, result word, close box, minimum size, focus, demo
// mode, F1 and "formula", ok/cancel/distType/apply/reset) and the name rule.
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/framework/panel.h"
#include "gui/prep/factor_editors/distribution_graph.h"
#include "gui/prep/factor_editors/factor_controller.h"

class QComboBox;
class QLineEdit;

namespace pyxtar {

class GraphView;
class Matrix;

struct FactorKind {
  int typeId;
  const char* controller;  // class names, for tests and messages
  const char* panelClass;
  const char* generatedClass;
  const char* panelName;
  const char* title;
  int width, height;
  int minWidth, minHeight;  // 0: no minimum size
  int helpContext;
  const char* demoTitle;
  int isRandom;
  const char* inspectorClass;
  const char* inspectorGenerated;
  const char* inspectorName;
  const char* inspectorTitle;
  int inspectorWidth, inspectorHeight;
};

// The kind of a type id 0-11; null for any other id.
const FactorKind* factorKind(int typeId);

// Messages shared by the kinds, worded as the user sees them.
inline constexpr const char* kEmptyNameMessage = "   Empty name field not admitted.";
inline constexpr const char* kEmptyNameTitle = "Error: Invalid name";
inline constexpr const char* kWrongNameMessage =
    "Wrong factor name, The name must begin with a letter and can contain only numbers and letters.";
// The same refusals when the name is also too long: they say the length limit.
inline constexpr const char* kLongNameMessage =
    "Wrong factor name, The name must begin with a letter and can contain only numbers and letters, at most 19 "
    "characters.";
inline constexpr const char* kConstantNameMessage =
    "   Invalid factor name. The name must begin vith a letter and must contain numbers and letters only";
inline constexpr const char* kConstantLongNameMessage =
    "   Invalid factor name. The name must begin vith a letter and must contain numbers and letters only, at most 19 "
    "characters";

// The name rule: blanks (only 0x20) trimmed at both ends; the trimmed name must be a valid factor
// name (the characters the factor file refuses, no leading digit, at most 19 characters, no other
// white space or control character). None when refused.
std::string trimBlanks(std::string_view text);
std::optional<std::string> acceptedFactorName(std::string_view text);
// True when the trimmed name has more characters than a factor name may have.
bool factorNameTooLong(std::string_view text);
// The refusal of a typed name: `message`, or `longMessage` when the name is too long.
const char* nameRefusal(std::string_view text, const char* message = kWrongNameMessage,
                        const char* longMessage = kLongNameMessage);

// The state every edit panel holds besides its form.
class EditPanelState {
 public:
  int boxUp = 0;
  GraphView* graph = nullptr;  // distribution panels
  int selectedRow = -1;        // table panels
};

class EditorController;

// Where a refusal of readPanel goes.
enum class Report { Box, Message };

class EditorController : public FactorController {
 public:
  EditorController(int typeId, std::unique_ptr<Factor> factor, const FactorControllerArgs& args);
  ~EditorController() override;

  std::unique_ptr<Factor> cloneFactor() const override;
  int getDistType() const override;
  Factor* getFactor() override { return factor_.get(); }
  void fillInspector() override;
  std::string getName() const override;
  std::string getNote() const override;
  int panelResult() const override;
  Factor* replaceFactor(const Factor* factor, int deleteOld) override;
  void print(std::ostream& out) const override;
  void setName(const std::string& text) override;
  void setNote(const std::string& text) override;
  int showPanel() override;
  void showInspector() override;

  const FactorKind& kind() const { return kind_; }
  int demo() const { return args_.demo; }
  int state() const { return state_; }
  Panel* panel() const { return panel_.get(); }
  Panel* inspector() const { return inspector_.get(); }
  EditPanelState* panelState() const { return panelState_; }

  // Panel hooks.
  // The kind's reset values into the gadgets (TNote is emptied by the caller).
  virtual void resetPanel() = 0;
  // ok's refusal report when readPanel answered 0 (the Constant panel's box).
  virtual void okRefused() {}
  // Recomputes the graph from the factor and draws it (distribution panels).
  void drawGraph(GraphOccasion occasion);
  virtual GraphModel graphModel(GraphOccasion occasion) const;

 protected:
  // Builds the kind's edit panel and inspector window, and fills the panel from the factor.
  virtual void makePanel(const PanelArgs& args) = 0;
  virtual std::unique_ptr<Panel> makeInspector(const PanelArgs& args) = 0;
  // The kind's parameter labels of the inspector ("%.3g" parameters); `refill` for fillInspector.
  virtual std::vector<std::pair<std::string, std::string>> inspectorLabels(bool refill) const = 0;
  // Constant and Relation fill the panel on every show; the tables refill the inspector.
  virtual bool fillsPanelOnShow() const { return false; }
  virtual bool fillsInspectorOnShow() const { return false; }
  // Fills the inspector window once, after it was built.
  virtual void showFactor();

  // Helpers of the kinds' readPanel.
  QLineEdit* lineEdit(const char* name) const;
  QComboBox* combo(const char* name) const;
  void setField(const char* name, double value);
  // Reads TName with the name rule and stores name and note; reports a refusal as `report`.
  bool takeNameAndNote(Report report);
  // A number field's value; on an empty or unreadable entry reports `message` and answers none.
  std::optional<double> field(const char* name, const char* message, Report report);
  // Reports a refusal and answers 0.
  int refuse(const std::string& text, Report report);
  // Clears the message label and answers 1.
  int accepted();
  void setMessageLabel(const std::string& text);
  void fillNameAndNote();

  std::unique_ptr<Factor> factor_;

 private:
  // A name given by setName before the panel was built that the factor could not take; the name
  // field shows it once.
  std::optional<std::string> typedName_;
  friend class EditPanelHost;
  const FactorKind& kind_;
  FactorControllerArgs args_;
  std::unique_ptr<Panel> panel_;
  EditPanelState* panelState_ = nullptr;
  std::unique_ptr<Panel> inspector_;
  int state_ = 0;

 protected:
  // Builds the kind's panel class P (an EditPanel) and keeps it.
  template <class P>
  P* buildPanel(const PanelArgs& args) {
    auto panel = std::make_unique<P>(this, args);
    P* raw = panel.get();
    panelState_ = raw;
    panel_ = std::move(panel);
    return raw;
  }
  // The distribution kinds' panel: built, filled from the factor, its graph drawn.
  template <class P>
  void buildPanelWithGraph(const PanelArgs& args) {
    buildPanel<P>(args);
    fillPanel();
    drawGraph(GraphOccasion::PanelBuilt);
  }
};

// The conduct of every edit panel, written once over the generated class.
template <class Generated>
class EditPanel : public Generated, public EditPanelState {
 public:
  EditPanel(EditorController* controller, const PanelArgs& args) : Generated(args), controller_(controller) {
    const FactorKind& kind = controller->kind();
    this->setCloseBox([this] { this->cancel(nullptr); });
    if (kind.minWidth > 0) this->setMinimumPanelSize(kind.minWidth, kind.minHeight);
    this->setHelpContext(kind.helpContext);
    this->ui.ODistType->setCurrentIndex(kind.typeId);
    if (controller->demo() == 1) {
      this->setWindowTitle(QString::fromUtf8(kind.demoTitle));
      this->ui.ODistType->setEnabled(false);
    }
    this->ui.TName->setFocus();
  }

  void cancel(QObject*) {
    if (boxUp) return;
    this->setResult(0);
    this->hide();
  }
  void distType(QObject*) {
    if (this->ui.ODistType->currentIndex() == controller_->kind().typeId) return;
    this->setResult(2);
    this->hide();
  }
  void ok(QObject*) {
    if (trimBlanks(this->ui.TName->text().toStdString()).empty()) {
      boxUp = 1;
      errorBox(this, kEmptyNameMessage, kEmptyNameTitle);
      boxUp = 0;
      return;
    }
    if (controller_->readPanel()) {
      this->setResult(1);
      this->hide();
    } else {
      controller_->okRefused();
    }
  }
  void apply(QObject*) {
    if (controller_->readPanel()) controller_->drawGraph(GraphOccasion::AfterApply);
  }
  void reset(QObject* gadget) {
    controller_->resetPanel();
    this->ui.TNote->clear();
    if (graph != nullptr) apply(gadget);
    this->update();
  }
  void formula(QObject*) { this->help(); }

 protected:
  EditorController* controller_;
};

// Boxes of the panels: the box-up flag is set while the box is up.
void panelErrorBox(EditorController& controller, std::string_view message, std::string_view title,
                   Placement placement = Placement::Screen);

}  // namespace pyxtar
