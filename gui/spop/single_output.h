#pragma once
// One output of a standard sensitivity result looked at closely: the seven measures with their
// ranks and significance flags and the coefficients of determination (the single-output window),
// and the forecast of one measure (a bar chart over the stochastic factors, by magnitude).

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class Configuration;
class Panel;
class StandardResult;

// One bar of a forecast: its value and the factor it stands for ("" for the framing bars).
struct ForecastBar {
  float value = 0;
  std::string label;
};

class SingleOutputSaController {
 public:
  SingleOutputSaController(Configuration& study, int outputIndex, QWidget* owner);
  ~SingleOutputSaController();
  SingleOutputSaController(const SingleOutputSaController&) = delete;
  SingleOutputSaController& operator=(const SingleOutputSaController&) = delete;

  // The window 20 pixels from the right screen edge, above the centre; 1.
  int run();
  // The forecast window of measure `kind` (0..6).
  void runForecast(int kind);
  // The bars of the forecast of `kind`: an empty bar, the stochastic factors from the smallest to
  // the largest magnitude, an empty bar; empty for a kind outside 0..6.
  std::vector<ForecastBar> forecastBars(int kind) const;

  // One value per factor of the factor list; empty for a kind outside 0..6 or a refusing result.
  std::vector<double> getIndexes(int kind) const;
  std::vector<double> getRanks(int kind) const;
  std::vector<double> getSignificanceFlags(int kind) const;
  // Why measure `kind` of factor i is not available (its value, rank and flag); "" when it is.
  std::string getMissingReason(int kind, int i) const;
  static std::string getIndexKindName(int kind);
  double getDetermination() const;
  double getRankDetermination() const;
  double getAdjustedDetermination() const;
  double getRankAdjustedDetermination() const;

  std::string outputName() const;
  int factorCount() const;
  std::string factorName(int i) const;
  // Factor type of factor i in the result (3 stochastic); -1000 outside.
  int factorType(int i) const;

  Configuration* configuration;
  int outputIndex;
  std::unique_ptr<Panel> panel;

 private:
  StandardResult* result() const;
  std::vector<double> values(int kind, int part) const;
  QWidget* owner_;
};

}  // namespace pyxtar
