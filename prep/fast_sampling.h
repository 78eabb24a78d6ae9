#pragma once
// The FAST design: every stochastic factor f oscillates along a search curve with an integer
// frequency w_f, x_f(s) = 0.5 + asin(sin(w_f s + phi_f)) / pi, so that a Fourier analysis of the
// model output can attribute variance to each factor's frequency.
//   mode 0, classic FAST: one curve of N points, the incommensurate frequency set of Cukier,
//     Levine and Shuler (free of interferences up to the fourth order);
//   mode 1, extended FAST: one unit per stochastic factor; in its unit a factor runs at the
//     largest frequency, all others at small complementary frequencies;
//   mode 2, extended FAST on groups: the user's groups form units of their own, every member
//     running at the group's frequency.
#include <memory>
#include <string>
#include <vector>

#include "prep/sample_values.h"
#include "prep/sampling_method.h"

namespace pyxtar {

struct FastGroupInformation {
  int frequency = 0;
  int curveCount = 0;
  int curveLength = 0;
  int rowCount = 0;  // curveCount * curveLength
  bool operator==(const FastGroupInformation&) const = default;
};

namespace fast {

inline constexpr int kMaxClassicFactors = 50;
inline constexpr int kRowsPerUnit = 65;  // smallest unit of the extended modes

// Omega[m], m = 0..50 (0 outside), and the increments d[t], t = 0..48 (0 outside).
int omega(int m);
int increment(int t);

// Frequencies of the m stochastic factors (list order) in the classic mode; empty when m < 2 or
// m > 50.
std::vector<int> classicFrequencies(int m);

// The largest classic frequency for n stochastic factors, the one the sample size must resolve
// (8 w + 1 points); Omega[n] for n < 2, 0 above 50.
int classicLargestFrequency(int n);

// The complementary frequencies q_t = 1 + t step (t = 0..K-1) of an extended unit with largest
// frequency w and `others` factors outside the unit: M = w / 8, K = min(M, others),
// step = (M - 1) / (K - 1) when M > 1 and K > 1, else 0.
std::vector<int> complementaryFrequencies(int w, int others);

// Frequencies of every factor for one extended unit. role[f]: 1 for a factor of the unit, 0 for
// another stochastic factor, -1 for a non-stochastic factor. Factors of the unit get w, other
// stochastic factors q_(t mod K) counting them in list order, non-stochastic factors 0. With no
// complementary frequency (K = 0) the other stochastic factors get 0.
std::vector<int> extendedFrequencies(const std::vector<int>& role, int w);

// Layout of one extended unit of Ns nominal rows: a group of two or more members runs at 8 on
// Ns / 65 curves, a single factor at (Ns - 1) / 8 on one curve; L = 8 w + 1. 0 when the unit
// would have no curve or no frequency (Ns too small).
int planUnit(int members, int unitSize, FastGroupInformation& info);

// Value of a factor with frequency w and phase phi at point k of a curve of L points:
// s_k = (2k - L + 1) pi / L, x = 0.5 + asin(sin(w s_k + phi)) / pi.
double curveValue(int w, double phi, int k, int L);

}  // namespace fast

// The design. Units of the extended modes, in order: in mode 2 the groups (in creation order),
// then every stochastic factor that is no group member, in list order; in mode 1 the stochastic
// factors in list order. Each unit has Ns = N / units nominal rows and uses (8 w + 1) * curves of
// them; executions shrinks to the sum of the units' rows as the generation goes.
//
// The size asked for (N) is kept apart from the rows made: every generation starts from N, so
// the same settings and seed give the same sample however often it is generated.
//
// Method record: seed, executions (the rows made, once generated), factor count, stochastic
// count, mode; the group count with " groups:" and one name a line; the member count with
// " elements in groups" and one line per member (group index, TAB, name); "group information"
// and one line per unit (frequency, curve count, curve length, rows, TAB-separated), or "no group
// information". The record holds no size asked for: reading an extended design with its unit
// table takes the smallest size whose layout is that table, so generating again remakes the
// sample read.
class FastSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Fast";

  FastSampling();
  FastSampling(const FastSampling& other);
  FastSampling& operator=(const FastSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  // Every generation starts again from the size asked for.
  void resetGeneration() override;
  // The size asked for; the executions become it until a generation fits them to the units.
  int setExecutions(int n) override;
  int getRequestedExecutions() const { return requestedExecutions_; }
  // The rows a generation makes from the size asked for with this factor list: in the extended
  // modes the sum of the units' rows, else the size asked for (also when the layout fails: the
  // generation then says why).
  int getPlannedExecutions(const FactorList& factors) const override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

  // 0 classic, 1 extended, 2 extended on groups; 0 for any other value (nothing stored).
  int setMode(int mode);
  int getMode() const { return mode_; }

  // Groups. Every edit drops the group information.
  void addGroup(const std::string& name);
  int addGroupMember(const std::string& group, const std::string& factorName);
  int removeGroupMember(const std::string& factorName);
  int removeGroup(const std::string& name);
  void clearGroups();
  // -1 when no group has that name.
  int getGroupSize(const std::string& name) const;
  // The k-th member of the group, or null.
  const std::string* getGroupMember(const std::string& name, int k) const;
  // 1 when the factor name is a member of a group, else 0.
  int isGroupMember(const std::string& factorName) const;
  int getGroupCount() const { return static_cast<int>(groupNames_.size()); }
  const std::string* getGroupName(int i) const;
  int getMemberCount() const { return static_cast<int>(groupMembers_.size()); }
  const std::string* getMemberName(int i) const;
  int getMemberGroup(int i) const;

  // The dialog's size check for n stochastic factors against executions; 0 with the error text.
  int checkSampleSize(int n);

  // One record per unit (the classic mode: one per stochastic factor).
  const std::vector<FastGroupInformation>& getGroupInformation() const { return groupInformation_; }
  bool hasGroupInformation() const { return hasGroupInformation_; }
  int getStochasticCount() const { return stochasticCount_; }
  // The number of stochastic factors of the design as the pre-processor sets it when FAST is
  // chosen (a generation sets it again from the factor list); written in the method record.
  void setStochasticCount(int count) { stochasticCount_ = count < 0 ? 0 : count; }
  int getUnitSize() const { return unitSize_; }
  // Frequencies of the current curve set, one per factor.
  const std::vector<int>& getFrequencies() const { return frequencies_; }

 private:
  float generateClassic(float target, SampleValues& samples, FactorList& factors);
  float generateExtended(float target, SampleValues& samples, FactorList& factors);
  int unitCount(int m) const;
  // The roles of the factors in extended unit `unit` (1 of the unit, 0 another stochastic factor,
  // -1 not stochastic) and the number of the unit's factors.
  int unitRoles(int unit, const FactorList& factors, std::vector<int>& role) const;
  // After a read: the smallest size asked for whose layout is the unit table read, or the
  // executions when the table describes no extended layout.
  int requestedSizeOfTable() const;
  int checkGroups(const FactorList& factors);
  int startUnit(int unit, FactorList& factors);
  void drawPhases(int n);
  // Appends rows first .. stop - 1 as the points k = row - origin of curves of curveLength_
  // points, of the curve set that ends before row `end`; every curve that starts among them draws
  // its phases first, in row order. The rows come from those computed ahead.
  int appendCurveRows(int origin, int first, int stop, int end, SampleValues& samples, FactorList& factors);
  // Computes the rows from `first` on, up to `end` and at most kAheadValues values, into ahead_:
  // the curves' values spread over the workers in pieces of a few thousand.
  void computeAhead(int origin, int first, int end, const FactorList& factors);
  void dropAhead(int row);
  void dropGroupInformation();

  std::vector<std::string> groupMembers_;
  std::vector<int> memberGroups_;
  std::vector<std::string> groupNames_;
  int mode_ = 0;
  std::vector<int> frequencies_;
  std::vector<double> phases_;
  std::vector<FastGroupInformation> groupInformation_;
  bool hasGroupInformation_ = false;
  int curveCount_ = 0;
  int maxFrequency_ = 0;
  int curveLength_ = 0;
  int unitStart_ = 0;
  int unitEnd_ = 0;
  int unitSize_ = 0;
  int unitRows_ = 0;
  int currentUnit_ = -1;
  int stochasticCount_ = 0;
  int unitCount_ = 0;
  int requestedExecutions_ = 1;
  // The curve columns' values of rows aheadFirst_ .. aheadStop_ - 1, computed before they are
  // appended (column after column, stochastic factors in list order): a generation step then
  // copies them, and the sines and arcsines are computed in a few large pieces of work instead of
  // one small one per step.
  static constexpr int kAheadValues = 1 << 17;
  ValueArray ahead_;
  int aheadFirst_ = 0;
  int aheadStop_ = 0;
};

}  // namespace pyxtar
