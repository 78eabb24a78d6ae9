#include "prep/selected_samples.h"

#include <memory>
#include <ostream>

#include "platform/out_of_memory.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"
#include "prep/fixed_sampling.h"
#include "prep/prep_configuration.h"

namespace pyxtar {

namespace {

int saveRows(const PrepConfiguration& prep, const std::vector<int>& rows, const std::string& path,
             std::string& error, std::string& warning, bool& outOfMemory) {
  // The path is a line of the file (the sample file name a later external run writes to).
  if (hasLineBreak(path)) {
    error = "Incorrect file name";
    return 0;
  }
  const SampleValues& samples = prep.getSamples();
  const int columns = samples.getColumnCount();
  const int lines = samples.getLineCount();

  SampleValues selected;
  if (columns > 0 && !selected.allocate(columns)) {
    error = selected.getErrorText();
    return 0;
  }
  std::vector<double> line(static_cast<size_t>(columns > 0 ? columns : 1));
  for (int r : rows) {
    if (r < 0 || r >= lines) {
      error = "Sample row " + std::to_string(r) + " does not exist";
      return 0;
    }
    if (!samples.getLine(r, line.data()) || !selected.appendLine(line.data())) {
      error = samples.getErrorText() != "No errors" ? samples.getErrorText()
                                                    : selected.getErrorText();
      return 0;
    }
  }

  // The method record carries the saved row count; the study's own method is left alone.
  std::unique_ptr<SamplingMethod> method;
  if (const SamplingMethod* own = prep.getMethod()) {
    method = own->clone();
    method->setExecutions(static_cast<int>(rows.size()));
    if (auto* fixed = dynamic_cast<FixedSampling*>(method.get())) {
      fixed->clearRows();
      for (int i = 0; i < selected.getLineCount(); ++i) {
        if (!selected.getLine(i, line.data()) || !fixed->addRow(line.data())) {
          error = "The fixed samples cannot take the selected rows";
          return 0;
        }
      }
    }
  }

  // The statistics describe the rows saved, not the whole sample they came from.
  std::unique_ptr<SampleStatistics> statistics;
  if (prep.hasStatistics()) {
    statistics = std::make_unique<SampleStatistics>();
    statistics->recompute(selected);
  }

  auto write = [&](std::ostream& out) {
    out << "0\n";
    if (selected.write(out) != 1) return false;  // a row that could not be read back
    out << (statistics ? 1 : 0) << '\n';
    if (statistics) statistics->write(out);
    prep.getFactors().write(out);
    if (method) method->write(out);
    out << '\n';
    out << path << '\n';
    return out.good();
  };
  std::string saveError;
  if (!saveFileSafely(path, write, saveError, warning, &outOfMemory)) {
    error = saveError;
    return 0;
  }
  return 1;
}

}  // namespace

int saveSelectedSamples(const PrepConfiguration& prep, const std::vector<int>& rows,
                        const std::string& path, std::string& error, std::string& warning,
                        bool* outOfMemory) {
  static constexpr char kMemoryText[] = "Not enough memory to save ";
  bool noMemory = false;
  int saved = 0;
  // The rows are gathered before the file is written: memory may run out there too. Room for the
  // text that says so is made first, while there is some.
  if (ranOutOfMemory([&] {
        error.reserve(sizeof kMemoryText + path.size());
        saved = saveRows(prep, rows, path, error, warning, noMemory);
      })) {
    noMemory = true;
    warning.clear();
  }
  if (noMemory) {
    if (error.capacity() >= sizeof kMemoryText + path.size())
      error.assign(kMemoryText).append(path);
    else if (ranOutOfMemory([&] { error = kMemoryText + path; }))
      error.clear();
  }
  if (outOfMemory != nullptr) *outOfMemory = noMemory;
  return saved;
}

}  // namespace pyxtar
