/*
 * Tests RepLatinSampling, which builds a base design of m rows with one value in each of m strata
 * per column and repeats it r times, each replicate being a permutation of the same values. A
 * replicate index records, for each column and stratum, the row in each replicate that holds that
 * value. The tests run generation through the shared drive helper, which returns 50.0f when
 * generation completes and -1.0f when it fails. They cover each way of pairing columns, the
 * execution-count check, the choice that generates nothing, files against memory, the seed, the
 * entry list, and the text record.
 */
#include "prep/rep_latin_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "numerics/random.h"
#include "tests/support/memory_budget.h"
#include "tests/prep/design_test_support.h"

namespace pyxtar {
namespace {

using design_test::addFactor;
using design_test::addUniforms;
using design_test::column;
using design_test::drive;

class RepLatinTest : public ::testing::Test {
 protected:
  // The shared random stream is reset before every test, so the values and expected pairings do
  // not depend on which tests ran earlier.
  void SetUp() override { resetUniformRandomForTesting(); }

  // Checks the replicate structure of stochastic column c and its index entries.
  void checkReplicates(const RepLatinSampling& design, const SampleValues& samples, int c, int m,
                       int r) {
    // The column's values must lie in [0, 1), and the first m rows must hold one value per stratum
    // [q/m, (q+1)/m). With m = 4 the strata are [0, 0.25), [0.25, 0.5) and so on.
    const std::vector<double> x = column(samples, c);
    std::vector<double> base(x.begin(), x.begin() + m);
    std::sort(base.begin(), base.end());
    for (int q = 0; q < m; ++q) {  // one value in each stratum
      EXPECT_GE(base[q], static_cast<double>(q) / m);
      EXPECT_LT(base[q], static_cast<double>(q + 1) / m);
    }
    // Replicate t occupies rows t*m to (t+1)*m - 1. Sorted, it must equal the sorted first block,
    // so every replicate reuses exactly the base values.
    for (int t = 0; t < r; ++t) {
      std::vector<double> replicate(x.begin() + t * m, x.begin() + (t + 1) * m);
      std::sort(replicate.begin(), replicate.end());
      EXPECT_EQ(replicate, base) << "replicate " << t;
    }
    for (int q = 0; q < m; ++q) {
      // getReplicateIndex gives r row numbers for stratum q. Entry t must fall inside replicate
      // t's block and hold the q-th smallest base value.
      const int* rows = design.getReplicateIndex(c, q);
      ASSERT_NE(rows, nullptr);
      for (int t = 0; t < r; ++t) {
        EXPECT_GE(rows[t], t * m);
        EXPECT_LT(rows[t], (t + 1) * m);
        EXPECT_EQ(x[rows[t]], base[q]);
      }
    }
  }
};

TEST_F(RepLatinTest, ConstructionAndSetters) {
  RepLatinSampling design;
  // Method code 6, with executions, seed, base size and replications all starting at 1. Setting a
  // size or replication count of 0 leaves it at 1. setFactorCount returns the count it stored, and
  // there is no index table before generation.
  EXPECT_EQ(design.getMethodCode(), 6);
  EXPECT_EQ(design.getName(), "Replicated Latin Hypercube");
  EXPECT_EQ(design.getExecutions(), 1);
  EXPECT_EQ(design.getSeed(), 1);
  EXPECT_EQ(design.getBaseDesignSize(), 1);
  EXPECT_EQ(design.getReplications(), 1);
  design.setBaseDesignSize(0);
  design.setReplications(0);
  EXPECT_EQ(design.getBaseDesignSize(), 1);
  EXPECT_EQ(design.getReplications(), 1);
  EXPECT_EQ(design.setFactorCount(0), 0);
  EXPECT_EQ(design.getFactorCount(), 0);
  EXPECT_EQ(design.setFactorCount(3), 3);
  EXPECT_EQ(design.getFactorCount(), 3);
  EXPECT_EQ(design.getReplicateIndex(0, 0), nullptr);
}

TEST_F(RepLatinTest, ReplicatesUnderEveryPairing) {
  // Pairing codes 0, 1 and 2. Only code 1 gets a correlation, between the Uniform in column 0 and
  // the Constant in column 1.
  for (int method : {0, 1, 2}) {
    FactorList list;
    addUniforms(list, 1);
    addFactor(list, "Constant", "c", 9.0);
    addFactor(list, "Normal", "n");
    if (method == 1) list.setCorrelation(0, 1, 0.8);
    list.setCorrelationMethod(method);
    RepLatinSampling design;
    design.setBaseDesignSize(4);
    design.setReplications(3);
    design.setExecutions(12);
    SampleValues samples;
    ASSERT_EQ(drive(design, list, samples), 50.0f) << method << design.getErrorText();
    ASSERT_EQ(samples.getLineCount(), 12);
    checkReplicates(design, samples, 0, 4, 3);
    checkReplicates(design, samples, 2, 4, 3);
    // The Constant column holds 9 in every row, and its index entries stay 0 because no stratum
    // was recorded for it.
    for (double v : column(samples, 1)) EXPECT_EQ(v, 9.0);
    // The Constant's entries were never set.
    for (int q = 0; q < 4; ++q)
      for (int t = 0; t < 3; ++t) EXPECT_EQ(design.getReplicateIndex(1, q)[t], 0);
  }
}

// Iman-Conover pairing carries a strong rank correlation into every replicate.
TEST_F(RepLatinTest, RankCorrelationPairsEachReplicate) {
  FactorList list;
  addUniforms(list, 2);
  // A rank correlation of 0.95 under code 1. Concordance is counted only on pairs within one
  // replicate's 200 rows, taking every seventh partner to keep the count small.
  list.setCorrelation(0, 1, 0.95);
  list.setCorrelationMethod(1);
  RepLatinSampling design;
  design.setBaseDesignSize(200);
  design.setReplications(2);
  design.setExecutions(400);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  const std::vector<double> a = column(samples, 0), b = column(samples, 1);
  for (int t = 0; t < 2; ++t) {
    int concordant = 0, pairs = 0;
    for (int i = t * 200; i < (t + 1) * 200; ++i)
      for (int j = i + 1; j < (t + 1) * 200; j += 7, ++pairs)
        concordant += (a[i] - a[j]) * (b[i] - b[j]) > 0;
    EXPECT_GT(static_cast<double>(concordant) / pairs, 0.8) << t;
  }
}

// Under the Stein method each replicate follows the ranks of its block of the reference sample.
TEST_F(RepLatinTest, SteinBlocksPairTheReplicates) {
  FactorList list;
  addUniforms(list, 2);
  SampleValues& stein = list.getSteinSample();
  stein.allocate(2);
  // Rows 0 to 2 are the reference block for replicate 0 and rows 3 to 5 for replicate 1. In block
  // 1, column 0 falls (6, 5, 4) while column 1 rises (4, 5, 6), so the two replicates must be
  // ordered differently.
  const double reference[6][2] = {{1, 30}, {2, 10}, {3, 20}, {6, 4}, {5, 5}, {4, 6}};
  for (const auto& row : reference) stein.appendLine(row);
  list.setCorrelationMethod(3);
  RepLatinSampling design;
  design.setBaseDesignSize(3);
  design.setReplications(2);
  design.setExecutions(6);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f) << design.getErrorText();
  for (int c = 0; c < 2; ++c) {
    const std::vector<double> x = column(samples, c);
    for (int t = 0; t < 2; ++t)
      for (int i = t * 3; i < t * 3 + 3; ++i)
        for (int j = t * 3; j < t * 3 + 3; ++j)
          EXPECT_EQ(x[i] < x[j], reference[i][c] < reference[j][c]) << c << " " << i << " " << j;
  }
  // A reference sample that is too short fails with a message.
  RepLatinSampling longer;
  // Four rows times two replicates needs 8 reference rows, but only 6 exist, so drive returns
  // -1.0f and sets an error.
  longer.setBaseDesignSize(4);
  longer.setReplications(2);
  longer.setExecutions(8);
  EXPECT_EQ(drive(longer, list, samples), -1.0f);
  EXPECT_NE(longer.getErrorText(), "No errors");
}

// Rank correlation of two columns (no ties: the design's values are distinct).
double spearman(const std::vector<double>& x, const std::vector<double>& y) {
  // Without ties the ranks are exactly 0 to n-1 in both vectors. Both therefore have mean (n - 1)
  // / 2 and the same spread, so dividing by saa alone gives the correlation.
  const auto ranks = [](const std::vector<double>& v) {
    std::vector<int> index(v.size());
    for (size_t i = 0; i < v.size(); ++i) index[i] = static_cast<int>(i);
    std::sort(index.begin(), index.end(), [&](int a, int b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (size_t k = 0; k < index.size(); ++k) r[index[k]] = static_cast<double>(k);
    return r;
  };
  const std::vector<double> a = ranks(x), b = ranks(y);
  const double n = static_cast<double>(a.size()), mean = (n - 1) / 2;
  double sab = 0, saa = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - mean) * (b[i] - mean);
    saa += (a[i] - mean) * (a[i] - mean);
  }
  return sab / saa;
}

// Under a dependence tree every replicate follows the tree: a child is paired with its parent at
// the node's correlation, a grandchild at the product along the path, factors of different trees
// independently; a matrix entered for another method is not induced.
TEST_F(RepLatinTest, ADependenceTreePairsEachReplicate) {
  // u, a, k (Constant), t, w, r (Relation); trees u -> t (0.6) -> w (-0.5) and a alone; the matrix
  // still holds u-a 0.66 from an earlier Iman-Conover choice.
  FactorList list;
  addFactor(list, "Uniform", "u");
  addFactor(list, "Normal", "a");
  addFactor(list, "Constant", "k", 2.0);
  addFactor(list, "Uniform", "t");
  addFactor(list, "Uniform", "w");
  addFactor(list, "Relation", "r");
  // The matrix entry between u and a is set, but under the dependence tree the expected u-a
  // correlation below is 0.
  list.setCorrelation(0, 1, 0.66);
  list.setCorrelation(1, 0, 0.66);
  // A link needs all three updates: the child's parent, its correlation value, and the parent's
  // child list.
  const auto link = [&](int parent, int child, double value) {
    CorrelationNode* p = list.getNode(parent);
    CorrelationNode* c = list.getNode(child);
    c->parent = p;
    c->value = value;
    p->children.push_back(c);
  };
  link(0, 3, 0.6);
  link(3, 4, -0.5);
  list.setCorrelationMethod(kDependenceTree);
  // Executions must equal m * r, here 1200, or generation is refused as in ChoiceAndLayoutChecks.
  const int m = 400, r = 3;
  RepLatinSampling design;
  design.setBaseDesignSize(m);
  design.setReplications(r);
  design.setExecutions(m * r);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f) << design.getErrorText();
  ASSERT_EQ(samples.getLineCount(), m * r);
  // Column 2 (Constant) and column 5 (Relation) are not stratified, so only the stochastic columns
  // are checked.
  for (int c : {0, 1, 3, 4}) checkReplicates(design, samples, c, m, r);
  const std::vector<double> u = column(samples, 0), a = column(samples, 1), t = column(samples, 3),
                            w = column(samples, 4);
  const auto part = [&](const std::vector<double>& x, int rep) {
    return std::vector<double>(x.begin() + rep * m, x.begin() + (rep + 1) * m);
  };
  struct Pair {
    const char* name;
    const std::vector<double>& x;
    const std::vector<double>& y;
    double expected;
  };
  // Normal scores at 0.6 give a rank correlation of (6 / pi) asin(0.3) = 0.58.
  const Pair pairs[] = {{"u-t", u, t, 0.58}, {"t-w", t, w, -0.48}, {"u-w", u, w, -0.29},
                        {"u-a", u, a, 0.0}, {"a-t", a, t, 0.0}};
  // Expected rank correlations come from (6 / pi) asin(rho / 2): -0.5 gives -0.48, and the path
  // product 0.6 * -0.5 = -0.3 gives -0.29. The tolerance is 0.06 over all 1200 rows and 0.12
  // within each replicate of 400.
  for (const Pair& pair : pairs) {
    EXPECT_NEAR(spearman(pair.x, pair.y), pair.expected, 0.06) << pair.name;
    for (int rep = 0; rep < r; ++rep)
      EXPECT_NEAR(spearman(part(pair.x, rep), part(pair.y, rep)), pair.expected, 0.12)
          << pair.name << " replicate " << rep;
  }
}

TEST_F(RepLatinTest, ChoiceAndLayoutChecks) {
  FactorList list;
  addUniforms(list, 2);
  RepLatinSampling design;
  design.setBaseDesignSize(4);
  design.setReplications(3);
  design.setExecutions(12);
  design.setChoice(1);
  SampleValues samples;
  list.buildGenerationOrder();
  samples.allocate(2);
  // generate is called directly here, so the generation order and the sample's columns are
  // prepared by hand. With choice 1 it returns 0.0f and writes no line.
  EXPECT_EQ(design.generate(10.0f, samples, list), 0.0f);
  EXPECT_EQ(samples.getLineCount(), 0);
  design.setChoice(0);
  // 13 executions is not 4 * 3 = 12, so drive fails with the message below and writes no line.
  design.setExecutions(13);
  EXPECT_EQ(drive(design, list, samples), -1.0f);
  EXPECT_EQ(design.getErrorText(),
            "The number of executions (13) does not match the replicated Latin hypercube: 3 "
            "replicates of 4 runs need 12");
  EXPECT_EQ(samples.getLineCount(), 0);
}

// The stream is not restarted by resetGeneration: a second generation gives another sample,
// setting the seed again gives the first one back.
// A sample in the temporary files holds the values of one in memory, value for value, and the
// same replicate index, under every pairing that needs no reference sample. The replicates span
// several line windows of the files (five columns: windows of 52,429 lines), and the generation
// stops in the middle of replicates (targets 1, 2, ... 50).
TEST_F(RepLatinTest, TemporaryFilesHoldTheValuesOfMemory) {
  // 3000 * 24 = 72,000 rows exceed one 52,429-line window. Since 52,429 is not a multiple of 3000,
  // a window boundary falls inside a replicate.
  const int m = 3000, r = 24;
  for (int method : {kDependenceTree, kImanConover, kNoCorrelation}) {
    SCOPED_TRACE(method);
    struct Generated {
      std::vector<std::vector<double>> columns;
      ReplicateIndex index;
    };
    // A budget of 0 keeps the sample in files and -1 keeps it in memory, as the isInMemory check
    // on 833 requires.
    const auto generate = [&](std::int64_t budget, Generated& out) {
      testing::ScopedMemoryBudget scope(budget);
      FactorList list;
      addUniforms(list, 3);
      addFactor(list, "Constant", "c", 4.0);
      addFactor(list, "Normal", "n");
      if (method == kImanConover) list.setCorrelation(0, 4, 0.5);
      if (method == kDependenceTree) {
        CorrelationNode* parent = list.getNode(0);
        CorrelationNode* child = list.getNode(2);
        child->parent = parent;
        child->value = 0.7;
        parent->children.push_back(child);
      }
      list.setCorrelationMethod(method);
      RepLatinSampling design;
      design.setBaseDesignSize(m);
      design.setReplications(r);
      design.setExecutions(m * r);
      SampleValues samples;
      ASSERT_EQ(drive(design, list, samples), 50.0f) << design.getErrorText();
      ASSERT_EQ(samples.isInMemory(), budget != 0);
      ASSERT_EQ(samples.getLineCount(), m * r);
      for (int c = 0; c < samples.getColumnCount(); ++c) out.columns.push_back(column(samples, c));
      out.index = design.getReplicateIndexTable();
    };
    Generated memory, files;
    generate(-1, memory);
    generate(0, files);
    ASSERT_EQ(files.columns.size(), memory.columns.size());
    for (size_t c = 0; c < memory.columns.size(); ++c) {
      const std::vector<double>& a = memory.columns[c];
      const std::vector<double>& b = files.columns[c];
      ASSERT_EQ(a.size(), b.size());
      int differing = 0;
      // Bits are compared with memcmp, so even values that compare equal as doubles but differ in
      // representation count as differing.
      for (size_t i = 0; i < a.size(); ++i) differing += std::memcmp(&a[i], &b[i], sizeof(double)) != 0;
      EXPECT_EQ(differing, 0) << "column " << c;
    }
    EXPECT_FALSE(memory.index.empty());
    EXPECT_TRUE(files.index == memory.index);
  }
}

TEST_F(RepLatinTest, ResetKeepsTheStream) {
  FactorList list;
  addUniforms(list, 2);
  RepLatinSampling design;
  design.setSeed(17);
  design.setBaseDesignSize(5);
  design.setReplications(2);
  design.setExecutions(10);
  SampleValues first, second, third;
  ASSERT_EQ(drive(design, list, first), 50.0f);
  ASSERT_EQ(drive(design, list, second), 50.0f);
  // The second drive continues the stream, so it gives different values. Setting the seed to 17
  // again together with resetting the test stream reproduces the first column.
  EXPECT_NE(column(first, 0), column(second, 0));
  design.setSeed(17);
  resetUniformRandomForTesting();
  ASSERT_EQ(drive(design, list, third), 50.0f);
  EXPECT_EQ(column(first, 0), column(third, 0));
}

TEST_F(RepLatinTest, Entries) {
  RepLatinSampling design;
  // Inserting at position 5, beyond the end, appends. b at 1 then gives a, b, c. An index out of
  // range gives the value -2 or a null name.
  design.insertEntry({"a", 0}, 0);
  design.insertEntry({"c", 1}, 5);
  design.insertEntry({"b", -1}, 1);
  ASSERT_EQ(design.getEntryCount(), 3);
  EXPECT_EQ(*design.getEntryName(1), "b");
  EXPECT_EQ(design.getEntryValue(2), 1);
  EXPECT_EQ(design.getEntryValue(3), -2);
  EXPECT_EQ(design.getEntryValue(-1), -2);
  EXPECT_EQ(design.getEntryName(3), nullptr);
  for (int bad : {-1, 3}) {
    EXPECT_EQ(design.setEntryValue(bad, 1), 0);
    EXPECT_EQ(design.getErrorText(), "index out of range");
    EXPECT_EQ(design.setEntryName(bad, "x"), 0);
    EXPECT_EQ(design.removeEntry(bad), 0);
  }
  EXPECT_EQ(design.setEntryValue(0, 1), 1);
  EXPECT_EQ(design.setEntryName(0, "z"), 1);
  // Removing index 1 (b) leaves z, c.
  EXPECT_EQ(design.removeEntry(1), 1);
  EXPECT_EQ(*design.getEntryName(1), "c");
  EXPECT_EQ(design.getEntryValue(0), 1);
}

TEST_F(RepLatinTest, RecordRoundTrip) {
  FactorList list;
  addUniforms(list, 2);
  addFactor(list, "Constant", "k", 1.0);
  list.setCorrelationMethod(1);
  RepLatinSampling design;
  design.setSeed(5);
  design.setBaseDesignSize(3);
  design.setReplications(2);
  design.setExecutions(6);
  // Position 9 is beyond the end each time, so the three entries are appended in this order.
  design.insertEntry({"u0", 1}, 9);
  design.insertEntry({"u1", 0}, 9);
  design.insertEntry({"k", -1}, 9);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  std::stringstream text;
  design.write(text);
  text << "after\n";
  // The record begins with method code 6 and the name, followed by the numeric lines with seed 5,
  // executions 6, base size 3 and 2 replications. The entries follow as value, tab, name.
  EXPECT_EQ(text.str().substr(0, 60).find("6\nReplicated Latin Hypercube\n5\n6\n3\n0\n3\n2\n1\tu0\n"),
            0u);
  std::string code;
  // The code line is read off first: readRecord starts at the name, as the damaged stream below
  // also does.
  std::getline(text, code);
  RepLatinSampling read;
  ASSERT_EQ(read.readRecord(text), 1);
  std::string rest;
  std::getline(text, rest);
  // readRecord stops exactly at the end of the record, so the next line is still "after".
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(read.getSeed(), 5);
  EXPECT_EQ(read.getExecutions(), 6);
  EXPECT_EQ(read.getFactorCount(), 3);
  EXPECT_EQ(read.getBaseDesignSize(), 3);
  EXPECT_EQ(read.getReplications(), 2);
  ASSERT_EQ(read.getEntryCount(), 3);
  EXPECT_EQ(*read.getEntryName(0), "u0");
  EXPECT_EQ(*read.getEntryName(2), "k");
  EXPECT_EQ(read.getEntryValue(2), -1);
  EXPECT_EQ(read.getReplicateIndexTable(), design.getReplicateIndexTable());

  RepLatinSampling copy(design);
  EXPECT_EQ(copy.getReplicateIndexTable(), design.getReplicateIndexTable());
  EXPECT_EQ(copy.getEntryCount(), 3);
  EXPECT_EQ(copy.getSeed(), 5);

  // Without a table the lines hold zeros; damaged counts fail.
  RepLatinSampling plain;
  plain.setFactorCount(1);
  std::stringstream zeros;
  plain.write(zeros);
  // With no index table, the single factor's lines hold only -1 and 0.
  EXPECT_NE(zeros.str().find("-1\t\n0\t\n"), std::string::npos);
  std::stringstream damaged("Replicated Latin Hypercube\n1\n6\n0\n0\n3\n2\n");
  // A damaged record makes readRecord return 0 and leaves the stream in a failed state.
  EXPECT_EQ(read.readRecord(damaged), 0);
  EXPECT_TRUE(damaged.fail());
  std::stringstream truncated("Replicated Latin Hypercube\n1\n4\n1\n0\n2\n2\n0\tu\n0\t2\t\n");
  EXPECT_EQ(read.readRecord(truncated), 0);
  // A record cut short returns 0 and leaves no index table behind.
  EXPECT_EQ(read.getReplicateIndex(0, 0), nullptr);
}

}  // namespace
}  // namespace pyxtar
