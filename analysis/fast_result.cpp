#include "analysis/fast_result.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>

#include "analysis/analysis_math.h"
#include "analysis/output_columns.h"
#include "numerics/fft.h"
#include "platform/text_lines.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

// Fourier analysis of one curve of L points sampled at s_k = (2k - L + 1) pi / L. With y centred,
// A(v) + i B(v) = (1/L) sum_k y_k e^(i v s_k) = (1/L) e^(i v (1 - L) pi / L) sum_k y_k e^(2 pi i v k / L),
// so 2 (A(v)^2 + B(v)^2) = 2 |Y(v)|^2 / L^2 with Y the discrete Fourier transform of the centred
// curve, for odd and even L alike. One transform per curve gives every harmonic.
class CurveSpectrum {
 public:
  // variance() is sum (y - mean)^2 / (L - 1); plan has the curve's length.
  CurveSpectrum(PowerSpectrum& plan, const double* y, std::vector<double>& work) : length_(plan.length()) {
    const int length = length_;
    double mean = 0.0;
    for (int k = 0; k < length; ++k) mean += y[k];
    mean /= length;
    work.resize(static_cast<std::size_t>(length));
    variance_ = 0.0;
    for (int k = 0; k < length; ++k) {
      const double centred = y[k] - mean;
      work[static_cast<std::size_t>(k)] = centred;
      variance_ += centred * centred;
    }
    variance_ = length > 1 ? variance_ / (length - 1) : 0.0;
    plan.compute(work.data(), powers_);
  }

  double variance() const { return variance_; }

  // 2 (A(v)^2 + B(v)^2).
  double share(int harmonic) const {
    const long long period = length_;
    long long v = ((static_cast<long long>(harmonic) % period) + period) % period;
    if (v > period / 2) v = period - v;
    const double length = length_;
    return 2.0 * powers_[static_cast<std::size_t>(v)] / (length * length);
  }

 private:
  int length_;
  double variance_ = 0.0;
  std::vector<double> powers_;
};

struct Unit {
  std::string name;
  int type = kStochasticEntry;
};

}  // namespace

bool FastDesign::isGroupMember(const std::string& factorName) const {
  return std::find(groupMembers.begin(), groupMembers.end(), factorName) != groupMembers.end();
}

FastResult::FastResult() { kind_ = kFastResultKind; }

FastResult::~FastResult() = default;

void FastResult::clear() {
  clearEntries();
  unitCount_ = 0;
}

std::unique_ptr<SaResult> FastResult::clone() const { return std::make_unique<FastResult>(*this); }

double FastResult::spectralShare(const std::vector<double>& y, int harmonic) {
  if (y.empty()) return 0.0;
  PowerSpectrum plan(static_cast<int>(y.size()));
  std::vector<double> work;
  return CurveSpectrum(plan, y.data(), work).share(harmonic);
}

int FastResult::compute(PrepConfiguration* prep, SampleValues* outputs) {
  clear();
  if (prep == nullptr || outputs == nullptr) return fail("There is no sample or no output to analyse.");
  const auto* method = dynamic_cast<const FastSampling*>(prep->getMethod());
  if (method == nullptr) return fail("The sample was not made by the FAST design");
  FastDesign design;
  design.mode = method->getMode();
  for (int g = 0; g < method->getGroupCount(); ++g) design.groupNames.push_back(*method->getGroupName(g));
  for (int i = 0; i < method->getMemberCount(); ++i) design.groupMembers.push_back(*method->getMemberName(i));
  design.groupInformation = method->getGroupInformation();
  std::vector<std::string> names;
  std::vector<int> types;
  describeFactors(prep->getFactors(), names, types);
  return computeFromDesign(names, types, design, *outputs);
}

int FastResult::computeFromDesign(const std::vector<std::string>& factorNames,
                                  const std::vector<int>& factorTypes, const FastDesign& design,
                                  const SampleValues& outputs) {
  clear();
  errorText_ = "No errors";
  if (factorNames.size() != factorTypes.size()) return fail("Factor names and types do not match");
  if (design.mode < 0 || design.mode > 2) return fail("Invalid FAST mode " + std::to_string(design.mode));
  const int outputsCount = outputs.getColumnCount();
  setFactorCount(static_cast<int>(factorNames.size()));
  setOutputCount(outputsCount);

  // The units in entry order.
  std::vector<Unit> units;
  if (design.mode == 2) {
    for (const std::string& group : design.groupNames) units.push_back({group, kStochasticEntry});
  }
  for (std::size_t f = 0; f < factorNames.size(); ++f) {
    if (design.mode == 2 && design.isGroupMember(factorNames[f])) continue;
    units.push_back({factorNames[f], factorTypes[f]});
  }

  // Every stochastic unit takes the next curve record; the records must be the design's units.
  int stochasticUnits = 0;
  for (const Unit& u : units) stochasticUnits += u.type == kStochasticEntry ? 1 : 0;
  const std::vector<FastGroupInformation>& records = design.groupInformation;
  if (stochasticUnits > 0 && records.empty()) {
    return fail("The FAST design holds no curve information: generate the sample again");
  }
  if (static_cast<int>(records.size()) != stochasticUnits) {
    return fail("The FAST design's curve information describes " + std::to_string(records.size()) +
                " units instead of " + std::to_string(stochasticUnits) + ": generate the sample again");
  }
  long long linesNeeded = 0;
  {
    std::size_t next = 0;
    for (const Unit& u : units) {
      if (u.type != kStochasticEntry) continue;
      const FastGroupInformation& info = records[next++];
      const int curves = design.mode == 0 ? 1 : info.curveCount;
      if (info.frequency < 1 || info.curveLength < 2 || curves < 0) {
        return fail("Invalid FAST curve information for " + u.name + ": generate the sample again");
      }
      if (design.mode == 0) {
        linesNeeded = std::max<long long>(linesNeeded, info.curveLength);
      } else {
        linesNeeded += static_cast<long long>(curves) * info.curveLength;
      }
      if (linesNeeded > INT_MAX) return fail("Invalid FAST curve information for " + u.name);
    }
  }
  if (outputs.getLineCount() < linesNeeded) {
    return fail(shortOutputsText(outputs.getLineCount(), static_cast<int>(linesNeeded)));
  }

  for (const Unit& u : units) {
    SaFactorEntry entry;
    entry.name = u.name;
    entry.factorType = u.type;
    entry.values.assign(static_cast<std::size_t>(outputsCount) * kValuesPerOutput, 0.0);
    entries_.push_back(std::move(entry));
  }
  unitCount_ = static_cast<int>(entries_.size());

  std::vector<double> y, work;
  std::string error;
  std::unique_ptr<PowerSpectrum> plan;  // planned again only when the curve length changes
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, static_cast<int>(linesNeeded), y, error)) return fail(error);
    std::size_t next = 0;
    std::size_t line = 0;
    for (SaFactorEntry& entry : entries_) {
      if (entry.factorType != kStochasticEntry) continue;
      const FastGroupInformation& info = records[next++];
      const int w = info.frequency;
      const int length = info.curveLength;
      double first = 0.0, complementary = 0.0, variance = 0.0;
      const int curves = design.mode == 0 ? 1 : info.curveCount;
      for (int c = 0; c < curves; ++c) {
        // The classic curve is lines 0 .. L-1 for every factor; extended curves follow each other.
        const double* curve = y.data() + (design.mode == 0 ? 0 : line);
        if (design.mode != 0) line += static_cast<std::size_t>(length);
        if (!plan || plan->length() != length) plan = std::make_unique<PowerSpectrum>(length);
        const CurveSpectrum spectrum(*plan, curve, work);
        for (int p = 1; p <= 4; ++p) first += spectrum.share(p * w);
        if (design.mode != 0) {
          for (int v = 1; v <= w / 2; ++v) complementary += spectrum.share(v);
        }
        variance += spectrum.variance();
      }
      double si = 0.0, sti = 0.0;
      if (variance != 0.0 && curves > 0) {
        si = first / variance;
        if (design.mode != 0) sti = 1.0 - complementary / variance;
      }
      entry.values[static_cast<std::size_t>(j) * kValuesPerOutput] = si;
      entry.values[static_cast<std::size_t>(j) * kValuesPerOutput + 1] = sti;
    }
  }
  computed_ = 1;
  return 1;
}

int FastResult::getValue(int output, int index, double* out) const {
  if (output < 0 || output >= outputCount_ || !computed_) return 0;
  const int n = std::min(unitCount_, getEntryCount());
  for (int u = 0; u < n; ++u) {
    const std::vector<double>& v = entries_[static_cast<std::size_t>(u)].values;
    const std::size_t at = static_cast<std::size_t>(output) * kValuesPerOutput + static_cast<std::size_t>(index);
    out[u] = at < v.size() ? v[at] : 0.0;
  }
  return 1;
}

void FastResult::write(std::ostream& out) const {
  writeFrameStart(out);
  out << std::to_string(unitCount_) << '\n';
  writeEntries(out, "\t \t");
}

void FastResult::read(std::istream& in) {
  clear();
  kind_ = kFastResultKind;
  if (!readCounts(in)) return;
  int units = 0;
  if (!readCount(in, units)) return;
  if (readMarker(in) != 1) return;
  if (units < 1) {
    computed_ = 1;
    return;
  }
  for (int u = 0; u < units; ++u) {
    SaFactorEntry entry;
    if (!readLine(in, entry.name) || entry.name.empty() || outputCount_ < 1) {
      in.setstate(std::ios::failbit);
      clear();
      return;
    }
    if (!readCount(in, entry.factorType) || entry.factorType < kConstantEntry ||
        entry.factorType > kStochasticEntry) {
      in.setstate(std::ios::failbit);
      clear();
      return;
    }
    const std::size_t count = static_cast<std::size_t>(outputCount_) * kValuesPerOutput;
    for (std::size_t k = 0; k < count; ++k) {
      double v = 0.0;
      if (!readNumber(in, v)) {
        clear();
        return;
      }
      entry.values.push_back(v);
    }
    skipLine(in);
    entries_.push_back(std::move(entry));
  }
  unitCount_ = units;
  computed_ = 1;
}

}  // namespace pyxtar
