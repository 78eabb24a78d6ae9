// The demo model programs run as real processes, each in a fresh working directory, on small
// sample files written here; their exit code, standard error, standard output and output file are
// compared with what the model output reader and the demo studies expect.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

std::string programPath(const std::string& name) {
  if (name == "Tremont") return PYXTAR_PROGRAM_Tremont;
  if (name == "Linear") return PYXTAR_PROGRAM_Linear;
  if (name == "Quillon0") return PYXTAR_PROGRAM_Quillon0;
  if (name == "Quillon1") return PYXTAR_PROGRAM_Quillon1;
  if (name == "Quillon2") return PYXTAR_PROGRAM_Quillon2;
  if (name == "Quillon3") return PYXTAR_PROGRAM_Quillon3;
  return "";
}

const std::vector<std::string> kPrograms = {"Tremont",  "Linear",   "Quillon0",
                                            "Quillon1", "Quillon2", "Quillon3"};

std::string outputName(const std::string& program) {
  if (program == "Linear") return "Sum";
  if (program.rfind("Quillon", 0) == 0) return "SobolOut" + program.substr(7);
  return program;
}

// What the pre-processor writes: the section flag, the matrix head and the rows (each value
// followed by a TAB), then the rest of the section, which the programs must not read.
std::string sampleFile(long n, long k, int ordering, const std::vector<std::string>& rows) {
  std::string text = "0\n" + std::to_string(n) + "\n" + std::to_string(k) + "\n" +
                     std::to_string(ordering) + "\n";
  for (const auto& row : rows) text += row + "\n";
  return text + "0\nUsing factors from panel\n0.001 0.999 garbage that is never read\n";
}

// The model output file: one variable, no time data, N runs.
std::string outputFile(const std::string& program, long n, const std::vector<std::string>& values) {
  std::string text = "1\n" + outputName(program) + "\ntime = no\n" + std::to_string(n) + "\n";
  for (const auto& v : values) text += v + "\n";
  return text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// How the working directory and the command line are prepared.
enum class Setup {
  Normal,           // "Demo" present, sample file "input.sam" given
  NoArgument,       // started without any argument
  NoDemoDirectory,  // no "Demo" below the working directory
  MissingInput,     // the sample file does not exist
  ExtraArguments,   // further arguments after the sample file
  StaleOutput,      // an older, longer output file is already there
  FullDisk,         // the output file is a link to /dev/full: every write fails
};

enum class Message { None, Usage, CantOpen, ReadError, WriteError };

struct Case {
  std::string label;
  std::string program;
  std::string sample;  // text of the sample file
  int exitCode;
  Message message;
  std::optional<std::string> output;  // expected output file; nullopt: no file may exist
  Setup setup = Setup::Normal;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.label; }

struct Result {
  int exitCode = -1;  // -1 when the program did not end normally
  std::string err;
  std::string out;
};

// A fresh temporary directory holding the program's working directory "work" and the files that
// catch its standard output and standard error.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "pyxtar-demo-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) root_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ok() const { return !root_.empty(); }
  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }

  Result run(const std::string& program, const std::vector<std::string>& args) const {
    const std::string exe = programPath(program);
    const std::string dir = work().string();
    const std::string outPath = (root_ / "stdout.txt").string();
    const std::string errPath = (root_ / "stderr.txt").string();
    std::vector<std::string> argvText{exe};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    Result result;
    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (outFd < 0 || errFd < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(outFd, 1) < 0 ||
          ::dup2(errFd, 2) < 0)
        ::_exit(127);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
  }

 private:
  fs::path root_;
};

class DemoModelRun : public ::testing::TestWithParam<Case> {};

TEST_P(DemoModelRun, ExitCodeMessagesAndOutputFile) {
  const Case& c = GetParam();
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  const fs::path work = scratch.work();
  ASSERT_TRUE(fs::create_directory(work));
  const fs::path demo = work / "Demo";
  const fs::path output = demo / (c.program + ".dat");
  if (c.setup != Setup::NoDemoDirectory) {
    ASSERT_TRUE(fs::create_directory(demo));
  }
  if (c.setup != Setup::MissingInput) {
    std::ofstream(work / "input.sam", std::ios::binary) << c.sample;
  }
  if (c.setup == Setup::StaleOutput) {
    std::ofstream(output, std::ios::binary) << std::string(5000, '7') << "\nstale\n";
  }
  if (c.setup == Setup::FullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    fs::create_symlink("/dev/full", output);
  }

  std::vector<std::string> args;
  if (c.setup != Setup::NoArgument) args.push_back("input.sam");
  if (c.setup == Setup::ExtraArguments) {
    args.push_back("second.sam");
    args.push_back("--help");
  }
  const Result r = scratch.run(c.program, args);

  EXPECT_EQ(r.exitCode, c.exitCode);
  std::string message;
  switch (c.message) {
    case Message::None:
      break;
    case Message::Usage:
      message = "Syntax: " + c.program + " inputFile\n\twhere input file is a sam file created by Kelvora\n";
      break;
    case Message::CantOpen:
      message = "Can't open file Demo/" + c.program + ".dat for writing\n";
      break;
    case Message::ReadError:
      message = "Error reading input file input.sam\nAborting\n";
      break;
    case Message::WriteError:
      message = "Error writing output file Demo/" + c.program + ".dat\nAborting\n";
      break;
  }
  EXPECT_EQ(r.err, message);
  EXPECT_EQ(r.out, "");

  if (c.setup == Setup::FullDisk) return;
  if (c.output) {
    ASSERT_TRUE(fs::is_regular_file(output));
    EXPECT_EQ(readFile(output), *c.output);
  } else {
    EXPECT_FALSE(fs::exists(output));
    if (fs::exists(demo)) {
      EXPECT_TRUE(fs::is_empty(demo));
    }
  }
  EXPECT_FALSE(fs::exists(work / ("Demo\\" + c.program + ".dat")));
}

// A sample line of 60 values, longer than any fixed line buffer, whose first three values sum to 6.
std::string longRow() {
  std::string row = "1\t2\t3\t";
  for (int i = 3; i < 60; ++i) row += "1.234567891\t";
  return row;
}

// Eight samples of eight factors: sample i has x = 0 at factor i and x = 0.25 elsewhere, so the
// g-function gives (2 + ai) / (1 + ai), the contribution of coefficient i alone.
std::vector<std::string> onePositionRows() {
  std::vector<std::string> rows;
  for (int i = 0; i < 8; ++i) {
    std::string row;
    for (int f = 0; f < 8; ++f) row += (f == i ? "0\t" : "0.25\t");
    rows.push_back(row);
  }
  return rows;
}

std::vector<Case> cases() {
  std::vector<Case> list;
  const std::vector<std::pair<std::string, std::vector<std::string>>> coefficientVectors = {
      {"Quillon0", {"2", "2", "2", "2", "2", "2", "2", "2"}},
      {"Quillon1", {"1.01", "1.01", "1.01", "1.01", "1.01", "1.01", "1.01", "1.01"}},
      {"Quillon2", {"2", "1.5", "1.18182", "1.1", "1.01", "1.01", "1.01", "1.01"}},
      {"Quillon3", {"1.01", "2", "1.1", "2", "1.01", "1.18182", "1.5", "1.01"}},
  };
  for (const auto& [p, values] : coefficientVectors) {
    list.push_back({"CoefficientsInFactorOrder" + p, p, sampleFile(8, 8, 0, onePositionRows()), 0,
                    Message::None, outputFile(p, 8, values)});
  }
  for (const auto& p : kPrograms) {
    list.push_back({"NoArgument" + p, p, "", 1, Message::Usage, std::nullopt, Setup::NoArgument});
    list.push_back({"ZeroSamples" + p, p, sampleFile(0, 3, 0, {}), 0, Message::None, outputFile(p, 0, {})});
    list.push_back({"NegativeCount" + p, p, sampleFile(-1, 3, 0, {"0\t0\t0\t"}), 1, Message::ReadError, ""});
  }
  const std::string zeros8 = "0\t0\t0\t0\t0\t0\t0\t0\t";
  const std::string tremontRows = sampleFile(2, 3, 0, {"0\t0\t0\t", "1.570796327\t0\t1\t"});
  list.insert(list.end(), {
      {"MissingDemoDirectoryTremont", "Tremont", tremontRows, 1, Message::CantOpen, std::nullopt,
       Setup::NoDemoDirectory},
      {"MissingDemoDirectoryQuillon3", "Quillon3", sampleFile(1, 1, 0, {"0\t"}), 1, Message::CantOpen,
       std::nullopt, Setup::NoDemoDirectory},
      // The values the demo studies rely on.
      {"TremontKnownValues", "Tremont", tremontRows, 0, Message::None, outputFile("Tremont", 2, {"0", "1.1"})},
      {"Quillon1AllZeroEightFactors", "Quillon1", sampleFile(2, 8, 0, {zeros8, zeros8}), 0, Message::None,
       outputFile("Quillon1", 2, {"1.08286", "1.08286"})},
      {"Quillon0HalfGivesZero", "Quillon0", sampleFile(1, 3, 0, {"0.5\t0.5\t0.5\t"}), 0, Message::None,
       outputFile("Quillon0", 1, {"0"})},
      {"Quillon0NoFactorsGivesOne", "Quillon0", sampleFile(2, 0, 0, {"", ""}), 0, Message::None,
       outputFile("Quillon0", 2, {"1", "1"})},
      // Coefficient vectors in factor order: at x = 0 factor i contributes (2 + ai) / (1 + ai),
      // at x = 0.25 it contributes 1.
      {"Quillon2CoefficientVector", "Quillon2",
       sampleFile(3, 4, 0, {"0\t0\t0\t0\t", "0.25\t0.25\t0.25\t0.25\t", "0.5\t0\t0\t0\t"}), 0, Message::None,
       outputFile("Quillon2", 3, {"3.9", "1", "0"})},
      {"Quillon3CoefficientVector", "Quillon3", sampleFile(1, 8, 0, {zeros8}), 0, Message::None,
       outputFile("Quillon3", 1, {"8.03635"})},
      {"Quillon3FirstThreeCoefficients", "Quillon3", sampleFile(1, 3, 0, {"1\t0\t0\t"}), 0, Message::None,
       outputFile("Quillon3", 1, {"2.222"})},
      // The first three values of each line, whatever K is; general format with 6 digits.
      {"LinearFiveFactors", "Linear",
       sampleFile(4, 5, 0,
                  {"1\t2\t3\t100\t1000\t", "0.5\t0.25\t0.125\t7\t7\t", "1e-05\t0\t0\t9\t9\t",
                   "1234567\t0\t0\t1\t1\t"}),
       0, Message::None, outputFile("Linear", 4, {"6", "0.875", "1e-05", "1.23457e+06"})},
      {"LinearLongLines", "Linear", sampleFile(3, 60, 0, {longRow(), longRow(), "4\t5\t6\t"}), 0,
       Message::None, outputFile("Linear", 3, {"6", "6", "15"})},
      {"LinearBlankLineBetweenSamples", "Linear", sampleFile(2, 3, 0, {"1 2 3", "", "4 5 6"}), 0, Message::None,
       outputFile("Linear", 2, {"6", "15"})},
      // Values stored one factor per line.
      {"TremontStoredByFactor", "Tremont", sampleFile(2, 3, 1, {"0\t1.570796327\t", "0\t0\t", "0\t1\t"}), 0,
       Message::None, outputFile("Tremont", 2, {"0", "1.1"})},
      {"LinearStoredByFactorFiveFactors", "Linear",
       sampleFile(2, 5, 1, {"1\t10\t", "2\t20\t", "3\t30\t", "4\t40\t", "5\t50\t"}), 0, Message::None,
       outputFile("Linear", 2, {"6", "60"})},
      {"Quillon3StoredByFactor", "Quillon3", sampleFile(2, 3, 1, {"1\t0.25\t", "0\t0.25\t", "0\t0.25\t"}), 0,
       Message::None, outputFile("Quillon3", 2, {"2.222", "1"})},
      {"StoredByFactorShortLine", "Quillon2", sampleFile(2, 2, 1, {"0\t0\t", "0\t"}), 1, Message::ReadError,
       outputFile("Quillon2", 2, {})},
      {"TremontStoredByFactorTwoFactors", "Tremont", sampleFile(1, 2, 1, {"0\t", "0\t"}), 1, Message::ReadError,
       ""},
      // Too many factors for a g-function program: refused before anything is written.
      {"Quillon0NineFactors", "Quillon0", sampleFile(1, 9, 0, {"0\t0\t0\t0\t0\t0\t0\t0\t0\t"}), 1,
       Message::ReadError, ""},
      {"Quillon1NineFactors", "Quillon1", sampleFile(1, 9, 0, {"0\t0\t0\t0\t0\t0\t0\t0\t0\t"}), 1,
       Message::ReadError, ""},
      {"NegativeFactorCount", "Tremont", sampleFile(1, -3, 0, {"0\t0\t0\t"}), 1, Message::ReadError, ""},
      // Line ends.
      {"LastLineWithoutLineBreak", "Linear", "0\n2\n3\n0\n1\t2\t3\t\n4\t5\t6", 0, Message::None,
       outputFile("Linear", 2, {"6", "15"})},
      {"HeadWithoutLineBreakNoSamples", "Quillon2", "0\n0\n3\n0", 0, Message::None, outputFile("Quillon2", 0, {})},
      {"CrLfLineEnds", "Tremont", "0\r\n2\r\n3\r\n0\r\n0\t0\t0\t\r\n1.570796327\t0\t1\t\r\n0\r\n", 0,
       Message::None, outputFile("Tremont", 2, {"0", "1.1"})},
      {"CrLfEmptyRows", "Quillon0", "0\r\n2\r\n0\r\n0\r\n\r\n\r\n", 0, Message::None,
       outputFile("Quillon0", 2, {"1", "1"})},
      // Damaged sample files: what was computed before the damage stays in the output file.
      {"TruncatedSamples", "Tremont", "0\n3\n3\n0\n0\t0\t0\t\n1.570796327\t0\t1\t\n", 1, Message::ReadError,
       outputFile("Tremont", 3, {"0", "1.1"})},
      {"BadNumber", "Linear", sampleFile(2, 3, 0, {"1\t2\t3\t", "1\tx\t3\t"}), 1, Message::ReadError,
       outputFile("Linear", 2, {"6"})},
      {"ValuesMissingFromLine", "Tremont", sampleFile(2, 2, 0, {"0\t0\t", "1\t1\t"}), 1, Message::ReadError,
       outputFile("Tremont", 2, {})},
      {"GarbageHead", "Linear", "Prep Configuration\n", 1, Message::ReadError, ""},
      {"EmptySampleFile", "Quillon1", "", 1, Message::ReadError, ""},
      {"MissingSampleFile", "Linear", "", 1, Message::ReadError, "", Setup::MissingInput},
      // Command line and output file.
      {"ExtraArgumentsIgnored", "Linear", sampleFile(1, 3, 0, {"1\t1\t1\t"}), 0, Message::None,
       outputFile("Linear", 1, {"3"}), Setup::ExtraArguments},
      {"OutputFileRewritten", "Linear", sampleFile(1, 3, 0, {"1\t1\t1\t"}), 0, Message::None,
       outputFile("Linear", 1, {"3"}), Setup::StaleOutput},
      {"WriteFailureIsAnError", "Tremont", tremontRows, 1, Message::WriteError, std::nullopt, Setup::FullDisk},
  });
  return list;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoModelRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

}  // namespace
}  // namespace pyxtar
