#pragma once
// The names that adding an output variable puts into the post-processor's selection or into the
// expression being composed, and the reading of the times the user types. No Qt here: the
// variable dialog and its controller use these, and tests drive them directly.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

// The time choices of the variable dialog's selector.
enum TimeChoice { kTimeMaximum = 0, kTimeSingle = 1, kTimeRange = 2 };

// A range of times never yields more names than this; the dialog refuses larger ranges.
inline constexpr int kMaxRangeTimes = 10000;

// A time as the user typed or picked it: a number at the start of the text (leading blanks
// allowed, what follows the number ignored), always read with "." as the decimal point. None when
// the text does not begin with a number.
std::optional<double> readTimeText(std::string_view text);

// The times of a range: lower, lower + step, lower + 2 step, ... each computed from lower (no
// summing), below upper (a time within a billionth of a step of upper counts as upper and is not
// taken). Empty when lower >= upper or step is not positive; at most kMaxRangeTimes + 1 times
// (more than kMaxRangeTimes tells the range is too fine).
std::vector<double> rangeTimes(double lower, double upper, double step);

// "name[t]" naming exactly the time t: 15 significant digits when they read back as t (a name
// stored by earlier versions stays the same), else 16 or 17. A time picked from the times of the
// runs names that time and no neighbour of it.
std::string exactTimeName(std::string_view name, double time);
// "name[t]" for time k of a range from `lower` by `step` (t = lower + k step, as rangeTimes gives
// it): 15 significant digits when they read back within the rounding that t carries (the halves of
// a unit in the last place of lower, of k times the step's and of the products and the sum), else
// 16 or 17; so 0 + 3 x 0.3 names 0.9, and a range named from a lower bound of 17 digits names its
// first time as exactly as a single time does (exactTimeName).
std::string timeName(std::string_view name, double lower, double step, int k);

// What the variable dialog chose for one output.
struct VariableChoice {
  int timeChoice = kTimeSingle;  // TimeChoice
  double time = 0.0;             // kTimeSingle
  double lower = 0.0, upper = 0.0, step = 0.0;  // kTimeRange
};

// The names that "add" puts into the selection for output `name`: the plain name when the outputs
// carry no time; otherwise "name[max]", the exact "name[t]" of the single time, or one "name[t]"
// per time of the range.
std::vector<std::string> selectionNames(std::string_view name, bool carriesTime,
                                        const VariableChoice& choice);

// The text that sends output `name` into the expression: the exact "name[t]", or the plain name
// when the outputs carry no time.
std::string expressionReference(std::string_view name, bool carriesTime, double time);

}  // namespace pyxtar
