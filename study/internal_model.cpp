/*
 * Holds a model of named input factors and an ordered list of named expressions, checks every
 * change against the expression language, evaluates the expressions in order and reads and writes
 * the model file. An expression may read the factors and only the expressions above it.
 * rebuildUses derives from the texts the positions each expression reads (reads_) and records the
 * reverse in each entry's uses; every method that adds, removes, renames or reorders entries calls
 * it afterwards. evaluate compiles the texts once through compileExpressions and fills slots with
 * the values read, and a text that does not compile is interpreted through a program built by
 * evaluationProgram. Refusals leave their message in errorText_ through fail, which returns 0.
 */
#include "study/internal_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "numerics/expression.h"
#include "numerics/random.h"
#include "platform/number_format.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"
#include "study/program_text.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// clear, write and a self-assignment set this text, while a successful read or readFile leaves an
// empty text instead.
constexpr const char* kNoError = "noerror";
constexpr const char* kIndexOutOfRange = "Index out of range";
constexpr const char* kCannotEvaluate = "Current expression cannot be evaluated.";
constexpr const char* kSyntaxError = "Current expression cannot be evaluated\n Syntax error.";
constexpr const char* kUnknownVariable =
    "Current expression cannot be evaluated.\n Unknown Variable.";
constexpr const char* kNameInUse = "Variable already inserted in the list";
constexpr const char* kEvaluationError = "Error evaluating model";

// Refusals of a name that a factor and an expression would share.
std::string factorNamed(std::string_view name) {
  return "An input factor is already named " + std::string(name) + ": an expression needs a name of its own";
}
std::string expressionNamed(std::string_view name) {
  return "An expression is already named " + std::string(name) + ": an input factor needs a name of its own";
}

// Line breaks become blanks so that a name written to the model file stays on one line and the
// file's line-by-line layout holds.
std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

// A new model starts from what clear sets: "noname", "nofile" and no entries.
InternalModel::InternalModel() { clear(); }

InternalModel::InternalModel(const InternalModel& other) { assign(other); }

InternalModel& InternalModel::operator=(const InternalModel& other) {
  if (this != &other) assign(other);
  return *this;
}

void InternalModel::assign(const InternalModel& other) {
  if (this == &other) {
    errorText_ = kNoError;
    return;
  }
  // clear also marks the compiled programs invalid, so the copy compiles its own on its first
  // evaluate.
  clear();
  name_ = other.name_;
  fileName_ = other.fileName_;
  factors_ = other.factors_;
  expressions_ = other.expressions_;
  // Values are not carried over, so every expression of the copy holds 0 until the copy is
  // evaluated.
  for (ModelExpressionEntry& e : expressions_) e.value = 0.0;
  // What each text reads is derived again from the names, never taken over.
  rebuildUses();
}

void InternalModel::clear() {
  name_ = "noname";
  fileName_ = "nofile";
  errorText_ = kNoError;
  factors_.clear();
  expressions_.clear();
  reads_.clear();
  compiledValid_ = false;
}

void InternalModel::setName(std::string_view name) {
  // The name is the first line of the model file, read back without its surrounding blanks.
  const std::string line = oneLine(name);
  const std::string_view trimmed = trim(line);
  // A name that consists only of blanks or line breaks becomes "noname".
  name_ = trimmed.empty() ? "noname" : std::string(trimmed);
}

void InternalModel::setFileName(std::string_view fileName) {
  // An empty file name means no file, which fileHoldsThis and forgetFileUnlessItHoldsThis test as
  // "nofile".
  fileName_ = fileName.empty() ? "nofile" : oneLine(fileName);
}

// Every refusal goes through here: the message is kept and 0 is returned, so callers can write
// return fail(...).
int InternalModel::fail(const char* message) {
  errorText_ = message;
  return 0;
}

int InternalModel::checkName(std::string_view name) {
  // Callers that turn a 0 into their own fail, such as addFactor, replace this message with a more
  // specific one.
  if (!isIdentifier(name)) return fail("Incorrect name format");
  return 1;
}

// Returns -1 when the name is absent; the adding and renaming methods keep factor names unique, so
// the first match is the only one.
int InternalModel::findFactor(std::string_view name) const {
  for (std::size_t i = 0; i < factors_.size(); ++i) {
    if (factors_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int InternalModel::findExpression(std::string_view name) const {
  for (std::size_t i = 0; i < expressions_.size(); ++i) {
    if (expressions_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A factor counts wherever the expression stands, but an expression's name counts only before
// position: with expressions a, b, c, isKnownBefore("b", 1) is false and isKnownBefore("b", 2) is
// true.
bool InternalModel::isKnownBefore(std::string_view name, int position) const {
  if (findFactor(name) >= 0) return true;
  for (int i = 0; i < position && i < getExpressionCount(); ++i) {
    if (expressions_[i].name == name) return true;
  }
  return false;
}

void InternalModel::rebuildUses() {
  // Any change to names or texts makes the compiled programs stale.
  compiledValid_ = false;
  const int count = getExpressionCount();
  // The maps hold views into the stored names, which stay valid because neither name vector
  // changes in this method.
  std::unordered_map<std::string_view, int> factorIndex, expressionIndex;
  for (int f = 0; f < getFactorCount(); ++f) factorIndex.emplace(factors_[f].name, f);
  for (int p = 0; p < count; ++p) expressionIndex.emplace(expressions_[p].name, p);
  // reads_ keeps one entry per expression, at the same positions.
  reads_.assign(expressions_.size(), Reads{});
  for (ModelFactorEntry& f : factors_) f.uses.clear();
  for (ModelExpressionEntry& e : expressions_) e.uses.clear();
  for (int q = 0; q < count; ++q) {
    const std::string& text = expressions_[q].text;
    Reads& reads = reads_[q];
    for (const IdentifierToken& token : identifierTokens(text)) {
      // A function name is not a value, so calling a function does not count as reading a factor
      // of the same name.
      if (token.function) continue;
      const std::string_view name = std::string_view(text).substr(token.begin, token.length);
      if (auto f = factorIndex.find(name); f != factorIndex.end()) reads.factors.push_back(f->second);
      // The test p->second < q keeps a text from reading itself or a later row, as isKnownBefore
      // does; a name held by both a factor and an earlier expression, possible in loaded files, is
      // recorded in both lists.
      if (auto p = expressionIndex.find(name); p != expressionIndex.end() && p->second < q) {
        reads.expressions.push_back(p->second);
      }
    }
    // Descending positions without repeats: the order in which values go in front of the text.
    for (std::vector<int>* list : {&reads.factors, &reads.expressions}) {
      std::sort(list->begin(), list->end(), std::greater<int>());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    // Each uses list comes out in ascending expression order, because q rises.
    for (int f : reads.factors) factors_[f].uses.push_back(q);
    for (int p : reads.expressions) expressions_[p].uses.push_back(q);
  }
}

int InternalModel::addFactor(std::string_view name) {
  if (!checkName(name)) return fail("Incorrect factor name");
  if (findFactor(name) >= 0) return fail("Factor already inserted in the list");
  // One name, one value: a factor named as an expression would hide it from the texts.
  if (findExpression(name) >= 0) return fail(expressionNamed(name).c_str());
  // The new factor is appended, so earlier factors keep their input positions.
  factors_.push_back(ModelFactorEntry{std::string(name), {}});
  // Rebuilt because existing texts may already name the new factor and now read it.
  rebuildUses();
  return 1;
}

int InternalModel::renameFactor(int position, std::string_view newName) {
  if (position < 0 || position >= getFactorCount()) return fail(kIndexOutOfRange);
  if (!checkName(newName)) return fail("Incorrect factor name");
  if (findFactor(newName) >= 0) return fail("Factor already inserted in the list");
  if (findExpression(newName) >= 0) return fail(expressionNamed(newName).c_str());
  ModelFactorEntry& factor = factors_[position];
  // The uses list is taken before the rename, so it still lists every text that reads the old
  // name.
  for (int q : factor.uses) {
    expressions_[q].text = replaceName(expressions_[q].text, factor.name, newName);
  }
  factor.name = std::string(newName);
  rebuildUses();
  return 1;
}

void InternalModel::moveFactor(int from, int to) {
  const int count = getFactorCount();
  // Out-of-range or equal positions are ignored without setting an error text.
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  ModelFactorEntry moved = std::move(factors_[from]);
  factors_.erase(factors_.begin() + from);
  // to is a position in the list after the removal: moving 0 to 2 in [a, b, c] gives [b, c, a].
  factors_.insert(factors_.begin() + to, std::move(moved));
  // The texts read the factors by name: the positions they read from follow the move.
  rebuildUses();
}

int InternalModel::deleteFactor(const char* name) {
  if (name == nullptr) return fail("No Factor to delete");
  const int i = findFactor(name);
  if (i < 0) return fail("Factor to remove not found");
  // A factor that any expression reads is refused; its readers must drop the name first.
  if (!factors_[i].uses.empty()) return fail("Factor currently in use, I can't delete it");
  factors_.erase(factors_.begin() + i);
  rebuildUses();
  return 1;
}

// The pointer points into the stored name and is valid only while that entry and the list stay
// unchanged.
const char* InternalModel::getFactorName(int position) {
  if (position < 0 || position >= getFactorCount()) {
    fail(kIndexOutOfRange);
    return nullptr;
  }
  return factors_[position].name.c_str();
}

std::vector<int> InternalModel::getFactorUses(int position) const {
  // A bad position gives an empty copy and, unlike getFactorName, sets no error text.
  if (position < 0 || position >= getFactorCount()) return {};
  return factors_[position].uses;
}

int InternalModel::checkExpression(int position, std::string_view text) {
  return checkText(position, text, false);
}

int InternalModel::checkText(int position, std::string_view text, bool reading) {
  // position may equal the count, so a text checked for a new last row may read every existing
  // expression.
  if (position < 0 || position > getExpressionCount()) return fail(kIndexOutOfRange);
  // Texts are single lines of the model file.
  if (hasLineBreak(text)) return fail(kSyntaxError);
  // A second statement would be computed and thrown away ("x / 2,5" is x / 2). Files written
  // before this check still load.
  if (!reading) {
    if (const std::string problem = extraStatementProblem(text); !problem.empty()) {
      errorText_ = std::string(kCannotEvaluate) + "\n " + problem;
      return 0;
    }
  }

  // The shared symbol table is emptied first, so the names listed after the check are this
  // program's only.
  symbolTable().clear();
  // Trial values for the factors and the earlier expressions that the text uses; each assignment
  // goes in front of what was built so far. Names the text uses but may not use stay unassigned
  // and are caught below.
  std::vector<std::string> assignments;
  // Only names the text uses get a random trial value, so the program holds no unrelated
  // assignments.
  auto trial = [&assignments, text](const std::string& name) {
    if (!textUsesName(text, name)) return;
    std::string line;
    appendProgramAssignment(line, name, quickRandom());
    assignments.push_back(std::move(line));
  };
  for (const ModelFactorEntry& f : factors_) trial(f.name);
  for (int i = 0; i < position; ++i) trial(expressions_[i].name);

  std::string program;
  // Reversed, so that with factors x, y and an earlier expression e the program assigns e, then y,
  // then x, and then the result, which is the descending order evaluation uses.
  for (auto it = assignments.rbegin(); it != assignments.rend(); ++it) program += *it;
  // The text is checked in the form in which it will be evaluated.
  program += kResultName;
  program += " = ";
  program += text;

  // Whether a divisor is zero depends on the trial values, not on the text: the check does not stop
  // there, and the evaluation reports a division by zero in the run where it happens.
  if (checkProgram(program) != 0) return fail(kSyntaxError);
  // Any name the program mentions other than the result must be a factor or an earlier expression,
  // so an unknown name, a later row or the text's own name fails here.
  for (const std::string& symbol : programSymbolNames()) {
    if (symbol == kResultName) continue;
    if (!isKnownBefore(symbol, position)) return fail(kUnknownVariable);
  }
  return 1;
}

int InternalModel::addExpression(int position, std::string_view name, std::string_view text,
                                 int kind) {
  return insertExpression(position, name, text, kind, false);
}

int InternalModel::insertExpression(int position, std::string_view name, std::string_view text,
                                    int kind, bool reading) {
  // The limit is checked first, so a full model refuses even a bad position with this message.
  if (getExpressionCount() >= kMaxExpressions) {
    return fail("Too much expressions: max number of expression 500");
  }
  if (position < 0 || position > getExpressionCount()) return fail(kIndexOutOfRange);
  if (!checkName(name)) return fail("Incorrect expression name");
  if (findExpression(name) >= 0) return fail("Expression name already in the list");
  // One name, one value: the later texts would read the factor under the expression's name. A file
  // written before this rule still loads (the factor's value is the one in force there).
  if (!reading && findFactor(name) >= 0) return fail(factorNamed(name).c_str());
  if (!checkText(position, text, reading)) return 0;

  ModelExpressionEntry entry;
  entry.name = std::string(name);
  entry.text = std::string(text);
  entry.kind = static_cast<short>(kind);
  // Inserting shifts every later expression down by one; rebuildUses renumbers the reads and uses.
  expressions_.insert(expressions_.begin() + position, std::move(entry));
  rebuildUses();
  return 1;
}

int InternalModel::modifyExpression(int position, std::string_view name, std::string_view text,
                                    int kind) {
  if (position < 0 || position >= getExpressionCount()) return fail(kIndexOutOfRange);
  const int other = findExpression(name);
  // The expression may keep its own name, but a name that another expression holds is refused.
  if (other >= 0 && other != position) return fail(kNameInUse);
  if (!checkName(name)) return fail("Incorrect expression name");
  if (findFactor(name) >= 0) return fail(factorNamed(name).c_str());
  ModelExpressionEntry& entry = expressions_[position];
  const bool renamed = entry.name != name;
  // The text is checked against the current list, so it may read only expressions above it; on
  // failure the entry is unchanged and checkText's message stands.
  if (!checkExpression(position, text)) return 0;

  if (renamed) {
    // Texts that read the old name get the new one; uses still holds the positions from before the
    // change.
    for (int q : entry.uses) {
      expressions_[q].text = replaceName(expressions_[q].text, entry.name, name);
    }
  }
  entry.name = std::string(name);
  entry.text = std::string(text);
  entry.kind = static_cast<short>(kind);
  rebuildUses();
  return 1;
}

int InternalModel::deleteExpression(int position) {
  if (position < 0 || position >= getExpressionCount()) return fail("Expression not found");
  // An expression that a later one reads is kept; its readers must change first.
  if (!expressions_[position].uses.empty()) {
    return fail("The expression is in use, I can't delete it");
  }
  expressions_.erase(expressions_.begin() + position);
  rebuildUses();
  return 1;
}

const char* InternalModel::getExpressionName(int position) {
  if (position < 0 || position >= getExpressionCount()) {
    fail(kIndexOutOfRange);
    return nullptr;
  }
  return expressions_[position].name.c_str();
}

const char* InternalModel::getExpressionText(int position) {
  if (position < 0 || position >= getExpressionCount()) {
    fail(kIndexOutOfRange);
    return nullptr;
  }
  return expressions_[position].text.c_str();
}

// -1 marks a bad position; kinds are stored as short.
int InternalModel::getExpressionKind(int position) {
  if (position < 0 || position >= getExpressionCount()) {
    fail(kIndexOutOfRange);
    return -1;
  }
  return expressions_[position].kind;
}

std::vector<int> InternalModel::getExpressionUses(int position) const {
  if (position < 0 || position >= getExpressionCount()) return {};
  return expressions_[position].uses;
}

int InternalModel::getOutputCount() const {
  // Kind 1 counts as an output and kind 0 as internal; any other kind counts as neither.
  return static_cast<int>(std::count_if(expressions_.begin(), expressions_.end(),
                                        [](const ModelExpressionEntry& e) { return e.kind == 1; }));
}

int InternalModel::getInternalCount() const {
  return static_cast<int>(std::count_if(expressions_.begin(), expressions_.end(),
                                        [](const ModelExpressionEntry& e) { return e.kind == 0; }));
}

const ModelExpressionEntry* InternalModel::nthOfKind(int i, int kind) const {
  if (i < 0) return nullptr;
  for (const ModelExpressionEntry& e : expressions_) {
    // i counts down over the entries of the kind: nthOfKind(1, 1) on kinds [1, 0, 1] returns the
    // third entry.
    if (e.kind == kind && i-- == 0) return &e;
  }
  return nullptr;
}

const char* InternalModel::getOutputName(int i) {
  const ModelExpressionEntry* e = nthOfKind(i, 1);
  if (!e) {
    fail("Index out of Range");
    return nullptr;
  }
  return e->name.c_str();
}

const char* InternalModel::getInternalName(int i) {
  const ModelExpressionEntry* e = nthOfKind(i, 0);
  if (!e) {
    fail("Index out of Range");
    return nullptr;
  }
  return e->name.c_str();
}

// Builds the interpreted form: an assignment for each earlier expression read, holding its last
// computed value, then one for each factor from inputs, then "<result> = text". Returns false when
// appendProgramAssignment refuses a value.
bool InternalModel::evaluationProgram(int position, std::span<const double> inputs,
                                      std::string& program) const {
  program.clear();
  if (position < 0 || position >= getExpressionCount() || inputs.size() < factors_.size()) {
    return false;
  }
  const Reads& reads = reads_[static_cast<std::size_t>(position)];
  for (int p : reads.expressions) {
    if (!appendProgramAssignment(program, expressions_[p].name, expressions_[p].value)) {
      return false;
    }
  }
  for (int f : reads.factors) {
    // inputs are indexed by factor position, so inputs[f] is the value of the f-th factor.
    if (!appendProgramAssignment(program, factors_[f].name, inputs[f])) return false;
  }
  program += kResultName;
  program += " = ";
  program += expressions_[position].text;
  return true;
}

void InternalModel::compileExpressions() {
  compiled_.assign(expressions_.size(), Compiled{});
  std::string program;
  for (std::size_t i = 0; i < expressions_.size(); ++i) {
    Compiled& c = compiled_[i];
    // The text is compiled bare, with no assignments in front, because evaluate writes the values
    // read straight into slots.
    program = kResultName;
    program += " = ";
    program += expressions_[i].text;
    // Compiling runs the text once; it starts from an empty table as every evaluation does.
    symbolTable().clear();
    // A text that does not compile stays unusable and is interpreted at evaluate instead.
    if (!c.program.compile(program)) continue;
    c.resultSlot = c.program.slotOf(kResultName);
    if (c.resultSlot < 0) continue;
    c.usable = true;
    const Reads& reads = reads_[i];
    // The values go in as the interpreted program's assignments do: expressions, then factors.
    for (int p : reads.expressions) {
      const int slot = c.program.slotOf(expressions_[static_cast<std::size_t>(p)].name);
      // A name read without a slot makes the compiled form unusable, but the pair is still
      // recorded.
      if (slot < 0) c.usable = false;
      c.expressionSlots.emplace_back(slot, p);
    }
    for (int f : reads.factors) {
      const int slot = c.program.slotOf(factors_[static_cast<std::size_t>(f)].name);
      if (slot < 0) c.usable = false;
      c.factorSlots.emplace_back(slot, f);
    }
  }
  // Emptied afterwards so that no compiled names stay in the shared table.
  symbolTable().clear();
  compiledValid_ = true;
}

int InternalModel::evaluate(std::span<const double> inputs, std::span<double> outputs) {
  if (inputs.size() < factors_.size() ||
      outputs.size() < static_cast<std::size_t>(getOutputCount())) {
    return fail(kEvaluationError);
  }
  // Compiles on the first evaluate and again after any rebuildUses, which clears compiledValid_.
  if (!compiledValid_ || compiled_.size() != expressions_.size()) compileExpressions();
  std::string program;
  for (std::size_t i = 0; i < expressions_.size(); ++i) {
    const Compiled& c = compiled_[i];
    if (c.usable) {
      // What the interpreted program would do: a value that cannot be handed over fails the
      // evaluation, every other name starts at zero, a division by zero fails.
      slots_.assign(static_cast<std::size_t>(c.program.slotCount()), 0.0);
      // Expressions go in before factors, as in evaluationProgram, so a name held by both ends
      // with the factor's value.
      for (const auto& [slot, p] : c.expressionSlots) {
        const double value = expressions_[static_cast<std::size_t>(p)].value;
        if (!std::isfinite(value)) return fail(kEvaluationError);
        slots_[static_cast<std::size_t>(slot)] = value;
      }
      for (const auto& [slot, f] : c.factorSlots) {
        const double value = inputs[static_cast<std::size_t>(f)];
        if (!std::isfinite(value)) return fail(kEvaluationError);
        slots_[static_cast<std::size_t>(slot)] = value;
      }
      if (!c.program.run(slots_.data(), stack_)) return fail(kEvaluationError);
      expressions_[i].value = slots_[static_cast<std::size_t>(c.resultSlot)];
      continue;
    }
    // Every expression starts from an empty symbol table: results never depend on earlier rows or
    // on other users of the language, and the table holds only the names this expression reads
    // (a model may have more factors and expressions together than the table has room for).
    symbolTable().clear();
    ModelExpressionEntry& e = expressions_[i];
    double value = 0.0;
    if (!evaluationProgram(static_cast<int>(i), inputs, program) ||
        !runProgramForResult(program, value)) {
      // A failure leaves the expressions above i with their new values and the rest with their old
      // ones, and outputs is not written.
      return fail(kEvaluationError);
    }
    e.value = value;
  }
  // outputs is filled in list order of the kind-1 expressions; entries beyond getOutputCount are
  // left untouched.
  std::size_t k = 0;
  for (const ModelExpressionEntry& e : expressions_) {
    if (e.kind == 1) outputs[k++] = e.value;
  }
  return 1;
}

std::string InternalModel::layoutText(const InternalModel& model) {
  InternalModel copy(model);  // writing keeps an error text
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a text cut short for want of memory is no text
  useClassicLocale(out);
  write(out, copy);
  return out.str();
}

void InternalModel::write(std::ostream& out, InternalModel& model) {
  model.errorText_ = kNoError;
  useClassicLocale(out);
  out << model.name_ << '\n';
  // After the name come the factor count and, for each factor, its name, its use count and, only
  // when it has uses, one tab-separated line of them.
  out << model.factors_.size() << '\n';
  for (const ModelFactorEntry& f : model.factors_) {
    out << f.name << '\n' << f.uses.size() << '\n';
    if (!f.uses.empty()) {
      for (int u : f.uses) out << u << '\t';
      out << '\n';
    }
  }
  // With no factors, a blank line stands where the factor entries would be; read skips it.
  if (model.factors_.empty()) out << '\n';
  out << model.expressions_.size() << '\n';
  for (const ModelExpressionEntry& e : model.expressions_) {
    // Expressions carry name, text, kind and use count but not their uses, because read derives
    // both lists again from the texts.
    out << e.name << '\n' << e.text << '\n' << e.kind << '\n' << e.uses.size() << '\n';
  }
  out << model.fileName_ << '\n';
}

int InternalModel::read(std::istream& in, InternalModel& model) {
  model.clear();
  // Any early return below leaves this message.
  model.errorText_ = "Error reading model file";
  if (!in) return 0;
  useClassicLocale(in);

  // A half-read model is cleared, and failbit tells the stream's user that reading stopped.
  auto failWith = [&](const char* message) {
    model.clear();
    model.errorText_ = message;
    in.setstate(std::ios::failbit);
    return 0;
  };
  const char* const readError = "Error reading model file";

  std::string line;
  if (!readLine(in, line)) return failWith(readError);
  const std::string name(trim(line));
  if (name.empty()) return failWith(readError);
  model.setName(name);

  long long factorCount = 0;
  if (!(in >> factorCount) || factorCount < 0) return failWith(readError);
  // skipLine drops the rest of the count line so the next readLine gets the first factor name.
  skipLine(in);
  for (long long i = 0; i < factorCount; ++i) {
    if (!readLine(in, line)) return failWith(readError);
    // Only the first word of a factor line is taken as the name.
    const std::string factor(firstWord(line));
    // A factor that cannot be added would shift the inputs of every later factor.
    if (!model.addFactor(factor)) return failWith(readError);
    long long uses = 0;
    if (!(in >> uses) || uses < 0) return failWith(readError);
    // The stored uses are read only to get past them.
    for (long long u = 0; u < uses; ++u) {
      long long ignored = 0;
      if (!(in >> ignored)) return failWith(readError);
    }
    skipLine(in);
  }
  // Matches the blank line that write puts in for an empty factor list.
  if (factorCount == 0) skipLine(in);

  long long expressionCount = 0;
  if (!(in >> expressionCount)) return failWith(readError);
  if (expressionCount < 0) return failWith("Error reading number of outputs variables!");
  if (expressionCount > kMaxExpressions) {
    return failWith("Too much model outputs variables found: max output var = 500");
  }
  skipLine(in);
  for (long long k = 0; k < expressionCount; ++k) {
    std::string exprName, text;
    if (!readLine(in, exprName) || !readLine(in, text)) return failWith(readError);
    long long kind = 0, uses = 0;
    // Kind and use count are read as numbers across the line break that write puts between them.
    if (!(in >> kind >> uses)) return failWith(readError);
    // A kind outside the range of short is refused, because entries store the kind as short.
    if (kind < std::numeric_limits<short>::min() || kind > std::numeric_limits<short>::max()) {
      return failWith(readError);
    }
    skipLine(in);
    // The name is trimmed, and each text is checked at position k against what was read so far, so
    // a text that reads a later row fails the load.
    if (!model.insertExpression(static_cast<int>(k), trim(exprName), text, static_cast<int>(kind),
                                true)) {
      return failWith("Error in adding an expression");
    }
  }
  if (!readLine(in, line)) return failWith(readError);
  model.setFileName(line);
  // Success leaves an empty error text, not kNoError.
  model.errorText_.clear();
  return 1;
}

int InternalModel::writeFile(const std::string& path) {
  std::string error;
  const bool ok = saveFileSafely(
      path,
      [this](std::ostream& out) {
        write(out, *this);
        return static_cast<bool>(out);
      },
      error, saveWarning_);
  if (!ok) return fail(error.empty() ? "Error writing model file" : error.c_str());
  return 1;
}

int InternalModel::readFile(const std::string& path) {
  PlainFileStream in = openPlainFile(path);
  if (!in) return fail("Error reading model file");
  // Reading into a fresh model leaves this one unchanged, apart from its error text, when the file
  // is bad.
  InternalModel fresh;
  if (!read(in, fresh)) {
    errorText_ = fresh.errorText_;
    return 0;
  }
  // assign derives the uses again and resets every value to 0.
  assign(fresh);
  errorText_.clear();
  return 1;
}

// Compares what defines the model: the name, the factor names and, in order, each expression's
// name, text and kind; values, uses and the file name are ignored. With inputOrderCounts false,
// the factor names are compared sorted, so [x, y] matches [y, x].
bool InternalModel::sameModel(const InternalModel& other, bool inputOrderCounts) const {
  if (name_ != other.name_ || factors_.size() != other.factors_.size() ||
      expressions_.size() != other.expressions_.size())
    return false;
  std::vector<std::string> mine, theirs;
  for (const ModelFactorEntry& f : factors_) mine.push_back(f.name);
  for (const ModelFactorEntry& f : other.factors_) theirs.push_back(f.name);
  if (!inputOrderCounts) {
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
  }
  if (mine != theirs) return false;
  for (std::size_t k = 0; k < expressions_.size(); ++k) {
    const ModelExpressionEntry& a = expressions_[k];
    const ModelExpressionEntry& b = other.expressions_[k];
    if (a.name != b.name || a.text != b.text || a.kind != b.kind) return false;
  }
  return true;
}

bool InternalModel::fileHoldsThis() const {
  if (fileName_ == "nofile") return false;
  InternalModel onDisk;
  // The file is read afresh into a separate model and compared ignoring factor order; an
  // unreadable file counts as not holding this model.
  return onDisk.readFile(fileName_) == 1 && onDisk.sameModel(*this, false);
}

void InternalModel::forgetFileUnlessItHoldsThis() {
  if (fileName_ == "nofile") return;
  // The file name becomes "nofile" when the file no longer holds this model.
  if (!fileHoldsThis()) setFileName("");
}

bool InternalModel::pairInputsByName(const std::vector<std::string>& sampleFactors) {
  // Reorders the factors to follow sampleFactors, so inputs[i] takes the values of sample factor
  // i. Every name must be a factor and appear once, or nothing changes and false is returned. The
  // texts are untouched; rebuildUses renumbers their reads.
  if (sampleFactors.size() != factors_.size()) return false;
  std::vector<ModelFactorEntry> paired;
  std::vector<bool> taken(factors_.size(), false);
  paired.reserve(factors_.size());
  for (const std::string& name : sampleFactors) {
    const int i = findFactor(name);
    if (i < 0 || taken[i]) return false;
    taken[i] = true;
    paired.push_back(factors_[i]);
  }
  factors_ = std::move(paired);
  rebuildUses();
  return true;
}

std::string otherNamePairsText(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // One sentence per pair, each ending in a line break; no pairs give an empty text.
  std::string text;
  for (const auto& [input, factor] : pairs)
    text += "Model input " + input + " takes the values of sample factor " + factor + ".\n";
  return text;
}

std::vector<std::pair<std::string, std::string>> InternalModel::pairsOfOtherNames(
    const std::vector<std::string>& sampleFactors) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Pairs by position: model inputs [x, y] against sample factors [x, z] give (y, z). Positions
  // beyond the shorter list are not compared.
  for (std::size_t i = 0; i < factors_.size() && i < sampleFactors.size(); ++i) {
    if (factors_[i].name != sampleFactors[i])
      pairs.emplace_back(factors_[i].name, sampleFactors[i]);
  }
  return pairs;
}

}  // namespace pyxtar
