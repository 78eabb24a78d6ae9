// Files of samples that do not fit their own header: a sample file whose counts were changed by
// hand, an external samples file whose counts or names do not fit its numbers. Both are refused,
// and the message says what does not fit and where.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"

namespace pyxtar {
namespace {

// Reads the whole file as bytes; binary mode keeps its line endings exactly as written.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Line `number` (from 1) of the text replaced.
std::string withLine(const std::string& text, int number, const std::string& line) {
  std::size_t begin = 0;
  // Skips number - 1 newlines, so begin lands on the first character of the wanted line. For
  // number 3 it lands just after the second newline.
  for (int k = 1; k < number; ++k) begin = text.find('\n', begin) + 1;
  // The newline that ends the line is kept in the tail, so the result has as many lines as the
  // text. The line must be followed by a newline.
  const std::size_t end = text.find('\n', begin);
  return text.substr(0, begin) + line + text.substr(end);
}

TEST(SampleFileChecks, ChangedCountsAreRefusedNamingWhatDoesNotFit) {
  // Starts from a known random state, so the saved sample, and the lines the cases replace, are
  // the same on every run.
  resetUniformRandomForTesting();
  PrepConfiguration prep;
  for (const char* name : {"x1", "x2", "x3"}) {
    auto factor = createFactor("Uniform");
    factor->setName(name);
    ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  LatinSampling design;
  design.setExecutions(10);
  prep.setSamplingMethod(&design);
  ASSERT_EQ(prep.prepareGeneration(), 1);
  int reached = 0;
  // generateStep returns the percentage reached, or a negative value on failure. The loop stops at
  // 100, at a negative value, or after 100 calls.
  for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target) reached = prep.generateStep(target);
  ASSERT_EQ(reached, 100);
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/shape_good.sam";
  ASSERT_EQ(prep.saveSampleFile(good), 1);
  // Every case edits a copy of this one text, so each damaged file differs from the good one in a
  // single line.
  const std::string text = readText(good);

  struct Case {
    const char* name;
    int line;
    const char* replacement;
    std::string message;
  };
  const std::string head = "Error reading sample file\n";
  const std::vector<Case> cases = {
      {"columns 3 to 2", 3, "2", head + "Line 3 gives 2 values per sample, but the file describes 3 factors"},
      {"columns 3 to 4", 3, "4", head + "Line 3 gives 4 values per sample, but the file describes 3 factors"},
      {"lines 10 to 9", 2, "9", head + "Line 2 gives 9 samples, but the file holds 10 samples of 3 factors"},
      {"lines 10 to 11", 2, "11", head + "Line 2 gives 11 samples, but the file holds 10 samples of 3 factors"},
      {"a value deleted", 5, "0.25\t0.5",
       head + "The file holds 29 sample values, which are no whole samples of 3 factors"},
  };
  // A refused file changes nothing of the program either: the default truncations stay.
  ASSERT_EQ(TruncatedFactor::setDefaultTruncations(0.01, 0.99), 1);
  // All cases reuse one path. Each write truncates the file, so nothing from the previous case
  // remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/shape_damaged.sam";
    std::ofstream(path, std::ios::binary) << withLine(text, c.line, c.replacement);
    PrepConfiguration loaded;
    const int ok = loaded.loadSampleFile(path);
    // If a damaged file is wrongly accepted, the failure shows the factor count and sample shape
    // it produced.
    EXPECT_EQ(ok, 0) << loaded.getFactors().size() << " factors, " << loaded.getSamples().getLineCount() << " x "
                     << loaded.getSamples().getColumnCount();
    EXPECT_EQ(loaded.getErrorText(), c.message);
    EXPECT_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.01);
    EXPECT_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.99);
  }
  // The good file is loaded last to show that it still reads. The refusals therefore come from the
  // edited line alone, not from the saved text.
  TruncatedFactor::resetDefaultTruncations();
  PrepConfiguration back;
  EXPECT_EQ(back.loadSampleFile(good), 1) << back.getErrorText();
}

// Each import either gives the samples the file holds, or is refused with what was expected, what
// was found and where; nothing beyond the announced numbers is dropped or shifted.
TEST(SampleFileChecks, ExternalSamplesAreTakenWholeOrRefusedSayingWhy) {
  const std::string dir = ::testing::TempDir();
  // Parses an expected outcome into doubles. Reading stops at the first word that is not a number.
  const auto numbers = [](const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    for (double v; in >> v;) values.push_back(v);
    return values;
  };
  struct Case {
    const char* text;
    std::string outcome;  // the values read, row after row, or the error text
  };
  const std::vector<Case> cases = {
      {"3\n2\nx\ny\n1 2\n3 4\n5 6\n", "1 2 3 4 5 6"},
      {"3\n2\nx\ny\n1 2 3 4\n5 6\n\n  \t\n", "1 2 3 4 5 6"},
      {"3\r\n2\r\nx\r\ny\r\n1 2\r\n3 4\r\n5 6\r\n", "1 2 3 4 5 6"},
      {"2\n1\nx\n-1.5e3\n.25\n", "-1500 0.25"},
      // A name forgotten: nine numbers where six are announced.
      {"3\n2\nx\ny\n1 2 3\n4 5 6\n7 8 9\n",
       "Line 7 holds \"7\" after the 6 numbers of 3 samples of 2 factors that lines 1 and 2 announce: "
       "the header does not fit the values"},
      {"2\n2\nx\ny\n1 2\n3 4\n5 6\n7 8\n",
       "Line 7 holds \"5\" after the 4 numbers of 2 samples of 2 factors that lines 1 and 2 announce: "
       "the header does not fit the values"},
      {"1\n1\nx\n7\nend\n",
       "Line 5 holds \"end\" after the 1 number of 1 sample of 1 factor that lines 1 and 2 announce: "
       "the header does not fit the values"},
      {"3\n2\nx\ny\n1 2 3 4 5\n",
       "The file ends after 5 numbers, where 3 samples of 2 factors need 6"},
      {"2\n2\nx\ny\n1 2\n3 4,5\n",
       "Line 6 holds \"4,5\" where a finite number was expected (sample 2, factor y)"},
      {"1\n2\nx\ny\n1 1abc\n", "Line 5 holds \"1abc\" where a finite number was expected (sample 1, factor y)"},
      {"1\n1\nx\ninf\n", "Line 4 holds \"inf\" where a finite number was expected (sample 1, factor x)"},
      {"3 \n2\nx\ny\n1 2 3 4 5 6\n",
       "Line 1 holds \"3 \" where the number of samples (a whole number of at least 1, digits only) was "
       "expected"},
      {"3\n0\n", "Line 2 holds \"0\" where the number of factors (a whole number of at least 1, digits "
                  "only) was expected"},
      {"", "The file ends before line 1, where the number of samples (a whole number of at least 1, "
           "digits only) was expected"},
      {"3\n2\nx\n", "The file ends before line 4, where the name of factor 2 of 2 was expected"},
      {"1\n1\n2x\n7\n",
       "Line 3 holds \"2x\" where the name of factor 1 was expected: a name begins with a letter and "
       "holds at most 19 characters, without blanks or punctuation"},
      // A sample file saved by the program, chosen by mistake.
      {"1\n3\n2\n0\n1 2\n3 4\n5 6\n0\nDefault Truncations:\n",
       "The file is a sample file saved by Pyxtar, not an external samples file: load it as a saved "
       "sample file"},
      {"0\n3\n2\n0\n1 2\n3 4\n5 6\n0\nDefault Truncations:\n",
       "The file is a sample file saved by Pyxtar, not an external samples file: load it as a saved "
       "sample file"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own file name, numbered by k.
    const std::string path = dir + "/import" + std::to_string(k++) + ".txt";
    // Binary mode writes the "\r\n" case byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << c.text;
    PrepConfiguration imported;
    const int ok = imported.readExternalSamples(path);
    // An outcome that starts with a digit or '-' is the list of values expected. The error texts
    // all start with a letter. An empty outcome would count as a refusal.
    const bool accepted = !c.outcome.empty() && (std::isdigit(static_cast<unsigned char>(c.outcome[0])) ||
                                                 c.outcome[0] == '-');
    if (!accepted) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(imported.getErrorText(), c.outcome);
      continue;
    }
    // ASSERT, not EXPECT, because reading the samples of a refused import would mean nothing.
    ASSERT_EQ(ok, 1) << imported.getErrorText();
    const SampleValues& samples = imported.getSamples();
    std::vector<double> read;
    // Row after row, to match the order of the outcome. In the second case, "1 2 3 4" sits on one
    // line, yet the rows come out as (1,2), (3,4), (5,6): line breaks do not split samples.
    for (int i = 0; i < samples.getLineCount(); ++i)
      for (int j = 0; j < samples.getColumnCount(); ++j) {
        double v = 0;
        samples.getElement(i, j, v);
        read.push_back(v);
      }
    // An exact comparison: "-1.5e3" must give exactly -1500 and ".25" exactly 0.25.
    EXPECT_EQ(read, numbers(c.outcome));
  }
  PrepConfiguration missing;
  // A path that cannot be opened is refused, and the message ends with the path as given.
  EXPECT_EQ(missing.readExternalSamples(dir + "/no such file.txt"), 0);
  EXPECT_EQ(missing.getErrorText(), "The file cannot be opened for reading: " + dir + "/no such file.txt");
}

}  // namespace
}  // namespace pyxtar
