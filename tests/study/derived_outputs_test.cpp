// Derived outputs computed from compiled expressions against the same outputs computed by running
// every program text through the interpreter: same acceptance, same message, same values to the bit.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prep/sample_values.h"
#include "study/model_link.h"

namespace pyxtar {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();

std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Puts the compiled form back whatever a test does.
struct CompiledOutputsGuard {
  ~CompiledOutputsGuard() { ModelLink::setCompiledOutputs(true); }
};

struct Outcome {
  int ok = 0;
  std::string error;
  int lines = 0;
  int columns = 0;
  std::vector<double> values;  // line by line
};

Outcome compute(ModelLink& link, bool compiled, const std::vector<std::string>& expressions) {
  ModelLink::setCompiledOutputs(compiled);
  SampleValues m;
  Outcome o;
  o.ok = link.computeSelectedOutputs(static_cast<int>(expressions.size()), expressions, m);
  o.error = link.getErrorText();
  o.lines = m.getLineCount();
  o.columns = m.getColumnCount();
  for (int i = 0; i < o.lines; ++i) {
    for (int c = 0; c < o.columns; ++c) {
      double v = 0.0;
      EXPECT_EQ(m.getElement(i, c, v), 1);
      o.values.push_back(v);
    }
  }
  return o;
}

// Both forms agree; returns the compiled outcome.
Outcome expectSameOutcome(ModelLink& link, const std::vector<std::string>& expressions) {
  CompiledOutputsGuard guard;
  const Outcome interpreted = compute(link, false, expressions);
  const Outcome compiled = compute(link, true, expressions);
  EXPECT_EQ(compiled.ok, interpreted.ok);
  EXPECT_EQ(compiled.error, interpreted.error);
  EXPECT_EQ(compiled.lines, interpreted.lines);
  EXPECT_EQ(compiled.columns, interpreted.columns);
  EXPECT_EQ(compiled.values.size(), interpreted.values.size());
  for (std::size_t i = 0; i < compiled.values.size() && i < interpreted.values.size(); ++i) {
    EXPECT_EQ(bits(compiled.values[i]), bits(interpreted.values[i]))
        << "value " << i << ": " << compiled.values[i] << " vs " << interpreted.values[i];
  }
  if (!compiled.ok) {
    EXPECT_EQ(compiled.lines, 0);
  }
  return compiled;
}

// Values whose text form is the hard part: signed zeros, subnormals, extremes, many digits.
std::vector<double> awkwardValues() {
  std::vector<double> v = {1.0,         -1.5,        0.1,        1.0 / 3.0,  -2.0 / 3.0,
                           1e308,       -kMax,       kMax,       kMinNormal, -kMinNormal,
                           kTrueMin,    -kTrueMin,   2.225073858507201e-308,  123456789012345678.0,
                           M_PI,        -1e-300,     4.9406564584124654e-300, 9007199254740993.0,
                           0.30000000000000004,      1e22,       1e23,       -7e-310};
  std::mt19937_64 random(20260128);
  while (v.size() < 60) {
    const std::uint64_t b = random();
    double d = 0.0;
    std::memcpy(&d, &b, sizeof d);
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

// Runs without time data: one time point 0 each.
void install(ModelLink& link, const std::vector<std::string>& names,
             const std::vector<std::vector<double>>& rows, TimeMode mode = TimeMode::None,
             const std::vector<std::vector<double>>& times = {}) {
  RunResults results;
  ASSERT_TRUE(results.isUsable());
  results.setVariableNames(names);
  results.setTimeMode(mode);
  std::size_t row = 0;
  const std::size_t runs = times.empty() ? rows.size() : times.size();
  for (std::size_t r = 0; r < runs; ++r) {
    results.beginRun();
    const std::vector<double> points = times.empty() ? std::vector<double>{0.0} : times[r];
    for (double t : points) ASSERT_EQ(results.addTimePoint(t, rows[row++]), 1);
  }
  ASSERT_EQ(results.finish(), 1);
  link.installResults(std::move(results));
}

// Variables a b c (awkward finite values; c is 0 in run 8), s (subnormals), z (0 and -0),
// n (NaN in run 4), i (-inf in run 12), h (near the largest double), k (1 to 40).
void installScalarRuns(ModelLink& link) {
  const std::vector<double> awkward = awkwardValues();
  const std::size_t count = awkward.size();
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < 40; ++r) {
    const double a = awkward[static_cast<std::size_t>(r) % count];
    const double b = awkward[static_cast<std::size_t>(r * 7 + 3) % count];
    const double c = r == 7 ? 0.0 : awkward[static_cast<std::size_t>(r * 5 + 1) % count];
    const double s = kTrueMin * (r + 1) * (r % 2 ? -1 : 1);
    const double z = r % 2 ? -0.0 : 0.0;
    const double n = r == 3 ? kNaN : r;
    const double i = r == 11 ? -kInf : 0.5 * r;
    const double h = (r % 3 ? -kMax : kMax) / (r + 1);
    rows.push_back({a, b, c, s, z, n, i, h, r + 1.0});
  }
  install(link, {"a", "b", "c", "s", "z", "n", "i", "h", "k"}, rows);
}

TEST(DerivedOutputs, CompiledAgreesWithTheInterpreterWithoutTimeData) {
  ModelLink link;
  installScalarRuns(link);
  std::string deep = "a";
  for (int d = 0; d < 40; ++d) deep = "(" + deep + ")";
  std::string manyNames = "a";
  for (int v = 0; v < 500; ++v) manyNames += " + v" + std::to_string(v);
  const std::string longName(1200, 'x');
  std::string longVariableText = "a + " + std::string(600, 'w') + " * 0";

  struct Case {
    std::vector<std::string> expressions;
    int ok;
  } cases[] = {
      // Bare names, with blanks around them; -0, subnormals, extremes, NaN and -inf values.
      {{"a"}, 1},
      {{" b\t"}, 1},
      {{"\nc \n"}, 1},
      {{"s"}, 1},
      {{"z"}, 1},
      {{"h"}, 1},
      {{"n"}, 0},
      {{"i"}, 0},
      {{"k", "n"}, 0},
      {{"a", "b", "s", "z"}, 1},
      // Arithmetic, functions, logic, several statements.
      {{"a + b*10"}, 1},
      {{"a - b", "a*b", "-a", "+z", "-z", "z*-1"}, 1},
      {{"a ** 2", "k ** 0.5", "2 ** -k"}, 1},
      {{"!a", "!z", "a && b || !k", "a > b ? a : b", "a == b", "a != a", "a <= b", "a >= b"}, 1},
      {{"sqrt(fabs(a)) + exp(-b)", "atan2(a, b)", "fmod(a, 3)", "log(a)", "log10(k)"}, 1},
      {{"sin(a)*cos(b) + tan(k)", "sinh(s) + cosh(z) + tanh(h)", "asin(1/k) + acos(-1/k)"}, 1},
      {{"atan(h) + fabs(z)", "1e999 * 0 + a", "1e-999 + s", ".5e1 + k", "3.25 * 1e308"}, 1},
      {{"h * 10", "h / s", "-h - h"}, 1},
      {{"x = a; x * 2"}, 0},            // x is not a value of the run
      {{"a; b"}, 1},
      {{"a = 3; a * b", "b += k, b", "k -= 1", "k *= 2", "a /= z"}, 1},
      {{"/* c */ a", "a // note\n", "a /* b\n */ + k"}, 1},
      {{"rEsUlTtOtAl"}, 1},
      {{"1; rEsUlTtOtAl = k"}, 1},
      // Divisions by zero give the run no number, as log(0) does: at once, in a later run, inside
      // a function, on the right of "?".
      {{"1/(a-a)"}, 1},
      {{"k / c"}, 1},
      {{"a", "b / z"}, 1},
      {{"fabs(k / (k - 9))"}, 1},
      {{"k > 5 ? 1 : k / (k - 3)"}, 1},
      {{"k / c", "n"}, 0},              // n's NaN
      {{"n + 0", "k / (k - 2)"}, 0},    // n's NaN, whatever the division gives
      // Unknown names: the first in byte order; with a division by zero in the same text.
      {{"a + c1"}, 0},
      {{"q + a + p"}, 0},
      {{"k / c + q"}, 0},
      {{"1 / z + q"}, 0},
      {{"tImErEfErEnCe0"}, 0},
      {{"pi * a"}, 0},
      // Syntax and semantic errors.
      {{"a +"}, 0},
      {{"a )"}, 0},
      {{"sin(a"}, 0},
      {{"a[1]"}, 0},
      {{"foo(a)"}, 0},
      {{"sin(a, b)"}, 0},
      {{"atan2(a)"}, 0},
      {{"a // no end"}, 0},
      {{"a /* no end"}, 0},
      {{"a $ b"}, 0},
      {{"1.e"}, 0},
      {{"a", "b +* c"}, 0},
      {{""}, 0},
      {{deep}, 0},
      {{manyNames}, 0},
      {{longName}, 0},
      {{longVariableText}, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++) + ": " + c.expressions.front());
    const Outcome o = expectSameOutcome(link, c.expressions);
    EXPECT_EQ(o.ok, c.ok) << o.error;
    if (o.ok) {
      EXPECT_EQ(o.lines, 40);
    }
  }
}

TEST(DerivedOutputs, ARunWithoutANumberIsTheSameWhicheverOperationMadeIt) {
  ModelLink link;
  install(link, {"a", "b"}, {{1, 2}, {3, 4}, {5, 0}, {7, -1}});
  const Outcome o = expectSameOutcome(link, {"a/b", "log(b)", "sqrt(b)"});
  ASSERT_EQ(o.ok, 1) << o.error;
  ASSERT_EQ(o.values.size(), 12u);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(std::isfinite(o.values[r * 3]), r != 2);      // a/b: divides by zero in run 2
    EXPECT_EQ(std::isfinite(o.values[r * 3 + 1]), r < 2);   // log(b): -inf, then NaN
    EXPECT_EQ(std::isfinite(o.values[r * 3 + 2]), r != 3);  // sqrt(b): NaN in run 3
  }
  EXPECT_EQ(o.values[0], 0.5);
  // What no run can evaluate names the expression as written and the run, not a position in the
  // program text built for it.
  EXPECT_EQ(expectSameOutcome(link, {"a", "foo(a) / b"}).error,
            "The expression foo(a) / b cannot be evaluated in run 0: Unknown Function");
  EXPECT_EQ(expectSameOutcome(link, {"b / b + q"}).error, "Unknown model variable q in the expression: b / b + q");
}

TEST(DerivedOutputsBareNames, CopyTheRunValueToTheBit) {
  // Values the program text carries as numbers: the copy must equal what the text reads back.
  std::vector<double> values = awkwardValues();
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t b = random();
    double d = 0.0;
    std::memcpy(&d, &b, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  values.insert(values.end(), {0.0, -0.0, kTrueMin, -kTrueMin, kMax, -kMax});
  std::vector<std::vector<double>> rows;
  for (double v : values) rows.push_back({v, -v});
  ModelLink link;
  install(link, {"g", "m"}, rows);
  const Outcome o = expectSameOutcome(link, {"g", "m", "g*1", "-g", "g + 0"});
  ASSERT_EQ(o.ok, 1) << o.error;
  for (std::size_t r = 0; r < values.size(); ++r) {
    EXPECT_EQ(bits(o.values[r * 5]), bits(values[r])) << values[r];
    EXPECT_EQ(bits(o.values[r * 5 + 1]), bits(-values[r])) << values[r];
  }

  // A name that is there twice: the last value is the one the program keeps.
  ModelLink twice;
  install(twice, {"a", "b", "a"}, {{1, 2, 3}, {4, 5, -0.0}});
  const Outcome t = expectSameOutcome(twice, {"a", "a + b"});
  ASSERT_EQ(t.ok, 1) << t.error;
  EXPECT_EQ(t.values, (std::vector<double>{3, 5, -0.0, 5}));
  EXPECT_TRUE(std::signbit(t.values[2]));
  install(twice, {"a", "b", "a"}, {{1, 2, 3}, {kNaN, 5, 6}});
  EXPECT_EQ(expectSameOutcome(twice, {"a"}).error,
            "The value of a in run 1 is not a finite number");
  // An infinite value is not a finite number either; the expression is named when it is more
  // than the bare name.
  install(twice, {"a", "b", "a"}, {{1, 2, 3}, {4, 5, kInf}});
  EXPECT_EQ(expectSameOutcome(twice, {" a "}).error,
            "The value of a in run 1 is not a finite number");
  EXPECT_EQ(expectSameOutcome(twice, {"a + b"}).error,
            "The value of a in run 1 is not a finite number in the expression: a + b");
}

TEST(DerivedOutputs, CompiledAgreesWithTheInterpreterWithTimeData) {
  ModelLink link;
  // Runs 1-3 cover the times 0 to 2; run 4 starts at 0.5; run 5 has a NaN w and a q of 0; run 6
  // has one time point.
  const std::vector<std::vector<double>> times = {
      {0, 1, 2}, {0, 0.5, 2}, {-1, 1.25, 2.5}, {0.5, 1.5, 3}, {0, 2}, {1}};
  const std::vector<std::vector<double>> rows = {
      {1, 0.5, 2},    {5, -0.0, 3},        {3, 2, 4},
      {-0.0, 1, 7},   {kTrueMin, 2, 1},    {1e308, 3, 1},
      {-kMax, 4, 1},  {0.1, 5, 2},         {kMax, 6, 3},
      {2, 1, 1},      {4, 2, 1},           {8, 3, 1},
      {9, 4, 0},      {-1, kNaN, 0},
      {7, kNaN, 5},
  };
  install(link, {"y", "w", "q"}, rows, TimeMode::Varying, times);
  struct Case {
    std::vector<std::string> expressions;
    int ok;
  } cases[] = {
      {{"y[max]"}, 1},
      {{"y[1]", "w[max]", "y[1.5] - w[0.75]"}, 0},  // run 4 starts after 0.75
      {{"y[0.5]", "w[1.5]", "q[2]"}, 0},           // run 5 has no w at 1.5
      {{"y[1]"}, 1},
      {{"2*y[max] + q[1]", "y[ 1 ] * y[max]"}, 1},
      {{"y[max] / q[0]"}, 0},                      // run 3 has no time 0
      {{"y[max] / q[1]", "y[1]"}, 1},              // q is 0 in run 5: no number there
      {{"y[max] / (q[max] - q[max])"}, 1},
      {{"w[max]"}, 0},                             // the last run's w is only NaN
      {{"y[1] + y"}, 0},
      {{"y[1] + tImErEfErEnCe0"}, 1},
      {{"y[1] /* q[1] */ + 1"}, 1},                // a reference in a comment is still a value
      {{"y[1] // q[1]\n + 1"}, 1},
      {{"y[1] /* w[1] */ + 1"}, 0},                // run 5's w is NaN
      {{"y[max] ? q[max] : 1", "!y[1]", "fabs(y[1]) ** 0.5"}, 1},
      {{"y[1] +"}, 0},
      {{"y[1] + foo(q[1])"}, 0},
      {{"y[1] + 1/0"}, 1},
      {{"y[1]; rEsUlTtOtAl = 2 * q[1]"}, 1},
      {{"y[1]", "y[4]"}, 0},
      {{"y"}, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++) + ": " + c.expressions.front());
    const Outcome o = expectSameOutcome(link, c.expressions);
    EXPECT_EQ(o.ok, c.ok) << o.error;
  }
}

}  // namespace
}  // namespace pyxtar
