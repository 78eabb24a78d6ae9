/*
 * Tests for text-line reading and for number formatting and parsing that ignore the process
 * locale. The TextLines cases feed istringstreams to readLine, readLineBounded and skipLine. The
 * NumberFormat fixture switches LC_NUMERIC to a comma-decimal locale when one is installed, so any
 * use of the C locale functions would show up. The formatShortest and formatShortestFloat cases
 * are compared with a reference built from snprintf and strtod. extractNumber is compared with
 * classic-locale stream extraction on fixed and random texts.
 */
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/number_format.h"
#include "platform/text_lines.h"

namespace pyxtar {
namespace {

TEST(TextLines, ReadsCrLfLfAndUnterminatedLastLine) {
  // Covers a CR dropped before LF, an empty line kept, and a last line without a newline still
  // returned.
  std::istringstream in("first\r\nsecond\n\nlast");
  std::vector<std::string> lines;
  std::string line;
  while (readLine(in, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last"}));
}

TEST(TextLines, ReadsLinesLongerThanAnyBuffer) {
  // 100000 characters exceed any fixed buffer; the CR of the CRLF must be dropped as well, so the
  // size equals longLine's.
  std::string longLine(100000, 'x');
  std::istringstream in(longLine + "\r\nnext\n");
  std::string line;
  ASSERT_TRUE(readLine(in, line));
  EXPECT_EQ(line.size(), longLine.size());
  ASSERT_TRUE(readLine(in, line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(readLine(in, line));
}

TEST(TextLines, BoundedReadReportsTruncationAndConsumesTheRest) {
  std::istringstream in("abcdefghij\nk\n");
  std::string line;
  bool cut = false;
  // With a limit of 4, "abcd" is kept and cut is set, and "efghij" is discarded up to the newline,
  // so the next call reads "k" with cut cleared.
  ASSERT_TRUE(readLineBounded(in, line, 4, &cut));
  EXPECT_EQ(line, "abcd");
  EXPECT_TRUE(cut);
  ASSERT_TRUE(readLineBounded(in, line, 4, &cut));
  EXPECT_EQ(line, "k");
  EXPECT_FALSE(cut);
}

TEST(TextLines, SkipLineAfterNumberExtraction) {
  std::istringstream in("3 trailing words of any length\n4\n");
  int a = 0, b = 0;
  in >> a;
  // `in >> a` stops at the space; skipLine discards the rest of that line, so `in >> b` reads 4.
  ASSERT_TRUE(skipLine(in));
  in >> b;
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
}

TEST(TextLines, TrimAndFirstWord) {
  // Spaces, tabs, CR and LF go from both ends, and an all-blank text trims to empty.
  EXPECT_EQ(trim("  a b \r\n"), "a b");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(firstWord("  name rest"), "name");
  EXPECT_EQ(firstWord("   "), "");
}

// Formatting must not follow the process locale: a German LC_NUMERIC would print "0,5".
class NumberFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tried in order; the first name setlocale accepts stays. If none is installed, the locale is
    // unchanged and the tests run with less at stake.
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    for (const char* name : candidates)
      if (std::setlocale(LC_NUMERIC, name)) break;
  }
  // Sets "C" afterwards so that later tests start in the C locale.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(NumberFormat, PrintfStyleIsAlwaysCLocale) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"%g", 0.5, "0.5"},         {"%g", 1234567.0, "1.23457e+06"}, {"%.15g", 0.1, "0.1"},
      {"%10.4f", 3.14159, "    3.1416"}, {"%g", -0.0, "-0"},           {"%.3e", 12345.678, "1.235e+04"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.format, c.value), c.expected) << c.format;
  // Ten significant digits of 2/3 round the trailing sixes up to 0.6666666667.
  EXPECT_EQ(formatGeneral(2.0 / 3.0, 10), "0.6666666667");
  EXPECT_EQ(formatInt("%5lld", 42), "   42");
}

TEST_F(NumberFormat, RoundTripReadsBackExactly) {
  // Includes the subnormal 1e-310 and DBL_MAX; each text must parse back to the same value.
  const double values[] = {0.1, 1.0 / 3.0, 1e-310, 1.7976931348623157e308, -2.5, 0.0, 123456789.123456789};
  for (double v : values) {
    auto text = formatRoundTrip(v);
    auto back = parseNumber(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, v) << text;
  }
  EXPECT_EQ(formatRoundTrip(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_FALSE(isFiniteNumber(std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(NumberFormat, StrictParsing) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},  {"  -2e3 ", true, -2000.0}, {"+4", true, 4.0}, {"1,5", false, 0},
      {"", false, 0},      {"abc", false, 0},          {"1.5x", false, 0}, {"1e400", true, std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    auto v = parseNumber(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok && v) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  EXPECT_EQ(parseInteger(" 17 ").value_or(-1), 17);
  EXPECT_FALSE(parseInteger("17.5").has_value());
  // 99999999999999999999 is about 1e20, beyond the 64-bit range of about 9.22e18, so it is
  // rejected instead of wrapped.
  EXPECT_FALSE(parseInteger("99999999999999999999").has_value());
}

TEST_F(NumberFormat, StreamsWithClassicLocaleRoundTrip) {
  std::ostringstream out;
  // Both streams use the classic locale, so '.' is written and read despite the fixture's locale.
  useClassicLocale(out);
  useRoundTripPrecision(out);
  out << 0.1 << ' ' << 1.0 / 3.0;
  std::istringstream in(out.str());
  useClassicLocale(in);
  double a = 0, b = 0;
  in >> a >> b;
  EXPECT_EQ(a, 0.1);
  EXPECT_EQ(b, 1.0 / 3.0);
}

// The expected text of formatShortest, found another way: the fewest digits d whose correctly
// rounded text ("%.<d-1>e") reads back as the value, that decimal taken as a long double (exact
// far beyond the digits at stake) and written by printf as "%.<max(d, minimum)>Lg". Non-finite
// values as printf writes them.
template <typename T>
std::string expectedShortest(T value, int minimum) {
  char text[64];
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
  }
  // "%.*e" with digits-1 decimals gives digits significant digits. For 0.1, one digit gives
  // "1e-01", which reads back as 0.1, so the loop stops at 1. For a double the loop ends by 17
  // digits, and for a float by 9.
  int digits = 1;
  for (;; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    // A float is read with strtof so that it is rounded once, straight to float, and not first to
    // double.
    const T back = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text, nullptr)) : static_cast<T>(std::strtod(text, nullptr));
    if (back == value) break;
  }
  const long double decimal = std::strtold(text, nullptr);
  // For 0.1 with minimum 10 this prints "%.10Lg", which drops trailing zeros and gives "0.1".
  std::snprintf(text, sizeof text, "%.*Lg", std::max(digits, minimum), decimal);
  return text;
}

// formatShortest against that reference: random bit patterns, short decimals, ties at the eleventh
// digit, powers of ten and their neighbours, the edges of double range; and every text reads back
// as the value, to the bit.
TEST(FormatShortest, WritesTheShortestTextThatReadsBackInGeneralForm) {
  // Values such as 9.99999999995e-11 round up to the next power of ten at ten digits, which moves
  // the point to where %g changes form.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1e-10, 1e-11, 9.99999999995e-11, 1e15, 1e15 - 0.5,
                                9.9999999995e14, 12345678905.0, 12345678915.0, 9999999999.5, 9999999998.5,
                                0.00012345678905, 1e-5, 1e-4, 9.9999999995e-5, 123456.78905, 1e9, 1e10,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::nan(""), 5e-324, 1e300, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), 1e9 + 0.5, 1e12 + 4096};
  // Each power from 1e-11 to 1e22, one ulp below and above it, and the value that rounds up to it
  // at ten digits.
  for (int k = -11; k <= 22; ++k) {
    const double power = std::pow(10.0, k);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e300));
    values.push_back(power * 9.9999999995);
  }
  std::mt19937_64 random(23);
  for (int i = 0; i < 50000; ++i) {
    // Sign and mantissa bits stay random, while the biased exponent is forced into 990..1079, that
    // is 2^-33 to 2^56. Magnitudes run from about 1.2e-10 to 7.2e16, where "%g" switches between
    // fixed and exponent form.
    const std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFFULL) | (static_cast<std::uint64_t>(990 + random() % 90) << 52);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // Fully random bits also give NaNs, infinities and subnormals.
    const std::uint64_t any = random();
    std::memcpy(&v, &any, sizeof v);
    values.push_back(v);
    // An integer below 1e11 divided by up to 1e19 gives short decimals.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 100000000000ULL)) / std::pow(10.0, random() % 20));
    values.push_back(static_cast<double>(random() % 10000000000000ULL) * 10.0 + 5.0);  // ties at the eleventh digit
  }
  // Every failure counts, but only the first ten are reported, to keep the output readable.
  int wrong = 0;
  for (const double v : values) {
    // Eight spare bytes let an overlong text be caught by the size check rather than go unseen.
    char actual[kShortestTextRoom + 8];
    char* const end = formatShortest(actual, v);
    const std::string written(actual, end);
    // A minimum of 10 matches the "%.10g" layout the texts must keep.
    const std::string expected = expectedShortest(v, 10);
    if (written != expected && ++wrong <= 10) ADD_FAILURE() << expected << " written as " << written;
    if (written.size() > static_cast<std::size_t>(kShortestTextRoom) && ++wrong <= 10) ADD_FAILURE() << written;
    if (std::isfinite(v)) {
      double back = 0;
      // from_chars must use every written character. memcmp compares bits, so 0.0 against -0.0
      // counts as wrong.
      const auto read = std::from_chars(actual, end, back);
      if ((read.ptr != end || std::memcmp(&back, &v, sizeof v) != 0) && ++wrong <= 10) ADD_FAILURE() << written;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The general form of "%g": the digits a value needs, laid out as at least ten digits lay them out,
// so that values ten digits hold keep the text they had at ten digits.
TEST(FormatShortest, KeepsTheTenDigitTextOfValuesThatTenDigitsHold) {
  struct Case {
    double value;
    const char* text;
  };
  // 9999999999 fits ten digits in fixed form, while 1e10 has exponent 10, not below precision 10,
  // so it is written in exponent form. 1e-5 has exponent -5, below -4. 1e9+0.5 needs 11 digits and
  // stays fixed; 1.2345678901234568e+17 needs 17 and has exponent 17, so it is written in exponent
  // form.
  const Case cases[] = {{0.5, "0.5"},
                        {1e-90, "1e-90"},
                        {1e6, "1000000"},
                        {9999999999.0, "9999999999"},
                        {1e10, "1e+10"},
                        {1e-4, "0.0001"},
                        {1e-5, "1e-05"},
                        {-0.0, "-0"},
                        {1e9 + 0.5, "1000000000.5"},
                        {1e12 + 4096, "1000000004096"},
                        {0.1 + 0.2, "0.30000000000000004"},
                        {1.0 / 3.0, "0.3333333333333333"},
                        {123456789012345678.0, "1.2345678901234568e+17"},
                        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                        {5e-324, "5e-324"}};
  for (const Case& c : cases) {
    char text[kShortestTextRoom];
    EXPECT_EQ(std::string(text, formatShortest(text, c.value)), c.text);
  }
}

// Single-precision values: the shortest text that reads back as the float, at least six digits.
TEST(FormatShortest, WritesTheShortestTextOfAFloat) {
  // The minimum of 6 matches plain "%g". 0.123456789f needs eight digits, giving "0.12345679".
  std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.8f, 0.3f, -0.123456789f, 1e-5f, 1e-4f, 1e6f, 1e7f,
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
  std::mt19937 random(7);
  for (int i = 0; i < 50000; ++i) {
    const std::uint32_t bits = random();
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Non-finite bit patterns are dropped, so this test checks only finite floats.
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random));
  }
  int wrong = 0;
  for (const float v : values) {
    char actual[kShortestTextRoom];
    char* const end = formatShortestFloat(actual, v);
    const std::string written(actual, end);
    const std::string expected = expectedShortest(v, 6);
    float back = 0;
    std::from_chars(actual, end, back);
    if ((written != expected || std::memcmp(&back, &v, sizeof v) != 0) && ++wrong <= 10)
      ADD_FAILURE() << expected << " written as " << written;
  }
  EXPECT_EQ(wrong, 0);
  char text[kShortestTextRoom];
  EXPECT_EQ(std::string(text, formatShortestFloat(text, 0.8f)), "0.8");
  EXPECT_EQ(std::string(text, formatShortestFloat(text, 0.123456789f)), "0.12345679");
}

// The largest doubles: at ten digits DBL_MAX rounds up to 1.797693135e+308, beyond the range of
// doubles, which no reader takes. Every text the program writes must read again, through the
// program's streams at any precision.
TEST(NumberStreams, TheLargestValuesReadAgain) {
  const double max = std::numeric_limits<double>::max();
  // The program's streams, at the precisions it uses and around them.
  struct StreamCase {
    int precision;
    bool scientific;
    double value;
    const char* text;
  };
  // At 10, 11 and 15 digits, correct rounding of DBL_MAX ends in a higher digit (…135, …349, …232)
  // than the text expected here. The same holds for 1.6e308 at one digit, which would round to
  // 2e+308. Smaller values such as 1.5 and 1e308 print as usual.
  const StreamCase streamCases[] = {{10, false, max, "1.797693134e+308"},
                                    {10, false, -max, "-1.797693134e+308"},
                                    {6, false, max, "1.79769e+308"},
                                    {15, false, max, "1.79769313486231e+308"},
                                    {11, false, max, "1.7976931348e+308"},
                                    {17, false, max, "1.7976931348623157e+308"},
                                    {1, false, 1.6e308, "1e+308"},
                                    {9, true, max, "1.797693134e+308"},
                                    {10, false, 1e308, "1e+308"},
                                    {10, false, 1.5, "1.5"}};
  for (const StreamCase& c : streamCases) {
    std::ostringstream out;
    useClassicLocale(out);
    out.precision(c.precision);
    if (c.scientific) out << std::scientific;
    out << c.value;
    EXPECT_EQ(out.str(), c.text) << c.precision;
    std::istringstream in(out.str());
    useClassicLocale(in);
    double back = 0.0;
    // Extraction must succeed for every text, which an out-of-range value would not.
    EXPECT_TRUE(in >> back) << out.str();
  }
}

// extractNumber against the classic-locale stream's own extraction, number after number: the same
// values (to the bit, also on failures), the same states and the same text left unread.
std::string compareWithTheStream(const std::string& text) {
  std::istringstream expected(text), actual(text);
  useClassicLocale(expected);
  useClassicLocale(actual);
  std::ostringstream differences;
  for (int k = 0; k < 12; ++k) {
    // Both start at -7.25, so what a failed extraction leaves in the value must match too, bit for
    // bit.
    double a = -7.25, b = -7.25;
    expected >> a;
    extractNumber(actual, b);
    if (std::memcmp(&a, &b, sizeof a) != 0) differences << "value " << k << ": " << a << " / " << b << "; ";
    if (expected.rdstate() != actual.rdstate()) differences << "state " << k << "; ";
    // At most twelve numbers per text; the loop stops after the first failure.
    if (!expected || !actual) break;
  }
  expected.clear();
  actual.clear();
  // Reading the rest through the buffer shows how many characters each side consumed.
  const std::string restExpected{std::istreambuf_iterator<char>(expected), {}};
  const std::string restActual{std::istreambuf_iterator<char>(actual), {}};
  if (restExpected != restActual) differences << "rest '" << restExpected << "' / '" << restActual << "'";
  return differences.str();
}

TEST(ReadNumber, TakesWhatTheStreamTakes) {
  // The texts cover lone signs and dots, incomplete exponents, hex and inf/nan forms, values at
  // and beyond the double range, and decimals longer than a double holds.
  const std::vector<std::string> texts = {
      "", " ", "\n\t ", "0", "-0", "+0", "1", "-1", "+1", "1.5 2.5\n3", "  42  ", ".5", "5.", ".", "-.", "+.",
      "-", "+", "--1", "+-1", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1ex", "e5", ".e5", "0e5",
      "00012.50", "000", "0.000", "1.2.3", "1e5.3", "1e5e6", "12abc", "abc", "0x1p3", "inf", "nan", "-inf",
      "1e308", "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "-1e400", "1e-300", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "-1e-400",
      "0.1234567890123456789012345678901234567890123456789", std::string(400, '9'), "1" + std::string(320, '0'),
      "0." + std::string(330, '0') + "1", "3\r\n4\r\n", "1,5", "1 x 2", "\v\f7", "9007199254740993",
      "1.00000000000000011102230246251565404236316680908203125", "1.00000000000000011102230246251565404236316680908203124",
  };
  for (const std::string& text : texts) EXPECT_EQ(compareWithTheStream(text), "") << "'" << text << "'";
  // Soups of the characters that matter.
  std::mt19937 random(17);
  // Zeros and dots appear more than once in the alphabet, so texts come out close to numbers;
  // lengths run from 0 to 23.
  const std::string alphabet = "0123456789000+-..eE \n\tx";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    // ASSERT stops at the first text that differs, so a systematic mismatch is reported once.
    ASSERT_EQ(compareWithTheStream(text), "") << "'" << text << "'";
  }
}

}  // namespace
}  // namespace pyxtar
