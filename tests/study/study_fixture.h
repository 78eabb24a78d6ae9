#pragma once
// Building blocks of the study tests: a scratch directory that is also the current directory
// (the remembered-directory setters move it), small pre-processor and model sections, and file
// helpers.

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "analysis/spop_configuration.h"
#include "platform/remembered_dirs.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"
#include "study/model_link.h"
#include "../platform/test_dir.h"

namespace pyxtar::testing {

class StudyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    original_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    resetRememberedDirectories();
  }
  void TearDown() override {
    std::filesystem::current_path(original_);
    resetRememberedDirectories();
  }

  std::string file(const std::string& name) const { return dir_.file(name); }

  ScratchDir dir_;
  std::filesystem::path original_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Two uniform factors x1, x2 and a Random design of `rows` runs writing `sampleFile`.
inline PrepConfiguration makePrep(int rows, const std::string& sampleFile) {
  PrepConfiguration prep;
  for (const char* name : {"x1", "x2"}) {
    auto factor = createFactor("Uniform");
    factor->setName(name);
    EXPECT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  auto method = createSamplingMethod(kRandomSampling);
  EXPECT_NE(method, nullptr);
  method->setExecutions(rows);
  prep.setSamplingMethod(method.get());
  prep.setSampleFileName(sampleFile);
  return prep;
}

// Runs the whole generation of `prep` (no window); 1 on success.
inline int generate(PrepConfiguration& prep) {
  if (!prep.prepareGeneration()) return 0;
  int percent = 0;
  for (int k = 1; k <= 200 && percent < 100; ++k) {
    percent = prep.generateStep(k);
    if (percent < 0) return 0;
  }
  return percent == 100 ? 1 : 0;
}

// A model section of kind 2 whose results are read from a model output file with one variable
// "y" and the given values.
inline void loadModel(ModelLink& model, const std::string& outputFile,
                      const std::vector<double>& values) {
  std::ostringstream text;
  text.precision(17);
  text << "1\ny\ntime = no\n" << values.size() << '\n';
  for (double v : values) text << v << '\n';
  writeFile(outputFile, text.str());
  ASSERT_EQ(model.setOutputFile(outputFile), 1);
  ASSERT_EQ(model.readModelOutputFile(), 1) << model.getErrorText();
}

inline std::vector<double> modelValues(ModelLink& model) {
  std::vector<double> all;
  for (int r = 0; r < model.getRunCount(); ++r) {
    std::vector<double> run;
    model.getResults().readRun(r, run);
    all.insert(all.end(), run.begin(), run.end());
  }
  return all;
}

inline std::vector<double> sampleValues(const PrepConfiguration& prep) {
  std::vector<double> all;
  const SampleValues& samples = prep.getSamples();
  for (int i = 0; i < samples.getLineCount(); ++i)
    for (int c = 0; c < samples.getColumnCount(); ++c) {
      double v = 0.0;
      samples.getElement(i, c, v);
      all.push_back(v);
    }
  return all;
}

// A post-processor section with two variables (the second with value 2.5), "y" selected and an
// empty standard result.
inline SpopConfiguration makeSpop() {
  SpopConfiguration spop;
  spop.setVariables({"y", "z"});
  EXPECT_EQ(spop.setValue(1, 2.5f), 1);
  spop.addSelected("y");
  spop.createResult(kRandomSampling);
  return spop;
}

inline void expectSpop(const SpopConfiguration& spop) {
  ASSERT_EQ(spop.getRecordCount(), 2);
  EXPECT_EQ(spop.getRecord(0)->name, "y");
  EXPECT_EQ(spop.getRecord(1)->name, "z");
  EXPECT_EQ(spop.getRecord(1)->value, 2.5f);
  EXPECT_EQ(spop.getSelection(), std::vector<std::string>{"y"});
  ASSERT_NE(spop.getResult(), nullptr);
  EXPECT_EQ(spop.getResult()->getKind(), 0);
}

// Sample files give back the very doubles of the sample.
inline void expectSameSamples(const PrepConfiguration& a, const PrepConfiguration& b) {
  const std::vector<double> x = sampleValues(a), y = sampleValues(b);
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], y[i]) << i;
}

// While alive, every file write of the process beyond `bytes` fails (as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace pyxtar::testing
