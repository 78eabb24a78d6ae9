/*
 * Checks readModelOutputFile, which parses a model output file from a stream into RunResults and
 * reports warnings and errors through a callback of (title, message), collected here by Reading as
 * Boxes. The file gives the variable count, the names, a "time = yes/no" line and the run count.
 * Runs then follow as bare values, or as "RUN n" blocks of time points. The tests cover time
 * modes, name repair by repairModelVariableName, invalid and truncated files, and localPath.
 */
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "study/model_output_file.h"

namespace pyxtar {
namespace {

struct Box {
  std::string title;
  std::string text;
  // The defaulted equality lets whole vectors of boxes be compared with EXPECT_EQ.
  bool operator==(const Box&) const = default;
};

// Reads `text` as a model output file, collecting the message boxes.
struct Reading {
  RunResults results;
  std::vector<Box> boxes;
  // 1 when the reader accepted the text, 0 when it did not.
  int ok = 0;

  explicit Reading(const std::string& text) {
    std::istringstream in(text);
    // The callback captures this, but it is only called during the read inside the constructor.
    ok = readModelOutputFile(in, results, [this](std::string_view title, std::string_view msg) {
      boxes.push_back({std::string(title), std::string(msg)});
    });
  }

  std::vector<double> run(int r) {
    std::vector<double> values;
    EXPECT_EQ(results.readRun(r, values), 1);
    return values;
  }
};

TEST(ModelOutputFile, ScalarDemoForm) {
  Reading r("1\nTremont\ntime = no\n3\n0.5\n1.25\n2\n");
  ASSERT_EQ(r.ok, 1);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.results.variableNames(), std::vector<std::string>{"Tremont"});
  EXPECT_EQ(r.results.timeMode(), TimeMode::None);
  ASSERT_EQ(r.results.runCount(), 3);
  // Scalar runs each hold the single time 0.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.results.run(k).times, std::vector<double>{0.0});
  EXPECT_EQ(r.run(0), std::vector<double>{0.5});
  EXPECT_EQ(r.run(1), std::vector<double>{1.25});
  EXPECT_EQ(r.run(2), std::vector<double>{2});
}

TEST(ModelOutputFile, ScalarValuesMayShareOrSpreadLines) {
  // Values of one run spread over lines, line rests skipped after each run, CRLF line ends.
  Reading r("2 variables\r\na\r\nb\r\ntime = no\r\n2 runs\r\n1.5\r\n-2e-3 comment\r\n3 4\r\n");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.results.variableNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.run(0), (std::vector<double>{1.5, -2e-3}));
  EXPECT_EQ(r.run(1), (std::vector<double>{3, 4}));
  // Values are read exactly.
  Reading exact("1\ny\ntime = no\n1\n0.1000000000000000055511151231257827\n");
  ASSERT_EQ(exact.ok, 1);
  EXPECT_EQ(exact.run(0), std::vector<double>{0.1});
}

TEST(ModelOutputFile, TimeSeriesAndTimeModes) {
  const std::string head = "2\ny\nz\ntime = yes\n2\n";
  // Both runs share the times 0, 1, 2, which gives the Shared mode; the run keyword is matched in
  // any case.
  Reading shared(head + "RUN 0\n3\n0 1 10\n1 2 20\n2 3 30\nrun 1\n3\n0 4 40\n1 5 50\n2 6 60\n");
  ASSERT_EQ(shared.ok, 1);
  EXPECT_EQ(shared.results.timeMode(), TimeMode::Shared);
  EXPECT_EQ(shared.results.run(1).times, (std::vector<double>{0, 1, 2}));
  // Values are grouped point by point: y then z at each time.
  EXPECT_EQ(shared.run(0), (std::vector<double>{1, 10, 2, 20, 3, 30}));
  EXPECT_EQ(shared.run(1), (std::vector<double>{4, 40, 5, 50, 6, 60}));
  std::vector<double> point(2);
  // The second argument is the index of the time point within the run.
  ASSERT_EQ(shared.results.readTimePoint(1, 2, point), 1);
  EXPECT_EQ(point, (std::vector<double>{6, 60}));

  Reading differentTime(head + "R 0\n3\n0 1 1\n1 1 1\n2 1 1\nR 1\n3\n0 1 1\n1 1 1\n3 1 1\n");
  ASSERT_EQ(differentTime.ok, 1);
  EXPECT_EQ(differentTime.results.timeMode(), TimeMode::Varying);
  Reading differentCount(head + "R 0\n2\n0 1 1\n1 1 1\nR 1\n3\n0 1 1\n1 1 1\n2 1 1\n");
  ASSERT_EQ(differentCount.ok, 1);
  EXPECT_EQ(differentCount.results.timeMode(), TimeMode::Varying);
  // firstPoint counts points across runs: run 0 holds two, so run 1 starts at 2.
  EXPECT_EQ(differentCount.results.run(1).firstPoint, 2);
  // Three points of two variables give six values.
  EXPECT_EQ(differentCount.run(1), (std::vector<double>(6, 1.0)));

  Reading crlf("2\r\ny\r\nz\r\ntime = yes\r\n2\r\nRUN 0\r\n1\r\n0 1 10\r\nRUN 1\r\n1\r\n0 4 40\r\n");
  ASSERT_EQ(crlf.ok, 1);
  EXPECT_EQ(crlf.results.timeMode(), TimeMode::Shared);
  EXPECT_EQ(crlf.run(1), (std::vector<double>{4, 40}));

  // One run is Shared, and "time=yes" needs no blanks.
  Reading single("1\ny\ntime=yes\n1\nRUN 0\n1\n0.5 7\n");
  ASSERT_EQ(single.ok, 1);
  EXPECT_EQ(single.results.timeMode(), TimeMode::Shared);

  // The word after "=" is compared exactly.
  Reading upper("1\ny\ntime=YES\n1\n5\n");
  ASSERT_EQ(upper.ok, 1);
  EXPECT_EQ(upper.results.timeMode(), TimeMode::None);
}

TEST(ModelOutputFile, NamesAreCutAndRepaired) {
  // The name is cut at the first blank, and "-" becomes "_" with a warning box.
  Reading r("1\nout-1 extra\ntime = no\n1\n3\n");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.results.variableNames(), std::vector<std::string>{"out_1"});
  EXPECT_EQ(r.boxes, (std::vector<Box>{{"Warning", "The model variable out-1 will be modified in out_1"}}));

  struct Case {
    const char* line;
    const char* repaired;
  } cases[] = {
      {"plain", "plain"},
      {"a/b*c+d(e)|f!g$h&i=j?k'l^m[n]o#p@q,r;s.t:u<v>w\\x\"y", "a_b_c_d_e__f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y"},
      {"cost\xC2\xA3", "cost_"},        // pound sign
      {"fa\xC3\xA7" "ade", "fa_ade"},   // c with cedilla
      {"\xC3\xA3o", "\xC3\xA3o"},       // other letters stay
      {"lat\xE7", "lat_"},              // a Latin-1 byte
      {"tab\tcut", "tab"},
      {"_ok_1", "_ok_1"},
  };
  // Cuts at a tab, replaces listed symbols with "_", keeps letters other than the plain ones as
  // they stand.
  for (const Case& c : cases) EXPECT_EQ(repairModelVariableName(c.line), c.repaired) << c.line;
}

TEST(ModelOutputFile, InvalidFiles) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Box> boxes;
  } cases[] = {
      {"no variables", "0\ny\ntime = no\n1\n1\n", {}},
      {"no runs", "1\ny\ntime = no\n0\n", {}},
      {"empty name", "1\n\ntime = no\n1\n1\n", {}},
      {"name with leading blank", "1\n y\ntime = no\n1\n1\n", {}},
      {"leading digit", "1\n2y\ntime = no\n1\n1\n", {{"Error", "Incorrect model variable name: 2y"}}},
      {"duplicate", "2\ny\ny\ntime = no\n1\n1 2\n", {{"Error", "Duplicate model variable name: y"}}},
      // Every analysis reads the outputs through the expression language, which reads A-Z, a-z,
      // digits and "_" only.
      {"a name the formulas cannot read", "2\nd\xC3\xA9" "bit\ny\ntime = no\n1\n1 2\n",
       {{"Error", "Incorrect model variable name: d\xC3\xA9" "bit\nA name holds only the letters A to Z and a to z, "
                  "digits and \"_\""}}},
      {"a Latin-1 letter", "1\nd\xE9" "bit\ntime = no\n1\n1\n",
       {{"Error", "Incorrect model variable name: d\xE9" "bit\nA name holds only the letters A to Z and a to z, "
                  "digits and \"_\""}}},
      {"duplicate after repair",
       "2\ny-1\ny_1\ntime = no\n1\n1 2\n",
       {{"Warning", "The model variable y-1 will be modified in y_1"},
        {"Error", "Duplicate model variable name: y_1"}}},
      {"text value", "1\ny\ntime = no\n2\n1\nabc\n", {}},
      {"runs from 1", "1\ny\ntime = yes\n1\nRUN 1\n1\n0 1\n", {}},
      {"run line without number", "1\ny\ntime = yes\n1\nRUN\n1\n0 1\n", {}},
      {"prefix before time", "1\ny\ntime = yes\n1\nRUN 0\n1\nt = 0.5 1\n", {}},
      {"no time points", "1\ny\ntime = yes\n1\nRUN 0\n0\n", {}},
      {"garbage", std::string("\x01\x02\xff garbage"), {}},
  };
  // Most files fail without a box; only name problems are reported through the callback.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading r(c.text);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.boxes, c.boxes);
  }
}

TEST(ModelOutputFile, TruncatedFilesFail) {
  const std::string scalar = "2\na\nb\ntime = no\n2\n1 2\n3 4\n";
  const std::string series = "1\ny\ntime = yes\n2\nRUN 0\n2\n0 1\n1 2\nRUN 1\n2\n0 3\n1 4\n";
  // The file texts end in a newline, so cut + 2 stops before the last digit of the final value.
  for (const std::string& file : {scalar, series}) {
    // Cutting inside the last number still leaves a number; every cut before it fails.
    for (std::size_t cut = 0; cut + 2 < file.size(); ++cut) {
      Reading r(file.substr(0, cut));
      EXPECT_EQ(r.ok, 0) << file.substr(0, cut);
    }
    // The whole file reads.
    EXPECT_EQ(Reading(file).ok, 1);
  }
}

TEST(ModelOutputFile, MissingFileFails) {
  RunResults results;
  // An empty callback is accepted for a file that cannot be opened.
  EXPECT_EQ(readModelOutputFile("/nonexistent/dir/out.dat", results, {}), 0);
  // Backslashes become slashes.
  EXPECT_EQ(localPath("Demo\\Tremont.dat"), "Demo/Tremont.dat");
}

}  // namespace
}  // namespace pyxtar
