// The factor editors and inspectors: the factory, the graph model, the panels' conduct and checks,
// the tabulated values file, the Relation editor and the inspectors.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/prep/prep_test_support.h"
#include "tests/support/refusing_disk.h"
#include "gui/framework/chart.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/eps_device.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/prep/factor_editors/controllers.h"
#include "gui/prep/factor_editors/distribution_graph.h"
#include "gui/prep/factor_editors/editor_panels.h"
#include "gui/prep/factor_editors/graph_view.h"
#include "gui/prep/factor_editors/tabulated_file.h"
#include "gui/prep/inspectors/generated_inspectors.h"
#include "gui/prep/inspectors/wrap_note.h"
#include "numerics/random.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"

namespace pyxtar {
namespace {

// Fixture for the tests that need the application object. It builds every controller through the
// same factory call, so each test sees the controller, factor and panel that the program itself
// would make.
class FactorEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    // The default truncations can be changed, so each test resets them and starts from the same
    // values. The LogNormal inspector's "0.001 - 0.999" label below relies on this.
    TruncatedFactor::resetDefaultTruncations();
  }
  // Builds a controller for a kind number through the factory. A non-zero demo opens its panels in
  // demo mode. factors is the list a Relation formula may name; when it is null, a formula can
  // name no factor. Kind numbers outside 0..11 give null.
  std::unique_ptr<FactorController> make(int typeId, int demo = 0, const FactorList* factors = nullptr) {
    return createFactorController(typeId, FactorControllerArgs{nullptr, demo, factors});
  }
};

// Runs showPanel with `act` on the panel once it is up; the panel is hidden afterwards when `act`
// left it open.
int runPanel(FactorController& c, const std::function<void(Panel&)>& act) {
  // The panel is shown modally, so the test's actions run from the hook while it is up. Windows
  // that are no Panel pass through untouched.
  ScopedModalHook hook([&](QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    if (panel == nullptr) return;
    act(*panel);
    // Hiding ends the run with whatever result the panel holds. A panel that the actions already
    // closed through ok, a kind change or the close box is left as it is.
    if (panel->isVisible()) panel->hide();
  });
  // The results these tests rely on are 1 after ok, 0 after cancel, the close box or a refused ok,
  // and 2 after a change to another kind.
  return c.showPanel();
}

void type(Panel& p, const char* gadget, const std::string& text) {
  // Sets the text directly, with no key presses. gadget finds the child by its object name and
  // gives null when the panel has none, as the demo-mode check on BAdd relies on.
  p.gadget<QLineEdit>(gadget)->setText(QString::fromStdString(text));
}

// ---- factory --------------------------------------------------------------------------------

TEST_F(FactorEditorsTest, FactoryBuildsTheKindsControllerPanelAndInspector) {
  // One row per kind, holding the expected panel title, the help context its help() reports, and
  // what isRandom returns.
  struct Case {
    int typeId;
    const char* panelTitle;
    int helpContext;
    int isRandom;
  };
  // Kinds 0 to 11 in type order. Discrete (11) shares help context 26 with Uniform, and Constant
  // and Relation are the only kinds reported as not random.
  const Case cases[] = {{0, "Normal Distribution", 24, 1},  {1, "LogNormal Distribution", 25, 1},
                        {2, "UniformDistribution", 26, 1},  {3, "LogUniformDistribution", 27, 1},
                        {4, "Weibull Distribution", 28, 1}, {5, "Constant", 29, 0},
                        {6, "Exponential Distribution", 30, 1}, {7, "Gamma Distribution", 31, 1},
                        {8, "BetaDistribution", 32, 1},     {9, "Triangular Distribution", 33, 1},
                        {10, "Relation", 34, 0},            {11, "Discrete Distribution", 26, 1}};
  // ScriptedDialogs records help requests instead of opening help, so the last recorded call is
  // the one this panel's help() made.
  ScriptedDialogs dialogs;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typeId);
    auto c = make(k.typeId);
    ASSERT_NE(c, nullptr);
    const FactorKind* kind = factorKind(k.typeId);
    EXPECT_EQ(c->isRandom(), k.isRandom);
    EXPECT_EQ(c->getDistType(), k.typeId);
    EXPECT_EQ(c->getFactor()->getTypeId(), k.typeId);
    // No panel has run yet, so the stored result starts at 0.
    EXPECT_EQ(c->panelResult(), 0);
    Panel* shown = nullptr;
    runPanel(*c, [&](Panel& p) {
      shown = &p;
      EXPECT_EQ(p.windowTitle().toStdString(), k.panelTitle);
      EXPECT_EQ(p.width(), kind->width);
      auto* menu = p.gadget<QComboBox>("ODistType");
      // The kind menu lists all twelve kinds in type number order, so its current index equals the
      // kind's own number.
      ASSERT_EQ(menu->count(), 12);
      EXPECT_EQ(menu->itemText(5).toStdString(), "Constant");
      EXPECT_EQ(menu->currentIndex(), k.typeId);
      p.help();
    });
    ASSERT_NE(shown, nullptr);
    // Class names are matched as substrings of typeid names, because the exact form of those names
    // depends on the compiler.
    EXPECT_EQ(std::string(typeid(*shown).name()).find(kind->panelClass) != std::string::npos, true)
        << typeid(*shown).name();
    EXPECT_NE(std::string(typeid(*c).name()).find(kind->controller), std::string::npos);
    ASSERT_FALSE(dialogs.helpCalls.empty());
    EXPECT_EQ(dialogs.helpCalls.back().context, k.helpContext);
    std::string inspectorType;
    {
      // The inspector is also shown modally, so its own hook checks its title and width and hides
      // it to return.
      ScopedModalHook hook([&](QWidget* window) {
        inspectorType = typeid(*window).name();
        EXPECT_EQ(window->windowTitle().toStdString(), kind->inspectorTitle);
        EXPECT_EQ(window->width(), kind->inspectorWidth);
        window->hide();
      });
      c->showInspector();
    }
    EXPECT_NE(inspectorType.find(kind->inspectorClass), std::string::npos) << inspectorType;
  }
  // Numbers outside 0..11 give no controller at all.
  EXPECT_EQ(make(100), nullptr);
  EXPECT_EQ(make(-1), nullptr);
}

// ---- common conduct --------------------------------------------------------------------------

TEST_F(FactorEditorsTest, OkCancelOtherKindAndDemoMode) {
  ScriptedDialogs dialogs;
  // Each kind goes through four cases: ok without edits, cancel while a box is up, a change of
  // kind, and demo mode.
  for (int typeId = 0; typeId < 12; ++typeId) {
    SCOPED_TRACE(typeId);
    {  // ok without edits: result 1, the factor unchanged
      auto c = make(typeId);
      // The printed factor before the panel runs, to compare with the factor after an ok that
      // changed nothing.
      const std::string before = [&] { std::ostringstream s; c->print(s); return s.str(); }();
      EXPECT_EQ(runPanel(*c, [](Panel& p) {
                  // A Relation refuses an empty name or formula, so it gets a name and a formula
                  // before ok. Its printed factor then differs, which is why the comparison below
                  // skips it.
                  if (p.panelClass() == "PRelation") type(p, "TName", "r");
                  if (p.panelClass() == "PRelation") p.gadget<MultiLineText>("TeRelation")->setText("\n1+1");
                  p.runCallback("ok");
                }),
                1);
      if (typeId != kRelationFactor) {
        std::ostringstream after;
        c->print(after);
        EXPECT_EQ(after.str(), before);
      }
    }
    {  // cancel does nothing while a box of the panel is up; close box cancels
      auto c = make(typeId);
      int result = runPanel(*c, [&](Panel& p) {
        type(p, "TName", "");
        // While the empty-name box is up, the box callback presses cancel. The panel must stay
        // open, and only the close box then ends the run with result 0.
        dialogs.onBox = [&](const BoxRequest&) { p.runCallback("cancel"); };
        p.runCallback("ok");
        dialogs.onBox = nullptr;
        EXPECT_TRUE(p.isVisible());
        p.close();
      });
      EXPECT_EQ(result, 0);
      EXPECT_EQ(dialogs.boxes.back().message, kEmptyNameMessage);
      EXPECT_EQ(dialogs.boxes.back().title, kEmptyNameTitle);
    }
    {  // another kind ends with 2; the own kind does nothing; typed name and note kept
      auto c = make(typeId);
      // Any kind other than the panel's own: Constant for Normal, Normal for every other kind.
      const int other = typeId == 0 ? 5 : 0;
      int result = runPanel(*c, [&](Panel& p) {
        auto* menu = p.gadget<QComboBox>("ODistType");
        // Re-selecting the panel's own kind must leave the panel open and change nothing. Only the
        // second selection, to another kind, ends the run.
        menu->setCurrentIndex(typeId);
        p.runCallback("distType");
        EXPECT_TRUE(p.isVisible());
        type(p, "TName", "typed");
        type(p, "TNote", "a note");
        menu->setCurrentIndex(other);
        p.runCallback("distType");
      });
      // After the change the controller reports the new kind, and the typed name and note are
      // carried over to it.
      EXPECT_EQ(result, 2);
      EXPECT_EQ(c->getDistType(), other);
      EXPECT_EQ(c->getName(), "typed");
      EXPECT_EQ(c->getNote(), "a note");
    }
    {  // demo mode
      auto c = make(typeId, 1);
      runPanel(*c, [&](Panel& p) {
        // In demo mode the title is marked, the kind menu is disabled, and so is Add on the table
        // kinds that have one.
        EXPECT_NE(p.windowTitle().toStdString().find("(Demo mode)"), std::string::npos);
        EXPECT_FALSE(p.isSensitive("ODistType"));
        if (p.gadget<QPushButton>("BAdd")) { EXPECT_FALSE(p.isSensitive("BAdd")); }
      });
    }
  }
}

// The panel's right edge sits 100 pixels (within 2) left of the screen area's right edge, and the
// panel is centred vertically. A second showPanel brings back the same Panel object, with the mean
// that was typed but never applied still in its field.
TEST_F(FactorEditorsTest, PanelIsPlacedAtTheRightEdgeAndReusedUntilTheInspectorShows) {
  auto c = make(kNormalFactor);
  QRect area;
  Panel* first = nullptr;
  runPanel(*c, [&](Panel& p) {
    first = &p;
    area = screenArea(&p);
    const QRect frame = p.geometry();
    EXPECT_NEAR(area.right() - frame.right(), 100, 2);
    EXPECT_NEAR(frame.center().y(), area.center().y(), 2);
    type(p, "NMean", "3");
  });
  runPanel(*c, [&](Panel& p) {
    EXPECT_EQ(&p, first);
    EXPECT_EQ(p.gadget<NumberField>("NMean")->text().toStdString(), "3");
  });
}

TEST_F(FactorEditorsTest, NameRule) {
  // A null stored name means the name is refused. The factor then keeps the Beta default name,
  // nonameBeta.
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  // Blanks around a name are trimmed. A name must start with a letter, hold only letters and
  // digits, and stay under 20 characters. Of the two names with a two-byte character, one is
  // accepted and the other refused.
  const Case cases[] = {{"  x1  ", "x1"},  {"a b", nullptr},  {"a_b", nullptr},   {"a-b", nullptr},
                        {"a.b", nullptr},  {"1ab", nullptr},  {"a123", "a123"},   {"caf\xc3\xa9", nullptr},
                        {"no\xc3\xabl", "no\xc3\xabl"}, {"a\tb", nullptr}, {"abcdefghijklmnopqrst", nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    // A fresh ScriptedDialogs for each case, so boxes.back() always belongs to that case.
    ScriptedDialogs dialogs;
    auto c = make(kBetaFactor);
    runPanel(*c, [&](Panel& p) {
      type(p, "TName", k.typed);
      p.runCallback("ok");
    });
    if (k.stored) {
      EXPECT_EQ(c->getFactor()->getName(), k.stored);
    } else {
      ASSERT_FALSE(dialogs.boxes.empty());
      // A name of 20 characters and more is refused with the length limit in the message.
      EXPECT_EQ(dialogs.boxes.back().message, std::strlen(k.typed) >= 20 ? kLongNameMessage : kWrongNameMessage);
      EXPECT_EQ(c->getFactor()->getName(), "nonameBeta");
    }
  }
}

// ---- readPanel checks ------------------------------------------------------------------------

struct FieldCase {
  int typeId;
  std::vector<std::pair<const char*, const char*>> entries;
  const char* box;      // expected error box text, or null
  const char* message;  // expected message-output line, or null
};

// Every case is refused, leaving the panel open with result 0. Some refusals show a box while
// others go to the message output and the panel's labMessage label, and kinds 7 and 9 use both,
// depending on the field.
TEST_F(FactorEditorsTest, ReadPanelRefusalsReportTheKindsTexts) {
  const FieldCase cases[] = {
      {0, {{"NMean", ""}}, "Mean value out of range!", nullptr},
      {0, {{"NStdDeviation", "-1"}}, "Standard deviation must be >= 0", nullptr},
      {0, {{"NLeftTrunc", "0.3"}, {"NRightTrunc", "0.3"}}, "Left Truncation must be less than right truncation", nullptr},
      {0, {{"NLeftTrunc", "0.1"}, {"NRightTrunc", "1"}}, "Right Truncation must be less than 1", nullptr},
      {0, {{"NLeftTrunc", "0"}, {"NRightTrunc", "0.5"}}, "Left Truncation must be greater than 0", nullptr},
      {1, {{"NLeftTrunc", "0"}}, nullptr, "Error: Left Truncation must be greater than 0"},
      {1, {{"NMean", "abc"}}, nullptr, "Mean value out of range!"},
      {1, {{"TName", "9x"}}, nullptr, kWrongNameMessage},
      {8, {{"NAlfa", "0"}}, "Wrong negative value assigned to Alfa", nullptr},
      {8, {{"NBeta", "0"}}, "Wrong negative value assigned to Beta", nullptr},
      {8, {{"NA", "1"}, {"NB", "1"}}, "Negative or null definition interval: check a and b", nullptr},
      {9, {{"NBeta", "0"}}, nullptr,
       "Wrong values assigned to the distribution definition interval: check alfa beta and gamma"},
      {9, {{"NGamma", ""}}, "Gamma value out of range!", nullptr},
      {6, {{"NLambda", "0"}}, nullptr, "Error: Lambda must be > 0"},
      {6, {{"NRightTrunc", "1"}}, nullptr, "Error: Truncation must be between 0 and 1"},
      {7, {{"NLambda", "0"}}, nullptr, "Error: Lambda must be >= 0"},
      {7, {{"NR", "x"}}, "R value out of range!", nullptr},
      {4, {{"NBeta", "0"}}, nullptr, "Error: Beta must be > 0"},
      {4, {{"NB", "-1"}}, nullptr, "Error: b must be >= 0"},
      {4, {{"NRightTrunc", "0"}}, nullptr,
       "Error: Right truncation cannot be less than left truncation or greater than 0.999"},
      {5, {{"NValue", ""}}, "Value out of range!", nullptr},
      {5, {{"TName", "a b"}}, "   Invalid factor name. The name must begin vith a letter and must contain numbers and letters only",
       nullptr},
      // Twenty characters and more: the refusal says the length limit too (characters, not bytes).
      {0, {{"TName", "abcdefghijklmnopqrst"}}, kLongNameMessage, nullptr},
      {0, {{"TName", " abcdefghijklmnopqrstuvwxyz "}}, kLongNameMessage, nullptr},
      {0, {{"TName", "9bcdefghijklmnopqrst"}}, kLongNameMessage, nullptr},
      // 19 characters (21 bytes) with an e-diaeresis: accepted, so the next check speaks.
      {0, {{"TName", "\xc3\xab" "bcdefghijklmnopqrs"}, {"NMean", ""}}, "Mean value out of range!", nullptr},
      {1, {{"TName", "abcdefghijklmnopqrst"}}, nullptr, kLongNameMessage},
      {5, {{"TName", "abcdefghijklmnopqrst"}},
       "   Invalid factor name. The name must begin vith a letter and must contain numbers and letters only, at most 19 "
       "characters",
       nullptr},
  };
  for (const FieldCase& k : cases) {
    // The trace names the kind and its first field, enough to tell the cases apart.
    SCOPED_TRACE(::testing::Message() << k.typeId << " " << k.entries.front().first << "=" << k.entries.front().second);
    ScriptedDialogs dialogs;
    MessageCapture messages;
    auto c = make(k.typeId);
    std::string label;
    int result = runPanel(*c, [&](Panel& p) {
      // The note is typed first, so that after a refusal the factor's note shows whether it was
      // stored before the values were checked.
      type(p, "TNote", "kept note");
      for (auto [gadget, text] : k.entries) type(p, gadget, text);
      p.runCallback("ok");
      EXPECT_TRUE(p.isVisible());
      // Only panels that have the label record it. For box cases it stays empty and is not
      // compared.
      if (p.gadget<QLabel>("labMessage")) label = p.label("labMessage");
    });
    EXPECT_EQ(result, 0);
    if (k.box) {
      ASSERT_FALSE(dialogs.boxes.empty());
      EXPECT_EQ(dialogs.boxes.back().message, k.box);
    } else {
      // A refusal reported in the message output must raise no box at all.
      EXPECT_TRUE(dialogs.boxes.empty());
      ASSERT_FALSE(messages.lines().empty());
      EXPECT_EQ(messages.lines().back(), k.message);
      EXPECT_EQ(label, k.message);
    }
    // Partial storing: the note is stored before the values (not for a refused name).
    if (std::string(k.entries.front().first) != "TName" && k.typeId != kConstantFactor) {
      EXPECT_EQ(c->getFactor()->getNote(), "kept note");
    }
  }
}

TEST_F(FactorEditorsTest, ResetThenOkStoresTheKindsResetValues) {
  ScriptedDialogs dialogs;
  auto c = make(kNormalFactor);
  // The typed mean 5 and note never reach the factor: reset replaces the fields and applies the
  // defaults, and the cancel after it cannot undo an apply that already happened.
  runPanel(*c, [](Panel& p) {
    type(p, "NMean", "5");
    type(p, "TNote", "x");
    p.runCallback("reset");
    EXPECT_EQ(p.gadget<QLineEdit>("TNote")->text().toStdString(), "");
    p.runCallback("cancel");
  });
  // reset ends in apply: the controller's factor took the reset values.
  auto& f = static_cast<NormalFactor&>(*c->getFactor());
  EXPECT_EQ(f.getName(), "nonameNorm");
  // After the reset-and-cancel run, the Normal factor holds its default name and mean 0.
  EXPECT_EQ(f.getMeanParameter(), 0);
  auto k = make(kConstantFactor);
  runPanel(*k, [](Panel& p) {
    p.runCallback("reset");
    EXPECT_EQ(p.gadget<QLineEdit>("TName")->text().toStdString(), "nonameConstant");
    p.runCallback("cancel");
  });
  EXPECT_EQ(k->getFactor()->getName(), "nonameConst");
}

// ---- graph model ------------------------------------------------------------------------------

TEST(DistributionGraph, NumericCases) {
  // This test has no fixture, so it resets the default truncations itself.
  TruncatedFactor::resetDefaultTruncations();
  struct Case {
    std::string label;
    std::unique_ptr<Factor> factor;
    GraphOccasion occasion;
    bool shown;
    double labelLo, labelHi;
    int xLabels;
    const char* xFormat;
    double top;  // NaN: not checked
    const char* yFormat;
  };
  // Each builder sets only the named parameters on top of the kind's defaults.
  auto normal = [](double mu, double sd) {
    auto f = std::make_unique<NormalFactor>();
    f->setMean(mu);
    f->setStandardDeviation(sd);
    return f;
  };
  auto lognormal = [](double sd) {
    auto f = std::make_unique<LogNormalFactor>();
    f->setStandardDeviation(sd);
    return f;
  };
  auto expo = [](double lambda, double b) {
    auto f = std::make_unique<ExponentialFactor>();
    f->setLambda(lambda);
    f->setB(b);
    return f;
  };
  auto gamma = [](double r, double lambda, double b) {
    auto f = std::make_unique<GammaFactor>();
    f->setR(r);
    f->setLambda(lambda);
    f->setB(b);
    return f;
  };
  auto weibull = [](double beta, double n, double b) {
    auto f = std::make_unique<WeibullFactor>();
    f->setBeta(beta);
    f->setN(n);
    f->setB(b);
    return f;
  };
  auto beta = [](double alfa, double betaShape) {
    auto f = std::make_unique<BetaFactor>();
    f->setParameters(alfa, betaShape, 0, 1);
    return f;
  };
  auto triangle = [](double a, double c, double b) {
    auto f = std::make_unique<TriangularFactor>();
    f->setParameters(a, c, b);
    return f;
  };
  // Each point is an Interval from v to v+1 with weight w, yet the expected labels follow v alone:
  // values 0 and 1 give -0.1 to 1.11.
  auto discrete = [](std::vector<std::pair<double, double>> points) {
    auto f = std::make_unique<DiscreteFactor>();
    f->clearPoints();
    for (auto [v, w] : points) f->addPoint(Interval(v, v + 1, w));
    return f;
  };
  auto uniform = [](std::vector<std::array<double, 3>> rows) {
    auto f = std::make_unique<UniformFactor>();
    f->clearIntervals();
    for (auto r : rows) f->addInterval(Interval(r[0], r[1], r[2]));
    return f;
  };
  const double nan = std::nan("");
  // 1/sqrt(2π) ≈ 0.3989 is the standard normal density at its mean. With sd 2 the peak halves, and
  // the y format turns to %.1e.
  const double peak = 1 / std::sqrt(2 * M_PI);
  std::vector<Case> cases;
  // Normal labels run from mean-4sd to mean+4sd: -4 to 4 for sd 1, -8 to 8 for sd 2, and -800 to
  // 800 for sd 200.
  cases.push_back({"normal 0 1", normal(0, 1), GraphOccasion::PanelBuilt, true, -4, 4, 9, "%.2f", peak, "%.3f"});
  cases.push_back({"normal sd 2", normal(0, 2), GraphOccasion::PanelBuilt, true, -8, 8, 9, "%.2f", peak / 2, "%.1e"});
  // Far from 0 the graph is drawn in double precision: 1e6 ± 4 keeps its 7500 points apart.
  cases.push_back({"normal 1e6", normal(1e6, 1), GraphOccasion::PanelBuilt, true, 1e6 - 4, 1e6 + 4, 6, "%.1e", peak, "%.3f"});
  // The cases with shown false are zero spread, lognormal sd 4, a single discrete point and an
  // empty uniform table. Each falls back to labels 0 to 1, six of them, in %.1e.
  cases.push_back({"normal sd 0", normal(0, 0), GraphOccasion::AfterApply, false, 0, 1, 6, "%.1e", nan, "%.1e"});
  cases.push_back({"normal sd 200", normal(0, 200), GraphOccasion::PanelBuilt, true, -800, 800, 6, "%.1e", nan, "%.1e"});
  cases.push_back({"lognormal 1", lognormal(1), GraphOccasion::PanelBuilt, true, 0, nan, 9, "%.2f", nan, "%.3f"});
  cases.push_back({"lognormal 3", lognormal(3), GraphOccasion::PanelBuilt, true, 0, nan, 6, "%.1e", nan, nullptr});
  cases.push_back({"lognormal 4", lognormal(4), GraphOccasion::AfterApply, false, 0, 1, 6, "%.1e", nan, "%.1e"});
  // Beta 2,2 on 0..1 has density 6x(1-x), which peaks at 1.5 at x 0.5. Beta 1,1 is flat at 1.
  cases.push_back({"beta default", beta(2, 2), GraphOccasion::PanelBuilt, true, 0, 1, 9, "%.2f", 1.5, "%.3f"});
  cases.push_back({"beta 0.5", beta(0.5, 2), GraphOccasion::AfterApply, true, 0, 1, 9, "%.2f", nan, nullptr});
  cases.push_back({"inspector beta 0.5 1.5", beta(0.5, 1.5), GraphOccasion::Inspector, true, 0, 1, 9, "%.2f", nan, nullptr});
  cases.push_back({"inspector beta 1 1", beta(1, 1), GraphOccasion::Inspector, true, 0, 1, 9, "%.2f", 1.0, "%.1e"});
  // Triangle 0,1,2 peaks at 2/(2-0) = 1. Stretched to 0..20, it peaks at 0.1.
  cases.push_back({"triangle", triangle(0, 1, 2), GraphOccasion::PanelBuilt, true, 0, 2, 9, "%.2f", 1, "%.3f"});
  cases.push_back({"triangle 20", triangle(0, 10, 20), GraphOccasion::PanelBuilt, true, 0, 20, 9, "%.2f", 0.1, "%.1e"});
  // Exponential labels run from b to b+5/λ, and the top is λ. So λ 2, b 10 gives 10 to 12.5; λ 100
  // gives 0 to 0.05 with top 100; λ 0.01 gives 0 to 500; λ 1, b 999 gives 999 to 1004.
  cases.push_back({"expo b 10", expo(2, 10), GraphOccasion::PanelBuilt, true, 10, 12.5, 9, "%.2f", 2, "%.3f"});
  cases.push_back({"expo 100", expo(100, 0), GraphOccasion::PanelBuilt, true, 0, 0.05, 6, "%.1e", 100, "%.1e"});
  cases.push_back({"expo 0.01", expo(0.01, 0), GraphOccasion::PanelBuilt, true, 0, 500, 6, "%.1e", nan, nullptr});
  cases.push_back({"expo b 999", expo(1, 999), GraphOccasion::PanelBuilt, true, 999, 1004, 6, "%.1e", 1, "%.3f"});
  // Gamma labels run from b to mean+4·max(1, sd), with mean b+r/λ and sd √r/λ. So r 4, λ 2, b 3
  // gives 3 to 5+4 = 9, and r 100, λ 0.5 gives 0 to 200+80 = 280.
  cases.push_back({"gamma default", gamma(1, 1, 0), GraphOccasion::PanelBuilt, true, 0, 5, 9, "%.2f", 1, "%.3f"});
  cases.push_back({"gamma 4 2 3", gamma(4, 2, 3), GraphOccasion::AfterApply, true, 3, 9, 9, "%.2f", nan, "%.3f"});
  cases.push_back({"gamma b 9998", gamma(1, 1, 9998), GraphOccasion::AfterApply, true, 9998, 10003, 6, "%.1e", 1, "%.3f"});
  cases.push_back({"gamma r 100", gamma(100, 0.5, 0), GraphOccasion::AfterApply, true, 0, 280, 6, "%.1e", nan, nullptr});
  cases.push_back({"gamma r 0.5", gamma(0.5, 1, 0), GraphOccasion::AfterApply, true, 0, nan, 9, "%.2f", nan, nullptr});
  cases.push_back({"gamma r 0.9995", gamma(0.9995, 1, 0), GraphOccasion::PanelBuilt, true, 0, nan, 9, "%.2f", nan, "%.3f"});
  cases.push_back({"gamma r 0.9999", gamma(0.9999, 1, 0), GraphOccasion::AfterApply, true, 0, nan, 9, "%.2f", nan, "%.3f"});
  // Weibull labels follow the rule traced in WeibullAxisHoldsTheCurveItDraws. For β 2, n 1 the
  // mean is Γ(1.5) ≈ 0.8862 and the spread is raised to 1, so the labels end at 4.886. The top
  // 0.85776 is the density at the mode √0.5.
  cases.push_back({"weibull default", weibull(1, 1, 0), GraphOccasion::PanelBuilt, true, 0, 5, 9, "%.2f", 0.99933, "%.3f"});
  cases.push_back({"weibull 2", weibull(2, 1, 0), GraphOccasion::PanelBuilt, true, 0, 4.886227, 9, "%.2f", 0.85776, "%.3f"});
  cases.push_back({"weibull 3 10 5", weibull(3, 10, 5), GraphOccasion::PanelBuilt, true, 5, 26.911806, 9, "%.2f", 0.11754, "%.3f"});
  cases.push_back({"weibull b 2000", weibull(1, 1, 2000), GraphOccasion::PanelBuilt, true, 2000, 2005, 6, "%.1e", nan, nullptr});
  cases.push_back({"weibull b 1e7", weibull(1, 1, 1e7), GraphOccasion::PanelBuilt, true, 1e7, 1e7 + 5, 6, "%.1e", nan, "%.3f"});
  // With shape 0.5 the label count and format are not checked.
  cases.push_back({"weibull 0.5", weibull(0.5, 1, 0), GraphOccasion::PanelBuilt, true, 0, nan, -1, nullptr, nan, nullptr});
  // Discrete labels reach 10% of the value span below the lowest value and 11% above the highest.
  // Values 0 and 1 give -0.1 to 1.11; 1000 and 2000 give 900 to 2110.
  cases.push_back({"discrete default", discrete({{0, 0.5}, {1, 0.5}}), GraphOccasion::PanelBuilt, true, -0.1, 1.11, 9, "%.2f", 0.6, "%.3f"});
  cases.push_back({"discrete one", discrete({{7, 1}}), GraphOccasion::PanelBuilt, false, 0, 1, 6, "%.1e", nan, "%.1e"});
  cases.push_back({"discrete 1000", discrete({{1000, 0.5}, {2000, 0.5}}), GraphOccasion::PanelBuilt, true, 900, 2110, 6, "%.1e", nan, nullptr});
  // A single interval 0..1 of weight 1 has height 1. Touching intervals 0..1 and 1..3 of weight
  // 0.5 have heights 0.5 and 0.25, so the top is 0.5.
  cases.push_back({"uniform default", uniform({{0, 1, 1}}), GraphOccasion::PanelBuilt, true, 0, 1, 9, "%.2f", 1, "%.3f"});
  cases.push_back({"uniform touching", uniform({{0, 1, 0.5}, {1, 3, 0.5}}), GraphOccasion::AfterApply, true, 0, 3, 9, "%.2f", 0.5, "%.3f"});
  cases.push_back({"uniform empty", uniform({}), GraphOccasion::Inspector, false, 0, 1, 6, "%.1e", nan, "%.1e"});
  auto logUniform = std::make_unique<LogUniformFactor>();
  cases.push_back({"loguniform default", std::move(logUniform), GraphOccasion::PanelBuilt, true, 1, std::exp(1.0), 9, "%.2f", 1, "%.3f"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const GraphModel g = computeGraph(*k.factor, k.occasion);
    EXPECT_EQ(g.shown, k.shown);
    // The tolerance 1e-4·(1+|v|) keeps the comparison meaningful both at 0 and near 1e7.
    EXPECT_NEAR(g.labelLo, k.labelLo, 1e-4 * (1 + std::fabs(k.labelLo)));
    if (!std::isnan(k.labelHi)) { EXPECT_NEAR(g.labelHi, k.labelHi, 1e-4 * (1 + std::fabs(k.labelHi))); }
    if (k.xLabels > 0) { EXPECT_EQ(g.xLabels, k.xLabels); }
    if (k.xFormat) { EXPECT_EQ(g.xFormat, k.xFormat); }
    if (!std::isnan(k.top)) { EXPECT_NEAR(g.top, k.top, 1e-4 * k.top); }
    if (k.yFormat) { EXPECT_EQ(g.yFormat, k.yFormat); }
    // Never a non-finite value for the painter, never a non-positive top.
    EXPECT_TRUE(std::isfinite(g.top) && g.top > 0);
    for (float y : g.y) ASSERT_TRUE(std::isfinite(y));
    // Shown continuous kinds are sampled at 7500 abscissas. Discrete graphs are not held to that
    // count.
    if (k.factor->getTypeId() != kDiscreteFactor && g.shown) { EXPECT_EQ(g.x.size(), 7500u); }
  }
}

TEST(DistributionGraph, ReferenceCurveAndGammaTopPoint) {
  auto f = std::make_unique<GammaFactor>();
  f->setR(4);
  f->setLambda(2);
  f->setB(3);
  const GraphModel g = computeGraph(*f, GraphOccasion::AfterApply);
  // The top must be the sample itself, not a separately computed peak. If the samples span the
  // labels 3 to 9 in 7499 steps, index 1875 lies at 3+1875·6/7499 ≈ 4.50, which is 3+(4-1)/2.
  EXPECT_EQ(g.top, g.y[1875]);
  NormalFactor n;
  const GraphModel ng = computeGraph(n, GraphOccasion::PanelBuilt);
  ASSERT_EQ(ng.ref.size(), 7500u);
  // The Normal model also carries a reference curve of 7500 values, which matches its own samples
  // within 1e-6 at every 499th index.
  for (int i = 0; i < 7500; i += 499) EXPECT_NEAR(ng.ref[i], ng.y[i], 1e-6);
}

// A shape below 1 makes the density unbounded at b: the curve is drawn from the finite points
// and rises to the largest of them at b, which is the density at the first step (it decreases).
TEST(DistributionGraph, GammaShapeBelowOneIsDrawnFromTheFinitePoints) {
  for (double r : {0.9995, 0.9999, 0.999, 0.5}) {
    for (GraphOccasion occasion : {GraphOccasion::PanelBuilt, GraphOccasion::AfterApply, GraphOccasion::Inspector}) {
      SCOPED_TRACE(::testing::Message() << r << " " << static_cast<int>(occasion));
      GammaFactor f;
      ASSERT_TRUE(f.setR(r));
      const GraphModel g = computeGraph(f, occasion);
      ASSERT_TRUE(g.shown);
      ASSERT_EQ(g.y.size(), 7500u);
      // The step is the gap between the first two abscissas, taken in double from the float
      // samples.
      const double step = static_cast<double>(g.x[1]) - g.x[0];
      // lambda 1, b 0: x^(r-1) e^(-x) / Gamma(r) at the first step.
      const double firstStep = std::pow(step, r - 1) * std::exp(-step) / std::tgamma(r);
      EXPECT_NEAR(g.top, firstStep, 1e-3 * firstStep);
      // Both halves of the rule are checked: index 0 copies index 1, and no later sample exceeds
      // index 1.
      EXPECT_EQ(g.y[0], g.y[1]);
      EXPECT_EQ(*std::max_element(g.y.begin(), g.y.end()), g.y[1]);
    }
  }
}

// The Weibull graph's vertical axis ends at the highest point of the curve it draws, whatever the
// shape: typed into the editor and applied, and in the inspector. Reference: the analytic density
// (beta/n) ((x - b)/n)^(beta - 1) exp(-((x - b)/n)^beta) at its highest plotted abscissa, which is
// the mode for beta > 1 and the first plotted point (one step right of b) for beta <= 1, where the
// density only falls.
TEST_F(FactorEditorsTest, WeibullAxisHoldsTheCurveItDraws) {
  ScriptedDialogs dialogs;
  struct Case {
    double beta, n, b;
  };
  const Case cases[] = {{0.1, 1, 0}, {0.25, 1, 0}, {0.5, 1, 0}, {0.5, 2, 3}, {0.7, 1, 0},
                        {1, 1, 0},   {1.5, 1, 0},  {2, 1, 0},   {3, 10, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "beta " << k.beta << " n " << k.n << " b " << k.b);
    // For β 3, n 10, b 5: Γ(4/3) ≈ 0.8930 and Γ(5/3) ≈ 0.9027 give mean 13.93 and spread
    // 10·√(0.9027-0.7974) ≈ 3.25. So lo = max(13.93-12.98, 5) = 5, and the upper end is
    // 13.93+12.98 ≈ 26.91.
    const double g1 = std::tgamma(1 + 1 / k.beta), g2 = std::tgamma(1 + 2 / k.beta);
    const double mean = k.b + k.n * g1;
    // The spread is at least 1. With β 1, n 1 the window is 0 to 5 and the step is 5/7499 ≈
    // 6.67e-4, where the density e^(-x) is 0.99933, the top the graph table expects.
    const double spread = std::max(1.0, k.n * std::sqrt(g2 - g1 * g1));
    const double lo = std::max(mean - 4 * spread, k.b);
    const double step = (mean + 4 * spread - lo) / 7499;
    const auto density = [&](double x) {
      const double u = (x - k.b) / k.n;
      return k.beta / k.n * std::pow(u, k.beta - 1) * std::exp(-std::pow(u, k.beta));
    };
    // For β ≤ 1 the density is highest at b, which is never plotted, so the first plotted abscissa
    // lo+step stands in. Taking max(mode, lo+step) covers both cases.
    const double mode = k.beta > 1 ? k.b + k.n * std::pow((k.beta - 1) / k.beta, 1 / k.beta) : k.b;
    const double highest = density(std::max(mode, lo + step));
    // Reads the maximum of the chart's yAxis Scale after pending events. It gives NaN when the
    // chart or the scale is missing, so a missing axis fails the comparison.
    const auto axisTop = [](Panel& window) {
      QApplication::processEvents();
      auto* area = window.gadget<ChartArea>("boundGraph");
      auto* scale = area ? dynamic_cast<Scale*>(area->graphics().find("yAxis")) : nullptr;
      return scale ? scale->maximum : std::nan("");
    };
    auto controller = make(kWeibullFactor);
    double editorTop = std::nan("");
    runPanel(*controller, [&](Panel& p) {
      // Real key presses replace each field's whole text. Typing 17 significant digits makes the
      // field parse back to the exact double, which the assertion on getBeta below checks bit for
      // bit.
      for (auto [gadget, value] : {std::pair{"NBeta", k.beta}, std::pair{"NN", k.n}, std::pair{"NB", k.b}}) {
        auto* field = p.gadget<QLineEdit>(gadget);
        field->selectAll();
        QTest::keyClicks(field, QString::number(value, 'g', 17));
      }
      // Apply, unlike ok, keeps the panel open, so the redrawn axis can still be read.
      QTest::mouseClick(p.gadget<QPushButton>("BApply"), Qt::LeftButton);
      editorTop = axisTop(p);
    });
    auto* factor = static_cast<WeibullFactor*>(controller->getFactor());
    ASSERT_EQ(factor->getBeta(), k.beta);
    EXPECT_NEAR(editorTop, highest, 1e-3 * highest) << "editor";
    double inspectorTop = std::nan("");
    ScopedModalHook hook([&](QWidget* w) {
      inspectorTop = axisTop(*dynamic_cast<Panel*>(w));
      w->hide();
    });
    controller->showInspector();
    EXPECT_NEAR(inspectorTop, highest, 1e-3 * highest) << "inspector";
  }
  // Every case is a valid parameter set, so no box may appear in any of them.
  EXPECT_TRUE(dialogs.boxes.empty());
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(FactorEditorsTest, TheNormalCurveMapsOntoThePlotAndFollowsAResize) {
  // A 400×300 chart area that is never shown, with the graph view drawing into it.
  ChartArea area;
  area.resize(400, 300);
  GraphView view(&area);
  view.show(computeGraph(NormalFactor(), GraphOccasion::PanelBuilt));
  QRectF plot = view.plotRect();
  ValueMapping m = view.mapping();
  const GraphModel& g = view.model();
  // Sample 3750 is the middle of the 7500 normal samples, the peak at 0. It maps onto the plot's
  // top edge and horizontal centre, while lo and hi map onto the left and right edges.
  QPointF peak = m.toPixel(g.x[3750], g.y[3750]);
  EXPECT_NEAR(peak.y(), plot.top(), 1);
  EXPECT_NEAR(peak.x(), plot.center().x(), 1);
  EXPECT_NEAR(m.toPixel(g.lo, 0).x(), plot.left(), 1);
  EXPECT_NEAR(m.toPixel(g.hi, 0).x(), plot.right(), 1);
  area.resize(600, 400);
  QCoreApplication::processEvents();
  // A widget that is not shown gets no resize event from resize() alone, so one is sent by hand.
  // The x axis must then take the new plot width and sit at its bottom left corner.
  QResizeEvent resize(QSize(600, 400), QSize(400, 300));
  QCoreApplication::sendEvent(&area, &resize);
  plot = view.plotRect();
  auto* xAxis = dynamic_cast<Scale*>(area.graphics().find("xAxis"));
  ASSERT_NE(xAxis, nullptr);
  EXPECT_EQ(xAxis->length, static_cast<int>(plot.width()));
  EXPECT_EQ(xAxis->origin, plot.bottomLeft().toPoint());
  QImage image(area.size(), QImage::Format_RGB32);
  area.render(&image);
  // At x 0 the density is 0.3989, so height 0.2 lies under the curve and shows the fill colour. At
  // x -3.5 the density is below 0.001, so 0.3 lies above the curve and stays white.
  const QPointF centre = view.mapping().toPixel(0, 0.2);
  EXPECT_EQ(image.pixelColor(centre.toPoint()), colourFromBytes(0xD5, 0xEA, 0xFF));
  EXPECT_EQ(image.pixelColor(view.mapping().toPixel(-3.5, 0.3).toPoint()), QColor(Qt::white));
}

#ifdef PYXTAR_GHOSTSCRIPT
// The same picture is written as EPS and rasterised by Ghostscript at 72 dpi into 400×300 pixels,
// one pixel per point. The on-screen mapping therefore finds the same spots in the PNG, and
// colours may drift by up to 3 in the conversion.
TEST_F(FactorEditorsTest, TheGraphDumpedAsEpsShowsTheFilledCurve) {
  ChartArea area;
  area.resize(400, 300);
  GraphView view(&area);
  view.show(computeGraph(NormalFactor(), GraphOccasion::PanelBuilt));
  // The directory is named by process id, so runs in parallel do not share files.
  const QString dir = QDir::tempPath() + QString("/pyxtar_editors_eps_%1").arg(::getpid());
  QDir().mkpath(dir);
  {
    EpsDevice eps(QSizeF(400, 300));
    ASSERT_TRUE(eps.open((dir + "/graph.eps").toStdString()));
    area.render(&eps);
    // The EPS is closed inside the block, so the file is complete before Ghostscript reads it.
    ASSERT_TRUE(eps.close());
  }
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r72", "-g400x300",
                                "-o", dir + "/graph.png", dir + "/graph.eps"});
  ASSERT_TRUE(gs.waitForFinished(30000));
  QImage page(dir + "/graph.png");
  ASSERT_FALSE(page.isNull());
  const ValueMapping m = view.mapping();
  const QColor under = page.pixelColor(m.toPixel(0, 0.2).toPoint());
  EXPECT_NEAR(under.red(), 0xD5, 3);
  EXPECT_NEAR(under.green(), 0xEA, 3);
  EXPECT_NEAR(under.blue(), 0xFF, 3);
  EXPECT_EQ(page.pixelColor(m.toPixel(-3.5, 0.3).toPoint()), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(m.toPixel(3.5, 0.3).toPoint()), QColor(Qt::white));
  QDir(dir).removeRecursively();
}
#endif

// ---- tables and the tabulated values file ------------------------------------------------------

TEST_F(FactorEditorsTest, UniformTableChecks) {
  struct Case {
    int typeId;
    std::vector<std::vector<double>> rows;
    const char* box;  // null: accepted
  };
  // 10002 discrete points of weight 1/10002 each, so the weights sum to 1 and only the count can
  // be refused. The refusal comes at row 10002.
  std::vector<std::vector<double>> many(10002, {0, 0});
  for (int i = 0; i < 10002; ++i) many[i] = {double(i), 1.0 / 10002};
  // Intervals may touch but not overlap, in either order. A weight sum off by 5e-14 passes while
  // 1e-12 is refused. A weight above 1, equal bounds, a LogUniform lower bound of 0, a repeated
  // discrete value and a zero discrete weight are all refused.
  const Case cases[] = {
      {2, {{0, 1, 0.5}, {1, 3, 0.5}}, nullptr},
      {2, {{0, 2, 0.5}, {1, 3, 0.5}}, "Row 2: Interval to insert overloads previous intervals stored"},
      {2, {{2, 3, 0.5}, {0, 1, 0.5}}, "Row 2: Interval to insert overloads previous intervals stored"},
      {2, {{0, 1, 0.3}, {1, 2, 0.3}}, "Sum of weights not equal to 1"},
      {2, {{0, 1, 0.5}, {1, 2, 0.5 + 1e-12}}, "Sum of weights not equal to 1"},
      {2, {{0, 1, 0.5}, {1, 2, 0.5 + 5e-14}}, nullptr},
      {2, {{0, 1, 1.5}}, "Row 1: Weight value error"},
      {2, {{5, 5, 1}}, "Row 1: left bound >= of right bound"},
      {3, {{0, 1, 1}}, "Row 1: left bound < 0"},
      {11, {{2.5, 0.5}, {2.5, 0.5}}, "Row 2: The new point already exists"},
      {11, {{1, 0.3}, {2, 0.3}, {3, 0}}, "Row 3: Weight value error"},
      {11, many, "Row 10002: Too much intervals stored"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.typeId << " rows " << k.rows.size());
    ScriptedDialogs dialogs;
    auto c = make(k.typeId);
    // The table kinds' controllers are TableControllers. setRows fills the panel's table before ok
    // reads it.
    auto* table = dynamic_cast<TableController*>(c.get());
    ASSERT_NE(table, nullptr);
    int result = runPanel(*c, [&](Panel& p) {
      table->setRows(k.rows);
      p.runCallback("ok");
    });
    if (k.box) {
      EXPECT_EQ(result, 0);
      ASSERT_FALSE(dialogs.boxes.empty());
      EXPECT_EQ(dialogs.boxes.back().message, k.box);
    } else {
      EXPECT_EQ(result, 1);
    }
  }
}

TEST_F(FactorEditorsTest, TableAddDeleteAndRowSelection) {
  ScriptedDialogs dialogs;
  auto c = make(kUniformFactor);
  auto* table = dynamic_cast<TableController*>(c.get());
  runPanel(*c, [&](Panel& p) {
    Matrix* m = p.gadget<Matrix>("MaValues");
    table->setRows({{0, 1, 0.5}, {1, 2, 0.5}});
    // With no current cell, add appends a row of zeros.
    p.runCallback("add");
    EXPECT_EQ(m->rows(), 3);
    EXPECT_EQ(*m->number(2, 2), 0);
    // setCurrentCell and item take row then column, as in Qt, while number and cellText take
    // column then row. With row 0 current, add inserts below it, so the former row 1 (lower bound
    // 1) becomes row 2.
    m->setCurrentCell(0, 1);
    p.runCallback("add");
    EXPECT_EQ(m->rows(), 4);
    EXPECT_EQ(*m->number(0, 2), 1);  // the former second row moved down
    // Delete with no selected row is refused with a box.
    p.runCallback("del");
    EXPECT_EQ(dialogs.boxes.back().message, "No row selected");
    // selectRow selects all three cells of row 1, and delete then removes that row, leaving three
    // rows.
    static_cast<DistUnifPanel&>(p).selectRow(1);
    EXPECT_EQ(m->selectedItems().size(), 3);
    p.runCallback("del");
    EXPECT_EQ(m->rows(), 3);
    // A typed cell takes the value; a text that is no finite number is refused.
    m->item(0, 2)->setText("0.25");
    EXPECT_EQ(*m->number(2, 0), 0.25);
    // "nan" parses but is not finite, so the cell keeps 0.25. "abc" is refused too, and the cell's
    // shown text stays 0.25.
    m->item(0, 2)->setText("nan");
    EXPECT_EQ(*m->number(2, 0), 0.25);
    m->item(0, 2)->setText("abc");
    EXPECT_EQ(m->cellText(2, 0), "0.25");
  });
}

// A decimal comma, or any text that is no number, typed into a cell of a table editor is refused
// with the reason in a box, as the correlation matrix refuses its values; the cell keeps its value.
TEST_F(FactorEditorsTest, TableCellsRefuseTextsThatAreNoNumbersWithTheReason) {
  const struct {
    int typeId;
    int column, row;
    const char* typed;
    const char* box;
  } cases[] = {
      {kDiscreteFactor, 1, 0, "0,25", "Invalid value: 0,25\n Write decimal numbers with a point: 0.25, not 0,25."},
      {kDiscreteFactor, 0, 1, "1,5e2", "Invalid value: 1,5e2\n Write decimal numbers with a point: 1.5e2, not 1,5e2."},
      {kDiscreteFactor, 0, 1, "1,2,3", "Invalid value: 1,2,3\n Type a number, such as 2.5 or 1e-3."},
      {kUniformFactor, 2, 0, "x", "Invalid value: x\n Type a number, such as 2.5 or 1e-3."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    ScriptedDialogs dialogs;
    auto c = make(k.typeId);
    auto* table = dynamic_cast<TableController*>(c.get());
    ASSERT_NE(table, nullptr);
    runPanel(*c, [&](Panel& p) {
      const std::vector<std::vector<double>> before = table->rows();
      // typeIntoCell takes column then row, like the Matrix accessors.
      testing::typeIntoCell(*p.gadget<Matrix>("MaValues"), k.column, k.row, k.typed);
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message, k.box);
      EXPECT_EQ(dialogs.boxes[0].title, "Error: Invalid value");
      // The refusal leaves every row of the table as it was.
      EXPECT_EQ(table->rows(), before);
    });
  }
}

// Keys go where the keyboard goes: each one to the widget that has the focus when it is typed.
void typeAtFocus(const QString& text) {
  // The focus widget is looked up again for every key, because a key typed in a cell can move the
  // focus to the cell's editor.
  for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
}

TEST_F(FactorEditorsTest, AfterApplyOnlyTheCellTheUserClickedShowsSelected) {
  // A click in a cell, Ctrl+A and a number typed, as in any text box: the number replaces the
  // cell's value, Apply takes the table, and then only the clicked cell shows selected (never every
  // row), so that "Delete row" removes the clicked row.
  using Rows = std::vector<std::vector<double>>;
  struct Case {
    int typeId;
    Rows factor;  // the factor edited (Modify); empty: a new factor with the kind's default rows
    int column, row;  // the cell clicked
    const char* typed;
    Rows applied;  // the table after Apply, and the factor's rows
  };
  // The Discrete default rows are 0 and 1 with 0.5 each, so 4 typed in column 0 of row 1 gives {4,
  // 0.5}. The Uniform default is one row 0 to 1 of weight 1, and 2 typed as its upper bound gives
  // 0 to 2.
  const Case cases[] = {
      {kDiscreteFactor, {}, 0, 1, "4", {{0, 0.5}, {4, 0.5}}},
      {kDiscreteFactor, {{2, 0.25}, {3, 0.25}, {5, 0.5}}, 0, 1, "4", {{2, 0.25}, {4, 0.25}, {5, 0.5}}},
      {kUniformFactor, {}, 1, 0, "2", {{0, 2, 1}}},
      {kUniformFactor, {{0, 1, 0.5}, {1, 3, 0.5}}, 1, 1, "4", {{0, 1, 0.5}, {1, 4, 0.5}}},
      {kLogUniformFactor, {{1, 2, 0.5}, {2, 3, 0.5}}, 1, 1, "5", {{1, 2, 0.5}, {2, 5, 0.5}}},
  };
  for (const Case& k : cases) {
    ScriptedDialogs dialogs;
    auto c = make(k.typeId);
    SCOPED_TRACE(::testing::Message() << c->getFactor()->getTypeName() << " with " << k.factor.size() << " rows");
    auto* table = dynamic_cast<TableController*>(c.get());
    ASSERT_NE(table, nullptr);
    // The Modify cases first load each kind's own record type with the given rows. LogUniform
    // stores LogInterval records.
    if (!k.factor.empty()) {
      Factor* edited = c->getFactor();
      if (auto* d = dynamic_cast<DiscreteFactor*>(edited)) {
        d->clearPoints();
        for (const auto& row : k.factor) d->addPoint(Interval(row[0], row[0] + 1, row[1]));
      } else if (auto* l = dynamic_cast<LogUniformFactor*>(edited)) {
        l->clearIntervals();
        for (const auto& row : k.factor) {
          LogInterval record;
          record.setWeight(row[2]);
          record.setBounds(row[0], row[1]);
          l->addInterval(record);
        }
      } else {
        auto* u = static_cast<UniformFactor*>(edited);
        u->clearIntervals();
        for (const auto& row : k.factor) u->addInterval(Interval(row[0], row[1], row[2]));
      }
      // As the factor list's Modify does: the controller edits a copy of the factor.
      std::unique_ptr<Factor> copy = c->cloneFactor();
      c->replaceFactor(copy.get(), 1);
    }
    runPanel(*c, [&](Panel& p) {
      // The panel becomes the active window, so clicks and keys reach it and its selection is
      // drawn in the Active highlight colour compared below.
      QApplication::setActiveWindow(&p);
      Matrix* m = p.gadget<Matrix>("MaValues");
      const QModelIndex clicked = m->model()->index(k.row, k.column);
      // The click lands at the centre of the cell's rectangle in the viewport.
      QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, m->visualRect(clicked).center());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      typeAtFocus(k.typed);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QApplication::processEvents();  // the cell takes the typed text once its editor closes
      QTest::mouseClick(p.gadget<QPushButton>("BApply"), Qt::LeftButton);
      // boxes.front() is only evaluated when the expectation fails, that is, when a box exists.
      EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().message;
      EXPECT_EQ(table->rows(), k.applied);
      EXPECT_EQ(table->factorRows(), k.applied);
      // What shows selected is the clicked cell, in the selection and in the picture.
      const QModelIndexList selected = m->selectionModel()->selectedIndexes();
      EXPECT_EQ(selected.size(), 1);
      EXPECT_TRUE(m->selectionModel()->isSelected(clicked));
      testing::saveGrab(p, "table_editors", QString("applied_%1_%2").arg(p.panelClass().c_str()).arg(k.factor.size()));
      // For each cell, one pixel 3 in from its right edge at mid-height is compared with the
      // highlight colour. It must match for the clicked cell alone.
      const QImage picture = m->viewport()->grab().toImage();
      const QColor highlight = m->palette().color(QPalette::Active, QPalette::Highlight);
      for (int row = 0; row < m->rows(); ++row)
        for (int column = 0; column < m->columns(); ++column) {
          const QRect cell = m->visualRect(m->model()->index(row, column));
          const QColor shown = picture.pixelColor(cell.right() - 3, cell.center().y());
          EXPECT_EQ(shown == highlight, row == k.row && column == k.column) << "cell " << column << "," << row;
        }
      // "Delete row" works on what the user selected.
      if (m->rows() > table->minimumRows()) {
        QTest::mouseClick(p.gadget<QPushButton>("BDel"), Qt::LeftButton);
        Rows left = k.applied;
        left.erase(left.begin() + k.row);
        EXPECT_EQ(table->rows(), left);
      }
    });
  }
}

TEST_F(FactorEditorsTest, TabulatedValuesFileRoundTripAndDamagedFiles) {
  // e, 1/3 and 0.1+0.2 have no short decimal form. They must come back bit for bit, so the file
  // holds enough digits for each double to round-trip.
  const std::vector<std::vector<double>> rows = {{0, std::exp(1.0), 1.0 / 3}, {0.1 + 0.2, 4, 2.0 / 3}};
  std::ostringstream out;
  ASSERT_TRUE(writeTabulatedValues(out, rows, 3));
  std::istringstream in(out.str());
  std::vector<std::vector<double>> back;
  ASSERT_TRUE(readTabulatedValues(in, 3, back));
  EXPECT_EQ(back, rows);
  std::ostringstream disc;
  writeTabulatedValues(disc, {{0, 0.5}, {1, 0.5}}, 2);
  // The file holds the row count on its own line, then every value followed by a tab, all on one
  // further line.
  EXPECT_EQ(disc.str(), "2\n0\t0.5\t1\t0.5\t");
  struct Case {
    const char* text;
    int columns;
    bool ok;
    std::size_t rows;
  };
  // A count larger than the values present, a count of 0 or below, 70000 or a non-number all fail.
  // CR LF endings, spaces and blank lines in place of tabs, and a leading plus are accepted, while
  // a fractional count or one with trailing characters fails. Two rows of four values are enough
  // for two columns but not for three.
  const Case cases[] = {{"3\n0\t1\t1\n1\t2\t1\n", 3, false, 0}, {"0\n", 3, false, 0},       {"-1\n", 3, false, 0},
                        {"70000\n", 3, false, 0},             {"x\n", 3, false, 0},         {"1\r\n0\t1\t1\r\n", 3, true, 1},
                        {"2 0 1 0.5\n\n1 2 0.5", 3, true, 2},  {"1\n0\t0.5\t1\t0.5\t", 2, true, 1},
                        {"2\n0\t0.5\t1\t0.5\t", 3, false, 0}, {"3.5\n1\t0.2\t2\t0.3\t3\t0.5\t", 2, false, 0},
                        {"2x\n1\t0.5\t2\t0.5\t", 2, false, 0}, {"+2\n1\t0.5\t2\t0.5\t", 2, true, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::istringstream s(k.text);
    // r starts with one sentinel row. A failed read must leave it as it was, and a successful read
    // replaces it.
    std::vector<std::vector<double>> r = {{9, 9, 9}};
    EXPECT_EQ(readTabulatedValues(s, k.columns, r), k.ok);
    EXPECT_EQ(r.size(), k.ok ? k.rows : 1u);
  }
}

TEST_F(FactorEditorsTest, SaveAndLoadThroughTheBrowser) {
  const std::string dir = QDir::tempPath().toStdString() + "/pyxtar_editors_" + std::to_string(::getpid());
  QDir().mkpath(QString::fromStdString(dir));
  const std::string cwd = QDir::currentPath().toStdString();
  const std::string path = dir + "/table.fac";
  ScriptedDialogs dialogs;
  {
    auto c = make(kLogUniformFactor);
    auto* table = dynamic_cast<TableController*>(c.get());
    runPanel(*c, [&](Panel& p) {
      table->setRows({{1, std::exp(1.0), 1.0 / 3}, {3, 4, 2.0 / 3}});
      // answerFile sets the path the next file browser returns, so the save writes there without
      // any user input.
      dialogs.answerFile(path);
      p.runCallback("save");
      ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
      EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save tabulated uniform values file");
      EXPECT_TRUE(dialogs.fileBrowsers[0].save);
      EXPECT_EQ(dialogs.fileBrowsers[0].filters.size(), 2u);
    });
  }
  // Saving through the browser makes its folder the prep directory, and the load browser then
  // starts there.
  EXPECT_EQ(prepDirectory(), dir);
  {
    auto c = make(kLogUniformFactor);
    auto* table = dynamic_cast<TableController*>(c.get());
    runPanel(*c, [&](Panel& p) {
      dialogs.answerFile(path);
      p.runCallback("load");
      EXPECT_EQ(dialogs.fileBrowsers.back().title, "Select tabulated uniform values file");
      EXPECT_EQ(dialogs.fileBrowsers.back().startDirectory, dir);
      const auto rows = table->rows();
      ASSERT_EQ(rows.size(), 2u);
      // The loaded values equal the saved ones exactly, so e and 1/3 survive the file.
      EXPECT_EQ(rows[0][1], std::exp(1.0));
      EXPECT_EQ(rows[0][2], 1.0 / 3);
      p.runCallback("ok");
    });
  }
  {  // a short file keeps the table and says so
    // The file promises 3 rows but holds one, so reading fails and the uniform table keeps its
    // single default row.
    std::ofstream(dir + "/short.fac") << "3\n0\t1\t1\n";
    auto c = make(kUniformFactor);
    auto* table = dynamic_cast<TableController*>(c.get());
    runPanel(*c, [&](Panel& p) {
      dialogs.answerFile(dir + "/short.fac");
      p.runCallback("load");
      EXPECT_EQ(dialogs.boxes.back().message, "Error reading tabulated values file");
      EXPECT_EQ(table->rows().size(), 1u);
    });
  }
  {  // a count that is no whole number: refused, not read as 3 rows after a value .5
    std::ofstream(dir + "/half.fac") << "3.5\n1\t0.2\t2\t0.3\t3\t0.5\t";
    auto c = make(kDiscreteFactor);
    auto* table = dynamic_cast<TableController*>(c.get());
    runPanel(*c, [&](Panel& p) {
      const std::vector<std::vector<double>> before = table->rows();
      dialogs.boxes.clear();
      dialogs.answerFile(dir + "/half.fac");
      // Load is pressed with a real click this time, and exactly one box may follow.
      QTest::mouseClick(p.gadget<QPushButton>("BLoad"), Qt::LeftButton);
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes.back().message, "Error reading tabulated values file");
      EXPECT_EQ(table->rows(), before);
    });
  }
  // The browser may have moved the current directory and the remembered folders. Both are put back
  // so later tests start alike.
  QDir::setCurrent(QString::fromStdString(cwd));
  resetRememberedDirectories();
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// A save of tabulated values that fails says the system's reason under its own text: a folder
// where no file can be made, a disk that does not take the data (the older file stays); a disk
// that does not take the folder saves the values, with a warning that a power cut may lose them.
TEST_F(FactorEditorsTest, ATabulatedValuesSaveSaysTheSystemsReason) {
  const std::string dir = QDir::tempPath().toStdString() + "/pyxtar_tabulated_" + std::to_string(::getpid());
  QDir().mkpath(QString::fromStdString(dir));
  const std::string cwd = QDir::currentPath().toStdString();
  const std::string path = dir + "/table.fac";
  // An older file sits at the target before each case, to show whether the save replaced it.
  const std::string old = "an older file\n";
  struct Case {
    const char* what;
    std::string path;
    int fileError, folderError;
    BoxKind kind;
    std::string message;
  };
  // Each message is the own text, then the operation and path, then the system's error text for
  // the given errno.
  const Case cases[] = {
      {"no folder", dir + "/missing/table.fac", 0, 0, BoxKind::Error,
       "Error opening saving file\nCannot create a file in " + dir + "/missing: No such file or directory"},
      {"data refused", path, EIO, 0, BoxKind::Error,
       "Error writing tabulated values file\nCannot write " + path + ": Input/output error"},
      {"folder refused", path, 0, EIO, BoxKind::Warning,
       testing::folderNotTakenWarning(path)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path) << old;
    ScriptedDialogs dialogs;
    auto controller = make(kUniformFactor);
    auto* table = dynamic_cast<TableController*>(controller.get());
    runPanel(*controller, [&](Panel& p) {
      table->setRows({{1, 0.5, 1}, {3, 4, 1}});
      dialogs.answerFile(c.path);
      // The RefusingDisk is built with the errno for the file's data and for the folder, taken
      // from the case, and lasts through the save.
      testing::RefusingDisk disk(c.fileError, c.folderError);
      p.runCallback("save");
    });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, c.kind);
    EXPECT_EQ(dialogs.boxes[0].message, c.message);
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // After the warning the values are saved, so the file starts with the row count 2. After an
    // error the older text is unchanged.
    if (c.kind == BoxKind::Warning)
      EXPECT_EQ(text.substr(0, 2), "2\n");
    else
      EXPECT_EQ(text, old);
  }
  QDir::setCurrent(QString::fromStdString(cwd));
  resetRememberedDirectories();
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// ---- Relation ----------------------------------------------------------------------------------

TEST_F(FactorEditorsTest, RelationValidation) {
  // Two Normal factors x1 and x2, a Relation r0 and a Constant k, for the formulas to name.
  FactorList list;
  auto x1 = std::make_unique<NormalFactor>();
  x1->setName("x1");
  auto x2 = std::make_unique<NormalFactor>();
  x2->setName("x2");
  auto rel = std::make_unique<RelationFactor>();
  rel->setName("r0");
  auto k = std::make_unique<ConstantFactor>();
  k->setName("k");
  list.addFactor(std::move(x1));
  list.addFactor(std::move(x2));
  list.addFactor(std::move(rel));
  list.addFactor(std::move(k));
  struct Case {
    const FactorList* factors;
    const char* name;
    const char* formula;
    int ok;
  };
  // Without a list every factor name is unknown, so x1 alone is refused. Names are case sensitive,
  // so X1 fails, and unknown functions and the other Relation r0 are refused. Products and ratios
  // of random factors, or with the constant, pass.
  const Case cases[] = {{nullptr, "r", "2*(3+1)", 1},  {nullptr, "r", "sqrt(2)", 1},   {nullptr, "r", "x1", 0},
                        {&list, "r", "X1+1", 0},        {&list, "r", "foo(1)", 0},     {&list, "r", "x1*x2", 1},
                        {&list, "r", "x1/x2", 1},       {&list, "r", "k*x1", 1},       {&list, "r", "r0+1", 0},
                        // A name that another factor has is the list's refusal, not the formula's.
                        {&list, "x1", "x1+1", 1},
                        {&list, "9r", "x1+1", 0},        {&list, "abcdefghijklmnopqrst", "x1+1", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " = " + k.formula);
    ScriptedDialogs dialogs;
    auto c = make(kRelationFactor, 0, k.factors);
    auto* relation = dynamic_cast<RelationFactorController*>(c.get());
    ASSERT_NE(relation, nullptr);
    // readPanel returns 0 while the panel has not yet been run.
    EXPECT_EQ(relation->readPanel(), 0);
    int result = runPanel(*c, [&](Panel& p) {
      type(p, "TName", k.name);
      p.gadget<MultiLineText>("TeRelation")->setLine(1, k.formula);
      p.runCallback("ok");
    });
    EXPECT_EQ(result, k.ok);
    if (k.ok) {
      EXPECT_EQ(static_cast<RelationFactor*>(c->getFactor())->getExpression(), k.formula);
    } else {
      ASSERT_FALSE(dialogs.boxes.empty());
      EXPECT_EQ(dialogs.boxes.back().message, " Error in expression, unknown factor or wrong expression name.");
    }
    if (std::string(k.name) == "9r") {  // the formula is stored before the name is refused
      EXPECT_EQ(static_cast<RelationFactor*>(c->getFactor())->getExpression(), "x1+1");
      EXPECT_EQ(dialogs.boxes.front().message, kWrongNameMessage);
    }
    if (std::string(k.name).size() >= 20) {
      EXPECT_EQ(dialogs.boxes.front().message, kLongNameMessage);
    }
  }
  ScriptedDialogs dialogs;
  auto c = make(kRelationFactor, 0, &list);
  auto* relation = dynamic_cast<RelationFactorController*>(c.get());
  runPanel(*c, [&](Panel& p) {
    auto& panel = static_cast<RelationPanel&>(p);
    auto* text = p.gadget<MultiLineText>("TeRelation");
    // Three of the list's four factors are offered for picking.
    EXPECT_EQ(p.gadget<QListWidget>("SlFactors")->count(), 3);
    text->setText("abc+d");
    text->setCursorAt(0, 3);
    // Power inserts ** at the cursor and leaves the cursor after it, moving 3 to 5. The digit
    // button then inserts at 5 and moves the cursor to 6.
    p.runCallback("power", p.getObject("BPower"));
    EXPECT_EQ(text->text(), "abc**+d");
    EXPECT_EQ(text->cursorAt().second, 5);
    p.runCallback("number", p.getObject("B7"));
    EXPECT_EQ(text->text(), "abc**7+d");
    EXPECT_EQ(text->cursorAt().second, 6);
    text->setText("");
    // Function index 0 inserts sin() with the cursor between the parentheses, at 4.
    p.gadget<QComboBox>("OFunctions")->setCurrentIndex(0);
    p.runCallback("selFunction");
    EXPECT_EQ(text->text(), "sin()");
    EXPECT_EQ(text->cursorAt().second, 4);
    // Whatever lines the box is given, it shows one line and the formula is all of it.
    text->setLines({"", "x1", "junk"});
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_EQ(panel.formula(), "x1 junk");
    // A pasted line break joins the formula as a blank.
    text->setText("x1");
    text->setCursorAt(0, 2);
    text->insertPlainText("+2\n*3");
    EXPECT_EQ(text->lineCount(), 1);
    // The pasted text with its line break goes in at column 2 as +2 *3, the break turned into a
    // blank. The cursor ends after the five inserted characters, at 7.
    EXPECT_EQ(panel.formula(), "x1+2 *3");
    EXPECT_EQ(text->cursorAt().second, 7);
    // Reset empties the formula, so the apply after it is refused, with its box placed at the
    // mouse, and readPanel stays 0.
    p.runCallback("reset");
    p.runCallback("apply");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, " Empty relation field not admitted.");
    EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
    EXPECT_EQ(relation->readPanel(), 0);
  });
}

// Keys typed into the formula box: whatever is selected and typed, the formula is what the box
// shows, and Apply stores exactly that.
TEST_F(FactorEditorsTest, RelationFormulaIsWhatTheBoxShows) {
  FactorList list;
  auto x1 = std::make_unique<NormalFactor>();
  x1->setName("x1");
  list.addFactor(std::move(x1));
  struct Case {
    const char* start;  // the formula the editor opens with
    const char* typed;
    const char* formula;
  };
  const Case cases[] = {{"", "x1*2", "x1*2"}, {"x1+1", "x1*2", "x1*2"}, {"x1+1", "x1", "x1"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.start) + " / " + k.typed);
    ScriptedDialogs dialogs;
    auto c = make(kRelationFactor, 0, &list);
    auto* relation = static_cast<RelationFactor*>(c->getFactor());
    relation->setName("r");
    if (*k.start) relation->setExpression(k.start);
    runPanel(*c, [&](Panel& p) {
      auto* box = p.gadget<MultiLineText>("TeRelation");
      // A click gives the box the focus, and Ctrl+A then selects everything, so the typed text
      // replaces any starting formula.
      QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, k.typed);
      EXPECT_EQ(box->text(), k.typed);
      testing::saveGrab(p, "relation_editor", QString("typed_") + k.typed);
      QTest::mouseClick(p.gadget<QPushButton>("BApply"), Qt::LeftButton);
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_EQ(relation->getExpression(), k.formula);
      // Return adds no line; a second line typed after a paste joins the first.
      QTest::keyClick(box, Qt::Key_End);
      QTest::keyClick(box, Qt::Key_Return);
      box->insertPlainText("\n+1");
      EXPECT_EQ(box->lineCount(), 1);
      QTest::mouseClick(p.gadget<QPushButton>("BApply"), Qt::LeftButton);
      EXPECT_EQ(relation->getExpression(), std::string(k.formula) + " +1");
    });
  }
}

// ---- inspectors ------------------------------------------------------------------------------

TEST(WrapNote, Cases) {
  // Breaks are made for a width of 27. Text no longer than that comes back unchanged.
  EXPECT_EQ(wrapNote("short note", 27), "short note");
  std::string seven = "aaaa bbbb cccc dddd eeee ffff gggg";
  // The blanks sit at 4, 9, 14, 19, 24 and 29. The last blank within 27 characters, at 24, becomes
  // the break, and the remaining nine characters fit on the second line.
  std::string wrapped = wrapNote(seven, 27);
  EXPECT_EQ(wrapped[24], '\n');
  EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
  std::string blankAt27 = std::string(27, 'a') + " tail text";
  // A blank exactly at index 27 is still used for the break.
  EXPECT_EQ(wrapNote(blankAt27, 27)[27], '\n');
  std::string run = std::string(40, 'x') + " end of it all here yes";
  // When no blank lies within the first 27 characters, the first blank after them, at 40, takes
  // the break and the run of x is kept whole.
  std::string wr = wrapNote(run, 27);
  EXPECT_EQ(wr.substr(0, 40), std::string(40, 'x'));
  EXPECT_EQ(wr[40], '\n');
  // Text with no blank at all gets no break.
  EXPECT_EQ(wrapNote(std::string(60, 'y'), 27), std::string(60, 'y'));
}

TEST_F(FactorEditorsTest, InspectorsShowLabelsAndAreReused) {
  ScriptedDialogs dialogs;
  auto weib = make(kWeibullFactor);
  static_cast<WeibullFactor*>(weib->getFactor())->setN(2.5);
  QWidget* first = nullptr;
  {
    ScopedModalHook hook([&](QWidget* w) {
      auto* p = dynamic_cast<Panel*>(w);
      first = w;
      // Inspector values show three decimals.
      EXPECT_EQ(p->label("MlN"), "2.500");
      EXPECT_EQ(p->label("MlBeta"), "1.000");
      w->hide();
    });
    weib->showInspector();
    weib->showInspector();
  }
  {
    ScopedModalHook hook([&](QWidget* w) {
      EXPECT_EQ(w, first);
      w->hide();
    });
    // A third call, under a new hook, must show the very same window, so the inspector is kept and
    // reused.
    weib->showInspector();
  }
  auto constant = make(kConstantFactor);
  ScopedModalHook hook([&](QWidget* w) {
    // The label is compared with the current name each time, including after it changes to
    // "later", so it is refreshed on every show.
    EXPECT_EQ(dynamic_cast<Panel*>(w)->label("LaName"), constant->getFactor()->getName());
    w->hide();
  });
  constant->showInspector();
  constant->getFactor()->setName("later");
  constant->showInspector();
  auto logn = make(kLogNormalFactor);
  ScopedModalHook hook2([&](QWidget* w) {
    auto* p = dynamic_cast<Panel*>(w);
    EXPECT_EQ(p->label("LaFactorType"), "LogNormal");
    // The default truncations, reset in SetUp, are shown as one range.
    EXPECT_EQ(p->label("MlTruncation"), "0.001 - 0.999");
    w->hide();
  });
  logn->showInspector();
  auto unif = make(kUniformFactor);
  // With an empty interval table, the inspector shows no rows and raises the graph warning exactly
  // once.
  static_cast<UniformFactor*>(unif->getFactor())->clearIntervals();
  dialogs.boxes.clear();
  ScopedModalHook hook3([&](QWidget* w) {
    EXPECT_EQ(dynamic_cast<Panel*>(w)->gadget<Matrix>("MaValues")->rows(), 0);
    w->hide();
  });
  unif->showInspector();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, kGraphWarning);
}

TEST_F(FactorEditorsTest, TablesHeadTheirColumnsAndShowLongValuesWhole) {
  ScriptedDialogs dialogs;
  struct Case {
    int typeId;
    std::vector<std::string> headings;
  };
  const Case cases[] = {{kUniformFactor, {"Lower bound", "Upper bound", "Weight"}},
                        {kLogUniformFactor, {"Lower bound", "Upper bound", "Weight"}},
                        {kDiscreteFactor, {"Value", "Weight"}}};
  const double e = std::exp(1.0);
  for (const Case& c : cases) {
    auto controller = make(c.typeId);
    SCOPED_TRACE(controller->getFactor()->getTypeName());
    if (c.typeId == kDiscreteFactor) {
      auto* d = static_cast<DiscreteFactor*>(controller->getFactor());
      d->clearPoints();
      // Discrete points at e and 3e, and uniform intervals 1 to e and e to 3e, with weights 1/3
      // and 2/3. All of these values have long decimal forms.
      d->addPoint(Interval(e, e + 1, 1.0 / 3));
      d->addPoint(Interval(3 * e, 3 * e + 1, 2.0 / 3));
    } else {
      auto* u = static_cast<UniformFactor*>(controller->getFactor());
      u->clearIntervals();
      u->addInterval(Interval(1, e, 1.0 / 3));
      u->addInterval(Interval(e, 3 * e, 2.0 / 3));
    }
    // Every heading above its column, and every cell as wide as its text.
    const auto check = [&](Panel& window, const char* what) {
      QApplication::processEvents();
      auto* table = window.gadget<Matrix>("MaValues");
      ASSERT_NE(table, nullptr) << what;
      EXPECT_FALSE(table->horizontalHeader()->isHidden()) << what;
      EXPECT_EQ(table->rows(), 2) << what;
      const QFontMetrics metrics(table->font());
      for (int column = 0; column < table->columns(); ++column) {
        ASSERT_NE(table->horizontalHeaderItem(column), nullptr) << what;
        EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(), c.headings[column]) << what;
        for (int row = 0; row < 2; ++row)
          EXPECT_GT(table->columnWidth(column),
                    metrics.horizontalAdvance(QString::fromStdString(table->cellText(column, row))))
              << what << " cell " << column << "," << row << " " << table->cellText(column, row);
      }
    };
    runPanel(*controller, [&](Panel& p) { check(p, "editor"); });
    ScopedModalHook hook([&](QWidget* w) {
      check(*dynamic_cast<Panel*>(w), "inspector");
      w->hide();
    });
    controller->showInspector();
  }
}

TEST_F(FactorEditorsTest, InspectorAxisLabelsDoNotRunTogether) {
  ScriptedDialogs dialogs;
  auto beta = make(kBetaFactor);
  // setParameters returns 1 when it accepts the values. A Beta on 10 to 15 and an exponential from
  // b 10 give axis values with several digits.
  ASSERT_EQ(static_cast<BetaFactor*>(beta->getFactor())->setParameters(2, 3, 10, 15), 1);
  auto expo = make(kExponentialFactor);
  ASSERT_EQ(static_cast<ExponentialFactor*>(expo->getFactor())->setB(10), 1);
  for (FactorController* controller : {beta.get(), expo.get()}) {
    SCOPED_TRACE(controller->getFactor()->getTypeName());
    bool seen = false;
    ScopedModalHook hook([&](QWidget* w) {
      QApplication::processEvents();
      auto* area = dynamic_cast<Panel*>(w)->gadget<ChartArea>("boundGraph");
      ASSERT_NE(area, nullptr);
      for (const char* name : {"xAxis", "yAxis"}) {
        auto* scale = dynamic_cast<Scale*>(area->graphics().find(name));
        ASSERT_NE(scale, nullptr);
        std::vector<Scale::PlacedLabel> shown;
        // Empty labels take no room, so only texts are compared. Each axis needs at least three
        // labels, and no two neighbours' boxes may overlap.
        for (const Scale::PlacedLabel& label : scale->placedLabels())
          if (!label.text.empty()) shown.push_back(label);
        EXPECT_GE(shown.size(), 3u) << name;
        for (std::size_t i = 1; i < shown.size(); ++i)
          EXPECT_FALSE(shown[i].box.intersects(shown[i - 1].box)) << name << " labels " << shown[i - 1].text << " and " << shown[i].text;
      }
      seen = true;
      w->hide();
    });
    controller->showInspector();
    EXPECT_TRUE(seen);
  }
}

// ---- persistence -------------------------------------------------------------------------------

TEST_F(FactorEditorsTest, OkWithoutEditsKeepsEveryBit) {
  // The values chosen have no short decimal form. Printed at round-trip precision after an ok
  // without edits, each factor must match its source exactly, so no field may pass through rounded
  // text.
  ScriptedDialogs dialogs;
  std::vector<std::unique_ptr<Factor>> factors;
  auto n = std::make_unique<NormalFactor>();
  n->setMean(0.1 + 0.2);
  n->setStandardDeviation(std::exp(1.0));
  factors.push_back(std::move(n));
  auto g = std::make_unique<GammaFactor>();
  g->setR(1.0 / 3);
  g->setLambda(std::exp(1.0));
  factors.push_back(std::move(g));
  auto u = std::make_unique<UniformFactor>();
  u->clearIntervals();
  u->addInterval(Interval(0.1 + 0.2, 1, 1.0 / 3));
  u->addInterval(Interval(1, std::exp(1.0), 2.0 / 3));
  factors.push_back(std::move(u));
  auto d = std::make_unique<DiscreteFactor>();
  d->clearPoints();
  d->addPoint(Interval(0.1, 1.1, 1.0 / 3));
  d->addPoint(Interval(0.7, 1.7, 2.0 / 3));
  factors.push_back(std::move(d));
  auto c = std::make_unique<ConstantFactor>();
  c->setValue(0.1 + 0.2);
  factors.push_back(std::move(c));
  auto b = std::make_unique<BetaFactor>();
  b->setParameters(1.0 / 3, std::exp(1.0), 0.1, 0.1 + 0.2);
  factors.push_back(std::move(b));
  auto w = std::make_unique<WeibullFactor>();
  w->setBeta(0.1 + 0.2);
  w->setN(std::exp(1.0));
  w->setRightTruncation(1.0 - 1.0 / 3);
  factors.push_back(std::move(w));
  FactorList list;
  for (const auto& f : factors) {
    SCOPED_TRACE(f->getTypeName());
    auto controller = make(f->getTypeId());
    // The prepared factor is handed to the controller, as the Modify cases above do.
    controller->replaceFactor(f.get(), 1);
    ASSERT_EQ(runPanel(*controller, [](Panel& p) { p.runCallback("ok"); }), 1);
    std::ostringstream before, after;
    useRoundTripPrecision(before);
    useRoundTripPrecision(after);
    before << *f;
    // cloneFactor gives the controller's factor as it stands after ok.
    after << *controller->cloneFactor();
    EXPECT_EQ(after.str(), before.str());
    list.addFactor(controller->cloneFactor());
  }
  // Through the factor file and back: every record as it was.
  const std::string path = QDir::tempPath().toStdString() + "/pyxtar_editors_" + std::to_string(::getpid()) + ".fac";
  std::string error, warning;
  // Every factor then goes through the factor file and back, and each must print as it did before.
  ASSERT_EQ(saveFactorFile(path, list, error, warning), 1) << error;
  FactorList back;
  ASSERT_EQ(list.size(), static_cast<int>(factors.size()));
  const int loaded = loadFactorFile(path, back, error);
  // The file's text is kept to print if the load fails, and is read before the file is removed.
  std::ifstream text(path);
  std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(loaded, 1) << error << "\n" << content;
  ASSERT_EQ(back.size(), static_cast<int>(factors.size()));
  for (int i = 0; i < back.size(); ++i) {
    std::ostringstream before, after;
    useRoundTripPrecision(before);
    useRoundTripPrecision(after);
    before << *factors[i];
    after << *back.getFactor(i);
    EXPECT_EQ(after.str(), before.str());
  }
}

// ---- grabs (looked at by eye; skipped unless PYXTAR_GRAB_DIR names a directory) ------------------

TEST_F(FactorEditorsTest, GrabEveryEditorAndInspector) {
  const char* dir = std::getenv("PYXTAR_GRAB_DIR");
  if (dir == nullptr) GTEST_SKIP() << "PYXTAR_GRAB_DIR not set";
  ScriptedDialogs dialogs;
  // Each panel and inspector is saved as a PNG named by its class. Each panel's graph is also
  // saved as EPS, but only when that file can be opened.
  for (int typeId = 0; typeId < 12; ++typeId) {
    auto c = make(typeId);
    const FactorKind* kind = factorKind(typeId);
    runPanel(*c, [&](Panel& p) {
      p.grab().save(QString("%1/%2.png").arg(dir, kind->panelClass));
      if (auto* area = p.gadget<ChartArea>("boundGraph")) {
        EpsDevice eps(QSizeF(area->width(), area->height()));
        if (eps.open(std::string(dir) + "/" + kind->panelClass + ".eps")) {
          area->render(&eps);
          eps.close();
        }
      }
    });
    ScopedModalHook hook([&](QWidget* w) {
      w->grab().save(QString("%1/%2.png").arg(dir, kind->inspectorClass));
      w->hide();
    });
    c->showInspector();
  }
}

}  // namespace
}  // namespace pyxtar
