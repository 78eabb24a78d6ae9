#include "platform/number_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <istream>
#include <limits>
#include <locale>
#include <memory>
#include <locale.h>
#include <string>

#include "platform/text_lines.h"

namespace pyxtar {

namespace {

// A C locale object made once; uselocale switches the calling thread to it for one call.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(cLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

template <typename T>
std::string formatWith(const char* format, T value) {
  ScopedCLocale guard;
  char small[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, value);
#pragma GCC diagnostic pop
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace

std::string formatNumber(const char* format, double value) { return formatWith(format, value); }

std::string formatInt(const char* format, long long value) { return formatWith(format, value); }

std::string formatRoundTrip(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

namespace {

// A finite value whose text at `digits` significant digits would round past the largest double
// (DBL_MAX is 1.7976931348623157e308: at ten digits it rounds up to 1.797693135e308, which no
// reader takes) is written as the largest text of that many digits that is still a double:
// DBL_MAX's digits cut off (1.797693134e308). The change is less than one unit of the last digit
// written, as large as the rounding itself; readers keep refusing numbers beyond the range.
double withinWrittenRange(double value, int digits) {
  if (!(std::fabs(value) > 1e308) || !std::isfinite(value) || digits >= 17) return value;
  if (digits < 1) digits = 1;
  char text[40];
  char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, digits - 1).ptr;
  double back = 0.0;
  if (std::from_chars(text, end, back).ec == std::errc()) return value;  // reads again as it is
  // "d.ddd...e+308" of DBL_MAX with its digits cut off after `digits`.
  end = std::to_chars(text, text + sizeof text, std::numeric_limits<double>::max(), std::chars_format::scientific, 20).ptr;
  const std::string cut = std::string(text, text + (digits == 1 ? 1 : digits + 1)) + "e308";
  double largest = 0.0;
  std::from_chars(cut.data(), cut.data() + cut.size(), largest);
  return std::copysign(largest, value);
}

// Doubles written by the program's streams: the classic locale's form, and never a text beyond
// the range of doubles (see withinWrittenRange).
class InRangeNumPut : public std::num_put<char> {
 public:
  ~InRangeNumPut() override = default;

 protected:
  iter_type do_put(iter_type out, std::ios_base& stream, char fill, double value) const override {
    if (std::fabs(value) > 1e308) value = withinWrittenRange(value, significantDigits(stream));
    return std::num_put<char>::do_put(out, stream, fill, value);
  }

 private:
  // The significant digits the stream writes; 17 (every double as it is) in fixed and hexadecimal
  // notation, which never round past the range.
  static int significantDigits(const std::ios_base& stream) {
    const std::ios_base::fmtflags field = stream.flags() & std::ios_base::floatfield;
    const std::streamsize precision = stream.precision();
    if (field == std::ios_base::scientific) return precision < 0 ? 7 : static_cast<int>(std::min<std::streamsize>(precision, 40)) + 1;
    if (field != std::ios_base::fmtflags{}) return 17;
    if (precision < 0) return 6;
    return precision == 0 ? 1 : static_cast<int>(std::min<std::streamsize>(precision, 40));
  }
};

// Lays out a text of std::to_chars in scientific form with the shortest digits ("-d.ddde+XX") in
// the general form of formatShortest.
char* generalFromScientific(char* first, const char* text, const char* end, int minimumDigits) {
  char* out = first;
  if (*text == '-') {
    *out++ = '-';
    ++text;
  }
  if (*text < '0' || *text > '9') return std::copy(text, end, out);  // inf, nan
  // The digits: text[0], then those after the point up to the exponent mark (none for a single
  // digit); the exponent: its sign and two or three digits at the end.
  const char* mark = end[-4] == 'e' ? end - 4 : end - 5;
  int exponent = 0;
  for (const char* p = mark + 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  if (mark[1] == '-') exponent = -exponent;
  const int fraction = text[1] == '.' ? static_cast<int>(mark - text) - 2 : 0;  // digits after the first
  if (exponent < -4 || (exponent > fraction && exponent >= minimumDigits)) return std::copy(text, end, out);
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = 1; i < -exponent; ++i) *out++ = '0';
    *out++ = text[0];
    std::memcpy(out, text + 2, static_cast<std::size_t>(fraction));
    return out + fraction;
  }
  *out++ = text[0];
  if (exponent >= fraction) {  // a whole number
    std::memcpy(out, text + 2, static_cast<std::size_t>(fraction));
    out += fraction;
    for (int i = fraction; i < exponent; ++i) *out++ = '0';
    return out;
  }
  std::memcpy(out, text + 2, static_cast<std::size_t>(exponent));
  out += exponent;
  *out++ = '.';
  std::memcpy(out, text + 2 + exponent, static_cast<std::size_t>(fraction - exponent));
  return out + fraction - exponent;
}

}  // namespace

char* formatShortest(char* first, double value, int minimumDigits) {
  char text[kShortestTextRoom + 8];
  const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  return generalFromScientific(first, text, end, minimumDigits);
}

char* formatShortestFloat(char* first, float value, int minimumDigits) {
  char text[kShortestTextRoom + 8];
  const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  return generalFromScientific(first, text, end, minimumDigits);
}

std::string formatGeneral(double value, int precision) {
  if (precision <= 0) precision = 6;
  const std::string format = "%." + std::to_string(precision) + "g";
  return formatNumber(format.c_str(), value);
}

bool isFiniteNumber(double value) { return std::isfinite(value); }

std::optional<double> parseNumber(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow saturates to infinity and underflow to zero, as strtod does.
    std::string copy(text);
    ScopedCLocale guard;
    value = std::strtod(copy.c_str(), nullptr);
    return value;
  }
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<long long> parseInteger(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::istream& extractNumber(std::istream& in, double& value) {
  // White space as the stream skips it; a stream that is not good, or ends, fails here.
  const std::istream::sentry sentry(in);
  if (!sentry) return in;
  // The characters the stream's number parser takes: a sign, digits with one decimal point, and an
  // exponent ("e", an optional sign, digits) once a digit was seen; leading zeros count as one.
  std::streambuf* buffer = in.rdbuf();
  constexpr int kEnd = std::char_traits<char>::eof();
  thread_local std::string token;
  token.clear();
  int c = buffer->sgetc();
  if (c == '+' || c == '-') {
    token += static_cast<char>(c);
    c = buffer->snextc();
  }
  bool mantissa = false, point = false, exponent = false;
  for (; c == '0'; c = buffer->snextc()) {
    if (!mantissa) token += '0';
    mantissa = true;
  }
  while (c != kEnd) {
    if (c == '.' && !point && !exponent) {
      token += '.';
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      token += 'e';
      exponent = true;
      c = buffer->snextc();
      if (c == kEnd) break;
      if (c != '+' && c != '-') continue;
      token += static_cast<char>(c);
    } else if (c >= '0' && c <= '9') {
      token += static_cast<char>(c);
      mantissa = true;
    } else {
      break;
    }
    c = buffer->snextc();
  }
  std::ios_base::iostate state = c == kEnd ? std::ios_base::eofbit : std::ios_base::goodbit;
  // The conversion: the whole text must be the number; beyond the range of doubles the stream
  // answers the largest finite value and fails, below it the rounded value (maybe 0) stands.
  const char* first = token.data() + (!token.empty() && token[0] == '+' ? 1 : 0);
  const char* last = token.data() + token.size();
  const std::from_chars_result result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) {
    char* end = nullptr;
    {
      ScopedCLocale guard;
      value = std::strtod(token.c_str(), &end);
    }
    if (end == token.c_str() || *end != '\0') {
      value = 0.0;
      state |= std::ios_base::failbit;
    } else if (std::isinf(value)) {
      value = value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
      state |= std::ios_base::failbit;
    }
  }
  if (state != std::ios_base::goodbit) in.setstate(state);
  return in;
}

std::ios_base& useClassicLocale(std::ios_base& stream) {
  // The locale owns the facet once it is made; a locale that cannot get its memory leaves the
  // facet to be freed here (it took no reference to it yet).
  static const std::locale kProgramLocale = [] {
    auto facet = std::make_unique<InRangeNumPut>();
    std::locale locale(std::locale::classic(), facet.get());
    facet.release();
    return locale;
  }();
  // The stream's own imbue: it also renews the number facets the stream keeps at hand (the base
  // class's imbue changes only the locale it reports).
  if (auto* ios = dynamic_cast<std::basic_ios<char>*>(&stream)) {
    ios->imbue(kProgramLocale);
  } else {
    stream.imbue(kProgramLocale);
  }
  return stream;
}

std::ios_base& useRoundTripPrecision(std::ios_base& stream) {
  stream.precision(std::numeric_limits<double>::max_digits10);
  stream.unsetf(std::ios_base::floatfield);
  return stream;
}

}  // namespace pyxtar
