#include "analysis/spop_configuration.h"

#include <utility>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "analysis/analysis_math.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

// A name as one line of the section.
std::string asLine(const std::string& name) {
  std::string line = name;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// The same line written without a copy of the name.
struct Line {
  std::string_view name;
};
std::ostream& operator<<(std::ostream& out, Line line) {
  for (std::size_t from = 0; from < line.name.size();) {
    const std::size_t end = std::min(line.name.find_first_of("\r\n", from), line.name.size());
    out.write(line.name.data() + from, static_cast<std::streamsize>(end - from));
    if (end < line.name.size()) out.put(' ');
    from = end + 1;
  }
  return out;
}

// The line before the names a result holding values was computed for.
constexpr const char* kResultOutputs = "outputs of the indexes = ";

// Reads the names a result was computed for when the section holds them (the next word is no
// number: older sections go on with the uncertainty block). False, with the stream failed, on a
// malformed list.
bool readResultOutputs(std::istream& in, std::vector<std::string>& names, bool& present) {
  present = false;
  in >> std::ws;
  const int next = in.peek();
  if (next == std::char_traits<char>::eof() || !std::isalpha(next)) {
    in.clear(in.rdstate() & ~std::ios::eofbit);
    return true;
  }
  std::string line;
  const std::string prefix = kResultOutputs;
  std::optional<long long> count;
  if (readLine(in, line) && line.starts_with(prefix)) count = parseInteger(line.substr(prefix.size()));
  if (!count || *count < 0) {
    in.setstate(std::ios::failbit);
    return false;
  }
  for (long long i = 0; i < *count; ++i) {
    std::string name;
    if (!readLine(in, name)) {
      in.setstate(std::ios::failbit);
      return false;
    }
    names.push_back(std::move(name));
  }
  present = true;
  return true;
}

}  // namespace

SpopConfiguration::SpopConfiguration() = default;

SpopConfiguration::SpopConfiguration(const SpopConfiguration& other) { assign(other); }

SpopConfiguration& SpopConfiguration::operator=(const SpopConfiguration& other) {
  if (this != &other) assign(other);
  return *this;
}

SpopConfiguration::~SpopConfiguration() = default;

void SpopConfiguration::swap(SpopConfiguration& other) noexcept {
  using std::swap;
  swap(result_, other.result_);
  swap(selection_, other.selection_);
  uaResults_.swap(other.uaResults_);
  swap(records_, other.records_);
  swap(modified_, other.modified_);
}

void SpopConfiguration::assign(const SpopConfiguration& src) {
  if (this == &src) return;
  clear();
  selection_ = src.selection_;
  records_ = src.records_;
  if (src.result_) result_ = src.result_->clone();
  modified_ = src.modified_;
  uaResults_.assign(src.uaResults_);
}

void SpopConfiguration::clear() {
  records_.clear();
  selection_.clear();
  result_.reset();
  uaResults_.clear();
}

void SpopConfiguration::setVariables(const std::vector<std::string>& names) {
  clear();
  records_.reserve(names.size());
  for (const std::string& name : names) records_.push_back({name, 1.0f});
}

int SpopConfiguration::createResult(int samplingMethodCode) {
  result_ = createResultForSamplingMethod(samplingMethodCode);
  return result_ ? 1 : 0;
}

int SpopConfiguration::setValue(int i, float v) {
  if (!(v >= 0.0f) || !std::isfinite(v) || i < 0 || i >= getRecordCount()) return 0;
  records_[static_cast<std::size_t>(i)].value = v;
  return 1;
}

const SpopRecord* SpopConfiguration::getRecord(int i) const {
  if (i < 0 || i >= getRecordCount()) return nullptr;
  return &records_[static_cast<std::size_t>(i)];
}

void SpopConfiguration::selectionChanged() {
  modified_ = 1;
  if (result_ && result_->isComputed()) result_->clear();
}

int SpopConfiguration::isSelected(const std::string& name) const {
  return std::find(selection_.begin(), selection_.end(), name) != selection_.end() ? 1 : 0;
}

int SpopConfiguration::addSelected(const std::string& name) {
  if (isSelected(name)) return 0;
  selection_.push_back(name);
  selectionChanged();
  return 1;
}

int SpopConfiguration::removeSelected(int i) {
  if (i < 0 || i >= getSelectionCount()) return 0;
  selection_.erase(selection_.begin() + i);
  selectionChanged();
  return 1;
}

void SpopConfiguration::clearSelected() {
  selection_.clear();
  selectionChanged();
}

void SpopConfiguration::appendSelection(const std::vector<std::string>& names) {
  result_.reset();
  for (const std::string& name : names)
    if (!isSelected(name)) selection_.push_back(name);
  modified_ = 1;
}

void SpopConfiguration::setResult(const SaResult* r) {
  if (r == nullptr) return;
  result_ = r->clone();
}

void SpopConfiguration::write(std::ostream& out, const SpopConfiguration& c) {
  useClassicLocale(out);
  // Counts and names are written without texts of their own (the comparison of a section with
  // its saved text writes it where memory may have run out).
  out << c.selection_.size() << '\n';
  for (const std::string& name : c.selection_) out << Line{name} << '\n';
  out << c.records_.size() << '\n';
  for (const SpopRecord& record : c.records_) {
    out << Line{record.name} << '\n' << formatRoundTrip(static_cast<double>(record.value)) << '\n';
  }
  out << Line{spopDirectory()} << '\n';
  if (c.result_) {
    c.result_->write(out);
    if (c.result_->isComputed()) {
      out << '\n' << kResultOutputs << c.selection_.size() << '\n';
      for (const std::string& name : c.selection_) out << Line{name} << '\n';
    }
  } else {
    out << "-1\n";
  }
  UaResults::write(out, c.uaResults_);
}

void SpopConfiguration::read(std::istream& in, SpopConfiguration& c) {
  if (!in) return;
  useClassicLocale(in);
  int count = 0;
  if (!readCount(in, count)) return;
  if (count < 0) {
    in.setstate(std::ios::failbit);
    return;
  }
  skipLine(in);
  c.selection_.clear();
  for (int i = 0; i < count; ++i) {
    std::string name;
    if (!readLine(in, name)) {
      in.setstate(std::ios::failbit);
      return;
    }
    c.selection_.push_back(std::move(name));
  }
  // A study without output variables has no records; its section still reads back.
  if (!readCount(in, count)) return;
  if (count < 0) {
    in.setstate(std::ios::failbit);
    return;
  }
  c.records_.clear();
  for (int i = 0; i < count; ++i) {
    SpopRecord record;
    double value = 0.0;
    skipLine(in);
    if (!readLine(in, record.name) || !readNumber(in, value)) {
      in.setstate(std::ios::failbit);
      return;
    }
    // A record holds a single-precision value: one beyond that range is damage, not a value.
    if (!(value >= 0.0 && value <= static_cast<double>(std::numeric_limits<float>::max()))) {
      in.setstate(std::ios::failbit);
      return;
    }
    record.value = static_cast<float>(value);
    c.records_.push_back(std::move(record));
  }
  skipLine(in);
  std::string directory;
  if (!readLine(in, directory)) {
    in.setstate(std::ios::failbit);
    return;
  }
  if (!directory.empty()) setSpopDirectory(directory);
  int kind = 0;
  if (!readCount(in, kind)) return;
  c.result_.reset();
  if (kind >= kStandardResultKind && kind <= kSobolResultKind) {
    c.result_ = createResultOfKind(kind);
    if (!c.result_) {
      in.setstate(std::ios::failbit);
      return;
    }
    c.result_->read(in);
    if (!in) return;
  }
  // Values stand only beside the selection they were computed for; without that knowledge (an
  // older section) or for other outputs, they are computed again when they are asked for.
  std::vector<std::string> resultOutputs;
  bool listed = false;
  if (!readResultOutputs(in, resultOutputs, listed)) return;
  if (c.result_) {
    std::vector<std::string> selection;
    for (const std::string& name : c.selection_) selection.push_back(asLine(name));
    const bool current = c.result_->isComputed() && listed && resultOutputs == selection;
    if (!current) c.result_->clear();
    c.modified_ = current ? 0 : 1;
  }
  UaResults::read(in, c.uaResults_);
}

}  // namespace pyxtar
