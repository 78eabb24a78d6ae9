/*
 * Base of the sampling designs: the constructors seed each design's own random stream, which
 * nextUniform and nextUniforms advance through generatorState_, and resetGeneration rewinds the
 * progress, the counters and that stream so a new generation starts again from the seed. read
 * skips the rest of the code line and hands over to the design's readRecord, and readCommonFields
 * and writeCommonFields handle the fields most records share. storeValue puts one design value
 * into the sample matrix. createSamplingMethod builds the design for a method code.
 */
#include "prep/sampling_method.h"

#include <istream>
#include <ostream>
#include <vector>

#include "numerics/random.h"
#include "platform/text_lines.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/fixed_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/lptau_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/random_sampling.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {

SamplingMethod::SamplingMethod(int code, const std::string& name)
    : methodCode_(code), name_(name) {
  // The copy starts from the default seed and a fresh stream; it takes neither the other design's
  // seed nor its stream position, and its row and factor counters start at 0.
  setSeed(kDefaultSeed);
}

SamplingMethod::SamplingMethod(const SamplingMethod& other)
    : factorCount_(other.factorCount_),
      methodCode_(other.methodCode_),
      name_(other.name_),
      executions_(other.executions_),
      progress_(other.progress_) {
  setSeed(kDefaultSeed);
}

void SamplingMethod::assignCommonFields(const SamplingMethod& other, const std::string& name) {
  name_ = name;
  executions_ = other.executions_;
  factorCount_ = other.factorCount_;
  progress_ = other.progress_;
}

int SamplingMethod::setFactorCount(int n) {
  factorCount_ = n;
  return n;
}

void SamplingMethod::resetGeneration() {
  progress_ = 0.0f;
  rowCounter_ = 0;
  factorCounter_ = 0;
  // The stream restarts from the seed, so a new generation with the same seed produces the same
  // values.
  generatorState_ = -seed_;
}

int SamplingMethod::checkFactors(const FactorList&) { return 1; }

int SamplingMethod::setExecutions(int n) {
  if (n < 0) {
    errorText_ = "Number of execution must be a positive value";
    return 0;
  }
  executions_ = n;
  return 1;
}

int SamplingMethod::setSeed(int seed) {
  if (seed <= 0) {
    errorText_ = "Seed must be a value greater than 0 and less than 2,147,483,647";
    return 0;
  }
  seed_ = seed;
  // The generator state holds the negated seed; nextUniform and nextUniforms advance it from
  // there.
  generatorState_ = -seed;
  return 1;
}

double SamplingMethod::nextUniform() { return uniformRandom(generatorState_); }

void SamplingMethod::nextUniforms(double* values, int count) { uniformRandomFill(generatorState_, values, count); }

int SamplingMethod::read(std::istream& in) {
  skipLine(in);
  return readRecord(in);
}

void SamplingMethod::readCommonFields(std::istream& in, bool withSeed) {
  std::string line;
  readLineBounded(in, line, 99);
  // The name is taken also when the line ended at end of file.
  if (in.good() || in.eof()) name_ = line;
  long long executions = 0, factorCount = 0, seed = 0;
  in >> executions >> factorCount;
  if (withSeed) in >> seed;
  if (in.fail()) return;
  // Counts outside 0 .. 2147483647 (for example executions -3) set the fail state and leave every
  // field unchanged.
  if (executions < 0 || executions > 2147483647LL || factorCount < 0 || factorCount > 2147483647LL) {
    in.setstate(std::ios::failbit);
    return;
  }
  executions_ = static_cast<int>(executions);
  factorCount_ = static_cast<int>(factorCount);
  // An out-of-range seed is passed on as 0, which setSeed refuses: the error text is set and the
  // previous seed stays.
  if (withSeed) setSeed(seed > 0 && seed <= 2147483647LL ? static_cast<int>(seed) : 0);
  progress_ = 0.0f;
}

void SamplingMethod::writeCommonFields(std::ostream& out, bool withSeed) const {
  out << methodCode_ << '\n' << name_ << '\n' << executions_ << '\n' << factorCount_ << '\n';
  if (withSeed) out << seed_ << '\n';
}

int SamplingMethod::storeValue(SampleValues& samples, int columns, int row, int factor,
                               double value, bool createRow) {
  if (createRow) {
    // The other columns of the new row are 0: with 3 columns, factor 1 and value 0.4 the row
    // appended is (0, 0.4, 0).
    rowScratch_.assign(static_cast<size_t>(columns), 0.0);
    rowScratch_[factor] = value;
    return samples.appendLine(rowScratch_.data());
  }
  return samples.setColumnElement(row, factor, value);
}

double SamplingMethod::constantValue(const FactorList& factors, int factor) {
  const Factor* f = factors.getFactor(factor);
  // A missing factor, or one that is not Constant, gives 0.
  if (!f || f->getTypeId() != kConstantFactor) return 0.0;
  return static_cast<const ConstantFactor*>(f)->getValue();
}

std::unique_ptr<SamplingMethod> createSamplingMethod(int code, std::string& errorText) {
  switch (code) {
    case kFixedSampling:
      return std::make_unique<FixedSampling>();
    case kLatinSampling:
      return std::make_unique<LatinSampling>();
    case kRandomSampling:
      return std::make_unique<RandomSampling>();
    case kFastSampling:
      return std::make_unique<FastSampling>();
    case kLpTauSampling:
      return std::make_unique<LpTauSampling>();
    case kMorrisSampling:
      return std::make_unique<MorrisSampling>();
    case kRepLatinSampling:
      return std::make_unique<RepLatinSampling>();
    case kSobolSampling:
      return std::make_unique<SobolSampling>();
    default:
      // Unknown codes give null; the overload below drops this text.
      errorText = "Unknown sampling method code " + std::to_string(code);
      return nullptr;
  }
}

std::unique_ptr<SamplingMethod> createSamplingMethod(int code) {
  std::string ignored;
  return createSamplingMethod(code, ignored);
}

std::ostream& operator<<(std::ostream& out, const SamplingMethod& method) {
  method.write(out);
  return out;
}

}  // namespace pyxtar
