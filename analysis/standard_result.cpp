#include "analysis/standard_result.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "analysis/output_columns.h"
#include "numerics/matrix.h"
#include "numerics/moments.h"
#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"

namespace pyxtar {

// What the significance tests need besides the stored measures: the run count they were made
// with, the size of the high set of the Smirnov split per output and, from the computation, what
// the regression coefficients' own tests need: per pass (values, ranks) the variance inflation of
// every entry (not-a-number for an entry without one) and per output the fit's unexplained share
// and the share within the data's rounding. Rebuilt from the data, without the fits, when a
// result was read from a file.
struct StandardResult::Support {
  int runs = 0;
  std::vector<int> highCount;
  bool fits = false;
  std::vector<double> inflation[2];   // per entry
  std::vector<double> unexplained[2];  // per output
  std::vector<double> resolution[2];   // per output
};

namespace {

constexpr double kNotAvailable = std::numeric_limits<double>::quiet_NaN();
// A regressor whose variance inflation exceeds this is a linear combination of the others as far
// as double precision can tell: the regression is treated as singular.
constexpr double kMaxInflation = 1e12;

std::size_t idx(int i) { return static_cast<std::size_t>(i); }

void extractColumn(ValueTable t, int c, std::vector<double>& out) {
  out.resize(idx(t.rows));
  for (int r = 0; r < t.rows; ++r) out[idx(r)] = t.at(r, c);
}

// A column with its mean removed and scaled by a power of two so that its largest magnitude lies
// in [0.5, 1): correlations and fits do not depend on the scale, and the scaling is exact, so that
// neither tiny nor huge values underflow or overflow when squared. `ss` is its sum of squares,
// `rounding` the sum of the squared half units in the last place of the values as given and
// `arithmetic` the sum of the squared units in the last place of the centred values, all in the
// scaled units. `rounding` is what the values carry from being doubles: a value that a
// computation rounded to it is off by at most half a unit in its last place, however far from 0 it
// lies and however narrow the spread. `arithmetic` is what centring added: each centred value is
// off from the exact difference by at most a unit in its last place, at the size of the spread,
// not of the values.
struct Centred {
  std::vector<double> d;
  double ss = 0.0;
  double rounding = 0.0;
  double arithmetic = 0.0;
  long double sum = 0.0L;  // of the centred values: round-off of the mean
};

// Half a unit in the last place of v: the largest error of a real number rounded to v.
double halfUlp(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7ffU;
  if (exponent == 0x7ffU) return 0.0;
  if (exponent > 53) {
    // The power of two 53 binary places below the value's leading one.
    bits = (exponent - 53) << 52;
    double half = 0.0;
    std::memcpy(&half, &bits, sizeof half);
    return half;
  }
  return std::ldexp(1.0, static_cast<int>(std::max<std::uint64_t>(exponent, 1)) - 1076);
}

// The sum of term(v[i]) over a column in extended precision; four partial sums keep several
// additions in flight.
template <typename Term>
long double extendedSum(const std::vector<double>& v, Term term) {
  long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
  const std::size_t n = v.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += term(v[i]);
    s1 += term(v[i + 1]);
    s2 += term(v[i + 2]);
    s3 += term(v[i + 3]);
  }
  for (; i < n; ++i) s0 += term(v[i]);
  return (s0 + s1) + (s2 + s3);
}

// Mean and standard deviation (divisor n - 1; 0 when there are fewer than two values) of a
// column, as every window computes them, and the column centred. The centre is that mean carried
// to extended precision by one more pass over the deviations. Even so it is a number of that
// precision at the size of the values: for data far from 0 with a narrow spread (1e12 plus a unit
// or two in the last place) it leaves an offset of a sizeable share of the spread, which would
// stay in every sum of squares and products. The mean of the centred values themselves, at the
// size of the spread, takes it out.
void centreColumn(std::vector<double>& values, double& mean, double& deviation, Centred& out) {
  const std::size_t n = values.size();
  const CentralMoments moments = momentsOf(values.data(), n);
  const long double rounding = extendedSum(values, [](double x) {
    const long double h = halfUlp(x);
    return h * h;
  });
  const long double count = static_cast<long double>(n > 0 ? n : 1);
  long double m = n > 0 ? static_cast<long double>(moments.mean()) : 0.0L;
  m += extendedSum(values, [m](double x) { return static_cast<long double>(x) - m; }) / count;
  double largest = 0.0;
  for (double& x : values) {
    x = static_cast<double>(static_cast<long double>(x) - m);
    largest = std::max(largest, std::fabs(x));
  }
  int exponent = 0;
  if (largest > 0.0) std::frexp(largest, &exponent);
  // Multiplying by a power of two is exact; ldexp serves the exponents whose power is no double.
  if (exponent > -1000 && exponent < 1000) {
    const double factor = std::ldexp(1.0, -exponent);
    for (double& x : values) x *= factor;
  } else {
    for (double& x : values) x = std::ldexp(x, -exponent);
  }
  const long double offset = extendedSum(values, [](double x) { return static_cast<long double>(x); }) / count;
  if (offset != 0.0L)
    for (double& x : values) x = static_cast<double>(static_cast<long double>(x) - offset);
  const long double ss = extendedSum(values, [](double x) { return static_cast<long double>(x) * x; });
  const long double arithmetic = extendedSum(values, [](double x) {
    const long double h = halfUlp(x);
    return 4.0L * h * h;
  });
  mean = moments.mean();
  deviation = n > 1 ? moments.standardDeviation(static_cast<double>(n - 1)) : 0.0;
  out.sum = extendedSum(values, [](double x) { return static_cast<long double>(x); });
  out.d.swap(values);
  out.ss = static_cast<double>(ss);
  // A column without spread is fitted by nothing and fits nothing: it needs no rounding.
  out.rounding = largest > 0.0 ? static_cast<double>(std::ldexp(rounding, -2 * exponent)) : 0.0;
  out.arithmetic = largest > 0.0 ? static_cast<double>(arithmetic) : 0.0;
}

// Correlations between centred columns, m x m (row-major, diagonal 1): every pair (a, b) with
// a < leading is computed (pairs among the trailing columns are left 0). The sums of products
// run over blocks of rows so that the columns of a block stay in the cache.
void correlationTable(const std::vector<const Centred*>& columns, int leading, std::vector<double>& table) {
  const std::size_t m = columns.size();
  table.assign(m * m, 0.0);
  if (m == 0) return;
  const std::size_t n = columns[0]->d.size();
  const std::size_t lead = static_cast<std::size_t>(leading);
  constexpr std::size_t kBlock = 4096;
  const int blocks = static_cast<int>((n + kBlock - 1) / kBlock);
  // Every block of rows sums into its own table; the tables are added in block order, so the
  // result does not depend on how the blocks were shared out.
  std::vector<double> partial(static_cast<std::size_t>(blocks) * m * m, 0.0);
  parallelFor(blocks, [&](int block) {
    const std::size_t r0 = static_cast<std::size_t>(block) * kBlock;
    const std::size_t r1 = std::min(n, r0 + kBlock);
    double* out = &partial[static_cast<std::size_t>(block) * m * m];
    for (std::size_t a = 0; a < lead && a < m; ++a) {
      const double* x = columns[a]->d.data();
      for (std::size_t b = a + 1; b < m; ++b) {
        const double* y = columns[b]->d.data();
        // Four partial sums keep several multiply-adds in flight.
        double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
        std::size_t r = r0;
        for (; r + 4 <= r1; r += 4) {
          p0 += x[r] * y[r];
          p1 += x[r + 1] * y[r + 1];
          p2 += x[r + 2] * y[r + 2];
          p3 += x[r + 3] * y[r + 3];
        }
        for (; r < r1; ++r) p0 += x[r] * y[r];
        out[a * m + b] = (p0 + p1) + (p2 + p3);
      }
    }
  });
  for (int block = 0; block < blocks; ++block) {
    const double* in = &partial[static_cast<std::size_t>(block) * m * m];
    for (std::size_t i = 0; i < m * m; ++i) table[i] += in[i];
  }
  for (std::size_t a = 0; a < m; ++a) {
    table[a * m + a] = 1.0;
    for (std::size_t b = a + 1; b < m; ++b) {
      const double ssa = columns[a]->ss, ssb = columns[b]->ss;
      const double c = (a < lead && ssa > 0.0 && ssb > 0.0) ? table[a * m + b] / std::sqrt(ssa * ssb) : 0.0;
      table[a * m + b] = c;
      table[b * m + a] = c;
    }
  }
}

// Inverse of the n x n matrix `a` (row-major) through the matrix library; false when it is
// singular or so ill-conditioned that a regressor is a linear combination of the others.
bool invertCorrelations(const std::vector<double>& a, int n, std::vector<double>& inverse) {
  inverse.clear();
  if (n < 1) return true;
  Matrix m = matCreate(n, n, -1);
  if (!m) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = a[idx(i) * idx(n) + idx(j)];
  Matrix inv = matInverse(m);
  matFree(m);
  if (!inv) return false;
  inverse.resize(idx(n) * idx(n));
  bool usable = true;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double v = inv[i][j];
      inverse[idx(i) * idx(n) + idx(j)] = v;
      if (!std::isfinite(v)) usable = false;
    }
  matFree(inv);
  for (int i = 0; i < n && usable; ++i) {
    const double vif = inverse[idx(i) * idx(n) + idx(i)];
    if (!(vif > 0.0) || vif > kMaxInflation) usable = false;
  }
  if (!usable) inverse.clear();
  return usable;
}

// The least-squares fit of one output on the regressors.
struct OutputFit {
  // SSE / SST: the share of the output's variance that the fit leaves unexplained (1 for an
  // output without variance).
  double unexplained = 1.0;
  // The share of the variance within the rounding that the data carry, and below what R^2 shows:
  // a residual sum of squares below it is round-off, and the fit is exact (see fitRounding).
  double resolution = 0.0;
  bool exact() const { return unexplained <= resolution; }
};

// The least-squares fit of a centred output y on the centred regressors X, from its residuals.
// The standardised coefficients of the normal equations (R^-1 r) give the raw ones b; the
// residuals e = y - X b are computed in extended precision, where y and X b nearly cancel, and
// summed (sum e, sum e^2 and X'e, over blocks of rows); one step b += (X'X)^-1 X'e then corrects
// the coefficients, and the unexplained sum of squares is that of the corrected fit,
// e'e - (X'e)' (X'X)^-1 (X'e). Unlike 1 - r . beta, this keeps its digits when the factors explain
// nearly all of the output. (b itself need not be exact: the correction step takes out whatever
// part of e lies in the span of X.)
constexpr std::size_t kFitBlock = 4096;  // rows of one task of the residual sums

std::vector<double> rawCoefficients(const std::vector<const Centred*>& x, const Centred& y,
                                    const std::vector<double>& beta) {
  std::vector<double> b(x.size(), 0.0);
  if (!(y.ss > 0.0)) return b;
  for (std::size_t p = 0; p < x.size(); ++p)
    if (x[p]->ss > 0.0) b[p] = beta[p] * std::sqrt(y.ss / x[p]->ss);  // a column without spread explains nothing
  return b;
}

// For every output j (centred column y[j], coefficients b[j]) adds sum e, sum e^2 and X'e over
// the rows [r0, r1) to sums[j w], sums[j w + 1] and sums[j w + 2 ..], w = k + 2. The outputs take
// their turns on each few rows, which the regressors' columns then hold in the cache.
void addResidualSums(const std::vector<const Centred*>& x, const std::vector<const Centred*>& y,
                     const std::vector<std::vector<double>>& b, std::size_t r0, std::size_t r1, long double* sums) {
  const std::size_t k = x.size(), width = k + 2;
  std::vector<const double*> columns(k);
  for (std::size_t p = 0; p < k; ++p) columns[p] = x[p]->d.data();
  constexpr std::size_t kRows = 256;  // residuals kept at once
  double e[kRows];
  for (std::size_t start = r0; start < r1; start += kRows) {
    const std::size_t rows = std::min(kRows, r1 - start);
    for (std::size_t j = 0; j < y.size(); ++j) {
      const double* yj = y[j]->d.data();
      const std::vector<double>& bj = b[j];
      long double* out = sums + j * width;
      // Four rows at a time keep four independent chains of extended additions in flight. The
      // residual, once formed, is small and keeps its relative precision as a double.
      std::size_t i = 0;
      for (; i + 4 <= rows; i += 4) {
        const std::size_t r = start + i;
        long double e0 = yj[r], e1 = yj[r + 1], e2 = yj[r + 2], e3 = yj[r + 3];
        for (std::size_t p = 0; p < k; ++p) {
          const long double bp = bj[p];
          const double* xp = columns[p] + r;
          e0 -= bp * xp[0];
          e1 -= bp * xp[1];
          e2 -= bp * xp[2];
          e3 -= bp * xp[3];
        }
        e[i] = static_cast<double>(e0);
        e[i + 1] = static_cast<double>(e1);
        e[i + 2] = static_cast<double>(e2);
        e[i + 3] = static_cast<double>(e3);
      }
      for (; i < rows; ++i) {
        long double ei = yj[start + i];
        for (std::size_t p = 0; p < k; ++p) ei -= static_cast<long double>(bj[p]) * columns[p][start + i];
        e[i] = static_cast<double>(ei);
      }
      for (i = 0; i < rows; ++i) out[0] += e[i];
      out[1] += dotProduct(e, e, rows);
      for (std::size_t p = 0; p < k; ++p) out[2 + p] += dotProduct(columns[p] + start, e, rows);
    }
  }
}

// 1 - R^2 below this reads as R^2 = 1 to the six digits the windows show.
constexpr double kShownAsOne = 5e-7;

// The residual sum of squares, as a share of the output's variance, that the rounding the data
// carry accounts for. The factor values are exact as given. Every output value is off from the
// exact function of the factors by the roundings of the model's arithmetic, the last one up to
// half a unit in its last place and those before it about as much again: a unit in its last
// place. The fit works on centred columns, each value off from the exact difference by a unit in
// its own last place, at the size of the spread: for the output that much again, for a regressor
// that much times its coefficient. Row by row that is at most h_i = ulp(y_i) + ulp(y'_i) +
// sum_p |b_p| ulp(x'_ip) (primes for centred values), and the sum of the h_i^2 is bounded by
// (||ulp(y)|| + ||ulp(y')|| + sum_p |b_p| ||ulp(x'_p)||)^2 (Euclidean norms over the runs), which
// the columns' sums give without another pass over the data. The share is at most what leaves R^2
// and the adjusted R^2 (divisor n - k) reading 1: an output whose spread is a few units in its
// last place is not explained exactly beside an R^2 visibly below 1, however small its residuals
// are against its rounding, and a factor whose share would show there adds more than round-off.
// `beta` holds the standardised coefficients.
double fitRounding(const std::vector<const Centred*>& x, const Centred& y, const std::vector<double>& beta) {
  if (!(y.ss > 0.0)) return 0.0;
  double norm = 2.0 * std::sqrt(y.rounding / y.ss) + std::sqrt(y.arithmetic / y.ss);
  for (std::size_t p = 0; p < x.size(); ++p)
    if (x[p]->ss > 0.0) norm += std::fabs(beta[p]) * std::sqrt(x[p]->arithmetic / x[p]->ss);
  const double n = static_cast<double>(y.d.size()), k = static_cast<double>(x.size());
  const double shown = n > k + 1.0 ? kShownAsOne * (n - k) / (n - 1.0) : 0.0;
  return std::min(norm * norm, shown);
}

// The fit from the residual sums (sums[0] = sum e, sums[1] = sum e^2, sums[2 ..] = X'e); `beta`
// holds the standardised coefficients of the normal equations on entry, the corrected ones on
// return.
OutputFit finishFit(const std::vector<const Centred*>& x, const Centred& y, const std::vector<double>& inverse,
                    std::vector<double>& beta, const long double* sums) {
  OutputFit fit;
  const std::size_t k = x.size(), n = y.d.size();
  if (!(y.ss > 0.0) || n == 0) return fit;
  const long double sy = std::sqrt(static_cast<long double>(y.ss));
  // The residuals about their mean (the centred columns may be off their mean by round-off).
  const long double count = static_cast<long double>(n), se = sums[0];
  long double sse = sums[1] - se * se / count;
  std::vector<long double> h(k);
  for (std::size_t p = 0; p < k; ++p)
    h[p] = x[p]->ss > 0.0 ? (sums[2 + p] - x[p]->sum * se / count) / std::sqrt(static_cast<long double>(x[p]->ss)) : 0.0L;
  for (std::size_t p = 0; p < k; ++p) {
    long double step = 0.0L;
    for (std::size_t q = 0; q < k; ++q) step += inverse[p * k + q] * h[q];
    sse -= step * h[p];
    beta[p] = static_cast<double>(beta[p] + step / sy);
  }
  fit.unexplained = static_cast<double>(std::clamp(sse / static_cast<long double>(y.ss), 0.0L, 1.0L));
  fit.resolution = fitRounding(x, y, beta);
  return fit;
}

// The partial correlation of a regressor with the output from its standardised coefficient b and
// variance inflation [R^-1]_pp: b / sqrt(b^2 + (1 - R^2) [R^-1]_pp), the value on the data as they
// stand (+-1 for a factor with an effect when the fit leaves nothing). When the fit is exact and
// the factor's own share of the variance, b^2 / [R^-1]_pp, lies within the rounding the data carry
// too (and would not show in R^2), both parts are round-off: the value is 0/0, not available.
double partialCorrelation(double b, double inflation, const OutputFit& fit) {
  if (fit.exact() && b * b / inflation <= fit.resolution) return kNotAvailable;
  const double denominator = std::sqrt(b * b + fit.unexplained * inflation);
  return denominator > 0.0 ? b / denominator : 0.0;
}

// The Smirnov distance between the factor values of the high and the low runs: the largest
// difference of the two empirical distribution functions, evaluated after every group of equal
// values. `order` sorts the factor values, `tieWithPrevious[q]` tells whether sorted value q
// equals sorted value q - 1.
double smirnovDistance(const std::vector<int>& order, const std::vector<char>& tieWithPrevious,
                       const std::vector<char>& high, int highCount, int lowCount) {
  const std::size_t n = order.size();
  long h = 0, l = 0;
  double d = 0.0;
  for (std::size_t q = 0; q < n; ++q) {
    if (high[idx(order[q])])
      ++h;
    else
      ++l;
    if (q + 1 < n && tieWithPrevious[q + 1]) continue;  // finish the group of equal values first
    const double diff = std::fabs(static_cast<double>(h) / highCount - static_cast<double>(l) / lowCount);
    if (diff > d) d = diff;
  }
  return d;
}

// Runs whose output rank is above trunc(0.9 N) form the high set.
int splitHigh(const std::vector<double>& ranks, std::vector<char>& high) {
  const std::size_t n = ranks.size();
  const double threshold = std::trunc(0.9 * static_cast<double>(n));
  high.assign(n, 0);
  int count = 0;
  for (std::size_t r = 0; r < n; ++r)
    if (ranks[r] > threshold) {
      high[r] = 1;
      ++count;
    }
  return count;
}

bool allFinite(ValueTable t, int& badRow, int& badColumn) {
  for (int r = 0; r < t.rows; ++r) {
    const double* line = t.line(r);
    for (int c = 0; c < t.columns; ++c)
      if (!std::isfinite(line[c])) {
        badRow = r;
        badColumn = c;
        return false;
      }
  }
  return true;
}

// Significance of a correlation-type coefficient r with df degrees of freedom against the
// two-sided quantile q: |t| = |r| sqrt(df / (1 - r^2)) > q.
double correlationFlag(double r, double df, double q) {
  if (!std::isfinite(r) || q < 0.0 || df < 1.0) return 0.0;
  const double a = std::fabs(r);
  if (a >= 1.0) return 1.0;
  return a * std::sqrt(df / (1.0 - a * a)) > q ? 1.0 : 0.0;
}

// Significance of a standardised regression coefficient b by its own t statistic,
// t^2 = df (b^2 / inflation) / unexplained, with its variance inflation [R^-1]_pp, the share of
// the output's variance that the fit leaves unexplained, and the share within the rounding the data
// carry. A coefficient of an exact fit whose own share lies within that rounding too is round-off
// around 0: nothing to test, not significant.
double coefficientFlag(double b, double inflation, double unexplained, double resolution, double df, double q) {
  if (!std::isfinite(b) || !(inflation > 0.0) || !std::isfinite(unexplained) || q < 0.0 || df < 1.0) return 0.0;
  const double share = b * b / inflation;
  if (unexplained <= resolution && share <= resolution) return 0.0;
  if (!(unexplained > 0.0)) return share > 0.0 ? 1.0 : 0.0;
  return std::sqrt(df * share / unexplained) > q ? 1.0 : 0.0;
}

}  // namespace

StandardResult::StandardResult() { kind_ = kStandardResultKind; }

StandardResult::StandardResult(const StandardResult& other) : SaResult(other) { copyFrom(other); }

StandardResult& StandardResult::operator=(const StandardResult& other) {
  if (this != &other) {
    clear();
    SaResult::operator=(other);
    copyFrom(other);
  }
  return *this;
}

StandardResult::~StandardResult() = default;

void StandardResult::copyFrom(const StandardResult& other) {
  kind_ = kStandardResultKind;
  alpha_ = other.alpha_;
  stochasticCount_ = other.stochasticCount_;
  determination_ = other.determination_;
  rawMoments_ = other.rawMoments_;
  rankMoments_ = other.rankMoments_;
  support_ = other.support_ ? std::make_unique<Support>(*other.support_) : nullptr;
  computed_ = entries_.empty() ? 0 : 1;
}

void StandardResult::clear() {
  clearEntries();
  determination_.clear();
  rawMoments_.clear();
  rankMoments_.clear();
  support_.reset();
  stochasticCount_ = 0;
  errorText_ = "No errors";
}

std::unique_ptr<SaResult> StandardResult::clone() const { return std::make_unique<StandardResult>(*this); }

int StandardResult::setAlpha(double alpha) {
  if (!(alpha > 0.0 && alpha < 1.0)) return 0;
  alpha_ = alpha;
  return 1;
}

int StandardResult::computeFromData(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                                    ValueTable inputs, ValueTable outputs) {
  clear();
  const int F = static_cast<int>(factorNames.size());
  const int O = outputs.columns > 0 ? outputs.columns : 0;
  if (factorTypes.size() != factorNames.size()) return fail("Every factor needs a factor type.");
  if (inputs.columns != F)
    return fail("The input sample has " + std::to_string(inputs.columns) + " columns for " + std::to_string(F) +
                " factors.");
  if (inputs.rows != outputs.rows)
    return fail("The input sample has " + std::to_string(inputs.rows) + " runs but the outputs have " +
                std::to_string(outputs.rows) + ".");
  const int N = inputs.rows > 0 ? inputs.rows : 0;
  int badRow = 0, badColumn = 0;
  if (!allFinite(inputs, badRow, badColumn))
    return fail("Run " + std::to_string(badRow + 1) + " of the input sample holds a value of factor \"" +
                factorNames[idx(badColumn)] + "\" that is not a finite number.");
  if (!allFinite(outputs, badRow, badColumn))
    return fail(nonFiniteOutputText(badRow, badColumn));
  for (int t : factorTypes)
    if (t != kStochasticEntry && t != kConstantEntry && t != kRelationEntry && t != kExcludedEntry)
      return fail("Unknown factor type " + std::to_string(t) + ".");

  factorCount_ = F;
  outputCount_ = O;
  for (int i = 0; i < F; ++i) {
    SaFactorEntry e;
    e.name = factorNames[idx(i)];
    e.factorType = factorTypes[idx(i)];
    e.values.assign(idx(O) * kValuesPerOutput, 0.0);
    entries_.push_back(std::move(e));
  }

  // Columns: moments of everything, centred values, ranks and sort orders of what the measures use.
  rawMoments_.assign(2 * idx(F + O), 0.0);
  rankMoments_.assign(2 * idx(F + O), 0.0);
  std::vector<int> stochastic;  // factor numbers of the stochastic entries
  for (int i = 0; i < F; ++i)
    if (entries_[idx(i)].factorType == kStochasticEntry) stochastic.push_back(i);
  const int S = static_cast<int>(stochastic.size());
  std::vector<Centred> rawX(idx(S)), rankX(idx(S));
  std::vector<std::vector<int>> orderX(idx(S));
  std::vector<std::vector<char>> tiesX(idx(S));
  std::vector<int> stochasticPosition(idx(F), -1);
  for (int s = 0; s < S; ++s) stochasticPosition[idx(stochastic[idx(s)])] = s;
  // Every column on its own: sort order, mid-ranks, moments, centred values (in parallel).
  parallelFor(F, [&](int i) {
    std::vector<double> values, ranks(idx(N));
    std::vector<int> order;
    extractColumn(inputs, i, values);
    sortOrder(values.data(), N, order);
    midRanks(values.data(), N, order, ranks.data());
    const int s = stochasticPosition[idx(i)];
    if (s >= 0) {
      std::vector<char>& ties = tiesX[idx(s)];
      ties.assign(idx(N), 0);
      for (int q = 1; q < N; ++q) ties[idx(q)] = values[idx(order[idx(q)])] == values[idx(order[idx(q - 1)])];
      orderX[idx(s)].swap(order);
    }
    Centred raw, rank;
    centreColumn(values, rawMoments_[2 * idx(i)], rawMoments_[2 * idx(i) + 1], raw);
    centreColumn(ranks, rankMoments_[2 * idx(i)], rankMoments_[2 * idx(i) + 1], rank);
    if (s < 0) return;
    rawX[idx(s)] = std::move(raw);
    rankX[idx(s)] = std::move(rank);
  });
  std::vector<Centred> rawY(idx(O)), rankY(idx(O));
  std::vector<std::vector<char>> highY(idx(O));
  std::vector<int> highCount(idx(O), 0);
  parallelFor(O, [&](int j) {
    std::vector<double> values, ranks(idx(N));
    extractColumn(outputs, j, values);
    midRanks(values.data(), N, ranks.data());
    highCount[idx(j)] = splitHigh(ranks, highY[idx(j)]);
    const std::size_t c = idx(F + j);
    centreColumn(values, rawMoments_[2 * c], rawMoments_[2 * c + 1], rawY[idx(j)]);
    centreColumn(ranks, rankMoments_[2 * c], rankMoments_[2 * c + 1], rankY[idx(j)]);
  });

  // Raw correlations among the stochastic factors and with the outputs (table S + O wide).
  std::vector<double> rawTable;
  {
    std::vector<const Centred*> columns;
    for (const Centred& c : rawX) columns.push_back(&c);
    for (const Centred& c : rawY) columns.push_back(&c);
    correlationTable(columns, S, rawTable);
  }
  const std::size_t rawWidth = idx(S + O);
  // Near duplicates: a stochastic factor correlated above 0.99 in absolute value with an earlier
  // factor that is still stochastic is excluded.
  std::vector<char> kept(idx(S), 1);
  for (int a = 0; a < S; ++a) {
    if (!kept[idx(a)]) continue;
    for (int b = a + 1; b < S; ++b)
      if (kept[idx(b)] && std::fabs(rawTable[idx(a) * rawWidth + idx(b)]) > 0.99) {
        kept[idx(b)] = 0;
        entries_[idx(stochastic[idx(b)])].factorType = kExcludedEntry;
      }
  }
  std::vector<int> regressors;  // positions (within the stochastic columns) of the kept factors
  for (int a = 0; a < S; ++a)
    if (kept[idx(a)]) regressors.push_back(a);
  const int k = static_cast<int>(regressors.size());
  stochasticCount_ = k;

  if (O > 0) {
    if (F < 1 || k == 0) return fail("All input factors are constant");
    if (N < k + 2)
      return fail("Too few runs: " + std::to_string(N) + " runs for " + std::to_string(k) +
                  " stochastic factors; at least " + std::to_string(k + 2) + " are needed.");
  }

  support_ = std::make_unique<Support>();
  support_->runs = N;
  support_->highCount = highCount;
  support_->fits = true;
  for (int pass = 0; pass < 2; ++pass) {
    support_->inflation[pass].assign(idx(F), kNotAvailable);
    support_->unexplained[pass].assign(idx(O), kNotAvailable);
    support_->resolution[pass].assign(idx(O), kNotAvailable);
  }
  determination_.assign(idx(O) * 4, 0.0);

  // The two regression passes: raw data (PEAR, PCC, SRC) and ranks (SPEA, PRCC, SRRC).
  for (int pass = 0; pass < 2; ++pass) {
    const int corrIndex = pass == 0 ? kPear : kSpea;
    const int partialIndex = pass == 0 ? kPcc : kPrcc;
    const int regressionIndex = pass == 0 ? kSrc : kSrrc;
    // Correlation table of the pass: raw data from above, ranks of the kept factors here.
    std::vector<double> rankTable;
    if (pass == 1) {
      std::vector<const Centred*> columns;
      for (int a : regressors) columns.push_back(&rankX[idx(a)]);
      for (const Centred& c : rankY) columns.push_back(&c);
      correlationTable(columns, k, rankTable);
    }
    const std::size_t rankWidth = idx(k + O);
    auto factorCorrelation = [&](int p, int q) {
      return pass == 0 ? rawTable[idx(regressors[idx(p)]) * rawWidth + idx(regressors[idx(q)])]
                       : rankTable[idx(p) * rankWidth + idx(q)];
    };
    auto outputCorrelation = [&](int p, int j) {
      return pass == 0 ? rawTable[idx(regressors[idx(p)]) * rawWidth + idx(S + j)]
                       : rankTable[idx(p) * rankWidth + idx(k + j)];
    };
    std::vector<double> R(idx(k) * idx(k), 0.0);
    for (int p = 0; p < k; ++p)
      for (int q = 0; q < k; ++q) R[idx(p) * idx(k) + idx(q)] = factorCorrelation(p, q);
    std::vector<double> inverse;
    const bool available = O > 0 && invertCorrelations(R, k, inverse);
    std::vector<const Centred*> xColumns;
    for (int a : regressors) xColumns.push_back(pass == 0 ? &rawX[idx(a)] : &rankX[idx(a)]);
    if (available)
      for (int p = 0; p < k; ++p)
        support_->inflation[pass][idx(stochastic[idx(regressors[idx(p)])])] = inverse[idx(p) * idx(k) + idx(p)];

    for (int j = 0; j < O; ++j) {
      const std::size_t base = idx(j) * kValuesPerOutput;
      for (int p = 0; p < k; ++p)
        entries_[idx(stochastic[idx(regressors[idx(p)])])].values[base + idx(corrIndex)] = outputCorrelation(p, j);
    }
    if (!available) {
      for (int j = 0; j < O; ++j) {
        const std::size_t base = idx(j) * kValuesPerOutput;
        for (int p = 0; p < k; ++p) {
          std::vector<double>& v = entries_[idx(stochastic[idx(regressors[idx(p)])])].values;
          v[base + idx(partialIndex)] = kNotAvailable;
          v[base + idx(regressionIndex)] = kNotAvailable;
        }
        determination_[idx(j) * 4 + idx(pass)] = kNotAvailable;
        determination_[idx(j) * 4 + 2 + idx(pass)] = kNotAvailable;
      }
      continue;
    }
    // beta = R^-1 r are the standardised coefficients of the normal equations; the fit corrects
    // them and measures what they leave unexplained from the residuals.
    auto outputColumn = [&](int j) -> const Centred& { return pass == 0 ? rawY[idx(j)] : rankY[idx(j)]; };
    std::vector<std::vector<double>> betas(idx(O), std::vector<double>(idx(k), 0.0));
    std::vector<std::vector<double>> coefficients(idx(O));
    for (int j = 0; j < O; ++j) {
      for (int p = 0; p < k; ++p)
        for (int q = 0; q < k; ++q)
          betas[idx(j)][idx(p)] += inverse[idx(p) * idx(k) + idx(q)] * outputCorrelation(q, j);
      coefficients[idx(j)] = rawCoefficients(xColumns, outputColumn(j), betas[idx(j)]);
    }
    // The residual sums of every output over blocks of rows, added in block order afterwards so
    // that the result does not depend on how the tasks were shared out.
    std::vector<const Centred*> yColumns;
    for (int j = 0; j < O; ++j) yColumns.push_back(&outputColumn(j));
    const std::size_t width = idx(k) + 2;
    const int blocks = static_cast<int>((idx(N) + kFitBlock - 1) / kFitBlock);
    std::vector<long double> partial(idx(blocks) * idx(O) * width, 0.0L);
    parallelFor(blocks, [&](int block) {
      const std::size_t r0 = idx(block) * kFitBlock, r1 = std::min(idx(N), r0 + kFitBlock);
      addResidualSums(xColumns, yColumns, coefficients, r0, r1, &partial[idx(block) * idx(O) * width]);
    });
    for (int j = 0; j < O; ++j) {
      std::vector<long double> sums(width, 0.0L);
      for (int block = 0; block < blocks; ++block)
        for (std::size_t c = 0; c < width; ++c) sums[c] += partial[(idx(block) * idx(O) + idx(j)) * width + c];
      std::vector<double>& beta = betas[idx(j)];
      const OutputFit fit = finishFit(xColumns, outputColumn(j), inverse, beta, sums.data());
      const std::size_t base = idx(j) * kValuesPerOutput;
      double* det = &determination_[idx(j) * 4];
      for (int p = 0; p < k; ++p) {
        std::vector<double>& v = entries_[idx(stochastic[idx(regressors[idx(p)])])].values;
        v[base + idx(regressionIndex)] = beta[idx(p)];
        v[base + idx(partialIndex)] = partialCorrelation(beta[idx(p)], inverse[idx(p) * idx(k) + idx(p)], fit);
      }
      support_->unexplained[pass][idx(j)] = fit.unexplained;
      support_->resolution[pass][idx(j)] = fit.resolution;
      det[pass] = 1.0 - fit.unexplained;
      const double divisor = static_cast<double>(N) - k;
      det[2 + pass] = divisor != 0.0 ? 1.0 - fit.unexplained * (N - 1.0) / divisor : 0.0;
    }
  }

  // Smirnov distances of the stochastic factors (excluded ones keep 0).
  parallelFor(O * k, [&](int task) {
    const int j = task / k, p = task % k;
    const std::size_t at = idx(j) * kValuesPerOutput + kSmirnov;
    const int nH = highCount[idx(j)], nL = N - nH;
    const int a = regressors[idx(p)];
    // Without runs on both sides of the split there are not two sets to compare.
    entries_[idx(stochastic[idx(a)])].values[at] =
        (nH == 0 || nL == 0) ? kNotAvailable
                             : smirnovDistance(orderX[idx(a)], tiesX[idx(a)], highY[idx(j)], nH, nL);
  });

  applySignificance(N);
  rankMeasures();
  computed_ = 1;
  return 1;
}

int StandardResult::compute(PrepConfiguration* prep, SampleValues* outputs) {
  if (!prep || !outputs) return fail("There is no sample or no output to analyse.");
  const FactorList& list = prep->getFactors();
  std::vector<std::string> names;
  std::vector<int> types;
  for (int i = 0; i < list.size(); ++i) {
    const Factor* factor = list.getFactor(i);
    names.push_back(factor ? factor->getName() : std::string());
    types.push_back(list.isStochastic(i) ? kStochasticEntry : list.isConstant(i) ? kConstantEntry : kRelationEntry);
  }
  return computeFromSamples(names, types, prep->getSamples(), *outputs);
}

int StandardResult::computeFromSamples(const std::vector<std::string>& factorNames,
                                       const std::vector<int>& factorTypes, const SampleValues& inputs,
                                       const SampleValues& outputs) {
  std::vector<double> inputStorage, outputStorage;
  const ValueTable in = loadTable(inputs, inputStorage);
  const ValueTable out = loadTable(outputs, outputStorage);
  if ((inputs.getLineCount() > 0 && inputs.getColumnCount() > 0 && !in.values) ||
      (outputs.getLineCount() > 0 && outputs.getColumnCount() > 0 && !out.values))
    return fail("The sample values could not be read.");
  return computeFromData(factorNames, factorTypes, in, out);
}

bool StandardResult::prepareSupport(ValueTable inputs, ValueTable outputs) {
  const int F = getEntryCount();
  const int O = outputCount_;
  if (inputs.columns != F || outputs.columns != O || inputs.rows != outputs.rows) {
    errorText_ = "The input sample and the outputs do not fit the result.";
    return false;
  }
  const int N = inputs.rows;
  int badRow = 0, badColumn = 0;
  if (!allFinite(inputs, badRow, badColumn) || !allFinite(outputs, badRow, badColumn)) {
    errorText_ = "The input sample or the outputs hold values that are not finite numbers.";
    return false;
  }
  auto support = std::make_unique<Support>();
  support->runs = N;
  std::vector<double> values, ranks;
  support->highCount.assign(idx(O), 0);
  std::vector<char> high;
  for (int j = 0; j < O; ++j) {
    extractColumn(outputs, j, values);
    ranks.resize(idx(N));
    midRanks(values.data(), N, ranks.data());
    support->highCount[idx(j)] = splitHigh(ranks, high);
  }
  support_ = std::move(support);
  return true;
}

int StandardResult::computeSignificance(ValueTable inputs, ValueTable outputs) {
  if (!computed_) {
    errorText_ = "The sensitivity measures have not been computed.";
    return 0;
  }
  if (!support_ || support_->runs != inputs.rows || inputs.rows != outputs.rows) {
    if (!prepareSupport(inputs, outputs)) return 0;
  }
  applySignificance(inputs.rows);
  return 1;
}

int StandardResult::computeSignificance(const SampleValues& inputs, const SampleValues& outputs) {
  std::vector<double> inputStorage, outputStorage;
  return computeSignificance(loadTable(inputs, inputStorage), loadTable(outputs, outputStorage));
}

void StandardResult::applySignificance(int runs) {
  const int O = outputCount_;
  const double N = runs;
  const int k = stochasticCount_;
  const double dfCorrelation = N - 2.0;
  const double dfRegression = N - k - 1.0;
  const double qCorrelation = dfCorrelation >= 1.0 ? studentTwoSidedQuantile(alpha_, dfCorrelation) : -1.0;
  const double qRegression = dfRegression >= 1.0 ? studentTwoSidedQuantile(alpha_, dfRegression) : -1.0;
  const double c = ksCoefficient(alpha_);
  for (int j = 0; j < O; ++j) {
    const std::size_t base = idx(j) * kValuesPerOutput;
    const int nH = support_ && idx(j) < support_->highCount.size() ? support_->highCount[idx(j)] : 0;
    const int nL = runs - nH;
    for (int i = 0; i < getEntryCount(); ++i) {
      SaFactorEntry& e = entries_[idx(i)];
      if (e.values.size() < base + kValuesPerOutput) continue;
      double* v = &e.values[base];
      for (int m = 0; m < kMeasures; ++m) v[14 + m] = 0.0;
      if (e.factorType != kStochasticEntry || runs < 2) continue;
      v[14 + kPear] = correlationFlag(v[kPear], dfCorrelation, qCorrelation);
      v[14 + kSpea] = correlationFlag(v[kSpea], dfCorrelation, qCorrelation);
      v[14 + kPcc] = correlationFlag(v[kPcc], dfRegression, qRegression);
      v[14 + kPrcc] = correlationFlag(v[kPrcc], dfRegression, qRegression);
      // A regression coefficient has its own t test, from the fit it came from. A result read
      // from a file keeps no fits: there the partial correlation r gives the same statistic,
      // r sqrt(df / (1 - r^2)), and one that is 0/0 stands for a coefficient within round-off.
      for (int pass = 0; pass < 2; ++pass) {
        const int regression = pass == 0 ? kSrc : kSrrc, partial = pass == 0 ? kPcc : kPrcc;
        if (!std::isfinite(v[regression])) {
          v[14 + regression] = 0.0;
        } else if (support_ && support_->fits) {
          v[14 + regression] = coefficientFlag(v[regression], support_->inflation[pass][idx(i)],
                                               support_->unexplained[pass][idx(j)],
                                               support_->resolution[pass][idx(j)], dfRegression, qRegression);
        } else {
          v[14 + regression] = correlationFlag(v[partial], dfRegression, qRegression);
        }
      }
      const double d = v[kSmirnov];
      if (std::isfinite(d) && c > 0.0 && nH > 0 && nL > 0) {
        const double critical = c * std::sqrt(static_cast<double>(nH + nL) / (static_cast<double>(nH) * nL));
        v[14 + kSmirnov] = d > critical ? 1.0 : 0.0;
      }
    }
  }
}

void StandardResult::rankMeasures() {
  for (int m = 0; m < kMeasures; ++m) rankMeasure(m);
}

void StandardResult::rankMeasure(int m) {
  const int F = getEntryCount();
  std::vector<int> order;
  std::vector<double> magnitude(idx(F));
  for (int j = 0; j < outputCount_; ++j) {
    const std::size_t base = idx(j) * kValuesPerOutput;
    // A value that is not available takes no rank (0); the others are ranked among themselves.
    order.clear();
    for (int i = 0; i < F; ++i) {
      magnitude[idx(i)] = std::fabs(entries_[idx(i)].values[base + idx(m)]);
      entries_[idx(i)].values[base + 7 + idx(m)] = 0.0;
      if (!std::isnan(magnitude[idx(i)])) order.push_back(i);
    }
    // Largest absolute value first; equal values keep the factor order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return magnitude[idx(a)] > magnitude[idx(b)]; });
    for (std::size_t q = 0; q < order.size(); ++q)
      entries_[idx(order[q])].values[base + 7 + idx(m)] = static_cast<double>(q) + 1.0;
  }
}

int StandardResult::getValues(int output, int index, double* out) const {
  if (output < 0 || output >= outputCount_ || !computed_ || index < 0 || index >= kValuesPerOutput) return 0;
  if (factorCount_ < 1) return 1;
  const std::size_t at = idx(output) * kValuesPerOutput + idx(index);
  for (int i = 0; i < getEntryCount(); ++i) {
    const std::vector<double>& v = entries_[idx(i)].values;
    out[i] = at < v.size() ? v[at] : 0.0;
  }
  return 1;
}

std::string StandardResult::getMissingReason(int output, int index, int entry) const {
  if (output < 0 || output >= outputCount_ || index < 0 || index >= kValuesPerOutput || entry < 0 ||
      entry >= getEntryCount())
    return {};
  const int m = index % kMeasures;
  const std::vector<double>& v = entries_[idx(entry)].values;
  const std::size_t at = idx(output) * kValuesPerOutput + idx(m);
  if (at >= v.size() || !std::isnan(v[at])) return {};
  const bool onRanks = m == kSpea || m == kPrcc || m == kSrrc;
  if ((m == kPcc || m == kSrc || m == kPrcc || m == kSrrc) && !isRegressionAvailable(output, onRanks ? 1 : 0))
    return onRanks ? "The ranks of a factor are a linear combination of the ranks of the others: there is no "
                     "regression on the ranks."
                   : "A factor is a linear combination of the others: there is no regression on the values.";
  if (m == kPcc)
    return "The other factors explain the output exactly and this factor adds nothing beyond round-off: the "
           "partial correlation is 0/0.";
  if (m == kPrcc)
    return "The other factors explain the ranks of the output exactly and this factor adds nothing beyond "
           "round-off: the partial rank correlation is 0/0.";
  if (m == kSmirnov) {
    const std::size_t deviation = 2 * (idx(factorCount_) + idx(output)) + 1;
    if (deviation < rawMoments_.size() && rawMoments_[deviation] == 0.0)
      return "The output takes the same value in every run: no run stands out among the highest outputs, "
             "and the Smirnov distance has no high set to compare with the others.";
    return "The largest values of the output are tied across the top tenth of the runs: no run stands out "
           "among the highest outputs, and the Smirnov distance has no high set to compare with the others.";
  }
  return "The value could not be computed.";
}

int StandardResult::getDetermination(int output, double* raw, double* ranks) const {
  if (output < 0 || idx(output) * 4 + 4 > determination_.size()) return 0;
  *raw = determination_[idx(output) * 4];
  *ranks = determination_[idx(output) * 4 + 1];
  return 1;
}

int StandardResult::getAdjustedDetermination(int output, double* raw, double* ranks) const {
  if (output < 0 || idx(output) * 4 + 4 > determination_.size()) return 0;
  *raw = determination_[idx(output) * 4 + 2];
  *ranks = determination_[idx(output) * 4 + 3];
  return 1;
}

int StandardResult::isRegressionAvailable(int output, int onRanks) const {
  if (output < 0 || idx(output) * 4 + 4 > determination_.size()) return 0;
  return std::isnan(determination_[idx(output) * 4 + (onRanks ? 1 : 0)]) ? 0 : 1;
}

int StandardResult::getMoments(int column, int onRanks, double* mean, double* deviation) const {
  const std::vector<double>& m = onRanks ? rankMoments_ : rawMoments_;
  if (column < 0 || 2 * idx(column) + 2 > m.size()) return 0;
  *mean = m[2 * idx(column)];
  *deviation = m[2 * idx(column) + 1];
  return 1;
}

void StandardResult::write(std::ostream& out) const {
  writeFrameStart(out);
  out << formatRoundTrip(alpha_) << '\n';
  writeEntries(out, "\t\t");
  if (entries_.empty()) return;
  out << std::to_string(stochasticCount_) << '\n';
  const std::size_t columns = idx(factorCount_) + idx(outputCount_);
  for (const std::vector<double>* m : {&rawMoments_, &rankMoments_})
    for (std::size_t c = 0; c < columns; ++c) {
      const double mean = 2 * c + 1 < m->size() ? (*m)[2 * c] : 0.0;
      const double dev = 2 * c + 1 < m->size() ? (*m)[2 * c + 1] : 0.0;
      out << formatRoundTrip(mean) << "\t \t" << formatRoundTrip(dev) << '\n';
    }
  for (int j = 0; j < outputCount_; ++j) {
    out << '\n';
    for (int c = 0; c < 4; ++c) {
      const std::size_t at = idx(j) * 4 + idx(c);
      out << formatRoundTrip(at < determination_.size() ? determination_[at] : 0.0) << "\t \t";
    }
  }
}

void StandardResult::read(std::istream& in) {
  clear();
  kind_ = kStandardResultKind;
  double alpha = 0.0;
  if (!readCounts(in) || !readNumber(in, alpha)) {
    clear();
    return;
  }
  alpha_ = alpha;
  const int marker = readMarker(in);
  if (marker != 1) return;
  auto readPairs = [&](std::size_t count, std::vector<double>& into) {
    into.clear();
    for (std::size_t n = 0; n < count; ++n) {
      double v = 0.0;
      if (!readNumber(in, v)) return false;
      into.push_back(v);
    }
    return true;
  };
  int k = 0;
  const std::size_t columns = idx(factorCount_) + idx(outputCount_);
  if (!readEntries(in, kValuesPerOutput) || !readCount(in, k) || !readPairs(2 * columns, rawMoments_) ||
      !readPairs(2 * columns, rankMoments_) || !readPairs(4 * idx(outputCount_), determination_)) {
    in.setstate(std::ios::failbit);
    clear();
    return;
  }
  stochasticCount_ = k;
  computed_ = 1;
  // Files of earlier versions hold -1 (ranked by its magnitude) for a Smirnov distance without a
  // high or a low set; a distance lies in [0, 1], so -1 can only mean that it is not available.
  bool notAvailable = false;
  for (SaFactorEntry& e : entries_)
    for (int j = 0; j < outputCount_; ++j) {
      double* v = &e.values[idx(j) * kValuesPerOutput];
      if (v[kSmirnov] != -1.0) continue;
      v[kSmirnov] = kNotAvailable;
      v[14 + kSmirnov] = 0.0;
      notAvailable = true;
    }
  if (notAvailable) rankMeasure(kSmirnov);
}

}  // namespace pyxtar
