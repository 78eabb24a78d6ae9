#include "study/model_link.h"

#include <utility>
#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "numerics/expression.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "platform/text_lines.h"
#include "prep/sample_values.h"
#include "study/program_text.h"

namespace pyxtar {

namespace {

// The internal model failed on sample row `row` (counted from 0): the run as the saved results
// label it, the row as the sample's tables count it (from 1).
std::string evaluationFailure(int row) {
  return "Error evaluating model in " + runName(row) + " (sample row " + std::to_string(row + 1) +
         ")";
}

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One time reference of a derived output: "name[time]" or "name[max]".
struct TimeReference {
  std::string alias;
  int variable = -1;
  bool maximum = false;
  double time = 0.0;
};

// Whether derived outputs are compiled (see ModelLink::setCompiledOutputs).
bool compiledOutputs = true;

// A derived output ready for evaluation: the text handed to the language and the values it needs.
// Every run hands the values in as assignments in front of the text ("name = value;", one per
// name of `given`) and runs the whole program on an empty symbol table.
struct DerivedOutput {
  std::string text;                    // with every time reference replaced by its alias
  std::vector<TimeReference> references;
  std::vector<int> variables;          // without time data: the variables the text uses
  std::vector<std::string> given;      // the names assigned before the text, in order

  // The text compiled once: `slots` holds the slot of every name of `given` (-1 when the text
  // does not read it), `unknown` the name the run's check of the symbol table would refuse first
  // (empty when there is none). Not usable: every run goes through the interpreter.
  bool usable = false;
  bool bareName = false;  // the text is only the name of a variable: the value is copied
  CompiledProgram program;
  int resultSlot = -1;
  std::vector<int> slots;
  std::string unknown;
};

// Compiles the output's text. The interpreter accepts the program of a run exactly when it
// accepts the same program with every value 0: a value is only the number of an assignment (with
// a minus sign in front when negative, far from the parser's nesting limit), and a division by
// zero is left to the compiled run. Once that program is accepted, the text alone is too (its
// table holds fewer names) and carries out the same operations on the given values.
void compileOutput(DerivedOutput& out) {
  out.usable = false;
  std::string assignments;
  for (const std::string& name : out.given) appendProgramAssignment(assignments, name, 0.0);
  symbolTable().clear();
  CompiledProgram whole;
  const bool accepted = whole.compile(resultProgram(assignments, out.text)) != 0;
  symbolTable().clear();
  if (!accepted || !out.program.compile(resultProgram({}, out.text))) {
    symbolTable().clear();
    return;
  }
  symbolTable().clear();
  out.resultSlot = out.program.slotOf(kResultName);
  if (out.resultSlot < 0) return;
  out.slots.clear();
  for (const std::string& name : out.given) out.slots.push_back(out.program.slotOf(name));
  // The symbol table lists its names in byte order.
  out.unknown.clear();
  for (int slot = 0; slot < out.program.slotCount(); ++slot) {
    const std::string& name = out.program.slotName(slot);
    if (name == kResultName ||
        std::find(out.given.begin(), out.given.end(), name) != out.given.end()) {
      continue;
    }
    if (out.unknown.empty() || name < out.unknown) out.unknown = name;
  }
  out.usable = true;
}

int findVariable(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t v = 0; v < names.size(); ++v) {
    if (names[v] == name) return static_cast<int>(v);
  }
  return -1;
}

// Splits the time references out of `expression`. Returns "" on success, else the message.
std::string parseTimeReferences(const std::string& expression,
                                const std::vector<std::string>& names, DerivedOutput& out) {
  const std::string bad = "Incorrect time reference in the expression: " + expression;
  out.text.clear();
  out.references.clear();
  std::size_t done = 0;
  for (std::size_t open = expression.find('['); open != std::string::npos;
       open = expression.find('[', open + 1)) {
    std::size_t begin = open;
    while (begin > done && isNameCharacter(expression[begin - 1])) --begin;
    const std::string name = expression.substr(begin, open - begin);
    if (!isIdentifier(name)) return bad;
    const std::size_t close = expression.find(']', open + 1);
    if (close == std::string::npos) return bad;
    const std::string_view selector =
        trim(std::string_view(expression).substr(open + 1, close - open - 1));
    if (selector.empty()) return bad;

    TimeReference reference;
    reference.variable = findVariable(names, name);
    if (reference.variable < 0) {
      return "Unknown model variable " + name + " in the expression: " + expression;
    }
    if (selector == "max") {
      reference.maximum = true;
    } else {
      const std::optional<double> time = parseNumber(selector);
      if (!time || !std::isfinite(*time)) return bad;
      reference.time = *time;
    }
    reference.alias = "tImErEfErEnCe" + std::to_string(out.references.size());
    out.text.append(expression, done, begin - done);
    out.text += reference.alias;
    out.references.push_back(std::move(reference));
    done = close + 1;
    open = close;
  }
  if (out.references.empty()) {
    return "A time reference is needed in the expression: " + expression;
  }
  out.text.append(expression, done, std::string::npos);
  // A model variable named without a time beside one named with it: it needs its own.
  for (const std::string& name : names) {
    if (textUsesName(out.text, name)) {
      return "A time reference is needed for " + name + " in the expression: " + expression;
    }
  }
  return {};
}

// A value of a run that is not a finite number; the expression is named when it is more than the
// variable's bare name.
std::string notFinite(const std::string& name, int run, const std::string& expression) {
  std::string text =
      "The value of " + name + " in " + runName(run) + " is not a finite number";
  if (trim(expression) != name) text += " in the expression: " + expression;
  return text;
}

// The value of a variable at time `time` of a run, interpolated linearly between time points.
bool valueAtTime(const std::vector<double>& times, const std::vector<double>& values,
                 std::size_t width, int variable, double time, double& result) {
  std::size_t j = 0;
  while (j < times.size() && times[j] < time) ++j;
  if (j == times.size()) return false;  // after the last time point
  const double vj = values[j * width + static_cast<std::size_t>(variable)];
  if (times[j] == time) {
    result = vj;
    return true;
  }
  if (j == 0) return false;  // before the first time point
  const double vi = values[(j - 1) * width + static_cast<std::size_t>(variable)];
  result = vi + (vj - vi) / (times[j] - times[j - 1]) * (time - times[j - 1]);
  return true;
}

}  // namespace

ModelLink::ModelLink() {
  if (!results_.isUsable()) errorText_ = results_.errorText();
}

ModelLink::ModelLink(const ModelLink& other) { copyFrom(other); }

ModelLink& ModelLink::operator=(const ModelLink& other) {
  assign(other);
  return *this;
}

ModelLink::~ModelLink() = default;

int ModelLink::fail(std::string message) {
  errorText_ = std::move(message);
  return 0;
}

void ModelLink::copyChoiceFrom(const ModelLink& other) {
  if (this == &other) return;
  // Everything is made first: a copy that fails leaves this link whole.
  std::string executable = other.executable_;
  std::string outputFile = other.outputFile_;
  std::unique_ptr<InternalModel> internal =
      other.internalModel_ ? std::make_unique<InternalModel>(*other.internalModel_) : nullptr;
  executable_.swap(executable);
  outputFile_.swap(outputFile);
  internalModel_ = std::move(internal);
  kind_ = other.kind_;
  excelMode_ = other.excelMode_;
}

void ModelLink::takeChoice(ModelLink& edited) noexcept {
  if (this == &edited) return;
  using std::swap;
  swap(executable_, edited.executable_);
  swap(outputFile_, edited.outputFile_);
  swap(internalModel_, edited.internalModel_);
  swap(kind_, edited.kind_);
  swap(excelMode_, edited.excelMode_);
}

int ModelLink::copyFrom(const ModelLink& other) {
  copyChoiceFrom(other);
  if (!results_.copyFrom(other.results_)) return fail(results_.errorText());
  return 1;
}

int ModelLink::assign(const ModelLink& other) {
  if (this == &other) return 1;
  if (other.results_.runCount() == 0) {
    // Nothing to copy that can fail: this link's own data file is emptied and kept.
    clearAll();
    errorText_ = "No errors";
    return copyFrom(other);
  }
  // The run data are copied first, into a data file of their own: when that fails (a full disk),
  // this link stays as it was.
  RunResults copied;
  if (!copied.copyFrom(other.results_)) return fail(copied.errorText());
  clearAll();
  errorText_ = "No errors";
  copyChoiceFrom(other);
  results_ = std::move(copied);
  return 1;
}

void ModelLink::swap(ModelLink& other) noexcept {
  using std::swap;
  takeChoice(other);  // the model choice, exchanged
  swap(runProgress_, other.runProgress_);
  swap(nextRow_, other.nextRow_);
  swap(results_, other.results_);
  swap(errorText_, other.errorText_);
  swap(pending_, other.pending_);
  swap(pendingRunCount_, other.pendingRunCount_);
}

int ModelLink::setExecutable(std::string_view path) {
  if (hasLineBreak(path)) return fail("Incorrect file name");
  executable_ = std::string(path);
  return 1;
}

int ModelLink::setOutputFile(std::string_view path) {
  if (hasLineBreak(path)) return fail("Incorrect file name");
  outputFile_ = std::string(path);
  return 1;
}

int ModelLink::setExcelFiles(std::string_view executable, std::string_view outputFile,
                             int excelFlag) {
  if (hasLineBreak(executable) || hasLineBreak(outputFile)) return fail("Incorrect file name");
  executable_ = std::string(executable);
  outputFile_ = std::string(outputFile);
  excelMode_ = excelFlag;
  return 1;
}

void ModelLink::setInternalModel(std::unique_ptr<InternalModel> model) {
  internalModel_ = std::move(model);
  kind_ = ModelKind::Internal;
}

void ModelLink::removeInternalModel() {
  internalModel_.reset();
  kind_ = ModelKind::External;
}

const char* ModelLink::getVariableName(int i) const {
  if (i < 0 || i >= results_.variableCount()) return nullptr;
  return results_.variableNames()[static_cast<std::size_t>(i)].c_str();
}

double ModelLink::getMaxTime() const {
  if (results_.runCount() == 0) return -1.0;
  if (results_.timeMode() == TimeMode::None) return 0.0;
  double largest = 0.0;
  for (const ModelRun& run : results_.runs()) {
    for (double t : run.times) largest = std::max(largest, t);
  }
  return largest;
}

double ModelLink::getMinTime() const {
  if (results_.runCount() == 0) return -1.0;
  if (results_.timeMode() == TimeMode::None) return 0.0;
  double smallest = static_cast<double>(3.4e38f);
  for (const ModelRun& run : results_.runs()) {
    for (double t : run.times) smallest = std::min(smallest, t);
  }
  return smallest;
}

void ModelLink::clearResults() {
  abandonInternalRun();
  if (!results_.clear()) errorText_ = results_.errorText();
}

void ModelLink::clearAll() {
  clearResults();
  internalModel_.reset();
}

void ModelLink::installResults(RunResults&& results) {
  results_ = std::move(results);
}

int ModelLink::prepareInternalRun(int runCount) {
  abandonInternalRun();
  runProgress_ = 0.0f;
  nextRow_ = 0;
  if (!internalModel_) return fail("Error starting internal model execution");
  auto fresh = std::make_unique<RunResults>();
  if (!fresh->isUsable()) return fail(fresh->errorText());
  std::vector<std::string> names;
  for (int i = 0; i < internalModel_->getOutputCount(); ++i) {
    names.emplace_back(internalModel_->getOutputName(i));
  }
  fresh->setVariableNames(std::move(names));
  fresh->setTimeMode(TimeMode::None);
  pending_ = std::move(fresh);
  pendingRunCount_ = std::max(runCount, 0);
  return 1;
}

void ModelLink::abandonInternalRun() {
  pending_.reset();
  pendingRunCount_ = 0;
}

int ModelLink::runInternalUntil(SampleValues& samples, float target) {
  if (!pending_ || !internalModel_) {
    fail("Error starting internal model execution");
    return -1;
  }
  const int factors = internalModel_->getFactorCount();
  if (samples.getLineCount() < pendingRunCount_ || samples.getColumnCount() < factors) {
    fail("Error evaluating model: the sample has " + std::to_string(samples.getLineCount()) +
         " rows of " + std::to_string(samples.getColumnCount()) + " values for " +
         std::to_string(pendingRunCount_) + " runs of " + std::to_string(factors) + " inputs");
    abandonInternalRun();
    return -1;
  }
  std::vector<double> row(static_cast<std::size_t>(samples.getColumnCount()));
  std::vector<double> inputs(static_cast<std::size_t>(factors));
  std::vector<double> outputs(static_cast<std::size_t>(pending_->variableCount()));
  while (runProgress_ < target && nextRow_ < pendingRunCount_) {
    if (!samples.getLine(nextRow_, row.data())) {
      fail("Error evaluating model: " + samples.getErrorText());
      abandonInternalRun();
      return -1;
    }
    std::copy(row.begin(), row.begin() + factors, inputs.begin());
    if (!internalModel_->evaluate(inputs, outputs)) {
      fail(evaluationFailure(nextRow_));
      abandonInternalRun();
      return -1;
    }
    pending_->beginRun();
    if (!pending_->addTimePoint(0.0, outputs)) {
      fail(pending_->errorText());
      abandonInternalRun();
      return -1;
    }
    // An output that is not a finite number fails the run as a division by zero does.
    if (!pending_->problem().empty()) {
      fail(evaluationFailure(nextRow_) + "\n" + pending_->problem());
      abandonInternalRun();
      return -1;
    }
    ++nextRow_;
    runProgress_ = static_cast<float>(static_cast<double>(nextRow_) / pendingRunCount_ * 100.0);
  }
  if (nextRow_ >= pendingRunCount_) {
    if (!pending_->finish()) {
      fail(pending_->errorText());
      abandonInternalRun();
      return -1;
    }
    installResults(std::move(*pending_));
    abandonInternalRun();
    runProgress_ = 100.0f;
  }
  return static_cast<int>(runProgress_);
}

std::string ModelLink::runCountProblem(int runs, int expectedRuns) {
  if (expectedRuns < 0 || runs == expectedRuns) return {};
  return "The model output file holds " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
         " for a sample of " + std::to_string(expectedRuns) + (expectedRuns == 1 ? " row" : " rows");
}

int ModelLink::readModelOutputFile(const ModelMessageFn& message, int expectedRuns) {
  RunResults fresh;
  if (!fresh.isUsable()) return fail(fresh.errorText());
  if (!pyxtar::readModelOutputFile(outputFile_, fresh, message)) {
    // A value that is not a finite number, or times that do not increase, are named.
    if (!fresh.problem().empty()) {
      return fail("Error reading model output file\n" + fresh.problem());
    }
    return fail("Error reading model output file");
  }
  if (const std::string problem = runCountProblem(fresh.runCount(), expectedRuns);
      !problem.empty()) {
    return fail("Error reading model output file\n" + problem);
  }
  clearResults();  // the model stays: only the results are this run's
  installResults(std::move(fresh));
  return 1;
}

void ModelLink::setCompiledOutputs(bool compiled) { compiledOutputs = compiled; }

int ModelLink::computeSelectedOutputs(int count, const std::vector<std::string>& expressions,
                                      SampleValues& matrix) {
  matrix.clear();
  if (count < 1 || static_cast<std::size_t>(count) > expressions.size()) {
    return fail("No output selected");
  }
  const std::vector<std::string>& names = results_.variableNames();
  const bool timeData = results_.timeMode() != TimeMode::None;

  std::vector<DerivedOutput> outputs(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    DerivedOutput& out = outputs[static_cast<std::size_t>(k)];
    if (timeData) {
      const std::string problem = parseTimeReferences(expressions[k], names, out);
      if (!problem.empty()) return fail(problem);
    } else {
      out.text = expressions[k];
      for (std::size_t v = 0; v < names.size(); ++v) {
        if (textUsesName(out.text, names[v])) out.variables.push_back(static_cast<int>(v));
      }
    }
    out.given.clear();
    if (timeData) {
      for (const TimeReference& ref : out.references) out.given.push_back(ref.alias);
    } else {
      for (int v : out.variables) out.given.push_back(names[static_cast<std::size_t>(v)]);
    }
  }
  if (compiledOutputs) {
    for (int k = 0; k < count; ++k) {
      DerivedOutput& out = outputs[static_cast<std::size_t>(k)];
      compileOutput(out);
      // A bare variable name: the program only copies the value it was handed.
      const std::string_view bare = trim(expressions[k]);
      out.bareName = out.usable && !timeData && out.unknown.empty() && !out.variables.empty() &&
                     isIdentifier(bare) && findVariable(names, bare) >= 0;
    }
  }

  auto failed = [&](std::string message) {
    matrix.clear();
    return fail(std::move(message));
  };
  if (!matrix.allocate(count)) return failed(matrix.getErrorText());

  const std::size_t width = names.size();
  std::vector<double> values;
  std::vector<double> line(static_cast<std::size_t>(count));
  std::vector<double> given;
  std::vector<double> slots, stack;
  std::string program;
  for (int r = 0; r < results_.runCount(); ++r) {
    if (!results_.readRun(r, values)) return failed(results_.errorText());
    const std::vector<double>& times = results_.run(r).times;
    for (int k = 0; k < count; ++k) {
      const DerivedOutput& out = outputs[static_cast<std::size_t>(k)];
      const std::string& expression = expressions[k];
      // The values handed to the expression, in the order of its assignments; a value that
      // cannot be written in a program text fails.
      given.clear();
      if (timeData) {
        for (const TimeReference& ref : out.references) {
          double value = 0.0;
          if (ref.maximum) {
            value = -std::numeric_limits<double>::infinity();
            for (std::size_t t = 0; t < times.size(); ++t) {
              value = std::max(value, values[t * width + static_cast<std::size_t>(ref.variable)]);
            }
          } else if (!valueAtTime(times, values, width, ref.variable, ref.time, value)) {
            return failed("The time " + formatGeneral(ref.time) + " of " + names[ref.variable] +
                          " lies outside the times of " + runName(r) +
                          " in the expression: " + expression);
          }
          if (!isFiniteNumber(value)) {
            return failed(notFinite(names[ref.variable], r, expression));
          }
          given.push_back(value);
        }
      } else {
        for (int v : out.variables) {
          const double value = values[static_cast<std::size_t>(v)];
          if (!isFiniteNumber(value)) return failed(notFinite(names[v], r, expression));
          given.push_back(value);
        }
      }

      double result = 0.0;
      if (out.bareName) {
        // The last assignment of the name wins (a name may be there twice).
        line[static_cast<std::size_t>(k)] = given.back();
        continue;
      }
      if (out.usable) {
        slots.assign(static_cast<std::size_t>(out.program.slotCount()), 0.0);
        for (std::size_t i = 0; i < given.size(); ++i) {
          if (out.slots[i] >= 0) slots[static_cast<std::size_t>(out.slots[i])] = given[i];
        }
        if (!out.unknown.empty()) {
          return failed("Unknown model variable " + out.unknown + " in the expression: " + expression);
        }
        // A division by zero gives no number, as the logarithm of 0 does: every analysis treats
        // the run's value of this output as one that is not a finite number.
        line[static_cast<std::size_t>(k)] = out.program.run(slots.data(), stack)
                                                ? slots[static_cast<std::size_t>(out.resultSlot)]
                                                : std::numeric_limits<double>::quiet_NaN();
        continue;
      }

      program.clear();
      for (std::size_t i = 0; i < given.size(); ++i) {
        appendProgramAssignment(program, out.given[i], given[i]);
      }
      // Every value comes from this run only.
      symbolTable().clear();
      if (!runProgramForResult(resultProgram(program, out.text), result)) {
        if (expressionStatus() == kExpressionSemanticError &&
            expressionError().message == "Divide by Zero") {
          result = std::numeric_limits<double>::quiet_NaN();
          // The run stopped at the division: read the rest of the text for the names it uses.
          symbolTable().clear();
          checkProgram(resultProgram(program, out.text));
        } else {
          // The position is that of the program text built here, not of what the user wrote.
          return failed("The expression " + expression + " cannot be evaluated in " + runName(r) + ": " +
                        expressionError().message);
        }
      }
      for (const std::string& symbol : programSymbolNames()) {
        if (symbol != kResultName &&
            std::find(out.given.begin(), out.given.end(), symbol) == out.given.end()) {
          return failed("Unknown model variable " + symbol + " in the expression: " + expression);
        }
      }
      line[static_cast<std::size_t>(k)] = result;
    }
    if (!matrix.appendLine(line.data())) return failed(matrix.getErrorText());
  }
  return 1;
}

void ModelLink::write(std::ostream& out) { writeSection(out, true); }

void ModelLink::writeChoice(std::ostream& out) { writeSection(out, false); }

void ModelLink::writeSection(std::ostream& out, bool withResults) {
  useClassicLocale(out);
  out << executable_ << '\n' << outputFile_ << '\n';
  out << static_cast<int>(kind_) << '\n' << excelMode_ << '\n';
  if (kind_ == ModelKind::Internal) {
    InternalModel empty;
    InternalModel::write(out, internalModel_ ? *internalModel_ : empty);
  }
  // Left out, the results are written as cleared ones: no runs, no names, no time data.
  static const std::vector<std::string> kNoNames;
  const std::vector<std::string>& names = withResults ? results_.variableNames() : kNoNames;
  const int runs = withResults ? results_.runCount() : 0;
  const TimeMode timeMode = withResults ? results_.timeMode() : TimeMode::None;
  out << runs << '\n' << names.size() << '\n';
  for (const std::string& name : names) out << name << '\n';
  out << static_cast<int>(timeMode) << '\n';
  std::vector<double> values;
  const std::size_t width = names.size();
  for (int r = 0; r < runs && out; ++r) {
    if (!results_.readRun(r, values)) {
      out.setstate(std::ios::failbit);
      break;
    }
    const std::vector<double>& times = results_.run(r).times;
    out << "Run " << r << '\n' << times.size() << '\n';
    std::string text;
    for (std::size_t t = 0; t < times.size(); ++t) {
      text = "t=";
      text += formatRoundTrip(times[t]);
      text += '\t';
      for (std::size_t v = 0; v < width; ++v) {
        text += formatRoundTrip(values[t * width + v]);
        text += '\t';
      }
      text += '\n';
      out << text;
    }
  }
  out << modelDirectory() << '\n' << modelOutputDirectory() << '\n';
}

int ModelLink::read(std::istream& in) {
  clearAll();
  errorText_ = "No errors";
  auto failed = [&](const char* message) {
    in.setstate(std::ios::failbit);
    return fail(message);
  };
  const char* const readError = "Error reading the model section";
  if (!in) return failed(readError);
  useClassicLocale(in);

  skipLine(in);
  std::string executable, outputFile;
  if (!readLine(in, executable) || !readLine(in, outputFile)) return failed(readError);
  int kind = 0, excelMode = 0;
  if (!(in >> kind >> excelMode) || kind < 0 || kind > 2) return failed(readError);
  executable_ = executable;
  outputFile_ = outputFile;
  kind_ = static_cast<ModelKind>(kind);
  excelMode_ = excelMode;
  if (kind_ == ModelKind::Internal) {
    skipLine(in);
    auto model = std::make_unique<InternalModel>();
    if (!InternalModel::read(in, *model)) {
      in.setstate(std::ios::failbit);
      return fail(model->getErrorText());
    }
    internalModel_ = std::move(model);
  }

  long long runCount = 0, variableCount = 0;
  if (!(in >> runCount) || runCount < 0) return failed(readError);
  if (!(in >> variableCount) || variableCount < 0) return failed(readError);
  skipLine(in);
  std::vector<std::string> names;
  for (long long v = 0; v < variableCount; ++v) {
    std::string name;
    if (!readLine(in, name)) return failed(readError);
    names.push_back(std::move(name));
  }
  int timeMode = 0;
  if (!(in >> timeMode) || (timeMode != 0 && timeMode != 2 && timeMode != 3)) {
    return failed(readError);
  }

  RunResults fresh;
  if (!fresh.isUsable()) return failed(readError);
  fresh.setVariableNames(std::move(names));
  fresh.setTimeMode(static_cast<TimeMode>(timeMode));
  std::vector<double> values(static_cast<std::size_t>(variableCount));
  std::string word;
  auto readValue = [&](double& value) {
    if (!(in >> word)) return false;
    const std::optional<double> parsed = parseNumber(word);
    if (!parsed) return false;
    value = *parsed;
    return true;
  };
  for (long long r = 0; r < runCount; ++r) {
    skipLine(in);  // the end of the previous line
    skipLine(in);  // "Run r"
    long long timeCount = 0;
    if (!(in >> timeCount) || timeCount < 0) return failed(readError);
    fresh.beginRun();
    for (long long t = 0; t < timeCount; ++t) {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '=');
      double time = 0.0;
      if (!readValue(time)) return failed(readError);
      for (double& value : values) {
        if (!readValue(value)) return failed(readError);
      }
      if (!fresh.addTimePoint(time, values)) return failed(readError);
    }
  }
  if (!fresh.finish()) return failed(readError);
  installResults(std::move(fresh));

  skipLine(in);
  std::string directory;
  if (readLine(in, directory)) setModelDirectory(directory);
  if (readLine(in, directory)) setModelOutputDirectory(directory);
  if (!in) return fail(readError);
  return 1;
}

}  // namespace pyxtar
