// Import of an external samples file into a pre-processor section:
//   N (samples) / K (factors) / K name lines / N rows of K numbers.
#include <cmath>
#include <fstream>

#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// A count line: digits only (no blank, sign, letter or punctuation), at least 1.
bool readCount(std::istream& in, long long& count) {
  std::string line;
  if (!readLineBounded(in, line, 255) || in.fail() || line.empty()) return false;
  for (char c : line)
    if (c < '0' || c > '9') return false;
  const auto value = parseInteger(line);
  if (!value || *value < 1 || *value > 2147483647LL) return false;
  count = *value;
  return true;
}

}  // namespace

int PrepConfiguration::readExternalSamples(const std::string& path) {
  PlainFileStream in = openPlainFile(path);
  method_.reset();
  if (!in) return 0;
  useClassicLocale(in);
  long long rows = 0, columns = 0;
  if (!readCount(in, rows) || !readCount(in, columns)) return 0;
  if (columns > SampleValues::kMaxColumns) return 0;
  for (long long c = 0; c < columns; ++c) {
    std::string line;
    if (!readLineBounded(in, line, 255) || in.fail()) return 0;
    const std::string word(firstWord(line));
    // A name the factor file could not read back (too long, punctuation) is refused here.
    std::unique_ptr<Factor> factor = createFactor("Dummy");
    if (!factor || !factor->setName(word)) return 0;
    factors_->addFactor(std::move(factor), std::make_unique<CorrelationNode>(word, 0, 0.0));
  }
  if (in.fail()) return 0;
  sampleFileName_ = path;
  auto method = std::make_unique<RandomSampling>();
  method->setExecutions(static_cast<int>(rows));
  method_ = std::move(method);
  if (!samples_->allocate(static_cast<int>(columns))) return 0;
  std::vector<double> line(static_cast<size_t>(columns));
  for (long long r = 0; r < rows; ++r) {
    for (long long c = 0; c < columns; ++c) {
      extractNumber(in, line[c]);
      if (in.fail() || !std::isfinite(line[c])) return 0;
    }
    if (!samples_->appendLine(line.data())) return 0;
  }
  statistics_ = std::make_unique<SampleStatistics>(*samples_);
  samplesFixed_ = 1;
  return 1;
}

}  // namespace pyxtar
