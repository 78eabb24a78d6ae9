#pragma once
// The eight sampling designs of the pre-processor, one object per method code, each with the
// settings last confirmed in its dialog, and the design confirmed last (the current one).
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class FactorList;
class PrepConfiguration;
class SamplingMethod;

class SamplingMethodList {
 public:
  // The design of the configuration (when it has one) is copied at its code and becomes current;
  // the other codes hold default designs. Only the configuration's factor list is kept.
  SamplingMethodList(PrepConfiguration& working, QWidget* dialogParent);
  ~SamplingMethodList();
  SamplingMethodList(const SamplingMethodList&) = delete;
  SamplingMethodList& operator=(const SamplingMethodList&) = delete;

  int size() const { return static_cast<int>(methods_.size()); }
  // The design at index i (owned by the list); null outside 0 .. size() - 1.
  SamplingMethod* getMethod(int i) const;
  // Its name; null outside the list.
  const char* getMethodName(int i) const;
  // Index of the design with exactly that name; -1 when none.
  int indexOf(const std::string& name) const;
  // The design confirmed last; -1 for none.
  int getCurrentIndex() const { return currentIndex_; }
  FactorList* getFactors() const { return factors_; }
  QWidget* dialogParent() const { return dialogParent_; }

  // Opens the settings dialog of design i: 1 when confirmed (the design holds the new settings
  // and becomes current), 0 when cancelled or i is not a design.
  int edit(int i);

  int editFast();
  int editFixed();
  int editLatin();
  int editLpTau();
  int editMorris();
  int editRandom();
  int editRepLatin();
  int editSobol();

 private:
  void makeCurrent(const char* name);
  template <class Controller, class Design>
  int editWithController(const char* name);
  template <class Dialog>
  int editSeedAndSize(const char* name, const std::string& title, long long maximum,
                      const std::string& caption);

  FactorList* factors_;
  QWidget* dialogParent_;
  std::vector<std::unique_ptr<SamplingMethod>> methods_;
  int currentIndex_ = -1;
};

}  // namespace pyxtar
