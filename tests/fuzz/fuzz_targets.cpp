/*
 * Wraps each reader of outside text as a fuzz target that takes raw bytes and only has to return.
 * Readers of a stream get the bytes through an istringstream. Readers that take a path get them
 * through InputFile, which first writes the bytes to a temporary file. Every target returns 0
 * whatever the reader reports, so a fault shows only as a crash, a hang or a limit being hit.
 * fuzzTargets builds the table of names and functions once, and findFuzzTarget looks a target up
 * in it by exact name.
 */
#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "analysis/spop_configuration.h"
#include "numerics/expression.h"
#include "numerics/symbol_table.h"
#include "platform/temp_files.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "study/configuration.h"
#include "study/demo_install.h"
#include "study/internal_model.h"
#include "study/model_link.h"
#include "study/model_output_file.h"
#include "study/run_results.h"

namespace pyxtar::fuzz {
namespace {

// The length comes from size, so embedded zero bytes are kept and the data needs no terminator.
std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The readers that take a path get the bytes through a private temporary file.
struct InputFile {
  // path is set only when both creating and writing the file succeed; each caller checks for an
  // empty path and returns without reading.
  InputFile(const std::uint8_t* data, std::size_t size) {
    if (file.create("fuzz_input_") && file.writeAt(0, data, size)) path = file.path();
  }
  TempFile file;
  std::string path;
};

int expression(const std::uint8_t* data, std::size_t size) {
  // The symbol table is shared between calls, so it is cleared before and after parsing; otherwise
  // symbols defined by one input would change how the next input parses.
  symbolTable().clear();
  parseExpression(text(data, size));
  symbolTable().clear();
  return 0;
}

int factorFile(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  FactorList list;
  list.read(in);
  return 0;
}

int sampleFile(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  PrepConfiguration prep;
  prep.read(in);
  return 0;
}

int projectFile(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  Configuration study;
  study.read(in);
  return 0;
}

// A post-processor file (also the demo configurations): the three sections one after the other.
int analysisFile(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  PrepConfiguration prep;
  prep.read(in);
  // A section is read only when the one before it left the stream without failure, so each reader
  // starts where the previous one stopped.
  if (in.fail()) return 0;
  ModelLink model;
  model.read(in);
  if (in.fail()) return 0;
  SpopConfiguration spop;
  SpopConfiguration::read(in, spop);
  return 0;
}

int internalModel(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  InternalModel model;
  InternalModel::read(in, model);
  return 0;
}

int modelOutput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(text(data, size));
  RunResults results;
  readModelOutputFile(in, results, {});
  return 0;
}

int externalSamples(const std::uint8_t* data, std::size_t size) {
  InputFile input(data, size);
  if (input.path.empty()) return 0;
  PrepConfiguration prep;
  prep.readExternalSamples(input.path);
  return 0;
}

// The first byte chooses how the sample is taken: 0 replace, 1 new factors, 2 keep factors.
int steinSample(const std::uint8_t* data, std::size_t size) {
  // The first byte is the mode and the remaining bytes become the file, so an empty input has no
  // mode and is skipped. data[0] % 3 maps any byte to 0, 1 or 2; byte 7, for example, gives 1.
  if (size == 0) return 0;
  InputFile input(data + 1, size - 1);
  if (input.path.empty()) return 0;
  FactorList list;
  std::string error;
  list.loadStein(input.path, data[0] % 3, error);
  return 0;
}

int startupFile(const std::uint8_t* data, std::size_t size) {
  InputFile input(data, size);
  if (input.path.empty()) return 0;
  StartupSettings settings;
  std::string error;
  readStartupFile(input.path, settings, error);
  return 0;
}

}  // namespace

const std::vector<FuzzTarget>& fuzzTargets() {
  // A function-local static is built on the first call and shared by every later call; each name
  // is also the corpus folder that the replay test reads.
  static const std::vector<FuzzTarget> targets = {
      {"expression", expression},         {"factor_file", factorFile},
      {"sample_file", sampleFile},        {"project_file", projectFile},
      {"analysis_file", analysisFile},    {"internal_model", internalModel},
      {"model_output", modelOutput},      {"external_samples", externalSamples},
      {"stein_sample", steinSample},      {"startup_file", startupFile},
  };
  return targets;
}

// strcmp needs a non-null, zero-terminated name; an unknown name gives nullptr.
const FuzzTarget* findFuzzTarget(const char* name) {
  for (const FuzzTarget& target : fuzzTargets()) {
    if (std::strcmp(target.name, name) == 0) return &target;
  }
  return nullptr;
}

}  // namespace pyxtar::fuzz
