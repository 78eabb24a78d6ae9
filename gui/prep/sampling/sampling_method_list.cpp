#include "gui/prep/sampling/sampling_method_list.h"

#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"

namespace pyxtar {

namespace {
constexpr int kMethodCount = 8;
}

SamplingMethodList::SamplingMethodList(PrepConfiguration& working, QWidget* dialogParent)
    : factors_(&working.getFactors()), dialogParent_(dialogParent) {
  const SamplingMethod* present = working.getMethod();
  for (int code = 0; code < kMethodCount; ++code) {
    if (present != nullptr && present->getMethodCode() == code) {
      std::unique_ptr<SamplingMethod> copy = present->clone();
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

// The dialogs follow.
int SamplingMethodList::editFast() { return 0; }
int SamplingMethodList::editFixed() { return 0; }
int SamplingMethodList::editLatin() { return 0; }
int SamplingMethodList::editLpTau() { return 0; }
int SamplingMethodList::editMorris() { return 0; }
int SamplingMethodList::editRandom() { return 0; }
int SamplingMethodList::editRepLatin() { return 0; }
int SamplingMethodList::editSobol() { return 0; }

}  // namespace pyxtar
