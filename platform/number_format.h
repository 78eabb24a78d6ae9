#pragma once
// Locale-independent number formatting and parsing. Every number the program writes or reads as
// text goes through these (or through streams imbued with the classic locale), so the decimal
// separator is always "." whatever LC_NUMERIC says.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace pyxtar {

// printf-style formatting of one double in the C locale, e.g. formatNumber("%g", x),
// formatNumber("%.15g", x), formatNumber("%10.4f", x). `format` must hold exactly one
// floating-point conversion.
std::string formatNumber(const char* format, double value);

// printf-style formatting of one integer in the C locale; `format` must hold exactly one
// conversion for a long long ("%lld", "%5lld").
std::string formatInt(const char* format, long long value);

// The shortest text that reads back as exactly `value` ("0.1", "1e+300", "-2.5").
// Non-finite values give "inf", "-inf" or "nan"; callers that must not write them check
// isFiniteNumber first.
std::string formatRoundTrip(double value);

// Writes at `first` the shortest text that reads back as exactly `value`, in the general form of
// "%g": the digits of the shortest text laid out as "%.Pg" lays them out, P being the larger of
// their count and `minimumDigits` (exponent form below 1e-4 and from 10^P up, no trailing zeros).
// A normal value that `minimumDigits` digits hold exactly keeps the text that "%.<minimumDigits>g"
// gives it ("0.5", "1e-90", "1000000"); the others take the digits they need ("1000000000.5",
// "0.12345678901234568"). Non-finite values give "inf", "-inf", "nan" or "-nan". Returns the end
// of the text; `first` must have room for kShortestTextRoom characters.
inline constexpr int kShortestTextRoom = 24;
char* formatShortest(char* first, double value, int minimumDigits = 10);
// The same for a single-precision value: the shortest text that reads back as that float.
char* formatShortestFloat(char* first, float value, int minimumDigits = 6);

// Like "%g" with the given number of significant digits (as a stream in general format does).
std::string formatGeneral(double value, int precision = 6);

// For program texts and files that must only hold finite numbers.
bool isFiniteNumber(double value);

// Strict parse of a whole text (blanks around it allowed) as a double in the C locale.
std::optional<double> parseNumber(std::string_view text);

// Strict parse of a whole text as a long integer.
std::optional<long long> parseInteger(std::string_view text);

// Reads one double from the stream exactly as `in >> value` does with the classic locale (the same
// characters taken, the same value, the same fail and end-of-file states), without the stream's
// per-number machinery: for long runs of numbers. On a failure `value` is 0, or the largest
// finite value of the sign for a number beyond the range of doubles, as the stream leaves it.
std::istream& extractNumber(std::istream& in, double& value);

// Imbues the classic locale into a stream, so stream extraction and insertion of numbers never
// depend on the global locale; returns the stream. Doubles written through it never take a text
// beyond the range of doubles: at the stream's precision a finite value that would round past the
// largest double is written as the largest text of that many digits below it.
std::ios_base& useClassicLocale(std::ios_base& stream);

// Sets a stream to round-trip precision for doubles (17 significant digits, general format).
std::ios_base& useRoundTripPrecision(std::ios_base& stream);

}  // namespace pyxtar
