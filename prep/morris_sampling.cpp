/*
 * Generates a Morris screening design of r trajectories with k + 1 runs each, every run moving one
 * stochastic factor by p / 2 levels from the previous run. The lines are appended one at a time
 * across resumable calls, with progress 0 to 50. buildTrajectory produces one trajectory's level
 * values and the column moved at each run. generate stores them line by line and records the moves
 * in elementaryEffects_, which write and readRecord carry in the method record. recordCopies
 * tracks, per trajectory and stochastic column, the earliest row holding the same value before and
 * after the move, so copiedFrom can name an earlier identical row; a run breaking the one-column
 * pattern gives this up for the whole design.
 */
#include "prep/morris_sampling.h"

#include <cmath>
#include <utility>

namespace pyxtar {
namespace morris {

// This is the midpoint of cell g of p equal cells of [0, 1]; p = 4 gives 0.125, 0.375, 0.625 and
// 0.875 for g = 0 to 3.
double level(int g, int p) { return ((100.0 / p) * g + 100.0 / (2.0 * p)) * 0.01; }

int buildTrajectory(int p, int k, const std::function<double()>& uniform,
                    std::vector<double>& values, std::vector<int>& moved) {
  // k = 0 gives a single run with no columns.
  if (p < 2 || k < 0) return 0;
  // The step uses integer division, so with p = 5 it is 2.
  const int step = p / 2;
  const size_t columns = static_cast<size_t>(k);
  std::vector<int> grid((columns + 1) * columns, 0);
  auto at = [&](int row, int column) -> int& { return grid[row * columns + column]; };
  // Directions: column c moves between rows c and c + 1, up (b = 0) or down (b = 1).
  for (int c = 0; c < k; ++c) {
    // b is 0 for a draw below 0.5 and 1 from 0.5 on.
    const int b = static_cast<int>(std::floor(uniform() + 0.5));
    for (int r = 0; r <= k; ++r) at(r, c) = (r <= c ? b : 1 - b) * step;
  }
  // Base point: an index 0 .. step - 1 added to the whole column.
  for (int c = 0; c < k; ++c) {
    // Base indices stay below step, so base + step never exceeds p - 1; with p = 4 the base is 0
    // or 1 and the values run from 0 to 3.
    int v = static_cast<int>(std::floor(uniform() * p * 0.5));
    if (v >= step) v = step - 1;
    for (int r = 0; r <= k; ++r) at(r, c) += v;
  }
  // Random order of the moves: k transpositions of columns.
  for (int t = 0; t < k; ++t) {
    int a = static_cast<int>(std::floor(uniform() * k));
    int b = static_cast<int>(std::floor(uniform() * k));
    if (a >= k) a = k - 1;
    if (b >= k) b = k - 1;
    if (a == b) continue;
    // Swapping whole columns changes which factor moves at which run while keeping exactly one
    // change per run step.
    for (int r = 0; r <= k; ++r) std::swap(at(r, a), at(r, b));
  }
  moved.assign(columns + 1, -1);
  // moved[r] is the column that changes between runs r - 1 and r, and moved[0] stays -1.
  for (int r = 1; r <= k; ++r) {
    for (int c = 0; c < k; ++c)
      if (at(r - 1, c) != at(r, c)) moved[r] = c;
  }
  values.resize(grid.size());
  // values is row-major: run r's k values start at r × k.
  for (size_t i = 0; i < grid.size(); ++i) values[i] = level(grid[i], p);
  return 1;
}

}  // namespace morris
}  // namespace pyxtar

// ---------------------------------------------------------------------------------------------
// The design.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "numerics/random.h"
#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

MorrisSampling::MorrisSampling() : SamplingMethod(kMorrisSampling, kName) {
  // Executions start at zero; generate demands exactly trajectories × (k + 1).
  setSeed(1);
  executions_ = 0;
}

MorrisSampling::MorrisSampling(const MorrisSampling& other)
    : SamplingMethod(other),
      levels_(other.levels_),
      trajectories_(other.trajectories_),
      elementaryEffects_(other.elementaryEffects_) {
  name_ = kName;
  setSeed(other.seed_);
}

MorrisSampling& MorrisSampling::operator=(const MorrisSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  levels_ = other.levels_;
  trajectories_ = other.trajectories_;
  setSeed(other.seed_);
  elementaryEffects_ = other.elementaryEffects_;
  trajectory_.clear();
  // Any half-generated trajectory and all copy tracking are dropped and the counters restart, so
  // the assigned design generates from the start.
  releaseCopies();
  rowCounter_ = factorCounter_ = 0;
  return *this;
}

std::unique_ptr<SamplingMethod> MorrisSampling::clone() const {
  return std::make_unique<MorrisSampling>(*this);
}

int MorrisSampling::setLevels(int p) {
  // A value of 1 is accepted here, but generate needs at least 2 levels.
  if (p < 1) {
    errorText_ = "Num level must be a positive value";
    return 0;
  }
  levels_ = p;
  return 1;
}

int MorrisSampling::setTrajectories(int r) {
  if (r < 1) {
    errorText_ = "Num trajectories must be a positive value";
    return 0;
  }
  trajectories_ = r;
  return 1;
}

void MorrisSampling::resetGeneration() {
  SamplingMethod::resetGeneration();
  trajectory_.clear();
  moved_.clear();
  elementaryEffects_.reset();
  releaseCopies();
}

void MorrisSampling::releaseCopies() {
  copies_ = copiesBroken_ = false;
  // Swapping with empty vectors releases the memory, not just the elements, and -1 invalidates
  // copiedFrom's cached column and trajectory.
  std::vector<int>().swap(stochasticIndex_);
  std::vector<int>().swap(sources_);
  std::vector<FirstRows>().swap(firstRows_);
  std::vector<char>().swap(movedYet_);
  cachedColumn_ = cachedTrajectory_ = -1;
}

// Returns the first row recorded for these bits, recording row when the bits are new. Up to
// kShortLevels distinct patterns are searched linearly; the next new pattern moves them all into
// many, which then answers every later lookup.
int MorrisSampling::FirstRows::find(std::uint64_t bits, int row) {
  if (many.empty()) {
    for (const auto& [seen, first] : few)
      if (seen == bits) return first;
    if (few.size() < kShortLevels) {
      few.emplace_back(bits, row);
      return row;
    }
    many.insert(few.begin(), few.end());
    std::vector<std::pair<std::uint64_t, int>>().swap(few);
  }
  return many.try_emplace(bits, row).first->second;
}

// Run `run` of trajectory `trajectory` has just been appended from trajectory_. At the first run
// every column's value is looked up; afterwards only the moved column's, once all the others are
// checked to hold the previous run's value bit for bit (anything else gives up the copies).
void MorrisSampling::recordCopies(int trajectory, int run) {
  const int k = trajectoryFactors_;
  if (copiesBroken_ || k < 1) return;
  // With k = 3, run 1 of trajectory 2 is row 9.
  const int row = (k + 1) * trajectory + run;
  const double* values = trajectory_.data() + static_cast<std::size_t>(run) * k;
  // Each stochastic column has two entries in this trajectory: the first row with its value before
  // the move, then the first row after it.
  int* entry = sources_.data() + 2 * static_cast<std::size_t>(trajectory) * k;
  auto firstRow = [&](int t) {
    // Values are keyed by bit pattern, so only exactly equal doubles share a first row; 0.0 and
    // -0.0 differ.
    const auto bits = std::bit_cast<std::uint64_t>(values[t]);
    return firstRows_[static_cast<std::size_t>(t)].find(bits, row);
  };
  if (run == 0) {
    for (int t = 0; t < k; ++t) entry[2 * t] = entry[2 * t + 1] = firstRow(t);
    // Each column may move only once per trajectory.
    std::fill(movedYet_.begin(), movedYet_.end(), 0);
    return;
  }
  const double* previous = values - k;
  const int moved = moved_[static_cast<std::size_t>(run)];
  // Every other column must repeat the previous run's bits.
  const auto same = [&](int from, int to) {
    return std::memcmp(values + from, previous + from, static_cast<std::size_t>(to - from) * sizeof(double)) == 0;
  };
  // A run with no valid moved column must repeat the previous run entirely.
  if (moved < 0 || moved >= k) {
    if (!same(0, k)) copiesBroken_ = true;
    return;
  }
  const auto head = static_cast<std::size_t>(moved);
  // A second move of the same column within a trajectory also breaks the tracking.
  if (!same(0, moved) || !same(moved + 1, k) || movedYet_[head]) {
    copiesBroken_ = true;
    return;
  }
  movedYet_[head] = 1;
  entry[2 * moved + 1] = firstRow(moved);
}

int MorrisSampling::copiedFrom(int column, int row) {
  const int k = trajectoryFactors_;
  // The result is -1 unless tracking finished unbroken and the elementary effects cover all
  // executions.
  if (!copies_ || k < 1 || row < 0 || row >= executions_ || column < 0 ||
      column >= static_cast<int>(stochasticIndex_.size()) || !elementaryEffects_ ||
      static_cast<long long>(elementaryEffects_->size()) != executions_)
    return -1;
  const int t = stochasticIndex_[static_cast<std::size_t>(column)];
  if (t < 0) return -1;
  const int trajectory = row / (k + 1);
  // The move run is cached per column and trajectory, so reading one column's rows in order scans
  // the runs once per trajectory.
  if (column != cachedColumn_ || trajectory != cachedTrajectory_) {
    // The run at which the column moves in this trajectory (k + 1 when it does not move).
    const int* runs = elementaryEffects_->data() + static_cast<std::size_t>(k + 1) * trajectory;
    cachedMove_ = k + 1;
    for (int run = 1; run <= k; ++run)
      if (runs[run] == t) {
        cachedMove_ = run;
        break;
      }
    cachedColumn_ = column;
    cachedTrajectory_ = trajectory;
  }
  const std::size_t at = 2 * (static_cast<std::size_t>(trajectory) * k + t) +
                         (row % (k + 1) >= cachedMove_ ? 1 : 0);
  if (at >= sources_.size()) return -1;
  const int source = sources_[at];
  // A source equal to row means the value first appeared in this row, so there is no earlier copy.
  return source < row ? source : -1;
}

float MorrisSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  const int n = factors.size();
  const int k = factors.getFactorCount();
  factorCount_ = n;
  trajectoryFactors_ = k;
  // Checks and setup happen only at the very start, when both counters are 0.
  if (rowCounter_ == 0 && factorCounter_ == 0) {
    if (levels_ < 2) {
      errorText_ = "Num level must be at least 2";
      return -1.0f;
    }
    if (trajectories_ < 1) {
      errorText_ = "Num trajectories must be a positive value";
      return -1.0f;
    }
    const long long rows = static_cast<long long>(trajectories_) * (k + 1);
    // For example, 10 trajectories with k = 4 need exactly 50 executions.
    if (rows != executions_) {
      errorText_ = "The number of executions (" + std::to_string(executions_) +
                   ") does not match the Morris design: " + std::to_string(trajectories_) +
                   " trajectories of " + std::to_string(k + 1) + " runs need " +
                   std::to_string(rows);
      return -1.0f;
    }
    stochasticColumns_.clear();
    // The stochastic factors are listed in index order, and trajectory column t goes to the t-th
    // of them.
    for (int f = 0; f < n; ++f)
      if (factors.isStochastic(f) == 1) stochasticColumns_.push_back(f);
    releaseCopies();
    stochasticIndex_.assign(static_cast<std::size_t>(n), -1);
    for (int t = 0; t < k; ++t) stochasticIndex_[static_cast<std::size_t>(stochasticColumns_[t])] = t;
    sources_.assign(2 * static_cast<std::size_t>(trajectories_) * k, -1);
    firstRows_.resize(static_cast<std::size_t>(k));
    movedYet_.assign(static_cast<std::size_t>(k), 0);
    // copiedFrom counts rows from the first one this design appends.
    copiesBroken_ = samples.getLineCount() != 0;
  }
  const int rows = executions_;
  auto uniform = [this] { return nextUniform(); };
  while (factorCounter_ < trajectories_ && progress_ < target) {
    const int j = factorCounter_;
    if (rowCounter_ == 0) {
      // The effects table is created at the first trajectory with every entry -1. It holds each
      // run's moved column at index (k + 1) j + r.
      if (j == 0 || !elementaryEffects_) elementaryEffects_.emplace(static_cast<size_t>(rows), -1);
      // The trajectory and its moves stay in members between calls, so a call stopping midway
      // through a trajectory resumes at the next run.
      morris::buildTrajectory(levels_, k, uniform, trajectory_, moved_);
      for (int r = 0; r <= k; ++r) (*elementaryEffects_)[static_cast<size_t>(k + 1) * j + r] = moved_[r];
    }
    // Factors that are neither stochastic nor constant stay 0.
    row_.assign(static_cast<size_t>(n), 0.0);
    for (int t = 0; t < k; ++t)
      row_[stochasticColumns_[t]] = trajectory_[static_cast<size_t>(rowCounter_) * k + t];
    for (int f = 0; f < n; ++f)
      if (factors.isConstant(f) == 1) row_[f] = constantValue(factors, f);
    if (!samples.appendLine(row_.data())) {
      errorText_ = samples.getErrorText();
      return -1.0f;
    }
    // Tracking follows the append and reads the run just stored from trajectory_.
    recordCopies(j, rowCounter_);
    if (++rowCounter_ > k) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress(
        (static_cast<double>(k + 1) * factorCounter_ + rowCounter_) / rows * 50.0);
  }
  if (factorCounter_ >= trajectories_) {
    progress_ = 50.0f;
    trajectory_.clear();
    trajectory_.shrink_to_fit();
    // The copy table survives only when tracking never broke.
    copies_ = !copiesBroken_;
    if (!copies_) std::vector<int>().swap(sources_);
    std::vector<FirstRows>().swap(firstRows_);
    std::vector<char>().swap(movedYet_);
  }
  return progress_;
}

void MorrisSampling::write(std::ostream& out) const {
  out << methodCode_ << '\n'
      << name_ << '\n'
      << levels_ << '\n'
      << trajectories_ << '\n'
      << executions_ << '\n'
      << factorCount_ << '\n'
      << seed_ << '\n';
  // The marker line tells readRecord whether executions entries follow.
  if (elementaryEffects_) {
    out << "Elementary effects\n";
    for (int entry : *elementaryEffects_) out << entry << '\n';
  } else {
    out << "No elementary effects\n";
  }
}

int MorrisSampling::readRecord(std::istream& in) {
  methodCode_ = kMorrisSampling;
  trajectory_.clear();
  elementaryEffects_.reset();
  releaseCopies();
  std::string line;
  readLineBounded(in, line, 99);
  // A failed read of the name line keeps the current name.
  if (!in.fail()) name_ = line;
  long long levels = 0, trajectories = 0, executions = 0, factorCount = 0, seed = 0;
  in >> levels >> trajectories >> executions >> factorCount >> seed;
  // The counts are read as 64-bit values, so one beyond the int range is rejected instead of
  // wrapping.
  bool bad = in.fail() || levels < 0 || levels > 2147483647LL || trajectories < 0 ||
             trajectories > 2147483647LL || executions < 0 || executions > 2147483647LL ||
             factorCount < 0 || factorCount > 2147483647LL;
  if (!bad) {
    levels_ = static_cast<int>(levels);
    trajectories_ = static_cast<int>(trajectories);
    executions_ = static_cast<int>(executions);
    factorCount_ = static_cast<int>(factorCount);
    // A seed outside 1 to 2^31 - 1 is stored as 0.
    setSeed(seed > 0 && seed <= 2147483647LL ? static_cast<int>(seed) : 0);
    progress_ = 0.0f;
  } else {
    name_ = kName;
    setSeed(kDefaultSeed);
    levels_ = trajectories_ = executions_ = factorCount_ = 0;
    progress_ = 0.0f;
    in.setstate(std::ios::failbit);
    return 0;
  }
  readLineBounded(in, line, 98);  // rest of the seed line
  readLineBounded(in, line, 98);  // the marker
  // A failed stream stops with 0; reaching end of file without failure goes on to the marker
  // check.
  if (!in.good() && !(in.eof() && !in.fail())) return 0;
  // Any other marker, such as the one write emits without effects, leaves no effects and succeeds.
  if (line != "Elementary effects") return 1;
  if (executions_ <= 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  // Grows with the values actually read, so a damaged count cannot make a huge allocation.
  std::vector<int> entries;
  for (int i = 0; i < executions_; ++i) {
    int entry = 0;
    // A short list returns 0 with no effects kept, since elementaryEffects_ was reset at the
    // start.
    if (!(in >> entry)) return 0;
    entries.push_back(entry);
  }
  elementaryEffects_ = std::move(entries);
  if (in.good()) skipLine(in);
  return 1;
}

}  // namespace pyxtar
