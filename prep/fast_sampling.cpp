/*
 * Builds a FAST sample in which each stochastic factor's column follows 0.5 + asin(sin(w s + phi))
 * / pi, a value in [0, 1], with a frequency w per factor and a random phase per curve. Mode 0 runs
 * one curve over all rows with frequencies from fixed tables. Modes 1 and 2 split the rows into
 * units, one per factor or, in mode 2, one per named group; each unit gives its own factors a high
 * frequency and the rest low complementary ones. generate is called repeatedly with a rising
 * progress target and keeps rowCounter_, progress_, the unit bounds and phases_ between calls. It
 * fills SampleValues from ahead_, a block of curve values computed in parallel pieces. Group edits
 * drop the per-unit information table, which write and readRecord store with the settings.
 */
#include "prep/fast_sampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyxtar {
namespace fast {
namespace {

constexpr int kOmega[51] = {0,   0,   0,   1,   5,   11,  1,   17,  23,   19,   25,   41,   31,
                            23,  87,  67,  73,  85,  143, 149, 99,  119,  237,  267,  283,  151,
                            385, 157, 215, 449, 163, 337, 253, 375, 441,  673,  773,  875,  873,
                            587, 849, 623, 637, 891, 943, 1171, 1225, 1335, 1725, 1663, 2019};
constexpr int kIncrement[49] = {4,   8,   6,   10,  20,  22,  32,  40,  38,  26,  56,  62,  46,
                                76,  96,  60,  86,  126, 134, 112, 92,  128, 154, 196, 34,  416,
                                106, 208, 328, 198, 382, 88,  348, 186, 140, 170, 284, 568, 302,
                                438, 410, 248, 448, 388, 596, 216, 100, 488, 166};

}  // namespace

// An m out of range gives 0, so classicLargestFrequency gives 0 for n below 2.
int omega(int m) { return (m >= 0 && m <= kMaxClassicFactors) ? kOmega[m] : 0; }

int increment(int t) { return (t >= 0 && t < 49) ? kIncrement[t] : 0; }

std::vector<int> classicFrequencies(int m) {
  if (m < 2 || m > kMaxClassicFactors) return {};
  if (m == 2) return {5, 9};
  if (m == 3) return {1, 9, 15};
  std::vector<int> w(static_cast<size_t>(m));
  w[0] = kOmega[m];
  // Starts at kOmega[m] and adds increments taken backwards from kIncrement[m - 2]: m = 4 gives 5,
  // then 5 + 6 = 11, 11 + 8 = 19 and 19 + 4 = 23.
  for (int t = 2; t <= m; ++t) w[t - 1] = w[t - 2] + kIncrement[m - t];
  return w;
}

int classicLargestFrequency(int n) {
  if (n < 2) return omega(n);
  const std::vector<int> w = classicFrequencies(n);
  return w.empty() ? 0 : w.back();
}

std::vector<int> complementaryFrequencies(int w, int others) {
  // Up to w / 8 low frequencies spaced by a whole step from 1: w = 40 with 3 others gives M = 5,
  // step 2 and {1, 3, 5}; w = 12 gives M = 1 and just {1}.
  const int M = w / 8;
  const int K = std::max(0, std::min(M, others));
  const int step = (M > 1 && K > 1) ? (M - 1) / (K - 1) : 0;
  std::vector<int> q(static_cast<size_t>(K));
  for (int t = 0; t < K; ++t) q[t] = 1 + t * step;
  return q;
}

std::vector<int> extendedFrequencies(const std::vector<int>& role, int w) {
  const int others = static_cast<int>(std::count(role.begin(), role.end(), 0));
  const std::vector<int> q = complementaryFrequencies(w, others);
  std::vector<int> result(role.size(), 0);
  int t = 0;
  for (size_t f = 0; f < role.size(); ++f) {
    if (role[f] == 1) {
      result[f] = w;
    } else if (role[f] == 0) {
      // Factors outside the unit take the complementary frequencies in list order, wrapping when
      // they outnumber them (1, 3, 5, 1 for four); role -1 columns keep 0, and an empty list gives
      // 0.
      result[f] = q.empty() ? 0 : q[static_cast<size_t>(t) % q.size()];
      ++t;
    }
  }
  return result;
}

int planUnit(int members, int unitSize, FastGroupInformation& info) {
  int curves = 1;
  int w = 0;
  // Groups of two or more use frequency 8, 65-point curves and unitSize / kRowsPerUnit of them; a
  // single factor gets one curve with the largest w whose 8 w + 1 points fit, so a share of 100
  // gives w = 12 and 97 rows.
  if (members >= 2) {
    w = 8;
    curves = unitSize / kRowsPerUnit;
  } else {
    w = (unitSize - 1) / 8;
  }
  // A single-factor share below 9 rows, or a group share too small for one curve, is refused.
  if (curves < 1 || w < 1) return 0;
  const long long length = 8LL * w + 1;
  const long long rows = length * curves;
  // The products are formed in 64 bits, so an oversized plan is refused instead of wrapping.
  if (rows > 2147483647LL) return 0;
  info = {w, curves, static_cast<int>(length), static_cast<int>(rows)};
  return 1;
}

double curveValue(int w, double phi, int k, int L) {
  // s takes L points symmetric about 0 inside (-pi, pi), so L = 5 gives -4pi/5, -2pi/5, 0, 2pi/5,
  // 4pi/5; asin(sin(.)) folds the sine into a triangle wave, which keeps the result in [0, 1].
  const double s = (2.0 * k - L + 1.0) * std::numbers::pi / L;
  return 0.5 + std::asin(std::sin(w * s + phi)) / std::numbers::pi;
}

}  // namespace fast
}  // namespace pyxtar

// ---------------------------------------------------------------------------------------------
// The design.

#include <cstdio>
#include <istream>
#include <ostream>

#include "numerics/random.h"
#include "platform/text_lines.h"
#include "platform/worker_pool.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {
namespace {

constexpr const char* kTooSmall = "Sample set to generate too small";

// The progress after `count` rows of `rows`, as the design reports it.
auto rowProgress(int rows) {
  // Rows map linearly onto the progress range 0 to 50.
  return [rows](int count) { return unfinishedProgress(static_cast<double>(count) / rows * 50.0); };
}

const std::string& factorName(const FactorList& factors, int f) {
  return factors.getFactor(f)->getName();
}

}  // namespace

FastSampling::FastSampling() : SamplingMethod(kFastSampling, kName) {
  setSeed(1);
  executions_ = 1;
  requestedExecutions_ = 1;
}

FastSampling::FastSampling(const FastSampling& other)
    : SamplingMethod(other),
      groupMembers_(other.groupMembers_),
      memberGroups_(other.memberGroups_),
      groupNames_(other.groupNames_),
      mode_(other.mode_),
      groupInformation_(other.groupInformation_),
      hasGroupInformation_(other.hasGroupInformation_),
      stochasticCount_(other.stochasticCount_),
      requestedExecutions_(other.requestedExecutions_) {
  // The seed goes through setSeed, and frequencies, phases and counters are not taken from other.
  name_ = kName;
  setSeed(other.seed_);
}

FastSampling& FastSampling::operator=(const FastSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  requestedExecutions_ = other.requestedExecutions_;
  stochasticCount_ = other.stochasticCount_;
  mode_ = other.mode_;
  setSeed(other.seed_);
  groupMembers_ = other.groupMembers_;
  memberGroups_ = other.memberGroups_;
  groupNames_ = other.groupNames_;
  groupInformation_ = other.groupInformation_;
  hasGroupInformation_ = other.hasGroupInformation_;
  // Generation state is reset rather than copied, so the assigned object starts a fresh run.
  frequencies_.clear();
  phases_.clear();
  rowCounter_ = factorCounter_ = 0;
  currentUnit_ = -1;
  dropAhead(0);
  return *this;
}

std::unique_ptr<SamplingMethod> FastSampling::clone() const {
  return std::make_unique<FastSampling>(*this);
}

int FastSampling::setMode(int mode) {
  // 0 selects generateClassic, 1 and 2 generateExtended, and 2 also uses the groups; other values
  // are refused.
  if (mode < 0 || mode > 2) return 0;
  mode_ = mode;
  return 1;
}

// Each group or member change calls this, because the unit count, and so the table layout, may
// change.
void FastSampling::dropGroupInformation() {
  groupInformation_.clear();
  hasGroupInformation_ = false;
}

void FastSampling::addGroup(const std::string& name) {
  // Duplicate names are accepted, and lookups by name then find the first.
  groupNames_.push_back(name);
  dropGroupInformation();
}

int FastSampling::addGroupMember(const std::string& group, const std::string& factorName) {
  for (size_t g = 0; g < groupNames_.size(); ++g) {
    if (groupNames_[g] != group) continue;
    // groupMembers_ and memberGroups_ stay parallel (a member's name and its group index); a
    // factor may be added twice here, which checkGroups refuses at generation.
    groupMembers_.push_back(factorName);
    memberGroups_.push_back(static_cast<int>(g));
    dropGroupInformation();
    return 1;
  }
  return 0;
}

int FastSampling::removeGroupMember(const std::string& factorName) {
  for (size_t i = 0; i < groupMembers_.size(); ++i) {
    if (groupMembers_[i] != factorName) continue;
    // Only the first entry with this name is removed.
    groupMembers_.erase(groupMembers_.begin() + static_cast<long>(i));
    memberGroups_.erase(memberGroups_.begin() + static_cast<long>(i));
    dropGroupInformation();
    return 1;
  }
  return 0;
}

int FastSampling::removeGroup(const std::string& name) {
  for (size_t g = 0; g < groupNames_.size(); ++g) {
    if (groupNames_[g] != name) continue;
    const int index = static_cast<int>(g);
    groupNames_.erase(groupNames_.begin() + static_cast<long>(g));
    // Walks backwards so erasing skips nothing, and lowers the indices of later groups by one so
    // they still point at the same names.
    for (size_t i = groupMembers_.size(); i-- > 0;) {
      if (memberGroups_[i] == index) {
        groupMembers_.erase(groupMembers_.begin() + static_cast<long>(i));
        memberGroups_.erase(memberGroups_.begin() + static_cast<long>(i));
      } else if (memberGroups_[i] > index) {
        --memberGroups_[i];
      }
    }
    dropGroupInformation();
    return 1;
  }
  return 0;
}

void FastSampling::clearGroups() {
  groupNames_.clear();
  groupMembers_.clear();
  memberGroups_.clear();
  dropGroupInformation();
}

int FastSampling::getGroupSize(const std::string& name) const {
  for (size_t g = 0; g < groupNames_.size(); ++g) {
    if (groupNames_[g] != name) continue;
    int size = 0;
    // An unknown name gives -1, while a known group without members gives 0.
    for (int group : memberGroups_) size += group == static_cast<int>(g);
    return size;
  }
  return -1;
}

const std::string* FastSampling::getGroupMember(const std::string& name, int k) const {
  for (size_t g = 0; g < groupNames_.size(); ++g) {
    if (groupNames_[g] != name) continue;
    int seen = 0;
    for (size_t i = 0; i < groupMembers_.size(); ++i) {
      if (memberGroups_[i] != static_cast<int>(g)) continue;
      // k counts the group's members in stored order; a k out of range or an unknown name gives
      // nullptr.
      if (seen++ == k) return &groupMembers_[i];
    }
    return nullptr;
  }
  return nullptr;
}

int FastSampling::isGroupMember(const std::string& factorName) const {
  for (const std::string& member : groupMembers_)
    if (member == factorName) return 1;
  return 0;
}

const std::string* FastSampling::getGroupName(int i) const {
  return (i >= 0 && i < getGroupCount()) ? &groupNames_[i] : nullptr;
}

const std::string* FastSampling::getMemberName(int i) const {
  return (i >= 0 && i < getMemberCount()) ? &groupMembers_[i] : nullptr;
}

int FastSampling::getMemberGroup(int i) const {
  return (i >= 0 && i < getMemberCount()) ? memberGroups_[i] : -1;
}

int FastSampling::unitCount(int m) const {
  // Each group is one unit and its members leave the single-factor units: 6 stochastic factors, 3
  // of them in 2 groups, give 6 - 3 + 2 = 5 units.
  if (mode_ == 2) return m - getMemberCount() + getGroupCount();
  return m;
}

int FastSampling::checkSampleSize(int n) {
  if (mode_ == 1 || mode_ == 2) {
    // Each unit needs at least kRowsPerUnit of the requested rows; the count is formed in 64 bits.
    const long long units = static_cast<long long>(getGroupCount()) - getMemberCount() + n;
    if (units * fast::kRowsPerUnit > requestedExecutions_) {
      errorText_ = "Sample size too small\nThe sample size must be >= 65 per factor/group";
      return 0;
    }
    return 1;
  }
  if (n > fast::kMaxClassicFactors) {
    errorText_ = "Classic FAST handles at most 50 stochastic factors: choose an extended mode";
    return 0;
  }
  // The largest frequency must be resolved with its harmonics: 8 w + 1 points.
  const long needed = 8L * fast::classicLargestFrequency(n) + 1;
  // For 4 factors the largest classic frequency is 23, so at least 185 rows must be requested.
  if (needed > requestedExecutions_) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Sample size too small\nChoose sample size greater than or equal to %ld", needed);
    errorText_ = text;
    return 0;
  }
  return 1;
}

int FastSampling::setExecutions(int n) {
  if (!SamplingMethod::setExecutions(n)) return 0;
  // The request is kept apart from executions_, which extended generation lowers when a unit plans
  // fewer rows than its share.
  requestedExecutions_ = n;
  return 1;
}

void FastSampling::resetGeneration() {
  SamplingMethod::resetGeneration();
  executions_ = requestedExecutions_;
  unitStart_ = unitEnd_ = 0;
  currentUnit_ = -1;
  unitCount_ = 0;
  frequencies_.clear();
  phases_.clear();
  dropAhead(0);
  const int units = unitCount(stochasticCount_);
  // One empty record per unit; with no unit the table is marked absent.
  groupInformation_.assign(static_cast<size_t>(units > 0 ? units : 0), FastGroupInformation{});
  hasGroupInformation_ = units > 0;
}

void FastSampling::drawPhases(int n) {
  phases_.resize(static_cast<size_t>(n));
  // One phase per column, non-stochastic ones included, drawn in column order on the calling
  // thread.
  for (int f = 0; f < n; ++f) phases_[f] = 2.0 * std::numbers::pi * nextUniform();
}

// An empty window at row, so the next appendCurveRows computes a new block.
void FastSampling::dropAhead(int row) { aheadFirst_ = aheadStop_ = row; }

void FastSampling::computeAhead(int origin, int first, int end, const FactorList& factors) {
  const int n = factorCount_;
  const int L = curveLength_;
  std::vector<int> curveFactors;
  for (int f = 0; f < n; ++f)
    if (factors.isStochastic(f) == 1) curveFactors.push_back(f);
  const int columns = static_cast<int>(curveFactors.size());
  // The block holds about kAheadValues values over the curve columns, at least one row, and never
  // runs past end.
  const int rows = static_cast<int>(std::min<long long>(end - first, std::max(1, kAheadValues / std::max(columns, 1))));
  aheadFirst_ = first;
  aheadStop_ = first + rows;
  // The phases of the curves met, in row order: the curve under way keeps the phases drawn at its
  // start, every curve that starts here draws a new set.
  const int k0 = first - origin;
  const int firstCurve = k0 / L;
  std::vector<double> phaseSets;
  if (k0 % L != 0) phaseSets = phases_;
  // With L = 65, k0 = 100 and 100 rows, curve 1 is under way and keeps phases_, while new sets are
  // drawn for curve 2 at 130 and curve 3 at 195; phases_ keeps the last set for the next block,
  // and workers only read phaseSets.
  for (long long k = static_cast<long long>(firstCurve + (k0 % L != 0 ? 1 : 0)) * L; k < k0 + rows; k += L) {
    drawPhases(n);
    phaseSets.insert(phaseSets.end(), phases_.begin(), phases_.end());
  }
  // Column-major: the values of slot s fill rows entries starting at s * rows.
  ahead_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  // Pieces of kPieceRows rows of one column; a sine and an arcsine per value, so that a piece is
  // worth handing to a worker and a slow worker holds back only a small share.
  constexpr int kPieceRows = 2048;
  const int piecesPerColumn = (rows + kPieceRows - 1) / kPieceRows;
  const int pieces = columns * piecesPerColumn;
  const auto piece = [&](int p) {
    // Piece p covers column slot p / piecesPerColumn and kPieceRows rows from (p %
    // piecesPerColumn) * kPieceRows.
    const int slot = p / piecesPerColumn;
    const int f = curveFactors[static_cast<std::size_t>(slot)];
    const int w = frequencies_[f];
    double* values = ahead_.data() + static_cast<std::size_t>(slot) * rows;
    const int from = (p % piecesPerColumn) * kPieceRows;
    const int to = std::min(rows, from + kPieceRows);
    for (int i = from; i < to;) {
      // The rows of this piece on one curve share its phase.
      const int k = k0 + i;
      const int curve = k / L;
      // stop is the first row of the next curve or the piece end, so each inner run uses one
      // phase.
      const int stop = static_cast<int>(std::min<long long>(to, static_cast<long long>(curve + 1) * L - k0));
      const double phi = phaseSets[static_cast<size_t>(curve - firstCurve) * n + f];
      for (; i < stop; ++i) values[i] = fast::curveValue(w, phi, k0 + i, L);
    }
  };
  // Several threads once each has a thousand values (handing a piece to a waiting worker costs
  // about as much as a few dozen).
  const long long work = static_cast<long long>(rows) * columns;
  // The thread count is the least of the workers, the pieces and one per 1024 values: 3 columns of
  // 10000 rows give 15 pieces and 29 by work, so 15.
  const int threads = static_cast<int>(std::min<long long>({SampleValues::workerThreads(), pieces, std::max(1LL, work / 1024)}));
  runOnWorkers(pieces, threads, piece);
}

int FastSampling::appendCurveRows(int origin, int first, int stop, int end, SampleValues& samples,
                                  FactorList& factors) {
  const int n = factorCount_;
  // What each column holds: a curve (stochastic factors, its slot among them), a constant, or
  // nothing (0).
  std::vector<int> slot(static_cast<size_t>(n), -1);
  std::vector<double> constants(static_cast<size_t>(n), 0.0);
  for (int f = 0, slots = 0; f < n; ++f) {
    // Stochastic columns get their slot in ahead_, constant columns their value repeated, and any
    // other column zeros.
    if (factors.isStochastic(f) == 1) {
      slot[f] = slots++;
    } else if (factors.isConstant(f) == 1) {
      constants[f] = constantValue(factors, f);
    }
  }
  while (first < stop) {
    // A row outside the window starts a new block there; since a block never crosses end, a new
    // unit never reuses the previous unit's values.
    if (first < aheadFirst_ || first >= aheadStop_) computeAhead(origin, first, end, factors);
    const int part = std::min(stop, aheadStop_);
    const auto rows = static_cast<std::size_t>(aheadStop_ - aheadFirst_);
    const std::size_t skip = static_cast<std::size_t>(first - aheadFirst_);
    const auto copy = [&](int f, int offset, int length, double* values) {
      if (slot[f] < 0) {
        std::fill_n(values, length, constants[f]);
        return;
      }
      // Reads slot[f]'s column from row first + offset of the block.
      const double* from = ahead_.data() + static_cast<std::size_t>(slot[f]) * rows + skip + offset;
      std::copy(from, from + length, values);
    };
    // On failure the sample's error text is taken over, and the rows already appended stay.
    if (!samples.appendColumns(part - first, copy)) {
      errorText_ = samples.getErrorText();
      return 0;
    }
    first = part;
  }
  return 1;
}

float FastSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  factorCount_ = factors.size();
  // Both counts are taken from the list on each call.
  stochasticCount_ = factors.getFactorCount();
  return mode_ == 0 ? generateClassic(target, samples, factors)
                    : generateExtended(target, samples, factors);
}

float FastSampling::generateClassic(float target, SampleValues& samples, FactorList& factors) {
  const int n = factorCount_;
  const int m = stochasticCount_;
  if (m > fast::kMaxClassicFactors) {
    errorText_ = "Classic FAST handles at most 50 stochastic factors: choose an extended mode";
    return -1.0f;
  }
  if (m < 2) {
    errorText_ = "Classic FAST needs at least 2 stochastic factors";
    return -1.0f;
  }
  // The requested count is taken only at row 0, so later calls keep the count the run began with.
  if (rowCounter_ == 0) executions_ = requestedExecutions_;
  const int rows = executions_;
  if (rows < 1) {
    errorText_ = "Number of execution must be a positive value";
    return -1.0f;
  }
  // Only before any row exists: frequencies in list order for stochastic columns and 0 elsewhere,
  // one information record per stochastic factor, and one curve of all rows.
  if (rowCounter_ == 0 && frequencies_.empty()) {
    const std::vector<int> w = fast::classicFrequencies(m);
    frequencies_.assign(static_cast<size_t>(n), 0);
    groupInformation_.clear();
    for (int f = 0, t = 0; f < n; ++f) {
      if (factors.isStochastic(f) != 1) continue;
      frequencies_[f] = w[t++];
      groupInformation_.push_back({frequencies_[f], 1, rows, rows});
    }
    hasGroupInformation_ = true;
    curveLength_ = rows;
    curveCount_ = 1;
    dropAhead(0);
    samples.reserveLines(rows);
  }
  if (rowCounter_ < rows && progress_ < target) {
    // One curve of all rows, its phases drawn at row 0.
    float reached = progress_;
    const int stop = advanceTo(rowCounter_, rows, progress_, target, rowProgress(rows), reached);
    // rowCounter_ and progress_ change only after the rows were appended, so a failure leaves both
    // as they were.
    if (!appendCurveRows(0, rowCounter_, stop, rows, samples, factors)) return -1.0f;
    rowCounter_ = stop;
    progress_ = reached;
  }
  // A finished run reports 50.
  if (rowCounter_ >= rows) progress_ = 50.0f;
  return progress_;
}

int FastSampling::checkGroups(const FactorList& factors) {
  const int groups = getGroupCount();
  for (int i = 0; i < getMemberCount(); ++i) {
    const std::string& member = groupMembers_[i];
    // Each member needs a valid group index, must name a stochastic factor of the list, and may
    // appear only once; the first offending name goes into the message.
    if (memberGroups_[i] < 0 || memberGroups_[i] >= groups) {
      errorText_ = "Group member " + member + " belongs to no group";
      return 0;
    }
    bool found = false;
    for (int f = 0; f < factors.size() && !found; ++f)
      found = factors.isStochastic(f) == 1 && factorName(factors, f) == member;
    if (!found) {
      errorText_ = "Group member " + member + " is not a stochastic factor of the list";
      return 0;
    }
    for (int j = 0; j < i; ++j) {
      if (groupMembers_[j] == member) {
        errorText_ = "Factor " + member + " is a member of more than one group";
        return 0;
      }
    }
  }
  return 1;
}

int FastSampling::unitRoles(int unit, const FactorList& factors, std::vector<int>& role) const {
  const int n = factors.size();
  const int groups = getGroupCount();
  // Roles: -1 for a non-stochastic column, 0 for a stochastic factor outside the unit, 1 for one
  // inside it.
  role.assign(static_cast<size_t>(n), -1);
  for (int f = 0; f < n; ++f)
    if (factors.isStochastic(f) == 1) role[f] = 0;
  int members = 1;
  // In mode 2 the first units are the groups in index order, and the later ones are the ungrouped
  // factors in list order.
  if (mode_ == 2 && unit < groups) {
    members = 0;
    for (int f = 0; f < n; ++f) {
      if (role[f] != 0) continue;
      for (int i = 0; i < getMemberCount(); ++i) {
        if (memberGroups_[i] == unit && groupMembers_[i] == factorName(factors, f)) {
          role[f] = 1;
          ++members;
          break;
        }
      }
    }
  } else {
    // The (unit - groups)-th stochastic factor outside the groups (mode 2), or the unit-th
    // stochastic factor (mode 1), in list order.
    int wanted = mode_ == 2 ? unit - groups : unit;
    for (int f = 0; f < n; ++f) {
      if (role[f] != 0) continue;
      if (mode_ == 2 && isGroupMember(factorName(factors, f))) continue;
      if (wanted-- == 0) {
        role[f] = 1;
        break;
      }
    }
  }
  return members;
}

int FastSampling::startUnit(int unit, FactorList& factors) {
  std::vector<int> role;
  const int members = unitRoles(unit, factors, role);
  // An empty group gives 0 members and stops the run.
  if (members == 0) {
    errorText_ = "Group's cardinality equal to 0";
    return 0;
  }
  FastGroupInformation info;
  if (!fast::planUnit(members, unitSize_, info)) {
    errorText_ = kTooSmall;
    return 0;
  }
  maxFrequency_ = info.frequency;
  curveCount_ = info.curveCount;
  curveLength_ = info.curveLength;
  unitRows_ = info.rowCount;
  // The run shrinks by what the unit leaves unused: a 100-row share for one factor plans 97 rows,
  // so executions_ drops by 3.
  executions_ += unitRows_ - unitSize_;
  frequencies_ = fast::extendedFrequencies(role, maxFrequency_);
  unitStart_ = rowCounter_;
  unitEnd_ = rowCounter_ + unitRows_;
  // Curve positions count from unitStart_, and the empty window forces fresh values with new
  // phases.
  dropAhead(unitStart_);
  groupInformation_[unit] = info;
  currentUnit_ = unit;
  return 1;
}

float FastSampling::generateExtended(float target, SampleValues& samples, FactorList& factors) {
  const int m = stochasticCount_;
  if (currentUnit_ < 0 && rowCounter_ == 0) {
    // The first call checks the groups and splits the request evenly, dropping the remainder: 1000
    // rows over 3 units give 333 each and 999 in all.
    if (mode_ == 2 && !checkGroups(factors)) return -1.0f;
    const int units = unitCount(m);
    if (units < 2) {
      errorText_ = "Extended FAST needs at least 2 factors or groups";
      return -1.0f;
    }
    const int unitSize = requestedExecutions_ / units;
    if (unitSize < fast::kRowsPerUnit) {
      errorText_ = kTooSmall;
      return -1.0f;
    }
    unitCount_ = units;
    unitSize_ = unitSize;
    executions_ = units * unitSize;
    unitStart_ = unitEnd_ = 0;
    groupInformation_.assign(static_cast<size_t>(units), FastGroupInformation{});
    hasGroupInformation_ = true;
    samples.reserveLines(executions_);  // the units use at most their nominal rows
  }
  while (rowCounter_ < executions_ && progress_ < target) {
    if (rowCounter_ == unitEnd_) {
      // At a unit's end the next unit starts; running out of units while rows remain is an error.
      if (currentUnit_ + 1 >= unitCount_ || !startUnit(currentUnit_ + 1, factors)) {
        if (currentUnit_ + 1 >= unitCount_) errorText_ = kTooSmall;
        return -1.0f;
      }
    }
    // The rows of the unit this call reaches (executions stays put within a unit).
    float reached = progress_;
    // stop never passes unitEnd_, so each pass stays within one unit and its curve origin, and the
    // loop moves on to the next unit.
    const int stop = advanceTo(rowCounter_, unitEnd_, progress_, target, rowProgress(executions_), reached);
    if (!appendCurveRows(unitStart_, rowCounter_, stop, unitEnd_, samples, factors)) return -1.0f;
    rowCounter_ = stop;
    progress_ = reached;
  }
  if (rowCounter_ >= executions_) progress_ = 50.0f;
  return progress_;
}

int FastSampling::getPlannedExecutions(const FactorList& factors) const {
  const int asked = requestedExecutions_;
  if (mode_ == 0) return asked;
  const int units = unitCount(factors.getFactorCount());
  // Falls back to the request wherever generateExtended would refuse; otherwise sums what planUnit
  // gives each unit.
  if (units < 2 || asked / units < fast::kRowsPerUnit) return asked;
  long long rows = 0;
  std::vector<int> role;
  for (int u = 0; u < units; ++u) {
    FastGroupInformation info;
    const int members = unitRoles(u, factors, role);
    if (members == 0 || !fast::planUnit(members, asked / units, info)) return asked;
    rows += info.rowCount;
  }
  return rows <= 2147483647LL ? static_cast<int>(rows) : asked;
}

int FastSampling::requestedSizeOfTable() const {
  const int units = static_cast<int>(groupInformation_.size());
  // Works back from a stored table to the request that reproduces it; any mismatch returns
  // executions_.
  if (mode_ == 0 || !hasGroupInformation_ || units < 2 || units != unitCount(stochasticCount_))
    return executions_;
  // A group unit of two or more members holds Ns / 65 curves of 65 points, any other unit one
  // curve of 8 ((Ns - 1) / 8) + 1 points: the smallest Ns is the largest of these lower bounds.
  const auto members = [this](int unit) {
    if (mode_ != 2 || unit >= getGroupCount()) return 1;
    return static_cast<int>(std::count(memberGroups_.begin(), memberGroups_.end(), unit));
  };
  long long unitSize = 0, rows = 0;
  for (int u = 0; u < units; ++u) {
    const FastGroupInformation& info = groupInformation_[u];
    const long long lower = members(u) >= 2 ? static_cast<long long>(fast::kRowsPerUnit) * info.curveCount
                                            : info.curveLength;
    unitSize = std::max(unitSize, lower);
    rows += info.rowCount;
  }
  // The candidate must reproduce the total and every record: five single-factor units of 97 points
  // give unit size 97, each replanned as w = 12, and return 485.
  if (unitSize < fast::kRowsPerUnit || rows != executions_ || unitSize * units > 2147483647LL)
    return executions_;
  for (int u = 0; u < units; ++u) {
    FastGroupInformation planned;
    if (!fast::planUnit(members(u), static_cast<int>(unitSize), planned) || !(planned == groupInformation_[u]))
      return executions_;
  }
  return static_cast<int>(unitSize * units);
}

void FastSampling::write(std::ostream& out) const {
  out << methodCode_ << '\n'
      << name_ << '\n'
      << seed_ << '\n'
      << executions_ << '\n'
      << factorCount_ << '\n'
      << stochasticCount_ << '\n'
      << mode_ << '\n';
  // Groups follow as a counted list of names, and members as a counted list of group index, TAB
  // and name.
  out << getGroupCount() << " groups:\n";
  for (const std::string& group : groupNames_) out << group << '\n';
  out << getMemberCount() << " elements in groups\n";
  for (int i = 0; i < getMemberCount(); ++i) out << memberGroups_[i] << '\t' << groupMembers_[i] << '\n';
  // The reader expects one record per unit; a table that no longer matches the groups or the mode
  // is left out rather than written in a layout that cannot be read back.
  const int expected = unitCount(stochasticCount_);
  if (hasGroupInformation_ && expected > 0 &&
      static_cast<int>(groupInformation_.size()) == expected) {
    out << "group information\n";
    for (const FastGroupInformation& info : groupInformation_)
      out << info.frequency << '\t' << info.curveCount << '\t' << info.curveLength << '\t'
          << info.rowCount << '\n';
  } else {
    out << "no group information\n";
  }
}

int FastSampling::readRecord(std::istream& in) {
  // The method code is set here, not read.
  methodCode_ = kFastSampling;
  frequencies_.clear();
  phases_.clear();
  std::string line;
  readLineBounded(in, line, 99);
  if (in.fail()) return 0;
  name_ = line;
  long long seed = 0, executions = 0, factorCount = 0, stochasticCount = 0, mode = 0;
  in >> seed >> executions;
  if (in.fail()) return 0;
  // A seed outside 1 to 2147483647 is stored as 0.
  setSeed(seed > 0 && seed <= 2147483647LL ? static_cast<int>(seed) : 0);
  if (executions < 0 || executions > 2147483647LL) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  executions_ = requestedExecutions_ = static_cast<int>(executions);
  in >> factorCount >> stochasticCount >> mode;
  if (in.fail()) return 0;
  // Counts are read as 64-bit values and range-checked before narrowing; a bad value sets failbit.
  if (factorCount < 0 || factorCount > 2147483647LL || stochasticCount > 2147483647LL ||
      stochasticCount < -2147483647LL || mode < 0 || mode > 2) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  factorCount_ = static_cast<int>(factorCount);
  stochasticCount_ = static_cast<int>(stochasticCount);
  mode_ = static_cast<int>(mode);
  progress_ = 0.0f;

  long long groups = 0;
  in >> groups;
  if (in.fail() || groups < 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  // Consumes the rest of the " groups:" line.
  readLineBounded(in, line, 79);
  groupNames_.clear();
  groupMembers_.clear();
  memberGroups_.clear();
  for (long long g = 0; g < groups; ++g) {
    // Group names are whole lines and must not be empty.
    if (!readLine(in, line) || line.empty()) {
      in.setstate(std::ios::failbit);
      return 0;
    }
    groupNames_.push_back(line);
  }
  long long members = 0;
  in >> members;
  if (in.fail() || members < 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  readLineBounded(in, line, 79);
  for (long long i = 0; i < members; ++i) {
    long long group = 0;
    in >> group;
    in.get();  // the TAB
    if (in.fail() || !readLine(in, line) || group < -2147483647LL || group > 2147483647LL) {
      in.setstate(std::ios::failbit);
      return 0;
    }
    memberGroups_.push_back(static_cast<int>(group));
    groupMembers_.push_back(line);
  }
  dropGroupInformation();
  if (!readLine(in, line)) return 0;
  // Any other line means no table was written, and the record is complete without it.
  if (line != "group information") return 1;
  // One record per unit, counted as unitCount does but from the counts just read.
  const long long records = mode_ == 2 ? static_cast<long long>(stochasticCount_) - members + groups
                                       : static_cast<long long>(stochasticCount_);
  if ((mode_ == 2 && records <= 0) || records < 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  std::vector<FastGroupInformation> table;
  for (long long u = 0; u < records; ++u) {
    FastGroupInformation info;
    in >> info.frequency >> info.curveCount >> info.curveLength >> info.rowCount;
    if (in.fail()) return 0;
    table.push_back(info);
  }
  groupInformation_ = std::move(table);
  hasGroupInformation_ = true;
  // requestedExecutions_ is rebuilt from the table, so a later run plans the same units.
  requestedExecutions_ = requestedSizeOfTable();
  if (in.good()) skipLine(in);
  return 1;
}

}  // namespace pyxtar
