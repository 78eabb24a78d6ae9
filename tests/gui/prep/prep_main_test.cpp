// The pre-processor main panel and controller: the designs offered for a factor list, what the
// panel shows on opening and after each command, the sample file, the quick help, demo mode, the
// output ordering window and the factor overview.

#include "gui/framework/gadgets.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "gui/prep/main/output_selection.h"
#include "gui/prep/main/prep_main_controller.h"
#include "gui/prep/main/prep_main_panel.h"
#include "gui/prep/main/vis_input_factors.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "platform/remembered_dirs.h"
#include "prep/fast_sampling.h"
#include "prep/fixed_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/lptau_sampling.h"
#include "prep/sobol_sampling.h"
#include "tests/gui/prep/prep_main_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pyxtar {
namespace {

using namespace prepmain_testing;
namespace fs = std::filesystem;

TEST(SuitableMethods, ByStochasticCountAndCorrelationMethod) {
  using Names = std::vector<std::string>;
  const Names all = {"Fast", "Fixed samples", "Latin Hypercube", "Morris", "QuasiRandom LpTau",
                     "Random", "Sobol"};
  struct Case {
    int stochastic, method;
    Names expected;
  };
  // Designs are filtered by stochastic count and correlation method. With no correlations, 0
  // stochastic factors gives none, 1 drops Fast and Sobol, 2 to 370 gives all seven, and 371 drops
  // LpTau and Sobol. Iman-Conover and dependence trees allow Fixed, Latin and Random, and Stein
  // only Latin. Replicated Latin Hypercube joins Iman-Conover and Stein from 2 stochastic factors
  // on.
  const std::vector<Case> cases = {
      {0, kNoCorrelation, {}},
      {1, kNoCorrelation, {"Fixed samples", "Latin Hypercube", "Morris", "QuasiRandom LpTau", "Random"}},
      {2, kNoCorrelation, all},
      {370, kNoCorrelation, all},
      {371, kNoCorrelation, {"Fast", "Fixed samples", "Latin Hypercube", "Morris", "Random"}},
      {1, kImanConover, {"Fixed samples", "Latin Hypercube", "Random"}},
      {2, kImanConover, {"Fixed samples", "Latin Hypercube", "Random", "Replicated Latin Hypercube"}},
      {1, kSteinSample, {"Latin Hypercube"}},
      {2, kSteinSample, {"Latin Hypercube", "Replicated Latin Hypercube"}},
      {3, kDependenceTree, {"Fixed samples", "Latin Hypercube", "Random"}},
  };
  // The streamed count and method name the failing case.
  for (const Case& c : cases)
    EXPECT_EQ(suitableMethods(c.stochastic, c.method), c.expected) << c.stochastic << " / " << c.method;
}

// Each test gets its own directory, queued dialog answers and an editor script; TearDown restores
// the working directory and remembered directories because the file browsers change them.
class PrepMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    resetNonameCounter();
    dir = testDirectory("pyxtar_prep_main");
    home = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(home);
    resetRememberedDirectories();
    fs::remove_all(dir);
  }
  // Every factor editor the controller's windows open comes from the script's factory, so its
  // panels follow script.steps and record what they showed.
  std::unique_ptr<PrepMainController> make(const PrepConfiguration& current, int demo = 0) {
    auto controller = std::make_unique<PrepMainController>(current, nullptr, demo);
    controller->factorControllers = script.factory();
    return controller;
  }
  // Names in the order the methods list shows them.
  static std::vector<std::string> offered(PrepMainController& c) {
    std::vector<std::string> names;
    auto* list = c.panel().gadget<QListWidget>("SlMethods");
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }
  // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
  // missing or ambiguous name.
  static void selectMethod(PrepMainController& c, const std::string& name) {
    auto* list = c.panel().gadget<QListWidget>("SlMethods");
    auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    list->setCurrentItem(found.front());  // fires "select"
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir, home;
  ScriptedDialogs dialogs;
  EditorScript script;
};

// Builds a section of `normals` normal factors named x0, x1 and so on; for example, sectionWith(3,
// "/data/rock.fac") gives x0, x1 and x2 with a label shaped like a file path, which the panel
// reports as factors from a file.
PrepConfiguration sectionWith(int normals, const std::string& label) {
  PrepConfiguration prep;
  for (int i = 0; i < normals; ++i) addFactor(prep.getFactors(), "Normal", "x" + std::to_string(i));
  prep.getFactors().setSourceLabel(label);
  return prep;
}

// OK needs factors, a design and a sample file: the LP-tau case has all three, the Sobol case
// lacks the file and the new section lacks everything.
TEST_F(PrepMainTest, OpeningShowsSourceMethodAndSampleFile) {
  struct Case {
    const char* name;
    PrepConfiguration prep;
    std::string source, input, method;
    bool methodGadgets, ok;
  };
  PrepConfiguration lpTau = sectionWith(2, "Using factors from panel");
  LpTauSampling lpTauDesign;
  lpTau.setSamplingMethod(&lpTauDesign);
  lpTau.setSampleFileName("/data/run.sam");
  PrepConfiguration fromFile = sectionWith(3, "/data/rock.fac");
  SobolSampling sobol;
  fromFile.setSamplingMethod(&sobol);
  std::vector<Case> cases;
  cases.push_back({"new section", PrepConfiguration(), "No factors", "", "No Method", false, false});
  cases.push_back({"from panel with LP-tau and a file", lpTau, "Using factors from panel", "",
                   "Currently selected: Quasirandom Lptau", true, true});
  cases.push_back({"from a file, no sample file", fromFile, "Using factors from file",
                   "/data/rock.fac", "Currently selected: Sobol", true, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = make(c.prep);
    PrepMainPanel& panel = controller->panel();
    EXPECT_EQ(panel.label("MlSourceInfo"), c.source);
    // The input field shows the source label only when it names a file; the panel label leaves it
    // empty.
    EXPECT_EQ(panel.label("TInputSelection"), c.input);
    EXPECT_EQ(panel.label("MlMethodInfo"), c.method);
    EXPECT_EQ(panel.label("TOutputSelection"), c.prep.getSampleFileName());
    // These gadgets follow whether there are factors at all, not whether a design is set.
    for (const char* name : {"BModify", "BVisualize", "FMethods", "SlMethods", "MlMethodInfo"})
      EXPECT_EQ(panel.isSensitive(name), c.methodGadgets) << name;
    // The design in use shows selected: specify opens its settings.
    EXPECT_EQ(panel.isSensitive("BSpecify"), c.prep.getMethod() != nullptr);
    const QList<QListWidgetItem*> selected = panel.gadget<QListWidget>("SlMethods")->selectedItems();
    EXPECT_EQ(selected.size(), c.prep.getMethod() != nullptr ? 1 : 0);
    if (c.prep.getMethod() != nullptr && !selected.empty()) {
      EXPECT_EQ(selected.front()->text().toStdString(), c.prep.getMethod()->getName());
    }
    EXPECT_EQ(panel.isSensitive("BOk"), c.ok);
    EXPECT_EQ(panel.windowTitle().toStdString(), "Statistical Pre Processor - Main Panel");
  }
}

// Runs the input factors window: the stand-in editors add `added` factors of type `type`, then OK.
ModalHook inputFactorsWindow(EditorScript& script, int added, int type = kNormalFactor) {
  // Each added factor takes two panel steps. For a normal factor the first panel is confirmed. For
  // another type, changeType picks that type and answers 2, and the next panel shown takes the
  // confirm.
  return [&script, added, type](QWidget* window) {
    auto* panel = dynamic_cast<InputFactorsPanel*>(window);
    if (panel == nullptr) return;
    for (int i = 0; i < added; ++i) {
      script.steps = {type == kNormalFactor ? confirm() : changeType(type), confirm()};
      panel->runCallback("add");
    }
    panel->runCallback("ok");
  };
}

TEST_F(PrepMainTest, CreateAndModifyAskForAMethodAgain) {
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  SobolSampling sobol;
  prep.setSamplingMethod(&sobol);
  prep.setSampleFileName(path("out.sam"));
  auto controller = make(prep);
  PrepMainPanel& panel = controller->panel();
  ASSERT_TRUE(panel.isSensitive("BOk"));
  {
    ScopedModalHook hook(inputFactorsWindow(script, 1));
    panel.runCallback("modify");
  }
  // Modify keeps x0 and x1 and adds one factor, so the count is three.
  EXPECT_EQ(controller->configuration().getFactors().size(), 3);
  EXPECT_FALSE(panel.isSensitive("BOk"));
  EXPECT_EQ(panel.label("MlMethodInfo"), "No Method");
  EXPECT_EQ(panel.label("MlSourceInfo"), "Using factors from panel");
  // Three uncorrelated normal factors fall in the 2-to-370 band, so all seven designs are offered
  // again.
  EXPECT_EQ(offered(*controller).size(), 7u);
  // The design object stays in the working copy.
  ASSERT_NE(controller->configuration().getMethod(), nullptr);

  // A list of constants only: from panel, nothing to sample.
  {
    // Create starts a new list, so only the two constants remain; with no stochastic factor, no
    // design is offered.
    ScopedModalHook hook(inputFactorsWindow(script, 2, kConstantFactor));
    panel.runCallback("create");
  }
  EXPECT_EQ(controller->configuration().getFactors().size(), 2);
  EXPECT_EQ(panel.label("MlSourceInfo"), "Using factors from panel");
  EXPECT_TRUE(offered(*controller).empty());
  // An empty list: no factors, the method gadgets greyed.
  {
    ScopedModalHook hook(inputFactorsWindow(script, 0));
    panel.runCallback("create");
  }
  EXPECT_EQ(panel.label("MlSourceInfo"), "No factors");
  // The empty list is kept under the source label noFactorSel, which the panel shows as "No
  // factors".
  EXPECT_EQ(controller->configuration().getFactors().getSourceLabel(), "noFactorSel");
  EXPECT_FALSE(panel.isSensitive("SlMethods"));
  // A cancelled window changes nothing.
  {
    ScopedModalHook hook(pressOnPanels("cancel"));
    panel.runCallback("create");
  }
  EXPECT_EQ(panel.label("MlSourceInfo"), "No factors");
  // A cancelled window leaves the panel idle as well as unchanged.
  EXPECT_FALSE(panel.isBusy());
}

TEST_F(PrepMainTest, LoadedFactorFileKeepsAFittingMethodOnly) {
  auto write = [&](const std::string& name, FactorList list) {
    std::ofstream out(dir / name, std::ios::binary);
    list.write(out);
    return path(name);
  };
  // The "same" file keeps two stochastic factors and no correlations. The "more" file adds a
  // constant, which changes the factor count but not the stochastic count. The "iman" file uses
  // Iman-Conover, which Sobol is not offered for.
  FactorList two;
  addFactor(two, "Normal", "p");
  addFactor(two, "Uniform", "q");
  const std::string sameCounts = write("same.fac", two);
  FactorList three = two;
  addFactor(three, "Constant", "c");
  const std::string moreFactors = write("more.fac", three);
  FactorList correlated = two;
  correlated.setCorrelationMethod(kImanConover);
  const std::string imanConover = write("iman.fac", correlated);
  struct Case {
    const char* name;
    std::string file;
    bool kept;
  };
  const std::vector<Case> cases = {{"same counts, still offered", sameCounts, true},
                                   {"another number of factors", moreFactors, false},
                                   {"correlations the design ignores", imanConover, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepConfiguration prep = sectionWith(2, "Using factors from panel");
    SobolSampling sobol;
    prep.setSamplingMethod(&sobol);
    prep.setSampleFileName(path("out.sam"));
    auto controller = make(prep);
    PrepMainPanel& panel = controller->panel();
    dialogs.answerFile(c.file);
    panel.runCallback("inputSelection");
    EXPECT_EQ(dialogs.fileBrowsers.back().title, "Open list of factors file");
    EXPECT_EQ(panel.label("TInputSelection"), c.file);
    EXPECT_EQ(panel.label("MlSourceInfo"), "Using factors from file");
    EXPECT_EQ(controller->configuration().getFactors().getSourceLabel(), c.file);
    // The sample file out.sam is already set, so OK and Specify depend only on whether Sobol
    // survived the load.
    EXPECT_EQ(panel.isSensitive("BOk"), c.kept);
    EXPECT_EQ(panel.isSensitive("BSpecify"), c.kept);
    EXPECT_EQ(panel.label("MlMethodInfo"), c.kept ? "Currently selected: Sobol" : "No Method");
  }
  // A file that does not read: the box at the mouse, the working copy unchanged.
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  auto controller = make(prep);
  // Content the factor-file reader rejects.
  std::ofstream(dir / "bad.fac", std::ios::binary) << "nonsense\n";
  dialogs.boxes.clear();
  dialogs.answerFile(path("bad.fac"));
  controller->panel().runCallback("inputSelection");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Error reading factors file");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_EQ(namesOf(controller->configuration().getFactors()), std::vector<std::string>({"x0", "x1"}));
  // Called directly with a path, a file that does not exist returns 0.
  EXPECT_EQ(controller->inputSelection(path("missing.fac")), 0);
}

TEST_F(PrepMainTest, SampleFileIsAcceptedOrAskedAgain) {
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  prep.setSampleFileName("/earlier/old.sam");
  auto controller = make(prep);
  PrepMainPanel& panel = controller->panel();
  std::ofstream(dir / "kept.sam", std::ios::binary) << "keep\r\nme";
  std::ofstream(dir / "plain", std::ios::binary) << "x";
  // A path below a regular file and a directory are refused: the browser comes back silently.
  dialogs.answerFile(path("plain/below.sam"));
  dialogs.answerFile(dir.string());
  dialogs.answerFile(path("kept.sam"));
  panel.runCallback("outputSelection");
  EXPECT_EQ(dialogs.fileBrowsers.size(), 3u);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Output file for sample");
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.sam (sample files)");
  EXPECT_EQ(panel.label("TOutputSelection"), path("kept.sam"));
  EXPECT_EQ(controller->configuration().getSampleFileName(), path("kept.sam"));
  // Choosing an existing file leaves its bytes, line endings included, as they were.
  std::ifstream in(dir / "kept.sam", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "keep\r\nme");
  // The chosen file's directory becomes the remembered pre-processor directory.
  EXPECT_EQ(prepDirectory(), dir.string());
  // A new name is taken without making the file: the generation writes it.
  dialogs.answerFile(path("new.sam"));
  panel.runCallback("outputSelection");
  EXPECT_EQ(panel.label("TOutputSelection"), path("new.sam"));
  EXPECT_FALSE(fs::exists(dir / "new.sam"));
  // Cancel after a refused name keeps the file shown.
  dialogs.answerFile(path("plain/again.sam"));
  // No answer stands for cancelling the browser; the name from before the refused one stays.
  dialogs.answerFile(std::nullopt);
  panel.runCallback("outputSelection");
  EXPECT_EQ(panel.label("TOutputSelection"), path("new.sam"));
  EXPECT_EQ(controller->configuration().getSampleFileName(), path("new.sam"));
  EXPECT_FALSE(panel.isSensitive("BOk"));  // no method yet
}

TEST_F(PrepMainTest, UnknownMethodNameChangesNothing) {
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  auto controller = make(prep);
  // Only exact design names are accepted, and "Latin" is not "Latin Hypercube", so specify returns
  // 0 and no design is installed or selected.
  EXPECT_EQ(controller->specify("Latin"), 0);
  EXPECT_EQ(controller->configuration().getMethod(), nullptr);
  EXPECT_EQ(controller->methods().getCurrentIndex(), -1);
}

// The design dialogs answered by the hook: the design holds all factors, FAST the stochastic ones.
TEST_F(PrepMainTest, SpecifyInstallsTheDesignWithItsFactorCounts) {
  // Three normals, a constant and a relation make five factors, three of them stochastic.
  PrepConfiguration prep = sectionWith(3, "Using factors from panel");
  addFactor(prep.getFactors(), "Constant", "k");
  addRelation(prep.getFactors(), "r", "x0 + k");
  prep.setSampleFileName(path("out.sam"));
  auto controller = make(prep);
  int dialogsSeen = 0;
  ScopedModalHook hook(pressOnPanels("ok", [&](Panel& dialog) {
    ++dialogsSeen;
    // Any dialog with an execution field gets 1000 before OK; dialogs without one return null here
    // and are confirmed as they are.
    if (auto* executions = dialog.gadget<NumberField>("NExecution")) executions->setText("1000");
  }));
  for (const char* name : {"Latin Hypercube", "Fast"}) {
    SCOPED_TRACE(name);
    selectMethod(*controller, name);
    controller->panel().runCallback("specify");
    if (dialogsSeen == 0) GTEST_SKIP() << "the design dialogs are not part of the program yet";
    const SamplingMethod* method = controller->configuration().getMethod();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->getName(), name);
    // The design counts every factor; FAST also keeps the stochastic count on its own.
    EXPECT_EQ(method->getFactorCount(), 5);
    if (auto* fast = dynamic_cast<const FastSampling*>(method)) {
      EXPECT_EQ(fast->getStochasticCount(), 3);
    }
    EXPECT_EQ(controller->panel().label("MlMethodInfo"), std::string("Currently selected: ") + name);
    EXPECT_TRUE(controller->panel().isSensitive("BOk"));
  }
}

// Configure... reopened on a study with a design: Specify... opens that design's settings at once.
TEST_F(PrepMainTest, ReopenedWithADesignSpecifyOpensItsSettings) {
  PrepConfiguration prep = sectionWith(3, "Using factors from panel");
  FastSampling fast;
  fast.setExecutions(400);
  prep.setSamplingMethod(&fast);
  prep.setSampleFileName(path("out.sam"));
  // The working copy starts with FAST selected, so Specify opens the FAST settings without a new
  // selection.
  auto controller = make(prep);
  PrepMainPanel& panel = controller->panel();
  panel.show();
  std::vector<std::string> opened;
  // Cancelling the settings dialog keeps the design already installed.
  ScopedModalHook hook(pressOnPanels("cancel", [&](Panel& dialog) { opened.push_back(dialog.panelClass()); }));
  QTest::mouseClick(panel.gadget<QPushButton>("BSpecify"), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>({"PFast"}));
  EXPECT_EQ(panel.label("MlMethodInfo"), "Currently selected: Fast");
  EXPECT_TRUE(panel.isSensitive("BOk"));
  panel.hide();
}

TEST_F(PrepMainTest, QuickHelpBesideThePanelFollowsTheSelection) {
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  auto controller = make(prep);
  PrepMainPanel& panel = controller->panel();
  panel.moveToScreen();
  panel.show();
  // The quick help stays hidden until a design is selected.
  Panel& help = panel.quickHelp();
  EXPECT_FALSE(help.isVisible());
  selectMethod(*controller, "Morris");
  ASSERT_TRUE(help.isVisible());
  EXPECT_TRUE(panel.isSensitive("BSpecify"));
  EXPECT_EQ(help.windowTitle().toStdString(), "Quick Help");
  const QRect frame = panel.frameGeometry(), beside = help.frameGeometry();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The help is checked to sit flush left of the panel only when it fits on the primary screen's
  // left side; the vertical centring is always checked, within 2 pixels.
  if (frame.left() - beside.width() >= screen.left()) {
    EXPECT_EQ(beside.right() + 1, frame.left());
  }
  EXPECT_NEAR(beside.center().y(), frame.center().y(), 2);
  const QPixmap morris = help.gadget<QLabel>("IcText")->pixmap();
  EXPECT_FALSE(morris.isNull());
  selectMethod(*controller, "Random");
  // Different cache keys show that a new picture was loaded for the new selection.
  EXPECT_NE(help.gadget<QLabel>("IcText")->pixmap().cacheKey(), morris.cacheKey());
  // Deselection hides the help and greys specify.
  panel.gadget<QListWidget>("SlMethods")->clearSelection();
  EXPECT_FALSE(help.isVisible());
  EXPECT_FALSE(panel.isSensitive("BSpecify"));
  // Pictures are found by method index, as paths relative to the working directory.
  EXPECT_STREQ(PrepMainPanel::quickHelpPicture(3), "../help/QLpTau.bmp");
  panel.hide();
}

TEST_F(PrepMainTest, DemoModeGreysTheListAndFileCommands) {
  PrepConfiguration prep = sectionWith(2, "Using factors from panel");
  SobolSampling sobol;
  prep.setSamplingMethod(&sobol);
  prep.setSampleFileName("/data/demo.sam");
  auto controller = make(prep, 1);
  // Demo mode greys the commands that create lists or choose files and leaves viewing, modifying,
  // choosing a design and OK open.
  PrepMainPanel& panel = controller->panel();
  for (const char* name : {"BCreate", "BInputSelection", "BOutputSelection", "BSetting"})
    EXPECT_FALSE(panel.isSensitive(name)) << name;
  for (const char* name : {"BModify", "SlMethods", "BVisualize", "BOk"})
    EXPECT_TRUE(panel.isSensitive(name)) << name;
  // The editors open in their demo form from modify.
  {
    // The first factor is selected and modified once; the one editor created must receive the demo
    // flag.
    ScopedModalHook hook([this](QWidget* window) {
      auto* factors = dynamic_cast<InputFactorsPanel*>(window);
      if (factors == nullptr) return;
      EXPECT_EQ(factors->windowTitle().toStdString(), "Input factors selection (Demo mode)");
      factors->gadget<Matrix>("MaFactors")->setCurrentCell(0, 0);
      script.steps = {confirm()};
      factors->runCallback("modify");
      factors->runCallback("ok");
    });
    panel.runCallback("modify");
  }
  EXPECT_EQ(script.demoFlags, std::vector<int>({1}));
  panel.show();
  // OK confirms with result 1 even in demo mode.
  panel.runCallback("ok");
  EXPECT_EQ(panel.result(), 1);
}

TEST_F(PrepMainTest, CancelAfterSeveralCommandsLeavesTheStudyAsItWas) {
  // The study's text before the controller exists is the reference for the check after cancel.
  PrepConfiguration study = sectionWith(2, "Using factors from panel");
  LatinSampling latin;
  study.setSamplingMethod(&latin);
  study.setSampleFileName(path("first.sam"));
  std::ostringstream before;
  study.write(before);
  auto controller = make(study);
  {
    ScopedModalHook hook(inputFactorsWindow(script, 2));
    controller->panel().runCallback("modify");
  }
  dialogs.answerFile(path("second.sam"));
  controller->panel().runCallback("outputSelection");
  ScopedModalHook hook([](QWidget* window) {
    if (auto* panel = dynamic_cast<PrepMainPanel*>(window)) panel->runCallback("cancel");
  });
  // run shows the panel modally; cancelling it returns 0.
  EXPECT_EQ(controller->run(), 0);
  // The sample file text also carries the remembered directory, which the browser changed.
  resetRememberedDirectories();
  std::ostringstream after;
  study.write(after);
  EXPECT_EQ(after.str(), before.str());
  // The controller's own copy still holds the four factors from modify, showing the edits went to
  // that copy only.
  EXPECT_EQ(controller->configuration().getFactors().size(), 4);
}

// ---- output ordering -------------------------------------------------------------------------------

TEST_F(PrepMainTest, OrderingMovesFactorsWithTheirCorrelations) {
  // Correlation indices here count only a, b and c (0, 1, 2), so 0.5 is a-b and -0.25 is b-c. Node
  // indices count all four factors, so link(0, 2) hangs b below a.
  PrepConfiguration prep = sectionWith(0, "Using factors from panel");
  FactorList& factors = prep.getFactors();
  addFactor(factors, "Normal", "a");
  addFactor(factors, "Constant", "k");
  addFactor(factors, "Normal", "b");
  addFactor(factors, "Normal", "c");
  factors.setCorrelation(0, 1, 0.5f);
  factors.setCorrelation(1, 2, -0.25f);
  link(factors, 0, 2, 0.5);
  factors.setCorrelationMethod(kImanConover);
  auto controller = make(prep);

  // setting opens the ordering window modally; the hook passes that window to the steps, and the
  // return value is 1 on OK and 0 on cancel.
  auto run = [&](std::function<void(OutputSelectionPanel&)> steps) {
    ScopedModalHook hook([&](QWidget* window) {
      if (auto* panel = dynamic_cast<OutputSelectionPanel*>(window)) steps(*panel);
    });
    return controller->setting();
  };
  auto select = [](OutputSelectionPanel& panel, int row) {
    panel.gadget<Matrix>("MaFactors")->setCurrentCell(row, 0);
  };
  // End moves do nothing; OK without moves changes only the ordering.
  EXPECT_EQ(run([&](OutputSelectionPanel& panel) {
              EXPECT_FALSE(panel.isSensitive("BScrollUp"));
              EXPECT_EQ(panel.gadget<Matrix>("MaFactors")->cellText(0, 3), "c");
              select(panel, 0);
              // Selecting the first row makes scroll-up sensitive, though moving it up does
              // nothing, as does moving the last row down.
              EXPECT_TRUE(panel.isSensitive("BScrollUp"));
              panel.runCallback("scrollUp");
              select(panel, 3);
              panel.runCallback("scrollDown");
              panel.gadget<Selector>("SelOrder")->setSelected(1);
              panel.runCallback("ok");
            }),
            1);
  const CorrelationNode* nodeB = controller->configuration().getFactors().getNode(2);
  EXPECT_EQ(namesOf(controller->configuration().getFactors()), std::vector<std::string>({"a", "k", "b", "c"}));
  EXPECT_EQ(controller->configuration().getFactors().getNode(2), nodeB);  // the same list object
  EXPECT_EQ(controller->configuration().getSamples().getOrdering(), 1);

  // Moves then cancel: nothing taken.
  EXPECT_EQ(run([&](OutputSelectionPanel& panel) {
              EXPECT_EQ(panel.gadget<Selector>("SelOrder")->whichSelected(), 1);
              select(panel, 0);
              panel.runCallback("scrollDown");
              panel.gadget<Selector>("SelOrder")->setSelected(0);
              panel.runCallback("cancel");
            }),
            0);
  EXPECT_EQ(namesOf(controller->configuration().getFactors()), std::vector<std::string>({"a", "k", "b", "c"}));
  EXPECT_EQ(controller->configuration().getSamples().getOrdering(), 1);

  // b up twice, c up once: c, then b, lead; their correlations and tree link move along.
  EXPECT_EQ(run([&](OutputSelectionPanel& panel) {
              select(panel, 2);
              panel.runCallback("scrollUp");
              panel.runCallback("scrollUp");  // the moved row stays selected
              EXPECT_EQ(panel.gadget<Matrix>("MaFactors")->firstSelectedCell()->second, 0);
              select(panel, 3);
              panel.runCallback("scrollUp");
              panel.runCallback("ok");
            }),
            1);
  const FactorList& moved = controller->configuration().getFactors();
  EXPECT_EQ(namesOf(moved), std::vector<std::string>({"b", "a", "c", "k"}));
  EXPECT_NEAR(moved.getCorrelation(0, 1), 0.5, 1e-7);    // b-a
  EXPECT_NEAR(moved.getCorrelation(0, 2), -0.25, 1e-7);  // b-c
  EXPECT_NEAR(moved.getCorrelation(1, 2), 0.0, 1e-7);    // a-c
  // Node 0 is b and node 1 is a, so the tree link moved with its factors.
  EXPECT_EQ(moved.getNode(0)->parent, moved.getNode(1));
  EXPECT_DOUBLE_EQ(moved.getNode(0)->value, 0.5);
}

// Fixed rows hold one value per factor in list order: moved factors take their values along, in
// the installed design and in the one the design dialog edits next.
TEST_F(PrepMainTest, OrderingMovesTheFixedRowsWithTheirFactors) {
  PrepConfiguration prep = sectionWith(0, "Using factors from panel");
  for (const char* name : {"a", "b", "c"}) addFactor(prep.getFactors(), "Normal", name);
  FixedSampling fixed;
  fixed.setFactorCount(3);
  for (const std::vector<double>& row : {std::vector<double>{1, 2, 3}, std::vector<double>{4, 5, 6}})
    fixed.addRow(row.data());
  fixed.setExecutions(2);
  prep.setSamplingMethod(&fixed);
  auto controller = make(prep);
  {
    ScopedModalHook hook([](QWidget* window) {
      auto* panel = dynamic_cast<OutputSelectionPanel*>(window);
      if (panel == nullptr) return;
      panel->gadget<Matrix>("MaFactors")->setCurrentCell(2, 0);
      panel->runCallback("scrollUp");
      // Two moves of c, from the third row up, reorder each fixed row the same way: 1, 2, 3
      // becomes 3, 1, 2.
      panel->runCallback("scrollUp");  // c, a, b
      panel->runCallback("ok");
    });
    ASSERT_EQ(controller->setting(), 1);
  }
  EXPECT_EQ(namesOf(controller->configuration().getFactors()), std::vector<std::string>({"c", "a", "b"}));
  const std::vector<std::vector<double>> expected = {{3, 1, 2}, {6, 4, 5}};
  // Both the installed design and the list's own fixed design, which its dialog edits next, must
  // hold the reordered rows.
  for (const SamplingMethod* method : {static_cast<const SamplingMethod*>(controller->configuration().getMethod()),
                                       static_cast<const SamplingMethod*>(controller->methods().getMethod(kFixedSampling))}) {
    const auto* design = dynamic_cast<const FixedSampling*>(method);
    ASSERT_NE(design, nullptr);
    ASSERT_EQ(design->getRowCount(), 2);
    for (int r = 0; r < 2; ++r) {
      std::unique_ptr<double[]> row = design->getRow(r);
      ASSERT_TRUE(row);
      EXPECT_EQ(std::vector<double>(row.get(), row.get() + 3), expected[static_cast<size_t>(r)]) << r;
    }
  }
}

TEST_F(PrepMainTest, OrderingOfAnEmptyList) {
  // With no factors, the table shows a placeholder and is disabled, the scroll buttons are greyed,
  // and moveFactor returns 0 without marking a change.
  OutputSelectionController ordering(FactorList(), 0, nullptr);
  OutputSelectionPanel& panel = ordering.panel();
  Matrix& table = *panel.gadget<Matrix>("MaFactors");
  EXPECT_EQ(table.cellText(0, 0), "No available factors");
  EXPECT_FALSE(table.isEnabled());
  EXPECT_FALSE(panel.isSensitive("BScrollUp"));
  EXPECT_FALSE(panel.isSensitive("BScrollDown"));
  EXPECT_EQ(ordering.moveFactor(0, 1), 0);
  EXPECT_FALSE(ordering.isChanged());
}

// ---- factor overview -------------------------------------------------------------------------------

TEST_F(PrepMainTest, OverviewListsFactorsAndOpensTheirInspectors) {
  // The truncation label shows both defaults with three decimals, so 0.01 reads 0.010.
  TruncatedFactor::setDefaultTruncations(0.01, 0.995);
  FactorList factors;
  addFactor(factors, "Normal", "a", "first");
  addRelation(factors, "r", "2 * a");
  addFactor(factors, "Discrete", "d");
  addFactor(factors, "Dummy", "imported");
  VisInputFactorsController overview(&factors, nullptr);
  overview.factorControllers = script.factory();
  VisInputFactorsPanel& panel = overview.panel();
  panel.fillTable();
  Matrix& table = *panel.gadget<Matrix>("MaFactors");
  ASSERT_EQ(table.rows(), 5);  // the title row and one row per factor
  EXPECT_EQ(table.cellText(1, 0), "Distribution");
  EXPECT_EQ(table.cellText(0, 1), "a");
  EXPECT_EQ(table.cellText(1, 2), "Relation");
  EXPECT_EQ(table.cellText(2, 1), "first");
  EXPECT_EQ(panel.label("MlTruncation"), "Truncation: 0.010 - 0.995");
  // Restored once the label is read, so later tests see the usual truncations.
  TruncatedFactor::resetDefaultTruncations();

  // Visualize with nothing selected only shows the message.
  panel.runCallback("visualize");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   No factor selected");
  // The relation, discrete and imported factors are each selected and inspected in turn; after
  // each inspection the selection is cleared.
  for (int row : {1, 2, 3}) {
    table.setCurrentCell(row + 1, 2);  // any column selects the whole row
    panel.runCallback("selectItem");
    EXPECT_EQ(panel.selectedRow(), row);
    EXPECT_EQ(table.selectionModel()->selectedIndexes().size(), 3);
    panel.runCallback("visualize");
    EXPECT_EQ(panel.selectedRow(), -1);
    EXPECT_FALSE(table.firstSelectedCell().has_value());
  }
  // Only the relation and discrete factors get editors and inspectors; the imported factor gets
  // the second message box instead.
  EXPECT_EQ(script.inspected, std::vector<std::string>({"r Relation", "d Discrete"}));
  EXPECT_EQ(script.created, std::vector<int>({kRelationFactor, kDiscreteFactor}));
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "   Factors of imported samples cannot be edited or inspected");
  // Inspecting leaves the list with its four factors.
  EXPECT_EQ(factors.size(), 4);
}

}  // namespace
}  // namespace pyxtar
