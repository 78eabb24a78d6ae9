#include "study/model_output_file.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "numerics/program_names.h"
#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

bool isReplacedAscii(unsigned char c) {
  static constexpr std::string_view kSet = " /*-+()|!$&=?'^[]#@,;.:<>\\\"";
  return c < 0x80 && kSet.find(static_cast<char>(c)) != std::string_view::npos;
}

// Length of the valid UTF-8 sequence at `i` and its code point; 0 when the bytes are not one.
std::size_t utf8Sequence(std::string_view s, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  return length;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void tell(const ModelMessageFn& message, std::string_view title, const std::string& text) {
  if (message) message(title, text);
}

// What reading one value found.
enum class ValueRead { Number, NotANumber, Glued };

// The next value of the file: a white-space separated word that is a number as a whole. Model
// programs write a value that is not a finite number as "inf", "-Infinity", "nan", "NaN(...)" and
// the like, or as a number beyond the range of doubles: such a value is read as what it stands
// for, so that the run is refused naming it. A word that begins with a number and goes on without
// a blank ("1,5", "1.5D+03", "15%", "0x10", "1.#INF") is Glued: it is refused, never cut to the
// number it begins with. `word` receives the word.
ValueRead readValue(std::istream& in, double& value, std::string& word) {
  value = 0.0;
  word.clear();
  const std::istream::sentry sentry(in);  // skips white space; fails at the end of the file
  if (!sentry) return ValueRead::NotANumber;
  std::streambuf* buffer = in.rdbuf();
  constexpr int kEnd = std::char_traits<char>::eof();
  int c = buffer->sgetc();
  for (; c != kEnd && !std::isspace(c); c = buffer->snextc()) word += static_cast<char>(c);
  if (c == kEnd) in.setstate(std::ios::eofbit);
  if (const std::optional<double> number = parseNumber(word)) {
    value = *number;
    return ValueRead::Number;
  }
  // A number at the start of the word, and something glued to it?
  std::string_view text(word);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double prefix = 0.0;
  const std::from_chars_result start = std::from_chars(text.data(), text.data() + text.size(), prefix);
  const bool numberFirst = start.ptr != text.data() &&
                           (start.ec == std::errc() || start.ec == std::errc::result_out_of_range);
  in.setstate(std::ios::failbit);
  return numberFirst ? ValueRead::Glued : ValueRead::NotANumber;
}

// The reason a glued word refuses the file.
std::string gluedValue(const std::string& what, long long run, const std::string& word) {
  return "The " + what + " in " + runName(run) + " is not a number: \"" + word +
         "\" (a number is written with a decimal point, and a blank separates it from what "
         "follows)";
}

}  // namespace

std::string repairModelVariableName(std::string_view line) {
  const std::size_t end = line.find_first_of(" \t");
  const std::string_view name = line.substr(0, end);
  std::string repaired;
  repaired.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      repaired += isReplacedAscii(c) ? '_' : name[i];
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = utf8Sequence(name, i, code);
    if (length > 0) {
      if (code == 0xA3 || code == 0xE7) {
        repaired += '_';
      } else {
        repaired.append(name.substr(i, length));
      }
      i += length;
    } else {
      // Not UTF-8: a single byte of the Latin-1 code page.
      repaired += (c == 0xA3 || c == 0xE7) ? '_' : name[i];
      ++i;
    }
  }
  return repaired;
}

int readModelOutputFile(std::istream& in, RunResults& results, const ModelMessageFn& message) {
  if (!in || !results.isUsable()) return 0;
  useClassicLocale(in);

  long long variableCount = 0;
  if (!(in >> variableCount) || variableCount < 1) return 0;
  skipLine(in);

  std::vector<std::string> names;
  std::set<std::string> seen;
  std::string line;
  for (long long v = 0; v < variableCount; ++v) {
    if (!readLine(in, line)) return 0;
    const std::string_view original = std::string_view(line).substr(0, line.find_first_of(" \t"));
    if (original.empty()) return 0;
    if (isDigit(original.front())) {
      tell(message, "Error", "Incorrect model variable name: " + std::string(original));
      return 0;
    }
    std::string name = repairModelVariableName(original);
    // Every analysis reads the outputs through the expression language: a name it cannot read
    // ("débit") would make every one of them fail.
    if (!isIdentifier(name)) {
      tell(message, "Error",
           "Incorrect model variable name: " + std::string(original) +
               "\nA name holds only the letters A to Z and a to z, digits and \"_\"");
      return 0;
    }
    if (name != original) {
      tell(message, "Warning",
           "The model variable " + std::string(original) + " will be modified in " + name);
    }
    if (!seen.insert(name).second) {
      tell(message, "Error", "Duplicate model variable name: " + name);
      return 0;
    }
    names.push_back(std::move(name));
  }

  // The time line: the first word after the "=" decides.
  if (!readLine(in, line)) return 0;
  const std::size_t equals = line.find('=');
  const std::string_view answer =
      firstWord(equals == std::string::npos ? std::string_view(line)
                                            : std::string_view(line).substr(equals + 1));
  const bool timeData = answer == "yes";

  long long runCount = 0;
  if (!(in >> runCount) || runCount < 1) return 0;
  skipLine(in);

  const std::size_t width = names.size();
  results.setVariableNames(std::move(names));
  results.setTimeMode(timeData ? TimeMode::Reading : TimeMode::None);
  std::vector<double> values(width);
  const std::vector<std::string>& variables = results.variableNames();
  std::string word;
  // Reads the value of variable `v` (-1: the time) of run `r`; a glued word is named.
  const auto read = [&](long long r, int v, double& value) {
    const ValueRead got = readValue(in, value, word);
    if (got == ValueRead::Glued) {
      results.reportProblem(gluedValue(
          v < 0 ? std::string("time") : "value of " + variables[static_cast<std::size_t>(v)], r,
          word));
    }
    return got == ValueRead::Number;
  };

  if (!timeData) {
    for (long long r = 0; r < runCount; ++r) {
      for (std::size_t v = 0; v < width; ++v) {
        if (!read(r, static_cast<int>(v), values[v])) return 0;
      }
      skipLine(in);
      results.beginRun();
      if (!results.addTimePoint(0.0, values) || !results.problem().empty()) return 0;
    }
    return results.finish();
  }

  bool shared = true;
  std::vector<double> previousTimes;
  for (long long r = 0; r < runCount; ++r) {
    if (!readLine(in, line)) return 0;
    std::istringstream runLine(line);
    useClassicLocale(runLine);
    std::string word;
    long long index = -1;
    if (!(runLine >> word >> index) || index != r) return 0;
    long long timeCount = 0;
    if (!(in >> timeCount) || timeCount < 1) return 0;
    results.beginRun();
    for (long long t = 0; t < timeCount; ++t) {
      double time = 0.0;
      if (!read(r, -1, time)) return 0;
      for (std::size_t v = 0; v < width; ++v) {
        if (!read(r, static_cast<int>(v), values[v])) return 0;
      }
      skipLine(in);
      // Times that do not increase within a run are refused (see RunResults::problem).
      if (!results.addTimePoint(time, values) || !results.problem().empty()) return 0;
    }
    const std::vector<double>& times = results.runs().back().times;
    if (r > 0 && times != previousTimes) shared = false;
    previousTimes = times;
  }
  results.setTimeMode(shared ? TimeMode::Shared : TimeMode::Varying);
  return results.finish();
}

int readModelOutputFile(const std::string& path, RunResults& results,
                        const ModelMessageFn& message) {
  PlainFileStream in = openPlainFile(localPath(path));
  if (!in) return 0;
  return readModelOutputFile(in, results, message);
}

std::string localPath(std::string_view path) {
  std::string local(path);
  // A name that exists as written is this system's own (a "\" is an ordinary character here);
  // only a path that does not exist is read as one written with "\" separators.
  if (local.find('\\') == std::string::npos || ::access(local.c_str(), F_OK) == 0) return local;
  for (char& c : local) {
    if (c == '\\') c = '/';
  }
  return local;
}

}  // namespace pyxtar
