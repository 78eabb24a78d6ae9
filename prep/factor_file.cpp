// The factor file text of a FactorList and the Stein reference sample file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>

#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// Given when the sample's column count differs from a nonempty list's size while mode is not 0.
constexpr const char* kSteinMessageA =
    "Error loading stein file. The number of imported factors is different from the loaded "
    "configuration.";
// Given only for a negative column count.
constexpr const char* kSteinMessageB = "Error loading stein file. No factors to import.";
constexpr const char* kSteinMessageC =
    "Error loading stein file. Current data may be inconsistent or corrupt.";

// Restores a stream's precision when leaving a scope.
class PrecisionScope {
 public:
  // ostream::precision returns the old precision while it sets the new one, so saved_ holds what
  // the destructor puts back, even when the scope is left by an exception.
  PrecisionScope(std::ostream& out, std::streamsize precision)
      : out_(out), saved_(out.precision(precision)) {}
  ~PrecisionScope() { out_.precision(saved_); }

 private:
  std::ostream& out_;
  std::streamsize saved_;
};

}  // namespace

// Writes the layout that read expects: heading, default truncations, the count line, each factor
// followed by a blank line, then the correlation section.
void FactorList::write(std::ostream& out) const {
  {
    // Parameters are read back: write them so that they read back exactly.
    PrecisionScope scope(out, 17);
    out << "Default Truncations:\n"
        << TruncatedFactor::getDefaultLeftTruncation() << '\t'
        << TruncatedFactor::getDefaultRightTruncation() << "\n\n";
    out << size() << " Distributions:\n";
    for (const Factor* factor : factors_) {
      factor->write(out);
      // This blank line is the second of the two lines that read skips after each factor.
      out << '\n';
    }
  }
  writeCorrelations(out);
}

void FactorList::writeCorrelations(std::ostream& out, bool steinValues) const {
  out << "Correlation information\n";
  {
    PrecisionScope scope(out, 17);
    for (const CorrelationNode* node : nodes_) {
      // Each node line holds the value, parent index, child count and child indices, in the order
      // readCorrelations parses them. A non-finite value is written as 0 because that reader
      // refuses it.
      out << (std::isfinite(node->value) ? node->value : 0.0) << ' ' << indexOfNode(node->parent)
          << ' ' << node->children.size() << ' ';
      for (const CorrelationNode* child : node->children) out << indexOfNode(child) << ' ';
      out << '\n';
    }
  }
  out << "Correlation Matrix:\n";
  {
    // Single-precision values, each as the shortest text that reads back as the same float (the
    // six-digit text of a value that six digits hold).
    const int m = stochasticCount_;
    // One char beyond the number's room holds the tab written in place after it.
    char text[kShortestTextRoom + 1];
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < m; ++j) {
        // Row-major index, widened to size_t before multiplying so that m·m cannot overflow int.
        char* end = formatShortestFloat(text, correlationMatrix_[static_cast<size_t>(i) * m + j]);
        *end++ = '\t';
        out.write(text, end - text);
      }
      out << '\n';
    }
  }
  // The name fills one line, so loadStein refuses names that contain a line break.
  out << "Stein Information:\n" << steinFileName_ << '\n';
  if (steinValues) {
    steinSample_->write(out);
  } else {
    out << steinSample_->getLineCount() << ' ' << steinSample_->getColumnCount();
    // The revision follows only when there are lines.
    if (steinSample_->getLineCount() > 0) out << ' ' << steinSample_->getRevision();
    out << '\n';
  }
  out << correlationMethod_ << '\n';
}

// Clears the list first, so a failure leaves only the factors read so far. Returns 1 only when the
// correlation section is read too.
int FactorList::read(std::istream& in) {
  readError_.clear();
  if (!factors_.empty()) clear();
  std::string line;
  readLine(in, line);  // heading
  double left = 0.0, right = 0.0;
  in >> left >> right;
  if (in.fail()) return 0;
  skipLine(in);
  long long count = -1;
  in >> count;
  // The extraction succeeded, so a negative count must set the fail state by hand.
  if (in.fail() || count < 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  skipLine(in);
  // Reading stops early at end of file.
  for (long long k = 0; k < count && !in.eof(); ++k) {
    if (!in.good()) return 0;
    std::string typeName;
    readLineBounded(in, typeName, 254);
    // createFactor gives null for an unknown type name, which is then reported by that name.
    std::unique_ptr<Factor> factor = createFactor(typeName);
    if (!factor) {
      readError_ = "Error reading factors file: unknown distribution \"" + typeName + "\"";
      in.setstate(std::ios::failbit);
      return 0;
    }
    factor->read(in);
    // Each factor's read reports a refusal only through the fail state.
    if (in.fail()) {
      readError_ = "Error reading factors file: wrong definition of factor " + std::to_string(k + 1);
      return 0;
    }
    // Reserving first means push_back needs no allocation, so nothing can throw between release
    // and the list taking the pointer.
    factors_.reserve(factors_.size() + 1);  // the list owns the factor only once it holds it
    factors_.push_back(factor.release());
    // The first skip ends the factor's parameter line; the second passes the blank line that write
    // adds.
    skipLine(in);
    skipLine(in);
  }
  // readCorrelations sizes the matrix from the stochastic count, so the count must be current
  // first.
  recountStochastic();
  const int result = readCorrelations(in);
  // The program-wide defaults change only with a list read whole: a damaged file changes nothing.
  if (result == 1 && !in.fail()) TruncatedFactor::setDefaultTruncations(left, right);
  return result;
}

// Rebuilds the node forest, the matrix, the Stein sample and the method from the text that
// writeCorrelations produces. Content that parses but is inconsistent sets readError_ and the fail
// state and returns 0.
int FactorList::readCorrelations(std::istream& in) {
  const int n = size();
  std::string line;
  readLine(in, line);  // "Correlation information"
  // Nodes first as roots, so the list keeps one node per factor whatever happens below.
  for (CorrelationNode* node : nodes_) delete node;
  nodes_.clear();
  nodes_.reserve(factors_.size());
  for (const Factor* factor : factors_)
    nodes_.push_back(
        std::make_unique<CorrelationNode>(factor->getName(), isStochasticTypeName(factor->getTypeName()) ? 1 : 0)
            .release());
  // Links are kept as indices and turned into pointers only after the whole forest has passed its
  // checks.
  std::vector<int> parents(static_cast<size_t>(n), -1);
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  auto refuse = [&](const std::string& why) {
    readError_ = "Error reading factors file: " + why;
    in.setstate(std::ios::failbit);
    return 0;
  };
  for (int i = 0; i < n; ++i) {
    double value = 0.0;
    int parent = 0;
    in >> value >> parent;
    if (in.fail()) return 0;
    // Parent -1 means a root; a node cannot be its own parent.
    if (parent < -1 || parent >= n || parent == i || !std::isfinite(value))
      return refuse("wrong correlation information of factor " + std::to_string(i + 1));
    long long childCount = -1;
    in >> childCount;
    // A node has at most n − 1 children, since it cannot be its own child.
    if (in.fail() || childCount < 0 || childCount >= n)
      return refuse("wrong correlation information of factor " + std::to_string(i + 1));
    for (long long c = 0; c < childCount; ++c) {
      long long child = -1;
      in >> child;
      if (in.fail() || child < 0 || child >= n || child == i)
        return refuse("wrong correlation information of factor " + std::to_string(i + 1));
      children[i].push_back(static_cast<int>(child));
    }
    skipLine(in);
    nodes_[i]->value = value;
    parents[i] = parent;
  }
  // The forest must be consistent: every child names its parent and the other way round, each
  // child once, and no chain of parents comes back to where it started.
  for (int i = 0; i < n; ++i) {
    for (size_t a = 0; a < children[i].size(); ++a) {
      const int child = children[i][a];
      // The count check refuses a child listed twice.
      if (parents[child] != i ||
          std::count(children[i].begin(), children[i].end(), child) != 1)
        return refuse("inconsistent dependence tree at factor " + std::to_string(i + 1));
    }
    if (parents[i] >= 0) {
      const auto& siblings = children[parents[i]];
      // The other direction: a node's parent must list it among its children.
      if (std::find(siblings.begin(), siblings.end(), i) == siblings.end())
        return refuse("inconsistent dependence tree at factor " + std::to_string(i + 1));
    }
    int steps = 0;
    // A chain without a loop has at most n − 1 ancestors, so more than n steps means a cycle. For
    // n = 2 with parents 0→1 and 1→0, step 3 from node 0 is refused.
    for (int p = parents[i]; p >= 0; p = parents[p])
      if (++steps > n) return refuse("circular dependence tree at factor " + std::to_string(i + 1));
  }
  for (int i = 0; i < n; ++i) {
    nodes_[i]->parent = parents[i] >= 0 ? nodes_[parents[i]] : nullptr;
    for (int child : children[i]) nodes_[i]->children.push_back(nodes_[child]);
  }

  readLine(in, line);  // "Correlation Matrix:"
  const int m = stochasticCount_;
  // m is the stochastic count, not the factor count.
  correlationMatrix_.assign(static_cast<size_t>(m) * m, 0.0f);
  bool damaged = false;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      // Default for an unread or refused entry: 1 on the diagonal, 0 elsewhere.
      float value = i == j ? 1.0f : 0.0f;
      if (!damaged) {
        in >> value;
        // Entries must be finite and lie in [−1, 1]. The first bad entry fails the stream, and
        // every later entry takes its default without being read.
        if (in.fail() || !std::isfinite(value) || value < -1.0f || value > 1.0f) {
          damaged = true;
          in.setstate(std::ios::failbit);
          value = i == j ? 1.0f : 0.0f;
        }
      }
      correlationMatrix_[static_cast<size_t>(i) * m + j] = value;
    }
  // Ends the last row's line; with m = 0 no row was read.
  if (m > 0) skipLine(in);

  readLineBounded(in, line, 1023);
  if (line != "Stein Information:") {
    // Older files end with the method.
    auto value = parseInteger(firstWord(line));
    // Anything that is not an integer from 0 to 3 becomes 0.
    correlationMethod_ = value && *value >= 0 && *value <= 3 ? static_cast<int>(*value) : 0;
    return 1;
  }
  readLineBounded(in, steinFileName_, 1023);
  steinSample_->read(in);
  if (in.fail()) return 0;
  if (in.good()) {
    int method = -1;
    in >> method;
    if (in.fail()) {
      if (!in.eof()) return 0;
      // A file that ends right after the sample is accepted. clear leaves only eofbit set, so the
      // caller's fail check passes.
      in.clear(std::ios::eofbit);
      correlationMethod_ = kNoCorrelation;
      return 1;
    }
    // The same range 0 to 3 that the older form accepts.
    if (method < 0 || method > 3) return refuse("unknown correlation method");
    correlationMethod_ = method;
    // Leave the stream at the start of the next line, as the older form does.
    if (in.good()) skipLine(in);
    return 1;
  }
  // The stream is not good after the sample, so no method can follow.
  correlationMethod_ = kNoCorrelation;
  return 1;
}

// Reads a sample file: a line with rows and columns, one name line per column, then rows of
// column-many numbers. Mode 0 only replaces the Stein sample. Mode 1 also replaces the factors
// with uniform ones fitted to the columns. Returns 1 with the method set to the Stein sample, or 0
// with errorText set.
int FactorList::loadStein(const std::string& fileName, int mode, std::string& errorText) {
  auto fail = [&](const std::string& message) {
    errorText = message;
    return 0;
  };
  // The file's name becomes a line of the factor list.
  if (hasLineBreak(fileName)) {
    return fail("Error loading stein file: a file name with a line break cannot be kept");
  }
  PlainFileStream in = openPlainFile(fileName);
  if (!in) return fail(kSteinMessageC);
  useClassicLocale(in);
  long long rows = 0, columns = 0;
  in >> rows >> columns;
  // At least one row is needed in every mode.
  if (in.fail() || rows < 1) return fail(kSteinMessageC);
  if (columns < 0) return fail(kSteinMessageB);
  // The row cap keeps the cast to int below within range.
  if (rows > 100000000 || columns > SampleValues::kMaxColumns) return fail(kSteinMessageC);
  const int n = static_cast<int>(rows), k = static_cast<int>(columns);
  // Checked before mode 1 clears the list, so mode 1 also needs matching counts when the list is
  // nonempty.
  if (mode != 0 && size() > 0 && k != size()) return fail(kSteinMessageA);
  skipLine(in);
  if (mode == 1) {
    clear();
    // Interval weights divide by n − 1. The list has already been cleared when this refuses.
    if (n < 2)
      return fail("Error loading stein file. At least two samples are needed to import factors.");
  }
  std::vector<std::string> names;
  for (int c = 0; c < k; ++c) {
    std::string line;
    bool truncated = false;
    if (!readLineBounded(in, line, 255, &truncated) || in.fail()) return fail(kSteinMessageC);
    const std::string word(firstWord(line));
    // Only the first word of each name line is kept.
    if (word.empty() || startsWithForbiddenCharacter(word)) return fail(kSteinMessageC);
    if (mode == 1 && !isValidFactorName(word))
      return fail("Error loading stein file. \"" + word +
                  "\" is not a valid factor name (one word of at most 19 characters without "
                  "punctuation).");
    names.push_back(word);
  }
  if (in.fail()) return fail(kSteinMessageC);
  if (mode == 1) {
    for (const std::string& name : names) {
      auto factor = std::make_unique<UniformFactor>();
      factor->setName(name);  // checked above
      // Each new factor gets a root node with flag 1 and value 0.
      addFactor(std::move(factor), std::make_unique<CorrelationNode>(name, 1, 0.0));
    }
  }
  // Stored before the values are read, so it stays set if a later step fails.
  steinFileName_ = fileName;
  // Zero columns pass the header checks but are refused here.
  if (k == 0) return fail(kSteinMessageC);
  steinSample_ = std::make_unique<SampleValues>();
  if (!steinSample_->allocate(k)) return fail(kSteinMessageC);
  std::vector<double> line(static_cast<size_t>(k));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < k; ++c) {
      in >> line[c];
      if (in.fail() || !std::isfinite(line[c])) return fail(kSteinMessageC);
    }
    if (!steinSample_->appendLine(line.data())) return fail(kSteinMessageC);
  }
  if (mode == 1) {
    // Each column is sorted, and each of the n − 1 gaps between neighbours carries weight 1/(n −
    // 1). A tie adds its weight to the next distinct interval, or at the end to the last one.
    // Example: for x = 1, 2, 2, 3 the intervals are [1, 2] with weight 1/3 and [2, 3] with weight
    // 2/3; for 1, 2, 3, 3 the trailing tie raises [2, 3] from 1/3 to 2/3.
    std::vector<double> x(static_cast<size_t>(n));
    for (int c = 0; c < k; ++c) {
      for (int r = 0; r < n; ++r) steinSample_->getColumnElement(r, c, x[r]);
      std::sort(x.begin(), x.end());
      auto* factor = dynamic_cast<UniformFactor*>(factors_[c]);
      if (!factor) return fail(kSteinMessageC);
      factor->clearIntervals();
      bool hasCurrent = false;
      int equal = 1;
      for (int i = 1; i < n; ++i) {
        if (x[i - 1] != x[i]) {
          Interval interval;
          interval.setBounds(x[i - 1], x[i]);
          // equal counts this gap plus the zero-width gaps just before it.
          const double weight = static_cast<double>(equal) / (n - 1);
          // A weight outside (0, 1] is put on the interval as an error text instead.
          if (weight > 0.0 && weight <= 1.0)
            interval.setWeight(weight);
          else
            interval.setErrorText("Weight value error");
          if (!factor->addInterval(interval))
            return fail("Error loading stein file. Factor " + names[c] + ": " +
                        factor->getErrorText());
          hasCurrent = true;
          equal = 1;
        } else {
          ++equal;
          if (i == n - 1 && hasCurrent) {
            // The interval added last, which the trailing tie belongs to.
            Interval* current = factor->getInterval(factor->getIntervalCount() - 1);
            const double weight = current->getWeight() + static_cast<double>(equal - 1) / (n - 1);
            // Allows the summed fractions to round just above 1, then clamps the weight to 1.
            if (weight > 0.0 && weight <= 1.0 + 1e-12)
              current->setWeight(std::min(weight, 1.0));
            else
              current->setErrorText("Weight value error");
          }
        }
      }
      // With all values equal no interval has any width, so the column cannot become a
      // distribution.
      if (!hasCurrent)
        return fail("Error loading stein file. All values of factor " + names[c] +
                    " are equal: it cannot be imported as a distribution.");
    }
    steinSample_->setRepresentation(0);
  }
  // Set only after the whole file has been read.
  correlationMethod_ = kSteinSample;
  return 1;
}

}  // namespace pyxtar
