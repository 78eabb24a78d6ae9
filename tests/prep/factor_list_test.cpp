// Factor list, factor file, Stein reference sample file and sample statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <sstream>

#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/correlation.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/relation_factor.h"
#include "prep/sample_statistics.h"
#include "tests/support/failing_allocations.h"

namespace pyxtar {
namespace {

// Goes through the same type-name factory that the file reader uses, so the factor is of the class
// that type name selects; the name is set afterwards because a new factor carries its type's
// default name.
std::unique_ptr<Factor> makeFactor(const std::string& type, const std::string& name) {
  auto factor = createFactor(type);
  factor->setName(name);
  return factor;
}

// addFactor reports 1 on success. A fatal assertion inside this helper only leaves the helper, so
// the calling test keeps running with a shorter list and its later checks fail instead.
void add(FactorList& list, const std::string& type, const std::string& name) {
  ASSERT_EQ(list.addFactor(makeFactor(type, name)), 1);
}

// Makes `child` a child of `parent` with the given correlation.
void link(FactorList& list, int parent, int child, double value) {
  // Writes the node fields directly, with no check by the list, so tests can build a dependence
  // forest or damage one. The child must have no parent yet, because an earlier parent's children
  // vector is not touched. value holds the child's correlation with its parent, which the file
  // writes with the node.
  CorrelationNode* p = list.getNode(parent);
  CorrelationNode* c = list.getNode(child);
  c->parent = p;
  c->value = value;
  p->children.push_back(c);
}

// The process id in the name keeps runs of the suite in parallel processes from sharing files in
// the temporary directory.
std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("pyxtar_fl_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

std::string writeTemp(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
  // end of this statement, before the path is handed back to a reader.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The default truncations are class-wide state of TruncatedFactor and are written at the head of
// every factor file, so each test starts and ends with them at their defaults whatever it set.
class FactorListTest : public ::testing::Test {
 protected:
  void SetUp() override { TruncatedFactor::resetDefaultTruncations(); }
  void TearDown() override { TruncatedFactor::resetDefaultTruncations(); }
};

TEST_F(FactorListTest, NewListAndMatrixGrowth) {
  FactorList list;
  // A new list has no correlation method, the placeholder source label and an empty reference
  // sample.
  EXPECT_EQ(list.getCorrelationMethod(), kNoCorrelation);
  EXPECT_EQ(list.getSourceLabel(), "noFactorSel");
  EXPECT_EQ(list.getSteinFileName(), "");
  EXPECT_EQ(list.getSteinSample().getLineCount(), 0);
  EXPECT_EQ(list.getFactorCount(), 0);
  CorrelationNode spare("x");
  EXPECT_EQ(list.addFactor(nullptr, &spare), 0);  // refused: the node stays the caller's

  add(list, "Normal", "a");
  add(list, "Constant", "c");
  add(list, "Normal", "b");
  // size counts every factor while getFactorCount counts 2 of these 3: the Constant has no row in
  // the correlation matrix, which is indexed by stochastic position and starts as the identity.
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.getFactorCount(), 2);
  EXPECT_EQ(list.getCorrelation(0, 0), 1.0);
  EXPECT_EQ(list.getCorrelation(1, 0), 0.0);
  EXPECT_EQ(list.isStochastic(1), 0);
  EXPECT_EQ(list.isConstant(1), 1);
  // An index past the end gives -1 rather than a yes or a no.
  EXPECT_EQ(list.isRelation(7), -1);

  // A value outside [-1, 1] is refused and the cell keeps 0; -1 itself is accepted and lands in
  // both symmetric cells.
  list.setCorrelation(0, 1, 1.5);
  EXPECT_EQ(list.getCorrelation(0, 1), 0.0);
  list.setCorrelation(0, 1, -1);
  EXPECT_EQ(list.getCorrelation(0, 1), -1.0);
  EXPECT_EQ(list.getCorrelation(1, 0), -1.0);
  // Reading an index past the matrix gives 0.
  EXPECT_EQ(list.getCorrelation(5, 0), 0.0);
}

TEST_F(FactorListTest, RemoveAndMove) {
  FactorList list;
  add(list, "Normal", "p");
  add(list, "Normal", "c1");
  add(list, "Normal", "c2");
  link(list, 0, 1, 0.3);
  link(list, 0, 2, 0.4);
  // Stochastic positions 1 and 2 are c1 and c2; once p is removed they become 0 and 1, and the
  // 0.25 follows them.
  list.setCorrelation(1, 2, 0.25);
  // Removing the parent leaves both children as roots with their stored correlation cleared, so no
  // node still points to the removed one.
  ASSERT_EQ(list.removeFactor(0, 1), 1);
  EXPECT_EQ(list.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list.getParentIndex(i), -1);
    EXPECT_EQ(list.getNode(i)->value, 0.0);
  }
  EXPECT_FLOAT_EQ(list.getCorrelation(0, 1), 0.25);
  // Index 2 no longer exists in a two-factor list, so the call is refused.
  EXPECT_EQ(list.removeFactor(2, 1), 0);

  FactorList three;
  add(three, "Normal", "a");
  add(three, "Normal", "b");
  add(three, "Normal", "c");
  three.setCorrelation(0, 1, 0.1);
  three.setCorrelation(0, 2, 0.2);
  three.setCorrelation(1, 2, 0.3);
  // Moving a from the front to the end gives b, c, a. The matrix is permuted with the factors, so
  // every pair keeps its correlation under the new positions, as the pair comments below read.
  ASSERT_EQ(three.moveFactor(0, 2), 1);
  EXPECT_EQ(three.getFactor(2)->getName(), "a");
  EXPECT_FLOAT_EQ(three.getCorrelation(2, 0), 0.1);  // a-b
  EXPECT_FLOAT_EQ(three.getCorrelation(1, 2), 0.2);  // c-a
  EXPECT_FLOAT_EQ(three.getCorrelation(0, 1), 0.3);  // b-c
  ASSERT_EQ(three.moveFactor(2, 0), 1);
  EXPECT_FLOAT_EQ(three.getCorrelation(0, 1), 0.1);
  EXPECT_FLOAT_EQ(three.getCorrelation(0, 2), 0.2);
  EXPECT_FLOAT_EQ(three.getCorrelation(1, 2), 0.3);
  // Moving to the same place or past the end is refused with 0.
  EXPECT_EQ(three.moveFactor(1, 1), 0);
  EXPECT_EQ(three.moveFactor(0, 3), 0);

  // The Constant sits outside the matrix: A and B are stochastic positions 0 and 1. Moving B to
  // the front gives B, C, A; getStochasticIndex maps list position 0 to row 0 and position 2 to
  // row 1, and the symmetric A-B value stays 0.5.
  FactorList cab;
  add(cab, "Constant", "C");
  add(cab, "Normal", "A");
  add(cab, "Normal", "B");
  cab.setCorrelation(0, 1, 0.5);
  ASSERT_EQ(cab.moveFactor(2, 0), 1);
  EXPECT_EQ(cab.getFactor(0)->getName(), "B");
  EXPECT_EQ(cab.getFactor(1)->getName(), "C");
  EXPECT_EQ(cab.getStochasticIndex(0), 0);
  EXPECT_EQ(cab.getStochasticIndex(2), 1);
  EXPECT_FLOAT_EQ(cab.getCorrelation(0, 1), 0.5);
}

TEST_F(FactorListTest, GenerationOrderAndCopy) {
  FactorList list;
  add(list, "Relation", "R");
  add(list, "Normal", "A");
  add(list, "Constant", "C");
  add(list, "Normal", "B");
  add(list, "Dummy", "D");
  link(list, 1, 3, 0.5);
  list.setCorrelation(0, 1, 0.75);
  // The expected order puts A before its child B although D lies later in the list, and leaves the
  // Constant and then the Relation to the end.
  list.buildGenerationOrder();
  std::vector<std::string> order;
  for (int k = 0; k < list.size(); ++k) order.push_back(list.getFactor(list.getOrderedFactor(k))->getName());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "D", "B", "C", "R"}));

  // A copy clones each factor, rebuilds the parent and child pointers among its own nodes and
  // keeps the matrix, but drops the generation order, which must be built again before use.
  FactorList copy(list);
  EXPECT_FALSE(copy.hasGenerationOrder());
  ASSERT_EQ(copy.size(), 5);
  EXPECT_EQ(copy.getFactor(4)->getTypeName(), "Dummy");
  EXPECT_EQ(copy.getFactor(4)->getName(), "D");
  EXPECT_NE(copy.getFactor(1), list.getFactor(1));
  EXPECT_EQ(copy.getParentIndex(3), 1);
  EXPECT_EQ(copy.getNode(1)->children.size(), 1u);
  EXPECT_EQ(copy.getNode(1)->children[0], copy.getNode(3));
  EXPECT_FLOAT_EQ(copy.getCorrelation(0, 1), 0.75);
  FactorList assigned;
  add(assigned, "Normal", "old");
  // Assignment replaces the old factor entirely: the result has five factors and the same forest.
  assigned = list;
  EXPECT_EQ(assigned.size(), 5);
  EXPECT_EQ(assigned.getParentIndex(3), 1);
}

TEST_F(FactorListTest, EmptyListFileText) {
  FactorList list;
  std::ostringstream out;
  // The classic locale gives numbers a decimal point, so the written file can be compared as fixed
  // text.
  useClassicLocale(out);
  list.write(out);
  EXPECT_EQ(out.str(),
            "Default Truncations:\n0.001\t0.999\n\n0 Distributions:\nCorrelation information\n"
            "Correlation Matrix:\nStein Information:\n\n0\n0\n0\n2\n");
  // Reading replaces what the list held: the factor added before is gone and the method is back to
  // none.
  FactorList back;
  add(back, "Normal", "x");
  std::istringstream in(out.str());
  EXPECT_EQ(back.read(in), 1);
  EXPECT_EQ(back.size(), 0);
  EXPECT_EQ(back.getCorrelationMethod(), kNoCorrelation);
}

TEST_F(FactorListTest, FileRoundTripWithForestMatrixAndStein) {
  FactorList list;
  add(list, "Normal", "a");
  add(list, "Constant", "k");
  add(list, "Normal", "b");
  add(list, "Uniform", "u");
  add(list, "Dummy", "d");
  // 0.1 + 0.2 and 1/3 only come back bit for bit if the writer uses enough digits; the EXPECT_EQ
  // checks below compare them exactly.
  static_cast<NormalFactor*>(list.getFactor(0))->setMean(0.1 + 0.2);  // not short in decimal
  static_cast<ConstantFactor*>(list.getFactor(1))->setValue(1.0 / 3.0);
  link(list, 0, 2, 0.625);
  link(list, 0, 3, -0.3);
  list.setCorrelation(0, 1, 0.5);
  list.setCorrelation(2, 3, -0.25);
  list.setCorrelationMethod(kDependenceTree);
  std::ostringstream out;
  useClassicLocale(out);
  list.write(out);
  // Node lines hold the correlation with the parent, the parent index (-1 for a root), the child
  // count and the children: a has children 2 and 3, and a root with no children, as k and d are,
  // writes 0 -1 0.
  EXPECT_NE(out.str().find("0 -1 2 2 3 \n"), std::string::npos);
  EXPECT_NE(out.str().find("0 -1 0 \n"), std::string::npos);

  FactorList back;
  std::istringstream in(out.str());
  ASSERT_EQ(back.read(in), 1);
  ASSERT_EQ(back.size(), 5);
  EXPECT_EQ(back.getCorrelationMethod(), kDependenceTree);
  EXPECT_EQ(static_cast<NormalFactor*>(back.getFactor(0))->getMeanParameter(), 0.1 + 0.2);
  EXPECT_EQ(static_cast<ConstantFactor*>(back.getFactor(1))->getValue(), 1.0 / 3.0);
  EXPECT_EQ(back.getFactor(4)->getTypeName(), "Dummy");
  EXPECT_EQ(back.getParentIndex(2), 0);
  EXPECT_EQ(back.getParentIndex(3), 0);
  EXPECT_EQ(back.getNode(2)->value, 0.625);
  EXPECT_EQ(back.getNode(3)->value, -0.3);
  EXPECT_EQ(back.getNode(0)->children.size(), 2u);
  EXPECT_FLOAT_EQ(back.getCorrelation(0, 1), 0.5);
  EXPECT_FLOAT_EQ(back.getCorrelation(2, 3), -0.25);
  EXPECT_FLOAT_EQ(back.getCorrelation(3, 3), 1.0);
}

TEST_F(FactorListTest, OlderFormAndDamagedMatrix) {
  FactorList list;
  add(list, "Normal", "a");
  add(list, "Normal", "b");
  std::ostringstream out;
  useClassicLocale(out);
  list.write(out);
  std::string text = out.str();
  // Cutting the text before the Stein section and ending it with a single number gives a file of
  // the older form; it reads with that number taken as the correlation method, here kImanConover,
  // and leaves the reference sample empty.
  const std::string older = text.substr(0, text.find("Stein Information:")) + "1\n";
  FactorList back;
  std::istringstream in(older);
  ASSERT_EQ(back.read(in), 1);
  EXPECT_EQ(back.getCorrelationMethod(), kImanConover);
  EXPECT_EQ(back.getSteinSample().getLineCount(), 0);

  // A matrix row with a missing value: earlier values kept, identity from there on.
  const size_t at = text.find("Correlation Matrix:\n") + 20;
  // The header is 20 characters long, so the rows start at at; the second row breaks at x.
  std::string damaged = text.substr(0, at) + "1\t0.4\t\n0.4\tx\t\nStein Information:\n\n0\n0\n0\n2\n";
  FactorList hurt;
  std::istringstream in2(damaged);
  // read still reports 1 while the stream is left failed, so a caller has to check both. The first
  // row's 0.4 is kept, the diagonal stays 1 and the method read back is kDependenceTree.
  EXPECT_EQ(hurt.read(in2), 1);
  EXPECT_TRUE(in2.fail());
  EXPECT_FLOAT_EQ(hurt.getCorrelation(0, 1), 0.4);
  EXPECT_FLOAT_EQ(hurt.getCorrelation(1, 1), 1.0);
  EXPECT_EQ(hurt.getCorrelationMethod(), kDependenceTree);
}

TEST_F(FactorListTest, DamagedForestAndTruncatedFilesFail) {
  FactorList list;
  add(list, "Normal", "a");
  add(list, "Normal", "b");
  link(list, 0, 1, 0.5);
  std::ostringstream out;
  useClassicLocale(out);
  list.write(out);
  const std::string good = out.str();
  // In the good file a is a root with the one child 1, and b holds 0.5 with parent 0 and no
  // children. Each case below swaps in a forest that breaks one rule of the tree.
  const std::string nodes = "0 -1 1 1 \n0.5 0 0 \n";
  ASSERT_NE(good.find(nodes), std::string::npos);
  const struct {
    const char* what;
    const char* lines;
  } cases[] = {
      {"parent out of range", "0 -1 1 1 \n0.5 7 0 \n"},
      {"parent below -1", "0 -1 1 1 \n0.5 -2 0 \n"},
      {"child out of range", "0 -1 1 5 \n0.5 0 0 \n"},
      {"child without parent link", "0 -1 1 1 \n0.5 -1 0 \n"},
      {"parent without child link", "0 -1 0 \n0.5 0 0 \n"},
      {"cycle", "0.5 1 1 1 \n0.5 0 1 0 \n"},
      {"self parent", "0 0 0 \n0.5 -1 0 \n"},
      {"duplicate child", "0 -1 2 1 1 \n0.5 0 0 \n"},
  };
  // A rejected forest makes read return 0 yet leaves the two factors read, with no link set.
  for (const auto& c : cases) {
    std::string text = good;
    text.replace(text.find(nodes), nodes.size(), c.lines);
    FactorList back;
    std::istringstream in(text);
    EXPECT_EQ(back.read(in), 0) << c.what;
    EXPECT_EQ(back.size(), 2) << c.what;
    EXPECT_EQ(back.getParentIndex(1), -1) << c.what;
  }
  // Every truncation of the file either fails or leaves a failed stream; never a crash.
  for (size_t cut = 0; cut + 1 < good.size(); cut += 7) {
    FactorList back;
    std::istringstream in(good.substr(0, cut));
    const int ok = back.read(in);
    // Only a read that reports success with a good stream must hold both factors; any other
    // outcome is accepted as long as read returns.
    if (ok == 1 && !in.fail()) {
      EXPECT_EQ(back.size(), 2) << cut;
    }
  }
  // A type name the factory does not know makes the whole read fail.
  FactorList unknown;
  std::string text = good;
  text.replace(text.find("Normal"), 6, "Weird!");
  std::istringstream in(text);
  EXPECT_EQ(unknown.read(in), 0);
}

TEST_F(FactorListTest, FactorFileHelpers) {
  FactorList list;
  add(list, "Beta", "beta1");
  const std::string path = tempPath("helpers.fac");
  std::string error, warning;
  // The save takes separate error and warning strings; a load records the file path as the list's
  // source label.
  ASSERT_EQ(saveFactorFile(path, list, error, warning), 1) << error;
  FactorList back;
  ASSERT_EQ(loadFactorFile(path, back, error), 1) << error;
  EXPECT_EQ(back.getFactor(0)->getName(), "beta1");
  EXPECT_EQ(back.getSourceLabel(), path);
  // A missing file and an unwritable directory each give 0 with a fixed message; rfind at position
  // 0 checks only the start of the text.
  EXPECT_EQ(loadFactorFile(tempPath("missing.fac"), back, error), 0);
  EXPECT_EQ(error, "Error opening factors file");
  EXPECT_EQ(saveFactorFile("/nonexistent-dir/x.fac", list, error, warning), 0);
  EXPECT_EQ(error.rfind("Error opening file for output", 0), 0u);
  std::filesystem::remove(path);
}

TEST_F(FactorListTest, SteinMessages) {
  // A Stein file starts with the line count and the column count, then one name line per column
  // and one line of values per sample line.
  const std::string a =
      "Error loading stein file. The number of imported factors is different from the loaded "
      "configuration.";
  const std::string b = "Error loading stein file. No factors to import.";
  const std::string c = "Error loading stein file. Current data may be inconsistent or corrupt.";
  FactorList four;
  for (const char* name : {"w", "x", "y", "z"}) add(four, "Normal", name);
  // In mode 0 most faults of the file, from a zero line count to a short value line or a missing
  // line, give the generic message c, and a negative column count gives b. The mode 1 cases give
  // the messages of an import: too few lines, a constant column or a bad name, where 20 characters
  // is one too many.
  const struct {
    const char* text;
    int mode;
    bool fourFactors;
    std::string message;
  } cases[] = {
      {"0 3\n", 0, false, c},
      {"5 -1\n", 0, false, b},
      {"5 3\nx\ny\nz\n", 2, true, a},
      {"1 0\n", 0, false, c},
      {"x y\n", 0, false, c},
      {"2 2\nx\n1y\n1 2\n3 4\n", 0, false, c},
      {"2 2\nx\n\n1 2\n3 4\n", 0, false, c},
      {"2 2\nx\ny\n1 2\n3\n", 0, false, c},
      {"2 2\nx\n", 0, false, c},
      {"1 1\nx\n5\n", 1, false,
       "Error loading stein file. At least two samples are needed to import factors."},
      {"3 1\nx\n5\n5\n5\n", 1, false,
       "Error loading stein file. All values of factor x are equal: it cannot be imported as a "
       "distribution."},
      {"2 1\nx.y\n1\n2\n", 1, false,
       "Error loading stein file. \"x.y\" is not a valid factor name (one word of at most 19 "
       "characters without punctuation)."},
      {"2 1\nabcdefghijklmnopqrst\n1\n2\n", 1, false,
       "Error loading stein file. \"abcdefghijklmnopqrst\" is not a valid factor name (one word of "
       "at most 19 characters without punctuation)."},
  };
  int k = 0;
  for (const auto& t : cases) {
    const std::string path = writeTemp("stein" + std::to_string(k++), t.text);
    FactorList list;
    // Mode 2 is tried only against the four-factor list, whose factor count differs from the
    // file's three columns.
    if (t.fourFactors) list = four;
    std::string error;
    EXPECT_EQ(list.loadStein(path, t.mode, error), 0) << t.text;
    EXPECT_EQ(error, t.message) << t.text;
    std::filesystem::remove(path);
  }
  std::string error;
  FactorList list;
  // A file that does not exist gives the generic message too.
  EXPECT_EQ(list.loadStein(tempPath("none.txt"), 0, error), 0);
  EXPECT_EQ(error, c);
}

TEST_F(FactorListTest, SteinImportBuildsEmpiricalDistributions) {
  // Words after the two counts and after a name are ignored, so the factors are named x and y.
  const std::string path = writeTemp("import.txt", "4 2 trailing words\nx rest\ny\n1 10\n2 30\n2 20\n3 30\n");
  FactorList list;
  std::string error;
  // Mode 1 builds one factor per column and switches the list to kSteinSample.
  ASSERT_EQ(list.loadStein(path, 1, error), 1) << error;
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  EXPECT_EQ(list.getSteinFileName(), path);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.getFactor(0)->getName(), "x");
  auto* x = dynamic_cast<UniformFactor*>(list.getFactor(0));
  ASSERT_NE(x, nullptr);
  // The intervals lie between the distinct values of x, and their weights, 1/3 and 2/3, share out
  // the three steps between the sorted values 1, 2, 2, 3.
  ASSERT_EQ(x->getIntervalCount(), 2);
  EXPECT_EQ(x->getInterval(0)->getLeft(), 1);
  EXPECT_EQ(x->getInterval(0)->getRight(), 2);
  EXPECT_DOUBLE_EQ(x->getInterval(0)->getWeight(), 1.0 / 3.0);
  EXPECT_EQ(x->getInterval(1)->getLeft(), 2);
  EXPECT_EQ(x->getInterval(1)->getRight(), 3);
  EXPECT_DOUBLE_EQ(x->getInterval(1)->getWeight(), 2.0 / 3.0);
  // Equal values at the end add their share to the last interval: 10, 20, 30, 30.
  auto* y = dynamic_cast<UniformFactor*>(list.getFactor(1));
  ASSERT_EQ(y->getIntervalCount(), 2);
  EXPECT_DOUBLE_EQ(y->getInterval(0)->getWeight(), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(y->getInterval(1)->getWeight(), 2.0 / 3.0);
  EXPECT_EQ(x->checkWeights(), 1);
  EXPECT_EQ(list.getSteinSample().getLineCount(), 4);
  double v = 0;
  list.getSteinSample().getElement(2, 1, v);
  EXPECT_EQ(v, 20);

  // Attaching the same file (mode 0) keeps the factors; the reference sample travels in the file.
  ASSERT_EQ(list.loadStein(path, 0, error), 1);
  EXPECT_EQ(list.size(), 2);
  std::ostringstream out;
  useClassicLocale(out);
  list.write(out);
  FactorList back;
  std::istringstream in(out.str());
  ASSERT_EQ(back.read(in), 1);
  EXPECT_EQ(back.getCorrelationMethod(), kSteinSample);
  EXPECT_EQ(back.getSteinSample().getLineCount(), 4);
  // resetStein drops the reference and sets the method back to kNoCorrelation.
  back.resetStein();
  EXPECT_EQ(back.getCorrelationMethod(), kNoCorrelation);
  std::filesystem::remove(path);
}

// The reference columns stay with their factors. A sample with a column per factor follows the
// list positions; a narrower one holds the stochastic factors' columns in their order. Moving and
// removing factors (the output ordering window, deletion) keep each factor on its own column, and
// the Stein reordering reads each stochastic factor's own column.
TEST_F(FactorListTest, SteinColumnsFollowMovedAndRemovedFactors) {
  // Factors of these (kind, name) and a reference sample of `columns` columns, whose column c of
  // line r holds 10 * (c + 1) + r: the column's owner can be read off its values.
  auto listWithStein = [](FactorList& list,
                           const std::vector<std::pair<const char*, const char*>>& factors,
                           int columns) {
    for (const auto& [kind, name] : factors) add(list, kind, name);
    SampleValues& stein = list.getSteinSample();
    // Columns are allocated before the lines are appended; each line holds one value per column.
    stein.allocate(columns);
    for (int r = 0; r < 3; ++r) {
      std::vector<double> line;
      for (int c = 0; c < columns; ++c) line.push_back(10.0 * (c + 1) + r);
      stein.appendLine(line);
    }
    list.setCorrelationMethod(kSteinSample);
  };
  // The first value of each factor's reference column, 0 for none.
  auto owners = [](const FactorList& list) {
    std::vector<double> firsts;
    for (int i = 0; i < list.size(); ++i) {
      double v = 0;
      // getSteinColumn gives -1 for a factor with no column, as the Constant has in the narrower
      // sample, and owners then reports 0.
      const int column = list.getSteinColumn(i);
      if (column >= 0) list.getSteinSample().getElement(0, column, v);
      firsts.push_back(v);
    }
    return firsts;
  };
  {  // a column per factor: a, K (Constant), b, c
    FactorList list;
    listWithStein(list, {{"Uniform", "a"}, {"Constant", "K"}, {"Uniform", "b"}, {"Uniform", "c"}}, 4);
    EXPECT_EQ(owners(list), std::vector<double>({10, 20, 30, 40}));
    // Moving c to the front moves its column with it, so its first value is still 40.
    ASSERT_EQ(list.moveFactor(3, 0), 1);  // c, a, K, b
    EXPECT_EQ(owners(list), std::vector<double>({40, 10, 20, 30}));
    ASSERT_EQ(list.moveFactor(1, 3), 1);  // c, K, b, a
    EXPECT_EQ(owners(list), std::vector<double>({40, 20, 30, 10}));
    // Removing the Constant K also removes its column from every line.
    ASSERT_EQ(list.removeFactor(1, 1), 1);  // c, b, a
    EXPECT_EQ(list.getSteinSample().getColumnCount(), 3);
    EXPECT_EQ(owners(list), std::vector<double>({40, 30, 10}));
    double v = 0;
    list.getSteinSample().getElement(2, 0, v);  // the lines stay whole
    EXPECT_EQ(v, 42);
    // The reordering ranks each factor's own column: b's ranks are those of its values.
    SteinReorder ranks(list, 3, 3, 1);
    // Each column grows with the line index, so every factor's rank on line r is r.
    ASSERT_EQ(ranks.isValid(), 1);
    for (int s = 0; s < 3; ++s)
      for (int r = 0; r < 3; ++r) EXPECT_EQ(ranks.getRank(s, r), r);
  }
  {  // the stochastic factors' columns only: K (Constant), a, b, c
    FactorList list;
    // Three columns for four factors: the Constant owns none, so a, b and c take columns 0 to 2 in
    // their stochastic order.
    listWithStein(list, {{"Constant", "K"}, {"Uniform", "a"}, {"Uniform", "b"}, {"Uniform", "c"}}, 3);
    EXPECT_EQ(owners(list), std::vector<double>({0, 10, 20, 30}));
    ASSERT_EQ(list.moveFactor(3, 0), 1);  // c, K, a, b
    EXPECT_EQ(owners(list), std::vector<double>({30, 0, 10, 20}));
    ASSERT_EQ(list.moveFactor(1, 3), 1);  // c, a, b, K: a Constant moves no column
    EXPECT_EQ(owners(list), std::vector<double>({30, 10, 20, 0}));
    ASSERT_EQ(list.moveFactor(1, 2), 1);  // c, b, a, K
    EXPECT_EQ(owners(list), std::vector<double>({30, 20, 10, 0}));
    ASSERT_EQ(list.removeFactor(0, 1), 1);  // b, a, K
    EXPECT_EQ(owners(list), std::vector<double>({20, 10, 0}));
    // Removing c leaves all three sample lines in place.
    EXPECT_EQ(list.getSteinSample().getLineCount(), 3);
  }
}

// Lists compare equal here when they write the same text; both sides of each comparison go through
// this function.
std::string textOf(const FactorList& list) {
  std::ostringstream out;
  list.write(out);
  return out.str();
}

// Every allocation of a copy, an assignment, an added factor and a read fails in turn: the
// operation either completes or leaves the list as it was (nothing half copied, read or added;
// what it made is freed, which the leak checker of a sanitized build sees).
TEST_F(FactorListTest, AnOperationThatRunsOutOfMemoryLeavesTheListAsItWas) {
  // The source has a forest link, a matrix value and a method, so a copy or a read has every part
  // to allocate.
  FactorList source;
  add(source, "Uniform", "a");
  add(source, "Normal", "b");
  add(source, "Constant", "c");
  add(source, "Uniform", "d");
  link(source, 0, 1, 0.5);
  source.setCorrelationMethod(kImanConover);
  source.setCorrelation(0, 2, 0.25);
  const std::string sourceText = textOf(source);
  struct Case {
    const char* name;
    std::function<void(FactorList&)> operation;
  };
  // copy builds into a local list and swaps it in, so target changes only once the copy is
  // complete; read works the same way with a list of its own.
  const Case cases[] = {
      {"copy", [&](FactorList& target) { FactorList copy(source); target.swap(copy); }},
      {"assignment", [&](FactorList& target) { target = source; }},
      {"added factor", [](FactorList& target) { target.addFactor(makeFactor("Uniform", "e")); }},
      {"read", [&](FactorList& target) {
         std::istringstream in(sourceText);
         FactorList read;
         // As the loads read: memory that runs out inside the stream is no damaged file.
         if (readPassingMemoryFailures(in, [&] { return read.read(in); }) == 1) target.swap(read);
       }},
  };
  for (const Case& c : cases) {
    FactorList expected;
    add(expected, "Normal", "z");
    // The expected text comes from running the operation once, with no failure, on the same
    // starting list.
    c.operation(expected);
    const std::string expectedText = textOf(expected);
    // Allocation k fails on pass k; passes go on until the operation makes fewer than k
    // allocations, so every allocation it makes is failed once.
    for (long k = 1;; ++k) {
      SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(k));
      FactorList target;
      add(target, "Normal", "z");
      const std::string before = textOf(target);
      bool ranOut = false;
      long seen = 0;
      {
        // The failures are limited to this scope, so textOf and the checks below allocate
        // normally.
        testing::PickedAllocationFailures failing({.nth = k});
        try {
          c.operation(target);
        } catch (const std::bad_alloc&) {
          ranOut = true;
        }
        seen = failing.seen();
      }
      // Either the operation threw bad_alloc and the list writes as before, or it finished and
      // writes the full result; no third state is accepted.
      EXPECT_EQ(textOf(target), ranOut ? before : expectedText);
      if (seen < k) break;  // the operation no longer reaches the k-th allocation
    }
  }
}

TEST(SampleStatisticsTest, PartExamples) {
  // Samples are given line by line: three lines of three columns, so column 0 is 1, 2, 3, column 1
  // is 2, 4, 6 and column 2 is 5, 5, 5.
  const double data[] = {1, 2, 5, 2, 4, 5, 3, 6, 5};
  SampleStatistics s(data, 3, 3);
  EXPECT_DOUBLE_EQ(s.getMean(0), 2);
  EXPECT_DOUBLE_EQ(s.getMean(1), 4);
  // The deviations -1, 0, 1 square to 2, divided by n - 1 = 2, so the standard deviation of column
  // 0 is 1.
  EXPECT_DOUBLE_EQ(s.getStandardDeviation(0), 1);
  EXPECT_DOUBLE_EQ(s.getStandardDeviation(1), 2);
  EXPECT_DOUBLE_EQ(s.getSkewness(0), 0);
  EXPECT_DOUBLE_EQ(s.getCorrelation(0, 1), 1.0);
  // A constant column has standard deviation 0 and correlation 0 with other columns, but 1 with
  // itself.
  EXPECT_EQ(s.getStandardDeviation(2), 0);
  EXPECT_EQ(s.getCorrelation(0, 2), 0.0);
  EXPECT_EQ(s.getCorrelation(2, 2), 1.0);
  // An index past the columns, or any column of an empty object, gives -10.
  EXPECT_EQ(s.getMean(3), -10.0);
  EXPECT_EQ(s.getCorrelation(0, 3), -10.0);
  SampleStatistics empty;
  EXPECT_EQ(empty.getMean(0), -10.0);
  EXPECT_EQ(empty.getKurtosis(0), -10.0);
  SampleStatistics none(data, 3, 0);
  EXPECT_EQ(none.getColumnCount(), 0);

  // Skewness and kurtosis of a small asymmetric column against the formulas.
  const double col[] = {1, 2, 4, 9};
  SampleStatistics t(col, 4, 1);
  // For 1, 2, 4, 9 the mean is 4 and the squared deviations sum to 38, so sd is sqrt(38 / 3);
  // skewness and kurtosis divide their sums by n - 1 = 3.
  double mean = 4, m2 = 0, m3 = 0, m4 = 0;
  for (double x : col) {
    m2 += (x - mean) * (x - mean);
    m3 += std::pow(x - mean, 3);
    m4 += std::pow(x - mean, 4);
  }
  const double sd = std::sqrt(m2 / 3);
  EXPECT_DOUBLE_EQ(t.getSkewness(0), m3 / (3 * sd * sd * sd));
  EXPECT_DOUBLE_EQ(t.getKurtosis(0), m4 / (3 * std::pow(sd, 4)) - 3.0);
}

// Large values: the columns (1, 2, 3) and (2, 4, 6) times 1e200 (and times -1e300) have the
// moments of the small columns times the factor, the same skewness, kurtosis and correlations,
// although their fourth powers are far beyond the range of doubles. A column holding a value that
// is not a finite number has no moments and no correlations (NaN), and the other columns keep
// theirs; a standard deviation beyond the range has no value either.
TEST(SampleStatisticsTest, LargeAndNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double factor : {1e200, -1e300}) {
    SCOPED_TRACE(factor);
    // Column 0 is 1, 2, 3 times the factor, column 1 twice that, and column 2 is 1, 4, 3 at its
    // ordinary size.
    const double data[] = {1 * factor, 2 * factor, 1, 2 * factor, 4 * factor, 4, 3 * factor, 6 * factor, 3};
    SampleStatistics s(data, 3, 3);
    EXPECT_NEAR(s.getMean(0) / factor, 2, 1e-15);
    EXPECT_NEAR(s.getMean(1) / factor, 4, 1e-15);
    EXPECT_NEAR(s.getStandardDeviation(0) / std::fabs(factor), 1, 1e-15);
    EXPECT_NEAR(s.getStandardDeviation(1) / std::fabs(factor), 2, 1e-15);
    EXPECT_NEAR(s.getSkewness(0), 0, 1e-15);
    // For 1, 2, 3 the fourth powers of the deviations sum to 2 and sd is 1, so with n - 1 = 2 the
    // kurtosis is 2 / (2 * 1) - 3 = -2.
    EXPECT_NEAR(s.getKurtosis(0), -2.0, 1e-15);
    EXPECT_NEAR(s.getCorrelation(0, 1), 1.0, 1e-15);
    // (1, 4, 3) against (1, 2, 3): 2 / (2 sqrt(7 / 3)).
    EXPECT_NEAR(s.getCorrelation(0, 2), (factor > 0 ? 1 : -1) * std::sqrt(3.0 / 7.0), 1e-15);
  }
  for (const double bad : {nan, inf, -inf}) {
    const double data[] = {1, bad, 3, 2, 3, 4, 3, 4, 5};  // column 1 holds the bad value
    SampleStatistics s(data, 3, 3);
    for (double v : {s.getMean(1), s.getStandardDeviation(1), s.getSkewness(1), s.getKurtosis(1),
                     s.getCorrelation(0, 1), s.getCorrelation(1, 2)})
      EXPECT_TRUE(std::isnan(v)) << bad;
    // Columns 0 and 2 hold no bad value and keep their exact moments: means 2 and 4, standard
    // deviation 1.
    EXPECT_EQ(s.getMean(0), 2);
    EXPECT_EQ(s.getStandardDeviation(2), 1);
    EXPECT_DOUBLE_EQ(s.getCorrelation(0, 2), 1.0);
    // Written as 0, so that the block reads again.
    std::ostringstream out;
    useClassicLocale(out);
    out.precision(10);
    s.write(out);
    SampleStatistics back;
    std::istringstream in(out.str());
    ASSERT_EQ(back.read(in), 1) << out.str();
    // The NaN mean of column 1 comes back as 0, and column 2 keeps its mean 4.
    EXPECT_EQ(back.getMean(1), 0.0);
    EXPECT_EQ(back.getMean(2), 4.0);
  }
  // The mean of the largest and smallest doubles is 0, while the deviations from it square beyond
  // the range, so the standard deviation is NaN rather than infinity.
  const double spread[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  SampleStatistics wide(spread, 2, 1);
  EXPECT_EQ(wide.getMean(0), 0.0);
  EXPECT_TRUE(std::isnan(wide.getStandardDeviation(0)));
}

TEST(SampleStatisticsTest, TextBlockNeverHoldsInfOrNan) {
  const double one[] = {1.5, 2.5};
  SampleStatistics s(one, 1, 2);  // a single line: nothing defined
  std::ostringstream out;
  useClassicLocale(out);
  s.write(out);
  // A single line gives no standard deviation, skewness or correlation, yet none of these reaches
  // the text as nan or inf, and the standard deviation reads back as 0.
  EXPECT_EQ(out.str().find("nan"), std::string::npos);
  EXPECT_EQ(out.str().find("inf"), std::string::npos);
  SampleStatistics back;
  std::istringstream in(out.str());
  ASSERT_EQ(back.read(in), 1);
  EXPECT_EQ(back.getMean(1), 2.5);
  EXPECT_EQ(back.getStandardDeviation(0), 0.0);

  // A block of 0 columns, a block cut short, a word where the count belongs and a negative count
  // are each refused, with the stream failed and no columns kept.
  for (const char* bad : {"0\n", "2\n1\t0\t\n0\t1\t\n1\t2\t", "x", "-3\n"}) {
    SampleStatistics t;
    std::istringstream in2(bad);
    EXPECT_EQ(t.read(in2), 0) << bad;
    EXPECT_TRUE(in2.fail()) << bad;
    EXPECT_EQ(t.getColumnCount(), 0);
  }
}

}  // namespace
}  // namespace pyxtar
