// Import of an external samples file into a pre-processor section:
//   N (samples) / K (factors) / K name lines / N rows of K numbers.
// A refused file leaves its reason in the error text: what was expected, what was found, where.
#include <cmath>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// A text of the file quoted for a message, cut when long.
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() > kShown) return "\"" + std::string(text.substr(0, kShown)) + "...\"";
  return "\"" + std::string(text) + "\"";
}

std::string lineText(long long line) { return "line " + std::to_string(line); }

// "1 sample", "3 samples".
std::string counted(long long count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A count line: digits only (no blank, sign, letter or punctuation), at least 1.
bool readCount(std::istream& in, int line, const char* what, long long& count, std::string& error) {
  const std::string expected =
      std::string("the number of ") + what + " (a whole number of at least 1, digits only)";
  std::string text;
  if (!readLineBounded(in, text, 255) || in.fail()) {
    error = "The file ends before " + lineText(line) + ", where " + expected + " was expected";
    return false;
  }
  bool digits = !text.empty();
  for (char c : text)
    if (c < '0' || c > '9') digits = false;
  const std::optional<long long> value = digits ? parseInteger(text) : std::nullopt;
  if (!value || *value < 1 || *value > 2147483647LL) {
    error = "Line " + std::to_string(line) + " holds " + quoted(text) + " where " + expected +
            " was expected";
    return false;
  }
  count = *value;
  return true;
}

// Whether the file begins as a sample file of the program's own: the fixed flag (0 or 1), the
// line and column counts and the ordering (0 or 1), one to a line.
bool looksLikeSampleFile(const std::string& path) {
  PlainFileStream in = openPlainFile(path);
  if (!in) return false;
  long long head[4] = {-1, -1, -1, -1};
  for (long long& value : head) {
    std::string line;
    if (!readLineBounded(in, line, 255)) return false;
    const std::optional<long long> number = parseInteger(line);
    if (!number) return false;
    value = *number;
  }
  return (head[0] == 0 || head[0] == 1) && head[1] >= 0 && head[2] >= 0 &&
         (head[3] == 0 || head[3] == 1);
}

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

int PrepConfiguration::readExternalSamples(const std::string& path) {
  // A sample file of the program's own chosen by mistake is named as such.
  const auto refuse = [&](const std::string& reason) {
    errorText_ = looksLikeSampleFile(path)
                     ? "The file is a sample file saved by Pyxtar, not an external samples file: "
                       "load it as a saved sample file"
                     : reason;
    return 0;
  };
  PlainFileStream in = openPlainFile(path);
  method_.reset();
  if (!in) {
    errorText_ = "The file cannot be opened for reading: " + path;
    return 0;
  }
  useClassicLocale(in);
  long long rows = 0, columns = 0;
  std::string error;
  if (!readCount(in, 1, "samples", rows, error) || !readCount(in, 2, "factors", columns, error))
    return refuse(error);
  if (columns > SampleValues::kMaxColumns)
    return refuse("Line 2 gives " + std::to_string(columns) + " factors: at most " +
                  std::to_string(SampleValues::kMaxColumns) + " can be imported");
  long long lineNumber = 2;
  for (long long c = 0; c < columns; ++c) {
    std::string line;
    ++lineNumber;
    if (!readLineBounded(in, line, 255) || in.fail())
      return refuse("The file ends before " + lineText(lineNumber) + ", where the name of factor " +
                    std::to_string(c + 1) + " of " + std::to_string(columns) + " was expected");
    const std::string word(firstWord(line));
    // A name the factor file could not read back (too long, punctuation) is refused here.
    std::unique_ptr<Factor> factor = createFactor("Dummy");
    if (!factor || !factor->setName(word))
      return refuse("Line " + std::to_string(lineNumber) + " holds " + quoted(line) +
                    " where the name of factor " + std::to_string(c + 1) +
                    " was expected: a name begins with a letter and holds at most " +
                    std::to_string(kMaxFactorNameLength) +
                    " characters, without blanks or punctuation");
    factors_->addFactor(std::move(factor), std::make_unique<CorrelationNode>(word, 0, 0.0));
  }
  sampleFileName_ = path;
  auto method = std::make_unique<RandomSampling>();
  method->setExecutions(static_cast<int>(rows));
  method_ = std::move(method);
  if (!samples_->allocate(static_cast<int>(columns)))
    return refuse("The samples cannot be stored: " + samples_->getErrorText());

  // The values: white space between them, line breaks anywhere, nothing but white space after
  // the last one. A header that does not fit the values (a name forgotten, a count mistyped)
  // would pair every value with another factor and sample.
  const long long expected = rows * columns;
  const std::string shape = counted(rows, "sample") + " of " + counted(columns, "factor");
  std::vector<double> row(static_cast<size_t>(columns));
  long long read = 0;
  std::string text;
  while (readLine(in, text)) {
    ++lineNumber;
    for (std::size_t i = 0; i < text.size();) {
      while (i < text.size() && isWhiteSpace(text[i])) ++i;
      if (i >= text.size()) break;
      std::size_t end = i;
      while (end < text.size() && !isWhiteSpace(text[end])) ++end;
      const std::string_view token(text.data() + i, end - i);
      i = end;
      if (read >= expected)
        return refuse("Line " + std::to_string(lineNumber) + " holds " + quoted(token) +
                      " after the " + counted(expected, "number") + " of " + shape +
                      " that lines 1 and 2 announce: the header does not fit the values");
      const long long sample = read / columns, column = read % columns;
      const std::optional<double> value = parseNumber(token);
      if (!value || !std::isfinite(*value))
        return refuse("Line " + std::to_string(lineNumber) + " holds " + quoted(token) +
                      " where a finite number was expected (sample " + std::to_string(sample + 1) +
                      ", factor " + factors_->getFactor(static_cast<int>(column))->getName() + ")");
      row[static_cast<size_t>(column)] = *value;
      ++read;
      if (column + 1 == columns && !samples_->appendLine(row.data()))
        return refuse("The samples cannot be stored: " + samples_->getErrorText());
    }
  }
  if (in.bad()) return refuse("The file could not be read to its end");
  if (read < expected)
    return refuse("The file ends after " + counted(read, "number") + ", where " + shape +
                  " need " + std::to_string(expected));
  statistics_ = std::make_unique<SampleStatistics>(*samples_);
  samplesFixed_ = 1;
  return 1;
}

}  // namespace pyxtar
