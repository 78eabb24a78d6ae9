#pragma once
// The expression language: a small calculator language over named doubles. A program text is a
// list of statements separated by ";" or ","; it is read once from left to right and evaluated
// while it is read. Every assignment lands in the process-wide SymbolTable, from which the caller
// reads the value it wants by name.
//
// How callers use it (the read-back protocol):
//   std::string program;
//   if (!appendProgramAssignment(program, "x", x)) fail();   // x not finite
//   program = resultProgram(program, expressionText);        // "... rEsUlTtOtAl = <expression>"
//   if (parseExpression(program) != 0) fail();               // expressionErrorText() says why
//   double value; readResult(value);
//
// The language keeps one process-wide state (symbol table, stacks, error record). It is not
// re-entrant: a caller finishes reading the table before anyone else runs a program.

#include <string>
#include <string_view>
#include <vector>

#include "numerics/symbol_table.h"

namespace pyxtar {

// Run status of the last program run.
enum ExpressionStatus : int {
  kExpressionRunning = 0,
  kExpressionAccepted = 1,
  kExpressionSyntaxError = 2,
  kExpressionStackOverflow = 4,
  kExpressionSemanticError = 5,
};

// Limits of the language.
inline constexpr int kMaxSymbols = SymbolTable::kCapacity;  // 499 names
inline constexpr int kMaxPendingNameCharacters = 999;       // characters of names not yet resolved
inline constexpr int kMaxPendingArguments = 200;            // function arguments not yet consumed
inline constexpr int kParserStackEntries = 37;              // nesting room of the parser

// The reserved name into which callers compute the wanted quantity.
inline constexpr char kResultName[] = "rEsUlTtOtAl";

// Runs a program text (it ends at its terminating zero byte). Resets the name and argument stacks,
// reads and evaluates the whole text and returns 0 when it was accepted, 1 otherwise (syntax error,
// parser stack overflow, semantic error). The symbol table is changed only by the statements of the
// text; assignments completed before a failure stay.
int parseExpression(const char* text);
int parseExpression(const std::string& text);

// Runs a program text as parseExpression does, except that a division by zero does not end the
// run: the division is completed with divisor 1.0 and reading goes on. For the checks that run a
// text on trial values: whether a divisor is zero depends on the values drawn, not on the text,
// so a check accepts or refuses a text whatever values it drew.
int checkProgram(const char* text);
int checkProgram(const std::string& text);

// The value of the symbol-table entry with that name; the entry is inserted with 0.0 when absent.
// When the table is full, a scratch value that belongs to no entry is returned, and during a run
// the semantic error "Symbol Table Full" ends it. The reference stays valid until the next insertion.
double& lookupSymbol(std::string_view name);

// Error record of the last run: message, line and column (both from 1). The message is empty
// after an accepted run.
struct ExpressionError {
  std::string message;
  int line = 0;
  int column = 0;
};

// Status of the last run (kExpressionAccepted ... kExpressionSemanticError).
int expressionStatus();
const ExpressionError& expressionError();

// The last run's error for a caller's message: "<message>, line <l>, column <c>"; empty after an
// accepted run.
std::string expressionErrorText();

// Back to the state at start-up: empty symbol table, empty stacks, no error. For tests.
void resetExpressionLanguage();

// ---- Compiled programs ----

// A program text compiled once and then run any number of times on slots instead of the symbol
// table: one slot per name of the text, holding the name's value. A run does exactly what
// parseExpression does with the text when the names start with the slot values (same operations
// in the same order, so the same values to the bit), and fails exactly when that run would: the
// text is accepted at compile time (syntax, limits, functions and the symbol table are the same
// for every run), so the only failure left is a division by zero.
class CompiledProgram {
 public:
  CompiledProgram();
  CompiledProgram(const CompiledProgram&);
  CompiledProgram& operator=(const CompiledProgram&);
  ~CompiledProgram();

  // Reads the text once as parseExpression does (it uses the symbol table the same way; a division
  // by zero does not end it). 0 when the text is not accepted; expressionErrorText() says why.
  int compile(const std::string& text);

  int slotCount() const { return static_cast<int>(names_.size()); }
  // The slot of a name, -1 when the text does not use it.
  int slotOf(std::string_view name) const;
  const std::string& slotName(int slot) const { return names_[static_cast<std::size_t>(slot)]; }

  // Runs on slots[0 .. slotCount - 1] (the names' values before, the assigned values after);
  // stack is scratch room. false on a division by zero.
  bool run(double* slots, std::vector<double>& stack) const;

 private:
  struct Op;
  std::vector<Op> ops_;
  std::vector<std::string> names_;
  int maxDepth_ = 0;
};

// ---- Read-back protocol helpers ----

// Formats a value as a number of the language with round-trip precision (the text reads back as
// exactly `value`). Returns false, and leaves `text` alone, when the value is infinite or
// not-a-number: such a value cannot be written in a program text.
bool formatProgramNumber(double value, std::string& text);

// Appends the statement "<name> = <value>;\n" to `program`. Returns false, appending nothing,
// when the value is not finite; the caller's operation then fails.
bool appendProgramAssignment(std::string& program, std::string_view name, double value);

// Puts the statement "<name> = <value>;\n" in front of `program` (the callers that build their
// text backwards). Returns false, changing nothing, when the value is not finite.
bool prependProgramAssignment(std::string& program, std::string_view name, double value);

// The full program: "rEsUlTtOtAl = <expression>" after the given assignment statements
// ("<assignments>\nrEsUlTtOtAl = <expression>"; without assignments just the result statement).
std::string resultProgram(std::string_view assignments, std::string_view expression);

// Reads the value of "rEsUlTtOtAl" from the symbol table; false when the name is not there.
bool readResult(double& value);

}  // namespace pyxtar
