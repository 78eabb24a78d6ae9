/*
 * Tests a RelationFactor, a factor whose value is computed from other factors' values by a
 * one-line expression. setExpression either stores the text with the sorted names it uses, or
 * refuses it and keeps the previous expression. buildProgram and evaluate put a row's values ahead
 * of the expression and compute one number. evaluate writes its output only when it succeeds with
 * a finite result. Also covered: whole-name renaming, the text record the factor is written to and
 * read from, and copying without parsing again.
 */
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/expression.h"
#include "numerics/symbol_table.h"
#include "numerics/program_names.h"
#include "prep/relation_factor.h"

namespace pyxtar {
namespace {

using Names = std::vector<std::string>;

// Each case pairs a text with what setExpression should return and the names it should then
// report, sorted and without duplicates: "b * a + a" reports {"a", "b"}, and "t = x * 2, t + 1"
// includes the assigned t.
TEST(RelationFactor, ExpressionsAndTheNamesTheyUse) {
  struct Case {
    const char* text;
    int accepted;
    Names names;
  };
  const std::vector<Case> cases{
      {"x1 + x2", 1, {"x1", "x2"}},
      {"b * a + a", 1, {"a", "b"}},
      {"sin(x) + sqrt(y)", 1, {"x", "y"}},
      {"t = x * 2, t + 1", 1, {"t", "x"}},
      {"x1 / x2", 1, {"x1", "x2"}},            // x2 may be 0 for some values: still storable
      {"1 / 0 + z", 1, {"z"}},                  // the names after the division are found too
      {"a / (b - b) + c", 1, {"a", "b", "c"}},
      {"a /= b", 1, {"a", "b"}},
      {"a /* c */ / b", 1, {"a", "b"}},
      {"", 1, {}},
      {"x1 +", 0, {}},
      {"x1 */ x2", 0, {}},                      // still a syntax error
      {"x1 / * x2", 0, {}},
      {"sin(x1, x2)", 0, {}},
      {"foo(x1)", 0, {}},
      {"x = (1, 2)", 0, {}},
      {"x1 // comment without line break", 0, {}},
      {"x1 +\nx2", 0, {}},                      // a relation is one line of the factor file
  };
  for (const Case& c : cases) {
    RelationFactor r;
    // Storing "old" first lets the refusal branch show that a rejected text leaves the earlier
    // expression and its names in place.
    ASSERT_EQ(r.setExpression("old"), 1);
    EXPECT_EQ(r.setExpression(c.text), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(r.getExpression(), c.text);
      EXPECT_EQ(r.getReferencedNames(), c.names) << c.text;
    } else {
      EXPECT_EQ(r.getExpression(), "old") << c.text;
      EXPECT_EQ(r.getReferencedNames(), Names{"old"}) << c.text;
      EXPECT_NE(r.getErrorText(), "No errors") << c.text;
    }
  }
}

TEST(RelationFactor, EvaluatesOneRow) {
  RelationFactor r;
  ASSERT_EQ(r.setExpression("x1 + x2"), 1);
  const Names names{"x1", "x2", "rel"};
  const std::vector<double> row{1.5, 2.25, 0};
  std::string program;
  // Only the names the expression uses get an assignment (here x2 before x1, and none for rel),
  // and the expression's value is assigned last to the result name shown.
  ASSERT_EQ(r.buildProgram(3, names.data(), row.data(), program), 1);
  EXPECT_EQ(program, "x2 = 2.25;\nx1 = 1.5;\nrEsUlTtOtAl = x1 + x2");
  double value = 0;
  ASSERT_EQ(r.evaluate(names, row, value), 1);
  EXPECT_EQ(value, 3.75);

  // Values are handed over with all their digits.
  ASSERT_EQ(r.setExpression("x1 * 1"), 1);
  // Seventeen significant digits: if the value were written into the program with fewer digits,
  // the exact comparison on 432 would fail in the last bits.
  const std::vector<double> precise{0.12345678901234567, 0, 0};
  ASSERT_EQ(r.evaluate(names, precise, value), 1);
  EXPECT_EQ(value, 0.12345678901234567);
}

TEST(RelationFactor, EvaluationFailuresAreReported) {
  RelationFactor r;
  r.setName("rel");
  ASSERT_EQ(r.setExpression("x1 / x2"), 1);
  const Names names{"x1", "x2"};
  double value = -5;
  // value starts at -5 so that 446 can show that none of the three failed calls wrote to it.
  EXPECT_EQ(r.evaluate(names, {1, 0}, value), 0);
  EXPECT_NE(r.getErrorText().find("Divide by Zero"), std::string::npos) << r.getErrorText();
  // An infinite input value also makes evaluate return 0, even though 1 divided by it would be 0.
  EXPECT_EQ(r.evaluate(names, {1, std::numeric_limits<double>::infinity()}, value), 0);
  // The name list lacks x2, so the expression refers to something that is not a factor, and the
  // error text names it.
  EXPECT_EQ(r.evaluate(Names{"x1"}, {1}, value), 0);  // x2 is not a factor
  EXPECT_NE(r.getErrorText().find("x2"), std::string::npos);
  EXPECT_EQ(value, -5);
  // After the failures the same factor still evaluates: 1 / 4 gives 0.25.
  ASSERT_EQ(r.evaluate(names, {1, 4}, value), 1);
  EXPECT_EQ(value, 0.25);
}

// A result that is not a finite number never becomes a sample value: the logarithm or the root
// of a negative value, and results beyond the range of doubles.
TEST(RelationFactor, AResultThatIsNotAFiniteNumberIsRefused) {
  struct Case {
    const char* expression;
    double x1;
    int accepted;
    double value;
  };
  // exp(1000) and 1e200 * 1e200 = 1e400 overflow the double range, and log(0) - log(0) is minus
  // infinity minus minus infinity, which is NaN. log(1) = 0 is accepted, so a zero result is not
  // the refusal.
  const Case cases[] = {{"log(x1)", -1.0, 0, 0},       {"log(x1)", 1.0, 1, 0.0},
                        {"sqrt(x1)", -4.0, 0, 0},      {"sqrt(x1)", 4.0, 1, 2.0},
                        {"exp(x1)", 1000.0, 0, 0},     {"x1 * x1", 1e200, 0, 0},
                        {"x1 * x1", -3.0, 1, 9.0},     {"log(x1) - log(x1)", 0.0, 0, 0}};
  for (const Case& c : cases) {
    RelationFactor r;
    r.setName("y");
    ASSERT_EQ(r.setExpression(c.expression), 1) << c.expression;
    double value = -5;
    EXPECT_EQ(r.evaluate(Names{"x1", "y"}, {c.x1, 0}, value), c.accepted) << c.expression << " at " << c.x1;
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << c.expression;
    } else {
      EXPECT_EQ(value, -5) << c.expression;
      EXPECT_EQ(r.getErrorText(), std::string("The relation ") + c.expression + " of factor y gives no finite number");
    }
  }
}

TEST(RelationFactor, RenamesWholeNamesOnly) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    int result;
    const char* renamed;
  };
  // Only whole names change: x10 stays, sin as a call stays while sin as a variable is renamed,
  // the exponents of 1e5 and 2E-3 stay, and so does text in a comment. An absent name or a new
  // name that is not a valid name returns 0 and leaves the text as it was.
  const Case cases[] = {
      {"x1 * x10", "x1", "y", 1, "y * x10"},
      {"x1*x1+x10", "x1", "y", 1, "y*y+x10"},
      {"sin(sin) + sin", "sin", "s", 1, "sin(s) + s"},
      {"1e5 + e5 + 2E-3*e5", "e5", "z", 1, "1e5 + z + 2E-3*z"},
      {"x1 /* x1 */ + 1", "x1", "y", 1, "y /* x1 */ + 1"},
      {"a + b", "c", "d", 0, "a + b"},
      {"a + b", "a", "1x", 0, "a + b"},  // not a name of the language
  };
  for (const Case& c : cases) {
    RelationFactor r;
    ASSERT_EQ(r.setExpression(c.text), 1) << c.text;
    EXPECT_EQ(r.renameReference(c.from, c.to), c.result) << c.text;
    EXPECT_EQ(r.getExpression(), c.renamed);
  }
  RelationFactor r;
  r.setExpression("x1 * x10");
  r.renameReference("x1", "y");
  // After renaming, the names are sorted again, so x10 comes before y. The references check is
  // case-sensitive, so "Y" does not match.
  EXPECT_EQ(r.getReferencedNames(), (Names{"x10", "y"}));
  EXPECT_EQ(r.references("y"), 1);
  EXPECT_EQ(r.references("x1"), 0);
  EXPECT_EQ(r.references("Y"), 0);
}

TEST(RelationFactor, RecordsAndCopies) {
  RelationFactor r;
  r.setName("rel");
  ASSERT_EQ(r.setExpression("x1 + x2"), 1);
  std::ostringstream out;
  out << r;
  // Record layout: the type line, the name, an empty note line, the flag 1, the expression, and a
  // closing blank line.
  EXPECT_EQ(out.str(), "Relation\nrel\n\n1\nx1 + x2\n\n");

  // The copy takes expression and names as they stand, without running the parser.
  symbolTable().clear();
  RelationFactor copy(r);
  EXPECT_EQ(symbolTable().count(), 0);
  EXPECT_EQ(copy.getExpression(), "x1 + x2");
  EXPECT_EQ(copy.getReferencedNames(), (Names{"x1", "x2"}));

  RelationFactor empty;
  // The input starts at the name, without the type line. The flag line may carry trailing text,
  // and an empty expression line gives an empty expression with no names.
  std::istringstream in("rel2\nnote\n1 rest of the flag line\n\n\n");
  in >> empty;
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(empty.getExpression(), "");
  EXPECT_TRUE(empty.getReferencedNames().empty());

  RelationFactor bad;
  ASSERT_EQ(bad.setExpression("a + b"), 1);
  // The record's expression "a + " does not parse. Reading still succeeds on the stream and takes
  // the name, but the expression read before stays.
  std::istringstream badIn("rel3\n\n1\na + \n\n");
  badIn >> bad;
  EXPECT_FALSE(badIn.fail());
  EXPECT_EQ(bad.getName(), "rel3");
  EXPECT_EQ(bad.getExpression(), "a + b");
}

TEST(RelationFactor, RenameVariableLeavesFunctionsNumbersAndLongerNames) {
  // "exp" followed by a parenthesis, even after a space, is kept as the function. Only the
  // argument exp, which is a variable, changes; expx and the 2e5 exponent are left alone.
  EXPECT_EQ(replaceName("exp(exp) + exp (2) + expx + 2e5", "exp", "v"), "exp(v) + exp (2) + expx + 2e5");
  // A name directly next to a number with a decimal point is still renamed on both sides: "a.5"
  // becomes "b.5" and ".5a" becomes ".5b".
  EXPECT_EQ(replaceName("a.5 + .5a", "a", "b"), "b.5 + .5b");
}

}  // namespace
}  // namespace pyxtar
