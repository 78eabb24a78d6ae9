/*
 * Runs the Sobol' settings dialog on a copy of a design. The controller loads the copy's kind,
 * order and sample size into the panel. Each panel callback that changes the kind or the order
 * calls fillExecutionChoices, which recounts the blocks B and relabels the eight offers from 16 B
 * to 2048 B. OK confirms only when the offers recomputed at that moment still show the text the
 * user saw. After OK, run writes the kind, order, base size and executions back to the copy.
 */
#include "gui/prep/sampling/sobol_sampling_controller.h"

#include "prep/factor_list.h"

#include <QCheckBox>
#include <QComboBox>

namespace pyxtar {

namespace {
// Saturation bound of blockCount: the binomial sums stop growing here rather than overflow, and
// even the largest offer, 2048 times this, still fits a long long.
constexpr long long kBlockCap = 1LL << 40;
}

SobolPanel::SobolPanel(const PanelArgs& args, SobolSamplingController* controller)
    : DesignDialog(args, -1), controller_(controller) {
  setIntegerBounds(*this, "TOrder");
  setSensitive("ChCheapDesign", false);
  // The offers follow the order as it is typed, Return or not: the size shown is the size that
  // OK confirms.
  QObject::connect(gadget<NumberField>("TOrder"), &QLineEdit::textChanged, this, [this] { orderTyped(); });
}

void SobolPanel::orderTyped() {
  // An empty or non-numeric order reads below 1 and leaves the offers as they are; orderIns and ok
  // turn such text into 1.
  if (readIntegerField(*this, "TOrder") >= 1) controller_->fillExecutionChoices();
}

void SobolPanel::changeSel(QObject*) {
  const bool upToOrder = gadget<Selector>("TOSwitchSel")->whichSelected() == 1;
  setSensitive("LUserOrder", upToOrder);
  setSensitive("TOrder", upToOrder);
  controller_->fillExecutionChoices();
  // A new kind changes B, so the choice restarts at index 0, the smallest offer 16 B.
  gadget<QComboBox>("OExecutions")->setCurrentIndex(0);
}

void SobolPanel::minimize(QObject*) {
  controller_->fillExecutionChoices();
  gadget<QComboBox>("OExecutions")->setCurrentIndex(0);
}

void SobolPanel::orderIns(QObject*) {
  // Writing 1 changes the text, so orderTyped relabels the offers with order 1; a too large order
  // relabels with the blocks of order 1 and shows the refusal.
  if (readIntegerField(*this, "TOrder") < 1) {
    writeIntegerField(*this, "TOrder", 1);
    return;
  }
  if (!controller_->fillExecutionChoices()) {
    errorBox(this, SobolSamplingController::kOrderTooBig, kWrongValuesTitle, Placement::Mouse);
  }
}

// OK confirms the order in the field with the size shown. An order field that does not read as
// an order becomes 1, as Return makes it, and the dialog stays open with the offers of order 1; an
// order above the factor count, or an offer that exceeds the sample size of a design, is refused.
// Should the offers computed now differ from those shown, they are shown and nothing is confirmed.
void SobolPanel::ok(QObject*) {
  const bool upToOrder = gadget<Selector>("TOSwitchSel")->whichSelected() == 1;
  if (upToOrder && readIntegerField(*this, "TOrder") < 1) {
    writeIntegerField(*this, "TOrder", 1);  // its offers follow
    return;
  }
  auto* offers = gadget<QComboBox>("OExecutions");
  const QString shown = offers->currentText();
  // Relabelling keeps the current index, so a changed B changes the text at that index, and the
  // comparison below then sees it: B going from 12 to 17 turns 192 into 272 at index 0.
  const int fits = controller_->fillExecutionChoices();
  // An offer above kLargestCount is refused with the same message as a too large order.
  if (!fits || controller_->offer(offers->currentIndex()) > kLargestCount) {
    errorBox(this, SobolSamplingController::kOrderTooBig, kWrongValuesTitle, Placement::Mouse);
    return;
  }
  if (offers->currentText() != shown) return;
  finish(1);
}

void SobolPanel::help(QObject*) {
  showDesignHint(this, {"sobol", "Help - Sobol", "Pratictioner's Hint. Sobol"});
}

SobolSamplingController::SobolSamplingController(const SobolSampling* design, FactorList* factors,
                                                 QWidget* parent)
    : factors_(factors) {
  copy_ = *design;
  panel_ = std::make_unique<SobolPanel>(PanelArgs{"Sobol", "SOBOL", std::nullopt, parent}, this);
  panel_->setMinimumPanelSize(411, 223);
  // Kinds 0 and 1 open on first and total order indices; any other kind opens on up-to-order with
  // the stored order.
  const bool upToOrder = copy_.getDesignKind() != 0 && copy_.getDesignKind() != 1;
  panel_->gadget<Selector>("TOSwitchSel")->setSelected(upToOrder ? 1 : 0);
  panel_->setSensitive("LUserOrder", upToOrder);
  panel_->setSensitive("TOrder", upToOrder);
  writeIntegerField(*panel_, "TOrder", upToOrder ? copy_.getOrder() : 1);
  fillExecutionChoices();
  int selected = 0;
  // An executions value that matches none of the current offers falls back to the first offer.
  for (int i = 0; i < kOffers; ++i) {
    if (offer(i) == copy_.getExecutions()) {
      selected = i;
      break;
    }
  }
  panel_->gadget<QComboBox>("OExecutions")->setCurrentIndex(selected);
}

SobolSamplingController::~SobolSamplingController() = default;

long long SobolSamplingController::blockCount(int k, bool upToOrder, int order, bool cheap,
                                              bool& orderTooBig) {
  orderTooBig = false;
  // E.g. k = 5 gives 12 blocks.
  if (!upToOrder) return 2LL * k + 2;
  int o = order;
  // E.g. k = 5: order 2 gives 2 + 5 + 10 = 17; order 5 counts only to order 4, 2 + 5 + 10 + 10 + 5
  // = 32; order 6 is flagged and gives 2 + 5 = 7; cheap with order 3 stops at 5 / 2 = 2, so 17
  // again.
  if (order > k) {
    orderTooBig = true;
    o = 1;
  } else {
    if (order == k) o = k - 1;
    if (cheap && k / 2 <= order) o = k / 2;
  }
  long long blocks = 2;
  // The loop also stops once the cap is reached, so no further binomials are computed.
  for (int j = 1; j <= o && blocks < kBlockCap; ++j) blocks += binomialCapped(k, j, kBlockCap);
  return std::min(blocks, kBlockCap);
}

int SobolSamplingController::fillExecutionChoices() {
  const int k = factors_->getFactorCount();
  const bool upToOrder = panel_->gadget<Selector>("TOSwitchSel")->whichSelected() == 1;
  const bool cheap = panel_->gadget<QCheckBox>("ChCheapDesign")->isChecked();
  bool tooBig = false;
  blocks_ = blockCount(k, upToOrder, readIntegerField(*panel_, "TOrder"), cheap, tooBig);
  auto* offers = panel_->gadget<QComboBox>("OExecutions");
  // The index is read before clear resets it and is restored afterwards; -1 from an empty list
  // becomes 0.
  const int selected = offers->currentIndex();
  offers->clear();
  for (int i = 0; i < kOffers; ++i) offers->addItem(QString::number(offer(i)));
  offers->setCurrentIndex(selected < 0 ? 0 : selected);
  return tooBig ? 0 : 1;
}

long long SobolSamplingController::offer(int i) const {
  if (i < 0 || i >= kOffers) return 0;
  // E.g. B = 17: offer 0 is 16 x 17 = 272, offer 7 is 2048 x 17 = 34816.
  return (1LL << (i + 4)) * blocks_;
}

int SobolSamplingController::run() {
  panel_->moveToScreen();
  const int result = panel_->showModal();
  if (result == 1) {
    if (panel_->gadget<Selector>("TOSwitchSel")->whichSelected() == 0) {
      copy_.setDesignKind(1);
    } else {
      copy_.setDesignKind(3);
      const int order = readIntegerField(*panel_, "TOrder");
      // A non-positive order leaves the copy's order as it was.
      if (order > 0) copy_.setOrder(order);
    }
    const int entry = panel_->gadget<QComboBox>("OExecutions")->currentIndex();
    // The base size N is the offer's power of two, 16 for entry 0; the executions are N x B.
    copy_.setBaseSize(1 << (entry + 4));
    copy_.setExecutions(static_cast<int>(offer(entry)));
  }
  return result;
}

}  // namespace pyxtar
