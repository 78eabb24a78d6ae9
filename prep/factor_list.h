#pragma once
// The input factors of a study in their user-visible order, with everything that relates them:
// the correlation method, the dependence forest (one CorrelationNode per factor), the correlation
// matrix between the stochastic factors, the Stein reference sample and the generation order.
//
// A factor is stochastic when its type name is neither "Constant" nor "Relation" (Dummy factors
// are stochastic). Its stochastic index is the number of stochastic factors before it; the
// correlation matrix and every per-factor array of the designs are indexed by it.
//
// The factor file text (".fac"):
//   "Default Truncations:" / left TAB right / empty line / n " Distributions:"
//   n factor records, each followed by an empty line
//   "Correlation information" / n node lines: value, parent index or -1, child count, children
//   "Correlation Matrix:" / m rows of m values, each followed by a TAB
//   "Stein Information:" / Stein file name / Stein sample matrix text / correlation method
// Factor parameters and node values are written with round-trip precision; the single-precision
// matrix with 6 significant digits.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "prep/sample_values.h"

namespace pyxtar {

class Factor;

// True for every type name but "Constant" and "Relation".
bool isStochasticTypeName(const std::string& typeName);

enum CorrelationMethod {
  kDependenceTree = 0,
  kImanConover = 1,
  kNoCorrelation = 2,
  kSteinSample = 3,
};

struct CorrelationNode {
  CorrelationNode() = default;
  explicit CorrelationNode(std::string nodeName, int isStochastic = 0, double nodeValue = 0.0)
      : name(std::move(nodeName)), value(nodeValue), stochastic(isStochastic) {}

  std::string name;
  double value = 0.0;  // correlation with the parent; 0 for a root
  int stochastic = 0;
  CorrelationNode* parent = nullptr;         // not owned
  std::vector<CorrelationNode*> children;    // not owned
};

class FactorList {
 public:
  FactorList();
  FactorList(const FactorList& other);
  FactorList& operator=(const FactorList& other);
  ~FactorList();
  // Exchanges the lists (the text of the last read error stays with each).
  void swap(FactorList& other) noexcept;

  // Appends both; the list takes ownership. 0 when either is null.
  int addFactor(Factor* factor, CorrelationNode* node);
  int addFactor(std::unique_ptr<Factor> factor, std::unique_ptr<CorrelationNode> node);
  // Appends the factor with a fresh root node named after it.
  int addFactor(std::unique_ptr<Factor> factor);
  // Removes factor i and node i. With deleteObjects non-zero both are deleted and the node's
  // children become roots; with 0 the caller owns them (with their forest links).
  int removeFactor(int i, int deleteObjects);
  int moveFactor(int from, int to);
  // Deletes every factor and node and the matrix; no Stein file; empty Stein sample; method 2.
  void clear();

  // m, the number of stochastic factors.
  int getFactorCount() const { return stochasticCount_; }
  // n, the number of all factors.
  int size() const { return static_cast<int>(factors_.size()); }
  Factor* getFactor(int i) const;
  CorrelationNode* getNode(int i) const;
  const std::vector<Factor*>& getFactors() const { return factors_; }
  int isStochastic(int i) const;
  int isConstant(int i) const;
  int isRelation(int i) const;
  // Stochastic index of factor i; -1 when it is not stochastic or outside the list.
  int getStochasticIndex(int i) const;
  int getParentIndex(int i) const;
  int indexOfNode(const CorrelationNode* node) const;

  void setCorrelation(int i, int j, double value);
  double getCorrelation(int i, int j) const;

  int getCorrelationMethod() const { return correlationMethod_; }
  void setCorrelationMethod(int method) { correlationMethod_ = method; }

  void buildGenerationOrder();
  int getOrderedFactor(int k) const;
  void clearGenerationOrder();
  int getLevelCount() const { return levelCount_; }
  bool hasGenerationOrder() const { return !generationOrder_.empty(); }

  void resetStein();
  const SampleValues& getSteinSample() const { return *steinSample_; }
  SampleValues& getSteinSample() { return *steinSample_; }
  // The column of the Stein reference sample that belongs to factor i, -1 for none. A sample with
  // a column for every factor (as imported, or attached to a list of as many factors) gives each
  // factor the column at its position; a narrower one (attached to a list that also holds Constant
  // or Relation factors) holds the stochastic factors' columns in their order. Moving and removing
  // factors keep every factor on its own column.
  int getSteinColumn(int i) const;
  // 1 when the sample holds a column for every factor of the list (see getSteinColumn).
  int hasSteinColumnPerFactor() const;
  // Takes the reference sample out of the list (an empty one stays) and puts it back: a caller
  // that takes a factor out and puts it back at its place keeps the columns as they were.
  std::unique_ptr<SampleValues> takeSteinSample();
  void restoreSteinSample(std::unique_ptr<SampleValues> sample);
  const std::string& getSourceLabel() const { return sourceLabel_; }
  // Both texts are lines of the factor file: one holding a line break is refused (0).
  int setSourceLabel(const std::string& text);
  const std::string& getSteinFileName() const { return steinFileName_; }
  int setSteinFileName(const std::string& text);

  // Factor file text.
  void write(std::ostream& out) const;
  int read(std::istream& in);
  // The correlation part of the factor file text. Without `steinValues` the Stein reference
  // sample stands as its size and revision (SampleValues::getRevision) instead of its values: a
  // text that names the same correlations at a cost that does not grow with the sample.
  void writeCorrelations(std::ostream& out, bool steinValues = true) const;
  int readCorrelations(std::istream& in);
  // Text of the last refusal of read ("" when the file only ended early or a stream read failed).
  const std::string& getReadError() const { return readError_; }

  // Loads a Stein reference sample file. mode 1 imports its names as a new list of factors; any
  // other non-zero mode requires the file's factor count to match a non-empty list; mode 0 checks
  // nothing. 1 on success; 0 with the message in errorText.
  int loadStein(const std::string& fileName, int mode, std::string& errorText);

 private:
  void copyFrom(const FactorList& other);
  void freeAll();
  void recountStochastic();
  int nodeDepth(const CorrelationNode* node) const;
  // The reference sample rebuilt with column c taken from the old column sources[c].
  void rearrangeStein(const std::vector<int>& sources);

  int correlationMethod_ = kNoCorrelation;
  std::vector<CorrelationNode*> nodes_;
  std::vector<Factor*> factors_;
  std::vector<float> correlationMatrix_;  // m x m, row after row
  std::vector<std::vector<int>> generationOrder_;
  std::vector<int> orderedFactors_;  // the levels concatenated
  std::string sourceLabel_ = "noFactorSel";
  std::string steinFileName_;
  int levelCount_ = 0;
  std::unique_ptr<SampleValues> steinSample_;
  int stochasticCount_ = 0;
  std::string readError_;
};

std::ostream& operator<<(std::ostream& out, const FactorList& list);
// Reads the list and sets its label to "Using factors from panel"; callers check the stream.
std::istream& operator>>(std::istream& in, FactorList& list);

// File helpers of the factor editors: open, read or save (through a temporary beside the file),
// with the editors' messages ("Error opening factors file", "Error opening file for output"). A
// save done that the disk may lose in a power cut leaves the warning to show in `warning` (else
// empty).
int loadFactorFile(const std::string& path, FactorList& list, std::string& errorText);
int saveFactorFile(const std::string& path, const FactorList& list, std::string& errorText,
                   std::string& warning);

}  // namespace pyxtar
