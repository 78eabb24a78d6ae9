/*
 * Exercises the expression language through shared global state. resetExpressionLanguage clears
 * that state. parseExpression runs a program and returns 0 when it is accepted or 1 when it is
 * refused. expressionStatus, expressionError and expressionErrorText describe the last run, and
 * symbolTable keeps every name a run has touched. Since names persist between runs, table-driven
 * cases reset before each case. Later groups check table and stack limits, the helpers that hand
 * numbers over as text and read a result back, CompiledProgram against the interpreter bit for
 * bit, checkProgram, and extraStatementProblem.
 */
#include "numerics/expression.h"
#include "numerics/program_names.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

// Resetting both before and after each test keeps symbol-table contents and the last error from
// leaking into the next test, because every run works on the same global state.
class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override { resetExpressionLanguage(); }
  void TearDown() override { resetExpressionLanguage(); }

  // Uses find, which returns null for an absent name, so it can prove a statement never assigned
  // or read a name.
  static bool has(const char* name) { return symbolTable().find(name) != nullptr; }
  // A missing name records a non-fatal failure and yields NaN, so the caller's equality check with
  // the expected value fails as well.
  static double value(const char* name) {
    const double* v = symbolTable().find(name);
    EXPECT_NE(v, nullptr) << name << " is not in the symbol table";
    return v != nullptr ? *v : std::nan("");
  }
};

// ---- Accepted programs and their results -----------------------------------------------------

struct ValueCase {
  // Each program runs from an empty table; name is the variable read afterwards, and expected is
  // compared with ==, so infinities and zeros must match exactly.
  const char* program;
  const char* name;
  double expected;
};

// Each case starts from a reset, so a case only sees names it assigns itself.
TEST_F(ExpressionTest, ProgramsComputeTheirValues) {
  // Literals whose exponent overflows read as infinity and ones that underflow read as zero, with
  // no error; x /= 0 also gives infinity, while a plain 10/0 is refused in the error table.
  const double inf = std::numeric_limits<double>::infinity();
  // Traced: -2**2 is 4, so unary minus applies before **, and 2**3**2 is 2**9 = 512, so ** groups
  // right; 1 || 0 && 0 is 1 only with && tighter; 3 > 2 > 1 is (1) > 1 = 0, so comparisons group
  // left; 0 ? 2 : 1 ? 3 : 4 is 3, so ?: nests right. In x = 1,5 the comma ends the statement,
  // leaving 5 on its own; fmod keeps the dividend's sign; sin without parentheses is an ordinary
  // variable.
  const ValueCase cases[] = {
      // precedence and associativity
      {"x = -2**2", "x", 4},
      {"x = 2**3**2", "x", 512},
      {"x = 2 + 3 * 4 ** 2", "x", 50},
      {"x = 1 || 0 && 0", "x", 1},
      {"x = 1 == 2 < 3", "x", 1},
      {"x = 2**-1", "x", 0.5},
      {"x = !0**2", "x", 1},
      {"x = 1 < 2 < 3", "x", 1},
      {"x = 3 > 2 > 1", "x", 0},
      {"x = 1 <= 1 >= 1", "x", 1},
      {"x = 2 != 2", "x", 0},
      {"x = 10 - 4 - 3", "x", 3},
      {"x = 64 / 4 / 2", "x", 8},
      {"x = (1 + 2) * 3", "x", 9},
      {"x = -(-3) + +4", "x", 7},
      {"x = !5", "x", 0},
      {"x = --2", "x", 2},
      {"x = 1 ? 2 : 0 ? 3 : 4", "x", 2},
      {"x = 0 ? 2 : 0 ? 3 : 4", "x", 4},
      {"x = 0 ? 2 : 1 ? 3 : 4", "x", 3},
      // numbers
      {"x = 1.5e3", "x", 1500},
      {"x = .5", "x", 0.5},
      {"x = 3.", "x", 3},
      {"x = 12", "x", 12},
      {"x = 1.e-3", "x", 1e-3},
      {"x = .5E+2", "x", 50},
      {"x = 0.3", "x", 0.3},
      {"x = 1e99999999999999999999", "x", inf},
      {"x = 2.5e+2147483648", "x", inf},
      {"x = 1e-99999999999999999999", "x", 0},
      {"x = 0e99999999999999999999", "x", 0},
      {"x = 1e-400", "x", 0},
      // assignments
      {"a=-1", "a", -1},
      {"x = 5; x += 2", "x", 7},
      {"x = 5; x -= 2", "x", 3},
      {"x = 5; x *= 2", "x", 10},
      {"x = 9; x /= 3", "x", 3},
      {"x = 1; x /= 0", "x", inf},
      {"x = (y = 2) * 3", "x", 6},
      {"x = 1,5", "x", 1},
      {"x = sin", "x", 0},
      {"sin = 2; x = sin(0) + sin", "x", 2},
      // functions
      {"x = atan2(1, 2)", "x", 0.4636476090008061},
      {"x = fmod(-7, 3)", "x", -1},
      {"x = fmod(7.5, -2)", "x", 1.5},
      {"x = sqrt(16) + fabs(-2)", "x", 6},
      {"x = log10(1000)", "x", 3},
      {"x = atan2(fmod(7, 4), 0)", "x", std::atan2(3.0, 0.0)},
      // white space and comments
      {"x = 1 /* c */ + /* d\n e */ 1 // tail\n", "x", 2},
      {"\tx\r\n=\v2\f*\n3", "x", 6},
  };
  for (const ValueCase& c : cases) {
    resetExpressionLanguage();
    // ASSERT stops at the first refused case and prints its error text beside the program.
    ASSERT_EQ(parseExpression(c.program), 0) << c.program << ": " << expressionErrorText();
    // An accepted run must reset the status and empty the error text, not keep those of an earlier
    // failure.
    EXPECT_EQ(expressionStatus(), kExpressionAccepted);
    EXPECT_EQ(expressionErrorText(), "");
    EXPECT_EQ(value(c.name), c.expected) << c.program;
  }
}

// Expected values come from <cmath> with the same arguments and are compared exactly, so each
// built-in must give the library's result bit for bit.
TEST_F(ExpressionTest, EveryFunctionMatchesTheMathLibrary) {
  struct Case {
    const char* program;
    double expected;
  };
  // No reset between cases: each program overwrites x, and only the value just assigned is read.
  const Case cases[] = {
      {"x = acos(0.3)", std::acos(0.3)},  {"x = asin(0.3)", std::asin(0.3)},
      {"x = atan(0.3)", std::atan(0.3)},  {"x = atan2(-1, -2)", std::atan2(-1.0, -2.0)},
      {"x = cos(0.3)", std::cos(0.3)},    {"x = cosh(0.3)", std::cosh(0.3)},
      {"x = exp(0.3)", std::exp(0.3)},    {"x = fabs(-0.3)", 0.3},
      {"x = fmod(5, 3)", 2.0},            {"x = log(0.3)", std::log(0.3)},
      {"x = log10(0.3)", std::log10(0.3)}, {"x = sin(0.3)", std::sin(0.3)},
      {"x = sinh(0.3)", std::sinh(0.3)},  {"x = sqrt(0.3)", std::sqrt(0.3)},
      {"x = tan(0.3)", std::tan(0.3)},    {"x = tanh(0.3)", std::tanh(0.3)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parseExpression(c.program), 0) << c.program;
    EXPECT_EQ(value("x"), c.expected) << c.program;
  }
  // Outside the domain: whatever the library returns, no error.
  ASSERT_EQ(parseExpression("x = sqrt(-1); y = log(0)"), 0);
  // sqrt(-1) is NaN, which == can never match, hence isnan; log(0) gives negative infinity, and
  // neither is refused.
  EXPECT_TRUE(std::isnan(value("x")));
  EXPECT_EQ(value("y"), -std::numeric_limits<double>::infinity());
}

TEST_F(ExpressionTest, EmptyProgramsAreAcceptedAndChangeNothing) {
  // Separators, white space and comments alone are accepted, and a trailing ';' is optional.
  for (const char* program : {"", ";", ";;,;", " \n\t", "/* only */ // comment\n", "x = 1;", "x = 1"}) {
    resetExpressionLanguage();
    EXPECT_EQ(parseExpression(program), 0) << program;
  }
  resetExpressionLanguage();
  ASSERT_EQ(parseExpression(";"), 0);
  // A lone separator must not create any entry.
  EXPECT_EQ(symbolTable().count(), 0);
}

TEST_F(ExpressionTest, ChainedAndSeparatedAssignmentsSetEveryName) {
  // a = b = 3 assigns right to left, and ',' and ';' both separate statements, so d sees the
  // values set earlier in the same run: 3 + 3 + 4 = 10.
  ASSERT_EQ(parseExpression("a = b = 3, c = 4; d = a + b + c"), 0);
  EXPECT_EQ(value("a"), 3);
  EXPECT_EQ(value("b"), 3);
  EXPECT_EQ(value("c"), 4);
  EXPECT_EQ(value("d"), 10);
}

// Both arms of ?: and both operands of || and && are evaluated, so assignments in the unchosen arm
// or after a deciding left operand still take effect.
TEST_F(ExpressionTest, NothingIsSkippedInConditionalsAndLogic) {
  ASSERT_EQ(parseExpression("x = 0 ? (y = 5) : 7"), 0);
  EXPECT_EQ(value("x"), 7);
  EXPECT_EQ(value("y"), 5);
  // The middle operand of ?: may be a bare assignment; the last one needs parentheses, as 'c ? 1 :
  // y = 3' in the error table shows.
  ASSERT_EQ(parseExpression("x = 1 ? p = 1 : (q = 2)"), 0);
  EXPECT_EQ(value("x"), 1);
  EXPECT_EQ(value("q"), 2);
  ASSERT_EQ(parseExpression("y = 1 || (z = 5)"), 0);
  EXPECT_EQ(value("y"), 1);
  EXPECT_EQ(value("z"), 5);
  ASSERT_EQ(parseExpression("y = 0 && (w = 6)"), 0);
  EXPECT_EQ(value("y"), 0);
  EXPECT_EQ(value("w"), 6);
}

// Reading an unknown name yields 0 and inserts it with that value.
TEST_F(ExpressionTest, NamesNeverAssignedReadZeroAndAreInserted) {
  ASSERT_EQ(parseExpression("x = never + 1"), 0);
  EXPECT_EQ(value("x"), 1);
  EXPECT_EQ(value("never"), 0);
  // Names from earlier runs stay known.
  ASSERT_EQ(parseExpression("y = x * 2"), 0);
  EXPECT_EQ(value("y"), 2);
}

// ---- Errors ----------------------------------------------------------------------------------

struct ErrorCase {
  const char* program;
  int status;
  const char* message;
  int line;  // 0: not checked
  int column;
};

// Semantic errors are checked by message only. 'Unexpected eof' points one past the end: 'x = '
// has four characters and reports column 5. A line comment without a newline runs to the end and
// gives that same error.
TEST_F(ExpressionTest, ErrorsCarryTheirMessageAndPosition) {
  const ErrorCase cases[] = {
      {"x = 1\ny = 2", kExpressionSyntaxError, "Unexpected 'y'", 2, 1},
      {"x **= 2", kExpressionSyntaxError, "Unexpected '='", 1, 5},
      {"3 *= 2", kExpressionSyntaxError, "Unexpected '*'", 1, 3},
      {"(x) = 3", kExpressionSyntaxError, "Unexpected '='", 1, 5},
      {"-x = 3", kExpressionSyntaxError, "Unexpected '='", 1, 4},
      {"x = 1 + y = 3", kExpressionSyntaxError, "Unexpected '='", 1, 11},
      {"x = (1, 2)", kExpressionSyntaxError, "Unexpected ','", 1, 7},
      {"c ? 1 : y = 3", kExpressionSyntaxError, "Unexpected '='", 1, 11},
      {"x = 1 < = 2", kExpressionSyntaxError, "Unexpected '='", 1, 9},
      {"x = 1 * * 2", kExpressionSyntaxError, "Unexpected '*'", 1, 9},
      {"x = 1 2", kExpressionSyntaxError, "Unexpected digit", 1, 7},
      {"x = 1 .5", kExpressionSyntaxError, "Unexpected '.'", 1, 7},
      {"x = ", kExpressionSyntaxError, "Unexpected eof", 1, 5},
      {"x = (1", kExpressionSyntaxError, "Unexpected eof", 1, 7},
      {"x = 1 ? 2", kExpressionSyntaxError, "Unexpected eof", 1, 10},
      {"x = 1e 2", kExpressionSyntaxError, "Unexpected ' '", 1, 7},
      {"x = 1e", kExpressionSyntaxError, "Unexpected eof", 1, 7},
      {"x = 1ex", kExpressionSyntaxError, "Unexpected 'x'", 1, 7},
      {"x = 1e+", kExpressionSyntaxError, "Missing digit", 1, 8},
      {"x = 1e-x", kExpressionSyntaxError, "Missing digit", 1, 8},
      {"x = .", kExpressionSyntaxError, "Missing digit", 1, 6},
      {"x = .e5", kExpressionSyntaxError, "Missing digit", 1, 6},
      {"x = 1 /* a /* b */ */ + 1", kExpressionSyntaxError, "Unexpected '/'", 1, 21},
      {"x = 1 // c", kExpressionSyntaxError, "Unexpected eof", 1, 11},
      {"x = 1 /* open", kExpressionSyntaxError, "Unexpected eof", 1, 14},
      {"rEsUlTtOtAl = e // note", kExpressionSyntaxError, "Unexpected eof", 1, 24},
      {"x = 1 & 2", kExpressionSyntaxError, "Unexpected '&'", 1, 7},
      {"x = 1 | 2", kExpressionSyntaxError, "Unexpected '|'", 1, 7},
      {"x = 5 % 2", kExpressionSyntaxError, "Unexpected '%'", 1, 7},
      {"x = 5 ^ 2", kExpressionSyntaxError, "Unexpected '^'", 1, 7},
      {"x = a[1]", kExpressionSyntaxError, "Unexpected '['", 1, 6},
      {"x = \"1\"", kExpressionSyntaxError, "Unexpected '\"'", 1, 5},
      {"x = a\\b", kExpressionSyntaxError, "Unexepected input", 1, 6},
      {"x = \x01", kExpressionSyntaxError, "Unexepected input", 1, 5},
      {"x = \xc3\xa9", kExpressionSyntaxError, "Unexepected input", 1, 5},
      {"x = sin(1 2)", kExpressionSyntaxError, "Unexpected digit", 1, 11},
      // tab stops at columns 1, 9, 17, ...; carriage return and form feed do not move
      {"x =\t1 $", kExpressionSyntaxError, "Unexpected '$'", 1, 11},
      {"\tx\t= 1 $", kExpressionSyntaxError, "Unexpected '$'", 1, 21},
      {"\r\n\fx = 1 $", kExpressionSyntaxError, "Unexpected '$'", 2, 7},
      // semantic errors
      {"x = sin(1, 2)", kExpressionSemanticError, "Wrong Number of Arguments", 0, 0},
      {"x = sin()", kExpressionSemanticError, "Wrong Number of Arguments", 0, 0},
      {"x = atan2(1)", kExpressionSemanticError, "Wrong Number of Arguments", 0, 0},
      {"x = foo(1)", kExpressionSemanticError, "Unknown Function", 0, 0},
      {"x = SIN(1)", kExpressionSemanticError, "Unknown Function", 0, 0},
      {"x = 10/0", kExpressionSemanticError, "Divide by Zero", 0, 0},
      {"x = 10/-0.0", kExpressionSemanticError, "Divide by Zero", 0, 0},
  };
  for (const ErrorCase& c : cases) {
    resetExpressionLanguage();
    // Syntax and semantic errors both return 1; only expressionStatus tells them apart.
    EXPECT_EQ(parseExpression(c.program), 1) << c.program;
    EXPECT_EQ(expressionStatus(), c.status) << c.program;
    EXPECT_EQ(expressionError().message, c.message) << c.program;
    if (c.line != 0) {
      EXPECT_EQ(expressionError().line, c.line) << c.program;
      EXPECT_EQ(expressionError().column, c.column) << c.program;
    }
  }
}

TEST_F(ExpressionTest, ErrorTextNamesMessageAndPosition) {
  ASSERT_EQ(parseExpression("x = 1\ny = 2"), 1);
  // The text is the message followed by ', line L, column C'.
  EXPECT_EQ(expressionErrorText(), "Unexpected 'y', line 2, column 1");
  // A later accepted run clears both the text and the stored message.
  ASSERT_EQ(parseExpression("x = 1"), 0);
  EXPECT_EQ(expressionErrorText(), "");
  EXPECT_EQ(expressionError().message, "");
}

// Statements run in order. A semantic error cancels its own assignment and every later statement,
// but earlier statements keep their effect.
TEST_F(ExpressionTest, SemanticErrorStopsBeforeAnyLaterAssignment) {
  ASSERT_EQ(parseExpression("a = 1; x = 10/0; b = 2"), 1);
  EXPECT_EQ(value("a"), 1);
  EXPECT_FALSE(has("x"));
  EXPECT_FALSE(has("b"));

  resetExpressionLanguage();
  // The false arm is evaluated anyway, so 1/x with x = 0 is refused even though the condition
  // chose 0.
  ASSERT_EQ(parseExpression("x = 0; y = x > 0 ? 1/x : 0"), 1);
  EXPECT_EQ(expressionError().message, "Divide by Zero");
  EXPECT_EQ(value("x"), 0);
  EXPECT_FALSE(has("y"));

  resetExpressionLanguage();
  // An unknown function is refused even in the arm the condition does not choose, and x is not
  // assigned.
  ASSERT_EQ(parseExpression("x = 1 ? 2 : foo(1); y = 3"), 1);
  EXPECT_EQ(expressionError().message, "Unknown Function");
  EXPECT_FALSE(has("x"));
  EXPECT_FALSE(has("y"));
}

// A statement is carried out once its end is reached, even when the token after it is the error.
// Here 'x = 0 ? 2 : y' runs: y reads 0, so x = 0 and y is inserted. Only then does the second '='
// fail at column 15.
TEST_F(ExpressionTest, StatementsBeforeASyntaxErrorAreCarriedOut) {
  ASSERT_EQ(parseExpression("x = 0 ? 2 : y = 3"), 1);
  EXPECT_EQ(expressionError().message, "Unexpected '='");
  EXPECT_EQ(expressionError().column, 15);
  EXPECT_EQ(value("x"), 0);
  EXPECT_TRUE(has("y"));

  resetExpressionLanguage();
  ASSERT_EQ(parseExpression("a = 1; b = 2 $ c = 3"), 1);
  EXPECT_EQ(value("a"), 1);
  EXPECT_EQ(value("b"), 2);
  EXPECT_FALSE(has("c"));

  resetExpressionLanguage();
  ASSERT_EQ(parseExpression("x = 1\ny = 2"), 1);
  EXPECT_EQ(value("x"), 1);
  EXPECT_FALSE(has("y"));
}

// ---- Symbol table ----------------------------------------------------------------------------

TEST_F(ExpressionTest, SymbolTableKeepsNamesInByteOrder) {
  // Byte order puts upper case before '_' before lower case, and a name before any longer name it
  // prefixes, so 'a' comes before 'a1'.
  ASSERT_EQ(parseExpression("b = 1; a = 2; B = 3; _x = 4; a1 = 5; Z9 = 6"), 0);
  std::vector<std::string> names;
  for (int i = 0; i < symbolTable().count(); ++i) names.push_back(symbolTable().entry(i).name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "Z9", "_x", "a", "a1", "b"}));
  // Entry 0 is 'B', holding the 3 assigned to it.
  EXPECT_EQ(symbolTable().entry(0).value, 3);
  symbolTable().clear();
  EXPECT_EQ(symbolTable().count(), 0);
  EXPECT_EQ(symbolTable().find("a"), nullptr);
}

// Builds 'v<i> = <i>;' for each i in [from, to). For example, (0, 2) gives 'v0 = 0;v1 = 1;', so
// each name is new and holds its own number.
std::string distinctNames(int from, int to) {
  std::string program;
  for (int i = from; i < to; ++i) {
    const std::string number = std::to_string(i);
    program.append("v").append(number).append(" = ").append(number).append(";");
  }
  return program;
}

// 499 distinct names fill the table exactly, with the count equal to kMaxSymbols.
TEST_F(ExpressionTest, SymbolTableHolds499Names) {
  ASSERT_EQ(parseExpression(distinctNames(0, 499)), 0);
  EXPECT_EQ(symbolTable().count(), kMaxSymbols);
  EXPECT_EQ(value("v498"), 498);
  // Known names still work when the table is full.
  ASSERT_EQ(parseExpression("v0 = v1 + v2"), 0);
  EXPECT_EQ(value("v0"), 3);

  // 'extra' would be the 500th name. The run stops there with a semantic error, after v3 = 7 has
  // run and before v4 = 8, so v4 keeps the 4 from the first run.
  EXPECT_EQ(parseExpression("v3 = 7; extra = 1; v4 = 8"), 1);
  EXPECT_EQ(expressionStatus(), kExpressionSemanticError);
  EXPECT_EQ(expressionError().message, "Symbol Table Full");
  EXPECT_EQ(value("v3"), 7);
  EXPECT_EQ(value("v4"), 4);
  EXPECT_FALSE(has("extra"));
  EXPECT_EQ(symbolTable().count(), kMaxSymbols);

  resetExpressionLanguage();
  // With 500 names the first 499 fit and v499 is refused.
  EXPECT_EQ(parseExpression(distinctNames(0, 500)), 1);
  EXPECT_EQ(expressionError().message, "Symbol Table Full");
  EXPECT_FALSE(has("v499"));
}

TEST_F(ExpressionTest, LookupSymbolInsertsWithZero) {
  // lookupSymbol returns a reference into the table, inserting the name with 0 first; writing
  // through it is seen by find.
  double& v = lookupSymbol("fresh");
  EXPECT_EQ(v, 0.0);
  v = 2.5;
  EXPECT_EQ(value("fresh"), 2.5);
}

// ---- Limits ----------------------------------------------------------------------------------

TEST_F(ExpressionTest, PendingNameCharactersAreLimitedTo999) {
  const std::string name999(999, 'n');
  // A 999-character name fits; a name alone is also an accepted statement.
  EXPECT_EQ(parseExpression(name999 + " = 1"), 0) << expressionErrorText();
  EXPECT_EQ(value(name999.c_str()), 1);
  EXPECT_EQ(parseExpression(name999), 0);

  const std::string name1000(1000, 'n');
  // The 1000th pending character overflows, and the error points at that character, column 1000.
  EXPECT_EQ(parseExpression(name1000 + " = 1"), 1);
  EXPECT_EQ(expressionStatus(), kExpressionSemanticError);
  EXPECT_EQ(expressionError().message, "Character Stack Overflow");
  EXPECT_EQ(expressionError().column, 1000);
  EXPECT_FALSE(has(name1000.c_str()));

  // Names pending in chained assignments and enclosing calls count together.
  EXPECT_EQ(parseExpression("x = " + std::string(998, 'm')), 0);
  EXPECT_EQ(parseExpression("x = " + name999), 1);
  EXPECT_EQ(expressionError().message, "Character Stack Overflow");
  EXPECT_EQ(parseExpression("sin(" + std::string(996, 'm') + ")"), 0);
  EXPECT_EQ(parseExpression("sin(" + std::string(997, 'm') + ")"), 1);
  EXPECT_EQ(expressionError().message, "Character Stack Overflow");

  // Every run starts with an empty name stack.
  EXPECT_EQ(parseExpression(name999 + " = 2"), 0);
  EXPECT_EQ(value(name999.c_str()), 2);
}

// Produces 'x = sin(1, 1, ...)' with count arguments; for example, 3 gives 'x = sin(1, 1, 1)', and
// 0 gives 'x = sin()'.
std::string callWithArguments(int count) {
  std::string program = "x = sin(";
  for (int i = 0; i < count; ++i) program += i == 0 ? "1" : ", 1";
  return program + ")";
}

TEST_F(ExpressionTest, ArgumentStackHolds200Values) {
  // 200 arguments still fit, so the call fails only on its arity; 201 overflows the stack first.
  EXPECT_EQ(parseExpression(callWithArguments(200)), 1);
  EXPECT_EQ(expressionError().message, "Wrong Number of Arguments");
  EXPECT_EQ(parseExpression(callWithArguments(201)), 1);
  EXPECT_EQ(expressionError().message, "Argument Stack Full");
  EXPECT_FALSE(has("x"));
  // Arguments pending in enclosing calls count too: 199 outside + 2 inside.
  std::string nested = "x = sin(";
  for (int i = 0; i < 199; ++i) nested += "1, ";
  // 199 pending arguments of sin plus 2 of atan2 make 201.
  EXPECT_EQ(parseExpression(nested + "atan2(1, 2))"), 1);
  EXPECT_EQ(expressionError().message, "Argument Stack Full");
  // The stack is empty again at the next run.
  EXPECT_EQ(parseExpression("x = atan2(1, fmod(5, 3))"), 0);
  EXPECT_EQ(value("x"), std::atan2(1.0, 2.0));
}

TEST_F(ExpressionTest, DeepNestingOverflowsTheParserStack) {
  auto nested = [](int depth) { return "x = " + std::string(depth, '(') + "1" + std::string(depth, ')'); };
  // 20 nested parentheses fit; 60 overflow the parser stack.
  EXPECT_EQ(parseExpression(nested(20)), 0);
  EXPECT_EQ(value("x"), 1);

  resetExpressionLanguage();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(parseExpression(nested(60)), 1);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(expressionStatus(), kExpressionStackOverflow);
  EXPECT_EQ(expressionError().message, "Parser stack overflow");
  EXPECT_EQ(diagnostics, "\nParser stack overflow, line 1, column " + std::to_string(expressionError().column) + "\n");
  // The overflowing statement assigns nothing.
  EXPECT_FALSE(has("x"));

  // Right-associative chains nest as well; long flat texts never do.
  ::testing::internal::CaptureStderr();
  // 100 chained ** operators nest to the right, and 100 unary minuses nest as well; both overflow,
  // unlike the flat sum below.
  std::string power = "x = 1";
  for (int i = 0; i < 100; ++i) power += "**1";
  EXPECT_EQ(parseExpression(power), 1);
  std::string unary = "x = " + std::string(100, '-') + "1";
  EXPECT_EQ(parseExpression(unary), 1);
  EXPECT_EQ(expressionStatus(), kExpressionStackOverflow);
  ::testing::internal::GetCapturedStderr();

  // 10000 left-associative additions are accepted, so a long flat expression does not grow the
  // stack.
  std::string sum = "x = 0";
  for (int i = 0; i < 10000; ++i) sum += " + 1";
  EXPECT_EQ(parseExpression(sum), 0);
  EXPECT_EQ(value("x"), 10000);
  // Eight chained assignments and four nested calls stay within the stack.
  EXPECT_EQ(parseExpression("a = b = c = d = e = f = g = h = 1; y = sin(cos(tan(exp(0)))) "), 0);
  EXPECT_EQ(value("a"), 1);
}

// ---- Read-back protocol ----------------------------------------------------------------------

TEST_F(ExpressionTest, ReadBackProtocolComputesTheResult) {
  std::string assignments;
  // Each call appends 'name = number;' and a newline.
  ASSERT_TRUE(appendProgramAssignment(assignments, "a", 1.5));
  ASSERT_TRUE(appendProgramAssignment(assignments, "b", -4));
  EXPECT_EQ(assignments, "a = 1.5;\nb = -4;\n");
  // The assignments, a blank line and 'rEsUlTtOtAl = expression' are joined. With no assignments
  // only the last part remains, as the check below shows.
  const std::string program = resultProgram(assignments, "a * b + fabs(b)");
  EXPECT_EQ(program, "a = 1.5;\nb = -4;\n\nrEsUlTtOtAl = a * b + fabs(b)");
  ASSERT_EQ(parseExpression(program), 0);
  double result = 0;
  // readResult takes the value of the result variable: 1.5 * -4 + 4 = -2.
  ASSERT_TRUE(readResult(result));
  EXPECT_EQ(result, -2);
  EXPECT_EQ(resultProgram("", "1"), "rEsUlTtOtAl = 1");

  // Built backwards: every statement goes in front of the text so far.
  std::string backwards = resultProgram("", "x1 + x2");
  ASSERT_TRUE(prependProgramAssignment(backwards, "x1", 1.5));
  ASSERT_TRUE(prependProgramAssignment(backwards, "x2", 2.25));
  // A non-finite value returns false and leaves the text unchanged, so x3 never appears.
  EXPECT_FALSE(prependProgramAssignment(backwards, "x3", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(backwards, "x2 = 2.25;\nx1 = 1.5;\nrEsUlTtOtAl = x1 + x2");
  ASSERT_EQ(parseExpression(backwards), 0);
  ASSERT_TRUE(readResult(result));
  EXPECT_EQ(result, 3.75);

  resetExpressionLanguage();
  // After a reset the result variable is absent, so readResult returns false.
  EXPECT_FALSE(readResult(result));
  // resultProgram adds no final newline, so a trailing line comment reaches the end of the text
  // and is refused.
  EXPECT_EQ(parseExpression(resultProgram("", "x // comment")), 1);
}

// Every finite value written by appendProgramAssignment must reparse to the same double, including
// the largest finite value, subnormals and the smallest normal; == cannot tell -0.0 from 0.0.
TEST_F(ExpressionTest, ValuesHandedOverReadBackExactly) {
  // A fixed seed makes the random values the same on every run.
  std::mt19937_64 rng(12345);
  std::vector<double> values = {0.1, 0.3, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308,
                                std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324,
                                std::numeric_limits<double>::min(), -0.0, 123456789.123456789};
  std::uniform_real_distribution<double> exponent(-300, 300);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  // Mantissas in (-10, 10) scaled by 10 to a power in (-300, 300) cover most of the double range.
  for (int i = 0; i < 200; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  for (double v : values) {
    std::string program;
    ASSERT_TRUE(appendProgramAssignment(program, "v", v));
    ASSERT_EQ(parseExpression(resultProgram(program, "v")), 0) << program;
    double result = 0;
    ASSERT_TRUE(readResult(result));
    EXPECT_EQ(result, v) << program;
  }
}

TEST_F(ExpressionTest, NonFiniteValuesCannotBeHandedOver) {
  const double nonFinite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
  for (double v : nonFinite) {
    std::string text = "unchanged";
    // formatProgramNumber returns false and leaves its output untouched for infinities and NaN.
    EXPECT_FALSE(formatProgramNumber(v, text));
    EXPECT_EQ(text, "unchanged");
    std::string program = "a = 1;\n";
    EXPECT_FALSE(appendProgramAssignment(program, "x", v));
    EXPECT_EQ(program, "a = 1;\n");
  }
  // Why: printed as text they would be read as variable names of value 0.
  ASSERT_EQ(parseExpression("x = inf; y = nan"), 0);
  EXPECT_EQ(value("x"), 0);
  EXPECT_EQ(value("y"), 0);
}

TEST_F(ExpressionTest, ProgramNumbersAreLanguageNumbers) {
  std::string text;
  ASSERT_TRUE(formatProgramNumber(1e300, text));
  // A comma would split the statement, just as 'x = 1,5' reads 1.
  EXPECT_EQ(text.find(','), std::string::npos);
  ASSERT_EQ(parseExpression("x = " + text), 0);
  EXPECT_EQ(value("x"), 1e300);
  // The output replaces the earlier text rather than appending, and an integer is written with no
  // point or exponent.
  ASSERT_TRUE(formatProgramNumber(-7, text));
  EXPECT_EQ(text, "-7");
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// ---- Compiled programs -------------------------------------------------------------------------

bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Every program of the value tables and more over variables, run compiled on slots and
// interpreted on the symbol table from the same starting values: the same acceptance and every
// name with the same value to the bit.
TEST_F(ExpressionTest, CompiledProgramsRunAsTheInterpreterDoes) {
  const char* const programs[] = {
      "x = -2**2", "x = 2**3**2", "x = 2 + 3 * 4 ** 2", "x = 1 || 0 && 0", "x = 1 == 2 < 3", "x = 2**-1",
      "x = !0**2", "x = 1 < 2 < 3", "x = 3 > 2 > 1", "x = 1 <= 1 >= 1", "x = 2 != 2", "x = 10 - 4 - 3",
      "x = 64 / 4 / 2", "x = (1 + 2) * 3", "x = -(-3) + +4", "x = !5", "x = --2", "x = 1 ? 2 : 0 ? 3 : 4",
      "x = 0 ? 2 : 0 ? 3 : 4", "x = 1.5e3", "x = .5", "x = 1e99999999999999999999", "x = 1e-400",
      "a=-1", "x = 5; x += 2", "x = 5; x -= 2", "x = 5; x *= 2", "x = 9; x /= 3", "x = 1; x /= 0",
      "x = (y = 2) * 3", "x = 1,5", "x = sin", "sin = 2; x = sin(0) + sin", "x = atan2(fmod(7, 4), 0)",
      "x = 1 /* c */ + /* d\n e */ 1 // tail\n", "a = b = 3, c = 4; d = a + b + c",
      "x = 0 ? (y = 5) : 7", "x = 1 ? p = 1 : (q = 2)", "y = 1 || (z = 5)", "y = 0 && (w = 6)",
      "", ";;,;", "x = never + 1",
      // over variables that get values before the run
      "r = a / b", "r = a ** b + sin(c) * d - e / (f + 1)", "r = a > b ? a : b",
      "x += a; y -= b; z *= c; w /= d; r = x + y + z + w", "r = !a || b && c == d != e <= f",
      "r = atan2(a, b) + fmod(a, b) + acos(c) + asin(d) + atan(e) + cos(f)",
      "r = cosh(a) + exp(b) + fabs(c) + log(d) + log10(e) + sinh(f) + sqrt(a) + tan(b) + tanh(c)",
      "r = a / (b - b)", "r = (a = b / c) + a", "rEsUlTtOtAl = a * b - c", "r = -a - -b * !c",
      "r = a ? b / c : d / e", "r = ((((a + b) * c) - d) / e) ** f",
  };
  // Fixed seed: the same slot values on every run.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(-3.0, 3.0);
  // Zeros of both signs provoke division by zero, 1e308 overflows when multiplied, and -1e-310 is
  // subnormal.
  const double specials[] = {0.0, -0.0, 1.0, -2.5, 1e308, -1e-310};
  std::vector<double> stack;
  for (const char* text : programs) {
    resetExpressionLanguage();
    CompiledProgram compiled;
    // compile returns 1 on success, the opposite of parseExpression's 0.
    ASSERT_EQ(compiled.compile(text), 1) << text << ": " << expressionErrorText();
    for (int trial = 0; trial < 40; ++trial) {
      // One slot per name the program mentions; about a third take a special value and the rest a
      // uniform one.
      std::vector<double> slots(static_cast<std::size_t>(compiled.slotCount()));
      for (std::size_t s = 0; s < slots.size(); ++s) {
        const auto pick = random() % 3;
        slots[s] = pick == 0 ? specials[random() % std::size(specials)] : uniform(random);
      }
      resetExpressionLanguage();
      // The interpreter starts from the same values, placed in a freshly reset table through
      // lookupSymbol.
      for (int s = 0; s < compiled.slotCount(); ++s) lookupSymbol(compiled.slotName(s)) = slots[static_cast<std::size_t>(s)];
      const bool accepted = parseExpression(text) == 0;
      // stack is working storage, reused from trial to trial; run returns false where the
      // interpreter refuses.
      const bool ran = compiled.run(slots.data(), stack);
      ASSERT_EQ(ran, accepted) << text << " trial " << trial;
      if (!accepted) {
        // Only division by zero depends on the values, so it is the only refusal a run can meet.
        EXPECT_EQ(expressionError().message, "Divide by Zero") << text;
        continue;
      }
      for (int s = 0; s < compiled.slotCount(); ++s) {
        // sameValue counts any two NaNs as equal but compares other values by their bytes, so 0.0
        // and -0.0 differ.
        EXPECT_TRUE(sameValue(slots[static_cast<std::size_t>(s)], value(compiled.slotName(s).c_str())))
            << text << " trial " << trial << ' ' << compiled.slotName(s);
      }
    }
  }
}

// What the interpreter refuses whatever the values, compiling refuses with the same message; a
// division by zero is left to the run.
TEST_F(ExpressionTest, CompilingRefusesWhatTheInterpreterRefuses) {
  const char* const refused[] = {
      "x = 1\ny = 2", "x **= 2", "(x) = 3", "x = 1 + y = 3", "x = (1, 2)", "x = ", "x = 1e+", "x = sin(1 2)",
      "x = 1 & 2", "x = sin(1, 2)", "x = sin()", "x = atan2(1)", "x = foo(1)", "x = SIN(1)",
  };
  for (const char* text : refused) {
    resetExpressionLanguage();
    ASSERT_EQ(parseExpression(text), 1) << text;
    const std::string interpreted = expressionErrorText();
    resetExpressionLanguage();
    CompiledProgram compiled;
    // Refusal is 0 from compile, and the error text matches the interpreter's exactly.
    EXPECT_EQ(compiled.compile(text), 0) << text;
    EXPECT_EQ(expressionErrorText(), interpreted) << text;
  }
  resetExpressionLanguage();
  CompiledProgram compiled;
  // 10/0 compiles, and the division by zero is refused only when the program runs.
  ASSERT_EQ(compiled.compile("x = 10/0"), 1);
  std::vector<double> slots(static_cast<std::size_t>(compiled.slotCount())), stack;
  EXPECT_FALSE(compiled.run(slots.data(), stack));
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// ---- Checks on trial values -----------------------------------------------------------------

TEST_F(ExpressionTest, ACheckReadsPastADivisionByZero) {
  // The division is completed with divisor 1 and every later statement is carried out.
  ASSERT_EQ(checkProgram("x = 0; y = 3 / x; z = 2"), 0);
  // checkProgram returns 0 and leaves an accepted status.
  EXPECT_EQ(value("y"), 3.0);
  EXPECT_EQ(value("z"), 2.0);
  EXPECT_EQ(expressionStatus(), kExpressionAccepted);
  // Everything else is refused as parseExpression refuses it.
  for (const char* text : {"x = 1 /", "x = foo(1) / 0", "x = sin(1, 2)", "x = (1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(checkProgram(text), 1);
    // The error is copied before parseExpression overwrites the shared error state.
    const ExpressionError checked = expressionError();
    EXPECT_EQ(parseExpression(text), 1);
    EXPECT_EQ(checked.message, expressionError().message);
  }
  // parseExpression still stops there.
  resetExpressionLanguage();
  EXPECT_EQ(parseExpression("x = 0; y = 3 / x; z = 2"), 1);
  EXPECT_EQ(expressionError().message, "Divide by Zero");
  // Unlike a check, a run stops at the division, so z is never assigned.
  EXPECT_FALSE(has("z"));
}

// ---- One statement per formula ---------------------------------------------------------------

TEST(ExtraStatementProblem, AFormulaIsOneStatement) {
  // Every problem starts with this text. When the comma sits between digits, the suggested decimal
  // follows a colon: '2,5' gives '2.5, not 2,5' and '1,5e3' gives '1.5e3'. Otherwise the text ends
  // in the fixed hint '(2.5, not 2,5)'.
  const std::string twoStatements =
      "The formula holds more than one statement (\",\" and \";\" separate statements; a formula is one "
      "statement).\n Write decimal numbers with a point";
  // Separators at the start count as a second statement ('; x1'), while separators only at the end
  // do not.
  const struct {
    const char* text;
    std::string problem;  // "" when it is one statement
  } cases[] = {
      {"x2 / 2.5", ""},
      {"x2 / 2.5;", ""},                       // a separator may end it
      {"x2 / 2.5 ;; , \n", ""},
      {"x2 /* a, b; c */ + 1", ""},            // comments hold no statement
      {"x2 // note, 2\n", ""},
      {"atan2(x1, x2) + fmod(x1, (x2))", ""},  // commas between arguments
      {"", ""},
      {"x2 / 2,5", twoStatements + ": 2.5, not 2,5."},
      {"Y2 * 1,5e3", twoStatements + ": 1.5e3, not 1,5e3."},
      {"Y2 * 1, 5", twoStatements + " (2.5, not 2,5)."},
      {"x1 / 2,x2", twoStatements + " (2.5, not 2,5)."},
      {"x1; x2", twoStatements + " (2.5, not 2,5)."},
      {"x = 1, y = 2", twoStatements + " (2.5, not 2,5)."},
      {"; x1", twoStatements + " (2.5, not 2,5)."},
      {"sin(x1), 5", twoStatements + " (2.5, not 2,5)."},
  };
  for (const auto& c : cases) EXPECT_EQ(extraStatementProblem(c.text), c.problem) << c.text;
}

}  // namespace
}  // namespace pyxtar
