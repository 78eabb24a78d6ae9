/*
 * Keeps one sampling design for each method code from 0 to 7, pushed in code order so that a
 * design's index equals its code, and records which design was confirmed last. edit dispatches on
 * that index. Fast, RepLatin and Sobol are edited through controllers working on copies, which are
 * taken back on OK. Fixed is edited in place, Latin and Random share the seed-and-size dialog, and
 * LpTau and Morris build their own dialogs. Each confirmed edit makes its design current through
 * makeCurrent.
 */
#include "gui/prep/sampling/sampling_method_list.h"

#include "gui/prep/sampling/fast_sampling_controller.h"
#include "gui/prep/sampling/fixed_sampling_controller.h"
#include "gui/prep/sampling/rep_latin_sampling_controller.h"
#include "gui/prep/sampling/seed_size_dialogs.h"
#include "gui/prep/sampling/sobol_sampling_controller.h"
#include "prep/factor_list.h"
#include "prep/latin_sampling.h"
#include "prep/lptau_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/random_sampling.h"
#include "prep/fast_sampling.h"
#include "prep/fixed_sampling.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sobol_sampling.h"

#include <QComboBox>

#include <cmath>
#include <cstdio>
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"

namespace pyxtar {

namespace {
constexpr int kMethodCount = 8;
}

SamplingMethodList::SamplingMethodList(PrepConfiguration& working, QWidget* dialogParent)
    : factors_(&working.getFactors()), dialogParent_(dialogParent) {
  const SamplingMethod* present = working.getMethod();
  // Index equals code only because the designs are pushed in code order; the current index and
  // edit's switch both rely on this.
  for (int code = 0; code < kMethodCount; ++code) {
    if (present != nullptr && present->getMethodCode() == code) {
      std::unique_ptr<SamplingMethod> copy = present->clone();
      // The copy of a fixed design is given the present design's factor count explicitly.
      if (code == kFixedSampling) copy->setFactorCount(present->getFactorCount());
      methods_.push_back(std::move(copy));
    } else {
      methods_.push_back(createSamplingMethod(code));
    }
  }
  currentIndex_ = present != nullptr ? present->getMethodCode() : -1;
}

SamplingMethodList::~SamplingMethodList() = default;

SamplingMethod* SamplingMethodList::getMethod(int i) const {
  if (i < 0 || i >= size()) return nullptr;
  return methods_[static_cast<size_t>(i)].get();
}

const char* SamplingMethodList::getMethodName(int i) const {
  const SamplingMethod* method = getMethod(i);
  return method != nullptr ? method->getName().c_str() : nullptr;
}

int SamplingMethodList::indexOf(const std::string& name) const {
  for (int i = 0; i < size(); ++i) {
    if (methods_[static_cast<size_t>(i)]->getName() == name) return i;
  }
  return -1;
}

void SamplingMethodList::makeCurrent(const char* name) { currentIndex_ = indexOf(name); }

int SamplingMethodList::edit(int i) {
  // Indices are method codes; any code in range that is not matched above goes to the Sobol
  // dialog.
  if (methods_.empty() || i < 0 || i >= size() || i >= kMethodCount) return 0;
  switch (i) {
    case kFastSampling: return editFast();
    case kFixedSampling: return editFixed();
    case kLatinSampling: return editLatin();
    case kLpTauSampling: return editLpTau();
    case kMorrisSampling: return editMorris();
    case kRandomSampling: return editRandom();
    case kRepLatinSampling: return editRepLatin();
    default: return editSobol();
  }
}

// The designs with a settings controller: the controller edits a copy, taken back on OK.
template <class Controller, class Design>
int SamplingMethodList::editWithController(const char* name) {
  // The design is owned by the list; the controller and its panel are destroyed when this call
  // returns.
  auto* design = static_cast<Design*>(getMethod(indexOf(name)));
  Controller controller(design, factors_, dialogParent_);
  const int result = controller.run();
  // On cancel the list's design keeps its settings.
  if (result == 1) {
    makeCurrent(name);
    *design = controller.getCopy();
  }
  return result;
}

int SamplingMethodList::editFast() {
  return editWithController<FastSamplingController, FastSampling>(FastSampling::kName);
}

int SamplingMethodList::editRepLatin() {
  return editWithController<RepLatinSamplingController, RepLatinSampling>(RepLatinSampling::kName);
}

int SamplingMethodList::editSobol() {
  return editWithController<SobolSamplingController, SobolSampling>(SobolSampling::kName);
}

int SamplingMethodList::editFixed() {
  auto* design = static_cast<FixedSampling*>(getMethod(indexOf(FixedSampling::kName)));
  // Rows stored for another number of factors cannot be matched to the columns: they are dropped.
  bool dropped = false;
  // For example, rows stored for 3 factors while the list now has 4 are cleared; the warning is
  // shown only if there were rows.
  if (design->getFixedSamples().getColumnCount() != factors_->size()) {
    dropped = design->getRowCount() > 0;
    design->setFactorCount(factors_->size());
  }
  // The fixed controller writes its rows straight into the list's design on OK, so no copy is
  // taken back here.
  FixedSamplingController controller(design, factors_, dialogParent_);
  if (dropped) {
    // Parented to the fixed panel, so the warning appears before that panel is shown.
    warningBox(&controller.panel(),
               "  The stored samples were made for another list of factors: enter them again",
               "Fixed samples");
  }
  const int result = controller.run();
  if (result == 1) makeCurrent(FixedSampling::kName);
  return result;
}

// Seed and executions of the Latin Hypercube and Random designs.
template <class Dialog>
int SamplingMethodList::editSeedAndSize(const char* name, const std::string& title,
                                        long long maximum, const std::string& caption) {
  SamplingMethod* design = getMethod(indexOf(name));
  // The panel's name comes from the design's name; any name other than Latin's gets "Random".
  Dialog dialog(PanelArgs{name == std::string(LatinSampling::kName) ? "Latin" : "Random", title,
                          std::nullopt, dialogParent_});
  dialog.setMinimumPanelSize(335, 211);
  writeIntegerField(dialog, "NSeed", design->getSeed());
  writeIntegerField(dialog, "NExecution", design->getExecutions());
  // Only a nonempty caption sets the executions bound and label, so Random's kLargestCount is
  // never applied and that field keeps its default bounds.
  if (!caption.empty()) {
    setIntegerBounds(dialog, "NExecution", maximum);
    dialog.setLabel("labNumExe", caption);
  }
  dialog.moveToScreen();
  const int result = dialog.showModal();
  if (result == 1) {
    design->setSeed(readIntegerField(dialog, "NSeed"));
    design->setExecutions(readIntegerField(dialog, "NExecution"));
    makeCurrent(name);
  }
  return result;
}

int SamplingMethodList::editLatin() {
  // With a Stein sample, executions are capped at its line count and the caption shows it.
  if (factors_->getCorrelationMethod() == kSteinSample) {
    const long long n = factors_->getSteinSample().getLineCount();
    char caption[80];
    std::snprintf(caption, sizeof caption, "N\u00b0 of executions (max %lld)", n);
    return editSeedAndSize<LatinPanel>(LatinSampling::kName,
                                       "Parameters for Latin Hypercube with Stein", n, caption);
  }
  return editSeedAndSize<LatinPanel>(LatinSampling::kName, "Parameters for Latin Hypercube",
                                     kLargestCount, "");
}

int SamplingMethodList::editRandom() {
  return editSeedAndSize<RandomPanel>(RandomSampling::kName, "Parameters for Random generation",
                                      kLargestCount, "");
}

int SamplingMethodList::editLpTau() {
  SamplingMethod* design = getMethod(indexOf(LpTauSampling::kName));
  LpTauPanel dialog(PanelArgs{"LpTau", "Parameters for QuasiRandom LpTau", QRect(0, 0, 358, 209),
                              dialogParent_});
  dialog.setMinimumPanelSize(358, 209);
  auto* menu = dialog.gadget<QComboBox>("OExecutions");
  // The largest power of two not above the stored size; a size past the menu takes its last entry.
  int halvings = 0;
  // Counts halvings down to 0, which gives floor(log2) of the stored size: 1000 needs 9 halvings,
  // so entry 5, which is 2^9 = 512.
  for (int h = design->getExecutions() / 2; h != 0; h /= 2) ++halvings;
  // Menu entry k stands for 2^(k+4); sizes under 32 show as entry 0, which is 16.
  int entry = halvings >= 4 ? halvings - 4 : 0;
  if (entry >= menu->count()) entry = menu->count() - 1;
  menu->setCurrentIndex(entry);
  dialog.moveToScreen();
  const int result = dialog.showModal();
  if (result == 1) {
    // Entry 0 stores 16 executions and entry 3 stores 128.
    design->setExecutions(static_cast<int>(std::pow(2.0, menu->currentIndex() + 4)));
    makeCurrent(LpTauSampling::kName);
  }
  return result;
}

int SamplingMethodList::editMorris() {
  auto* design = static_cast<MorrisSampling*>(getMethod(indexOf(MorrisSampling::kName)));
  MorrisPanel dialog(PanelArgs{"Morris", "Parameters for Morris", std::nullopt, dialogParent_});
  dialog.setMinimumPanelSize(335, 211);
  // One trajectory takes factors + 1 runs; with 5 factors each trajectory is 6 runs.
  const long long runs = factors_->getFactorCount() + 1LL;
  auto* sizes = dialog.gadget<QComboBox>("OExecution");
  sizes->clear();
  int selected = 0;
  for (int i = 0; i < 7; ++i) {
    // The menu lists 4 to 10 trajectories; with 6 runs each, that is 24, 30, up to 60 executions.
    const long long executions = runs * (i + 4);
    sizes->addItem(QString::number(executions));
    // A stored size not in the menu leaves the first entry selected.
    if (executions == design->getExecutions()) selected = i;
  }
  sizes->setCurrentIndex(selected);
  auto* levels = dialog.gadget<QComboBox>("OLevels");
  // Levels 6 and 8 map to entries 1 and 2; every other value shows as entry 0 (4 levels).
  levels->setCurrentIndex(design->getLevels() == 6 ? 1 : design->getLevels() == 8 ? 2 : 0);
  writeIntegerField(dialog, "NSeed", design->getSeed());
  dialog.moveToScreen();
  const int result = dialog.showModal();
  if (result == 1) {
    const int trajectories = sizes->currentIndex() + 4;
    design->setExecutions(static_cast<int>(runs * trajectories));
    design->setTrajectories(trajectories);
    // Entry k is saved as 2k + 4 levels, so entry 2 gives 8.
    design->setLevels(2 * levels->currentIndex() + 4);
    design->setSeed(readIntegerField(dialog, "NSeed"));
    makeCurrent(MorrisSampling::kName);
  }
  return result;
}

}  // namespace pyxtar
