// A demo model: reads a sample file, evaluates one test function for every sample and writes a
// model output file with one scalar output, "Demo/<program>.dat" below the working directory.
// The same source is built six times; PYXTAR_DEMO_MODEL selects the variant:
//   0 Tremont   y = sin x1 + 7 sin^2 x2 + 0.1 x3^4 sin x1
//   1 Linear    y = x1 + x2 + x3
//   2..5 Quillon0..Quillon3, the Sobol' g-function with coefficient vector 0..3.
// Messages go to standard error; the exit code is 0 on success and 1 on any failure.

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/number_format.h"
#include "platform/text_lines.h"

#ifndef PYXTAR_DEMO_MODEL
#error "PYXTAR_DEMO_MODEL must select the variant (0 Tremont, 1 Linear, 2 to 5 Quillon0 to Quillon3)"
#endif

namespace pyxtar {
namespace {

enum class Function { Tremont, Linear, GFunction };

// The g-function programs take at most this many factors (one coefficient per factor).
constexpr long kMaxGFactors = 8;

struct Variant {
  const char* program;     // program name, also the name of its output file
  const char* outputName;  // name of the output variable
  Function function;
  double coefficients[kMaxGFactors];  // g-function coefficients a1 ... a8, in factor order
};

constexpr Variant kVariants[] = {
    {"Tremont", "Tremont", Function::Tremont, {}},
    {"Linear", "Sum", Function::Linear, {}},
    {"Quillon0", "SobolOut0", Function::GFunction, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"Quillon1", "SobolOut1", Function::GFunction, {99, 99, 99, 99, 99, 99, 99, 99}},
    {"Quillon2", "SobolOut2", Function::GFunction, {0, 1, 4.5, 9, 99, 99, 99, 99}},
    {"Quillon3", "SobolOut3", Function::GFunction, {99, 0, 9, 0, 99, 4.5, 1, 99}},
};

static_assert(PYXTAR_DEMO_MODEL >= 0 && PYXTAR_DEMO_MODEL < 6, "unknown demo model variant");
constexpr const Variant& kVariant = kVariants[PYXTAR_DEMO_MODEL];
constexpr bool kGFunction = kVariant.function == Function::GFunction;

// y of one sample; x holds `count` values (3 for the three-factor functions, K for the g-function).
// The order of the operations is part of the model: keep it.
double evaluate(const double* x, long count) {
  switch (kVariant.function) {
    case Function::Tremont: {
      const double q = x[2] * x[2];
      const double t = ((std::sin(x[0]) * q) * q) * 0.1;
      const double u = (std::sin(x[1]) * std::sin(x[1])) * 7.0;
      return (t + u) + std::sin(x[0]);
    }
    case Function::Linear:
      return (x[2] + x[1]) + x[0];
    case Function::GFunction:
      break;
  }
  double y = 1.0;
  for (long i = 0; i < count; ++i) {
    const double a = kVariant.coefficients[i];
    y *= (std::fabs(x[i] * 4.0 - 2.0) + a) / (a + 1.0);
  }
  return y;
}

// Skips the rest of the line after a number just read; a number that ends the file also ends its
// line.
bool skipRest(std::istream& in) {
  if (in.fail()) return false;
  if (in.eof()) return true;
  return skipLine(in);
}

// The next line that holds more than white space (blank lines before a row of values are passed
// over, as between any two numbers); false at the end of the file.
bool readValueLine(std::istream& in, std::string& line) {
  while (readLine(in, line)) {
    if (!trim(line).empty()) return true;
  }
  return false;
}

// The first `count` numbers of a line; the rest of the line is ignored. False when one of them is
// missing or not a number.
bool parseValues(const std::string& line, long count, std::vector<double>& values) {
  values.clear();
  std::istringstream fields(line);
  useClassicLocale(fields);
  for (long i = 0; i < count; ++i) {
    double value = 0.0;
    if (!(fields >> value)) return false;
    values.push_back(value);
  }
  return true;
}

int run(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) {
    std::cerr << "Syntax: " << kVariant.program
              << " inputFile\n\twhere input file is a sam file created by Kelvora\n";
    return 1;
  }
  const std::string inputPath = argv[1];
  const std::string outputPath = std::string("Demo/") + kVariant.program + ".dat";

  // A sample file that cannot be opened shows up as a failure of the first read.
  std::ifstream in(inputPath, std::ios::in | std::ios::binary);
  useClassicLocale(in);

  std::ofstream out(outputPath, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) {
    std::cerr << "Can't open file " << outputPath << " for writing\n";
    return 1;
  }
  useClassicLocale(out);

  auto readError = [&inputPath] {
    std::cerr << "Error reading input file " << inputPath << "\nAborting\n";
    return 1;
  };

  // Head of the sample file: section flag (ignored), sample count N, factor count K, storage
  // order (0 one sample per line, anything else one factor per line).
  long flag = 0;
  long sampleCount = 0;
  if (!(in >> flag >> sampleCount) || sampleCount < 0) return readError();
  if (!skipRest(in)) return readError();
  long factorCount = 0;
  if (!(in >> factorCount) || factorCount < 0 || !skipRest(in)) return readError();
  if (kGFunction && factorCount > kMaxGFactors) return readError();
  long ordering = 0;
  if (!(in >> ordering) || !skipRest(in)) return readError();

  // Values used per sample: the first three factors, or all K for the g-function.
  const long used = kGFunction ? factorCount : 3;
  const bool byFactor = ordering != 0;
  if (byFactor && used > factorCount) return readError();

  out << "1\n" << kVariant.outputName << "\ntime = no\n" << sampleCount << '\n';

  std::string line;
  if (!byFactor) {
    std::vector<double> x;
    for (long s = 0; s < sampleCount; ++s) {
      // A row without values (K = 0) is still one line of the file.
      const bool haveLine = used > 0 ? readValueLine(in, line) : readLine(in, line);
      if (!haveLine || !parseValues(line, used, x)) return readError();
      out << formatNumber("%g", evaluate(x.data(), used)) << '\n';
    }
  } else if (sampleCount > 0) {
    // One line per factor holding its N values: the lines of the factors used are read first.
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(used));
    for (auto& column : columns) {
      if (!readValueLine(in, line) || !parseValues(line, sampleCount, column)) return readError();
    }
    std::vector<double> x(static_cast<std::size_t>(used));
    for (long s = 0; s < sampleCount; ++s) {
      for (std::size_t f = 0; f < columns.size(); ++f) x[f] = columns[f][static_cast<std::size_t>(s)];
      out << formatNumber("%g", evaluate(x.data(), used)) << '\n';
    }
  }

  out.close();
  if (out.fail()) {
    std::cerr << "Error writing output file " << outputPath << "\nAborting\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace pyxtar

int main(int argc, char** argv) { return pyxtar::run(argc, argv); }
