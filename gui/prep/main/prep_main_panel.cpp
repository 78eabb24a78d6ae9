/*
 * Drives the pre-processor main panel. Its labels show the working copy's factor source, sample
 * file and design. Each button goes to the controller, and after each result the panel refreshes
 * the design list, the labels and the OK button. OK is on only while both a sample file and a
 * design are set (outputSet_ and methodSet_). A Busy mark is held while a command's own window or
 * box is open, and cancel does nothing while one is held. A quick help tool window beside the
 * panel shows a picture for the selected design.
 */
#include "gui/prep/main/prep_main_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/placement.h"
#include "gui/framework/resources.h"
#include "gui/main/viewers.h"
#include "gui/prep/main/prep_main_controller.h"
#include "gui/prep/prep_stage.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/factor_list.h"
#include "prep/sampling_method.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

#include <algorithm>

namespace pyxtar {
namespace {

// This marker is stored as the list's source label when there are no factors; the constructor and
// factorsEdited compare against it.
constexpr const char* kNoFactorSelection = "noFactorSel";
// This text is both the label shown and the source label stored in the list, so one comparison
// recognises panel-made factors.
constexpr const char* kFromPanel = "Using factors from panel";
constexpr const char* kActiveFace = "../bitmaps/oleagg.png";
constexpr const char* kDemoFace = "../bitmaps/oleaggInv.png";

// The method as the panel names it when it opens on a configuration that has one.
const char* openingMethodText(int code) {
  static const char* const texts[] = {
      "Currently selected: Fast",         "Currently selected: Fixed samples",
      "Currently selected: Latin Hypercube", "Currently selected: Quasirandom Lptau",
      "Currently selected: Morris",        "Currently selected: Random",
      "Currently selected: Replicated Latin Hypercube", "Currently selected: Sobol"};
  // Codes outside 0..7 show "No Method" rather than reading past the array.
  return code >= 0 && code < 8 ? texts[code] : "No Method";
}

void setFace(QToolButton* button, const QPixmap& face) {
  button->setIcon(QIcon(face));
  // A picture that failed to load clears the icon but leaves the icon size alone.
  if (!face.isNull()) button->setIconSize(face.size());
}

// Marks the panel busy while a command has a window of its own open.
class Busy {
 public:
  // Each mark raises the shared counter for as long as it lives. Nested marks add up, and the
  // counter falls back when the last one goes.
  explicit Busy(int& counter) : counter_(counter) { ++counter_; }
  ~Busy() { --counter_; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  int& counter_;
};

}  // namespace

const char* PrepMainPanel::quickHelpPicture(int methodCode) {
  static const char* const pictures[] = {"../help/QFast.bmp",   "../help/QFixed.bmp",
                                         "../help/QLatin.bmp",  "../help/QLpTau.bmp",
                                         "../help/QMorris.bmp", "../help/QRandom.bmp",
                                         "../help/QRepLatin.bmp", "../help/QSobol.bmp"};
  // An index outside 0..7, such as -1 for a name the design list does not know, gives an empty
  // path.
  return methodCode >= 0 && methodCode < 8 ? pictures[methodCode] : "";
}

PrepMainPanel::PrepMainPanel(PrepMainController& controller, const PanelArgs& args)
    : PPrepMain(args), controller_(controller) {
  setMinimumPanelSize(411, 464);
  // Specify and OK start off: Specify needs a selected design, and OK needs both a design and a
  // sample file.
  setSensitive("BSpecify", false);
  setSensitive("BOk", false);

  const PrepConfiguration& working = controller_.configuration();
  const std::string& source = working.getFactors().getSourceLabel();
  // The list's source label decides the opening state. With the no-factors marker, the design
  // gadgets stay off and no design list is built.
  if (source == kNoFactorSelection) {
    setLabel("MlSourceInfo", "No factors");
    setLabel("MlMethodInfo", "No Method");
    setMethodGadgetsSensitive(false);
  } else {
    if (source == kFromPanel) {
      setLabel("MlSourceInfo", kFromPanel);
    } else {
      setLabel("MlSourceInfo", "Using factors from file");
      setLabel("TInputSelection", source);
    }
    setMethodGadgetsSensitive(true);
    fillMethodList();
    if (const SamplingMethod* method = working.getMethod()) {
      setLabel("MlMethodInfo", openingMethodText(method->getMethodCode()));
      methodSet_ = true;
      // A design already in the working copy counts as chosen and is highlighted in the list, so
      // OK can be on from the start.
      selectCurrentMethod();
    } else {
      setLabel("MlMethodInfo", "No Method");
    }
  }
  if (!working.getSampleFileName().empty()) {
    setLabel("TOutputSelection", working.getSampleFileName());
    outputSet_ = true;
  }
  // This runs after both flags are known, so OK reflects the opening configuration.
  updateOk();
  setCloseBox([this] { cancel(nullptr); });

  quickHelp_ = std::make_unique<PQuickHelp>(
      PanelArgs{"Quick", "Quick Help", QRect(0, 0, 223, 135), this});
  // The quick help is a tool window of this panel. It is created here but shown only when a design
  // is selected.
  quickHelp_->setWindowFlag(Qt::Tool, true);

  demoFace_ = loadPicture(kDemoFace);
  const QPixmap browse = loadPicture(kActiveFace);
  setFace(ui.BInputSelection, browse);
  setFace(ui.BOutputSelection, browse);
  if (controller_.demoMode()) {
    // The list, the factor file and the sample file cannot change in demo mode; the editors open
    // in their demo form and a design can still be chosen.
    for (const char* name : {"BCreate", "BInputSelection", "BOutputSelection", "BSetting"})
      setSensitive(name, false);
    setFace(ui.BInputSelection, demoFace_);
    setFace(ui.BOutputSelection, demoFace_);
  }
  setHelpContext(0);
}

PrepMainPanel::~PrepMainPanel() {
  // The quick help is hidden before it is released, so it is not left on screen while this panel
  // is destroyed.
  if (quickHelp_ && quickHelp_->isVisible()) quickHelp_->hide();
  quickHelp_.reset();
}

void PrepMainPanel::setMethodGadgetsSensitive(bool sensitive) {
  for (const char* name : {"BModify", "BVisualize", "FMethods", "SlMethods", "MlMethodInfo"}) {
    setSensitive(name, sensitive);
    if (auto* widget = gadget<QWidget>(name)) widget->update();
  }
}

void PrepMainPanel::fillMethodList() {
  const FactorList& factors = controller_.configuration().getFactors();
  // Signals are blocked so that clearing and refilling the list does not call select for each
  // change.
  QSignalBlocker quiet(ui.SlMethods);
  ui.SlMethods->clear();
  for (const std::string& name : suitableMethods(factors.getFactorCount(), factors.getCorrelationMethod()))
    ui.SlMethods->addItem(QString::fromStdString(name));
  ui.SlMethods->update();
  // The list was emptied: nothing is selected any more.
  setSensitive("BSpecify", false);
  if (quickHelp_ && quickHelp_->isVisible()) quickHelp_->hide();
}

std::string PrepMainPanel::selectedMethod() const {
  const QList<QListWidgetItem*> items = ui.SlMethods->selectedItems();
  // Only the first selected item counts; the result is empty when nothing is selected.
  if (items.isEmpty()) return {};
  return items.front()->text().toStdString();
}

void PrepMainPanel::updateOk() {
  // OK is recomputed from both flags, so this is the one place that can also turn it off.
  setSensitive("BOk", outputSet_ && methodSet_);
  ui.BOk->update();
}

void PrepMainPanel::selectCurrentMethod() {
  const SamplingMethod* method = controller_.configuration().getMethod();
  // Nothing is highlighted unless a design is both marked as chosen and present in the working
  // copy.
  if (!methodSet_ || method == nullptr) return;
  const QList<QListWidgetItem*> found =
      ui.SlMethods->findItems(QString::fromStdString(method->getName()), Qt::MatchExactly);
  if (found.isEmpty()) return;
  {
    QSignalBlocker quiet(ui.SlMethods);
    // The highlight is set without signals, so the quick help does not open just because the panel
    // restored the selection.
    ui.SlMethods->setCurrentItem(found.front());
  }
  setSensitive("BSpecify", true);
  ui.BSpecify->update();
}

void PrepMainPanel::forgetMethod() {
  setSensitive("BSpecify", false);
  setLabel("MlMethodInfo", "No Method");
  // Clearing methodSet_ forces a design to be chosen again before OK, even though the old design
  // stays in the working copy.
  methodSet_ = false;
  updateOk();
}

// ---- factors -----------------------------------------------------------------------------------

void PrepMainPanel::factorsEdited(int result) {
  // Only an accepted edit changes anything; a cancelled edit leaves the labels, the list and the
  // design as they were.
  if (result != 1) return;
  FactorList& factors = controller_.configuration().getFactors();
  if (factors.size() == 0) {
    setMethodGadgetsSensitive(false);
    setLabel("MlSourceInfo", "No factors");
    // An empty list gets the no-factors marker as its source, so the next opening of the panel
    // starts in the no-factors state.
    factors.setSourceLabel(kNoFactorSelection);
    QSignalBlocker quiet(ui.SlMethods);
    ui.SlMethods->clear();
    if (quickHelp_->isVisible()) quickHelp_->hide();
  } else {
    setMethodGadgetsSensitive(true);
    setLabel("MlSourceInfo", kFromPanel);
    factors.setSourceLabel(kFromPanel);
    fillMethodList();
  }
  // The design stays in the working copy, but a design is asked for again before OK.
  forgetMethod();
  // The file name is cleared because the list now comes from the panel, not from a file.
  setLabel("TInputSelection", "");
  showFixedSamplesNotice();
}

void PrepMainPanel::showFixedSamplesNotice() {
  const std::string& notice = controller_.fixedSamplesNotice();
  if (notice.empty()) return;
  // The panel is busy while the box is open, so the close box cannot cancel the panel behind it.
  Busy busy(busy_);
  warningBox(this, notice, "Fixed samples", Placement::Screen);
}

void PrepMainPanel::create(QObject*) {
  int result;
  {
    // The mark is released before factorsEdited, which takes its own mark if it shows a notice.
    Busy busy(busy_);
    result = controller_.create();
  }
  factorsEdited(result);
}

void PrepMainPanel::modify(QObject*) {
  int result;
  {
    Busy busy(busy_);
    result = controller_.modify();
  }
  factorsEdited(result);
}

void PrepMainPanel::inputSelection(QObject*) {
  std::optional<std::string> path;
  {
    Busy busy(busy_);
    path = chooseFile({this,
                       "Open list of factors file",
                       false,
                       {{"*.fac", "*.fac (factors' files)"}, {"*.*", "*.* (all files)"}},
                       ".",
                       Placement::Window},
                      &prepStage());
  }
  if (!path) return;
  FactorList& factors = controller_.configuration().getFactors();
  // The counts are taken before loading. The controller assigns into this same list object, so
  // `factors` still refers to the loaded list afterwards.
  const int allBefore = factors.size(), stochasticBefore = factors.getFactorCount();
  {
    Busy busy(busy_);
    if (controller_.inputSelection(*path) != 1) {
      // After a failed read, the labels, the method list and the design are all left as they were.
      errorBox(this, "Error reading factors file", "Error", Placement::Mouse);
      return;
    }
  }
  setLabel("TInputSelection", *path);
  setMethodGadgetsSensitive(true);
  fillMethodList();
  setLabel("MlSourceInfo", "Using factors from file");
  // The path is stored as the source label, so a reopened panel shows "Using factors from file"
  // with this path.
  factors.setSourceLabel(*path);
  // A design chosen for other factors stays only when it still fits: the same numbers of factors
  // and of stochastic factors, and still offered for the loaded correlation method.
  if (methodSet_) {
    const SamplingMethod* method = controller_.configuration().getMethod();
    const std::vector<std::string> offered =
        suitableMethods(factors.getFactorCount(), factors.getCorrelationMethod());
    // Example: before 5 factors (3 stochastic) and after 5 factors (3 stochastic) with the design
    // still offered, the design stays. With 4 factors after, it is forgotten.
    const bool fits = method != nullptr && factors.size() == allBefore &&
                      factors.getFactorCount() == stochasticBefore &&
                      std::find(offered.begin(), offered.end(), method->getName()) != offered.end();
    if (!fits) forgetMethod();
  }
  // Typed Fixed samples that do not fit the loaded factors are gone: the design is chosen again.
  if (!controller_.fixedSamplesNotice().empty()) {
    if (const SamplingMethod* method = controller_.configuration().getMethod();
        methodSet_ && method != nullptr && method->getName() == "Fixed samples")
      forgetMethod();
    showFixedSamplesNotice();
  }
  // This restores the highlight for a design that survived; it does nothing once the design is
  // forgotten.
  selectCurrentMethod();
}

// ---- sample file -------------------------------------------------------------------------------

void PrepMainPanel::outputSelection(QObject*) {
  // A rejected path reopens the chooser, until a path is accepted or the chooser is cancelled.
  for (;;) {
    std::optional<std::string> path;
    {
      Busy busy(busy_);
      // The directory is remembered only once the file is accepted.
      const StageDirectory startOnly{prepStage().get, nullptr};
      path = chooseFile({this,
                         "Output file for sample",
                         true,
                         {{"*.sam", "*.sam (sample files)"}, {"*.*", "*.* (all files)"}},
                         ".",
                         Placement::Window},
                        &startOnly);
    }
    if (!path) return;
    if (controller_.outputSelection(*path) != 1) continue;
    outputSet_ = true;
    // The directory is remembered only here, after the controller has accepted the file.
    setPrepDirectory(directoryOfPath(*path));
    setLabel("TOutputSelection", *path);
    // OK turns on only when a design is also set; it is never turned off here.
    if (methodSet_) setSensitive("BOk", true);
    update();
    return;
  }
}

// ---- sampling method ---------------------------------------------------------------------------

void PrepMainPanel::select(QObject*) {
  const std::string name = selectedMethod();
  if (name.empty()) {
    setSensitive("BSpecify", false);
    // An empty selection hides the quick help and turns Specify off.
    quickHelp_->hide();
    return;
  }
  setSensitive("BSpecify", true);
  // The index of the name in the design list is used as the picture index; an unknown name gives
  // -1 and so an empty path.
  const int code = controller_.methods().indexOf(name);
  const std::string picture = resolvePicture(quickHelpPicture(code));
  // An empty path leaves the picture null, so the quick help label shows no picture.
  quickHelpPicture_ = picture.empty() ? QPixmap() : QPixmap(QString::fromStdString(picture));
  if (auto* icon = quickHelp_->gadget<QLabel>("IcText")) icon->setPixmap(quickHelpPicture_);
  if (quickHelp_->isVisible()) {
    quickHelp_->update();
    quickHelp_->raise();
    // Raising this panel after the quick help keeps the main panel in front while the quick help
    // stays visible.
    raise();
  } else {
    // Immediately left of this panel, vertically centred on it.
    const QRect frame = frameGeometry();
    const QRect help = quickHelp_->frameGeometry();
    // Example: a frame at left 500 and top 100 with height 464, and help 223 wide and 135 high,
    // give x = 277 and y = 100 + 329 / 2 = 264.
    quickHelp_->move(frame.left() - help.width(), frame.top() + (frame.height() - help.height()) / 2);
    keepOnScreen(quickHelp_.get());
    quickHelp_->show();
  }
  ui.BSpecify->update();
}

void PrepMainPanel::specify(QObject*) {
  const std::string name = selectedMethod();
  if (name.empty()) return;
  int result;
  {
    Busy busy(busy_);
    result = controller_.specify(name);
  }
  if (result == 1) {
    SamplingMethodList& methods = controller_.methods();
    // The label names the design list's current entry, falling back to the selected name when that
    // index has no name.
    const char* current = methods.getMethodName(methods.getCurrentIndex());
    setLabel("MlMethodInfo", std::string("Currently selected: ") + (current ? current : name.c_str()));
    methodSet_ = true;
  }
  // OK is only turned on here; a failed Specify leaves an earlier design and OK as they were.
  if (outputSet_ && methodSet_) {
    setSensitive("BOk", true);
    update();
  }
}

// ---- other commands ----------------------------------------------------------------------------

void PrepMainPanel::setting(QObject*) {
  {
    Busy busy(busy_);
    // The ordering result is not needed here: the controller has already applied an accepted order
    // to the working copy.
    controller_.setting();
  }
  showFixedSamplesNotice();
}

void PrepMainPanel::visualize(QObject*) {
  // The mark lasts for the whole overview, which the controller runs to its end.
  Busy busy(busy_);
  controller_.visualize();
}

void PrepMainPanel::ok(QObject*) {
  // OK does not check isBusy; it is reachable only while its button is sensitive.
  setResult(1);
  quickHelp_->hide();
  hide();
}

void PrepMainPanel::cancel(QObject*) {
  // While a command's window or box is open, the close box and cancel are ignored, so the panel is
  // not hidden under it.
  if (isBusy()) return;
  setResult(0);
  quickHelp_->hide();
  hide();
}

}  // namespace pyxtar
