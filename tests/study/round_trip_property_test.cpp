// Random valid studies written as project files, read back and written again: the two texts are
// identical and every factor parameter comes back exactly. Each study draws its factors (every
// distribution, names and notes within the rules), correlation method, design, model and
// post-processor section from a seeded generator, so a failure names a seed that reproduces it.

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/spop_configuration.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/fast_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"
#include "prep/sampling_method.h"
#include "prep/sobol_sampling.h"
#include "study/configuration.h"
#include "study/internal_model.h"
#include "study/model_link.h"

namespace pyxtar {
namespace {

// Draws every part of a study from one seeded std::mt19937, so the same seed always yields the
// same sequence of draws and therefore the same study; changing the order or number of calls
// changes every study that follows.
class StudyGenerator {
 public:
  explicit StudyGenerator(unsigned seed) : random_(seed) {}

  // Both bounds are inclusive, so integer(0, 3) returns one of four values.
  int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // Values of every magnitude, with all their bits (round-trip digits are needed to keep them).
  double value(double low, double high) {
    const double v = std::uniform_real_distribution<double>(low, high)(random_);
    // One draw in four is scaled by a power of ten from 1e-12 to 1e12; for example v = 2.5 with
    // exponent -7 gives 2.5e-7.
    return integer(0, 3) == 0 ? v * std::pow(10.0, integer(-12, 12)) : v;
  }
  // Strictly positive and at least 0.05, so widths and offsets built from it never collapse to
  // zero.
  double positive() { return std::uniform_real_distribution<double>(0.05, 20)(random_); }

  std::string name(int index) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The first character is always a letter, so a name never starts with a digit.
    std::string text(1, letters[integer(0, 51)]);
    const int length = integer(0, 14);
    // Each of the up to 14 extra characters is a digit with probability one third, otherwise a
    // letter.
    for (int i = 0; i < length; ++i) text += integer(0, 2) == 0 ? char('0' + integer(0, 9)) : letters[integer(0, 51)];
    return text + std::to_string(index % 100);  // unique, at most 19 characters
  }
  // Joins zero to five words with single spaces; the result may be empty and may contain non-ASCII
  // text, semicolons and parentheses.
  std::string note() {
    static const char* words[] = {"first", "note", "with", "blanks", "über", "π", "1e-3", "a;b", "(x)"};
    std::string text;
    const int count = integer(0, 5);
    for (int i = 0; i < count; ++i) text += std::string(i ? " " : "") + words[integer(0, 8)];
    return text;
  }

  std::unique_ptr<Factor> factor(int index, const std::vector<std::string>& earlier) {
    // Kind 11, the relation factor, is only drawn once an earlier name exists, because its
    // expression must refer to one.
    const int kind = integer(0, earlier.empty() ? 10 : 11);
    std::unique_ptr<Factor> f;
    switch (kind) {
      case 0:
      case 1: {
        auto n = kind == 0 ? std::make_unique<NormalFactor>() : std::make_unique<LogNormalFactor>();
        EXPECT_EQ(n->setMean(value(-5, 5)), 1);
        EXPECT_EQ(n->setStandardDeviation(std::uniform_real_distribution<double>(0.1, 2)(random_)), 1);
        // The left truncation lies in (0.0001, 0.3) and the right one in (0.7, 0.9999), so left is
        // always below right.
        const double left = std::uniform_real_distribution<double>(0.0001, 0.3)(random_);
        EXPECT_EQ(n->setTruncations(left, std::uniform_real_distribution<double>(0.7, 0.9999)(random_)), 1);
        f = std::move(n);
        break;
      }
      case 2:
      case 3: {
        auto u = kind == 2 ? std::make_unique<UniformFactor>() : std::make_unique<LogUniformFactor>();
        // Cleared first so the factor holds just the drawn intervals.
        u->clearIntervals();
        // A log-uniform factor starts at a positive bound. Each interval gets weight 1/intervals,
        // so the weights sum to one. The next interval either touches the previous one or starts
        // after a gap; for example [0.2, 3.2] is followed by one starting at 3.2 or later.
        double left = kind == 3 ? std::uniform_real_distribution<double>(0.01, 1)(random_) : value(-10, 10);
        const int intervals = integer(1, 4);
        for (int i = 0; i < intervals; ++i) {
          const double right = left + positive();
          EXPECT_EQ(u->addInterval(Interval(left, right, 1.0 / intervals)), 1);
          left = right + (integer(0, 1) ? 0.0 : positive());
        }
        f = std::move(u);
        break;
      }
      case 4: {
        auto w = std::make_unique<WeibullFactor>();
        EXPECT_EQ(w->setBeta(std::uniform_real_distribution<double>(0.5, 4)(random_)), 1);
        EXPECT_EQ(w->setN(positive()), 1);
        EXPECT_EQ(w->setB(positive()), 1);
        f = std::move(w);
        break;
      }
      case 5: {
        auto c = std::make_unique<ConstantFactor>();
        EXPECT_EQ(c->setValue(value(-100, 100)), 1);
        f = std::move(c);
        break;
      }
      case 6: {
        auto e = std::make_unique<ExponentialFactor>();
        EXPECT_EQ(e->setLambda(positive()), 1);
        EXPECT_EQ(e->setB(positive()), 1);
        f = std::move(e);
        break;
      }
      case 7: {
        auto g = std::make_unique<GammaFactor>();
        EXPECT_EQ(g->setR(std::uniform_real_distribution<double>(0.5, 8)(random_)), 1);
        EXPECT_EQ(g->setLambda(positive()), 1);
        EXPECT_EQ(g->setB(positive()), 1);
        f = std::move(g);
        break;
      }
      case 8: {
        auto b = std::make_unique<BetaFactor>();
        // The upper bound is a plus a positive width, so it always lies above the lower bound a.
        const double a = value(-10, 10);
        EXPECT_EQ(b->setParameters(std::uniform_real_distribution<double>(1, 5)(random_),
                                   std::uniform_real_distribution<double>(1, 5)(random_), a, a + positive()),
                  1);
        f = std::move(b);
        break;
      }
      case 9: {
        auto t = std::make_unique<TriangularFactor>();
        // The three parameters are strictly ascending: a < c < c plus a positive width.
        const double a = value(-10, 10), c = a + positive();
        EXPECT_EQ(t->setParameters(a, c, c + positive()), 1);
        f = std::move(t);
        break;
      }
      case 10: {
        auto d = std::make_unique<DiscreteFactor>();
        d->clearPoints();
        const int points = integer(1, 5);
        // Point i lies in [i, i + 0.9), so the points are distinct and ascending, each with weight
        // 1/points.
        for (int i = 0; i < points; ++i) EXPECT_EQ(d->addPoint(Interval(i + value(0, 0.9), 0, 1.0 / points)), 1);
        f = std::move(d);
        break;
      }
      default: {
        auto r = std::make_unique<RelationFactor>();
        // The two names are drawn independently and may be the same, for example "x1 * 2 + x1".
        const std::string text = earlier[integer(0, int(earlier.size()) - 1)] + " * 2 + " +
                                 earlier[integer(0, int(earlier.size()) - 1)];
        EXPECT_EQ(r->setExpression(text), 1) << text << ": " << r->getErrorText();
        f = std::move(r);
      }
    }
    // Name and note are set after the switch, so every kind receives them.
    EXPECT_EQ(f->setName(name(index)), 1);
    EXPECT_EQ(f->setNote(note()), 1);
    return f;
  }

  void fill(Configuration& study) {
    PrepConfiguration prep;
    FactorList& list = prep.getFactors();
    std::vector<std::string> names;
    const int count = integer(1, 8);
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<Factor> f = factor(i, names);
      // The name is copied before the factor is moved into the list, because f is empty after the
      // move.
      names.push_back(f->getName());
      EXPECT_EQ(list.addFactor(std::move(f)), 1);
    }
    const int method = integer(1, 2);  // Iman-Conover with a matrix, or none
    list.setCorrelationMethod(method);
    // The correlation is only written when there are at least two factors, and it is set in both
    // directions so the matrix stays symmetric.
    if (method == kImanConover && count >= 2) {
      const double r = std::uniform_real_distribution<double>(-0.5, 0.5)(random_);
      list.setCorrelation(0, 1, r);
      list.setCorrelation(1, 0, r);
    }
    static const int codes[] = {kFastSampling, kLatinSampling, kLpTauSampling, kMorrisSampling,
                                kRandomSampling, kRepLatinSampling, kSobolSampling};
    auto design = createSamplingMethod(codes[integer(0, 6)]);
    // The factor count is taken from the list, so the design matches the factors drawn above.
    design->setFactorCount(list.size());
    design->setExecutions(integer(1, 50));
    design->setSeed(integer(1, 2000000000));
    prep.setSamplingMethod(design.get());
    prep.setSampleFileName("/studies/" + name(0) + ".sam");
    const int code = design->getMethodCode();
    if (code == kLatinSampling || code == kRandomSampling) {
      EXPECT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
      // Runs generation for at most 100 steps. It stops early when a step reports 100 or returns a
      // negative value.
      for (int k = 1, percent = 0; k <= 100 && percent >= 0 && percent < 100; ++k) {
        percent = prep.generateStep(k);
      }
    }
    study.setPrep(prep);

    ModelLink link;
    if (integer(0, 1)) {
      auto model = std::make_unique<InternalModel>();
      // note() is called twice; the first call only tests for emptiness, but both calls advance
      // the generator.
      model->setName(note().empty() ? "model" : "model " + note());
      for (const std::string& n : names) EXPECT_EQ(model->addFactor(n), 1);
      const int outputs = integer(1, 4);
      for (int i = 0; i < outputs; ++i) {
        // std::to_string prints six decimals, so a right-hand side looks like "ab3 + 1.250000".
        const std::string text = names[integer(0, count - 1)] + " + " + std::to_string(value(-3, 3));
        EXPECT_EQ(model->addExpression(i, "y" + std::to_string(i), text, integer(0, 1)), 1)
            << text << ": " << model->getErrorText();
      }
      link.setInternalModel(std::move(model));
    } else {
      EXPECT_EQ(link.setExecutable("/opt/models/" + name(1)), 1);
      EXPECT_EQ(link.setOutputFile("out " + name(2) + ".dat"), 1);
      link.setKind(ModelKind::External);
    }
    EXPECT_EQ(study.setModel(link), 1);

    SpopConfiguration spop;
    std::vector<std::string> outputs;
    // n is drawn once when the loop starts, giving the names y0 up to y(n-1), or none at all.
    for (int i = 0, n = integer(0, 4); i < n; ++i) outputs.push_back("y" + std::to_string(i));
    spop.setVariables(outputs);
    // The result section is chosen by the sampling method's code.
    spop.createResult(code);
    study.setSpop(spop);
  }

 private:
  std::mt19937 random_;
};

std::string projectText(Configuration& study) {
  std::ostringstream out;
  // A failed write is recorded as a test failure, but the text is still returned and compared.
  EXPECT_EQ(study.write(out), 1);
  return out.str();
}

TEST(RoundTripProperty, RandomStudiesReadBackAsWritten) {
  // Sixty fixed seeds. The scoped trace attaches the current seed to every failure so the study
  // can be rebuilt.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StudyGenerator generator(seed);
    Configuration study;
    generator.fill(study);
    const std::string first = projectText(study);

    Configuration back;
    std::istringstream in(first);
    // This assertion ends the test if the written text cannot be read back, and it prints that
    // text.
    ASSERT_EQ(back.read(in), 1) << first;
    const std::string second = projectText(back);
    // Writing the read-back study must reproduce the first text character for character.
    EXPECT_EQ(second, first);

    // Every parameter exactly: the factors' records with all digits compare equal.
    std::ostringstream a, b;
    // Seventeen significant digits are enough to round-trip any double, so equal text here means
    // equal values.
    a.precision(17);
    b.precision(17);
    study.getPrep().getFactors().write(a);
    back.getPrep().getFactors().write(b);
    EXPECT_EQ(b.str(), a.str());
  }
}

}  // namespace
}  // namespace pyxtar
