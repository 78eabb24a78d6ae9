#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/expression.h"
#include "study/internal_model.h"
#include "study/program_text.h"

namespace pyxtar {
namespace {

constexpr const char* kSyntax = "Current expression cannot be evaluated\n Syntax error.";
constexpr const char* kUnknown = "Current expression cannot be evaluated.\n Unknown Variable.";
constexpr const char* kSecondStatement =
    "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and \";\" "
    "separate statements; a formula is one statement).\n Write decimal numbers with a point (2.5, not 2,5).";
constexpr const char* kTwoStatements =
    "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and \";\" "
    "separate statements; a formula is one statement).\n Write decimal numbers with a point: 2.5, not 2,5.";

// A model with the given factors and (name, text, kind) expressions, all of which must be accepted.
struct Expr {
  const char* name;
  const char* text;
  int kind;
};

InternalModel makeModel(const std::vector<const char*>& factors, const std::vector<Expr>& exprs) {
  InternalModel m;
  for (const char* f : factors) EXPECT_EQ(m.addFactor(f), 1) << f << ": " << m.getErrorText();
  for (const Expr& e : exprs) {
    EXPECT_EQ(m.addExpression(m.getExpressionCount(), e.name, e.text, e.kind), 1)
        << e.text << ": " << m.getErrorText();
  }
  return m;
}

TEST(InternalModel, NewModelDefaults) {
  InternalModel m;
  EXPECT_EQ(m.getName(), "noname");
  EXPECT_EQ(m.getFileName(), "nofile");
  EXPECT_EQ(m.getErrorText(), "noerror");
  m.setName("");
  m.setFileName("");
  EXPECT_EQ(m.getName(), "noname");
  EXPECT_EQ(m.getFileName(), "nofile");
  m.setName("two\nlines");
  EXPECT_EQ(m.getName(), "two lines");
  m.setName("   ");  // the name line of the file must never be empty
  EXPECT_EQ(m.getName(), "noname");
}

TEST(InternalModel, EvaluatesInOrderAndHandsOverExactValues) {
  InternalModel m = makeModel({"a", "b"}, {{"s", "a + b", 0}, {"y", "s * 2", 1}});
  std::vector<double> out(1);
  ASSERT_EQ(m.evaluate(std::vector<double>{1.5, 2}, out), 1);
  EXPECT_EQ(out[0], 7.0);
  // The program of y hands over the values it reads, then computes the result.
  std::string program;
  ASSERT_TRUE(m.evaluationProgram(1, std::vector<double>{1.5, 2}, program));
  EXPECT_EQ(program, "s = 3.5;\nrEsUlTtOtAl = s * 2");

  // Earlier expressions from the last down, then factors from the last down.
  InternalModel w = makeModel({"a", "b"}, {{"s", "a + b", 0}, {"y", "s * 2 + a + b", 1}});
  ASSERT_EQ(w.evaluate(std::vector<double>{1.5, 2}, out), 1);
  EXPECT_EQ(out[0], 10.5);
  ASSERT_TRUE(w.evaluationProgram(1, std::vector<double>{1.5, 2}, program));
  EXPECT_EQ(program, "s = 3.5;\nb = 2;\na = 1.5;\nrEsUlTtOtAl = s * 2 + a + b");

  // Inputs are not rounded to six digits.
  InternalModel id = makeModel({"x"}, {{"y", "x", 1}});
  for (double x : {1.23456789, 0.1, -2.5e-300, 1.0 / 3.0, 1e300}) {
    ASSERT_EQ(id.evaluate(std::vector<double>{x}, out), 1);
    EXPECT_EQ(out[0], x);
  }
}

TEST(InternalModel, OutputsOnlyKindOneInListOrder) {
  InternalModel m = makeModel(
      {"x"}, {{"a", "x + 1", 1}, {"b", "a * 10", 0}, {"c", "b + a", 1}, {"d", "7", 5}});
  EXPECT_EQ(m.getOutputCount(), 2);
  EXPECT_EQ(m.getInternalCount(), 1);
  EXPECT_STREQ(m.getOutputName(1), "c");
  EXPECT_STREQ(m.getInternalName(0), "b");
  EXPECT_EQ(m.getOutputName(2), nullptr);
  EXPECT_EQ(m.getErrorText(), "Index out of Range");
  EXPECT_EQ(m.getExpressionKind(3), 5);
  std::vector<double> out(2);
  ASSERT_EQ(m.evaluate(std::vector<double>{2}, out), 1);
  EXPECT_EQ(out, (std::vector<double>{3, 33}));
}

TEST(InternalModel, EvaluationIgnoresWhatOthersLeftInTheSymbolTable) {
  InternalModel m = makeModel({"x"}, {{"y", "x * 2", 1}});
  ASSERT_EQ(parseExpression("leftover = 5; x = 100"), 0);
  std::vector<double> out(1);
  ASSERT_EQ(m.evaluate(std::vector<double>{3}, out), 1);
  EXPECT_EQ(out[0], 6.0);
  EXPECT_EQ(symbolTable().find("leftover"), nullptr);
}

TEST(InternalModel, EvaluationFailures) {
  InternalModel m = makeModel({"x", "z"}, {{"r", "1 / x", 0}, {"y", "r + 1", 1}});
  std::vector<double> out(1, -1.0);
  // Division by zero in the first expression.
  EXPECT_EQ(m.evaluate(std::vector<double>{0.0, 1.0}, out), 0);
  EXPECT_EQ(m.getErrorText(), "Error evaluating model");
  EXPECT_EQ(out[0], -1.0);
  // A non-finite input cannot be handed to the language when it is used...
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(m.evaluate(std::vector<double>{inf, 1.0}, out), 0);
  // ... and does not matter when nothing reads it.
  ASSERT_EQ(m.evaluate(std::vector<double>{4.0, inf}, out), 1);
  EXPECT_EQ(out[0], 1.25);
  // Too few inputs or too little room for outputs.
  EXPECT_EQ(m.evaluate(std::vector<double>{4.0}, out), 0);
  std::vector<double> none;
  EXPECT_EQ(m.evaluate(std::vector<double>{4.0, 1.0}, none), 0);
}

TEST(InternalModel, CheckExpression) {
  InternalModel m = makeModel({"x", "a"}, {{"s", "x + a", 0}});
  struct Case {
    int position;
    const char* text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {1, "x/a", nullptr},
      {1, "s * 2 + sin(x)", nullptr},
      {1, "1/(a - a)", nullptr},  // a zero divisor at the trial values refuses nothing
      {1, "x / 2,5", kTwoStatements},  // the value would be x / 2
      {1, "x +", kSyntax},
      {1, "", kSyntax},              // nothing to compute
      {1, "x // note", kSyntax},     // a line comment cannot end the text
      {1, "x +\n a", kSyntax},       // one line only
      {1, "z = a + 1", kUnknown},    // z is neither a factor nor an expression
      {0, "s + 1", kUnknown},        // s comes later than position 0
      {1, "(a = 2) * x", nullptr},   // assigning a factor is allowed
      {1, "a = 2, a * x", kSecondStatement},
      {1, "sin", kUnknown},          // a function name without parentheses is a variable
      {2, "x", "Index out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error == nullptr) {
      EXPECT_EQ(m.checkExpression(c.position, c.text), 1) << m.getErrorText();
    } else {
      EXPECT_EQ(m.checkExpression(c.position, c.text), 0);
      EXPECT_EQ(m.getErrorText(), c.error);
    }
  }
}

TEST(InternalModel, NameRuleIsTheLanguagesIdentifier) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"a", true},      {"_x", true},   {"x_1", true},  {"Temp2", true},
               {"", false},      {"1x", false},  {"a b", false}, {"a-b", false},
               {"a.b", false},   {"a%", false},  {"\xC3\xA9t\xC3\xA9", false},
               {"a\nb", false},  {"x[1]", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InternalModel m, e;  // a factor and an expression never share a name: one model each
    EXPECT_EQ(m.checkName(c.name), c.accepted ? 1 : 0);
    EXPECT_EQ(m.addFactor(c.name), c.accepted ? 1 : 0);
    if (!c.accepted) {
      EXPECT_EQ(m.getErrorText(), "Incorrect factor name");
    }
    EXPECT_EQ(e.addExpression(0, c.name, "1", 1), c.accepted ? 1 : 0);
    if (!c.accepted) {
      EXPECT_EQ(e.getErrorText(), "Incorrect expression name");
    }
  }
}

TEST(InternalModel, AddAndRenameRefusals) {
  InternalModel m = makeModel({"x", "y"}, {{"s", "x", 0}, {"t", "s + y", 1}});
  EXPECT_EQ(m.addFactor("x"), 0);
  EXPECT_EQ(m.getErrorText(), "Factor already inserted in the list");
  EXPECT_EQ(m.renameFactor(0, "x"), 0);  // its own name counts too
  EXPECT_EQ(m.getErrorText(), "Factor already inserted in the list");
  EXPECT_EQ(m.renameFactor(0, "y"), 0);
  EXPECT_EQ(m.renameFactor(0, "9x"), 0);
  EXPECT_EQ(m.getErrorText(), "Incorrect factor name");
  EXPECT_EQ(m.renameFactor(2, "w"), 0);
  EXPECT_EQ(m.getErrorText(), "Index out of range");
  // A factor and an expression never share a name: the texts would read the factor under it.
  const std::string expressionS = "An expression is already named s: an input factor needs a name of its own";
  EXPECT_EQ(m.addFactor("s"), 0);
  EXPECT_EQ(m.getErrorText(), expressionS);
  EXPECT_EQ(m.renameFactor(1, "s"), 0);
  EXPECT_EQ(m.getErrorText(), expressionS);
  EXPECT_EQ(m.addFactor("t"), 0);  // even one that nobody reads
  EXPECT_EQ(m.getErrorText(), "An expression is already named t: an input factor needs a name of its own");
  EXPECT_EQ(m.addExpression(2, "s", "1", 1), 0);
  EXPECT_EQ(m.getErrorText(), "Expression name already in the list");
  EXPECT_EQ(m.addExpression(2, "x", "y * 10", 1), 0);
  EXPECT_EQ(m.getErrorText(), "An input factor is already named x: an expression needs a name of its own");
  EXPECT_EQ(m.modifyExpression(0, "t", "x", 0), 0);
  EXPECT_EQ(m.getErrorText(), "Variable already inserted in the list");
  EXPECT_EQ(m.modifyExpression(1, "y", "s + y", 1), 0);  // nobody reads t: still one name, one value
  EXPECT_EQ(m.getErrorText(), "An input factor is already named y: an expression needs a name of its own");
  EXPECT_EQ(m.getFactorCount(), 2);
  EXPECT_EQ(m.getExpressionCount(), 2);
  EXPECT_EQ(m.modifyExpression(0, "bad name", "x", 0), 0);
  EXPECT_EQ(m.getErrorText(), "Incorrect expression name");
  EXPECT_EQ(m.modifyExpression(5, "u", "x", 0), 0);
  EXPECT_EQ(m.getErrorText(), "Index out of range");
}

TEST(InternalModel, RenamesReplaceWholeNames) {
  struct Case {
    std::vector<const char*> factors;
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {{"x"}, "x + x*2", "x", "w", "w + w*2"},
      {{"x", "x1"}, "x1 + x", "x", "w", "x1 + w"},
      {{"max", "x"}, "max + x", "max", "m", "m + x"},
      {{"x", "e"}, "2e1*x + e", "e", "f", "2e1*x + f"},
      {{"x", "sin"}, "sin(x) + sin", "sin", "s", "sin(x) + s"},
      {{"x"}, "x/*x*/+x", "x", "w", "w/*x*/+w"},
      {{"a", "b"}, "atan2(a,b)", "b", "c", "atan2(a,c)"},
      {{"x"}, "(x<2)?x:-x", "x", "long_name", "(long_name<2)?long_name:-long_name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InternalModel m = makeModel(c.factors, {{"y", c.text, 1}});
    int position = -1;
    for (int i = 0; i < m.getFactorCount(); ++i) {
      if (std::string(m.getFactorName(i)) == c.from) position = i;
    }
    ASSERT_EQ(m.renameFactor(position, c.to), 1) << m.getErrorText();
    EXPECT_STREQ(m.getExpressionText(0), c.expected);
    // The same through an expression rename.
    InternalModel e = makeModel({}, {{"v", "1", 0}});
    std::string text = replaceName(c.text, c.from, "v");
    for (const char* f : c.factors) {
      if (std::string(f) != c.from) e.addFactor(f);
    }
    ASSERT_EQ(e.addExpression(1, "y", text, 1), 1) << text << ": " << e.getErrorText();
    ASSERT_EQ(e.modifyExpression(0, c.to, "1", 0), 1) << e.getErrorText();
    EXPECT_EQ(e.getExpressionText(1), replaceName(c.text, c.from, c.to));
  }
}

TEST(InternalModel, UsesAreTheNamesOfTheText) {
  struct Case {
    std::vector<const char*> factors;
    const char* text;
    std::vector<bool> used;  // per factor
  } cases[] = {
      {{"max", "x"}, "max + x", {true, true}},
      {{"x", "y"}, "atan2(x, y)", {true, true}},
      {{"x"}, "x < 2", {true}},
      {{"x", "x1"}, "x1 + 1", {false, true}},
      {{"x", "sin"}, "sin(x)", {true, false}},
      {{"x", "e"}, "1e5 + x", {true, false}},
      {{"x", "y"}, "x /* y */", {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InternalModel m = makeModel(c.factors, {{"out", c.text, 1}});
    for (std::size_t f = 0; f < c.factors.size(); ++f) {
      EXPECT_EQ(m.getFactorUses(static_cast<int>(f)).size(), c.used[f] ? 1u : 0u) << c.factors[f];
      // A used factor can never be deleted; an unused one can.
      InternalModel copy(m);
      EXPECT_EQ(copy.deleteFactor(c.factors[f]), c.used[f] ? 0 : 1);
      if (c.used[f]) {
        EXPECT_EQ(copy.getErrorText(), "Factor currently in use, I can't delete it");
      }
    }
  }
}

TEST(InternalModel, UsesFollowInsertionsAndDeletions) {
  InternalModel m = makeModel({"a"}, {{"s", "a", 0}, {"y", "s*2", 1}});
  EXPECT_EQ(m.getFactorUses(0), (std::vector<int>{0}));
  EXPECT_EQ(m.getExpressionUses(0), (std::vector<int>{1}));
  ASSERT_EQ(m.addExpression(0, "t", "a + 1", 0), 1);
  EXPECT_EQ(m.getFactorUses(0), (std::vector<int>{0, 1}));
  EXPECT_EQ(m.getExpressionUses(1), (std::vector<int>{2}));
  ASSERT_EQ(m.addExpression(3, "z", "t + y", 1), 1);
  EXPECT_EQ(m.getExpressionUses(0), (std::vector<int>{3}));

  EXPECT_EQ(m.deleteExpression(1), 0);
  EXPECT_EQ(m.getErrorText(), "The expression is in use, I can't delete it");
  EXPECT_EQ(m.deleteExpression(4), 0);
  EXPECT_EQ(m.getErrorText(), "Expression not found");
  ASSERT_EQ(m.modifyExpression(3, "z", "y", 1), 1);  // t is no longer read
  EXPECT_TRUE(m.getExpressionUses(0).empty());
  ASSERT_EQ(m.deleteExpression(0), 1);
  EXPECT_EQ(m.getFactorUses(0), (std::vector<int>{0}));
  EXPECT_EQ(m.getExpressionUses(0), (std::vector<int>{1}));
  EXPECT_EQ(m.getExpressionUses(1), (std::vector<int>{2}));

  EXPECT_EQ(m.deleteFactor(nullptr), 0);
  EXPECT_EQ(m.getErrorText(), "No Factor to delete");
  EXPECT_EQ(m.deleteFactor("q"), 0);
  EXPECT_EQ(m.getErrorText(), "Factor to remove not found");
  EXPECT_EQ(m.getFactorName(3), nullptr);
  EXPECT_EQ(m.getErrorText(), "Index out of range");
}

TEST(InternalModel, MoveFactorReordersInputs) {
  InternalModel m = makeModel({"a", "b", "c"}, {{"y", "a - b + 10*c", 1}});
  m.moveFactor(0, 2);
  EXPECT_STREQ(m.getFactorName(0), "b");
  EXPECT_STREQ(m.getFactorName(2), "a");
  std::vector<double> out(1);
  ASSERT_EQ(m.evaluate(std::vector<double>{2, 3, 1}, out), 1);  // b, c, a
  EXPECT_EQ(out[0], 1 - 2 + 30);
  m.moveFactor(0, 3);  // out of range: nothing happens
  m.moveFactor(-1, 0);
  EXPECT_STREQ(m.getFactorName(0), "b");
}

// Every edit of the inputs: the model computes with the values of the inputs each text names,
// on the same object (evaluated before the edit), through a copy and after a write and a read.
TEST(InternalModel, EditsOfTheInputsKeepEachTextOnItsOwnInputs) {
  struct Case {
    const char* what;
    std::function<void(InternalModel&)> edit;
    std::vector<double> inputs;  // in the order of the edited model's inputs
    double expected;             // y = x1 * 10 (after a rename: of the renamed input)
  };
  const std::vector<Case> cases = {
      {"x1 moved to the top", [](InternalModel& m) { m.moveFactor(1, 0); }, {1, 2, 3}, 10},
      {"x1 moved to the end", [](InternalModel& m) { m.moveFactor(1, 2); }, {1, 3, 2}, 20},
      {"x2 moved behind x3", [](InternalModel& m) { m.moveFactor(0, 2); }, {2, 3, 1}, 20},
      {"x1 renamed, then moved",
       [](InternalModel& m) {
         EXPECT_EQ(m.renameFactor(1, "z"), 1);
         m.moveFactor(1, 0);
       },
       {5, 1, 2}, 50},
      {"x2 deleted", [](InternalModel& m) { EXPECT_EQ(m.deleteFactor("x2"), 1); }, {4, 7}, 40},
      {"an input added and moved to the top",
       [](InternalModel& m) {
         EXPECT_EQ(m.addFactor("x0"), 1);
         m.moveFactor(3, 0);
       },
       {9, 8, 6, 7}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InternalModel m = makeModel({"x2", "x1", "x3"}, {{"y", "x1 * 10", 1}});
    std::vector<double> out(1);
    ASSERT_EQ(m.evaluate(std::vector<double>{2, 1, 3}, out), 1);  // compiled before the edit
    ASSERT_EQ(out[0], 10.0);
    c.edit(m);
    ASSERT_EQ(m.getFactorCount(), static_cast<int>(c.inputs.size()));
    ASSERT_EQ(m.evaluate(c.inputs, out), 1) << m.getErrorText();
    EXPECT_EQ(out[0], c.expected) << "the same model";
    InternalModel copy(m);
    ASSERT_EQ(copy.evaluate(c.inputs, out), 1);
    EXPECT_EQ(out[0], c.expected) << "a copy";
    InternalModel assigned;
    assigned.assign(m);
    ASSERT_EQ(assigned.evaluate(c.inputs, out), 1);
    EXPECT_EQ(out[0], c.expected) << "an assigned model";
    std::stringstream file;
    InternalModel::write(file, m);
    InternalModel back;
    ASSERT_EQ(InternalModel::read(file, back), 1) << back.getErrorText();
    ASSERT_EQ(back.evaluate(c.inputs, out), 1);
    EXPECT_EQ(out[0], c.expected) << "written and read";
    // The uses follow the names too: the input the text reads cannot be deleted.
    for (int f = 0; f < m.getFactorCount(); ++f) {
      const bool read = std::string(m.getFactorName(f)) == "x1" || std::string(m.getFactorName(f)) == "z";
      EXPECT_EQ(m.getFactorUses(f), read ? std::vector<int>{0} : std::vector<int>{}) << f;
    }
  }
}

TEST(InternalModel, AtMostFiveHundredExpressions) {
  InternalModel m;
  for (int i = 0; i < 500; ++i) {
    const std::string name = std::string("e").append(std::to_string(i));
    ASSERT_EQ(m.addExpression(i, name, i == 0 ? "1" : "e0 + 1", 1), 1)
        << i << ": " << m.getErrorText();
  }
  EXPECT_EQ(m.addExpression(500, "e500", "1", 1), 0);
  EXPECT_EQ(m.getErrorText(), "Too much expressions: max number of expression 500");
  std::vector<double> out(500);
  ASSERT_EQ(m.evaluate({}, out), 1);
  EXPECT_EQ(out[499], 2.0);

  // The file reader takes 500 and refuses 501.
  std::stringstream file;
  InternalModel::write(file, m);
  InternalModel back;
  EXPECT_EQ(InternalModel::read(file, back), 1) << back.getErrorText();
  EXPECT_EQ(back.getExpressionCount(), 500);
  std::string text = file.str();
  std::stringstream tooMany("big\n0\n\n501\n");
  EXPECT_EQ(InternalModel::read(tooMany, back), 0);
  EXPECT_EQ(back.getErrorText(), "Too much model outputs variables found: max output var = 500");
  EXPECT_TRUE(tooMany.fail());
  std::stringstream negative("big\n0\n\n-1\n");
  EXPECT_EQ(InternalModel::read(negative, back), 0);
  EXPECT_EQ(back.getErrorText(), "Error reading number of outputs variables!");
}

// More factors and expressions together than the symbol table holds names: each expression
// reads a factor and the expression before it.
TEST(InternalModel, ModelsLargerThanTheSymbolTableEvaluate) {
  InternalModel m;
  constexpr int kFactors = 250, kExpressions = 300;
  for (int f = 0; f < kFactors; ++f) ASSERT_EQ(m.addFactor("x" + std::to_string(f)), 1);
  for (int i = 0; i < kExpressions; ++i) {
    std::string text = "x" + std::to_string(i % kFactors);
    if (i > 0) text += " + e" + std::to_string(i - 1);
    ASSERT_EQ(m.addExpression(i, "e" + std::to_string(i), text, 1), 1) << i << ": " << m.getErrorText();
  }
  std::vector<double> inputs(kFactors), out(kExpressions);
  for (int f = 0; f < kFactors; ++f) inputs[f] = f + 0.5;
  ASSERT_EQ(m.evaluate(inputs, out), 1) << m.getErrorText();
  double sum = 0;
  for (int i = 0; i < kExpressions; ++i) {
    sum += inputs[i % kFactors];
    EXPECT_EQ(out[i], sum) << i;
  }
}

TEST(InternalModel, FileRoundTrip) {
  InternalModel m = makeModel({"a", "b", "unused"},
                              {{"s", "a + b", 0}, {"y", "s * 2", 1}, {"z", "fabs(b) / 2", 1}});
  m.setName("Two outputs model");
  m.setFileName("/home/user/models/two outputs.imd");
  std::stringstream file;
  InternalModel::write(file, m);
  EXPECT_EQ(m.getErrorText(), "noerror");
  EXPECT_EQ(file.str(),
            "Two outputs model\n3\na\n1\n0\t\nb\n2\n0\t2\t\nunused\n0\n3\n"
            "s\na + b\n0\n1\ny\ns * 2\n1\n0\nz\nfabs(b) / 2\n1\n0\n"
            "/home/user/models/two outputs.imd\n");

  InternalModel back;
  ASSERT_EQ(InternalModel::read(file, back), 1);
  EXPECT_EQ(back.getErrorText(), "");
  EXPECT_EQ(back.getName(), m.getName());
  EXPECT_EQ(back.getFileName(), m.getFileName());
  ASSERT_EQ(back.getFactorCount(), 3);
  ASSERT_EQ(back.getExpressionCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(back.getFactorName(i), m.getFactorName(i));
    EXPECT_EQ(back.getFactorUses(i), m.getFactorUses(i));
    EXPECT_STREQ(back.getExpressionName(i), m.getExpressionName(i));
    EXPECT_STREQ(back.getExpressionText(i), m.getExpressionText(i));
    EXPECT_EQ(back.getExpressionKind(i), m.getExpressionKind(i));
    EXPECT_EQ(back.getExpressionUses(i), m.getExpressionUses(i));
  }

  // No factors: an empty line stands in their place; CRLF line ends read the same.
  InternalModel constant = makeModel({}, {{"c", "42", 1}});
  std::stringstream plain;
  InternalModel::write(plain, constant);
  EXPECT_EQ(plain.str(), "noname\n0\n\n1\nc\n42\n1\n0\nnofile\n");
  std::stringstream crlf("noname\r\n0\r\n\r\n1\r\nc\r\n42\r\n1\r\n0\r\nnofile\r\n");
  ASSERT_EQ(InternalModel::read(crlf, back), 1) << back.getErrorText();
  EXPECT_STREQ(back.getExpressionText(0), "42");
  EXPECT_EQ(back.getFileName(), "nofile");
}

TEST(InternalModel, DamagedFilesAreRefused) {
  const std::string good = "m\n1\nx\n1\n0\t\n1\ny\nx * 2\n1\n0\nfile.imd\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "Error reading model file"},
      {"m\n", "Error reading model file"},
      {"m\nseveral\n", "Error reading model file"},
      {"m\n1\n2x\n0\n1\ny\n1\n1\n0\nf\n", "Error reading model file"},         // bad factor name
      {"m\n2\nx\n0\nx\n0\n0\nf\n", "Error reading model file"},                // duplicate factor
      {"m\n1\nx\n0\n1\ny\nq * 2\n1\n0\nf\n", "Error in adding an expression"},  // unknown name
      {"m\n1\nx\n0\n1\ny\nx * 2\none\n0\nf\n", "Error reading model file"},
      {"m\n1\nx\n0\n1\ny\nx * 2\n1\n0\n", "Error reading model file"},  // no file name line
  };
  // Cut anywhere before the last line (a cut inside it only shortens the file name).
  for (std::size_t cut = 0; cut <= good.rfind("file.imd"); ++cut) {
    std::stringstream truncated(good.substr(0, cut));
    InternalModel m;
    EXPECT_EQ(InternalModel::read(truncated, m), 0) << cut;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::stringstream in(c.text);
    InternalModel m;
    EXPECT_EQ(InternalModel::read(in, m), 0);
    EXPECT_EQ(m.getErrorText(), c.error);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(m.getExpressionCount(), 0);
    EXPECT_EQ(m.getFactorCount(), 0);
  }
  std::stringstream in(good);
  InternalModel m;
  EXPECT_EQ(InternalModel::read(in, m), 1) << m.getErrorText();
}

TEST(InternalModel, TextsAreNotRefusedForATrialDivisionByZero) {
  // "1/(a > 2)" divides by zero at every trial value: neither the file nor the editor refuses it
  // (the run that meets the zero says so).
  std::stringstream in("m\n1\na\n1\n0\t\n1\ny\n1/(a > 2)\n1\n0\nf\n");
  InternalModel m;
  ASSERT_EQ(InternalModel::read(in, m), 1) << m.getErrorText();
  EXPECT_EQ(m.getFactorUses(0), (std::vector<int>{0}));
  EXPECT_EQ(m.checkExpression(0, "1/(a > 2)"), 1);
  std::stringstream unknown("m\n1\na\n1\n0\t\n1\ny\n1/(a > 2) + q\n1\n0\nf\n");
  EXPECT_EQ(InternalModel::read(unknown, m), 0);
  EXPECT_EQ(m.getErrorText(), "Error in adding an expression");
}

TEST(InternalModel, FilesWrittenBeforeTheNameAndStatementRulesStillLoad) {
  // Output x1 named as an input, and z = "x1 + 1,5": both load and compute as they did, the
  // input x1 in force and the first statement's value.
  std::stringstream in("m\n2\nx1\n0\nx2\n1\n1\t\n2\nx1\nx2*10\n1\n0\nz\nx1 + 1,5\n1\n0\nnofile\n");
  InternalModel m;
  ASSERT_EQ(InternalModel::read(in, m), 1) << m.getErrorText();
  ASSERT_EQ(m.getExpressionCount(), 2);
  std::vector<double> out(2);
  ASSERT_EQ(m.evaluate(std::vector<double>{3, 4}, out), 1);
  EXPECT_EQ(out, (std::vector<double>{40, 4}));
  // The editor refuses both.
  EXPECT_EQ(m.modifyExpression(1, "z", "x1 + 1,5", 1), 0);
  EXPECT_EQ(m.modifyExpression(0, "x1", "x2*10", 1), 0);
}

TEST(InternalModel, CopiesAreDeep) {
  InternalModel m = makeModel({"a"}, {{"y", "a + 1", 1}});
  m.setName("orig");
  InternalModel copy(m);
  ASSERT_EQ(copy.renameFactor(0, "b"), 1);
  EXPECT_STREQ(m.getExpressionText(0), "a + 1");
  EXPECT_STREQ(copy.getExpressionText(0), "b + 1");
  m.assign(copy);
  EXPECT_STREQ(m.getFactorName(0), "b");
  EXPECT_EQ(m.getErrorText(), "noerror");
  EXPECT_EQ(m.getFactorUses(0), (std::vector<int>{0}));
  std::vector<double> out(1);
  ASSERT_EQ(m.evaluate(std::vector<double>{4}, out), 1);
  EXPECT_EQ(out[0], 5.0);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The interpreted evaluation: each expression's text run after assignments of every factor and
// every earlier expression, from an empty symbol table.
bool interpretedEvaluation(InternalModel& model, const std::vector<double>& inputs, std::vector<double>& values) {
  values.clear();
  for (int p = 0; p < model.getExpressionCount(); ++p) {
    std::string assignments;
    for (int q = 0; q < p; ++q) {
      if (!appendProgramAssignment(assignments, model.getExpressionName(q), values[static_cast<std::size_t>(q)])) return false;
    }
    for (int f = 0; f < model.getFactorCount(); ++f) {
      if (!appendProgramAssignment(assignments, model.getFactorName(f), inputs[static_cast<std::size_t>(f)])) return false;
    }
    symbolTable().clear();
    double value = 0.0;
    if (!runProgramForResult(resultProgram(assignments, model.getExpressionText(p)), value)) return false;
    values.push_back(value);
  }
  return true;
}

// Compiled evaluation against the interpreter, row by row, on a model that uses every operator,
// every function, internal variables, a name in a comment and divisions that fail on some rows.
TEST(InternalModel, CompiledEvaluationMatchesTheInterpreter) {
  InternalModel model = makeModel(
      {"a", "b", "c", "d"},
      {{"v1", "a ** 2 - b / (c + 2) + (a > b ? a : b) * !d", 0},
       {"y1", "sin(a) * cos(b) + atan2(c, d + 5) + fmod(a * 100, 7) /* d */", 1},
       {"y2", "v1 / d + (a == b || c != d && a <= b) - -c", 1},
       {"v2", "log(1 + fabs(a)) + log10(2 + b * b) + sqrt(fabs(c)) + exp(-d) + tanh(a) + sinh(b)", 0},
       {"y3", "v1 + v2 + y1 + y2 + acos(0.3) + asin(0.2) + atan(c) + cosh(0.1) + tan(d / 10)", 1},
       {"y4", "((a + b) * c - d) / 3 + y3 * -v2", 1}});
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-3.0, 3.0);
  std::vector<double> inputs(4), outputs(4), values;
  int failures = 0;
  for (int row = 0; row < 300; ++row) {
    for (double& v : inputs) v = uniform(random);
    if (row % 7 == 0) inputs[3] = 0.0;  // y2 divides by zero
    const bool interpreted = interpretedEvaluation(model, inputs, values);
    const int compiled = model.evaluate(inputs, outputs);
    ASSERT_EQ(compiled, interpreted ? 1 : 0) << row;
    if (!interpreted) {
      ++failures;
      continue;
    }
    const double expected[4] = {values[1], values[2], values[4], values[5]};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(outputs[static_cast<std::size_t>(k)], expected[k]) << row << ' ' << k;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace pyxtar
