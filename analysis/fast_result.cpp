#include "analysis/fast_result.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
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

// The deviations of y[0 .. L-1] from their own mean into work, at a scale of their own (the
// curve's values times 2^-exponent); returns sum (y - mean)^2 / (L - 1) at that scale (0 for a
// curve without spread).
double centre(const double* y, int length, double* work, int& exponent) {
  const std::size_t n = static_cast<std::size_t>(length);
  if (!deviationsFromMean(y, n, work, exponent) || length < 2) return 0.0;
  return dotProduct(work, work, n) / (length - 1.0);
}

// The harmonic of 0 .. L/2 whose power equals that of `harmonic` (the spectrum of a real curve
// repeats with period L and mirrors about L/2).
std::size_t mirroredHarmonic(long long harmonic, int length) {
  const long long period = length;
  long long v = ((harmonic % period) + period) % period;
  if (v > period / 2) v = period - v;
  return static_cast<std::size_t>(v);
}

// Fourier analysis of one curve of L points sampled at s_k = (2k - L + 1) pi / L. With y centred,
// A(v) + i B(v) = (1/L) sum_k y_k e^(i v s_k) = (1/L) e^(i v (1 - L) pi / L) sum_k y_k e^(2 pi i v k / L),
// so 2 (A(v)^2 + B(v)^2) = 2 |Y(v)|^2 / L^2 with Y the discrete Fourier transform of the centred
// curve, for odd and even L alike. One transform per curve gives every harmonic.
class CurveSpectrum {
 public:
  // variance() is sum (y - mean)^2 / (L - 1), at the curve's own scale 2^exponent() as the
  // shares; plan has the curve's length.
  CurveSpectrum(PowerSpectrum& plan, const double* y, std::vector<double>& work) : length_(plan.length()) {
    work.resize(static_cast<std::size_t>(length_));
    variance_ = centre(y, length_, work.data(), exponent_);
    plan.compute(work.data(), powers_);
  }

  int length() const { return length_; }
  double variance() const { return variance_; }
  int exponent() const { return exponent_; }

  // 2 (A(v)^2 + B(v)^2).
  double share(int harmonic) const {
    const double length = length_;
    return 2.0 * powers_[mirroredHarmonic(harmonic, length_)] / (length * length);
  }

 private:
  int length_;
  double variance_ = 0.0;
  int exponent_ = 0;
  std::vector<double> powers_;
};

// What one curve of an extended design adds to its unit's indices, at the curve's own scale: the
// values in output units are these times 2^(2 exponent).
struct CurveParts {
  double first = 0.0;          // shares of the harmonics w, 2w, 3w, 4w
  double complementary = 0.0;  // shares of the harmonics 1 .. w/2
  double variance = 0.0;
  int exponent = 0;
};

// The curves of one length L = 8w + 1 and one frequency w of an extended design. Each curve is
// centred and scaled on its own. The shares of 1 .. w/2 come from the band of the spectrum that
// holds them, the four harmonics of w from direct sums: the whole spectrum is never needed. Two
// curves share one transform; the pair transform brings both to one size first, so the rounding
// of one stays at the rounding of the other's own size.
class ExtendedCurves {
 public:
  ExtendedCurves(int length, int frequency)
      : frequency_(frequency),
        spectrum_(length, frequency / 2 + 1),
        work_(static_cast<std::size_t>(length)),
        secondWork_(static_cast<std::size_t>(length)) {}

  bool serves(int length, int frequency) const { return spectrum_.length() == length && frequency_ == frequency; }

  // One curve, or two when `second` is not null.
  void analyse(const double* y, const double* second, CurveParts& parts, CurveParts& secondParts) {
    const int length = spectrum_.length();
    parts.variance = centre(y, length, work_.data(), parts.exponent);
    if (second != nullptr) {
      secondParts.variance = centre(second, length, secondWork_.data(), secondParts.exponent);
      spectrum_.computePair(work_.data(), secondWork_.data(), powers_, secondPowers_);
      add(secondWork_, secondPowers_, secondParts);
    } else {
      spectrum_.compute(work_.data(), powers_);
    }
    add(work_, powers_, parts);
  }

 private:
  void add(const ScratchArray& centred, const std::vector<double>& band, CurveParts& parts) const {
    const double length = spectrum_.length();
    const double scale = 2.0 / (length * length);
    const int w = frequency_;
    const int harmonics[4] = {w, 2 * w, 3 * w, 4 * w};
    double powers[4];
    spectrum_.powersAt(centred.data(), harmonics, 4, powers);
    parts.first = 0.0;
    for (double power : powers) parts.first += scale * power;
    parts.complementary = 0.0;
    // The band holds 0 .. w/2 unless the record's length is too short for it (then the band is
    // the whole spectrum and the harmonics fold into it).
    for (int v = 1; v <= w / 2; ++v) parts.complementary += scale * band[mirroredHarmonic(v, spectrum_.length())];
  }

  int frequency_;
  PowerSpectrum spectrum_;
  ScratchArray work_, secondWork_;  // the centred curves
  std::vector<double> powers_, secondPowers_;
};

// Output columns with fewer extended-curve lines than this are analysed on the calling thread.
constexpr std::size_t kLinesForThreads = 1 << 18;
constexpr std::size_t kThreadSlots = 8;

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
  const CurveSpectrum spectrum(plan, y.data(), work);
  return std::ldexp(spectrum.share(harmonic), 2 * spectrum.exponent());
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
  // Classic: every unit reads the same curve, lines 0 .. L-1, so one spectrum per output serves them
  // all (made again only if a record gives another length).
  std::unique_ptr<PowerSpectrum> classicPlan;
  // Extended: per thread slot, the analyses of every length and frequency met, kept over the
  // outputs.
  std::vector<std::vector<std::unique_ptr<ExtendedCurves>>> slotAnalyses(kThreadSlots);
  struct Task {
    std::size_t curve;  // the first curve of a pair, or a single curve
    bool pair;
  };
  std::vector<Task> tasks;
  struct Curve {
    const double* y;
    SaFactorEntry* entry;
    int frequency, length;
  };
  std::vector<Curve> curves;
  std::vector<CurveParts> parts;
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, static_cast<int>(linesNeeded), y, error)) return fail(error);
    const std::size_t firstAt = static_cast<std::size_t>(j) * kValuesPerOutput;
    // Each curve is centred and scaled on its own below; an output without spread has no
    // variance to share at all.
    if (std::adjacent_find(y.begin(), y.end(), std::not_equal_to<double>()) == y.end()) {
      // The same value in every run: no index is a number (the classic design keeps its
      // total-order 0, which it never computes).
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        entry.values[firstAt] = kIndexNotAvailable;
        if (design.mode != 0) entry.values[firstAt + 1] = kIndexNotAvailable;
      }
      continue;
    }
    if (design.mode == 0) {
      std::unique_ptr<CurveSpectrum> spectrum;
      std::size_t next = 0;
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        const FastGroupInformation& info = records[next++];
        const int w = info.frequency;
        const int length = info.curveLength;
        if (!classicPlan || classicPlan->length() != length) classicPlan = std::make_unique<PowerSpectrum>(length);
        if (!spectrum || spectrum->length() != length) {
          spectrum = std::make_unique<CurveSpectrum>(*classicPlan, y.data(), work);
        }
        double first = 0.0;
        for (int p = 1; p <= 4; ++p) first += spectrum->share(p * w);
        const double variance = spectrum->variance();
        entry.values[firstAt] = variance != 0.0 ? first / variance : 0.0;
        entry.values[firstAt + 1] = 0.0;
      }
      continue;
    }
    // The extended curves follow each other, unit after unit.
    curves.clear();
    std::size_t next = 0;
    std::size_t line = 0;
    for (SaFactorEntry& entry : entries_) {
      if (entry.factorType != kStochasticEntry) continue;
      const FastGroupInformation& info = records[next++];
      for (int c = 0; c < info.curveCount; ++c) {
        curves.push_back({y.data() + line, &entry, info.frequency, info.curveLength});
        line += static_cast<std::size_t>(info.curveLength);
      }
    }
    // Two curves of the same length and frequency share a transform. Long curves are analysed on
    // a few threads, each with its own analyses; every curve's parts are the same on any thread.
    tasks.clear();
    for (std::size_t c = 0; c < curves.size();) {
      const bool pair = c + 1 < curves.size() && curves[c + 1].length == curves[c].length &&
                        curves[c + 1].frequency == curves[c].frequency;
      tasks.push_back({c, pair});
      c += pair ? 2 : 1;
    }
    parts.assign(curves.size(), CurveParts());
    const int slots = line < kLinesForThreads ? 1 : static_cast<int>(std::min<std::size_t>(tasks.size(), kThreadSlots));
    parallelFor(slots, [&](int slot) {
      std::vector<std::unique_ptr<ExtendedCurves>>& analyses = slotAnalyses[static_cast<std::size_t>(slot)];
      for (std::size_t t = static_cast<std::size_t>(slot); t < tasks.size(); t += static_cast<std::size_t>(slots)) {
        const std::size_t c = tasks[t].curve;
        const bool pair = tasks[t].pair;
        const Curve& curve = curves[c];
        ExtendedCurves* analysis = nullptr;
        for (const auto& candidate : analyses) {
          if (candidate->serves(curve.length, curve.frequency)) analysis = candidate.get();
        }
        if (analysis == nullptr) {
          analyses.push_back(std::make_unique<ExtendedCurves>(curve.length, curve.frequency));
          analysis = analyses.back().get();
        }
        analysis->analyse(curve.y, pair ? curves[c + 1].y : nullptr, parts[c], pair ? parts[c + 1] : parts[c]);
      }
    });
    // Every unit's sums over its curves, in curve order, each curve at its own scale.
    std::size_t c = 0;
    for (SaFactorEntry& entry : entries_) {
      if (entry.factorType != kStochasticEntry) continue;
      ScaledValue first, complementary, variance;
      std::size_t count = 0;
      for (; c < curves.size() && curves[c].entry == &entry; ++c, ++count) {
        const long long scale = 2LL * parts[c].exponent;
        first = first + ScaledValue(parts[c].first, scale);
        complementary = complementary + ScaledValue(parts[c].complementary, scale);
        variance = variance + ScaledValue(parts[c].variance, scale);
      }
      double si = 0.0, sti = 0.0;
      if (!variance.isZero() && count > 0) {
        si = (first / variance).value();
        sti = 1.0 - (complementary / variance).value();
      }
      entry.values[firstAt] = si;
      entry.values[firstAt + 1] = sti;
    }
  }
  computed_ = 1;
  return 1;
}

std::string FastResult::getMissingReason(int output) const {
  return constantOutputReason(*this, output, [](const SaFactorEntry&) { return kValuesPerOutput; });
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
