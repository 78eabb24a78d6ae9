/*
 * Turns a time choice into selection names of the form name[time] or name[max], and parses typed
 * times. The dialog checks its entries with the same readTimeText and rangeTimes, so the times it
 * accepts are the times named here. Each time is printed with the fewest digits, from 15 to 17,
 * that read back close enough to the value.
 */
#include "gui/spop/selection_names.h"

#include "platform/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pyxtar {

std::optional<double> readTimeText(std::string_view text) {
  // Leading blanks are skipped and one sign is taken by hand before from_chars reads the rest; "
  // -2.5s" gives -2.5 and "--1" gives none.
  std::size_t start = text.find_first_not_of(" \t\r\n\f\v");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return negative ? -value : value;
}

std::vector<double> rangeTimes(double lower, double upper, double step) {
  std::vector<double> times;
  if (!(lower < upper) || !(step > 0.0)) return times;
  // Upper itself is excluded, with a margin of a billionth of a step: lower 0, upper 1 and step
  // 0.25 give 0, 0.25, 0.5 and 0.75.
  const double limit = upper - 1e-9 * step;
  // The loop yields at most kMaxRangeTimes + 1 times, one more than allowed, so callers can spot
  // an overlong range by its size.
  for (int k = 0; k <= kMaxRangeTimes; ++k) {
    const double t = lower + k * step;
    if (!(t < limit)) break;
    times.push_back(t);
  }
  return times;
}

namespace {

// The gap from |x| to the next double up.
double unitInLastPlace(double x) {
  x = std::fabs(x);
  return std::nextafter(x, std::numeric_limits<double>::infinity()) - x;
}

// "name[t]" with the fewest digits from 15 whose number reads back within `slack` of t.
std::string nameWithin(std::string_view name, double time, double slack) {
  std::string text;
  for (int digits = 15; digits <= 17; ++digits) {
    text = formatNumber(("%." + std::to_string(digits) + "g").c_str(), time);
    const std::optional<double> back = parseNumber(text);
    // With slack 0 only the exact double passes; if no digit count passes, the 17-digit text is
    // kept.
    if (back && std::fabs(*back - time) <= slack) break;
  }
  return std::string(name) + "[" + text + "]";
}

}  // namespace

std::string exactTimeName(std::string_view name, double time) { return nameWithin(name, time, 0.0); }

std::string timeName(std::string_view name, double lower, double step, int k) {
  const double product = k * step;
  const double time = lower + product;
  if (k == 0) return exactTimeName(name, time);
  // The bounds were typed as decimals: t may stand off the decimal meant by the rounding of lower
  // and of the step (k times over), then of the product and of the sum.
  const double slack = 0.5 * (unitInLastPlace(lower) + k * unitInLastPlace(step) +
                              unitInLastPlace(product) + unitInLastPlace(time));
  // For lower 0, step 0.1 and k 3, t is 0.30000000000000004 and slack is about 7.6e-17; "0.3"
  // reads back 5.6e-17 away, so the name is name[0.3].
  return nameWithin(name, time, slack);
}

std::vector<std::string> selectionNames(std::string_view name, bool carriesTime,
                                        const VariableChoice& choice) {
  if (!carriesTime) return {std::string(name)};
  switch (choice.timeChoice) {
    case kTimeMaximum:
      return {std::string(name) + "[max]"};
    case kTimeSingle:
      return {exactTimeName(name, choice.time)};
    case kTimeRange: {
      std::vector<std::string> names;
      const std::vector<double> times = rangeTimes(choice.lower, choice.upper, choice.step);
      // A range over the cap yields no names at all, not a shortened list.
      if (static_cast<int>(times.size()) > kMaxRangeTimes) return names;
      for (std::size_t k = 0; k < times.size(); ++k)
        names.push_back(timeName(name, choice.lower, choice.step, static_cast<int>(k)));
      return names;
    }
    default:
      return {};
  }
}

std::string expressionReference(std::string_view name, bool carriesTime, double time) {
  return carriesTime ? exactTimeName(name, time) : std::string(name);
}

}  // namespace pyxtar
