#include "analysis/ua_results.h"

#include <utility>
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include <boost/multiprecision/cpp_int.hpp>

#include "numerics/moments.h"
#include "platform/number_format.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

constexpr int kPoints = UaResults::kCurvePoints;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Position of v in class units on the linear curve from `lower` to `upper`:
// (v - lower) * 100 / (upper - lower). A range wider than the largest double (upper - lower is
// infinite, so that every quotient by it would be 0) or a product past it takes the share of the
// range from halves of the values: the same quotient, of finite terms. At most a few units in the
// last place of 100 off the exact quotient.
double linearPosition(double v, double lower, double upper) {
  const double span = upper - lower;
  double position = (v - lower) * 100.0 / span;
  if ((!std::isfinite(position) || !std::isfinite(span)) && std::isfinite(v))
    position = (v * 0.5 - lower * 0.5) / (upper * 0.5 - lower * 0.5) * 100.0;
  return position;
}

// The same place taken from the nearer end of the curve: 100 - (upper - v) * 100 / (upper - lower)
// above its middle. A value just below the largest one far from the others (v - lower rounds to
// upper - lower) keeps its distance to the top.
double nearerEndPosition(double v, double lower, double upper) {
  const double position = linearPosition(v, lower, upper);
  return position > 50.0 ? 100.0 - linearPosition(-v, -upper, -lower) : position;
}

// A finite double as mantissa * 2^exponent with an integer mantissa below 2^53 in magnitude.
struct ExactDouble {
  std::int64_t mantissa = 0;
  int exponent = 0;
};

ExactDouble exactDouble(double x) {
  if (x == 0.0) return {};
  int exponent = 0;
  const double fraction = std::frexp(x, &exponent);  // magnitude in [0.5, 1)
  // Subnormals keep the exponent of the smallest double (their low bits are 0).
  const int shift = std::max(exponent - 53, -1074);
  return {static_cast<std::int64_t>(std::ldexp(fraction, exponent - shift)), shift};
}

// Whether 100 (v - lower) >= limit (upper - lower) in exact arithmetic on the doubles: the sign of
// 100 v - limit upper - (100 - limit) lower, summed in units of the smallest exponent of the three.
bool reachesLimit(double v, double lower, double upper, int limit) {
  const ExactDouble terms[3] = {exactDouble(v), exactDouble(upper), exactDouble(lower)};
  const int factors[3] = {100, -limit, limit - 100};
  int low = 1024, high = -1075;
  for (const ExactDouble& t : terms)
    if (t.mantissa != 0) {
      low = std::min(low, t.exponent);
      high = std::max(high, t.exponent);
    }
  if (high - low <= 64) {
    // Each term below 2^(53 + 7 + 64): the three add up in 128 bits.
    __extension__ typedef __int128 Wide;
    Wide sum = 0;
    for (int k = 0; k < 3; ++k)
      if (terms[k].mantissa != 0) sum += static_cast<Wide>(factors[k] * terms[k].mantissa) << (terms[k].exponent - low);
    return sum >= 0;
  }
  // Values some 2^64 apart (near the largest double beside ordinary ones): as many bits as it takes.
  boost::multiprecision::cpp_int sum = 0;
  for (int k = 0; k < 3; ++k) {
    const std::int64_t product = factors[k] * terms[k].mantissa;
    if (product == 0) continue;
    const boost::multiprecision::cpp_int size = boost::multiprecision::cpp_int(product < 0 ? -product : product)
                                                << (terms[k].exponent - low);
    if (product < 0)
      sum -= size;
    else
      sum += size;
  }
  return sum >= 0;
}

// Floor of 100 (v - lower) / (upper - lower) in exact arithmetic on the doubles, for
// lower < v < upper (so 0 .. 99). Its rounded place from the nearer end, `position`, settles it
// unless it lies within its error of a limit; then the exact comparison with that limit does.
int exactClass(double v, double lower, double upper, double position) {
  constexpr double kError = 1e-12;  // far above the rounding of the place
  const double fraction = position - std::floor(position);
  if (fraction > kError && fraction < 1.0 - kError) return std::clamp(static_cast<int>(position), 0, 99);
  const int limit = std::clamp(static_cast<int>(std::lround(position)), 1, 99);
  return reachesLimit(v, lower, upper, limit) ? limit : limit - 1;
}

// Where v lies on the linear curve from `lower` to `upper` (lower < upper): the point that counts
// it, and its place in class units (point <= place <= point + 1), where a bound of a probability
// at v cuts the curve. So a value and a bound of the same double lie on the same side of every
// class limit.
struct CurvePlace {
  int point = 0;
  double place = 0.0;
};

// The place is (v - lower) * 100 / (upper - lower) computed as it stands and the point its
// integer part, wherever that quotient is finite and leaves a value below the largest one below
// 100 (typed decimals land where it puts them). Where it is not (a range or a product past the
// largest double, or a value far above the smallest one whose v - lower rounds to
// upper - lower), the point is the class of exact arithmetic on the doubles and the place inside
// it comes from the nearer end of the curve. The largest value is at 100.
CurvePlace linearPlace(double v, double lower, double upper) {
  if (v >= upper) return {100, 100.0};
  if (!(v > lower)) return {0, 0.0};
  const double span = upper - lower;
  const double place = (v - lower) * 100.0 / span;
  if (std::isfinite(span) && place < 100.0) return {static_cast<int>(place), place};
  const double position = nearerEndPosition(v, lower, upper);
  const int point = exactClass(v, lower, upper, position);
  return {point, std::clamp(position, static_cast<double>(point), point + 1.0)};
}

// ln v - ln lower for positive values, kept from the difference v - lower: the logarithms of
// values far from 0 with a tiny spread are equal to the last digits, their difference is not.
double logOffset(double v, double lower) {
  const double ratio = (v - lower) / lower;
  return std::isfinite(ratio) ? std::log1p(ratio) : std::log(v) - std::log(lower);
}

// The point of a value at `position` class units: trunc(position) kept inside 0 .. 100.
int pointIndex(double position) {
  if (!(position > 0.0)) return 0;
  if (position >= 100.0) return 100;
  return static_cast<int>(position);
}

// "run 2", "runs 2 and 5", "runs 2, 5 and 9", "runs 2, 5, 9, 11, 12, ..." (runs as the model output
// file labels them, from 0); `named` holds the first runs of `total`.
std::string runList(const std::vector<int>& named, int total) {
  std::string text = total == 1 ? "run " : "runs ";
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k > 0) text += k + 1 == named.size() && static_cast<int>(named.size()) == total ? " and " : ", ";
    text += std::to_string(named[k]);
  }
  if (static_cast<int>(named.size()) < total) text += ", ...";
  return text;
}

// Point j of a curve from `lower` to `upper`: lower + (upper - lower) j / 100, also where a term
// of it passes the largest double.
double pointAbscissa(double lower, double upper, int j) {
  if (j == kPoints - 1) return upper;  // the last point is the largest value itself
  const double x = lower + (upper - lower) * j * 0.01;
  if (std::isfinite(x)) return x;
  const double half = (upper * 0.5 - lower * 0.5) * (j * 0.01);
  return lower + half + half;
}

void writeRow(std::ostream& out, const std::vector<double>& values) {
  for (double v : values) out << formatRoundTrip(v) << '\t';
  out << '\n';
}

void writeCurves(std::ostream& out, const std::vector<CurvePoint>& curves, int variableCount) {
  if (curves.size() != static_cast<std::size_t>(variableCount) * kPoints) {
    // A missing curve set still gets its lines, empty.
    for (int i = 0; i < variableCount; ++i) out << '\n';
    return;
  }
  for (int i = 0; i < variableCount; ++i) {
    for (int j = 0; j < kPoints; ++j) {
      const CurvePoint& p = curves[static_cast<std::size_t>(i) * kPoints + static_cast<std::size_t>(j)];
      out << formatRoundTrip(p.x) << '\t' << formatRoundTrip(p.count) << '\t';
    }
    out << '\n';
  }
}

// Reads `count` numbers into `values`; growing as numbers arrive, so a garbage count cannot
// make a huge allocation before the file runs out.
bool readValues(std::istream& in, std::size_t count, std::vector<double>& values) {
  values.clear();
  values.reserve(count < 65536 ? count : 65536);
  for (std::size_t n = 0; n < count; ++n) {
    double v = 0.0;
    if (!readNumber(in, v)) {
      values.clear();
      return false;
    }
    values.push_back(v);
  }
  return true;
}

bool readCurves(std::istream& in, int variableCount, std::vector<CurvePoint>& curves) {
  curves.clear();
  std::vector<double> numbers;
  if (!readValues(in, static_cast<std::size_t>(variableCount) * kPoints * 2, numbers)) return false;
  curves.resize(numbers.size() / 2);
  for (std::size_t p = 0; p < curves.size(); ++p) curves[p] = {numbers[2 * p], numbers[2 * p + 1]};
  return true;
}

}  // namespace

UaResults::UaResults() = default;

UaResults::UaResults(const UaResults& other) { assign(other); }

UaResults& UaResults::operator=(const UaResults& other) {
  if (this != &other) assign(other);
  return *this;
}

void UaResults::swap(UaResults& other) noexcept {
  using std::swap;
  swap(tchebychevLevel_, other.tchebychevLevel_);
  swap(kolmogorovLevel_, other.kolmogorovLevel_);
  swap(variableCount_, other.variableCount_);
  swap(runCount_, other.runCount_);
  swap(max_, other.max_);
  swap(min_, other.min_);
  swap(mean_, other.mean_);
  swap(std_, other.std_);
  swap(skewness_, other.skewness_);
  swap(kurtosis_, other.kurtosis_);
  swap(linear_, other.linear_);
  swap(logarithmic_, other.logarithmic_);
  swap(names_, other.names_);
  swap(skipped_, other.skipped_);
  swap(message_, other.message_);
}

void UaResults::assign(const UaResults& other) {
  if (this == &other) return;
  clear();
  tchebychevLevel_ = other.tchebychevLevel_;
  kolmogorovLevel_ = other.kolmogorovLevel_;
  variableCount_ = other.variableCount_;
  runCount_ = other.runCount_;
  max_ = other.max_;
  min_ = other.min_;
  mean_ = other.mean_;
  std_ = other.std_;
  skewness_ = other.skewness_;
  kurtosis_ = other.kurtosis_;
  linear_ = other.linear_;
  logarithmic_ = other.logarithmic_;
  names_ = other.names_;
  skipped_ = other.skipped_;
  message_ = other.message_;
}

void UaResults::clear() {
  variableCount_ = 0;
  runCount_ = 0;
  for (auto* v : {&max_, &min_, &mean_, &std_, &skewness_, &kurtosis_}) v->clear();
  linear_.clear();
  logarithmic_.clear();
  names_.clear();
  skipped_.clear();
  message_.clear();
}

int UaResults::compute(const std::vector<std::string>& names, ValueTable outputs) {
  clear();
  const int count = outputs.columns > 0 ? outputs.columns : 0;
  const int runs = outputs.rows > 0 ? outputs.rows : 0;
  variableCount_ = count;
  runCount_ = runs;
  for (int i = 0; i < count; ++i)
    names_.push_back(static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : std::string());
  const std::size_t n = static_cast<std::size_t>(count);
  min_.assign(n, 0.0);
  max_.assign(n, 0.0);
  mean_.assign(n, 0.0);
  std_.assign(n, 0.0);
  skewness_.assign(n, 0.0);
  kurtosis_.assign(n, 0.0);
  skipped_.assign(n, 0);
  linear_.assign(n * kPoints, CurvePoint{});
  logarithmic_.assign(n * kPoints, CurvePoint{});

  // The first runs whose value was left out, named in the message (lines are runs, in run order).
  constexpr std::size_t kRunsNamed = 5;
  std::vector<double> column(static_cast<std::size_t>(runs));
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<int> named;
    for (int r = 0; r < runs; ++r) {
      const double v = outputs.line(r)[i];
      column[static_cast<std::size_t>(r)] = v;
      if (std::isfinite(v)) continue;
      ++skipped_[i];
      if (named.size() < kRunsNamed) named.push_back(r);
    }
    // Deviations from the mean, scaled by the spread: the moments of values far from 0, narrow,
    // tiny or up to the largest double are those of the values themselves; equal values have no
    // spread.
    ValueExtent extent;
    const CentralMoments moments = momentsOf(column.data(), column.size(), &extent);
    const std::int64_t finite = moments.count();
    if (finite == 0) {
      // Not one value was counted: the variable has no statistics (its curves count nothing).
      for (auto* v : {&min_, &max_, &mean_, &std_, &skewness_, &kurtosis_}) (*v)[i] = kNotANumber;
    } else {
      const double m = static_cast<double>(finite);
      min_[i] = extent.min;
      max_[i] = extent.max;
      mean_[i] = moments.mean();
      // Divisor n for the standard deviation, n - 1 for the two higher moments; without spread
      // (one value, or equal values) they are stored as 0 and stand for nothing.
      std_[i] = moments.standardDeviation(m);
      if (finite > 1 && moments.hasSpread()) {
        skewness_[i] = moments.skewness(m - 1.0, m);
        kurtosis_[i] = moments.excessKurtosis(m - 1.0, m);
      }
      CurvePoint* lin = &linear_[i * kPoints];
      CurvePoint* lg = &logarithmic_[i * kPoints];
      const double lower = min_[i], upper = max_[i];
      const bool spread = upper > lower;
      // Logarithmic curve, only for a positive minimum; its width ln max - ln min from the
      // difference of the values.
      const bool logarithmic = lower > 0.0;
      const double logSpan = logarithmic && spread ? logOffset(upper, lower) : 0.0;
      for (double v : column) {
        if (!std::isfinite(v)) continue;
        // Without spread every value is at point 0.
        lin[spread ? linearPlace(v, lower, upper).point : 0].count += 1.0;
        // On the logarithmic scale too, a value below the largest one lies below its class.
        if (logarithmic)
          lg[!spread ? 0 : v >= upper ? 100 : std::min(pointIndex(logOffset(v, lower) * 100.0 / logSpan), 99)].count += 1.0;
      }
      for (int j = 0; j < kPoints; ++j) lin[j].x = pointAbscissa(lower, upper, j);
      if (logarithmic) {
        const double lo = std::log(lower);
        for (int j = 0; j < kPoints; ++j) lg[j].x = j == kPoints - 1 ? std::log(upper) : lo + logSpan * j * 0.01;
      }
    }
    if (skipped_[i] > 0) {
      if (!message_.empty()) message_ += "\n";
      message_ += std::to_string(skipped_[i]) + " of " + std::to_string(runs) + " values of \"" + names_[i] +
                  "\" are not finite numbers and were left out (" + runList(named, skipped_[i]) + ").";
    }
  }
  return 1;
}

int UaResults::compute(const std::vector<std::string>& names, const SampleValues& outputs) {
  std::vector<double> storage;
  return compute(names, loadTable(outputs, storage));
}

double UaResults::statistic(const std::vector<double>& values, int i) const {
  if (i < 0 || i >= variableCount_ || static_cast<std::size_t>(i) >= values.size()) return kNoValue;
  return values[static_cast<std::size_t>(i)];
}

double UaResults::getMin(int i) const { return statistic(min_, i); }
double UaResults::getMax(int i) const { return statistic(max_, i); }
double UaResults::getMean(int i) const { return statistic(mean_, i); }
double UaResults::getStd(int i) const { return statistic(std_, i); }
double UaResults::getSkewness(int i) const { return statistic(skewness_, i); }
double UaResults::getKurtosis(int i) const { return statistic(kurtosis_, i); }

const CurvePoint* UaResults::getHistogram(int i) const {
  if (i < 0 || i >= variableCount_ || linear_.size() != static_cast<std::size_t>(variableCount_) * kPoints)
    return nullptr;
  return &linear_[static_cast<std::size_t>(i) * kPoints];
}

const CurvePoint* UaResults::getCumulative(int i) const {
  if (i < 0 || i >= variableCount_ || logarithmic_.size() != static_cast<std::size_t>(variableCount_) * kPoints)
    return nullptr;
  return &logarithmic_[static_cast<std::size_t>(i) * kPoints];
}

const char* UaResults::getName(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= names_.size()) return nullptr;
  return names_[static_cast<std::size_t>(i)].c_str();
}

int UaResults::getSkippedCount(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= skipped_.size()) return 0;
  return skipped_[static_cast<std::size_t>(i)];
}

int UaResults::setTchebychevLevel(double level) {
  if (!(level > 0.0 && level < 1.0)) return 0;
  tchebychevLevel_ = level;
  return 1;
}

int UaResults::setKolmogorovLevel(double level) {
  if (!(level > 0.0 && level < 1.0)) return 0;
  kolmogorovLevel_ = level;
  return 1;
}

int UaResults::countedValues(int i) const {
  const CurvePoint* curve = getHistogram(i);
  if (!curve) return 0;
  // Whole counts; a curve read from a damaged file cannot push the sum outside the int range.
  double total = 0.0;
  for (int j = 0; j < kPoints; ++j)
    if (curve[j].count > 0.0) total += std::trunc(curve[j].count);
  if (!(total < 2147483647.0)) return 2147483647;
  return static_cast<int>(total);
}

int UaResults::hasShapeStatistics(int i) const {
  const double s = getStd(i);
  return countedValues(i) >= 2 && std::isfinite(s) && s > 0.0 && s != kNoValue ? 1 : 0;
}

double UaResults::getTchebychevHalfWidth(int i) const {
  const int n = countedValues(i);
  const double s = getStd(i);
  // One value gives no estimate of the spread: its deviation of 0 bounds nothing.
  if (n < 2 || s == kNoValue || !(tchebychevLevel_ > 0.0 && tchebychevLevel_ < 1.0)) return -1.0;
  // Divided before it is multiplied: a deviation near the largest double times the level's factor
  // would pass it where the half-width does not.
  return s / std::sqrt(static_cast<double>(n)) * std::sqrt(1.0 / (1.0 - tchebychevLevel_));
}

double UaResults::getTHalfWidth(int i) const {
  const int n = countedValues(i);
  const double s = getStd(i);
  if (n < 2 || s == kNoValue) return -1.0;
  const double q = studentTwoSidedQuantile(tchebychevLevel_, n - 1);
  if (q < 0.0) return -1.0;
  // The stored deviation has divisor n; the interval uses the sample deviation (divisor n - 1):
  // q s sqrt(n / (n - 1)) / sqrt(n) = q s / sqrt(n - 1), divided first as above.
  return s / std::sqrt(n - 1.0) * q;
}

double UaResults::probabilityBetween(double a, double b, int i, int scale) const {
  if (scale != 0 && scale != 1) return 0.0;
  const CurvePoint* curve = scale == 0 ? getHistogram(i) : getCumulative(i);
  const double min = getMin(i), max = getMax(i);
  if (!curve || (scale == 1 && !(min > 0.0))) return 0.0;
  double total = 0.0;
  for (int j = 0; j < kPoints; ++j) total += curve[j].count;
  if (!(total > 0.0)) return 0.0;
  // The ends of the curve in the units of a and b.
  const double lower = scale == 0 ? min : std::log(min);
  const double upper = scale == 0 ? max : std::log(max);
  // Values without spread all sit at one point: a range that reaches it holds every value, also
  // the range of that point alone (the one run, or equal runs). So do values whose logarithms
  // are one number.
  if (!(upper > lower)) return a <= lower && b >= upper ? 1.0 : 0.0;
  if (!(b > a) || a >= upper || b <= lower) return 0.0;
  // The bounds in class units (class j is [j, j + 1)), from their differences to the smallest
  // value: the class points themselves are rounded to the precision of the values' size, which
  // can be coarser than a class. On the linear curve a bound takes the place a value of the same
  // double has.
  const double logSpan = scale == 1 ? logOffset(max, min) : 0.0;
  auto position = [&](double v) {
    return scale == 0 ? linearPlace(v, min, max).place : (v - lower) * 100.0 / logSpan;
  };
  const double from = a <= lower ? 0.0 : position(a);
  const double to = b >= upper ? 100.0 : position(b);
  double p = 0.0;
  for (int j = 0; j < 100; ++j) {
    const double overlap = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
    if (overlap > 0.0) p += curve[j].count * std::min(overlap, 1.0);
  }
  // The values at the largest value stand in the last class: a range up to that value holds them.
  if (b >= upper) p += curve[100].count;
  return std::min(1.0, p / total);  // rounding of the class fractions must not pass 1
}

void UaResults::write(std::ostream& out, const UaResults& results) {
  const int count = results.variableCount_;
  out << std::to_string(count) << '\n' << std::to_string(results.runCount_) << '\n';
  out << formatRoundTrip(results.kolmogorovLevel_) << '\t' << formatRoundTrip(results.tchebychevLevel_) << '\n';
  for (int i = 0; i < count; ++i) out << (static_cast<std::size_t>(i) < results.names_.size() ? results.names_[static_cast<std::size_t>(i)] : std::string()) << '\n';
  for (const auto* v : {&results.min_, &results.max_, &results.mean_, &results.std_, &results.skewness_,
                        &results.kurtosis_})
    writeRow(out, *v);
  writeCurves(out, results.linear_, count);
  writeCurves(out, results.logarithmic_, count);
}

void UaResults::read(std::istream& in, UaResults& results) {
  results.clear();
  int count = 0;
  if (!readCount(in, count)) return;
  if (count < 0) {
    in.setstate(std::ios::failbit);
    return;
  }
  if (count == 0) return;
  int runs = 0;
  double kolmogorov = 0.0, tchebychev = 0.0;
  if (!readCount(in, runs) || !readNumber(in, kolmogorov) || !readNumber(in, tchebychev)) return;
  // The levels are those the setters take (a level that is not a finite number is damage).
  if (runs < 0 || !(kolmogorov > 0.0 && kolmogorov < 1.0) || !(tchebychev > 0.0 && tchebychev < 1.0)) {
    in.setstate(std::ios::failbit);
    return;
  }
  skipLine(in);
  // Names are read whole (output expressions may be long); an empty name is a malformed block.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name;
    if (!readLine(in, name) || name.empty()) {
      in.setstate(std::ios::failbit);
      return;
    }
    names.push_back(name);
  }
  results.variableCount_ = count;
  results.runCount_ = runs;
  results.kolmogorovLevel_ = kolmogorov;
  results.tchebychevLevel_ = tchebychev;
  results.names_ = std::move(names);
  const std::size_t n = static_cast<std::size_t>(count);
  for (auto* v : {&results.min_, &results.max_, &results.mean_, &results.std_, &results.skewness_,
                  &results.kurtosis_})
    if (!readValues(in, n, *v)) return;
  if (!readCurves(in, count, results.linear_)) return;
  readCurves(in, count, results.logarithmic_);
}

}  // namespace pyxtar
