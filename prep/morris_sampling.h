#pragma once
// The Morris one-at-a-time screening design: r random trajectories of k + 1 runs each on a grid
// of p levels per factor (the centres (g + 0.5) / p of p equal strata); consecutive runs of a
// trajectory differ in exactly one of the k stochastic factors, by floor(p / 2) levels up or down.
// For every run the design keeps the stochastic index of the factor it moved (-1 at the first run
// of a trajectory), from which the Morris result computes the elementary effects.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "prep/sampling_method.h"

namespace pyxtar {

namespace morris {

// Grid level g of p levels: ((100 / p) g + 100 / (2p)) 0.01.
double level(int g, int p);

// Builds one trajectory for p levels (p >= 2) and k factors, drawing from `uniform` in this
// order: k directions, k base indices, 2k column picks of the k column swaps. `values` receives
// (k + 1) x k level values row after row, `moved` the k + 1 moved-factor entries (-1 first).
// 0 when p < 2 or k < 0.
int buildTrajectory(int p, int k, const std::function<double()>& uniform,
                    std::vector<double>& values, std::vector<int>& moved);

}  // namespace morris

// The design. executions must equal trajectories * (k + 1) (the Morris dialog sets it); generation
// checks it first. The stochastic factors in list order take the trajectory's columns 0..k-1.
// Method record: levels, trajectories, executions, factor count, seed; then "Elementary effects"
// and the N moved-factor entries one a line, or "No elementary effects".
class MorrisSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Morris";

  MorrisSampling();
  MorrisSampling(const MorrisSampling& other);
  MorrisSampling& operator=(const MorrisSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  // Within a trajectory a column keeps its value until the run that moves it, and the grid has
  // few levels, so most values repeat: the first row of the design whose value in that column is
  // the same double, or -1 for the first row that holds it. Decided on the stored values.
  int copiedFrom(int column, int row) override;
  void resetGeneration() override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

  // Values below 1 are refused with the error text set.
  int setLevels(int p);
  int setTrajectories(int r);
  int getLevels() const { return levels_; }
  int getTrajectories() const { return trajectories_; }
  int getTrajectoryFactors() const { return trajectoryFactors_; }
  // Per run: the stochastic index of the factor moved from the previous run, -1 at the first run
  // of a trajectory; null when there is no list.
  const std::vector<int>* getElementaryEffects() const {
    return elementaryEffects_ ? &*elementaryEffects_ : nullptr;
  }

 private:
  int levels_ = 0;
  int trajectories_ = 0;
  int trajectoryFactors_ = 0;
  std::vector<double> trajectory_;  // (k + 1) x k level values of the current trajectory
  std::vector<int> moved_;
  std::optional<std::vector<int>> elementaryEffects_;
  std::vector<int> stochasticColumns_;  // list index of each stochastic factor
  std::vector<double> row_;

  // What copiedFrom answers from, recorded while the rows are written.
  void releaseCopies();
  void recordCopies(int trajectory, int run);
  bool copies_ = false;                   // the record is complete and consistent
  bool copiesBroken_ = false;             // a row broke the one-move-per-column pattern
  std::vector<int> stochasticIndex_;      // per factor in the list: stochastic index or -1
  // Per trajectory and stochastic column (trajectory * k + t), two entries: the first row of the
  // design holding the column's value before the column moves, and after.
  std::vector<int> sources_;
  // Per stochastic column while generating: the bits of each value seen -> its first row. A
  // column has few levels, searched in a short list; past kShortLevels of them, in a hash map.
  struct FirstRows {
    std::vector<std::pair<std::uint64_t, int>> few;
    std::unordered_map<std::uint64_t, int> many;
    int find(std::uint64_t bits, int row);  // the first row of `bits`, `row` when new
  };
  static constexpr std::size_t kShortLevels = 32;
  std::vector<FirstRows> firstRows_;
  std::vector<char> movedYet_;            // per column: moved in the current trajectory
  int cachedColumn_ = -1;                 // copiedFrom's last column and trajectory, and the
  int cachedTrajectory_ = -1;             // run at which that column moves in that trajectory
  int cachedMove_ = 0;
};

}  // namespace pyxtar
