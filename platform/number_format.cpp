#include "platform/number_format.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <istream>
#include <limits>
#include <locale>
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
  stream.imbue(std::locale::classic());
  return stream;
}

std::ios_base& useRoundTripPrecision(std::ios_base& stream) {
  stream.precision(std::numeric_limits<double>::max_digits10);
  stream.unsetf(std::ios_base::floatfield);
  return stream;
}

}  // namespace pyxtar
