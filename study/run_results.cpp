/*
 * Holds the values of a set of model runs in a data file. Each run keeps its times in memory along
 * with the index of its first point in the whole series. The values, one double per variable per
 * time point, go to the file in run order through a buffer. beginRun must come before
 * addTimePoint. finish and every read flush the buffer, so reads see each value added. The first
 * non-finite value or decreasing time is kept as a problem text, and reading goes on.
 */
#include "study/run_results.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"

namespace pyxtar {

namespace {
// The buffer is written once it reaches 65536 values (512 KiB of doubles).
constexpr std::size_t kBufferValues = 1 << 16;
constexpr std::int64_t kValueBytes = static_cast<std::int64_t>(sizeof(double));
}  // namespace

std::string runName(std::int64_t index, bool capital) {
  return (capital ? "Run " : "run ") + std::to_string(index);
}

RunResults::RunResults() {
  // A file that cannot be made leaves its reason in errorText_, which clear and flush report
  // later.
  if (!data_.create("run")) errorText_ = data_.errorText();
}

int RunResults::fail(const std::string& message) {
  errorText_ = message;
  return 0;
}

int RunResults::clear() {
  names_.clear();
  runs_.clear();
  timeMode_ = TimeMode::None;
  storedValues_ = 0;
  pending_.clear();
  totalPoints_ = 0;
  problem_.clear();
  if (!data_.isOpen()) return fail(errorText_.empty() ? "No run data file" : errorText_);
  if (!data_.truncate()) return fail(data_.errorText());
  return 1;
}

void RunResults::beginRun() {
  ModelRun run;
  // firstPoint counts the time points of all earlier runs: after runs of 3 and 5 points, the third
  // run starts at point 8.
  run.firstPoint = totalPoints_;
  runs_.push_back(std::move(run));
}

int RunResults::addTimePoint(double time, std::span<const double> values) {
  // Values beyond the variable count are accepted and dropped, but fewer than that count are
  // refused.
  if (runs_.empty() || values.size() < names_.size()) return fail("Wrong number of run values");
  std::vector<double>& times = runs_.back().times;
  // Only the first problem is kept, and the point is stored regardless, so the file layout stays
  // aligned with the times.
  if (problem_.empty()) {
    const std::string run = runName(static_cast<std::int64_t>(runs_.size()) - 1);
    if (!std::isfinite(time)) {
      problem_ = "The time " + formatGeneral(time) + " of " + run + " is not a finite number";
    } else if (!times.empty() && time < times.back()) {
      problem_ = "The times of " + run + " do not increase: " + formatGeneral(time) +
                 " follows " + formatGeneral(times.back());
    } else {
      for (std::size_t v = 0; v < names_.size(); ++v) {
        if (!std::isfinite(values[v])) {
          problem_ = "The value of " + names_[v] + " in " + run + " is not a finite number";
          break;
        }
      }
    }
  }
  times.push_back(time);
  ++totalPoints_;
  pending_.insert(pending_.end(), values.begin(), values.begin() + names_.size());
  if (pending_.size() >= kBufferValues) return flush();
  return 1;
}

int RunResults::flush() {
  if (pending_.empty()) return 1;
  if (!data_.isOpen()) return fail(errorText_.empty() ? "No run data file" : errorText_);
  // storedValues_ counts doubles already in the file, so the next write starts at that count times
  // 8 bytes.
  if (!data_.writeAt(storedValues_ * kValueBytes, pending_.data(),
                     pending_.size() * sizeof(double))) {
    return fail(data_.errorText());
  }
  storedValues_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
  return 1;
}

int RunResults::finish() { return flush(); }

int RunResults::readTimePoint(int run, int timePoint, std::span<double> values) {
  if (run < 0 || run >= runCount() || timePoint < 0 || timePoint >= runs_[run].timeCount() ||
      values.size() < names_.size()) {
    return fail("Wrong run value position");
  }
  // With no variables, every point is empty and nothing is read.
  if (names_.empty()) return 1;
  // The wanted point may still be in pending_, so it is written before the file is read.
  if (!flush()) return 0;
  // With 2 variables, time point 1 of a run starting at point 8 lies at (8 + 1) × 2 × 8 = 144
  // bytes.
  const std::int64_t offset =
      (runs_[run].firstPoint + timePoint) * static_cast<std::int64_t>(names_.size()) * kValueBytes;
  if (!data_.readAt(offset, values.data(), names_.size() * sizeof(double))) {
    return fail(data_.errorText());
  }
  return 1;
}

int RunResults::readRun(int run, std::vector<double>& values) {
  if (run < 0 || run >= runCount()) return fail("Wrong run value position");
  const std::size_t count = runs_[run].times.size() * names_.size();
  values.resize(count);
  if (count == 0) return 1;
  if (!flush()) return 0;
  const std::int64_t offset =
      runs_[run].firstPoint * static_cast<std::int64_t>(names_.size()) * kValueBytes;
  if (!data_.readAt(offset, values.data(), count * sizeof(double))) return fail(data_.errorText());
  return 1;
}

int RunResults::copyFrom(const RunResults& other) {
  if (this == &other) return 1;
  if (!clear()) return 0;
  // The source may still hold buffered values: copy what is in its file, then its buffer.
  const RunResults& source = other;
  // Only the file part is copied as data. The source's pending_ is copied as a buffer and reaches
  // this file at the next flush, at offset total.
  const std::int64_t total = source.storedValues_;
  std::vector<double> chunk;
  for (std::int64_t done = 0; done < total;) {
    const std::int64_t n = std::min<std::int64_t>(total - done, kBufferValues);
    chunk.resize(static_cast<std::size_t>(n));
    if (!source.data_.readAt(done * kValueBytes, chunk.data(), chunk.size() * sizeof(double)) ||
        !data_.writeAt(done * kValueBytes, chunk.data(), chunk.size() * sizeof(double))) {
      const std::string reason =
          source.data_.errorText().empty() ? data_.errorText() : source.data_.errorText();
      // A failed copy leaves this object empty, not half filled.
      clear();
      return fail(reason.empty() ? "Error copying the run data" : reason);
    }
    done += n;
  }
  names_ = other.names_;
  runs_ = other.runs_;
  timeMode_ = other.timeMode_;
  storedValues_ = total;
  pending_ = other.pending_;
  totalPoints_ = other.totalPoints_;
  problem_ = other.problem_;
  return 1;
}

}  // namespace pyxtar
