#pragma once
// The entry to the pre-processor: a working copy of the study's pre-processor section, the
// sampling designs on it and the pre-processor main panel. Every command works on the copy; the
// caller takes the copy when run() returns 1.

#include "gui/prep/factors/factor_editing.h"
#include "prep/prep_configuration.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class PrepMainPanel;
class SamplingMethodList;

// The names of the sampling designs that suit `stochastic` stochastic factors under the
// correlation method (0 dependence tree, 1 Iman-Conover, 2 none, 3 Stein reference sample), in
// ascending byte order.
std::vector<std::string> suitableMethods(int stochastic, int correlationMethod);

class PrepMainController {
 public:
  PrepMainController(const PrepConfiguration& current, QWidget* parent, int demoMode);
  ~PrepMainController();
  PrepMainController(const PrepMainController&) = delete;
  PrepMainController& operator=(const PrepMainController&) = delete;

  // Shows the panel modally: 1 OK, 0 cancel.
  int run();

  // A new list / a copy of the current list in the input factors window; its result.
  int create();
  int modify();
  // Loads a factor file into the working copy: 1 read, 0 failed (the copy unchanged).
  int inputSelection(const std::string& path);
  // Accepts the sample file: an existing file unchanged, a new one created empty; 0 when it can
  // be neither read nor created.
  int outputSelection(const std::string& path);
  // The output ordering window; its result.
  int setting();
  // The settings dialog of the named design: 1 when the design is installed in the working copy.
  int specify(const std::string& methodName);
  // The factor overview.
  void visualize();

  // What the last change of the factor list did to typed Fixed samples that no longer fit it
  // ("" when nothing was dropped): the panel shows it.
  const std::string& fixedSamplesNotice() const { return fixedSamplesNotice_; }

  PrepConfiguration& configuration() { return *configuration_; }
  SamplingMethodList& methods() { return *methods_; }
  PrepMainPanel& panel() { return *panel_; }
  int demoMode() const { return demoMode_; }

  // Replaceable for tests: handed to the input factors window and the factor overview.
  FactorControllerFactory factorControllers = defaultFactorControllerFactory();
  CorrelationWindow correlationWindow = defaultCorrelationWindow();

 private:
  int editFactors(const FactorList* source, int demo);
  // Installs a new factor list in the working copy; the typed Fixed samples (of the working
  // copy's design and of the design list) follow it by name or are dropped with a notice.
  void installFactors(const FactorList& factors);

  int demoMode_;
  std::unique_ptr<PrepConfiguration> configuration_;
  std::unique_ptr<PrepMainPanel> panel_;
  std::unique_ptr<SamplingMethodList> methods_;
  std::string fixedSamplesNotice_;
};

}  // namespace pyxtar
