// The factor machinery shared by all distributions: names, records, truncations, copies, the
// interval-based classes.
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/relation_factor.h"

namespace pyxtar {
namespace {

class FactorTest : public ::testing::Test {
 protected:
  void SetUp() override { TruncatedFactor::resetDefaultTruncations(); }
  void TearDown() override { TruncatedFactor::resetDefaultTruncations(); }
};

// Writes a factor's record in the classic locale with round-trip precision, so records compare as
// text and read back to the same doubles.
std::string recordOf(const Factor& f) {
  std::ostringstream out;
  useClassicLocale(out);
  useRoundTripPrecision(out);
  out << f;
  return out.str();
}

// Reads a record the way the factor file does: the type-name line picks the class.
std::unique_ptr<Factor> readRecord(std::istream& in) {
  std::string typeName;
  std::getline(in, typeName);
  // An unknown type name gives a null factor, and nothing after the type line is read.
  auto f = createFactor(typeName);
  if (f) in >> *f;
  return f;
}

TEST(FactorNames, TheNameRule) {
  // The rule the table sets: a letter first, then letters and digits only, at most 19 characters
  // counted as characters rather than bytes, in valid UTF-8. Of the non-ASCII letters tried, ñ and
  // ã pass while è, é, ì, ò, ù, à and ç are refused.
  struct Case {
    const char* word;
    bool valid;
  };
  const Case cases[] = {
      {"x", true},
      {"x2", true},
      {"Ab9z", true},
      {"abcdefghijklmnopqrs", true},    // 19 characters
      {"abcdefghijklmnopqrst", false},  // 20
      {"ñññññññññññññññññññ", true},    // 19 characters in 38 bytes
      {"São", true},                    // bytes C3 A3: no pound sign here
      {"", false},
      {"2x", false},
      {"a.b", false},
      {"a_b", false},
      {"a-b", false},
      {"a|b", false},
      {"a\\b", false},
      {"!a", false},
      {"a\"", false},
      {"a£", false},
      {"a$", false},
      {"a%", false},
      {"a&b", false},
      {"a/b", false},
      {"f(x)", false},
      {"a=b", false},
      {"a?", false},
      {"it's", false},
      {"a^2", false},
      {"caffè", false},
      {"perché", false},
      {"così", false},
      {"[a]", false},
      {"a+b", false},
      {"a*b", false},
      {"ça", false},
      {"però", false},
      {"a@b", false},
      {"là", false},
      {"20°C", false},
      {"°C", false},
      {"#a", false},
      {"più", false},
      {"§1", false},
      {"a;b", false},
      {"a,b", false},
      {"a:b", false},
      {"a b", false},
      {"caff\xE8", false},  // a Windows-1252 byte, not UTF-8
      {"a\xC3", false},     // cut in the middle of a character
  };
  // The word is streamed into the failure message so that a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(isValidFactorName(c.word), c.valid) << c.word;
}

TEST(FactorNames, ForbiddenFirstCharacter) {
  // This check sees only the first character: a digit, an underscore, é or an empty word are
  // refused there, while a_b passes although the full rule rejects it.
  EXPECT_TRUE(startsWithForbiddenCharacter("1a"));
  EXPECT_TRUE(startsWithForbiddenCharacter("_a"));
  EXPECT_TRUE(startsWithForbiddenCharacter("éa"));
  EXPECT_TRUE(startsWithForbiddenCharacter(""));
  EXPECT_FALSE(startsWithForbiddenCharacter("a_b"));
  EXPECT_FALSE(startsWithForbiddenCharacter("ña"));
}

TEST_F(FactorTest, TypeIdsTypeNamesAndDefaultNames) {
  struct Case {
    const char* typeName;
    int id;
    const char* defaultName;
  };
  // Each type name maps to a fixed id, 0 to 11 and 100 for Dummy, and each new factor carries its
  // type's default name, no note, flag 1 and the text No errors.
  const Case cases[] = {
      {"Normal", 0, "nonameNorm"},        {"LogNormal", 1, "nonameLogNorm"}, {"Uniform", 2, "nonameUnif"},
      {"LogUniform", 3, "nonameLogUnif"}, {"Weibull", 4, "nonameWeib"},      {"Constant", 5, "nonameConst"},
      {"Exponential", 6, "nonameExpo"},   {"Gamma", 7, "nonameGamma"},       {"Beta", 8, "nonameBeta"},
      {"Triangular", 9, "nonameTriang"},  {"Relation", 10, "nonameRelat"},   {"Discrete", 11, "nonameDisc"},
      {"Dummy", 100, "nonameDummy"},
  };
  for (const Case& c : cases) {
    auto f = createFactor(c.typeName);
    ASSERT_NE(f, nullptr) << c.typeName;
    EXPECT_EQ(f->getTypeId(), c.id) << c.typeName;
    EXPECT_EQ(f->getTypeName(), c.typeName);
    EXPECT_EQ(f->getName(), c.defaultName);
    EXPECT_EQ(f->getNote(), "");
    EXPECT_EQ(f->getFlag(), 1);
    EXPECT_EQ(f->getErrorText(), "No errors");
    // A clone keeps the dynamic type, and its record matches the original's text.
    auto copy = f->clone();
    EXPECT_EQ(copy->getTypeId(), c.id);
    EXPECT_EQ(recordOf(*copy), recordOf(*f)) << c.typeName;
  }
  // The factory knows only the listed names, spelled exactly: the base name and a lower-case name
  // both give null.
  EXPECT_EQ(createFactor("Factor"), nullptr);
  EXPECT_EQ(createFactor("normal"), nullptr);
}

TEST_F(FactorTest, RecordsRoundTripForEveryClass) {
  std::vector<std::unique_ptr<Factor>> factors;
  {
    auto f = std::make_unique<NormalFactor>();
    f->setMean(0.1);
    f->setStandardDeviation(1.0 / 3);
    f->setTruncations(0.0125, 0.975);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<LogNormalFactor>();
    f->setMean(-2.5);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<ExponentialFactor>();
    f->setLambda(0.7);
    f->setB(2.0 / 3);
    f->setRightTruncation(0.95);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<GammaFactor>();
    f->setR(2.5);
    f->setLambda(3);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<WeibullFactor>();
    f->setBeta(1.5);
    f->setN(2);
    f->setB(1);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<BetaFactor>();
    f->setParameters(0.5, 3, 10, 12);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<TriangularFactor>();
    f->setParameters(-1, 0.1, 7);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<ConstantFactor>();
    f->setValue(0.1);
    factors.push_back(std::move(f));
  }
  {
    auto f = std::make_unique<UniformFactor>();
    f->clearIntervals();
    f->addInterval(Interval(0, 1, 0.25));
    f->addInterval(Interval(2, 3.5, 0.75));
    factors.push_back(std::move(f));
  }
  factors.push_back(std::make_unique<LogUniformFactor>());
  factors.push_back(std::make_unique<DiscreteFactor>());
  factors.push_back(std::make_unique<DummyFactor>());
  {
    auto f = std::make_unique<RelationFactor>();
    ASSERT_EQ(f->setExpression("x1 + 2 * x2"), 1);
    factors.push_back(std::move(f));
  }
  for (auto& f : factors) {
    // Names are name plus the type id, such as name8, which keep the name rule; the note has
    // punctuation and exceeds 19 characters, which notes may. Each record must read back without a
    // stream failure and write the same text again.
    f->setName("name" + std::to_string(f->getTypeId()));
    f->setNote("a note, with: punctuation and more than nineteen characters");
    const std::string text = recordOf(*f);
    std::istringstream in(text);
    auto back = readRecord(in);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(in.fail()) << text;
    EXPECT_EQ(recordOf(*back), text);
  }
}

TEST_F(FactorTest, RecordLayouts) {
  ConstantFactor constant;
  constant.setName("c");
  constant.setValue(2.5);
  // A record is the type line, the name line, the note line, then the flag and the parameters
  // separated by tabs; Discrete and Uniform add a count and one line of left, right and weight per
  // point or interval.
  EXPECT_EQ(recordOf(constant), "Constant\nc\n\n1\t2.5\n");
  EXPECT_EQ(recordOf(DummyFactor()), "Dummy\nnonameDummy\n\n1\n");
  EXPECT_EQ(recordOf(NormalFactor()), "Normal\nnonameNorm\n\n1\t0\t1\t0.001\t0.999\n");
  EXPECT_EQ(recordOf(ExponentialFactor()), "Exponential\nnonameExpo\n\n1\t1\t0\t0.999\n");
  EXPECT_EQ(recordOf(GammaFactor()), "Gamma\nnonameGamma\n\n1\t1\t1\t0\t0.999\n");
  EXPECT_EQ(recordOf(WeibullFactor()), "Weibull\nnonameWeib\n\n1\t1\t1\t0\t0.999\n");
  EXPECT_EQ(recordOf(BetaFactor()), "Beta\nnonameBeta\n\n1\t2\t2\t0\t1\n");
  EXPECT_EQ(recordOf(TriangularFactor()), "Triangular\nnonameTriang\n\n1\t0\t1\t2\n");
  EXPECT_EQ(recordOf(DiscreteFactor()), "Discrete\nnonameDisc\n\n1\t2\n0\t1\t0.5\n1\t2\t0.5\n");
  EXPECT_EQ(recordOf(UniformFactor()), "Uniform\nnonameUnif\n\n1\t1\n0\t1\t1\n");
}

TEST_F(FactorTest, NameLinesOfRecords) {
  struct Case {
    const char* nameLine;
    bool ok;
    const char* name;
  };
  // The reader takes the first word of the name line after skipping spaces, tabs and a trailing
  // carriage return, and ignores the rest of the line; when that word breaks the name rule, the
  // stream fails and the factor keeps its name and value.
  const Case cases[] = {
      {"x2", true, "x2"},
      {"x and y", true, "x"},
      {"  x\t", true, "x"},
      {"x\r", true, "x"},
      {"x followed by a comment longer than nineteen characters", true, "x"},
      {"2x", false, nullptr},
      {"a.b", false, nullptr},
      {"", false, nullptr},
      {"averyveryverylongname", false, nullptr},
      {"caffè", false, nullptr},
  };
  for (const Case& c : cases) {
    ConstantFactor f;
    f.setName("before");
    f.setValue(7);
    // After the name line come the note, then flag 3 and value 4.5, the values a successful read
    // must show.
    std::istringstream in(std::string(c.nameLine) + "\nthe note\n3\t4.5\n");
    in >> f;
    EXPECT_EQ(!in.fail(), c.ok) << c.nameLine;
    if (c.ok) {
      EXPECT_EQ(f.getName(), c.name);
      EXPECT_EQ(f.getNote(), "the note");
      EXPECT_EQ(f.getFlag(), 3);
      EXPECT_EQ(f.getValue(), 4.5);
    } else {
      EXPECT_EQ(f.getName(), "before") << c.nameLine;
      EXPECT_EQ(f.getValue(), 7);
    }
  }
}

TEST_F(FactorTest, LongNotesDoNotMisalignTheFields) {
  NormalFactor f;
  const std::string note(600, 'n');
  // A 600-character note is read as one whole line, so the numeric fields after it keep their
  // places.
  std::istringstream in("x\n" + note + "\n1\t5\t2\t0.01\t0.99\n");
  in >> f;
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(f.getNote(), note);
  EXPECT_EQ(f.getMeanParameter(), 5);
  EXPECT_EQ(f.getStandardDeviationParameter(), 2);
  EXPECT_EQ(f.getRightTruncation(), 0.99);
}

TEST_F(FactorTest, TruncatedOrGarbageRecordsFailAndKeepTheFactor) {
  // Records cut at each stage, and one with a word among the numbers, fail the stream and change
  // neither the name nor the mean.
  const char* texts[] = {"", "x\n", "x\nnote\n", "x\nnote\n1\t2\t", "x\nnote\n1 a 2 3 4\n"};
  for (const char* text : texts) {
    NormalFactor f;
    f.setName("keep");
    std::istringstream in(text);
    in >> f;
    EXPECT_TRUE(in.fail()) << text;
    EXPECT_EQ(f.getName(), "keep");
    EXPECT_EQ(f.getMeanParameter(), 0);
  }
}

TEST_F(FactorTest, DummyReaderTakesTheNameLineAsItStands) {
  DummyFactor f;
  // A Dummy takes the whole name line as it stands, without the name rule; it builds an empty
  // cumulative table and answers 0 for its inverse cumulative, mean and density.
  std::istringstream in("2 odd.name\nnote\n1\n");
  in >> f;
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(f.getName(), "2 odd.name");
  EXPECT_EQ(f.buildCumulativeTable(), 1);
  EXPECT_TRUE(f.getCumulativeTable().empty());
  EXPECT_EQ(f.inverseCumulative(0.5), 0);
  EXPECT_EQ(f.getMean(), 0);
  EXPECT_EQ(f.density(1), 0);
}

TEST_F(FactorTest, BetaAndTriangularReadersRefuseInvalidParameters) {
  // The Beta fields after the flag are alfa, beta and the two bounds: a zero alfa, a negative
  // beta, equal bounds and a lower bound above the upper are each refused, and the defaults
  // remain.
  const char* betaTexts[] = {"b\n\n1\t0\t2\t0\t1\n", "b\n\n1\t2\t-1\t0\t1\n", "b\n\n1\t2\t2\t3\t3\n",
                             "b\n\n1\t2\t2\t5\t1\n"};
  for (const char* text : betaTexts) {
    BetaFactor f;
    std::istringstream in(text);
    in >> f;
    EXPECT_TRUE(in.fail()) << text;
    EXPECT_EQ(f.getName(), "nonameBeta");
    EXPECT_EQ(f.getAlfa(), 2);
    EXPECT_EQ(f.getB(), 1);
  }
  BetaFactor beta;
  std::istringstream betaIn("b\n\n1\t2\t2\t10\t12\n");
  betaIn >> beta;
  ASSERT_FALSE(betaIn.fail());
  // Bounds 10 and 12 give range 2; with alfa equal to beta the distribution is symmetric, so its
  // cumulative at the midpoint 11 is 0.5.
  EXPECT_EQ(beta.getRange(), 2);
  EXPECT_NEAR(beta.cumulative(11), 0.5, 1e-15);

  TriangularFactor tri;
  std::istringstream triIn("t\n\n1\t3\t1\t2\n");  // a = 3, c = 1, b = 2
  triIn >> tri;
  // The fields after the flag are a, c and b in that order, so a = 3 above c = 1 is refused, the
  // message is set and the defaults 0, 1, 2 remain.
  EXPECT_TRUE(triIn.fail());
  EXPECT_EQ(tri.getErrorText(),
            "Wrong values assigned to the distribution definition interval: check alfa beta and gamma");
  EXPECT_EQ(tri.getA(), 0);
  EXPECT_EQ(tri.getC(), 1);
  EXPECT_EQ(tri.getB(), 2);
  EXPECT_EQ(tri.getName(), "nonameTriang");
}

TEST_F(FactorTest, CopiesStartFreshButKeepTheData) {
  NormalFactor f;
  std::istringstream in("x\nnote\n3\t1\t2\t0.01\t0.9\n");
  in >> f;
  f.setStandardDeviation(-1);  // leaves an error text
  ASSERT_EQ(f.getFlag(), 3);
  ASSERT_EQ(f.buildCumulativeTable(), 1);
  // The copy takes the name, note and truncations but starts with flag 1, no error text and no
  // cumulative table, although the source had all three set.
  NormalFactor copy(f);
  EXPECT_EQ(copy.getFlag(), 1);
  EXPECT_EQ(copy.getErrorText(), "No errors");
  EXPECT_TRUE(copy.getCumulativeTable().empty());
  EXPECT_EQ(copy.getName(), "x");
  EXPECT_EQ(copy.getNote(), "note");
  EXPECT_EQ(copy.getLeftTruncation(), 0.01);
  EXPECT_EQ(copy.getRightTruncation(), 0.9);

  // Exponential, Gamma and Weibull copies keep the right truncation and have left truncation 0.
  GammaFactor g;
  g.setR(3);
  g.setRightTruncation(0.5);
  // A copy of a Gamma factor has left truncation 0 and keeps the right one; with r = 3 its gamma
  // of r is 2, the factorial of 2.
  GammaFactor gc(g);
  EXPECT_EQ(gc.getLeftTruncation(), 0);
  EXPECT_EQ(gc.getRightTruncation(), 0.5);
  EXPECT_DOUBLE_EQ(gc.getGammaOfR(), 2);

  // Records are copied as they stand: a weight 0 and an unused right bound stay.
  DiscreteFactor d;
  // Flag 1, two points, then left, right and weight per point: the first has right bound 0 and
  // weight 0, and the copy keeps them as read.
  std::istringstream din("d\n\n1\t2\n5\t0\t0\n7\t8\t1\n");
  din >> d;
  ASSERT_FALSE(din.fail());
  DiscreteFactor dc(d);
  ASSERT_EQ(dc.getPointCount(), 2);
  EXPECT_EQ(dc.getPoint(0)->getLeft(), 5);
  EXPECT_EQ(dc.getPoint(0)->getRight(), 0);
  EXPECT_EQ(dc.getPoint(0)->getWeight(), 0);
  EXPECT_EQ(dc.getPoint(0)->getErrorText(), "");

  LogUniformFactor lu;
  LogUniformFactor luc(lu);
  // The copy keeps the intervals' own class, LogInterval, not just their values.
  ASSERT_NE(dynamic_cast<LogInterval*>(luc.getInterval(0)), nullptr);
}

TEST_F(FactorTest, TruncationSetters) {
  NormalFactor f;
  EXPECT_EQ(f.getLeftTruncation(), 0.001);
  EXPECT_EQ(f.getRightTruncation(), 0.999);
  const char* leftMessage = "Left truncation cannot be less than 0.001 or greater than right truncation";
  const char* rightMessage = "Right truncation cannot be less than left truncation or greater than 0.999";
  // The single setters bound the values by 0.001 and 0.999 and by each other; equal left and right
  // are allowed, as the left truncation 0.999 shows, and a refused value leaves the old one.
  EXPECT_EQ(f.setRightTruncation(1.0), 0);
  EXPECT_EQ(f.getErrorText(), rightMessage);
  EXPECT_EQ(f.setLeftTruncation(0), 0);
  EXPECT_EQ(f.getErrorText(), leftMessage);
  EXPECT_EQ(f.setLeftTruncation(0.999), 1);
  EXPECT_EQ(f.setRightTruncation(0.5), 0);
  EXPECT_EQ(f.getRightTruncation(), 0.999);
  // A NaN passes no comparison and is refused.
  EXPECT_EQ(f.setLeftTruncation(std::numeric_limits<double>::quiet_NaN()), 0);

  struct Case {
    double left, right;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {0.5, 0.5, 0, "Left Truncation must be less than right truncation"},
      {0.1, 1.0, 0, "Right Truncation must be less than 1"},
      {0, 0.9, 0, "Left Truncation must be greater than 0"},
      {0.05, 0.95, 1, "No errors"},
  };
  for (const Case& c : cases) {
    NormalFactor n;
    // setTruncations checks the pair strictly, left below right, with its own messages, and on a
    // refusal leaves the left truncation at the default 0.001.
    EXPECT_EQ(n.setTruncations(c.left, c.right), c.result);
    EXPECT_EQ(n.getErrorText(), c.message);
    EXPECT_EQ(n.getLeftTruncation(), c.result ? c.left : 0.001);
  }
}

TEST_F(FactorTest, ClassWideDefaultTruncations) {
  // Equal defaults are refused by the pair setter.
  EXPECT_EQ(TruncatedFactor::setDefaultTruncations(0.2, 0.2), 0);
  NormalFactor before;
  ExponentialFactor expoBefore;
  ASSERT_EQ(TruncatedFactor::setDefaultTruncations(0.01, 0.99), 1);
  NormalFactor after;
  ExponentialFactor expoAfter;
  // Defaults apply only to factors made after the change; an Exponential factor starts with left
  // truncation 0 and takes only the right default.
  EXPECT_EQ(before.getLeftTruncation(), 0.001);
  EXPECT_EQ(after.getLeftTruncation(), 0.01);
  EXPECT_EQ(after.getRightTruncation(), 0.99);
  EXPECT_EQ(expoBefore.getRightTruncation(), 0.999);
  EXPECT_EQ(expoAfter.getLeftTruncation(), 0);
  EXPECT_EQ(expoAfter.getRightTruncation(), 0.99);

  EXPECT_EQ(TruncatedFactor::setDefaultLeftTruncation(0.995), 0);  // above the right default
  EXPECT_EQ(TruncatedFactor::setDefaultLeftTruncation(0), 0);
  // The right default may not fall below the left default 0.01 nor reach 1.
  EXPECT_EQ(TruncatedFactor::setDefaultRightTruncation(0.005), 0);
  EXPECT_EQ(TruncatedFactor::setDefaultRightTruncation(1), 0);
  // Setting the right default to 0.5 first lets the left default rise to 0.5: the single setters
  // accept equal defaults, while the pair setter refuses them and refuses a left above the right.
  EXPECT_EQ(TruncatedFactor::setDefaultRightTruncation(0.5), 1);
  EXPECT_EQ(TruncatedFactor::setDefaultLeftTruncation(0.5), 1);
  EXPECT_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.5);
  EXPECT_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.5);
  EXPECT_EQ(TruncatedFactor::setDefaultTruncations(0.3, 0.2), 0);
}

TEST_F(FactorTest, ParameterSettersAndTheirMessages) {
  ExponentialFactor e;
  GammaFactor g;
  WeibullFactor w;
  NormalFactor n;
  struct Case {
    const char* what;
    Factor& factor;
    std::function<int()> call;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"normal sd -1", n, [&] { return n.setStandardDeviation(-1); }, 0, "Standard deviation must be >= 0"},
      {"normal sd 0", n, [&] { return n.setStandardDeviation(0); }, 1, nullptr},
      {"expo lambda 0", e, [&] { return e.setLambda(0); }, 0, "Lambda must be > 0"},
      {"expo b -1", e, [&] { return e.setB(-1); }, 0, "b must be >= 0"},
      {"expo b 0", e, [&] { return e.setB(0); }, 1, nullptr},
      {"expo trunc 1", e, [&] { return e.setRightTruncation(1); }, 0, "Truncation must be between 0 and 1"},
      {"expo trunc 0", e, [&] { return e.setRightTruncation(0); }, 0, "Truncation must be between 0 and 1"},
      {"expo trunc .5", e, [&] { return e.setRightTruncation(0.5); }, 1, nullptr},
      {"gamma r 0", g, [&] { return g.setR(0); }, 0, "r must be > 0"},
      {"gamma lambda 0", g, [&] { return g.setLambda(0); }, 0, "Lambda must be >= 0"},
      {"gamma b -1", g, [&] { return g.setB(-1); }, 0, "b must be >= 0"},
      {"gamma trunc 1", g, [&] { return g.setRightTruncation(1); }, 0, "Truncation must be between 0 and 1"},
      {"gamma trunc .5", g, [&] { return g.setRightTruncation(0.5); }, 1, nullptr},
      {"weibull beta 0", w, [&] { return w.setBeta(0); }, 0, "Beta must be > 0"},
      {"weibull n 0", w, [&] { return w.setN(0); }, 0, "n must be > 0"},
      {"weibull b -1", w, [&] { return w.setB(-1); }, 0, "b must be >= 0"},
      {"weibull trunc 1", w, [&] { return w.setRightTruncation(1); }, 0,
       "Right truncation cannot be less than left truncation or greater than 0.999"},
      {"weibull trunc .5", w, [&] { return w.setRightTruncation(0.5); }, 1, nullptr},
  };
  for (const Case& c : cases) {
    // The error text is reset before each call so that the expected message comes from that call;
    // a null message means the call must leave No errors.
    c.factor.setErrorText("No errors");
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(c.factor.getErrorText(), c.message ? c.message : "No errors") << c.what;
  }
  // Accepted values stay and refused ones leave the old value: the standard deviation is the
  // accepted 0, while lambda and r keep their default 1.
  EXPECT_EQ(n.getStandardDeviationParameter(), 0);
  EXPECT_EQ(e.getLambda(), 1);
  EXPECT_EQ(g.getR(), 1);
}

TEST_F(FactorTest, IntervalRecords) {
  Interval i;
  // Equal bounds are refused; a LogInterval starts at 1 and e, refuses a left bound of 0 and keeps
  // its bounds after a refusal.
  EXPECT_EQ(i.setBounds(2, 2), 0);
  EXPECT_EQ(i.getErrorText(), "left bound >= of right bound");
  EXPECT_EQ(i.setBounds(-2, 2), 1);
  LogInterval li;
  EXPECT_EQ(li.getLeft(), 1);
  EXPECT_DOUBLE_EQ(li.getRight(), std::exp(1.0));
  EXPECT_EQ(li.setBounds(0, 2), 0);
  EXPECT_EQ(li.getErrorText(), "left bound < 0");
  EXPECT_EQ(li.setBounds(3, 2), 0);
  EXPECT_EQ(li.getErrorText(), "left bound >= of right bound");
  EXPECT_EQ(li.getLeft(), 1);
}

TEST_F(FactorTest, UniformIntervalLists) {
  UniformFactor u;
  u.clearIntervals();
  // Two intervals of weight 0.5 pass the weight check; one overlapping [2, 3] is refused, while
  // [3, 4], which only touches it, is added and lifts the sum to 1.1.
  ASSERT_EQ(u.addInterval(Interval(0, 1, 0.5)), 1);
  ASSERT_EQ(u.addInterval(Interval(2, 3, 0.5)), 1);
  EXPECT_EQ(u.checkWeights(), 1);
  EXPECT_EQ(u.addInterval(Interval(2.5, 4, 0.1)), 0);
  EXPECT_EQ(u.getErrorText(), "Interval to insert overloads previous intervals stored");
  EXPECT_EQ(u.addInterval(Interval(3, 4, 0.1)), 1);
  EXPECT_EQ(u.checkWeights(), 0);
  EXPECT_EQ(u.getErrorText(), "Sum of weights not equal to 1");
  // Indices outside the list give null, and removing one is ignored.
  EXPECT_EQ(u.getInterval(3), nullptr);
  EXPECT_EQ(u.getInterval(-1), nullptr);
  u.removeInterval(7);
  EXPECT_EQ(u.getIntervalCount(), 3);
  u.removeInterval(2);
  EXPECT_EQ(u.getIntervalCount(), 2);

  UniformFactor big;
  big.clearIntervals();
  // 10001 intervals are accepted and the next one refused, whatever its bounds.
  for (int k = 0; k < 10001; ++k) ASSERT_EQ(big.addInterval(Interval(k, k + 1, 1e-4)), 1) << k;
  EXPECT_EQ(big.addInterval(Interval(20000, 20001, 0)), 0);
  EXPECT_EQ(big.getErrorText(), "Too much intervals stored");

  UniformFactor w;
  w.clearIntervals();
  w.addInterval(Interval(0, 1, 0.3));
  w.addInterval(Interval(1, 2, 0.7));
  EXPECT_EQ(w.checkWeights(), 1);

  DiscreteFactor d;
  // A new Discrete factor holds the points 0 and 1 with weight 0.5 each, so a point at 1 already
  // exists and is refused.
  EXPECT_EQ(d.addPoint(Interval(1, 2, 0.1)), 0);
  EXPECT_EQ(d.getErrorText(), "The new point already exists");
  EXPECT_EQ(d.checkWeights(), 1);

  // A Uniform record with an interval count of 0 is refused and the factor keeps its single
  // default interval.
  std::istringstream zero("u\n\n1\t0\n");
  UniformFactor z;
  zero >> z;
  EXPECT_TRUE(zero.fail());
  EXPECT_EQ(z.getIntervalCount(), 1);
}

TEST_F(FactorTest, DiscreteInverseCumulative) {
  DiscreteFactor d;
  struct Case {
    double p, value;
  };
  // With points 0 and 1 at weight 0.5, probabilities below 0.5 give 0 and the rest up to 1 give 1.
  for (const Case& c : {Case{0, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{0.99, 1}, Case{1, 1}}) {
    EXPECT_EQ(d.discreteInverseCumulative(c.p), c.value) << c.p;
  }
  // Weights slightly below 1 in total: p = 1 gives the largest value. The points are taken in
  // increasing order whatever the order they were typed in.
  DiscreteFactor shy;
  // Points added out of order are sorted: 1 with weight 0.6999999, then 3. p up to 0.69 gives 1;
  // 0.7 lies past 0.6999999 and gives 3, and p = 1, past the total 0.9999999, still gives 3.
  shy.clearPoints();
  shy.addPoint(Interval(3, 4, 0.3));
  shy.addPoint(Interval(1, 2, 0.6999999));
  EXPECT_EQ(shy.discreteInverseCumulative(1.0), 3);
  EXPECT_EQ(shy.discreteInverseCumulative(0.1), 1);
  EXPECT_EQ(shy.discreteInverseCumulative(0.69), 1);
  EXPECT_EQ(shy.discreteInverseCumulative(0.7), 3);
  EXPECT_EQ(shy.buildCumulativeTable(), 0);  // a step function has no table
}

}  // namespace
}  // namespace pyxtar
