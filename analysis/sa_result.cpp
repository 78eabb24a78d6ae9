/*
 * Provides what all sensitivity-analysis result classes share: copying, entry lookup, and the text
 * result block, plus factories that turn a sampling method code or a block kind into an empty
 * result. A class writes its block with writeFrameStart and then writeEntries. When reading, the
 * caller has already taken the kind line, and readCounts, readMarker and readEntries must run in
 * that order, as readFactorEntriesBlock does.
 */
#include "analysis/sa_result.h"

#include <istream>
#include <ostream>

#include "analysis/analysis_math.h"
#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "analysis/morris_result.h"
#include "analysis/sobol_result.h"
#include "analysis/standard_result.h"
#include "platform/number_format.h"
#include "platform/text_lines.h"

namespace pyxtar {

SaResult::SaResult() = default;

SaResult::SaResult(const SaResult& other)
    : outputCount_(other.outputCount_),
      factorCount_(other.factorCount_),
      entries_(other.entries_),
      computed_(other.entries_.empty() ? 0 : 1),
      kind_(other.kind_),
      errorText_(other.errorText_) {}

SaResult& SaResult::operator=(const SaResult& other) {
  if (this != &other) {
    outputCount_ = other.outputCount_;
    factorCount_ = other.factorCount_;
    entries_ = other.entries_;
    computed_ = other.entries_.empty() ? 0 : 1;
    kind_ = other.kind_;
    errorText_ = other.errorText_;
  }
  return *this;
}

void SaResult::writeFactorEntriesBlock(std::ostream& out) const {
  writeFrameStart(out);
  writeEntries(out, "\t \t");
}

void SaResult::readFactorEntriesBlock(std::istream& in, int valuesPerOutput) {
  // Clearing first means each early return below leaves a result that is empty and not computed.
  clear();
  if (!readCounts(in)) return;
  if (readMarker(in) != 1) return;
  // A block with "indexes = yes" and zero factors counts as computed with no entries.
  if (factorCount_ < 1) {
    computed_ = 1;
    return;
  }
  if (!readEntries(in, valuesPerOutput)) {
    // Clearing here also drops the entries that readEntries had already pushed before the
    // malformed one.
    clear();
    return;
  }
  computed_ = 1;
}

void SaResult::clearEntries() {
  entries_.clear();
  computed_ = 0;
}

int SaResult::fail(const std::string& text) {
  clear();
  errorText_ = text;
  return 0;
}

SaResult::SaResult(int outputCount, int factorCount) {
  setOutputCount(outputCount);
  setFactorCount(factorCount);
}

SaResult::~SaResult() = default;

const SaFactorEntry* SaResult::getEntry(int i) const {
  if (i < 0 || i >= getEntryCount()) return nullptr;
  return &entries_[static_cast<std::size_t>(i)];
}

int SaResult::getEntryType(int i) const {
  const SaFactorEntry* entry = getEntry(i);
  // -1000 lies outside the factor type range 0 to 3, so it cannot be taken for a real type.
  return entry ? entry->factorType : -1000;
}

void SaResult::writeFrameStart(std::ostream& out) const {
  out << std::to_string(kind_) << '\n' << std::to_string(factorCount_) << '\n' << std::to_string(outputCount_) << '\n';
}

void SaResult::writeEntries(std::ostream& out, const char* typeSeparator) const {
  if (entries_.empty()) {
    out << "indexes = no\n";
    return;
  }
  out << "indexes = yes";
  for (const SaFactorEntry& e : entries_) {
    out << '\n' << e.name << '\n' << std::to_string(e.factorType) << typeSeparator;
    for (double v : e.values) out << formatRoundTrip(v) << "\t \t";
  }
  out << '\n';
}

bool SaResult::readCounts(std::istream& in) {
  int factors = 0, outputs = 0;
  if (!readCount(in, factors) || !readCount(in, outputs)) return false;
  if (factors < 0 || outputs < 0) {
    in.setstate(std::ios::failbit);
    return false;
  }
  factorCount_ = factors;
  outputCount_ = outputs;
  return true;
}

int SaResult::readMarker(std::istream& in) {
  std::string line;
  // The first line read is the rest of the output-count line that readCount left behind. The
  // second is the marker line itself.
  if (!readLineBounded(in, line, 4095) || !readLineBounded(in, line, 4095)) {
    in.setstate(std::ios::failbit);
    return -1;
  }
  return line == "indexes = yes" ? 1 : 0;
}

bool SaResult::readEntries(std::istream& in, int valuesPerOutput) {
  for (int f = 0; f < factorCount_; ++f) {
    SaFactorEntry entry;
    // Zero outputs combined with one or more factors is treated as a malformed block.
    if (!readLine(in, entry.name) || entry.name.empty() || outputCount_ < 1) {
      in.setstate(std::ios::failbit);
      return false;
    }
    if (!readCount(in, entry.factorType)) return false;
    if (entry.factorType < kConstantEntry || entry.factorType > kStochasticEntry) {
      in.setstate(std::ios::failbit);
      return false;
    }
    // For example, 4 outputs with 3 values per output means 12 numbers per entry. The reserve is
    // capped at 65536, so a huge count read from a file does not allocate before the numbers are
    // actually there.
    const std::size_t count = static_cast<std::size_t>(outputCount_) * static_cast<std::size_t>(valuesPerOutput);
    entry.values.reserve(count < 65536 ? count : 65536);
    for (std::size_t n = 0; n < count; ++n) {
      double v = 0.0;
      if (!readNumber(in, v)) return false;
      entry.values.push_back(v);
    }
    // Drops the rest of the values line, so the next entry's name is read from a fresh line.
    skipLine(in);
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::unique_ptr<SaResult> createResultForSamplingMethod(int samplingMethodCode) {
  switch (samplingMethodCode) {
    case 0:  // FAST
      return createResultOfKind(kFastResultKind);
    case 4:  // Morris
      return createResultOfKind(kMorrisResultKind);
    case 6:  // replicated Latin hypercube
      return createResultOfKind(kImportanceResultKind);
    case 7:  // Sobol
      return createResultOfKind(kSobolResultKind);
    default:
      // Any unlisted code falls back to the standard result, never null by itself.
      return createResultOfKind(kStandardResultKind);
  }
}

std::unique_ptr<SaResult> createResultOfKind(int kind) {
  switch (kind) {
    case kStandardResultKind:
      return std::make_unique<StandardResult>();
    case kMorrisResultKind:
      return std::make_unique<MorrisResult>();
    case kFastResultKind:
      return std::make_unique<FastResult>();
    case kImportanceResultKind:
      return std::make_unique<ImportanceResult>();
    case kSobolResultKind:
      return std::make_unique<SobolResult>();
    default:
      // Callers must check for null on unknown kinds.
      return nullptr;
  }
}

}  // namespace pyxtar
