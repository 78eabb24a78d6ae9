// libs: pyxtar_study
// The commands that edit a study's definition or save it, on a study whose sample and model results
// are large: Configure... OK and Select model... OK (the definition left as it is, or changed a
// little: a factor's upper bound, the model's output file), and the save of a project whose sample
// rows no longer fit its factors (the save leaves them out, and with them the model results
// computed from them). None of these needs the values: time and memory should not grow with the
// runs.
//
// The study: three factors U(0, 1), a Random design of N runs with its generated sample, an
// external model with the results of every run (one output), all belonging together; it lives in a
// MainController whose windows are a StudyUi of this file that ends with OK at once (after the
// edit the benchmark asks for) and answers every question with yes. Each (N, files) study is
// built once and kept for the whole program; a benchmark puts the definition back as it was
// built before it starts.
//
// Arguments: N (runs) and files (1: SampleValues::setMemoryBudget(0), so that the sample lives in
// the temporary files; the model results always do).
//
// Counters, the largest over the iterations:
//   peak_added  bytes the process's peak resident memory rose above its resident memory just
//               before the command (/proc/self/clear_refs resets the peak; where it cannot be
//               written, peak_reset is 0 and peak_added is only the rise of the process's peak).
//               Before the first iteration freed heap memory is given back to the system
//               (malloc_trim), so that what the command allocates shows; the value arrays of
//               128 KiB to 2 MiB (columns of 16,384 to 262,143 lines) come from a region kept
//               mapped, which hides a copy of such columns from this counter;
//   heap_added  bytes the live operator new blocks of the program rose above those before the
//               command (operator new is replaced here to count them; the value arrays from
//               2 MiB are mapped on their own and not counted here, but in peak_added);
//   temp_added  bytes of the temporary files (the program's private temporary directory) above
//               those before the command: seen inside the window, after the command and, with
//               files = 1, by a thread that looks every millisecond while the command runs;
//   file_bytes  (the save) the size of the project file written.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temp_files.h"
#include "prep/factor.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "study/main_controller.h"
#include "study/model_link.h"
#include "study/run_results.h"
#include "study/study_ui.h"

// --- bytes held through operator new (the whole program's, replaced below) ---
namespace heap {
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};

void* take(std::size_t bytes, std::size_t alignment) {
  void* block = alignment > alignof(std::max_align_t)
                    ? std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment)
                    : std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  const std::int64_t now =
      live.fetch_add(static_cast<std::int64_t>(::malloc_usable_size(block))) +
      static_cast<std::int64_t>(::malloc_usable_size(block));
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return block;
}

void give(void* block) noexcept {
  if (!block) return;
  live.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(block)));
  std::free(block);
}

void* takeOrThrow(std::size_t bytes, std::size_t alignment) {
  void* block = take(bytes, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}
}  // namespace heap

namespace {

using namespace pyxtar;

constexpr const char* kOutputFile = "Demo/Linear.dat";

// --- measurements ---

// VmRSS and VmHWM of this process in bytes (-1 when not found).
struct Resident {
  std::int64_t rss = -1;
  std::int64_t hwm = -1;
};

Resident readResident() {
  Resident r;
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return r;
  char buffer[8192];
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer + length, sizeof buffer - 1 - length);
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == sizeof buffer - 1) break;
  }
  ::close(fd);
  buffer[length] = '\0';
  auto field = [&](const char* name) -> std::int64_t {
    const char* at = std::strstr(buffer, name);
    if (!at) return -1;
    return std::strtoll(at + std::strlen(name), nullptr, 10) * 1024;  // "kB"
  };
  r.rss = field("VmRSS:");
  r.hwm = field("VmHWM:");
  return r;
}

// Resets the process's peak resident memory to its resident memory now; false where the kernel
// does not let us.
bool resetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return written;
}

// Bytes the files of the program's private temporary directory take on the disk.
std::int64_t temporaryBytes() {
  static const std::string directory = temporaryDirectory();
  if (directory.empty()) return 0;
  std::int64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    struct stat status{};
    if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode))
      bytes += static_cast<std::int64_t>(status.st_blocks) * 512;
  }
  return bytes;
}

// The largest temporary bytes seen while it runs, looked at every millisecond.
class TemporaryWatch {
 public:
  void start() {
    peak_ = temporaryBytes();
    running_ = true;
    thread_ = std::thread([this] {
      while (running_.load(std::memory_order_relaxed)) {
        const std::int64_t now = temporaryBytes();
        std::int64_t seen = peak_.load(std::memory_order_relaxed);
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::int64_t stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::int64_t> peak_{0};
};

// What one command added at its peak: resident memory and temporary files.
class Probe {
 public:
  explicit Probe(bool watchFiles) : watchFiles_(watchFiles) {}

  // `trim`: freed memory goes back to the system first, so that the command's new blocks show as
  // resident memory (the pages it then faults in count in its time: done on the first iteration
  // only).
  void before(bool trim) {
    if (trim) ::malloc_trim(0);
    heap::peak.store(heap::live.load());
    heapBefore_ = heap::live.load();
    reset_ = resetPeak();
    start_ = readResident();
    tempBefore_ = temporaryBytes();
    tempSeen_ = tempBefore_;
    if (watchFiles_) watch_.start();
  }
  // Called inside the command (its window is open).
  void inside() { tempSeen_ = std::max(tempSeen_, temporaryBytes()); }
  void after() {
    if (watchFiles_) tempSeen_ = std::max(tempSeen_, watch_.stop());
    const Resident end = readResident();
    heapAdded_ = std::max(heapAdded_, heap::peak.load() - heapBefore_);
    tempSeen_ = std::max(tempSeen_, temporaryBytes());
    const std::int64_t peak =
        reset_ ? end.hwm - start_.rss : std::max<std::int64_t>(0, end.hwm - start_.hwm);
    peakAdded_ = std::max(peakAdded_, peak);
    tempAdded_ = std::max(tempAdded_, tempSeen_ - tempBefore_);
    everReset_ = everReset_ && reset_;
  }

  void report(benchmark::State& state) const {
    state.counters["peak_added"] = benchmark::Counter(static_cast<double>(peakAdded_),
                                                      benchmark::Counter::kDefaults,
                                                      benchmark::Counter::kIs1024);
    state.counters["peak_reset"] = everReset_ ? 1 : 0;
    state.counters["heap_added"] = benchmark::Counter(static_cast<double>(heapAdded_),
                                                      benchmark::Counter::kDefaults,
                                                      benchmark::Counter::kIs1024);
    state.counters["temp_added"] = benchmark::Counter(static_cast<double>(tempAdded_),
                                                      benchmark::Counter::kDefaults,
                                                      benchmark::Counter::kIs1024);
  }

 private:
  bool watchFiles_;
  TemporaryWatch watch_;
  bool reset_ = false;
  bool everReset_ = true;
  Resident start_;
  std::int64_t tempBefore_ = 0;
  std::int64_t tempSeen_ = 0;
  std::int64_t peakAdded_ = 0;
  std::int64_t tempAdded_ = 0;
  std::int64_t heapBefore_ = 0;
  std::int64_t heapAdded_ = 0;
};

// --- the windows ---

class NullProgress : public ProgressWindow {
 public:
  void setPercentage(float) override {}
  void setFileLabel(std::string_view) override {}
  void setTitleText(std::string_view) override {}
  int isRunning() const override { return 1; }
};

class NullExternalRun : public ExternalRunWindow {
 public:
  void animateTask() override {}
  int isRunning() const override { return 1; }
};

// Windows that end with OK after their edit, questions answered yes, messages counted.
class BenchUi : public StudyUi {
 public:
  std::function<void(PrepConfiguration&)> prepEdit;
  std::function<void(ModelLink&)> modelEdit;
  std::function<void()> inside;  // runs inside every window
  int questions = 0;
  int messages = 0;
  std::string lastMessage;

  void message(MessageKind, std::string_view, std::string_view text) override {
    ++messages;
    lastMessage = std::string(text);
  }
  int question(std::string_view) override {
    ++questions;
    return 1;
  }
  void processEvents() override {}
  std::unique_ptr<ProgressWindow> openProgressWindow(std::string_view, std::string_view) override {
    return std::make_unique<NullProgress>();
  }
  std::unique_ptr<ExternalRunWindow> openExternalRunWindow(std::string_view, std::string_view,
                                                           std::string_view,
                                                           std::string_view) override {
    return std::make_unique<NullExternalRun>();
  }
  int runPrepEditor(PrepConfiguration& copy, int) override {
    if (inside) inside();
    if (prepEdit) prepEdit(copy);
    return 1;
  }
  int runModelSelection(const PrepConfiguration&, ModelLink& copy) override {
    if (inside) inside();
    if (modelEdit) modelEdit(copy);
    return 1;
  }
  int runLinkFactors(const PrepConfiguration&, InternalModel&, std::string_view) override {
    return 1;
  }
  void runPostProcessor(Configuration&, int) override {}
  void runSamplePlots(PrepConfiguration&) override {}
  void showLogFile(std::string_view, std::string_view) override {}
  void showAbout(std::string_view, std::string_view, std::string_view) override {}
  void showHelp(std::string_view, std::string_view, const std::string&) override {}
};

// --- the study ---

// Sets the upper bound of the first factor's interval.
bool setUpperBound(PrepConfiguration& prep, double upper) {
  auto* factor = dynamic_cast<UniformFactor*>(prep.getFactors().getFactor(0));
  return factor && factor->getInterval(0)->setBounds(0.0, upper) == 1;
}

class Study {
 public:
  Study(int runs, bool files) : runs_(runs), files_(files) {
    namespace fs = std::filesystem;
    SampleValues::setMemoryBudget(files ? 0 : -1);
    directory_ = (fs::temp_directory_path() / "study-edit-bench-XXXXXX").string();
    if (!::mkdtemp(directory_.data())) std::abort();
    controller_ = std::make_unique<MainController>(ui_, directory_);

    PrepConfiguration prep;
    for (int i = 1; i <= 3; ++i) {
      std::unique_ptr<Factor> factor = createFactor("Uniform");
      factor->setName("x" + std::to_string(i));
      if (prep.getFactors().addFactor(std::move(factor)) != 1) fail("a factor cannot be added");
    }
    if (!setUpperBound(prep, 1.0)) fail("the first factor is no uniform one");
    std::unique_ptr<SamplingMethod> method = createSamplingMethod(kRandomSampling);
    method->setExecutions(runs);
    method->setSeed(5);
    prep.setSamplingMethod(method.get());
    prep.setSampleFileName(directory_ + "/study.sam");
    if (!prep.prepareGeneration()) fail(prep.getErrorText());
    for (int step = 1, percent = 0; percent < 100; ++step) {
      percent = prep.generateStep(step);
      if (percent < 0) fail(prep.getErrorText());
    }
    Configuration& study = controller_->getConfiguration();
    study.takePrep(prep);  // the sample is taken over, not copied

    ModelLink model;
    model.setKind(ModelKind::External);
    model.setExecutable(directory_ + "/bin/Linear");
    model.setOutputFile(kOutputFile);
    RunResults results;
    results.setVariableNames({"Sum"});
    results.setTimeMode(TimeMode::None);
    const SampleValues& sample = study.getPrep().getSamples();
    double x[3];
    for (int run = 0; run < runs; ++run) {
      if (sample.getLine(run, x) != 1) fail(sample.getErrorText());
      const double y = x[0] + x[1] + x[2];
      results.beginRun();
      results.addTimePoint(0.0, std::span<const double>(&y, 1));
    }
    if (results.finish() != 1) fail(results.errorText());
    model.installResults(std::move(results));
    if (study.setModel(model) != 1) fail("the model section cannot be set");
    study.recordResultsOrigin();
    controller_->markAsStart();
    if (!study.leftOutOnSave().empty() || !study.resultsProblem().empty())
      fail("the study's sample and results do not belong together");
    SampleValues::setMemoryBudget(-1);
  }


  MainController& controller() { return *controller_; }
  Configuration& study() { return controller_->getConfiguration(); }
  BenchUi& ui() { return ui_; }
  bool files() const { return files_; }
  const std::string& folder() const { return directory_; }
  std::string projectPath() const { return directory_ + "/study.psc"; }

  // The definition as it was built (the sample and the results belong to it again); "" or why
  // not.
  std::string restore() {
    SampleValues::setMemoryBudget(files_ ? 0 : -1);
    ui_.inside = nullptr;
    ui_.prepEdit = [](PrepConfiguration& copy) { setUpperBound(copy, 1.0); };
    ui_.modelEdit = [](ModelLink& copy) { copy.setOutputFile(kOutputFile); };
    if (controller_->configure() != 1 || controller_->selectModel() != 1)
      return "the windows did not end with OK";
    ui_.prepEdit = nullptr;
    ui_.modelEdit = nullptr;
    ui_.questions = ui_.messages = 0;
    controller_->markAsStart();
    if (study().getPrep().getSamples().getLineCount() != runs_ ||
        study().getModel().getRunCount() != runs_)
      return "the study lost its sample or results";
    if (!study().leftOutOnSave().empty()) return "the sample and results no longer belong";
    return "";
  }

 private:
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "study_edit_bench: cannot build the study: %s\n", why.c_str());
    std::abort();
  }

  int runs_;
  bool files_;
  std::string directory_;
  BenchUi ui_;
  std::unique_ptr<MainController> controller_;
};

// One study per (runs, files), built on first use and kept to the end. The studies are never
// destroyed: a MainController ended among the static objects would write config.dat with the
// standard library's statics already gone. Their scratch folders are removed at exit (the
// temporary files go with the program's temporary directory).
std::vector<std::string>& scratchFolders() {
  static auto* const folders = new std::vector<std::string>;
  return *folders;
}

Study& studyFor(benchmark::State& state) {
  static auto* const studies = new std::map<std::pair<std::int64_t, std::int64_t>, Study*>;
  Study*& slot = (*studies)[{state.range(0), state.range(1)}];
  if (!slot) {
    if (scratchFolders().empty())
      std::atexit([] {
        std::error_code error;
        for (const std::string& folder : scratchFolders())
          std::filesystem::remove_all(folder, error);
      });
    slot = new Study(static_cast<int>(state.range(0)), state.range(1) != 0);
    scratchFolders().push_back(slot->folder());
  }
  return *slot;
}

// Runs `command` once per iteration with the probe around it; `check` after each (outside the
// timing) returns "" or why the iteration did not do what it should.
template <typename Command, typename Check>
void measure(benchmark::State& state, Study& s, Command command, Check check) {
  Probe probe(s.files());
  s.ui().inside = [&probe] { probe.inside(); };
  std::int64_t iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    probe.before(iteration == 0);
    state.ResumeTiming();
    const int result = command(iteration);
    state.PauseTiming();
    probe.after();
    const std::string problem = result == 1 ? check(iteration) : "the command returned 0";
    ++iteration;
    state.ResumeTiming();
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  s.ui().inside = nullptr;
  probe.report(state);
}

// Configure... OK; `changed`: the first factor's upper bound becomes 2, 3, 2, ... (the sample no
// longer fits), else the window changes nothing (the sample and its revision stay).
void runConfigure(benchmark::State& state, bool changed) {
  Study& s = studyFor(state);
  if (const std::string problem = s.restore(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const std::uint64_t revision = s.study().getPrep().getSamples().getRevision();
  std::int64_t current = 0;
  if (changed)
    s.ui().prepEdit = [&current](PrepConfiguration& copy) {
      setUpperBound(copy, 2.0 + static_cast<double>(current & 1));
    };
  measure(
      state, s,
      [&](std::int64_t iteration) {
        current = iteration;
        return s.controller().configure();
      },
      [&](std::int64_t) -> std::string {
        const SampleValues& sample = s.study().getPrep().getSamples();
        if (sample.getRevision() != revision) return "the sample's values changed";
        if (s.study().sampleFitsFactors() == changed)
          return changed ? "the changed factor did not outdate the sample"
                         : "the sample no longer fits though nothing changed";
        if (s.controller().isUnsaved() != (changed ? 1 : 0)) return "wrong unsaved mark";
        return "";
      });
  s.ui().prepEdit = nullptr;
}

// Select model... OK; `changed`: the output file becomes Demo/Linear2.dat, Demo/Linear3.dat, ...
// (the results no longer belong), else the window changes nothing.
void runSelectModel(benchmark::State& state, bool changed) {
  Study& s = studyFor(state);
  if (const std::string problem = s.restore(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const int runs = s.study().getModel().getRunCount();
  std::int64_t current = 0;
  if (changed)
    s.ui().modelEdit = [&current](ModelLink& copy) {
      copy.setOutputFile((current & 1) ? "Demo/Linear3.dat" : "Demo/Linear2.dat");
    };
  measure(
      state, s,
      [&](std::int64_t iteration) {
        current = iteration;
        return s.controller().selectModel();
      },
      [&](std::int64_t) -> std::string {
        if (s.study().getModel().getRunCount() != runs) return "the results changed";
        if (s.study().resultsProblem().empty() == changed)
          return changed ? "the changed output file did not outdate the results"
                         : "the results no longer belong though nothing changed";
        if (s.controller().isUnsaved() != (changed ? 1 : 0)) return "wrong unsaved mark";
        return "";
      });
  s.ui().modelEdit = nullptr;
}

void BM_ConfigureUnchanged(benchmark::State& state) { runConfigure(state, false); }
void BM_ConfigureChanged(benchmark::State& state) { runConfigure(state, true); }
void BM_SelectModelUnchanged(benchmark::State& state) { runSelectModel(state, false); }
void BM_SelectModelChanged(benchmark::State& state) { runSelectModel(state, true); }

// Save As of the project after Configure... changed the first factor's upper bound: the sample
// rows (and the model results computed from them) are left out, the question answered yes.
void BM_SaveLeavingSampleOut(benchmark::State& state) {
  Study& s = studyFor(state);
  if (const std::string problem = s.restore(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  s.ui().prepEdit = [](PrepConfiguration& copy) { setUpperBound(copy, 2.0); };
  const int configured = s.controller().configure();
  s.ui().prepEdit = nullptr;
  if (configured != 1 || s.study().sampleFitsFactors()) {
    state.SkipWithError("the sample still fits after the change");
    return;
  }
  const std::string path = s.projectPath();
  std::int64_t fileBytes = 0;
  measure(
      state, s,
      [&](std::int64_t) {
        s.ui().questions = 0;
        return s.controller().saveConfiguration(path);
      },
      [&](std::int64_t) -> std::string {
        if (s.ui().questions != 1) return "the save did not ask about what it leaves out";
        if (s.controller().isUnsaved()) return "the study is still unsaved";
        std::error_code error;
        fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
        if (error) return "no project file";
        return "";
      });
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
}

void studies(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "files"});
  b->Args({100000, 0});
  b->Args({10000000, 0});
  b->Args({100000, 1});
  b->Args({1000000, 1});
  b->Unit(benchmark::kMillisecond);
  b->UseRealTime();
}

BENCHMARK(BM_ConfigureUnchanged)->Apply(studies);
BENCHMARK(BM_ConfigureChanged)->Apply(studies);
BENCHMARK(BM_SelectModelUnchanged)->Apply(studies);
BENCHMARK(BM_SelectModelChanged)->Apply(studies);
BENCHMARK(BM_SaveLeavingSampleOut)->Apply(studies);

}  // namespace

// Every operator new of the program counts its bytes in heap::live.
void* operator new(std::size_t bytes) { return heap::takeOrThrow(bytes, 0); }
void* operator new[](std::size_t bytes) { return heap::takeOrThrow(bytes, 0); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return heap::takeOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return heap::takeOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return heap::take(bytes, 0); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return heap::take(bytes, 0);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return heap::take(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return heap::take(bytes, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { heap::give(block); }
void operator delete[](void* block) noexcept { heap::give(block); }
void operator delete(void* block, std::size_t) noexcept { heap::give(block); }
void operator delete[](void* block, std::size_t) noexcept { heap::give(block); }
void operator delete(void* block, std::align_val_t) noexcept { heap::give(block); }
void operator delete[](void* block, std::align_val_t) noexcept { heap::give(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { heap::give(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { heap::give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap::give(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap::give(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  heap::give(block);
}
